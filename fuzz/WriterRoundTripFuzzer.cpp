// libFuzzer entry for a writer (VELMORAN_FUZZ_WRITER: the file format, DOCX or Word 97-2003):
// a document read from RTF input is saved in the format, the file read again, saved again and
// read a third time (tests/engine/RoundTripChecks.cpp says what must come back). Refusing the
// RTF is fine; a difference, a crash or a leak is a fault.

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "engine/model/StyleSheet.h"
#include "tests/engine/RoundTripChecks.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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
    const std::string fault = vel::fuzz::WriterRoundTripFault(
        std::string_view(reinterpret_cast<const char*>(data), size), VELMORAN_FUZZ_WRITER);
    if (!fault.empty()) {
        std::fputs(fault.c_str(), stderr);
        __builtin_trap();
    }
    return 0;
}
