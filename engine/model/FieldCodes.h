#pragma once
// Field instructions: splitting into arguments, escaping, and the parsers and builders of the
// instructions the program writes and reads back. Instructions from other programs are
// untrusted: every parser accepts any text (unbalanced quotes, unknown switches, huge
// numbers) and answers with something sensible.

#include "core/NumberFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TStyleList;

// The arguments after the keyword. Spaces outside double quotes separate arguments; a
// backslash escapes the character after it (\" and \\); a closing quote followed directly by
// other text ends the argument there. Each argument loses one leading and one trailing
// quote and its escapes; empty arguments are dropped.
std::vector<std::u16string> SplitFieldCode(std::u16string_view instruction);
// A backslash before every double quote and backslash, for a quoted argument.
std::u16string EscapeFieldText(std::u16string_view text);
// The first word of the instruction.
std::u16string FieldKeyword(std::u16string_view instruction);

struct THyperlinkInfo {
    std::u16string Address, Location, Tooltip;
};
void ParseHyperlinkField(std::u16string_view instruction, THyperlinkInfo& out);
std::u16string BuildHyperlinkField(std::u16string_view address, std::u16string_view location,
                                   std::u16string_view tooltip);

struct TTocOptions {
    uint8_t PageNumbers = 1;
    uint8_t RightAligned = 0;
    uint8_t Leader = 0;    // 0 none, 1 dots, 2 hyphens, 3 underline; 255 each paragraph's own
    int32_t Levels = 3;    // 1..9
    uint8_t ShowTitle = 0; // a title paragraph first, holding Title
    std::u16string Title;
    bool operator==(const TTocOptions&) const = default;
};
void ParseTocField(std::u16string_view instruction, TTocOptions& out);
std::u16string BuildTocField(const TTocOptions& options);

struct TXEOptions {
    std::u16string Entry, CrossReference;
    std::string Bookmark;
    uint8_t Bold = 0, Italic = 0;
    bool operator==(const TXEOptions&) const = default;
};
void ParseXEField(std::u16string_view instruction, TXEOptions& out);
std::u16string BuildXEField(const TXEOptions& options);

struct TIndexOptions {
    int32_t Columns = 0; // 0..4
    uint8_t RunIn = 0;
    uint8_t TabSeparator = 0;
    uint8_t LevelSwitch = 1;
    int32_t Language = 0;
    uint8_t HeadingLetters = 0;
    bool operator==(const TIndexOptions&) const = default;
};
// The language defaults to the user's default locale.
void ParseIndexField(std::u16string_view instruction, TIndexOptions& out);
std::u16string BuildIndexField(const TIndexOptions& options);

// The value of the last date-picture switch (\@), or an empty text.
std::u16string GetFieldDateFormat(std::u16string_view instruction);

// The character code (63 without a space, 0 without digits) and the font of \f.
int32_t ParseSymbolField(std::u16string_view instruction, std::u16string& font);
std::u16string BuildSymbolField(int32_t code, std::u16string_view font);

// Returns the \l flag. The style is looked up by name, display name, then as a translated
// built-in name; index -1 when not found.
bool ParseStyleRefField(std::u16string_view instruction, const TStyleList* styles, bool& numberFlag,
                        int32_t& styleIndex, std::string& styleName);

struct TRefFieldInfo {
    std::u16string Bookmark;
    bool Hyperlink = false;
    bool RelativePosition = false; // PAGEREF \p
    bool NoteFormatting = false;   // NOTEREF \f
};
void ParsePageRefField(std::u16string_view instruction, TRefFieldInfo& out);
void ParseNoteRefField(std::u16string_view instruction, TRefFieldInfo& out);
std::u16string BuildPageRefField(const TRefFieldInfo& info);
std::u16string BuildNoteRefField(const TRefFieldInfo& info);

// A phonetic guide over text, as Word writes it into an EQ field:
// EQ \* jc2 \* "Font:MS Mincho" \* hps10 \o\ad(\s\up 9(guide),base).
struct TRubyField {
    std::u16string Guide, Base;
    std::u16string Font;    // of the guide; empty: the text's
    int32_t Alignment = 0;  // 0 centred, 1 distributed, 2 1:2:1, 3 left, 4 right, 5 vertical
    int32_t GuideSize = 20; // half-points
    int32_t Raise = 10;     // points above the base line
};
std::u16string BuildRubyField(const TRubyField& ruby);
// The base text of an EQ field of that shape (\o with two arguments, one of them raised or
// lowered); false for any other equation.
bool ParseRubyField(std::u16string_view instruction, std::u16string& base);

// "alphabetic" 1, "ALPHABETIC" 2, "roman" 3, "ROMAN" 4 (case-sensitive, in that order of
// preference), else the default (255 counts as 0).
int32_t GetFieldNumberFormat(std::u16string_view instruction, int32_t defaultStyle);
// "Upper", "Lower", "FirstCap", "Caps" (the first of them found) applied to the text.
std::u16string ApplyCaseSwitch(std::u16string_view instruction, std::u16string_view text);

// Index entries "level1:level2": level by level, case-insensitive by the user's locale, ties
// broken case-sensitively.
int CompareIndexEntries(std::u16string_view a, std::u16string_view b);

} // namespace vel
