#pragma once
// TLine: one formatted line of a paragraph.
//
// Line breaking works once per paragraph in layout units, an eighth of an unzoomed screen
// pixel: fonts are made eight times their screen size, so their widths come out in layout
// units. Positions[i] is the x before character i of the line, Positions[CharCount] the end
// of the last one. Pixel widths at the current zoom are derived per line on demand
// (PrepareZoomWidths), by formatting the line again at the zoom and fitting the result to
// the 100 % positions, so line breaks never depend on the zoom.
//
// Lines are pooled: TLine::Allocate and TLine::Recycle, never new and delete. Their arrays
// are malloc'ed and freed on recycling.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
}
class TDoc;
class TPar;
class TBox;
class TField;
class TCompoundFragment;

enum TLineFlag : uint8_t {
    lfHyphenated = 0x01,   // ends at a hyphenation point: a "-" is drawn after it
    lfPainting = 0x02,     // being painted (SpaceAbove then serves list labels)
    lfFitObject = 0x04,    // holds a picture scaled to fit the page
    lfRuleLine = 0x08,     // holds a horizontal line, and nothing after it
    lfFieldShading = 0x10, // field shading must be drawn again
    lfHighlight = 0x20,    // some text of the line is highlighted
    lfRightToLeft = 0x40,  // its paragraph reads right to left (as Align was told)
    // Every line from this one to the paragraph's end has its AvailableWidth, and none holds
    // a picture scaled to fit the page (kept by TPar::BreakLines).
    lfSameWidthToEnd = 0x80,
};

// Where TLine::Format reads: the rest of a paragraph's run buffer. Format advances it past
// the line's bytes (and writes tab alignments into the tab records, for painting).
struct TRunDescriptor {
    uint8_t* Pointer = nullptr;
    int32_t Remaining = 0;
};

// The x before every character is kept in layout units; nothing may be placed beyond this,
// whatever a file says about tab stops or sizes.
inline constexpr int32_t MAX_LAYOUT_X = 1 << 28;
// What every formatted line has room for in Positions, in bytes, and the most a pooled line
// keeps for its next use (lines of up to 126 characters).
inline constexpr int32_t kMinimumPositionBytes = 320;
inline constexpr int32_t kPooledPositionBytes = 512;

// The box a line stands in. Pages given back after an edit keep their boxes until pagination
// builds a page again (TDoc::GiveBackPages), so giving back costs nothing per line: reading
// the box of a line that still names a box of such a page gives nullptr, as for a line not
// placed. Raw() is the box named, for the bookkeeping of lists of lines.
class TLineBox {
public:
    TLineBox() = default;
    TLineBox(TBox* box) : box_(box) {}
    TLineBox& operator=(TBox* box) {
        box_ = box;
        return *this;
    }
    operator TBox*() const { return Get(); }
    TBox* operator->() const { return Get(); }
    TBox* Get() const;
    TBox* Raw() const { return box_; }

private:
    TBox* box_ = nullptr;
};

class TLine {
public:
    TLine() = default;
    ~TLine();
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;

    // A line continuing after the paragraph's last line (0 for the first line), taken from
    // the pool or created. Its start format is the running format of line formatting,
    // interned in the paragraph's document.
    static TLine* Allocate(TPar* paragraph);
    // Detaches the line from its box, frees its arrays (a positions array of an ordinary
    // line's size stays for the next use) and pools it.
    static void Recycle(TLine* line);

    // ---- formatting (LineFormat.cpp, LineAlign.cpp) ----
    // Fills the line from the run (index and AvailableWidth set by the caller); the
    // running format of line formatting is left as at the line's end.
    void Format(TRunDescriptor& run);
    // Alignment, justification, pixel metrics and height; rightToLeft is what
    // IsRightToLeftParagraph says of the paragraph, decided once for all its lines.
    void Align(bool rightToLeft);
    // Zoomed per-character widths and Left for the document's current zoom.
    void PrepareZoomWidths();
    // x (unzoomed pixels) of the boundary after the first n characters.
    int32_t CharX(int32_t n);
    // CharX of every boundary, 0 to CharCount, in one pass.
    void CharXs(std::vector<int32_t>& out);
    // The boundary nearest to x (unzoomed pixels).
    int32_t CharIndexAtX(int32_t x);
    // Text of both directions. Positions, CharX and the widths stay in logical order; a line
    // whose characters are not all left to right in a left-to-right paragraph is shown in
    // the visual order of the bidirectional algorithm, the paragraph's direction being that
    // of its first strong character.
    // The embedding level of each character; false (levels empty) for a line shown as is.
    bool BidiLevels(std::vector<uint8_t>& levels);
    // x (unzoomed pixels) of each character's left edge where it is shown, 0 to CharCount - 1.
    void VisualCharXs(std::vector<int32_t>& out);
    // The left edges of the characters where they are shown, from their boundaries in
    // logical order (xs, CharCount + 1 of them, any unit) and their levels. The text keeps
    // the place its alignment gave it; in a right-to-left line what hangs past the text (see
    // HangingStart) stands left of it.
    void VisualLefts(const std::vector<int32_t>& xs, const std::vector<uint8_t>& levels,
                     std::vector<int32_t>& lefts) const;
    // x (unzoomed pixels) of the caret before character n: at the edge of the character
    // where text of its direction starts, or after the last one at the line's end.
    int32_t CaretX(int32_t n);
    // Characters first .. last - 1 covered by a column selection from x b to x a (zoomed
    // pixels, either order); 0 and 0 when b equals a.
    void GetColumnSelection(int32_t b, int32_t a, int32_t& first, int32_t& last);

