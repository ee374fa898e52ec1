#pragma once
// PCX pictures (run-length coded; 1, 4, 8 bits a pixel with palettes, or 24-bit from three byte
// planes). Read only.

#include "ui/Bitmap.h"

namespace vel {

class TPCXImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
};

} // namespace vel
