// Plays any bytes as a metafile into a small image, and reads its header; seeds are the
// pictures under tests/fixtures/metafiles.

#include "platform/gdi/Metafile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto info = vel::gdi::ReadMetafileInfo(bytes)) vel::gdi::MetafilePixelSize(*info);
    static auto canvas = vel::gdi::TCanvas::CreateImage(64, 64);
    vel::gdi::PlayMetafile(*canvas, bytes, {0, 0, 64, 64});
    return 0;
}
