// libFuzzer entry for a writer (VELMORAN_FUZZ_WRITER: the file format, DOCX or Word 97-2003):
// a document read from RTF input is saved in the format, the file read again, saved again and
// read a third time. Refusing the RTF is fine; a save that fails, a file our reader refuses,
// an invalid model, text that changes between the second and the third reading, a crash or a
// leak is a fault.

#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr int32_t kFormat = VELMORAN_FUZZ_WRITER;

std::string Save(vel::TDoc& doc) {
    vel::TMemory memory;
    vel::TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = kFormat;
    if (doc.Save(options) != 0) {
        std::fprintf(stderr, "a document that was read could not be saved\n");
        __builtin_trap();
    }
    return std::string(memory.View());
}

void Read(vel::TDoc& doc, const std::string& file) {
    doc.PushFlagOn(vel::flNoQuestions);
    vel::TDocOpeningOptions options;
    options.Source = 1;
    options.Format = kFormat;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    if (!doc.Load(options)) {
        std::fprintf(stderr, "the saved file cannot be read\n");
        __builtin_trap();
    }
    if (const std::string fault = vel::test::CheckRunBuffers(doc); !fault.empty()) {
        std::fprintf(stderr, "invalid model: %s\n", fault.c_str());
        __builtin_trap();
    }
}

} // namespace

// The managers live for the process (see RtfFuzzer.cpp).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::SetFontManager(new vel::TFontManager());
    vel::SetTabManager(new vel::TTabManager());
    vel::SetStyleManager(new vel::TStyleManager());
    vel::Options().General.UsrName = "Fuzzer";
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vel::TDoc first(true);
    if (!vel::LoadRtfFromMemory(first, bytes).Ok()) return 0;
    vel::TDoc second(true);
    Read(second, Save(first));
    vel::TDoc third(true);
    Read(third, Save(second));
    const std::string text = vel::test::DumpText(second), again = vel::test::DumpText(third);
    if (text != again) {
        std::fprintf(stderr, "text differs after a second save:\n%s\n---- read again\n%s\n",
                     text.c_str(), again.c_str());
        __builtin_trap();
    }
    return 0;
}
