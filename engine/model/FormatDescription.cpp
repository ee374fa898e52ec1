/*
 * Turns a character format and a paragraph format into one readable text, a list of short phrases
 * joined by the caller's separator. A single collector object gathers the phrases, character ones
 * first, and carries the flags that change the wording. Undefined words add no phrase, so a partly
 * filled format yields a shorter text; only the font and size can be filled from the defaults
 * first, when a flag asks for it.
 */
#include "engine/model/FormatDescription.h"

#include "core/ConstTables.h"
#include "core/Units.h"
#include "engine/model/AutoList.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {

constexpr const char* NBSP = "\xC2\xA0"; // UTF-8 of U+00A0

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters in a color name pass
// through intact.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Builds a new string because each space grows from one byte to two.
std::string NoBreak(std::string s) {
    std::string out;
    for (char c : s)
        out += c == ' ' ? std::string(NBSP) : std::string(1, c);
    return out;
}

// Collects the phrases and answers flag questions. The separator goes in only before a phrase that
// follows another, so the text never starts or ends with one.
class TDescription {
public:
    TDescription(std::string_view separator, int32_t flags) : sep_(separator), flags_(flags) {}
    void Add(const std::string& item) {
        if (!text_.empty()) text_ += sep_;
        text_ += item;
    }
    // A unit or measurement text, with non-breaking spaces under flag 8.
    std::string Unit(std::string s) const { return (flags_ & dfNoBreakSpaces) ? NoBreak(s) : s; }
    // With the swatch flag the name follows the color value, written as a signed decimal between
    // two 0x12 characters; the name then gets non-breaking spaces whether or not flag 8 is set.
    // The value 0xFF000000 gets its name alone.
    std::string Color(int32_t value) const {
        uint32_t color = static_cast<uint32_t>(value);
        std::string name = TColorManager::GetColorName(color);
        if ((flags_ & dfColorSwatch) && color != 0xFF000000u)
            return "\x12" + std::to_string(value) + "\x12 " + NoBreak(name);
        return name;
    }
    bool Flag(int32_t f) const { return (flags_ & f) != 0; }
    std::string Text() const { return text_; }

private:
    std::string text_;
    std::string sep_;
    int32_t flags_;
};

// Twips are twentieths of a point, so 30 twips become 150 hundredths and then 1.5.
std::string Points(int32_t twips) {
    return FormatGeneralNumber(TwipsToCentiPoints(twips) / 100.0);
}

