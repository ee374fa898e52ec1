#include "engine/model/PageSetupPreview.h"

#include "core/Settings.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"

#include <algorithm>
#include <array>

namespace vel {

TEnvelopePreview EnvelopeLayout() {
    const TEnvelopeOptions& e = Options().Internal.Envelopes;
    TEnvelopePreview layout;
    layout.SenderX = e.RA_Left;
    layout.SenderY = e.RA_Top;
    layout.RecipientX = e.DA_Left;
    layout.RecipientY = e.DA_Top;
    layout.SenderHidden = e.OmitRetAddr;
    return layout;
}

namespace {

using gdi::TColorRef;
using gdi::TRect;

// A band of the text height: its offset from the top margin, its height, and whether it
// shows the dialog's settings (the other bands stand for text the setting leaves alone).
struct TArea {
    int32_t Offset = 0;
    int32_t Height = 0;
    bool ShowsSettings = false;
};

// Up to three bands by the Apply-to scope; a is the text height in preview pixels.
std::array<TArea, 3> AreasForScope(int32_t scope, int32_t a, int32_t& count) {
    const int32_t upper = a / 5 + 2;
    if (scope == 1) {
        count = 2;
        return {TArea{0, upper, false}, TArea{a / 5 + 4, 4 * a / 5 - 4, true}, TArea{}};
    }
    if (scope >= 2 && scope <= 4) {
        count = 3;
        const int32_t lower = 4 * a / 5 - 2;
        return {TArea{0, upper, false}, TArea{a / 5 + 4, 3 * a / 5 - 8, true},
                TArea{lower, a - lower, false}};
    }
    count = 1;
    return {TArea{0, a, true}, TArea{}, TArea{}};
}

class TPreviewPainter {
public:
    // Preview pixels are twips × num / den.
    TPreviewPainter(gdi::TCanvas& canvas, const TPageSetup& setup, int64_t num, int64_t den,
                    int32_t scope, const TPageNumberPreview* pageNumber,
                    const TSectionFormat* format, const TEnvelopePreview& envelope)
        : c_(canvas), setup_(setup), num_(num), den_(den), scope_(scope), pageNumber_(pageNumber),
          format_(format), envelope_(envelope) {
        TColorScheme scheme;
        scheme.LoadFromHexText(Options().Colors2);
        page_ = scheme.GetColor(crPageBackground);
        text_ = scheme.GetColor(crAutoText);
        ruler_ = scheme.GetColor(crRulerBackground);
        border_ = scheme.GetColor(crPageBorder);
    }

    int32_t Px(int32_t twips) const { return static_cast<int32_t>(twips * num_ / den_); }

    // One page with its top left corner at (x, y); the left of two facing pages has its
    // margins exchanged, and on the second one inside and outside change sides.
    void DrawPage(int32_t x, int32_t y, bool mirrored, bool secondFacing, bool envelope,
                  bool frame) {
        const int32_t w = Px(setup_[psWidth]), h = Px(setup_[psHeight]);
        pageRect_ = {x, y, x + w, y + h};
        c_.FillRect(pageRect_, page_);
        left_ = Px(setup_[mirrored ? psRight : psLeft]);
        right_ = Px(setup_[mirrored ? psLeft : psRight]);
        top_ = Px(setup_[psTop]);
        bottom_ = Px(setup_[psBottom]);
        if (envelope) {
            DrawEnvelope(w, h);
        } else if (!format_ || (*format_)[sfColumnCount] != UNDEFINED_VALUE) {
            DrawTextAreas(h);
        }
        if (pageNumber_) DrawPageNumber(secondFacing);
        if (frame) {
            const TRect& p = pageRect_;
            c_.FrameRect({p.Left - 1, p.Top - 1, p.Right + 1, p.Bottom + 1}, border_);
            c_.FillRect({p.Left, p.Bottom - 1, p.Right, p.Bottom}, border_);
            c_.FillRect({p.Right - 1, p.Top, p.Right, p.Bottom}, border_);
        }
    }

private:
    // A one-pixel line that never leaves the page.
    void PageLine(int32_t x, int32_t y, int32_t length, TColorRef color) {
        const TRect& p = pageRect_;
        if (y < p.Top || y >= p.Bottom) return;
        c_.FillRect({std::max(x, p.Left), y, std::min(x + length, p.Right), y + 1}, color);
    }

    // Dummy address lines on every step-th row of a band; positions in hundredths of a
    // percent of the page, the block starting one pixel right of and below its position.
    void AddressBlock(int32_t posX, int32_t posY, int32_t rows, int32_t step, int32_t length,
                      int32_t w, int32_t h) {
        const int32_t x = pageRect_.Left + static_cast<int32_t>(int64_t(w) * posX / 10000) + 1;
        const int32_t y = pageRect_.Top + static_cast<int32_t>(int64_t(h) * posY / 10000) + 1;
        for (int32_t r = 0; r < rows; r += step)
            PageLine(x, y + r, length, text_);
    }

    void DrawEnvelope(int32_t w, int32_t h) {
        if (!envelope_.SenderHidden)
            AddressBlock(envelope_.SenderX, envelope_.SenderY, h / 7 + 1, 2, w / 4, w, h);
        AddressBlock(envelope_.RecipientX, envelope_.RecipientY, h / 3 + 1, 3, w / 2, w, h);
        const int32_t side = (w + h) / 16;
        const int32_t right = pageRect_.Right - w / 20, top = pageRect_.Top + h / 20;
        c_.FillRect({right - side, top, right, top + side}, text_);
    }

    void DrawTextAreas(int32_t h) {
        const int32_t a = h - top_ - bottom_;
        if (a <= 0) return;
        int32_t count = 0;
        const auto areas = AreasForScope(scope_, a, count);
        for (int32_t k = 0; k < count; ++k)
            if (areas[k].Height > 0) DrawArea(areas[k]);
    }

