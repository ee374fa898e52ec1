// The format tests of loading: signatures in the first block, the members that name a ZIP
// package's kind, the stream of a Word storage, and the binary-looking text test.

#include "core/Encrypt.h"
#include "core/Zip.h"
#include "engine/readers/Load.h"
#include "engine/readers/word/WordReader.h"
#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace vel {

namespace {

uint16_t Word16(std::span<const uint8_t> bytes, size_t at) {
    return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}
bool IsRtf(const TFormatProbe& probe) {
    const auto& b = probe.First;
    auto lower = [](uint8_t c) { return static_cast<uint8_t>(c | 0x20); };
    return probe.Size > 5 && b.size() >= 5 && b[0] == '{' && b[1] == '\\' && lower(b[2]) == 'r' &&
           lower(b[3]) == 't' && lower(b[4]) == 'f';
}

bool IsWrite(const TFormatProbe& probe) {
    const auto& b = probe.First;
    if (probe.Size <= 0 || probe.Size % 128 != 0 || b.size() < 0x62) return false;
    const uint16_t ident = Word16(b, 0);
    return (ident == 0xBE31 || ident == 0xBE32) && Word16(b, 4) == 0xAB00 && Word16(b, 0x60) != 0;
}

bool IsEncrypted(const TFormatProbe& probe) {
    const std::string_view first(reinterpret_cast<const char*>(probe.First.data()),
                                 probe.First.size());
    return IsEncryptedDocument(first, probe.Size);
}

// A ZIP package's member, read whole; empty when the package or the member is missing.
// Members that name a package's kind are a few hundred bytes; a larger one is no sign.
std::string PackageMember(const TFormatProbe& probe, std::string_view name) {
    const auto& b = probe.First;
    if (probe.FileHandle < 0 || b.size() < 4 || b[0] != 0x50 || b[1] != 0x4B || b[2] != 3 ||
        b[3] != 4)
        return {};
    try {
        if (!probe.Zip) probe.Zip = std::make_shared<TUnpackedZip>(probe.FileHandle, "");
        const TUnpackedZip& zip = *probe.Zip;
        const int32_t index = zip.IndexOf(name);
        if (index < 0 || zip.Entry(index).Size > 65536) return {};
        std::string bytes;
        if (!zip.ReadEntry(index, bytes).Ok()) return {};
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

bool IsDocx(const TFormatProbe& probe) {
    const std::string types = PackageMember(probe, "[Content_Types].xml");
    return types.find("application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "document.main+xml") != std::string::npos ||
           types.find("application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "template.main+xml") != std::string::npos;
}

bool IsOdt(const TFormatProbe& probe) {
    return PackageMember(probe, "mimetype") == "application/vnd.oasis.opendocument.text";
}

// A Word 97-2003 document: a compound file whose "WordDocument" stream begins with the Word
// identifier and a version above 100 (or a password-protected DOCX package, which the Word
// reader names in its message).
bool IsWord(const TFormatProbe& probe) {
    if (!TCompoundFile::HasSignature(probe.First)) return false;
    if (probe.FileHandle < 0) return IsWordCompoundFile(TMemoryCfbSource(probe.First));
    return IsWordCompoundFile(TFileCfbSource(probe.FileHandle, probe.Size));
}

} // namespace

bool MatchesFormat(int32_t format, const TFormatProbe& probe) {
    switch (format) {
    case dfRTF:
        return IsRtf(probe);
    case dfDOC:
        return IsWord(probe);
    case dfDOCX:
        return IsDocx(probe);
    case dfODT:
        return IsOdt(probe);
    case dfCOD:
        return IsEncrypted(probe);
    case dfWRI:
        return IsWrite(probe);
    default:
        return true;
    }
}

int32_t DetectFormat(const TFormatProbe& probe) {
    for (int32_t format : {dfWRI, dfCOD, dfODT, dfDOCX, dfDOC, dfRTF})
        if (MatchesFormat(format, probe)) return format;
    return dfTXT;
}

bool LooksBinary(std::span<const uint8_t> first) {
    auto binary = [](uint32_t c) { return c < 9 || (c >= 17 && c <= 30); };
    if (first.size() >= 2 &&
        ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
        const bool big = first[0] == 0xFE;
        for (size_t at = 2; at + 1 < first.size(); at += 2) {
            const uint32_t unit =
                big ? (first[at] << 8 | first[at + 1]) : (first[at + 1] << 8 | first[at]);
            if (binary(unit)) return true;
        }
        return false;
    }
    return std::any_of(first.begin(), first.end(), binary);
}

} // namespace vel
