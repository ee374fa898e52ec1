// libFuzzer entry for the RTF round trip: a document read from the input, saved as RTF and
// read again must hold the same text and the same model (tests/engine/RoundTripChecks.cpp).
// Refusing the input is fine; text or formatting that the writer cannot give back, a crash or
// a saved file that cannot be read is a fault.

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
    const std::string fault =
        vel::fuzz::RtfRoundTripFault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fputs(fault.c_str(), stderr);
        __builtin_trap();
    }
    return 0;
}
