#pragma once
// TRuler: the control behind the two rulers of a document window, without the window. A
// ruler never reads the document while it paints: it keeps a snapshot of everything it
// shows (TRulerSnapshot), takes a new one on Refresh and repaints only when the new one
// differs in what its orientation shows. A drag changes only the ruler's own snapshot until
// the release, which turns it into one undoable change of the document.
//
// Coordinates: ruler pixels. The horizontal ruler starts at the document window's client
// left edge (the view's left edge lies at ViewRect.Left), the vertical ruler at the view's
// top. Model lengths are twips. Everything the ruler does outside itself (repainting, the
// value tip, guide lines, the mouse capture, commands, sounds) goes through TRulerHost, which
// the widget implements and tests record.

#include "docwindow/RulerParams.h"
#include "engine/model/Formats.h"
#include "engine/model/Section.h"
#include "platform/gdi/GdiTypes.h"

#include <any>
#include <array>
#include <cstdint>
#include <string>

namespace vel {

class TDoc;
class TField;
namespace gdi {
class TCanvas;
}

inline constexpr int32_t kRulerUndefined = UNDEFINED_VALUE;
inline constexpr int32_t kRulerCellPairs = 64;
// Twips of text a margin or an indent drag always leaves.
inline constexpr int32_t kRulerMinTextWidth = 180;
// Twips a column keeps when its neighbour is moved or the spacing grows.
inline constexpr int32_t kRulerMinColumnWidth = 720;

// The edited header or footer, as the vertical ruler shows it.
enum TRulerEditedStory : uint8_t { esBody = 0, esHeader = 1, esFooter = 2 };

struct TRulerSnapshot {
    TParFormat SelectionFormat{}; // words that differ across the selection are undefined
    TParFormat CaretFormat{};     // the own format of the caret's (or selection start's) paragraph
    TPageSetup PageSetup{};       // mirror margins already exchanged on pages of odd index
    TDocPosition Caret{};
    gdi::TRect PageRect{}; // of the caret's page, view pixels
    int32_t Zoom = 0;
    int32_t Resolution = 0; // pixels per inch at the zoom (the document's ZoomedResolutionY)
    int32_t ScrollPos[2] = {0, 0};
    gdi::TRect ViewRect{};
    int32_t Unit = 0;
    int32_t DefaultTab = 0;
    uint8_t PrintPreview = 0;
    uint8_t HideWhiteSpace = 0;
    uint8_t ViewMode = 0;       // 0 print layout, 1 draft, 2 draft wrapped to the window
    int32_t DraftMargin = 0;    // twips: the draft views' left margin
    int32_t DraftTextWidth = 0; // twips: the draft text width of the view
    int32_t GroupTextWidth = 0; // twips: the text width of the caret section group
    TSectionFormat SectionFormat{};
    int32_t CaretColumn = 0; // -1 while a header or footer is edited or with one column
    const TField* EditedHeaderFooter = nullptr;
    uint8_t EditedStory = esBody;
    uint8_t AtRowEnd = 0;
    std::array<std::array<int32_t, 2>, kRulerCellPairs> CellBoundaries{};
    int32_t CellTextLeft = 0;
    int32_t CellTextRight = 0;
};

// Twips to the ruler's pixels at the snapshot's zoom, and back.
int32_t RulerPix(const TRulerSnapshot& s, int32_t twips);
int32_t RulerTwips(const TRulerSnapshot& s, int32_t pixels);

// Fills a snapshot from the document as the view shows it now (viewRect: the document
// window's FViewRect).
void TakeRulerSnapshot(TDoc& doc, const gdi::TRect& viewRect, TRulerSnapshot& out);
// Compares only what a ruler of that orientation shows.
bool SnapshotsEqual(const TRulerSnapshot& a, const TRulerSnapshot& b, bool vertical);

// The pixel metrics of both rulers, designed for 96 dots per inch.
struct TRulerMetrics {
    int32_t BandOffset = 5;
    int32_t BandHeight = 13;
    int32_t VerBandWidth = 14;
    int32_t BandEnd = 18;
    int32_t MarginEdge = 3;
    int32_t GapEdge = 2;
    int32_t GripSize = 7;
    int32_t HalfTick = 5;
    int32_t Tick = 2;
    int32_t DefaultTabMarkWidth = 1;
    int32_t DefaultTabMarkHeight = 3;
    int32_t LeastDefaultTabPixels = 10;
    int32_t MarkerWidth = 9;
    int32_t TriangleHeight = 8;
    int32_t FirstLineTop = 2;
    int32_t LeftBoxHeight = 6;
    // Tab glyphs by type (left, center, right, decimal, bar): width, height, anchor column.
    std::array<std::array<int32_t, 3>, 5> TabGlyphs{
        {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}}};
};
const TRulerMetrics& RulerMetrics();
// Scales the metrics to the screen's dots per inch once at start-up.
void ScaleRulerMetrics(int32_t dotsPerInch);

