#pragma once
// What a document asks of the window that shows it: arranging the window's controls,
// invalidating and scrolling the view, the scroll bars, the rulers and the caret. The
// document window implements it; a document without one (hidden documents, tests) has none.
// TRecordingDocView answers as a window of a given size would and records every request, so
// that tests can assert on what layout asked.
//
// Coordinates are view pixels relative to the top-left corner of the view rectangle.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
}

// One scroll bar as the view sets it.
struct TScrollBarSetting {
    int32_t Position = 0;
    int32_t Maximum = 0;     // the surface's extent in pixels
    int32_t LargeChange = 0; // one click beside the thumb
    int32_t PageSize = 0;    // the visible extent
    bool operator==(const TScrollBarSetting&) const = default;
};

class TDocView {
public:
    virtual ~TDocView() = default;

    // The window lays out its controls (rulers, scroll bars) for its client rectangle and
    // answers the size of the view rectangle that is left for the pages.
    virtual gdi::TPoint ArrangeControls() = 0;
    // Marks the whole view (nullptr) or a rectangle of it for painting.
    virtual void Invalidate(const gdi::TRect* rect) = 0;
    // Moves what the view shows by (dx, dy) pixels and marks what comes into view.
    virtual void ScrollContents(int32_t dx, int32_t dy) = 0;
    // What the view shows in band moves by dy pixels within it, what waits to be painted
    // with it, and the rows it uncovers are marked; what leaves the band is dropped.
    virtual void MoveBand(const gdi::TRect& band, int32_t /*dy*/) { Invalidate(&band); }
    // Paints what is marked, now.
    virtual void Update() = 0;
    // Both scroll bars at once; the window's own change handlers stay quiet meanwhile.
    virtual void SetScrollBars(const TScrollBarSetting& horizontal,
                               const TScrollBarSetting& vertical) = 0;
    // The scroll bars show a new position; the window's own change handlers stay quiet.
    virtual void SetScrollPosition(int32_t /*x*/, int32_t /*y*/) {}
    virtual bool RulersShown() const = 0;
    virtual void UpdateRulers(bool horizontalOnly) = 0;
    virtual bool HasFocus() const = 0;
    // The system caret: placed at a point, or hidden.
    virtual void PlaceCaret(gdi::TPoint point) = 0;
    virtual void HideCaret() = 0;
    // The main window brings its menus, toolbars and status bar up to date when idle.
    virtual void RequestUIUpdate() = 0;
    // The selection changed: the completion pop-ups close, and the pointer is chosen again
    // when idle (the text under it may have become selected, or stopped being so).
    virtual void SelectionChanged() = 0;
    // Height in pixels of the screen that shows the window.
    virtual int32_t ScreenHeight() const = 0;

    // The painted view: the rectangle of the source (the service bitmap, view pixels) goes
    // to the same place of the window.
    virtual void Present(gdi::TCanvas& /*source*/, const gdi::TRect& /*rect*/) {}
    // The caret's shape: a solid bar of width x height, or, when a bitmap is given (a
    // slanted caret), that bitmap combined with the screen by exclusive or.
    virtual void CreateCaret(int32_t /*width*/, int32_t /*height*/,
                             const gdi::TCanvas* /*bitmap*/) {}
    virtual void DestroyCaret() {}
    virtual void ShowCaret() {}
    // Drops what the window draws over the pages (the inactive caret, ruler and drag
    // guides) before the pages are painted again.
    virtual void ClearOverlays() {}
    // A mouse selection runs in this window.
    virtual bool IsMouseSelecting() const { return false; }
    // A mouse gesture runs in this window: a selection or text drag, or a ruler drag.
    virtual bool IsMouseDragActive() const { return false; }
    // Keys leave the caret at the end of a wrapped line rather than at the next one's start.
    virtual bool PrefersLineEnd() const { return false; }
    // Pixels of the window's top that tool bands lying over it cover; 0 none.
    virtual int32_t ToolBandOverlap() const { return 0; }
};

// A view without a window: a fixed client size, and a log of every request.
class TRecordingDocView : public TDocView {
public:
    TRecordingDocView(int32_t width, int32_t height, int32_t screenHeight = 1080)
        : Width(width), Height(height), Screen(screenHeight) {}

    gdi::TPoint ArrangeControls() override;
    void Invalidate(const gdi::TRect* rect) override;
    void ScrollContents(int32_t dx, int32_t dy) override;
    void MoveBand(const gdi::TRect& band, int32_t dy) override;
    void Update() override;
    void SetScrollBars(const TScrollBarSetting& horizontal,
                       const TScrollBarSetting& vertical) override;
    bool RulersShown() const override { return Rulers; }
    void UpdateRulers(bool horizontalOnly) override;
    bool HasFocus() const override { return Focused; }
    void PlaceCaret(gdi::TPoint point) override;
    void HideCaret() override;
    void RequestUIUpdate() override;
    void SelectionChanged() override { ++SelectionChanges; }
    int32_t ScreenHeight() const override { return Screen; }
    void Present(gdi::TCanvas& source, const gdi::TRect& rect) override;
    void CreateCaret(int32_t width, int32_t height, const gdi::TCanvas* bitmap) override;
    void DestroyCaret() override;
    void ShowCaret() override;
    bool IsMouseSelecting() const override { return MouseSelecting; }
    bool IsMouseDragActive() const override { return MouseDragging; }
    bool PrefersLineEnd() const override { return LineEnd; }

    // What the window shows: the presented pixels, made on the first copy (white).
    gdi::TCanvas* Surface() const { return surface_.get(); }

    int32_t Width, Height, Screen;
    bool MouseSelecting = false;
    bool MouseDragging = false;
    bool LineEnd = false;
    bool Rulers = false;
    bool Focused = false;
    // "invalidate all", "invalidate l,t,r,b", "scroll dx,dy", "move l,t,r,b by dy", "update",
    // "rulers", "horizontal ruler", "caret x,y", "hide caret", "ui", "present l,t,r,b", "create
    // caret w,h" (", slanted" with a bitmap), "destroy caret", "show caret", in the order asked.
    std::vector<std::string> Log;
    TScrollBarSetting Horizontal, Vertical;
    int32_t ScrollBarUpdates = 0;
    int32_t SelectionChanges = 0;

private:
    std::shared_ptr<gdi::TCanvas> surface_;
};

} // namespace vel
