#pragma once
// The state of one TLine::Paint call, shared by LinePaint.cpp (the text walk and its runs)
// and LineDecorations.cpp (highlight, field shading, selection layers, underlines, bar
// tabs, spelling marks and the list label). Nothing here outlives the call.

#include "engine/layout/Painter.h"
#include "engine/model/Formats.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TDoc;
class TLine;
class TPar;
class TField;
class TSharedFont;

// One stretch of underlined text as the walk met it, merged and drawn after the text.
struct TUnderlineSegment {
    int32_t First = 0, Last = 0;  // characters of the line, Last exclusive
    int32_t Top = 0;              // text top, pixels
    int32_t Above = 0, Below = 0; // of the font the text was drawn in
    TCharFormat Format;
    bool Bold = true; // every merged part is bold
};

// A font as one run draws it.
struct TRunFont {
    gdi::TFontPtr Handle;
    int32_t Above = 0, Below = 0; // ascent and descent, pixels
    int32_t CharSet = 0;
    bool Symbol = false;
};

class TLinePainter {
public:
    TLinePainter(TLine& line, gdi::TCanvas& canvas, int32_t x, int32_t y);
    void Paint();

private:
    friend struct TLineDecorations;

    // ---- set-up (LinePaint.cpp) ----
    bool MeetsRepaintRegion() const;
    void ComputeXs();
    bool IsDimmed() const;

    // ---- the text walk (LinePaint.cpp) ----
    void PrepareDisplayChars();
    void WalkText();
    void ApplyFormatRecord(uint8_t code, int32_t value);
    void AddText(int32_t index, char16_t unit, bool fromByte);
    void FlushRun();
    void DrawRun(int32_t first, int32_t count, const std::u16string& bytesOrUnits,
                 const std::vector<uint8_t>& fromByte);
    void DrawTextWithEffects(int32_t x, int32_t top, const std::u16string& text, const int32_t* dx,
                             const TCharFormat& format, int32_t above, int32_t below,
                             uint32_t options = 0);
    void DrawSpecial(int32_t index, uint8_t kind, uint8_t* record);
    void DrawMarkGlyph(int32_t index, uint8_t display);
    void DrawOneChar(int32_t index, char16_t ch, gdi::TColorRef color, bool markFont);
    void DrawBreakLabel(int32_t index, uint8_t kind);
    void DrawLineBreakArrow(int32_t index);
    void DrawTab(int32_t index, const uint8_t* record);
    void DrawTabLeader(int32_t index, int32_t alignment, int32_t leader);
    void DrawOptionalHyphen(int32_t index);
    void DrawNoteNumber(int32_t index);
    void DrawObject(int32_t index, uint8_t code, int32_t value);
    void DrawMark(int32_t index, uint8_t code, int32_t value);
    void DrawBars(int32_t left, int32_t top, std::initializer_list<gdi::TRect> bars,
                  gdi::TColorRef color) const;
    void DrawStrike(int32_t x1, int32_t x2, int32_t top, int32_t above, const TCharFormat& f);
    void RecordUnderline(int32_t first, int32_t last, int32_t top, int32_t above, int32_t below);

    // ---- fonts and colours (LinePaint.cpp) ----
    TRunFont SelectFont(const TCharFormat& format, int32_t percent);
    TRunFont MarkFont(char16_t glyph);
    uint32_t CodePageOf(const TRunFont& font) const;
    std::u16string Decode(const TRunFont& font, std::string_view bytes) const;
    std::string UpperBytes(std::string_view bytes, uint32_t codePage) const;
    gdi::TColorRef TextColor(const TCharFormat& format) const;
    gdi::TColorRef MarkColor() const;

    // ---- geometry (LinePaint.cpp) ----
    int32_t X(int32_t index) const; // boundary before the character, device pixels
    // Where character index is shown: its left and right edges, device pixels (in a line of
    // both directions not where X puts it).
    int32_t Left(int32_t index) const;
    int32_t Right(int32_t index) const;
    // The stretches of the line that characters a .. b - 1 cover where they are shown, left
    // to right: one, or more where the directions of the line reorder them.
    std::vector<std::pair<int32_t, int32_t>> Spans(int32_t a, int32_t b) const;
    // The level of a character: odd ones read right to left.
    uint8_t Level(int32_t index) const;
    // Baseline of text in the format, device pixels (the raise included unless told not).
    int32_t Baseline(const TCharFormat& format, bool withRaise = true) const;
    int32_t TextTop(const TCharFormat& format, const TRunFont& font) const;
    gdi::TRect TextRect(int32_t a, int32_t b) const;
    // The same between two x (device pixels).
    gdi::TRect TextRectBetween(int32_t x1, int32_t x2) const;
    int32_t Zoomed(int32_t unzoomedPixels) const;

    TLine& line_;
    TPar& par_;
    TDoc& doc_;
    TPaintSurface surface_;
    gdi::TCanvas& dc_;
    int32_t x_ = 0, y_ = 0;   // the line's top-left as given
    int32_t ox_ = 0;          // x origin: the box's left padding added
    std::vector<int32_t> xs_; // zoomed x of each boundary, relative to ox_
    // A line of both directions: each character's level and the zoomed x of its left edge
    // where it is shown, relative to ox_ (empty for a line shown in logical order).
    std::vector<uint8_t> levels_;
    std::vector<int32_t> lefts_;
    bool printing_ = false;
    bool preview_ = false;
    bool dimmed_ = false;
    bool labelPar_ = false; // a list label's own paragraph
    bool marks_ = false;    // formatting marks shown for this call
    uint8_t kinds_ = 0;     // which of them
    bool coloredMarks_ = false;
    gdi::TColorRef markColor_ = 0;
    uint32_t background_ = 0xFF000000u; // the cell's shading, or automatic
    int32_t spaceAbove_ = 0;            // unzoomed pixels

    // The walk.
    TCharFormat format_;
    std::string display_; // the line's characters in their display form
    int32_t runFirst_ = -1;
    std::u16string runText_;        // bytes (as their values) and UTF-16 units
    std::vector<uint8_t> runBytes_; // 1 where runText_ holds a byte to decode
    bool symbolOverride_ = false;
    int32_t symbolRestore_ = 0;
    bool symbolPending_ = false;         // the override applies from the next character
    const TField* noteBefore_ = nullptr; // a note reference opened just before a character
    std::vector<TUnderlineSegment> segments_;
};

// Declared here, defined in LineDecorations.cpp: the steps around the text walk.
struct TLineDecorations {
    static void PaintListLabel(TLinePainter& p);
    static void PaintHighlight(TLinePainter& p);
    static void PaintFieldShading(TLinePainter& p);
    static void PaintSelectionLayers(TLinePainter& p);
    static void PaintKeepMark(TLinePainter& p);
    static void PaintBarTabs(TLinePainter& p);
    static void PaintUnderlines(TLinePainter& p);
    static void PaintSpelling(TLinePainter& p);
};

} // namespace vel
