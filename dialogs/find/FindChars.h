#pragma once
// Character tests of find and replace: letter and digit classes, and the comparison that
// ignores case and accents and takes spaces, dashes and quotes of one kind as equal.

#include <cstdint>

namespace vel {

bool IsCharAlphaW(char16_t c);
bool IsCharAlphaNumericW(char16_t c);
bool IsCharUpperW(char16_t c); // changes when mapped to lower case
bool IsCharLowerW(char16_t c); // changes when mapped to upper case

// The key two characters share when they compare equal without exact match: a space, dash,
// double-quote or single-quote class, else the character without case and accents.
uint32_t LooseCharKey(char16_t c);
// The keys of all 65,536 units, for loops that look up many.
const uint32_t* LooseCharKeyTable();

// A pattern code against a document character. The note marks (codes 28 and 29) match any
// note reference mark here; the matcher tells footnotes from endnotes.
bool MatchPatternChar(char16_t code, char16_t d, bool exact);

} // namespace vel
