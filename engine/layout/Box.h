#pragma once
// The box tree that layout places lines into. Every page (TPage) is the root of a tree of
// rectangular boxes: regions of sections, their columns, the story areas of a column, line
// boxes and tables with their cells. Boxes are plain data; the flow, pagination, painting
// and hit-testing do the work. All four kinds are pooled (TBox::Allocate / TBox::Recycle).
//
// Lengths are twips relative to the top-left corner of the parent; pixel forms are zoomed
// pixels, computed by ComputePixelRects. A box's lines belong to their paragraphs: a box
// only lists them, and recycling a box detaches them.

#include "engine/model/Formats.h"
#include "platform/gdi/GdiTypes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

// A sum of twips as a length in a box. Settings read from damaged files may stand at the ends
// of the 32-bit range, so boxes add them in 64 bits and keep the result within it.
inline int32_t ClampedTwips(int64_t twips) {
    return static_cast<int32_t>(std::clamp<int64_t>(twips, -INT32_MAX, INT32_MAX));
}

class TDoc;
class TLine;
class TPar;
class TSection;
class TField;
class TTableRow;
struct TCellRecord;
class TCompoundFragment;
class TCellBox;
class TPage;

enum TBoxKind : uint8_t { bkBox = 0, bkCell = 1, bkTable = 2, bkPage = 3 };

enum TBoxFlag : uint16_t {
    bfRegion = 0x0001,        // the part of a page filled by one section's columns
    bfColumn = 0x0002,        // a column of a region
    bfArea = 0x0004,          // a story area (body, notes, header/footer); also every cell box
    bfLineBox = 0x0008,       // holds lines
    bfTable = 0x0010,         // one part of a table
    bfCell = 0x0020,          // one cell in one table part
    bfCellStarts = 0x0040,    // the cell's content starts in this part
    bfCellComplete = 0x0080,  // the cell's content ends in this part
    bfFirstRow = 0x0100,      // a cell of the first row placed in this part
    bfRowEnd = 0x0200,        // the row-end box of a row
    bfHiddenCell = 0x0400,    // own paragraphs of a merged continuation cell: never shown
    bfTableStart = 0x0800,    // the part holding the table's first row
    bfTableComplete = 0x1000, // the part holding the table's last row
};

// Area kinds; a set of them is an 8-bit mask, bit n for area n.
enum TAreaKind : uint8_t {
    akMain = 0,
    akFootnotes = 1,
    akEndnotes = 2,
    akHeaderFooter = 3,
    akNone = 255, // passes every area test
};

// What a flow did (TBox::FlowParagraphs).
enum TFlowResult : uint8_t {
    frPlacedNothing = 0x01,
    frRangeDone = 0x02,
    frPartial = 0x04,
    frPageBreak = 0x08,
    frColumnBreak = 0x10,
    frSectionBreak = 0x20,
};

// The side of a table's move handle in pixels: 15 at the interface's base scale; start-up
// scales it with the interface and keeps it odd.
extern int32_t TableHandleSize;
// The side of the guide square shown while a table edge is dragged: 20 pixels at the
// interface's base scale; start-up scales it with the interface.
extern int32_t TableGuideSize;

namespace gdi {
class TCanvas;
}

class TBox {
public:
    virtual ~TBox();
    TBox(const TBox&) = delete;
    TBox& operator=(const TBox&) = delete;

    // A box of the kind under the parent, from the kind's pool or new; the caller sets its
    // flags and area and adds it to the parent's Children. Pages: TPage::Allocate.
    static TBox* Allocate(TBox* parent, TBoxKind kind);
    // Detaches its lines, recycles its children and pools the box.
    static void Recycle(TBox* box);
    void RecycleChildren();

    // ---- the tree (Box.cpp) ----
    bool IsEmpty() const; // no line in the box or below it
    // All lines below the box, depth first; a box whose area is not in the set is skipped
    // with everything below it (an empty set passes only boxes without an area).
    std::vector<TLine*> CollectLines(uint8_t areas) const;
    int32_t CountLines(uint8_t areas) const;
    // The line's ordinal among the page's header and footer lines, or among its other lines;
    // the total count when the line is not on the page.
    int32_t LineOrdinal(const TLine* line) const;
    bool IsRealCell() const { return (Flags & 0x0620) == bfCell; }
    TCellBox* AsCell();
    const TCellBox* AsCell() const;

