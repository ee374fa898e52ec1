// libFuzzer entries for the containers a document file arrives in, chosen at build time by
// VELMORAN_FUZZ_CONTAINER: XML, ZIP archives, encrypted documents and paragraph transfer
// blocks. Refusing input is fine; a crash, a hang or a read outside the buffer is a fault.

#include "core/Encrypt.h"
#include "core/Xml.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Every attribute value is decoded: parsed values are decoded only when asked for.
[[maybe_unused]] void VisitXml(const vel::TXML* node, int depth) {
    for (int32_t i = 0; i < node->AttributeCount(); ++i)
        (void)node->AttributeValue(i);
    if (depth < 64) {
        for (const vel::TXML* child : node->Children())
            VisitXml(child, depth + 1);
    }
}

[[maybe_unused]] void FuzzXml(std::string bytes) {
    vel::TXmlParseResult result;
    vel::TXmlTree root(vel::ParseXmlDocument(std::move(bytes), &result));
    if (!root) return;
    VisitXml(root.get(), 0);
    (void)vel::WriteXmlDocument(root.get(), {});
}

[[maybe_unused]] void FuzzZip(std::string bytes) {
    vel::TUnpackedZip zip(std::move(bytes), "/fuzz/");
    std::string entry;
    for (int32_t i = 0; i < zip.Count(); ++i)
        (void)zip.ReadEntry(i, entry);
}

[[maybe_unused]] void FuzzEncrypted(const std::string& bytes) {
    std::string body;
    (void)vel::DecryptDocument(bytes, "password", body);
}

[[maybe_unused]] void FuzzTransfer(const uint8_t* data, size_t size) {
    static const bool ready = (vel::EngineUnitInit(0x0409), true);
    (void)ready;
    static vel::TDoc doc;
    vel::TTransferCursor cursor{std::span<const uint8_t>(data, size)};
    while (!cursor.AtEnd()) {
        vel::TPar* paragraph = vel::TPar::Allocate(&doc);
        const vel::TRunBufferError error = vel::ReadTransferParagraph(*paragraph, nullptr, cursor);
        if (error.Ok()) {
            paragraph->NormalizeControls();
            paragraph->BuildWideText();
        }
        vel::TPar::Recycle(paragraph);
        if (!error.Ok()) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
#if VELMORAN_FUZZ_CONTAINER == 1
    FuzzXml(std::move(bytes));
#elif VELMORAN_FUZZ_CONTAINER == 2
    FuzzZip(std::move(bytes));
#elif VELMORAN_FUZZ_CONTAINER == 3
    FuzzEncrypted(bytes);
#else
    FuzzTransfer(data, size);
#endif
    return 0;
}
