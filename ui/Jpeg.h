#pragma once
// JPEG pictures through libjpeg. A colour picture loads as 24 bits a pixel, a grey one as an
// 8-bit bitmap with a grey ramp; saving writes baseline colour JPEG at Quality.

#include "ui/Bitmap.h"

namespace vel {

class TJPEGImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
    // Writes the bitmap's colours; the bitmap itself keeps its format.
    void SaveToStream(std::string& stream) override;

    int Quality = 90; // 1..100
};

} // namespace vel
