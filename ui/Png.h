#pragma once
// PNG pictures. A loaded PNG is an ordinary bitmap of 1, 4, 8 or 24 bits a pixel; alpha is
// composited over white while loading. Saving writes the bitmap in its own format (palette
// bitmaps as colour type 3, everything else as 8-bit RGB).

#include "ui/Bitmap.h"

namespace vel {

class TPNGImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
    // A 32-bit bitmap is converted to 24 bits a pixel first and stays so.
    void SaveToStream(std::string& stream) override;
};

// The CRC-32 of the PNG standard, continued from crc (0 to start).
uint32_t PngCrc32(uint32_t crc, std::span<const uint8_t> bytes);

} // namespace vel