// One row of the scale table (lengths in hundredths of the unit).
struct TRulerScale {
    int32_t BaseStep;
    int32_t LeastNumberPixels;
    int32_t Subdivisions;
    int32_t LeastTickPixels;
    bool HalfTick;
};
const TRulerScale& RulerScaleOf(int32_t unit);
// Half a subdivision of the unit's base step in twips: the snapping grid.
int32_t RulerGridTwips(int32_t unit);

// A ruler colour (TColorRole) of the user's scheme, or of the built-in one in Print Preview.
gdi::TColorRef RulerColor(int32_t role, bool printPreview);

// The tab type the tab-type button selects (TTabAlign); shared by every ruler.
extern int32_t FTabType;

struct TRulerGeometry {
    gdi::TRect Band{};
    gdi::TRect LeftZone{}, RightZone{}, TextZone{}, TextColumn{}, TabKeepArea{};
    gdi::TRect TopZone{}, BottomZone{};
    int32_t MajorStep = 0; // hundredths of the unit
    int32_t MajorStepPixels = 0;
    int32_t Subdivisions = 0;
    int32_t SubdivisionPixels = 0;
    std::array<gdi::TRect, kRulerCellPairs> CellRects{};
    int32_t CellRectCount = 0;
};

enum TRulerHit : uint8_t {
    rhNone,
    rhTabButton,
    rhLeftMarginZone,
    rhLeftMarginEdge,
    rhTextBand,
    rhRightMarginEdge,
    rhRightMarginZone,
    rhFirstIndent,
    rhHangingIndent,
    rhLeftIndent,
    rhRightIndent,
    rhTabStop,
    rhTextColumn,
    rhTopMarginZone,
    rhTopMarginEdge,
    rhBottomMarginZone,
    rhBottomMarginEdge,
    rhColumnGap,
    rhGapLeftEdge,
    rhGapGrip,
    rhGapRightEdge,
    rhCellBoundary,
};

struct TRulerHitInfo {
    TRulerHit Hit = rhNone;
    int32_t GrabOffset = 0;
    int32_t Gap = -1;
    int32_t Tab = kRulerUndefined;
};

enum TRulerDragKind : uint8_t { rdNone, rdMargin, rdIndent, rdTab, rdColumnSpacing, rdColumnMove };

struct TRulerModeInfo {
    TRulerDragKind Kind = rdNone;
    int32_t GrabOffset = 0;
    int32_t MarginPixelOffset = 0;
    bool GuideShown = false;
    int32_t GuidePosition = 0;
    int32_t ExtraGuides[2] = {kRulerUndefined, kRulerUndefined};
    std::string TipText;
    uint8_t MarginSide = 0; // 0 left, 1 right, 2 top, 3 bottom
    int32_t MarginStart = 0, MarginValue = 0;
    uint8_t Marker = 0; // 0 first-line, 1 hanging, 2 left box, 3 right
    TParFormat StartFormat{}, DraggedFormat{};
    int32_t TabIndex = 0;
    int32_t TabStart = 0, TabPosition = 0;
    bool TabRemoved = false;
    bool RightEdge = false;
    int32_t Column = 0;
    int32_t WidthStart = 0, GapStart = 0, NextWidthStart = 0;
    int32_t GapValue = 0, WidthValue = 0, NextWidthValue = 0;
};

