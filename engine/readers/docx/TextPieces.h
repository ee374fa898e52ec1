#pragma once
// Text on its way into a paragraph: split into runs that one code page each holds, with
// their bytes, as the DOCX and OpenDocument readers store text (bytes of the font's page
// where they can, characters otherwise).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TFontManager;

struct TTextPiece {
    size_t End = 0;     // in characters, from the start of the text
    uint32_t Page = 0;  // NoCodePage for a run that no single-byte page holds
    bool Lossy = false; // the bytes do not give the characters back
    std::string Bytes;  // one per character when not lossy
};

// What WideToAnsiRuns and WideToAnsi give together; plain ASCII, most of any text, is taken
// as it is without a look-up per character.
std::vector<TTextPiece> SplitTextByCodePage(std::u16string_view text);

// The font a piece's bytes are stored in: the font itself when its code page is the piece's,
// else its variant for the piece's character set. -1 when the piece must be stored as
// characters (its bytes lose some, or the font has no such variant).
int32_t FontForPiece(TFontManager* fonts, int32_t font, const TTextPiece& piece);

} // namespace vel