// Takes the format by value, so filling in the default font and size leaves the caller's record
// unchanged.
void DescribeChar(TDescription& d, TCharFormat c) {
    if (d.Flag(dfDefaultFontAndSize)) {
        if (!IsSet(c[cfFont])) c[cfFont] = DefaultCharFormat[cfFont];
        if (!IsSet(c[cfSize])) c[cfSize] = DefaultCharFormat[cfSize];
    }
    auto onOff = [&](int word, const char* on, const char* off) {
        if (IsSet(c[word])) d.Add(c[word] ? on : off);
    };
    if (IsSet(c[cfFont])) {
        const TFontManager* fm = FontManager();
        // Without a font manager or a registered font for this word, the font phrase is left out.
        const TRegFont* font = fm ? fm->GetRegFont(c[cfFont]) : nullptr;
        if (font) {
            // The installed family's name where there is one, as the font lists show it.
            const std::string name = font->GetName();
            d.Add("font: " + (d.Flag(dfNoBreakSpaces) ? NoBreak(name) : name));
        }
    }
    // The size is stored in half-points: 21 reads as 10.5 pt.
    if (IsSet(c[cfSize]))
        d.Add("font size: " + FormatGeneralNumber(c[cfSize] / 2.0) + d.Unit(" pt"));
    onOff(cfBold, "bold", "not bold");
    onOff(cfItalic, "italic", "not italic");
    // The two strike words are read together. With strike 0 and double strike 1, "not strike"
    // appears only under dfOffStates; otherwise "double strike" stands alone. An undefined double
    // strike also holds "not strike" back, since it is not 0.
    if (IsSet(c[cfStrike])) {
        if (c[cfStrike] == 1)
            d.Add("strike");
        else if (c[cfDoubleStrike] == 0 || d.Flag(dfOffStates))
            d.Add("not strike");
    }
    if (IsSet(c[cfDoubleStrike])) {
        if (c[cfDoubleStrike] == 1)
            d.Add("double strike");
        else if (d.Flag(dfOffStates))
            d.Add("not double strike");
    }
    if (IsSet(c[cfUnderline])) {
        int32_t index = UnderlineKindIndex(c[cfUnderline]);
        // A negative index means the underline value has no name to show.
        if (index >= 0) d.Add(UnderlineNames[index]);
    }
    if (IsSet(c[cfUnderlineColor]))
        d.Add(Lower("underline color: " + d.Color(c[cfUnderlineColor])));
    onOff(cfSmallCaps, "small caps", "no small caps");
    onOff(cfAllCaps, "all caps", "no all caps");
    onOff(cfShadow, "shadow", "no shadow");
    onOff(cfOutline, "outline", "no outline");
    onOff(cfEmboss, "emboss", "no emboss");
    onOff(cfEngrave, "engrave", "no engrave");
    if (IsSet(c[cfColor])) d.Add(Lower("font color: " + d.Color(c[cfColor])));
    // Two special values are caught before the color lookup, so their labels keep their capitals
    // and never get a swatch.
    if (IsSet(c[cfHighlight])) {
        uint32_t h = static_cast<uint32_t>(c[cfHighlight]);
        if (h == 0xFE000000u)
            d.Add("highlight color: (Any)");
        else if (h == 0xFF000000u)
            d.Add("highlight color: (None)");
        else
            d.Add(Lower("highlight color: " + d.Color(c[cfHighlight])));
    }
    if (IsSet(c[cfVertPos])) {
        static const char* const names[] = {"no scripts", "superscript", "subscript"};
        if (c[cfVertPos] >= 0 && c[cfVertPos] <= 2) d.Add(names[c[cfVertPos]]);
    }
    if (IsSet(c[cfScale]))
        d.Add(c[cfScale] == 100 ? "no character scaling"
                                : "character scale: " + std::to_string(c[cfScale]) + "%");
    if (IsSet(c[cfSpacing]))
        d.Add(c[cfSpacing] == 0 ? "normal character spacing"
                                : "character spacing: " + Points(c[cfSpacing]) + d.Unit(" pt"));
    if (IsSet(c[cfPosition])) {
        int32_t v = c[cfPosition];
        // The value is already in whole points, with the sign giving the direction. It is widened
        // to 64 bits before negation so that the smallest 32-bit value does not overflow.
        if (v == 0)
            d.Add("no vertical offset");
        else
            d.Add(std::string(v < 0 ? "vertical offset down: " : "vertical offset up: ") +
                  std::to_string(v < 0 ? -static_cast<int64_t>(v) : v) + d.Unit(" pt"));
    }
    // Kerning is a threshold in half-points: 24 reads as "kerning: 12 pt and greater".
    if (IsSet(c[cfKerning]))
        d.Add(c[cfKerning] == 0 ? "no kerning"
                                : "kerning: " + std::to_string(c[cfKerning] / 2) + d.Unit(" pt") +
                                      " and greater");
}