// Sound events of the rulers.
enum TRulerSound : int32_t {
    seRulerTabSwitch = 11000,
    seRulerChangeMargin = 11020,
    seRulerDragBox = 11040,
    seRulerPlaceTabStop = 11060,
    seRulerDragTabStop = 11080,
};

// Commands a ruler runs.
inline constexpr int32_t TabsDialogCommand = 209100; // with a TTabParam
inline constexpr int32_t ParagraphCommand = 9000;
inline constexpr int32_t TabsCommand = 9280;
inline constexpr int32_t ColumnsCommand = 15600;
inline constexpr int32_t TablePropertiesCommand = 16000;
inline constexpr int32_t PageSettingsCommand = 260;
inline constexpr int32_t HorizontalRulerCommand = 6060;
inline constexpr int32_t VerticalRulerCommand = 6065;

// What a ruler asks of its window.
class TRulerHost {
public:
    virtual ~TRulerHost() = default;
    virtual void Repaint() {}
    // Every horizontal ruler of every window paints again (the tab type changed).
    virtual void RepaintHorizontalRulers() { Repaint(); }
    virtual void PlaySound(int32_t /*event*/) {}
    virtual void SetCapture(bool /*on*/) {}
    // The document window's cancel mode: ends every mouse mode, this ruler's drag included.
    virtual void CancelDocumentModes() {}
    // The value tip at a ruler position; an empty text hides it.
    virtual void ShowTip(const std::string& /*text*/, int32_t /*position*/, bool /*centred*/) {}
    // The guide lines over the view at ruler positions (main first, then the thin ones);
    // none hides them.
    virtual void ShowGuides(int32_t /*main*/, int32_t /*thinA*/, int32_t /*thinB*/) {}
    virtual void HideGuides() {}
    virtual bool ExecuteCommand(int32_t /*id*/) { return false; }
    virtual bool ExecuteCommandWithParam(int32_t /*id*/, const std::any& /*param*/) {
        return false;
    }
    virtual void ShowWarning(const std::string& /*text*/) {}
    virtual void NoteCaretVisibility() {}
    // After every pointer move of a drag (the pointer in ruler pixels): the view scrolls
    // while the pointer is beyond the ruler's ends.
    virtual void CheckAutoScroll(gdi::TPoint /*p*/, bool /*alt*/) {}
    // The Quick Personalization wizard points at the rulers: they wear its red frame.
    virtual bool PersonalizeHighlighted() const { return false; }
};

// While a document prints the main window shows a frozen image of itself, and the rulers
// paint their part of that image: they take no snapshot meanwhile. The print job sets it
// for its run.
void SetMainWindowFrozen(bool frozen);
bool MainWindowFrozen();

class TRuler {
public:
    TRuler(TDoc& doc, bool vertical, TRulerHost* host = nullptr);

    TDoc& Doc() const { return *doc_; }
    bool Vertical() const { return vertical_; }
    void SetHost(TRulerHost* host) { host_ = host ? host : &none_; }

    // ---- snapshot and painting (Ruler.cpp, RulerPaint.cpp) ----
    // Takes a snapshot and repaints (through the host) when it differs; false when it did
    // not. Nothing while the no-refresh bit is set or the main window is frozen.
    bool Refresh(const gdi::TRect& viewRect);
    // Copies the snapshot in, computes the geometry and paints onto the canvas (the
    // ruler's whole area, width x height pixels).
    void PaintSnapshot(const TRulerSnapshot& snapshot, gdi::TCanvas& canvas);
    // Paints from the held snapshot.
    void Paint(gdi::TCanvas& canvas);
    void ComputeGeometry(int32_t width, int32_t height);
    // Pixels from the text zone's left edge to the caret column, from the column's right
    // edge to the text zone's right edge, and the column's width in twips.
    void GetColumnOffsets(int32_t& left, int32_t& right, int32_t& width) const;

