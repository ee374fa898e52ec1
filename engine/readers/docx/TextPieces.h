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

// Runs of characters of one code page each, with their bytes; plain ASCII, most of any text,
// is taken as it is without a look-up per character. The characters of single-byte pages
// share one page where one holds them all, the page of the run's font (fontPage; NoCodePage
// for none) first: a file names a run's font by face, and one run's text was in one set.
std::vector<TTextPiece> SplitTextByCodePage(std::u16string_view text, uint32_t fontPage);

// The code page a font's bytes are in; NoCodePage for no font.
uint32_t FontCodePage(const TFontManager* fonts, int32_t font);

// The font a piece's bytes are stored in: the font itself when its code page is the piece's,
// else its variant for the piece's character set; a run of no font stays of none (the
// undefined value). -1 when the piece must be stored as characters (its bytes lose some, or
// the font has no such variant).
int32_t FontForPiece(TFontManager* fonts, int32_t font, const TTextPiece& piece);

} // namespace vel
