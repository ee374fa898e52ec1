// libFuzzer entry for the OpenDocument text reader. Each input is a package read from memory
// through the loading door into a hidden document; every paragraph built must be a valid run
// buffer.
// Refusing input is fine; a crash, a hang, a read outside the buffer or an invalid model is
// a fault.

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

// The managers live for the process; fontconfig's one-time set-up runs outside the leak
// check (see RtfFuzzer.cpp).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    vel::EngineUnitInit(0x0409);
    vel::SetFontManager(new vel::TFontManager());
    vel::SetTabManager(new vel::TTabManager());
    vel::SetStyleManager(new vel::TStyleManager());
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vel::TDoc doc(true);
    vel::TDocOpeningOptions options;
    options.Source = 1;
    options.Format = vel::dfODT;
    options.Data = std::span(data, size);
    if (!doc.Load(options)) return 0;
    if (const std::string fault = vel::test::CheckRunBuffers(doc); !fault.empty()) {
        std::fprintf(stderr, "invalid model: %s\n", fault.c_str());
        __builtin_trap();
    }
    (void)vel::test::DumpDocument(doc);
    return 0;
}