    // ---- the mouse (RulerMouse.cpp) ----
    TRulerHitInfo HitTest(gdi::TPoint p) const;
    void LButtonDown(gdi::TPoint p, bool alt);
    void MouseMove(gdi::TPoint p, bool alt);
    void LButtonUp();
    void CancelMode();
    void DoubleClick(gdi::TPoint p);
    // The hint at a point; empty for none.
    std::string HintText(gdi::TPoint p) const;
    // The pointer hovers (no button): shows or hides the new-tab preview.
    void Hover(gdi::TPoint p);
    void MouseLeave();
    // 0 arrow, 1 horizontal resize, 2 vertical resize.
    int32_t CursorAt(gdi::TPoint p) const;
    bool IsMouseOperationActive() const { return Mode.Kind != rdNone; }
    // The document window removes its feedback: the guide lines and the tip go.
    void EndFeedback();

    TRulerSnapshot Snapshot;
    TRulerGeometry Geometry;
    TRulerModeInfo Mode;
    bool Painted = false;
    uint8_t State = 0; // bit 0: no refresh
    bool PreviewShown = false;
    int32_t PreviewPosition = 0;
    int32_t Width = 0, Height = 0;

private:
    int32_t Pix(int32_t twips) const { return RulerPix(Snapshot, twips); }
    int32_t Twips(int32_t pixels) const { return RulerTwips(Snapshot, pixels); }
    void ComputeHorizontalGeometry();
    void ComputeVerticalGeometry();
    void ComputeScaleSteps();
    // Painting.
    void PaintHorizontal(gdi::TCanvas& canvas);
    void DrawScale(gdi::TCanvas& canvas);
    void DrawCellBoundaries(gdi::TCanvas& canvas);
    void DrawColumnGaps(gdi::TCanvas& canvas);
    void DrawIndentMarkers(gdi::TCanvas& canvas);
    void DrawTabMarks(gdi::TCanvas& canvas);
    void DrawDefaultTabMarks(gdi::TCanvas& canvas);
    void DrawTabButton(gdi::TCanvas& canvas);
    void DrawPersonalizeFrame(gdi::TCanvas& canvas);
    // Mouse helpers.
    int32_t Snap(int32_t value, int32_t own, bool alt) const;
    int32_t TextZonePointer(int32_t x) const; // p: twips from the caret column's left edge
    void HitIndentMarkers(gdi::TPoint p, TRulerHitInfo& info) const;
    void HitColumnGaps(gdi::TPoint p, TRulerHitInfo& info) const;
    void PressMargin(TRulerHit hit);
    void PressIndent(TRulerHit hit);
    void PressGap(const TRulerHitInfo& info);
    void AddTabAt(int32_t x);
    void DragMargin(int32_t pos, bool alt);
    void DragIndent(int32_t x, bool alt);
    void DragTab(gdi::TPoint p, bool alt);
    void DragColumnSpacing(int32_t x, bool alt);
    void DragColumnMove(int32_t x, bool alt);
    void ReleaseMargin();
    void ReleaseIndent();
    void ReleaseTab();
    void ReleaseColumns();
    void ShowDragTip(int32_t position);
    void HideGuideLines();
    int32_t MarkerPosition(uint8_t marker, const TParFormat& f) const;
    const TParFormat& IndentSource(bool right) const;
    int32_t TabTableIndex() const;
    int32_t ColumnStartPixels(int32_t column) const;

    TDoc* doc_;
    bool vertical_;
    gdi::TRect lastViewRect_{};
    TRulerHost none_;
    TRulerHost* host_;
};

} // namespace vel
