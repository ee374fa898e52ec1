#pragma once
// TDocLayout: the layout of one document. It owns what the layout keeps (TLayoutState: the
// pages, the table of line formats, pagination, the view geometry, painting and the caret's
// shape) and does the layout work: paginating, locating positions, arranging pages in the
// view, painting it and placing the caret. The document makes it with MakeDocLayout, owns it
// and tells it what changed through TLayoutListener; its own methods of the same names are
// one-line faces that forward here, so the document's callers keep calling the document.
//
// Code by concern: DocLayout.cpp (making it, the listener, pages and sections),
// LineFormats.cpp, Paginate.cpp, Relayout.cpp, Caret.cpp, ViewGeometry.cpp, ViewPaint.cpp,
// Highlights.cpp.

#include "engine/model/Document.h"
#include "engine/model/LayoutListener.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vel {

class TBox;
class TLine;

// A line of a paragraph as it stood in the view when the first edit of an operation laid the
// paragraph out again. The painting after the edit looks among the new lines for one that
// shows the same (the same bytes in the same paragraph and line format, at the same width):
// one in the same place needs no painting, one that only moved is moved with the lines below.
struct TLineBefore {
    const TLine* Line = nullptr; // given back since: compared, never read
    const TBox* Box = nullptr;
    gdi::TRect Rect; // as the painting lists a line: its left edge, top and bottom
    std::vector<uint8_t> Bytes;
    TParFormat Format;
    int32_t CharCount = 0, StartFormat = 0, AvailableWidth = 0, Flags = 0;
    int32_t SpaceBefore = 0, SpaceAfter = 0;
    bool First = false, Last = false;
};

// Where the painting lists a laid out line: its left edge, top and bottom, in pixels.
gdi::TRect PlacedLineRect(const TDoc& doc, const TLine& line);
// Whether the line is known by its own bytes and format: a table cell's lines, misspellings'
// marks and a list label are not.
bool KnownByItsBytes(const TPar& paragraph, const TLine& line);

class TDocLayout final : public TLayoutListener, public TLayoutState {
public:
    explicit TDocLayout(TDoc& doc) : Doc(doc) {}
    TDocLayout(const TDocLayout&) = delete;
    TDocLayout& operator=(const TDocLayout&) = delete;

    // ---- what the document tells it (TLayoutListener) ----
    void ParagraphsChanged(int32_t first, int32_t last) override;
    void SectionsChanged() override { ComputeMaxPageSize(); }
    // The lines and the pages holding them both go: a view mode lays out pages of its own.
    void EverythingChanged() override {
        InvalidateAllLines();
        ResetPageLayout();
    }
    void DocumentDiscarded() override { FreeLayout(); }

    // ---- line formats and pages (LineFormats.cpp, DocLayout.cpp) ----
    TFormatFont SelectFormatFont(const TCharFormat& format, int32_t flags) const;
    int32_t InternCharFormat(const TCharFormat& format);
    void GetInternedCharFormat(int32_t offset, TCharFormat& out) const;
    void ClearPages();
    void GiveBackPages(std::vector<TPage*>& pages, size_t from);
    TSection* GetSectionOfPage(int32_t pageIndex);
    TSection* FindSectionOfPage(int32_t pageIndex);

    // ---- pagination and re-layout (Paginate.cpp, Relayout.cpp) ----
    void Paginate(int32_t fromPage, int32_t toPage);
    void PaginateAll();
    void EnsureParagraphLaidOut(int32_t paragraph);
    void RelayoutParagraph(int32_t paragraph, int32_t changeStart, int32_t changeOldEnd);
    void InvalidateAllLines();
    void RenumberParagraphs(int32_t from);
    void FreeLayout();
    bool FreeSlice(int32_t count);
    void RequestRelayout(int32_t paragraph);
    void NoteLocalEdit(const TPar& paragraph);
    void KeepLinesBeforeEdit(const TPar& paragraph);
    bool LocatePosition(TDocPosition& position, bool preferPrevious);

