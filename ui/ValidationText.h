#pragma once
// The texts of numeric edits, below the GUI line: integers shown as fixed-point decimals in
// the user's locale, and the numbering styles an edit may take instead (Roman numerals,
// letters, note symbols). Texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// |value| as a fixed-point number with `digits` decimals and the separator before them,
// trailing zeros and a trailing separator removed, "-" in front of a negative value: 1250
// with 2 digits gives 12.5, 5 gives 0.05, 1200 gives 12.
std::string FormatFixedPoint(int32_t value, int32_t digits, std::string_view separator);

// A typed decimal as the digits of its fixed-point integer: the user's decimal separator,
// else ",", else "." marks the decimals, which are cut or padded to `digits` and the
// separator dropped ("12,5" with 2 digits gives "1250", ",5" gives "050"). No digit at all
// gives an empty text; with 0 digits the text comes back as it is. Whatever else the text
// holds stays in it, so the caller's conversion fails.
std::string DecimalTextToFixedPoint(std::string_view text, int32_t digits);

// The decimal text of the number a numbering text denotes, or empty when it denotes none:
// note symbols (* † ‡ § repeated: * 1, § 4, ** 5), letters (one letter repeated: A 1, Z 26,
// AA 27, either case) and Roman numerals (either case).
std::string NoteSymbolsValueText(std::string_view text);
std::string LettersValueText(std::string_view text);
std::string RomanValueText(std::string_view text);

// The whole text as a decimal int32: an optional sign and digits, nothing else.
bool TextToInt32(std::string_view text, int32_t& value);

} // namespace vel
