#pragma once
// The layout of the hypertext markup (panels/HyperMarkup.h) that the hypertext box shows:
// lines broken for a width, the links in text order, hit testing, and the pieces a line is
// painted from. No toolkit type: text is measured through THyperMeasure, which the box
// implements with its font and a test with fixed widths.
//
// Positions are 0-based byte offsets into the text. Every line takes at least one byte, and
// a line never ends inside a UTF-8 character, so a box of any width, even one pixel, gets a
// finite list of lines. The markup state (bold, colours, indents, centring) belongs to one
// layout or one painting walk; nothing is kept between calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

// Colours are 0x00BBGGRR, as the markup writes them.
inline constexpr uint32_t hmGreyText = 0xA0A0A0;

// What the markup has switched on at a point of the text.
struct THyperState {
    bool Bold = false;
    uint32_t TextColor = 0;
    uint32_t Background = 0; // the box's colour until a background span sets one
    bool Indent1 = false, Indent2 = false, Centre = false;
    bool operator==(const THyperState&) const = default;
};

// The fixed sizes of a box, in screen pixels.
struct THyperMetrics {
    int32_t Margin = 8;    // text margin left and right
    int32_t TopMargin = 4; // above the first line; never scaled
    int32_t GroupBox = 9;  // side of the expand and collapse squares; odd
    int32_t Indent1 = 12;
    int32_t Indent2 = 22;      // never scaled
    int32_t GroupBoxRoom = 13; // GroupBox + the interface-font scaled 4
    int32_t CheckBox = 13;     // side of a check box, scaled by the interface font
    int32_t CheckBoxRoom = 16;
    int32_t GlyphRoom = 16; // a glyph or a swatch takes this much of the line
    int32_t GlyphSize = 16;
    int32_t SwatchSize = 12;
};
// The sizes for a screen of this resolution (96 is the design) and the current interface
// font (ScaleByUIFont).
THyperMetrics HyperMetricsFor(int32_t pixelsPerInch);

// How the layout measures text. Widths are whole pixels.
class THyperMeasure {
public:
    virtual ~THyperMeasure() = default;
    // The advance of one character (its UTF-8 bytes) in the bold or the regular box font.
    virtual int32_t CharWidth(std::string_view character, bool bold) = 0;
};

struct THyperLine {
    int32_t Start = 0;  // first byte
    int32_t Length = 0; // bytes, control bytes included; at least 1 unless the text is empty
    // One advance per byte of the line; 0 for every byte that takes no room (control bytes,
    // the bytes of a span, a character's continuation bytes).
    std::vector<int32_t> Widths;
    int32_t Width = 0; // the starting indent included
    THyperState StartState;
};

struct THyperLink {
    bool Inert = false;   // opened with hmInertLink: shown as plain text, answers double clicks
    int32_t StartPos = 0; // the opening byte
    int32_t EndPos = 0;   // the closing byte; the text's length when the link is not closed
    int32_t Id = 0, Id2 = 0;
    std::string Hint;
    bool Holds(int32_t position) const { return StartPos <= position && position < EndPos; }
    bool operator==(const THyperLink&) const = default;
};

// One thing a line is painted from, left to right.
struct THyperPiece {
    enum class TKind { Text, MinusBox, PlusBox, Unchecked, Checked, Separator, Glyph, Swatch };
    TKind Kind = TKind::Text;
    int32_t X = 0;       // from the text margin, indents and centring included
    int32_t Width = 0;   // the room it advances by
    std::string Text;    // Text: the run as drawn (no-break spaces as spaces, no trailing spaces
                         // at the line's end)
    uint32_t Number = 0; // Glyph: its index; Swatch: its colour
    int32_t Link = -1;   // the link that holds it, inert ones too; -1 outside links
    THyperState State;   // bold and text colour for text; background for glyphs
};

class THyperLayout {
public:
    // Breaks the text into lines for `width` pixels (the room between the margins) and
    // collects its links. The box's colour is every line's background until a background
    // span changes it.
    void Build(std::string_view text, int32_t width, uint32_t boxColor,
               const THyperMetrics& metrics, THyperMeasure& measure);

    const std::string& Text() const { return text_; }
    const std::vector<THyperLine>& Lines() const { return lines_; }
    const std::vector<THyperLink>& Links() const { return links_; }
    int32_t Width() const { return width_; }

    // The last link whose span holds the position; -1 for none.
    int32_t FindLink(int32_t position) const;
    // Where the line's first piece starts, from the text margin: the indents and centring of
    // its starting state.
    int32_t LineOffset(const THyperLine& line) const;
    // The link under a point (client pixels) while lines first..first + visible - 1 are
    // shown from the top margin down; -1 for none. Bytes without room are never hit.
    int32_t LinkAt(int32_t x, int32_t y, int32_t first, int32_t visible, int32_t lineHeight) const;
    // The first and last pixel column (client pixels) of the link's bytes on a line;
    // {0, -1} when none of them is there.
    std::pair<int32_t, int32_t> LinkSpanOnLine(int32_t line, int32_t link) const;
    // What the line is painted from; the walk starts from the line's own starting state.
    std::vector<THyperPiece> Pieces(int32_t line) const;

private:
    std::string text_;
    std::vector<THyperLine> lines_;
    std::vector<THyperLink> links_;
    int32_t width_ = 0;
    uint32_t boxColor_ = 0;
    THyperMetrics metrics_;
};

} // namespace vel
