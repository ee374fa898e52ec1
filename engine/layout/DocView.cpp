/*
 * Records what a layout asks of its view instead of showing it: requests become lines of text in
 * Log, in call order, so the sequence can be read back. Scroll bar settings and the size query add
 * no line; the latest settings are stored and their updates counted, and the size is simply Width
 * and Height. Presented pixels are logged and also copied into an image, which makes the painted
 * result available beside the log.
 */
#include "engine/layout/DocView.h"

#include "platform/gdi/Canvas.h"

namespace vel {

namespace {

// Joins without spaces, so {3, -2} becomes "3,-2"; an empty list gives an empty string.
std::string Numbers(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t v : values) {
        if (!out.empty()) out += ',';
        out += std::to_string(v);
    }
    return out;
}

} // namespace

gdi::TPoint TRecordingDocView::ArrangeControls() {
    return {Width, Height};
}

void TRecordingDocView::Invalidate(const gdi::TRect* rect) {
    if (!rect)
        Log.push_back("invalidate all");
    else
        Log.push_back("invalidate " + Numbers({rect->Left, rect->Top, rect->Right, rect->Bottom}));
}

void TRecordingDocView::ScrollContents(int32_t dx, int32_t dy) {
    Log.push_back("scroll " + Numbers({dx, dy}));
}

void TRecordingDocView::MoveBand(const gdi::TRect& band, int32_t dy) {
    Log.push_back("move " + Numbers({band.Left, band.Top, band.Right, band.Bottom}) + " by " +
                  std::to_string(dy));
}

void TRecordingDocView::Update() {
    Log.push_back("update");
}

void TRecordingDocView::SetScrollBars(const TScrollBarSetting& horizontal,
                                      const TScrollBarSetting& vertical) {
    Horizontal = horizontal;
    Vertical = vertical;
    ++ScrollBarUpdates;
}

void TRecordingDocView::UpdateRulers(bool horizontalOnly) {
    Log.push_back(horizontalOnly ? "horizontal ruler" : "rulers");
}

void TRecordingDocView::PlaceCaret(gdi::TPoint point) {
    Log.push_back("caret " + Numbers({point.X, point.Y}));
}

void TRecordingDocView::HideCaret() {
    Log.push_back("hide caret");
}

void TRecordingDocView::RequestUIUpdate() {
    Log.push_back("ui");
}

void TRecordingDocView::Present(gdi::TCanvas& source, const gdi::TRect& rect) {
    Log.push_back("present " + Numbers({rect.Left, rect.Top, rect.Right, rect.Bottom}));
    // Made at the first presentation and kept, so that successive rectangles, each copied to its
    // own place, build up one picture.
    if (!surface_) surface_ = gdi::TCanvas::CreateImage(Width, Height);
    surface_->CopyFrom(source, rect, rect);
}

void TRecordingDocView::CreateCaret(int32_t width, int32_t height, const gdi::TCanvas* bitmap) {
    Log.push_back("create caret " + Numbers({width, height}) + (bitmap ? ", slanted" : ""));
}

void TRecordingDocView::DestroyCaret() {
    Log.push_back("destroy caret");
}

void TRecordingDocView::ShowCaret() {
    Log.push_back("show caret");
}

} // namespace vel