    // ---- painting (LinePaint.cpp, LineDecorations.cpp) ----
    // Draws the line with its top-left at (x, y), device pixels of the canvas.
    void Paint(gdi::TCanvas& canvas, int32_t x, int32_t y);
    // The first and last ranges of the document's selection that overlap the line; false
    // when none does.
    bool FindSelectionRanges(int32_t& first, int32_t& last) const;

    // ---- queries of the flow, painting and the caret ----
    // The paragraph's space before in unzoomed pixels for the line that opens it, else 0.
    int32_t SpaceAbove() const;
    int32_t SpaceAboveTwips() const;
    // Twips of the line's height below its text: what multiple spacing above single adds
    // there, and the paragraph's space after on its last line.
    int32_t SpaceBelowTextTwips() const;
    // Height in zoomed pixels reaching the next line's top in the box; at least 1.
    int32_t PixelHeight() const;
    // The first of the characters that end the line past its text, which alignment leaves
    // out: the spaces at its end and the mark or break that ends it.
    int32_t HangingStart() const;
    // The last character is a column, line or page break.
    bool EndsWithBreak() const;
    // The last character is a column or page break, or a section break that starts a page.
    bool EndsWithPageOrColumnBreak() const;
    // One character, and that ends with a page or column break.
    bool IsLoneBreakLine() const;
    // Only column and page breaks precede the line in its paragraph.
    bool OnlyBreaksBefore() const;
    // The line shows its paragraph's list label.
    bool HasListLabel() const;
    // Exactly one object is selected, in this line.
    bool HoldsSelectedObject() const;
    // For each note reference whose end mark lies in the line and whose note is an endnote
    // (endnotes true) or a footnote, adds the note text's range to the fragment.
    void CollectNoteRanges(bool endnotes, TCompoundFragment& fragment) const;
    // A picture scaled to fit, alone in the main text outside tables and columns.
    bool IsStandaloneFitObjectLine(const TBox* box) const;

    // Capacity of Positions: 256, 288, 320 ... bytes, the first not below the request.
    void GrowPositions(int32_t bytes);

    int32_t Left = 0;      // x of the first character, unzoomed pixels (PrepareZoomWidths)
    int32_t TextAbove = 0; // layout units while formatting, pixels after alignment
    // Copies of Above, TextAbove and RawAbove in lines of a list-label paragraph.
    int32_t LabelAbove = 0, LabelTextAbove = 0, LabelRawAbove = 0;
    int32_t* ZoomWidths = nullptr; // per character, zoomed device pixels
    int32_t ZoomWidthsCapacity = 0;
    int32_t ZoomKey = INT32_MIN; // horizontal zoom << 16 | zoom; INT32_MIN = none
    int32_t FieldStamp = 0;
    TPar* Paragraph = nullptr;
    int32_t StartFormat = 0;      // byte offset in the document's table of line formats
    int32_t AvailableWidth = 0;   // layout units
    int32_t Above = 0, Below = 0; // layout units while formatting, unzoomed pixels after
    int32_t RawAbove = 0;         // Above in layout units, kept after the conversion
    int32_t BufferOffset = 0;     // first byte of the line in the run buffer
    int32_t BufferLength = 0;     // run-buffer bytes of the line, records included
    int32_t Height = 0;           // unzoomed pixels, spacing included
    // Above and Below of the text in twips, from the faces' designs, and the height the line
    // takes in its box, spacing included: what pages are filled with.
    int32_t AboveTwips = 0, BelowTwips = 0;
    int32_t HeightTwips = 0;
    int32_t Top = 0; // twips within the box
    int32_t FirstChar = 0;
    int32_t CharCount = 0;
    TLineBox Box; // nullptr while unplaced
    int32_t Index = 0;
    int32_t BoxIndex = 0;
    TField* FootnoteRef = nullptr; // the last footnote reference ending in the line
    TField* EndnoteRef = nullptr;
    uint8_t Flags = 0;
    int32_t* Positions = nullptr;  // CharCount + 2 entries, layout units
    int32_t PositionsCapacity = 0; // bytes

private:
    void DetachFromBox();
};

// The paragraph reads right to left: its first strong character is of such a script.
bool IsRightToLeftParagraph(TPar& paragraph);
// A paragraph's alignment counts from where its text begins: in a paragraph that reads right
// to left, left (0) stands at the right of the page and right (2) at the left. This gives
// the side of the page for the paragraph's alignment, and the alignment for a side.
constexpr int32_t PageSideAlignment(int32_t alignment, bool rightToLeft) {
    return !rightToLeft ? alignment : alignment == 0 ? 2 : alignment == 2 ? 0 : alignment;
}

// widths[i] := positions[i + 1] - positions[i] for i < n.
void PositionsToWidths(const int32_t* positions, int32_t* widths, int32_t n);

// The top-left of the line's text in document pixels (the view's before scrolling): its
// box's place, the box's padding and the line's top.
gdi::TPoint LineOrigin(const TDoc& doc, const TLine& line);

} // namespace vel
