// Plays any bytes as a metafile into a small image, and reads its header; seeds are the
// pictures under tests/fixtures/metafiles.

#include "platform/gdi/Metafile.h"

#include <fontconfig/fontconfig.h>
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>

// Fontconfig leaves a few blocks of its parsed configuration unreachable, once a process. Its
// frames cannot be unwound at malloc time, so no suppression can name that initialisation:
// it runs here, before fuzzing, outside the leak check. Every later allocation of the font
// code, ours and fontconfig's, is checked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    FcInit();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto info = vel::gdi::ReadMetafileInfo(bytes)) vel::gdi::MetafilePixelSize(*info);
    static auto canvas = vel::gdi::TCanvas::CreateImage(64, 64);
    vel::gdi::PlayMetafile(*canvas, bytes, {0, 0, 64, 64});
    return 0;
}