void DescribePar(TDescription& d, const TParFormat& p) {
    auto onOff = [&](int word, const char* on, const char* off) {
        if (IsSet(p[word])) d.Add(p[word] ? on : off);
    };
    auto measure = [&](int32_t twips) { return d.Unit(FormatMeasurement(twips)); };
    if (IsSet(p[paFirstIndent])) {
        int32_t v = p[paFirstIndent];
        if (v == 0)
            d.Add("no first line indent/outdent");
        else
            d.Add(std::string(v < 0 ? "first line outdent: " : "first line indent: ") +
                  measure(std::abs(v)));
    }
    if (IsSet(p[paLeftIndent])) {
        int32_t left = p[paLeftIndent];
        // An outdent moves the reported left edge to where the first line starts: a left indent of
        // 720 with a first line of -360 is described as 360 twips.
        if (IsSet(p[paFirstIndent]) && p[paFirstIndent] < 0) left += p[paFirstIndent];
        d.Add("left indent: " + FormatMeasurement(left)); // keeps ordinary spaces
    }
    // The number means nothing without its mode, so both words must be set. As a multiple, 240 is
    // one line, and 276 reads as 1.15.
    if (IsSet(p[paLineSpacing]) && IsSet(p[paLineSpacingMultiple])) {
        int32_t v = p[paLineSpacing];
        if (p[paLineSpacingMultiple] != 0) {
            if (v == 240)
                d.Add("single line spacing");
            else if (v == 360)
                d.Add("1.5 lines spacing");
            else if (v == 480)
                d.Add("double line spacing");
            else
                d.Add("single line spacing multiple: " + FormatGeneralNumber(v / 240.0));
        } else {
            // Outside multiple mode the sign selects the rule: -240 is exactly 12 pt, 240 at least
            // 12 pt.
            d.Add(std::string(v <= 0 ? "line spacing exactly: " : "line spacing at least: ") +
                  Points(std::abs(v)) + d.Unit(" pt"));
        }
    }
    if (IsSet(p[paRightIndent])) d.Add("right indent: " + measure(p[paRightIndent]));
    if (IsSet(p[paAlignment])) {
        static const char* const names[] = {"left alignment", "centered alignment",
                                            "right alignment", "justified alignment"};
        int32_t a = p[paAlignment];
        // Values outside 0 to 2 are all described as justified, which also keeps the index inside
        // the array.
        d.Add(names[a >= 0 && a <= 2 ? a : 3]);
    }
    onOff(paKeepWithNext, "keep with next paragraph", "do not keep with next paragraph");
    onOff(paKeepTogether, "keep paragraph lines together", "do not keep paragraph lines together");
    onOff(paPageBreakBefore, "page break before", "no page break before");
    onOff(paWidowControl, "widow/orphan control", "no widow/orphan control");
    onOff(paNoHyphenation, "do not hyphenate", "\"do not hyphenate\" turned off");
    // A stored -20 marks automatic spacing and is shown as "Auto" without a unit; it must be
    // tested before the conversion to points.
    auto spacing = [&](int word, const char* label) {
        if (!IsSet(p[word])) return;
        d.Add(std::string(label) + (p[word] == -20 ? "Auto" : Points(p[word]) + d.Unit(" pt")));
    };
    spacing(paSpaceBefore, "spacing before: ");
    spacing(paSpaceAfter, "spacing after: ");
    onOff(paContextualSpacing, "don't add space between paragraphs of the same style",
          "\"don't add space between paragraphs of the same style\" turned off");
    // Levels are stored from 0 and shown from 1, so 0 reads as "1"; 9 stands for body text.
    if (IsSet(p[paOutlineLevel]))
        d.Add("outline level: " + (p[paOutlineLevel] == 9 ? std::string("body text")
                                                          : std::to_string(p[paOutlineLevel] + 1)));
    if (IsSet(p[paTabs])) {
        const TTabManager* tabs = TabManager();
        const TTabTable* table = tabs ? tabs->Table(p[paTabs]) : nullptr;
        if (table && table->Count() > 0) {
            std::string list;
            for (int32_t stop : table->Stops()) {
                int32_t position = 0, alignment = 0, leader = 0;
                UnpackTabStop(stop, position, alignment, leader);
                // Alignments above 4 share the description at index 4. The pattern is copied into
                // a string because its placeholder is replaced below.
                std::string pattern = TabStopDescriptions[std::min(alignment, 4)];
                std::string pos = measure(position);
                size_t at = pattern.find("%s");
                if (at != std::string::npos) pattern.replace(at, 2, pos);
                list += (list.empty() ? "" : ", ") + pattern;
            }
            // All stops form one phrase, separated by commas whatever the caller's separator is.
            d.Add("tab stops: " + list);
        } else if (d.Flag(dfOffStates) && p[paTabs] == -1) {
            d.Add("no tab stops");
        }
    }
    if (IsSet(p[paList]) && p[paList] != 0) {
        // A handle that no longer leads to a list adds nothing.
        if (const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(p[paList]))) {
            int32_t kind = list->GetKind();
            if (kind == 0)
                d.Add("simple bulleted list");
            else if (kind == 1)
                d.Add("simple numbered list");
            else
                d.Add("outline list (level " +
                      std::to_string((IsSet(p[paListLevel]) ? p[paListLevel] : 0) + 1) + ")");
        }
    }
}

} // namespace

// Both halves write to the same collector, so the separator also falls between the last character
// phrase and the first paragraph phrase. Two wholly undefined formats give an empty text unless
// the default font and size are requested.
std::string DescribeFormatting(const TCharFormat& charFormat, const TParFormat& parFormat,
                               std::string_view separator, int32_t flags) {
    TDescription d(separator, flags);
    DescribeChar(d, charFormat);
    DescribePar(d, parFormat);
    return d.Text();
}

} // namespace vel
