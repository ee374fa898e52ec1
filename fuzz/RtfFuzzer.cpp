// libFuzzer entry for the RTF reader. Each input is read twice, from memory and through a
// file in small blocks, into hidden documents: both must give the same document, and every
// paragraph built must be a valid run buffer. Refusing input is fine; a crash, a hang, a
// read outside the buffer or an invalid model is a fault.

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The managers the reader uses live for the process. Making the font manager runs
// fontconfig's one-time initialisation, which leaves blocks unreachable that no suppression
// can name: it runs here, outside the leak check; everything the reader allocates later is
// checked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::SetFontManager(new vel::TFontManager());
    vel::SetTabManager(new vel::TTabManager());
    vel::SetStyleManager(new vel::TStyleManager());
    __lsan_enable();
    return 0;
}

namespace {

// Every table read (up to a bound) is normalised, takes a row below its first row and loses
// it again; the model must stay valid throughout.
void EditTables(vel::TDoc& doc) {
    int32_t tables = 0;
    for (int32_t p = 0; p < doc.ParagraphCount() && tables < 32; ++p) {
        vel::TDocRange table;
        if (!doc.GetTableRange(p, table)) continue;
        ++tables;
        doc.ClearSelection(0);
        doc.SetCaret(table.Start.Par, 0);
        doc.Perform(vel::otInsertRowsBelow);
        uint8_t wholeRows = 2;
        doc.SetCaret(table.Start.Par, 0);
        doc.Perform(vel::otDeleteTableCells, {&wholeRows});
        if (const std::string fault = vel::test::CheckRunBuffers(doc); !fault.empty()) {
            std::fprintf(stderr, "invalid model after a table edit: %s\n", fault.c_str());
            __builtin_trap();
        }
        p = doc.GetTableRange(table.Start.Par, table) ? table.End.Par : table.Start.Par;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    vel::TDoc fromMemory(true);
    const vel::TLoadError memoryResult = vel::LoadRtfFromMemory(fromMemory, bytes);
    if (const std::string fault = vel::test::CheckRunBuffers(fromMemory); !fault.empty()) {
        std::fprintf(stderr, "invalid model: %s\n", fault.c_str());
        __builtin_trap();
    }
    const std::string dump = vel::test::DumpDocument(fromMemory);

    std::string copy(bytes);
    std::FILE* file = fmemopen(copy.data(), copy.size() + (copy.empty() ? 1 : 0), "rb");
    if (!file) return 0;
    vel::TFileLoadInput input(file, static_cast<int64_t>(size), 1 + (size ? data[0] % 40 : 0));
    vel::TDoc fromFile(true);
    fromFile.CreationTime = fromMemory.CreationTime; // what a damaged date reads as
    const vel::TLoadError fileResult = vel::LoadRtf(fromFile, input);
    std::fclose(file);
    if (fileResult.Status != memoryResult.Status) {
        std::fprintf(stderr, "read from a file: status %d, from memory %d\n",
                     static_cast<int>(fileResult.Status), static_cast<int>(memoryResult.Status));
        __builtin_trap();
    }
    if (memoryResult.Ok()) {
        const std::string other = vel::test::DumpDocument(fromFile);
        if (other != dump) {
            size_t at = 0;
            while (at < dump.size() && at < other.size() && dump[at] == other[at])
                ++at;
            std::fprintf(stderr, "read from a file differs at %zu:\n%s\n----\n%s\n", at,
                         dump.substr(at > 200 ? at - 200 : 0, 400).c_str(),
                         other.substr(at > 200 ? at - 200 : 0, 400).c_str());
            __builtin_trap();
        }
        EditTables(fromMemory);
    }
    return 0;
}
