#pragma once
// Automatic page numbers: a PAGE field in every header or every footer of the document,
// placed by a small record that the caller keeps between uses.

#include <cstdint>

namespace vel {

class TDoc;

struct TPageNumberPlacement {
    uint8_t Position = 1;  // 0 top of page (headers), 1 bottom of page (footers)
    uint8_t Alignment = 2; // 0 left, 1 centre, 2 right, 3 inside, 4 outside
    uint8_t FirstPage = 1; // the first page shows a number
};

extern const char* const PageNumbersRefusedMessage;

// Puts PAGE fields into the headers or footers of every section, as one undo step: the first
// section gets different odd and even pages for inside and outside numbers and a different
// first page when that page shows none; the texts missing from the first section are made.
// Headers or footers that hold anything but a page number are refused with the message
// (false, nothing changed).
bool InsertPageNumbers(TDoc& doc, const TPageNumberPlacement& placement);

} // namespace vel