    // ---- painting (BoxPaint.cpp) ----
    // Paints the box and everything in it with its top-left at (x, y), device pixels. With
    // a fragment a line box paints only the lines near its ranges (a selection change).
    void Paint(gdi::TCanvas& canvas, int32_t x, int32_t y, const TCompoundFragment* fragment);

    // ---- geometry and hit-testing (BoxGeometry.cpp) ----
    // The point (pixels, relative to the box) relative to the ancestor (nullptr: the view).
    gdi::TPoint OffsetTo(gdi::TPoint point, const TBox* ancestor) const;
    gdi::TPoint LocalToGlobal(gdi::TPoint point) const;
    gdi::TPoint LocalToPage(gdi::TPoint point) const;
    // The box itself or its nearest ancestor that qualifies; nullptr when none does.
    TBox* FindColumn() const;
    TBox* FindTextArea() const;
    TCellBox* FindCellBox() const;
    TBox* FindTableBox() const;
    // The other box is one of this box's ancestors.
    bool IsInside(const TBox* other) const;
    // In the box's column, the area of that kind, made when missing.
    TBox* GetArea(uint8_t area);
    bool IsCellSelected() const;
    int32_t GetCellShading() const;
    // The first (last) line met depth first; an empty mask is any area.
    TLine* FirstLine(uint8_t areas) const;
    TLine* LastLine(uint8_t areas) const;
    // Twips the lines of a paragraph are broken to in this box.
    int32_t GetTextWidth(const TPar& paragraph) const;
    void ComputePixelRects();
    // ---- the flow (Flow.cpp) ----
    // Flows the paragraphs of the range into the box, advancing the range past what was
    // placed; returns TFlowResult flags.
    uint8_t FlowParagraphs(TDocRange& range);
    // Places the lines of the paragraph at the range's start into this line box.
    uint8_t FlowLines(TDocRange& range);
    // Tries to make the child wanted twips taller, growing this box and its ancestors as
    // needed. True when all was granted, or with force when anything could be.
    bool GrowChild(TBox* child, int32_t wanted, bool force, int32_t& granted);
    // Empty, and nothing stands above it in its column.
    bool IsAtColumnTop() const;
    // Every line below the box in the given areas belongs to the range's paragraphs.
    bool LinesWithinRange(uint8_t areas, const TDocRange& range) const;
    void StackTop();
    void StackCentered();
    void StackBottom();
    int32_t Width() const { return ClampedTwips(int64_t(Bounds.Right) - Bounds.Left); }
    int32_t HeightTwips() const { return ClampedTwips(int64_t(Bounds.Bottom) - Bounds.Top); }

    TDoc* Document = nullptr;
    uint8_t Kind = bkBox;
    TBox* Parent = nullptr;
    TBox* Page = nullptr; // the root page; nullptr for a page
    uint16_t Flags = 0;
    uint8_t Area = akNone;
    std::vector<TBox*> Children;
    std::vector<TLine*> Lines; // of a line box, in order; an entry is nullptr once recycled
    gdi::TRect Bounds;         // twips, relative to the parent
    gdi::TRect PixelBounds;    // zoomed pixels; for a page its place in the view
    int32_t AvailableHeight = INT32_MAX; // twips the box may grow to
    gdi::TRect Padding;                  // inner margins in twips (left, top, right, bottom)
    gdi::TRect PixelPadding;
    int32_t ColumnRuleHeight = 0;    // region: twips of the rules between columns; 0 none
    int32_t ColumnIndex = -1;        // column: its index, -1 with one column or in draft views
    int32_t ColumnExtension = 0;     // column: twips (at most 48) the last line box may grow
    int32_t FilledHeight = 0;        // line box: twips taken by its lines
    int32_t HitDistance[2] = {0, 0}; // scratch of the hit test
    int32_t HitDepth = 0;

protected:
    TBox() = default;
    void Reset(TBox* parent);
    void StackDownFrom(int32_t y);
    void DetachLines();
    static void PutInPool(TBox* box);
};