    void DrawArea(const TArea& area) {
        const int32_t x0 = pageRect_.Left + left_;
        const int32_t textWidth = pageRect_.Width() - left_ - right_;
        const int32_t top = pageRect_.Top + top_ + area.Offset;
        const bool ownColumns = area.ShowsSettings && format_;
        const TColorRef color = area.ShowsSettings ? text_ : ruler_;
        const int32_t n = ownColumns ? std::clamp((*format_)[sfColumnCount], 1, MAX_COLUMNS) : 1;
        if (n == 1) {
            DrawColumn(x0, textWidth, top, area.Height, !ownColumns, color, x0 + textWidth);
            return;
        }
        // Column geometry runs on the text width of the page setup being previewed, which a
        // dialog may not have brought up to date.
        TPageSetup local = setup_;
        local[psTextWidth] = local[psWidth] - local[psLeft] - local[psRight];
        int32_t previous[5] = {};
        for (int32_t i = 0; i < n; ++i) {
            int32_t g[5] = {};
            GetColumnGeometry(*format_, local, i, g);
            DrawColumn(x0 + Px(g[clX]), Px(g[clWidth]), top, area.Height, false, color,
                       x0 + textWidth);
            if (i > 0 && (*format_)[sfLineBetween] != 0) {
                const int32_t mid = previous[clX] + previous[clWidth] + previous[clGap] / 2;
                // Odd, so that the rule ends on a text line.
                const int32_t height = area.Height % 2 == 0 ? area.Height - 1 : area.Height;
                c_.FillRect({x0 + Px(mid), top, x0 + Px(mid) + 1, top + height}, text_);
            }
            std::copy(g, g + 5, previous);
        }
    }

    // Dummy text lines on every second row; every third line ends 6 pixels short, as a
    // paragraph's last line would, unless the columns of a section format are shown.
    void DrawColumn(int32_t x, int32_t width, int32_t top, int32_t height, bool shortLines,
                    TColorRef color, int32_t limit) {
        width = std::min(width, limit - x);
        if (width <= 0) return;
        for (int32_t d = 0; d < height; d += 2) {
            const int32_t length = shortLines && d % 6 == 4 ? std::max(1, width - 6) : width;
            c_.FillRect({x, top + d, x + length, top + d + 1}, color);
        }
    }

    void DrawPageNumber(bool secondFacing) {
        const TRect& p = pageRect_;
        int32_t align = pageNumber_->Alignment;
        if (align == 3) align = secondFacing ? 0 : 2; // inside
        if (align == 4) align = secondFacing ? 2 : 0; // outside
        int32_t x = p.Left + left_;
        if (align == 1) x += (p.Width() - left_ - right_ - 1) / 2;
        if (align == 2) x = p.Right - right_ - 2;
        const int32_t y =
            pageNumber_->InHeader ? p.Top + (top_ - 3) / 2 : p.Bottom - (bottom_ - 3) / 2 - 3;
        c_.FillRect({x, y, x + 2, y + 3}, text_);
    }

    gdi::TCanvas& c_;
    const TPageSetup& setup_;
    int64_t num_, den_;
    int32_t scope_;
    const TPageNumberPreview* pageNumber_;
    const TSectionFormat* format_;
    const TEnvelopePreview& envelope_;
    TColorRef page_ = 0, text_ = 0, ruler_ = 0, border_ = 0;
    TRect pageRect_;
    int32_t left_ = 0, right_ = 0, top_ = 0, bottom_ = 0; // margins in preview pixels
};

} // namespace

void DrawPageSetupPreview(gdi::TCanvas& canvas, const gdi::TRect& rect, const TPageSetup& setup,
                          int32_t flags, int32_t scope, const TPageNumberPreview* pageNumber,
                          const TSectionFormat* format, const TEnvelopePreview* envelope) {
    if (rect.IsEmpty()) return;
    const int32_t width = rect.Width(), height = rect.Height();
    auto image = gdi::TCanvas::CreateImage(width, height);
    const TRect whole{0, 0, width, height};
    if (canvas.Brush().Null)
        image->CopyFrom(canvas, rect, whole);
    else
        image->FillRect(whole, canvas.Brush().Color);

    // A dialog may show values the user is still typing: picture what would be applied.
    TPageSetup page = setup;
    ClampPageSetup(page);
    const bool facing = page.MirrorMargins() && !format;
    const int32_t across = width - 20 - (facing ? 5 : 0), down = height - 20;
    if (across > 0 && down > 0) {
        // The scale is the larger of the two ratios, kept as a fraction so that a page that
        // fits exactly comes out at exactly the available size.
        const int64_t pagesWide = int64_t(page[psWidth]) * (facing ? 2 : 1);
        int64_t num = across, den = pagesWide;
        if (int64_t(down) * pagesWide < int64_t(across) * page[psHeight]) {
            num = down;
            den = page[psHeight];
        }
        const TEnvelopePreview layout = envelope ? *envelope : EnvelopeLayout();
        TPreviewPainter painter(*image, page, num, den, scope, pageNumber, format, layout);
        const int32_t w = painter.Px(page[psWidth]), h = painter.Px(page[psHeight]);
        const int32_t total = facing ? 2 * w + 5 : w;
        const int32_t x = (width - total) / 2, y = (height - h) / 2;
        const bool envelopeMode = (flags & ppEnvelope) != 0, frame = (flags & ppFrame) != 0;
        painter.DrawPage(x, y, facing, false, envelopeMode, frame);
        if (facing) painter.DrawPage(x + w + 5, y, false, true, envelopeMode, frame);
    }
    canvas.CopyFrom(*image, whole, rect);
}

} // namespace vel
