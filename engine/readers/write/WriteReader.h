#pragma once
// The Windows Write reader: text, fonts, character formatting (font, size, bold, italic,
// underline, superscript and subscript), paragraph formatting (alignment, indents, line
// spacing, up to 14 tab stops) and page breaks. Running heads (Write's headers and
// footers) and picture paragraphs are passed over.
//
// Word for DOS files share the format: their header gives no page count, their text is in
// the PC's code page (437), their fonts are numbers of a printer's fonts (they read in one
// fixed-pitch font) and they have no pictures.
//
// A Write file is a sequence of 128-byte pages: a header, the text from byte 128 to fcMac,
// then pages of character and paragraph runs (FODs) and the font table. Every page number,
// run count, property offset and the text's end are checked against the file and the page;
// a fault ends the read with "Error opening document". Work is bounded by the file's pages.

#include "engine/readers/LoadState.h"

#include <string>

namespace vel {

class TCfbSource;

// Reads the Write file of the source into the document; false after telling the user.
bool ReadWri(TDocLoadState& state, const TCfbSource& source, const std::string& fileName);

} // namespace vel
