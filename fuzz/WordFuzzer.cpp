// libFuzzer entry for the compound-file reader (VELMORAN_FUZZ_WORD 1), the Word 97-2003
// reader (2) and the Windows Write reader (3). The readers run through the loading door on
// a memory block into a hidden document, which must hold valid run buffers afterwards.
// Refusing input is fine; a crash, a hang, a read outside the buffer or an invalid model is
// a fault.

#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/Load.h"
#include "platform/storage/CompoundFile.h"
#include "tests/engine/DocumentDump.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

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
    const std::span<const uint8_t> bytes(data, size);
#if VELMORAN_FUZZ_WORD == 1
    vel::TMemoryCfbSource source(bytes);
    vel::TCompoundFile cfb;
    if (!cfb.Open(source).Ok()) return 0;
    for (size_t i = 0; i < cfb.Entries().size(); ++i) {
        vel::TCfbStream stream;
        if (cfb.OpenStream(static_cast<int32_t>(i), stream).Ok()) (void)stream.ReadAll();
    }
#else
    vel::TDoc doc(true);
    doc.PushFlagOn(vel::flNoQuestions);
    vel::TDocOpeningOptions options;
    options.Source = 1;
    options.Format = VELMORAN_FUZZ_WORD == 2 ? vel::dfDOC : vel::dfWRI;
    options.Data = bytes;
    if (doc.Load(options)) {
        if (const std::string fault = vel::test::CheckRunBuffers(doc); !fault.empty()) {
            std::fprintf(stderr, "invalid model: %s\n", fault.c_str());
            __builtin_trap();
        }
        (void)vel::test::DumpDocument(doc);
    }
#endif
    return 0;
}
