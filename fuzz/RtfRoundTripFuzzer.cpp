// libFuzzer entry for the RTF round trip: a document read from the input, saved as RTF and
// read again must hold the same text, compared as the characters it shows, and the same
// model. RTF holds all of the model: nothing may change. Refusing the input is fine; text or
// formatting that the writer cannot give back, a crash or a saved file that cannot be read
// is a fault.

#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/LoadInput.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "fuzz/RoundTripModel.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

// The managers the reader uses live for the process (see RtfFuzzer.cpp).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::SetFontManager(new vel::TFontManager());
    vel::SetTabManager(new vel::TTabManager());
    vel::SetStyleManager(new vel::TStyleManager());
    // A save names the user as who saved last; the writer leaves that out when it is the
    // author, and an empty name is no name to give back.
    vel::Options().General.UsrName = "Fuzzer";
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vel::TDoc first(true);
    if (!vel::LoadRtfFromMemory(first, bytes).Ok()) return 0;

    vel::TMemory memory;
    vel::TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = first.GetMainTextRange();
    if (first.Save(options) != 0) {
        std::fprintf(stderr, "a document that was read could not be saved\n");
        __builtin_trap();
    }
    const std::string rtf(memory.View());

    vel::TDoc second(true);
    second.CreationTime = first.CreationTime;
    if (!vel::LoadRtfFromMemory(second, rtf).Ok()) {
        std::fprintf(stderr, "the saved document cannot be read:\n%s\n", rtf.c_str());
        __builtin_trap();
    }
    // The text as the characters it shows: the same bytes in another code page are other
    // characters.
    const std::u16string text = vel::test::DumpWideText(first),
                         textAgain = vel::test::DumpWideText(second);
    if (text != textAgain) {
        vel::fuzz::ReportDifference("text", vel::fuzz::Narrow(text), vel::fuzz::Narrow(textAgain),
                                    rtf);
        __builtin_trap();
    }
    const std::string model = vel::fuzz::ContentModel(first),
                      modelAgain = vel::fuzz::ContentModel(second);
    if (model != modelAgain) {
        vel::fuzz::ReportDifference("model", model, modelAgain, rtf);
        __builtin_trap();
    }
    return 0;
}
