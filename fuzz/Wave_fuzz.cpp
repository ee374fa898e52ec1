// libFuzzer entry for WAVE images, which arrive as users' own sound files and inside sound
// schemes: the chunk walk, the format check and the stricter check of a sound the user picked
// to hear. Refusing input is fine; a crash, a read outside the buffer or a sample range
// beyond the image is a fault.

#include "platform/sound/Wave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> image(data, size);
    const vel::TWaveInfo info = vel::ParseWave(image);
    if (info.Ok()) {
        if (info.DataOffset > size || info.DataLength > size - info.DataOffset) std::abort();
        if (info.Format.BlockAlign == 0 || info.DataLength % info.Format.BlockAlign != 0)
            std::abort();
    }
    if (vel::IsPlayablePcmWave(image) && (!info.Ok() || info.Format.FormatTag != 1))
        std::abort();
    return 0;
}
