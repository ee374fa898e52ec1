#pragma once
// GIF pictures through giflib. The first image of the file is loaded into an 8-bit bitmap
// of the logical screen's size with the image's colour map; a transparent colour index
// makes the bitmap transparent. Saving writes one image: a palette bitmap as it is, any
// other bitmap reduced to 256 colours first.

#include "ui/Bitmap.h"

namespace vel {

class TGIFImage : public TBitmap {
public:
    void LoadFromStream(std::span<const uint8_t> stream) override;
    void SaveToStream(std::string& stream) override;
};

} // namespace vel
