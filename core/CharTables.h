#pragma once
// The character tables that the text engine, the readers and the word tools share. Each set
// is a 256-entry table over the program's 8-bit codes: code page 1252 for letters, plus the
// run-buffer kind codes in 0..31. A member has 1, anything else 0.

#include <cstdint>

namespace vel {

using TCharTable = uint8_t[256];

extern TCharTable WordDelimiters;
extern TCharTable WordDelimitersNoBlank; // the same without the blank (32)
extern TCharTable ObjectCodes;           // 2..8: breaks
extern TCharTable BreakSpaces;
extern TCharTable SentenceEnds;
extern TCharTable SpacingCodes;
extern TCharTable InvertedPunctuation;
extern TCharTable QuoteChars;
extern TCharTable FieldAndObjectCodes;
extern TCharTable OpeningPunctuation;
extern TCharTable ClosingPunctuation;
extern TCharTable NarrowOpeningPunctuation;
extern TCharTable NarrowClosingPunctuation;
extern TCharTable RtfPlainChars; // 1 for characters an RTF writer may copy as they are
extern TCharTable FileNameUnsafe;
extern TCharTable DigitChars;
extern TCharTable LowerCaseMap;   // A..Z to a..z, every other code to itself
extern TCharTable LetterMap;      // A..Z and a..z to the lower-case letter, others to 0
extern TCharTable HexDigitValues; // 0..15, or 255 for a byte that is no hexadecimal digit
// Display characters for formatting marks, by kind code; 0 where line painting decides.
extern TCharTable SpecialDisplayChars;
// Input control codes (RTF reader, text insertion) to kind codes; 0 where none.
extern TCharTable InputToSpecialCode;

// Builds every table; run once at start-up before any text is handled. With a Spanish
// system language the inverted marks 161 and 191 are word delimiters and opening
// punctuation too.
void BuildCharacterTables(bool spanishSystemLanguage = false);

// Switch 39, 96, 145 and 146 between word character (the default) and delimiter, in both
// word-delimiter tables. Callers that need words split at apostrophes bracket their scan.
void TreatQuotesAsDelimiters();
void TreatQuotesAsWordChars();

// The kind code of a UTF-16 unit that the run buffer keeps as a special character, or 255.
uint8_t CharToSpecialCode(char16_t unit);

} // namespace vel
