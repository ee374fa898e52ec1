#pragma once
// Pure text rules of the spelling tools that the document model uses before any spelling
// checker is involved: apostrophes, elision languages, ordinal tokens.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// French (12) and Italian (16) elide articles with an apostrophe.
bool IsElisionLanguage(int32_t language);
// The apostrophe (39), the grave accent (96) and the typographic single quotes (145, 146).
bool IsApostropheChar(uint8_t c, int32_t language);
// The word as the spelling checker compares it: paragraph ends become "-", apostrophe-like
// characters the apostrophe, and in English and Dutch a trailing apostrophe or contraction
// suffix ('s, 'd, 'll, 're, 've, 'm) is removed.
std::string NormalizeSpellingWord(std::string_view word, int32_t language);
// True when the token is a number followed by an ordinal suffix of letters ("21st",
// "2nd", "3e", "1er"); the parts are returned when asked for. Roman numbers in capitals
// count as the number when allowRoman is set.
bool SplitOrdinalToken(std::string_view token, std::string_view* number = nullptr,
                       std::string_view* suffix = nullptr, bool allowRoman = false);

} // namespace vel