    // ---- view geometry (ViewGeometry.cpp) ----
    void ComputeMaxPageSize();
    void GetMaxPageSize(TLargestPage& out);
    int32_t ComputeZoomForMode() const;
    void ClampScrollPosition(int32_t& x, int32_t& y) const;
    void ArrangePages();
    void SetZoomMode(int32_t mode);
    void ScrollVertTo(int32_t y);
    void ScrollHorzTo(int32_t x);
    void ScrollTo(int32_t x, int32_t y);
    void ResetPageLayout();
    void GetDraftTextWidth(int32_t& margin, int32_t& width);
    int32_t GetFirstVisiblePage() const;
    int32_t GetLastVisiblePage() const;
    int32_t GetCurrentPage() const;
    gdi::TRect GetPageRect(int32_t index) const;

    // ---- view painting (ViewPaint.cpp) ----
    void PaintView(gdi::TCanvas* canvas, const TCompoundFragment* fragment);
    void Repaint();
    void RelayoutAll();
    void AddToTintRegion(const gdi::TRect& rect);

    // ---- the caret (Caret.cpp) ----
    void SetCaretPosition(const TDocPosition& position, uint8_t flags);
    void SetCaret(int32_t paragraph, int32_t offset, int32_t lineHint, uint8_t flags);
    void MoveCaret(TDocPosition position, uint8_t mode, int32_t key);
    void UpdateCaretShape();
    void UpdateCaretCoordinates();
    gdi::TRect GetCaretArea() const;
    bool IsCaretVisible() const;
    bool IsRangeVisible(const TDocRange& range);
    void ScrollToCaret(uint8_t mode);
    // The scroll position was stored since (fromX, fromY) without moving the view: its pixels
    // follow now (nothing while positions are only stored, or without a view).
    void MoveViewFrom(int32_t fromX, int32_t fromY);
    gdi::TPoint ComputeScrollToShow(const gdi::TRect& target, uint8_t mode, bool toolBand) const;
    void InvertCaret(gdi::TCanvas& canvas, gdi::TPoint origin) const;
    void CreateSystemCaret();
    void PlaceSystemCaret();
    bool StepBack(TDocPosition& position) const;

    // ---- the Spotlight range and instance highlights (Highlights.cpp) ----
    void GetSpotlightRange(TDocRange& out) const;
    void ClearInstanceHighlighting();
    bool HasInstanceHighlights() const;
    void SwapSelectionWithInstances();
    void StartInstanceHighlighting();

    TDoc& Doc; // the document laid out; it owns this object
    // Taken by the first re-layout request of an operation, dropped when its post actions
    // are applied.
    std::vector<TLineBefore> LinesBeforeEdit;

private:
    // What the steps of ArrangePages share: the view's kind and size, the largest page in
    // zoomed pixels, the pages per row and the surface's width.
    struct TArrangement {
        bool Draft = false, Print = false, HideWhiteSpace = false, SpotlightCentred = false;
        bool Complete = false; // pagination had reached the document's end
        uint16_t ViewFlags = 0;
        int32_t ViewWidth = 0, ViewHeight = 0;
        int32_t PageWidth = 1, PageHeight = 1; // the largest page, zoomed pixels
        int32_t PageCount = 0, PerRow = 1, EmptyFirst = 0;
        int32_t Margin = 0, TextWidth = 0; // the draft views' text, twips
        int32_t DraftWidth = 0, SurfaceWidth = 0, ScreenHeight = 0, PreviousHeight = 0;
    };
    TArrangement PlanArrangement();
    int32_t ArrangeSlotHeight(const TArrangement& plan, int32_t slot, TPage* page);
    int32_t TrimPageToText(const TArrangement& plan, TPage& page, int32_t& top);
    int32_t RowStart(const TArrangement& plan) const;
    int32_t RowGap(const TArrangement& plan, bool firstRow) const;
    int32_t PlaceSlots(const TArrangement& plan);
    void SizeSurface(const TArrangement& plan, int32_t bottom);
};

} // namespace vel
