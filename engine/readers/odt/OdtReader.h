#pragma once
// The OpenDocument text reader: reads an .odt package straight into a document. The program
// reads this format and never writes it.
//
// The package is read from memory like a DOCX package (the ZIP reader's size, ratio and
// name checks hold). "content.xml" gives the body and its automatic styles, "styles.xml"
// the common styles (its own automatic styles are kept apart under a prefix, so that a
// name used in both parts means two styles), "meta.xml" the document's properties. Styles
// are resolved through their parents and applied as the paragraphs' and runs' own formats.
//
// Refused: a package whose content is enciphered (the manifest says so), and one without a
// readable text body. Bounded: text that expands ("text:s" with a large count) and nesting
// both count against a budget tied to the unpacked size; past it reading stops and what was
// read is kept (the result says so). A package past the load's limits (kMaxPackageBytes
// and its kin in LoadState.h) is refused before the part that passes one is parsed.
// Nothing outside the package is ever read.

#include "engine/readers/LoadState.h"

#include <cstdint>
#include <string_view>

namespace vel {

class TUnpackedZip;

struct TOdtResult {
    bool Read = false;      // false: no readable text body, or reading failed
    bool Encrypted = false; // the content is enciphered with a password
    bool Partial = false;   // the work budget ran out: the document holds what was read
    TLoadStatus Status = TLoadStatus::Ok;
};

// The package is the one format detection already read from the same file, or nullptr:
// the reader then reads it from the state's input.
TOdtResult ReadOdt(TDocLoadState& state, TUnpackedZip* package = nullptr);

// A length as twips for "pt", "in" and "cm"; any other unit (or none) gives the bare number
// rounded to the nearest integer (a half to even). Saturates to 32 bits.
int32_t ParseOdtLength(std::string_view text);
// A number format letter as a page number format: "a" 1, "A" 2, "i" 3, "I" 4, else 0.
int32_t OdtNumFormatCode(std::string_view text);
// "#RRGGBB" as a COLORREF (red in the low byte); automatic (0xFF000000) for anything else.
int32_t ParseOdtColor(std::string_view text);

inline constexpr std::string_view MsgOdtEncrypted =
    "Document \"%s\" is protected by a password. Password-protected OpenDocument files cannot "
    "be opened.";

} // namespace vel