class TCellBox : public TBox {
public:
    // Left and right edge in twips of the cell's column; 0x3FFFFFFF twice for the row end.
    void GetCellEdges(int32_t& left, int32_t& right) const;
    // Centred, bottom or top by the cell's vertical alignment.
    void ApplyVerticalAlignment();
    const TCellRecord* Cell() const;

    int32_t CellIndex = 0; // -1 for the row-end box
    TDocRange CellRange{};
    int32_t MergeLastRow = 0; // a vertically merged cell: RowNumber of the last row it spans
    TTableRow* Row = nullptr;
    TDocRange RowRange{};

private:
    friend class TBox;
    TCellBox() = default;
};

class TTableBox : public TBox {
public:
    int32_t FirstParagraph = 0;
    gdi::TRect CellBounds;      // twips, relative to the table box
    gdi::TRect PixelCellBounds; // zoomed pixels
    gdi::TRect MoveHandle;      // pixels; with bfTableStart
    gdi::TRect SizeHandle;      // pixels; with bfTableComplete
    int32_t HeadingRows = 0;
    int32_t HeadingHeight = 0; // twips
    int32_t HeadingEnd = 0;    // last paragraph of the heading rows

    // How many children at the front the flow of the part's later rows leaves as they are
    // (TPage::SaveCheckpoint records only the rest).
    size_t SettledChildren();

private:
    friend class TBox;
    friend class TPage;
    TTableBox() = default;
    size_t settled_ = 0; // the settled children found so far, checked again only past them
};

// One checkpoint: what a page looked like before layout tried a placement.
struct TCheckpoint {
    struct TEntry {
        TBox* Box;
        int32_t LineCount;
        int32_t Bottom;
        int32_t FilledHeight;
        int32_t Settled; // children at the front left as they are, and not recorded
    };
    std::vector<TEntry> Boxes; // depth first from the page, children last to first
    int32_t NextFootnote = 0;
    int32_t NextEndnote = 0;
    TCompoundFragment* PendingFootnotes = nullptr; // pooled copies
    TCompoundFragment* PendingEndnotes = nullptr;
};

class TPage : public TBox {
public:
    ~TPage() override;
    static TPage* Allocate(TDoc* document);
    TSection* GetSection() const;
    // Lays out the header or footer of the page again after it was edited.
    void RelayoutHeaderFooter(TField* textObject);
    void ClearEditedHeaderFooter();
    // Checkpoints: every save is matched by one discard; a restore by the discard of the
    // same record.
    TCheckpoint* SaveCheckpoint();
    void RestoreCheckpoint();
    void DiscardCheckpoint(TCheckpoint* checkpoint);
    void DiscardLastCheckpoint();

    int32_t PageIndex = 0;
    TSection* Section = nullptr;
    TField* HeaderObject = nullptr; // the header and footer texts shown on this page
    TField* FooterObject = nullptr;
    TBox* HeaderBox = nullptr;
    TBox* FooterBox = nullptr;
    int32_t NextFootnote = 0;
    int32_t NextEndnote = 0;
    TCompoundFragment* PendingFootnotes = nullptr; // note text referenced, not yet placed
    TCompoundFragment* PendingEndnotes = nullptr;
    std::vector<std::unique_ptr<TCheckpoint>> Checkpoints; // last pushed last
    // The view arrangement's last work on the page (TDoc::ArrangePages): the key of the view
    // state its pixel rectangles were computed for (INT32_MIN: none yet) and its slot height.
    int32_t ArrangeKey = INT32_MIN;
    int32_t SlotHeight = 0;

private:
    friend class TBox;
    TPage();
};

// A line box that closes its area, column and page (only a footer may follow).
bool IsAtPageFoot(const TBox& lineBox);
// The last line placed before the box in its column (of the box's area kind) is a table's.
bool FollowsTable(const TBox& box);

// The box nearest to a point (pixels relative to the page): boxes with lines, or any box.
TBox* FindNearestBox(TPage& page, int32_t x, int32_t y, uint8_t areas, bool anyBox);

} // namespace vel
