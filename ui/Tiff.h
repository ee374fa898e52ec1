#pragma once
// TIFF pictures. Loading shows the last image of the file's directory chain as a 24-bit
// bitmap (1-bit for black-and-white images); saving writes one LZW-compressed RGB strip.

#include "ui/Bitmap.h"

namespace vel {

class TTiffImage : public TBitmap {
public:
    // A file whose first directory offset is 0 loads nothing and is no error.
    void LoadFromStream(std::span<const uint8_t> stream) override;
    // The bitmap is made 24 bits a pixel first and stays so.
    void SaveToStream(std::string& stream) override;
};

} // namespace vel
