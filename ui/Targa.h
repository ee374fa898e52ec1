#pragma once
// Targa pictures: colour-mapped, true-colour and grey, plain or run-length coded.
// Read only.

#include "ui/Bitmap.h"

namespace vel {

class TTargaImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
};

} // namespace vel
