#pragma once
// What the AutoCorrect rules share: the state of one call, a paragraph read as UTF-16 (one
// unit per character position, the special characters as the Unicode characters they stand
// for), the character classes the rules test, and the editing steps through which every
// change is recorded in the open operation.

#include "engine/model/AutocorrectLookup.h"
#include "engine/model/Formats.h"
#include "engine/ops/AutoCorrect.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace vel {

class TDoc;

struct TAutoCorrectContext {
    TDoc& Doc;
    TDocPosition& Position;
    const TAutoCorrectRequest& Request;
    TAutocorrectLanguageSettings Settings;
    TAutoCorrectResult Result;
    int32_t Language = 0;
};

// A paragraph's characters; Text[i] is the character at offset i (the paragraph mark '\r').
struct TParagraphChars {
    std::u16string Text;
    std::string Codes; // the companion bytes
    int32_t Length() const { return static_cast<int32_t>(Text.size()); }
    // The character's font is a symbol font: no rule touches it.
    bool IsSymbolFontAt(const TDoc& doc, int32_t offset) const;
    int32_t Paragraph = 0;
};
TParagraphChars ReadParagraph(const TDoc& doc, int32_t paragraph);

// The rule sets' settings by language as the rules read them (without rule sets: no quotes),
// each language's read once: a pass reads them for every word, and they cannot change while
// it works on one paragraph.
class TLanguageSettingsCache {
public:
    const TAutocorrectLanguageSettings& Of(int32_t language);
    void Clear() { known_.clear(); }

private:
    std::deque<std::pair<int32_t, TAutocorrectLanguageSettings>> known_; // stable references
};

// [Start, End) in a paragraph.
struct TWordSpan {
    int32_t Start = 0, End = 0;
    int32_t Length() const { return End - Start; }
};
// The word that ends at the offset or before the punctuation and spaces just before it
// (letters, digits and apostrophes inside the word); empty when none.
TWordSpan WordBefore(std::u16string_view text, int32_t offset);
// The characters around the offset up to the nearest space, tab or break on either side.
TWordSpan TokenAround(std::u16string_view text, int32_t offset);
// A list enumerator ("a)", "12.", "iv.") that starts the paragraph.
bool IsTypedEnumerator(std::u16string_view text, const TWordSpan& word);

// The character classes are asked of every character a pass walks over: they stay inline.
inline bool IsLetter(char16_t c) {
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7 || c == 0xFFFC || c == 0xFFFD) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;
    if (c >= 0xE000 && c <= 0xF8FF) return false;
    return true;
}
inline bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
inline bool IsAlphaNumeric(char16_t c) {
    return IsDigit(c) || IsLetter(c);
}
bool IsUpperLetter(char16_t c, int32_t language);
// Spaces and the no-break and typographic spaces.
inline bool IsSpaceLike(char16_t c) {
    return c == u' ' || c == 0x00A0 || (c >= 0x2002 && c <= 0x2005);
}
inline bool IsPunctuation(char16_t c) {
    if (c == 0 || IsAlphaNumeric(c) || IsSpaceLike(c)) return false;
    if (c < 32 || c == u'\r' || c == 0xFFFC) return false;
    return true;
}
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);
// The index of the smart-space tables (code page 1252; the em dash 14, the en dash 15), or -1.
int32_t SeparatorIndex(char16_t c);
uint32_t LanguageCodePage(int32_t language);

// A stored value with "^s^" as a no-break space and the "^^" superscript marker taken out;
// superscriptAt is where the raised part starts (-1: none).
std::u16string ExpandValue(std::u16string_view value, int32_t& superscriptAt);
// The value as text, markers removed.
std::u16string StripMarkers(std::u16string_view value);
// The length of a fraction ("1/2") that ends the text, 0 when none.
int32_t FractionLengthBefore(std::u16string_view text);

// Whether rule 0 (replacement pairs) can act on the text before the offset: some text it looks
// up there is a key of the language's list. False means the rule leaves the text as it is, so
// that a pass need not ask it.
bool MayReplaceTextBefore(std::u16string_view text, int32_t offset, int32_t language,
                          const TAutocorrectLanguageSettings& settings);
// The spare spaces that rule 5 removes around the offset; empty when none.
TWordSpan SpareSpaces(const TDoc& doc, const TParagraphChars& par,
                      const TAutocorrectLanguageSettings& settings, int32_t offset);

// ---- the editing steps (offsets in the position's paragraph; the position follows) ----

void ReplaceText(TAutoCorrectContext& c, int32_t start, int32_t end, const std::u16string& text);
void InsertText(TAutoCorrectContext& c, int32_t at, const std::u16string& text);
void DeleteRange(TAutoCorrectContext& c, int32_t start, int32_t end);
void ConvertCase(TAutoCorrectContext& c, int32_t start, int32_t end, uint8_t kind);
// Character attribute 17 (1 superscript, 2 subscript), applied only where it changes the
// range's format; other words are kept.
void SetVerticalPosition(TAutoCorrectContext& c, int32_t start, int32_t end, int32_t position);
void SetItalic(TAutoCorrectContext& c, int32_t start, int32_t end);

// Records that a rule acted on [start, end) of the position's paragraph.
void Acted(TAutoCorrectContext& c, int32_t rule, int32_t start, int32_t end);
// Rules 8 to 16.
void RunFormattingRule(TAutoCorrectContext& c, int32_t rule);

} // namespace vel
