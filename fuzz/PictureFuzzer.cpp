// libFuzzer entry for one picture decoder, chosen at build time by VELMORAN_FUZZ_FORMAT.
// A decoder may refuse its input (EPictureError); anything else escaping, a crash, a hang
// or a read outside the buffer is a fault.

#include "ui/Gif.h"
#include "ui/Jpeg.h"
#include "ui/Pcx.h"
#include "ui/PhotoCd.h"
#include "ui/Png.h"
#include "ui/Targa.h"
#include "ui/Tiff.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep forged sizes within what a fuzzing process can allocate.
    static const bool limited = (vel::SetMaxPicturePixels(int64_t(1) << 22), true);
    (void)limited;
    try {
        VELMORAN_FUZZ_FORMAT image;
        image.LoadFromStream(std::span<const uint8_t>(data, size));
        if (!image.Empty()) (void)image.ToBGRA();
    } catch (const vel::EPictureError&) {
    }
    return 0;
}
