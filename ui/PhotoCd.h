#pragma once
// Photo CD image packs: the 768 x 512 base image, shown upright or turned a quarter to portrait.
// Read only.

#include "ui/Bitmap.h"

namespace vel {

class TPCDImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
};

} // namespace vel
