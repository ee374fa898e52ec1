#pragma once
// Ordinal numbers whose suffix is raised, opening and closing quotation marks, and the French
// ligatures æ and œ: tests of one language's autocorrect rules. Texts are one-byte text in
// the language's code page (Windows-1252 for the languages that have these rules).

#include "language/AutocorrectRules.h"

#include <string>
#include <string_view>

namespace vel {

// A number followed by a suffix. With allowRoman, a token starting with C, D, I, L, M, V or X
// reads its leading run of those letters as a Roman numeral (number in decimal digits; empty
// when the run is no numeral) and roman is set; otherwise the number is the leading digits.
bool SplitOrdinalToken(std::string_view token, bool allowRoman, std::string& number, bool& roman,
                       std::string& suffix);
// The list ordered for matching: longer number parts first, then by the entries' collation.
void SortOrdinals(TAutocorrectLangOptions& rules);
// The suffix of an ordinal to raise, as a range in the token: start (from the token's start)
// and length; length 0 when the token is no such ordinal.
struct TSuffixRange {
    int32_t Start = 0;
    int32_t Length = 0;
};
TSuffixRange FindOrdinalSuffix(TAutocorrectLangOptions& rules, std::string_view token);

bool IsOpeningQuoteChar(const TAutocorrectLangOptions& rules, uint8_t c);
bool IsClosingQuoteChar(const TAutocorrectLangOptions& rules, uint8_t c);
// The quotation marks and the opening (closing) brackets.
bool IsOpeningContextChar(const TAutocorrectLangOptions& rules, uint8_t c);
bool IsClosingContextChar(const TAutocorrectLangOptions& rules, uint8_t c);

// "ae" and "oe" become æ and œ in every word of the text (characters below 32 split words);
// French words that never take them are kept, and "oe" before a doubled l, f, t, s, n or m
// (moelle) stays.
std::string ApplyLigatures(const TAutocorrectLangOptions& rules, std::string_view text);
// œ, æ back to "oe", "ae" (Œ to "OE", or "Oe" before lower case); true when the word changed.
bool ExpandLigatures(const TAutocorrectLangOptions& rules, std::string& word);

} // namespace vel
