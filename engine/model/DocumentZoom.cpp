// TDoc: zoom, view modes and the conversions from twips and font sizes to pixels.
//
// "Round" here is the integer division plus one when the remainder is at least half the
// divisor; with signed division negative values are truncated towards zero. Twips-to-pixel
// conversions all use it (halves up); MulDiv is used only where named.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/LayoutListener.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

namespace {

int32_t RoundDiv(int64_t n, int64_t d) {
    if (d == 0) return 0;
    int64_t q = n / d, r = n % d;
    if (2 * r >= d) ++q;
    return static_cast<int32_t>(std::clamp<int64_t>(q, -INT32_MAX, INT32_MAX));
}

// A length less two margins, as a page setup not yet checked may hold any three numbers.
int32_t LessMargins(int32_t length, int32_t first, int32_t second) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(length) - first - second, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t TDoc::TwipsToPixelsY(int32_t t) const {
    return RoundDiv(static_cast<int64_t>(ZoomedResolutionY) * t, 1440);
}
int32_t TDoc::TwipsToPixelsX(int32_t t) const {
    return RoundDiv(static_cast<int64_t>(ZoomedResolutionX) * t, 1440);
}
int32_t TDoc::TwipsToScreenPixels(int32_t twips) {
    return RoundDiv(static_cast<int64_t>(96) * twips, 1440); // layout's fixed 96 dpi
}
int32_t TDoc::ScaledTwipsToPixelsY(int32_t t, int32_t percent) const {
    return RoundDiv(static_cast<int64_t>(t) * ZoomedResolutionY * percent, 144000);
}
int32_t TDoc::ScaledTwipsToPixelsX(int32_t t, int32_t percent) const {
    return RoundDiv(static_cast<int64_t>(t) * ZoomedResolutionX * percent, 144000);
}
int32_t TDoc::ScaledTwipsToScreenPixels(int32_t t, int32_t percent) const {
    return RoundDiv(static_cast<int64_t>(t) * ScreenResolution * percent, 144000);
}
int32_t TDoc::ScreenPixelsToTwips(int32_t p) const {
    return MulDiv(p, 1440, ScreenResolution);
}
int32_t TDoc::PixelsToTwipsY(int32_t p) const {
    return MulDiv(p, 1440, ZoomedResolutionY);
}
int32_t TDoc::Pixels96ToTwips(int32_t p) const {
    return MulDiv(p, ScreenResolution * 1440, ScreenResolution * 96);
}
int32_t TDoc::ApplyZoom(int32_t v) const {
    return Zoom == 100 ? v : RoundDiv(static_cast<int64_t>(Zoom) * v, 100);
}
int32_t TDoc::ApplyZoomX(int32_t v) const {
    return HorizontalZoom == 100 ? v : RoundDiv(static_cast<int64_t>(HorizontalZoom) * v, 100);
}
int32_t TDoc::FontSizeToScreenHeight(int32_t h) const {
    return -RoundDiv(static_cast<int64_t>(ScreenResolution) * h, 144);
}
int32_t TDoc::FontSizeToHeight(int32_t h) const {
    // Fonts under three pixels do not draw; they are kept at three.
    return -std::max(3, RoundDiv(static_cast<int64_t>(ZoomedResolutionY) * h, 144));
}

int32_t ZoomForMode(int32_t viewMode, int32_t zoomMode, int32_t zoom, int32_t clientWidth,
                    int32_t clientHeight, const TLargestPage& page, int32_t draftRulerWidth) {
    const int32_t w = clientWidth, h = clientHeight;
    const int32_t pw = std::max(1, page.ScreenWidth), ph = std::max(1, page.ScreenHeight);
    const int32_t tw = std::max(1, page.ScreenTextWidth);
    if (viewMode == 0) {
        switch (zoomMode) {
        case 1:
            zoom = (w - 20) * 100 / pw;
            break;
        case 2:
            zoom = MulDiv(w - 40, 100, tw);
            break;
        case 3:
        case 4:
            zoom = zoomMode == 3 ? (w - 20) * 100 / pw : (w - 33) * 100 / (2 * pw);
            if (h - 20 < zoom * ph / 100) zoom = (h - 20) * 100 / ph;
            break;
        default:
            break;
        }
    } else if (viewMode == 1 && zoomMode == 2) {
        zoom = MulDiv(w - (draftRulerWidth + 48), 100, tw);
    }
    return zoom <= 9 ? 10 : std::min(zoom, 500);
}

void TDoc::ChangeZoom(int32_t percent) {
    Zoom = std::clamp(percent, 10, 500);
    if (!Flags[flOutput] && !Flags[flHidden]) Zoom = ComputeZoomForMode();
    HorizontalZoom = Zoom;
    ScreenResolution = 96;
    ZoomedResolutionY = ZoomedResolutionX = MulDiv(ScreenResolution, Zoom, 100);
    UpdatePixelMetrics();
    if (Flags[flNoWindowYet]) return;
    // The window's part (re-arranging pages, placing the view) belongs to the document window.
    ScrollTo(ScrollPos[0], ScrollPos[1]);
    if (PrintPreview) {
        OptionsHolder().PreviewZoom = Zoom;
        OptionsHolder().PreviewZoomKind = ZoomMode;
    }
    RequestSpotlightRecentre();
}

void TDoc::RequestSpotlightRecentre() {
    constexpr uint16_t centreVertically = 0x40; // "Center spotlight vertically"
    if (IsSpotlightActive() && (Options().View.Spotlight & centreVertically))
        Flags[flSpotlightRecentre] = 1;
}

void TDoc::UpdatePixelMetrics() {
    for (const auto& s : Sections) {
        TPageSetup& p = s->PageSetup;
        p[psWidthPixels] = TwipsToScreenPixels(p[psWidth]);
        p[psHeightPixels] = TwipsToScreenPixels(p[psHeight]);
        for (int k = 0; k < 4; ++k)
            p[psLeftPixels + k] = TwipsToScreenPixels(p[psLeft + k]);
        p[psZoomedWidth] = TwipsToPixelsX(p[psWidth]);
        p[psZoomedHeight] = TwipsToPixelsY(p[psHeight]);
        p[psZoomedLeft] = ApplyZoomX(p[psLeftPixels]);
        p[psZoomedRight] = ApplyZoomX(p[psRightPixels]);
        p[psZoomedTop] = ApplyZoom(p[psTopPixels]);
        p[psZoomedBottom] = ApplyZoom(p[psBottomPixels]);
        p[psTextHeightPixels] =
            TwipsToScreenPixels(LessMargins(p[psHeight], p[psTop], p[psBottom]));
        p[psTextWidth] = LessMargins(p[psWidth], p[psLeft], p[psRight]);
    }
    LayoutListener->SectionsChanged();
}

void TDoc::SetViewMode(int32_t mode) {
    if (mode == ViewMode) return;
    Options().NewDocViewMode = static_cast<uint8_t>(mode); // the default for new documents
    SwitchViewMode(mode);
}

void TDoc::SwitchViewMode(int32_t mode) {
    if (mode == ViewMode) return;
    ViewMode = mode;
    PushFlagOn(flStoreScrollOnly);
    PushFlagOn(flNoArrangeControls);
    PushFlagOn(flNoRepaint);
    PopFlags(3);
    LayoutListener->EverythingChanged(); // laid out again for the new mode
}

void TDoc::BeginTempViewMode(int32_t mode) {
    TempViewMode = static_cast<uint8_t>(ViewMode);
    TempScroll[0] = ScrollPos[0];
    TempScroll[1] = ScrollPos[1];
    PushFlagOn(flNoArrangeControls);
    PushFlagOn(flTempLayout);
    ViewMode = mode;
    PushFlagOn(flStoreScrollOnly);
    PushFlagOn(flNoArrangeControls);
    PushFlagOn(flNoRepaint);
    PushFlagOff(flRulersFollow);
    LayoutListener->ParagraphsChanged(0, ParagraphCount() - 1);
    Flags[flLayoutFieldsAllowed] = 0;
    Flags[flTempViewMode] = 1;
}

void TDoc::EndTempViewMode() {
    if (!Flags[flTempViewMode]) return;
    ViewMode = TempViewMode;
    LayoutListener->ParagraphsChanged(0, ParagraphCount() - 1);
    Flags[flLayoutFieldsAllowed] = 0;
    PopFlags(4);
    ScrollPos[0] = TempScroll[0];
    ScrollPos[1] = TempScroll[1];
    PopFlags(2);
    Flags[flTempViewMode] = 0;
}

void TDoc::ApplyPreviewZoom() {
    SavedZoom[0] = Zoom;
    SavedZoom[1] = ZoomMode;
    SetZoomAndMode(OptionsHolder().PreviewZoom, OptionsHolder().PreviewZoomKind);
}

void TDoc::RestoreDocumentZoom() {
    SetZoomAndMode(SavedZoom[0], SavedZoom[1]);
}

void TDoc::SetPrintPreview(bool on) {
    if (on == (PrintPreview != 0)) return;
    PushFlagOn(flStoreScrollOnly);
    PushFlagOn(flNoRepaint);
    if (on) {
        PreviewViewMode = static_cast<uint8_t>(ViewMode);
        PreviewScroll[0] = ScrollPos[0];
        PreviewScroll[1] = ScrollPos[1];
        PrintPreview = 1;
        ApplyPreviewZoom();
        SetZoom(Zoom);
        if (ViewMode != 0) SwitchViewMode(0);
    } else {
        PrintPreview = 0;
        RestoreDocumentZoom();
        Flags[flLinesValid] = 0;
        SetZoom(Zoom);
        if (ViewMode != PreviewViewMode) SwitchViewMode(PreviewViewMode);
    }
    // The window's controls and view rectangle suit the other mode (rulers, scroll bars): the
    // pages are placed for the new rectangle, a zoom that follows the window is computed for
    // it, and the pages placed again for that zoom before anything is painted.
    ArrangePages();
    SetZoom(Zoom);
    ArrangePages();
    if (on)
        ScrollTo(ScrollPos[0], ScrollPos[1]);
    else
        ScrollTo(PreviewScroll[0], PreviewScroll[1]);
    PopFlags(2);
    Repaint();
}


} // namespace vel
