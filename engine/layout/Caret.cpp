// The caret of a document: where it stands as a position, how a position is found in the
// layout (paginating only as far as it needs), where it is drawn and how tall, slanted or
// wide it is, and how the view scrolls to keep it in sight. The window shows, hides and
// blinks it; the document hands it the shape and the place through its view.

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "platform/gdi/Canvas.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"

#include <algorithm>

namespace vel {

namespace {

constexpr uint32_t kAnticipatoryScrolling = 0x40; // edit flag "DiscrVerScroll"
constexpr uint16_t kSpotlightCentred = 0x40;      // "Center spotlight vertically"
constexpr int32_t kVkEnd = 35, kVkDown = 40;

int32_t PageIndexOf(const TLine& line) {
    const TBox* box = line.Box;
    const TBox* page = box ? (box->Page ? box->Page : box) : nullptr;
    return page && page->Kind == bkPage ? static_cast<const TPage*>(page)->PageIndex : -1;
}

// The caret's line, when the position was located and the line still exists.
TLine* LineOf(const TDoc& doc, const TDocPosition& position) {
    const TPar* p = doc.GetParagraph(position.Par);
    if (!p || p->Lines.empty()) return nullptr;
    const int32_t index = std::clamp(position.Line, 0, p->LineCount() - 1);
    return p->Lines[static_cast<size_t>(index)];
}

bool SpotlightCentred(const TDoc& doc) {
    return doc.IsSpotlightActive() && (Options().View.Spotlight & kSpotlightCentred) != 0;
}

} // namespace

gdi::TPoint LineOrigin(const TDoc& doc, const TLine& line) {
    const TBox& box = *line.Box;
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    return {at.X + box.PixelPadding.Left,
            at.Y + box.PixelPadding.Top + doc.TwipsToPixelsY(line.Top)};
}

// ---- locating positions ----

bool TDoc::LocatePosition(TDocPosition& position, bool preferPrevious) {
    TPar* p = GetParagraph(position.Par);
    if (!p) return false;
    position.Offset = std::clamp(position.Offset, 0, p->CharCount());
    PushFlagOff(flRulersFollow);
    int32_t step = 1;
    while (!p->HasFlag(pfLinesValid) || p->Lines.empty() || !p->Lines.back()->Box) {
        // Pagination never places some paragraphs (header and footer texts, a note whose
        // reference is gone): once it is complete there is nothing more to wait for.
        if (Pagination.Complete) break;
        const size_t before = Pages.size();
        const int32_t count = static_cast<int32_t>(Pages.size());
        Paginate(count, count + step);
        step = step < (1 << 20) ? step * 2 : step;
        if (Pages.size() == before && !Pagination.Complete) break;
    }
    bool placed = false;
    position.Page = 0;
    if (!p->Lines.empty()) {
        const TLine* line = p->FindLine(position.Offset, position.Line, preferPrevious);
        position.Line = line->Index;
        const int32_t page = PageIndexOf(*line);
        placed = page >= 0;
        position.Page = std::max(0, page);
    }
    PopFlag();
    return placed;
}

bool TDoc::StepBack(TDocPosition& position) const {
    if (position.Offset > 0) {
        --position.Offset;
        return true;
    }
    if (position.Par <= 0) return false;
    const TPar* previous = GetParagraph(position.Par - 1);
    if (!previous) return false;
    --position.Par;
    position.Offset = std::max(0, previous->CharCount() - 1);
    return true;
}

// ---- setting the caret ----

void TDoc::SetCaret(int32_t paragraph, int32_t offset, int32_t lineHint, uint8_t flags) {
    if (ParagraphCount() == 0) return;
    paragraph = std::clamp(paragraph, 0, ParagraphCount() - 1);
    // The caret never stands in a cell that continues a vertically merged one.
    while (paragraph + 1 < ParagraphCount() && IsInMergedCell(paragraph)) {
        ++paragraph;
        offset = 0;
    }
    const TPar* p = GetParagraph(paragraph);
    TDocPosition position{paragraph, std::clamp(offset, 0, p->CharCount()), 0, lineHint};
    LocatePosition(position, false);
    SetCaretPosition(position, flags);
}

void TDoc::SetCaretPosition(const TDocPosition& requested, uint8_t flags) {
    if (ParagraphCount() == 0) return;
    if (!Flags[flKeepListLabelsSelected]) Flags[flListLabelsSelected] = 0;
    // The side panels' current items are forgotten here once the panels exist (flag 140).

    const TDocPosition old = Caret;
    TDocPosition position = ClampPosition(requested);
    position.Page = requested.Page;
    position.Line = requested.Line;
    Caret = position;
    if (!HasSelection()) flags &= static_cast<uint8_t>(~cpClearSelection);
    if (flags & cpClearSelection) ClearSelection(ssNoUIUpdate);

    // A caret never stands after a break on the same line.
    const bool mouseSelecting = View && View->IsMouseSelecting();
    if (!(flags & cpKeepBeforeBreaks) && (!HasSelection() || mouseSelecting)) {
        const TPar* p = GetParagraph(Caret.Par);
        const TLine* line = LineOf(*this, Caret);
        const int32_t first = line ? line->FirstChar : 0;
        const int32_t before = Caret.Offset;
        while (p && Caret.Offset > first) {
            const uint8_t c = p->Companion.Bytes()[Caret.Offset - 1];
            if (c < scParagraphMark || c > scPageBreak) break;
            --Caret.Offset;
        }
        if (Caret.Offset != before) LocatePosition(Caret, false);
    }

    bool update = !(flags & cpUpdateIfNeeded);
    if (!update) {
        update = Caret.Line != old.Line || (flags & cpClearSelection) ||
                 Flags[flTypingFormatPending] || Caret.Par != old.Par || Caret.Offset != old.Offset;
        if (!update) {
            UpdateCaretCoordinates();
            update = !IsCaretVisible();
        }
    }
    const bool focused = View && View->HasFocus();
    if (update) {
        if (!HasSelection()) {
            if (const TPar* p = GetParagraph(Caret.Par)) SelectionParFormat = p->Format;
            if (!Flags[flKeepTypingFormat]) {
                GetCharFormatAt(Caret, SelectionCharFormat);
                Flags[flTypingFormatPending] = 0;
            }
        }
        if (focused) {
            View->HideCaret();
            View->DestroyCaret();
        }
        if (!Flags[flPostActionsView]) UpdateCaretShape();
        if (focused) CreateSystemCaret();
        UpdateCaretCoordinates();
        ScrollToCaret(Flags[flScrollMode3] ? 3 : 0);
        int32_t x = ScrollPos[0], y = ScrollPos[1];
        ClampScrollPosition(x, y);
        if (x != ScrollPos[0]) ScrollTo(x, y);
        if (focused) {
            PlaceSystemCaret();
            View->ShowCaret();
        }
        if (View) View->RequestUIUpdate();
    }

    if (!Flags[flKeepView] && IsSpotlightActive()) {
        TDocRange range;
        GetSpotlightRange(range);
        if (!SameFragments(range, SpotlightRange) || SpotlightRedraw) Repaint();
    }
    // Checking a word the user was typing belongs to the editing operations (a pending
    // word is watched there); nothing is watched until they exist.
    Flags[flIgnoreSelectionLanguage] = 0;
    if (!Flags[flFindSelecting]) FindScope = 0;

    // Cell navigation remembers a cell only while the caret stays in it.
    if (CaretState.RememberedCell != UNDEFINED_VALUE) {
        TDocRange cell;
        if (!GetCellRange(Caret.Par, cell) || cell.Start.Par != CaretState.RememberedCell)
            CaretState.RememberedCell = UNDEFINED_VALUE;
    }
}

void TDoc::MoveCaret(TDocPosition position, uint8_t mode, int32_t key) {
    if (ParagraphCount() == 0) return;
    const TDocRange stored = SpotlightRange;
    if (SpotlightCentred(*this)) RequestSpotlightRecentre();
    PushFlagOn(flHandlingInput);
    position = ClampPosition(position);
    while (position.Par + 1 < ParagraphCount() && IsInMergedCell(position.Par)) {
        ++position.Par;
        position.Offset = 0;
    }
    if ((Options().Edit.EditFlags & kAnticipatoryScrolling) && key >= kVkEnd && key <= kVkDown)
        Flags[flAnticipatoryScroll] = 1;
    LocatePosition(position, View && View->PrefersLineEnd());

    if (mode == 1) {
        SetCaretPosition(position, cpUpdateIfNeeded | cpClearSelection);
    } else if (mode == 2) {
        SetCaretPosition(position, cpUpdateIfNeeded);
    } else if (mode == 0) {
        const bool had = HasSelection();
        if (!had) SelectionAnchor = Caret;
        const TDocPosition anchor = SelectionAnchor;
        if (position.Offset == 0 && position.Par > anchor.Par) {
            const TPar* before = GetParagraph(position.Par - 1);
            SetSelection(anchor.Par, anchor.Offset, position.Par - 1,
                         before ? before->CharCount() : 0, ssNoUIUpdate);
        } else {
            SetSelection(anchor.Par, anchor.Offset, position.Par, position.Offset, ssNoUIUpdate);
        }
        if (!had || HasSelection()) {
            SetCaretPosition(position, cpUpdateIfNeeded);
        } else {
            // The selection collapsed: the caret goes back to the anchor.
            TDocPosition back = anchor;
            LocatePosition(back, false);
            SetCaretPosition(back, 0);
        }
        if (had != HasSelection() && View) View->RequestUIUpdate();
    }

    Flags[flAnticipatoryScroll] = 0;
    PopFlag();
    if (Flags[flSpotlightRecentre]) {
        TDocRange now;
        GetSpotlightRange(now);
        if (SameFragments(now, stored) && !SpotlightRedraw)
            Flags[flSpotlightRecentre] = 0;
        else
            Repaint();
    }
    StartInstanceHighlighting();
}

// ---- shape and place ----

void TDoc::UpdateCaretShape() {
    TCaretState& c = CaretState;
    if (HasSelection() || (Flags[flApplyingPostActions] && !Flags[flKeepTypingFormat])) {
        GetCharFormatAt(Caret, c.Format);
    } else {
        c.Format = SelectionCharFormat;
        // A summary of several formats leaves words undefined; the caret takes the
        // defaults for those.
        for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (c.Format[w] == UNDEFINED_VALUE) c.Format[w] = DefaultCharFormat[w];
    }
    const TFormatFont font = SelectFormatFont(c.Format, sffZoomed);
    c.FontMetrics = font.Font ? font.Font->Metrics : gdi::TTextMetric{};
    int32_t above = c.FontMetrics.Ascent, descent = c.FontMetrics.Descent;
    if (c.Format[cfSmallCaps] != 0) {
        above = MulDiv(above, 100, 80);
        descent = MulDiv(descent, 100, 80);
    }
    c.Height = std::max(1, above + descent);
    c.Width = c.Height < 16 ? 1 : 2;
    c.Slanted = c.FontMetrics.Italic;
    c.SlantShift =
        c.Slanted ? (c.FontMetrics.Descent + c.FontMetrics.ExternalLeading / 2) / 4 + 1 : 1;
    if (!c.Slanted) return;
    // The slanted caret: white steps of the plain width on black, drawn by exclusive or.
    TCaretBitmap* bitmap = CaretBitmap();
    if (!bitmap) return;
    const int32_t steps = c.Height / 4;
    bitmap->SetSize(steps + 1, c.Height);
    gdi::TCanvas* canvas = bitmap->Bitmap();
    if (!canvas) return;
    canvas->SetClipRegion(nullptr);
    canvas->FillRect({0, 0, steps + 1, c.Height}, 0x000000);
    for (int32_t d = 0; d < steps; ++d) {
        const int32_t y = c.Height - 4 * d - 4;
        canvas->FillRect({d, y, d + c.Width, y + 4}, 0xFFFFFF);
    }
}

void TDoc::UpdateCaretCoordinates() {
    TLine* line = LineOf(*this, Caret);
    if (!line || !line->Box) return;
    const TPar& p = *line->Paragraph;
    const TCaretState& c = CaretState;
    const gdi::TPoint origin = LineOrigin(*this, *line);
    const int32_t offset =
        std::clamp(Caret.Offset - line->FirstChar, 0, std::max(0, line->CharCount));
    CaretState.X = ApplyZoomX(line->CharX(offset)) + origin.X - c.SlantShift;

    const TParFormat& f = p.Format;
    int32_t baseline = 0;
    if (f[paLineSpacingMultiple] != 0 || f[paLineSpacing] >= 0) {
        baseline = origin.Y + ApplyZoom(line->SpaceAbove() + line->Above);
        if (f[paLineSpacingMultiple] == 1 && f[paLineSpacing] < 240)
            baseline -= MulDiv(line->TextAbove, 240 - std::max(0, f[paLineSpacing]), 240);
    } else {
        const int32_t exact = -std::max(f[paLineSpacing], -31680 * 2);
        baseline =
            origin.Y + TwipsToPixelsY(ScalePercent(exact, 80)) + ApplyZoom(line->SpaceAbove());
    }
    int32_t above = c.FontMetrics.Ascent, descent = c.FontMetrics.Descent;
    if (c.Format[cfSmallCaps] != 0) {
        above = MulDiv(above, 100, 80);
        descent = MulDiv(descent, 100, 80);
    }
    int32_t y = baseline - above;
    if (c.Format[cfVertPos] == 1) y = baseline - MulDiv(above, 100, 65);
    if (c.Format[cfVertPos] == 2) y = baseline + MulDiv(descent, 100, 65) - above - descent;
    const int32_t raise = c.Format[cfPosition];
    if (raise != 0 && raise != UNDEFINED_VALUE)
        y -= TwipsToPixelsY(CentiPointsToTwips(std::clamp(raise, -1584, 1584) * 100));
    CaretState.Y = y;
}

gdi::TRect TDoc::GetCaretArea() const {
    const TCaretState& c = CaretState;
    const int32_t width = c.Slanted ? c.Height / 4 + 1 : c.Width;
    return {c.X - 14, c.Y - 2, c.X + width + 14, c.Y + c.Height + 2};
}

bool TDoc::IsCaretVisible() const {
    const gdi::TRect r = GetCaretArea();
    return r.Left >= ScrollPos[0] && r.Top >= ScrollPos[1] &&
           r.Right <= ScrollPos[0] + ClientSize[0] && r.Bottom <= ScrollPos[1] + ClientSize[1];
}

void TDoc::CreateSystemCaret() {
    if (!View) return;
    const TCaretState& c = CaretState;
    TCaretBitmap* bitmap = CaretBitmap();
    if (c.Slanted && bitmap && bitmap->Bitmap())
        View->CreateCaret(bitmap->Width(), bitmap->Height(), bitmap->Bitmap());
    else
        View->CreateCaret(c.Width, c.Height, nullptr);
}

void TDoc::PlaceSystemCaret() {
    if (View) View->PlaceCaret({CaretState.X - ScrollPos[0], CaretState.Y - ScrollPos[1]});
}

void TDoc::InvertCaret(gdi::TCanvas& canvas, gdi::TPoint origin) const {
    const TCaretState& c = CaretState;
    const int32_t x = origin.X + c.X - ScrollPos[0], y = origin.Y + c.Y - ScrollPos[1];
    TCaretBitmap* bitmap = CaretBitmap();
    if (c.Slanted && bitmap && bitmap->Bitmap()) {
        gdi::TCanvas& source = *bitmap->Bitmap();
        source.BeginDirectAccess();
        gdi::TPixelBuffer pixels{reinterpret_cast<const uint8_t*>(source.Bits()),
                                 source.Width(),
                                 source.Height(),
                                 source.StrideWords() * 4,
                                 32,
                                 false};
        canvas.DrawPixels(pixels, {0, 0, source.Width(), source.Height()},
                          {x, y, x + source.Width(), y + source.Height()},
                          gdi::TStretchMode::Nearest, gdi::TBlend::Difference);
        source.EndDirectAccess();
        return;
    }
    canvas.InvertRect({x, y, x + c.Width, y + c.Height});
}

// ---- scrolling ----

void TDoc::ScrollToCaret(uint8_t mode) {
    if (Flags[flKeepView]) return;
    if (SpotlightCentred(*this)) {
        // The Spotlight painter places the view once the mouse rests.
        CaretState.DelayedSpotlightRecentre = 1;
        return;
    }
    gdi::TRect r = GetCaretArea();
    const gdi::TRect area = r;
    const int32_t clientHeight = ClientSize[1], clientWidth = ClientSize[0];
    const int32_t height = area.Height();
    switch (mode) {
    case 4:
        r.Top = 3 * area.Top - 2 * area.Bottom;
        r.Bottom = 3 * area.Bottom - 2 * area.Top;
        break;
    case 5:
        r.Top -= std::min(clientHeight + area.Top - area.Bottom, 6 * height);
        break;
    case 6:
        r.Bottom += std::min(clientHeight + area.Top - area.Bottom, 6 * height);
        break;
    case 7:
        r.Top = r.Bottom - clientHeight;
        break;
    default:
        // Themed windows draw a padded border over the view's foot; ours has none.
        r.Bottom += 4;
        break;
    }
    // The tallest characters of the caret's line show above it.
    if (const TLine* line = LineOf(*this, Caret)) {
        const int32_t h = ScalePercent(ApplyZoom(line->Above), 110);
        r.Top = std::min(r.Top, area.Bottom - std::min(ScalePercent(clientHeight, 90), h));
        if (Caret.Offset == 0 && line->Index == 0 && line->HasListLabel()) {
            TLine* label = line->Paragraph->Label->Lines.front();
            const int32_t labelWidth = ApplyZoomX(label->CharX(label->CharCount) - label->CharX(0));
            const int32_t shift = std::min(ScalePercent(clientWidth, 90), labelWidth);
            r.Left -= shift;
            r.Right -= shift;
        }
    }
    if (View && !Flags[flHandlingInput]) r.Top -= std::max(0, View->ToolBandOverlap());
    const bool inside = r.Left >= ScrollPos[0] && r.Top >= ScrollPos[1] &&
                        r.Right <= ScrollPos[0] + clientWidth &&
                        r.Bottom <= ScrollPos[1] + clientHeight;
    if (mode == 1 || mode == 2 || !inside) {
        const gdi::TPoint to = ComputeScrollToShow(r, mode, false);
        ScrollTo(to.X, to.Y);
    }
}

gdi::TPoint TDoc::ComputeScrollToShow(const gdi::TRect& requested, uint8_t mode,
                                      bool toolBand) const {
    gdi::TPoint out{ScrollPos[0], ScrollPos[1]};
    if (SpotlightCentred(*this)) return out;
    gdi::TRect target = requested;
    const int32_t cw = ClientSize[0], ch = ClientSize[1];
    const gdi::TRect v{ScrollPos[0], ScrollPos[1], ScrollPos[0] + cw, ScrollPos[1] + ch};
    const bool textWidthZoom = ZoomMode == 2;

    if (target.Left < v.Left) {
        out.X = target.Left;
        if (mode == 3 && !textWidthZoom) out.X -= ScalePercent(cw, 20);
    } else if (target.Right > v.Right) {
        if (target.Width() < cw) {
            out.X += target.Right - v.Right;
            if (mode == 3 && !textWidthZoom) out.X += ScalePercent(cw, 20);
        } else {
            out.X = target.Left;
        }
    }
    if (toolBand && View) target.Top -= std::max(0, View->ToolBandOverlap());

    const int32_t targetHeight = target.Height();
    if (target.Top < v.Top) {
        out.Y = target.Top;
    } else if (mode == 1 || mode == 2) {
        const int32_t c =
            mode == 1 ? ScalePercent(ch, 50) : std::max(ScalePercent(ch, 5), targetHeight);
        if (target.Bottom > v.Top + c) out.Y += target.Bottom - (v.Top + c);
        out.Y = std::max(out.Y, v.Top);
    } else if (target.Bottom > v.Bottom) {
        if (targetHeight < ch)
            out.Y += target.Bottom - v.Bottom;
        else
            out.Y = target.Top;
    }
    if (Flags[flAnticipatoryScroll] && targetHeight < ch) {
        // Anticipatory scrolling keeps a third of the free height beyond the target.
        if (out.Y < ScrollPos[1])
            out.Y -= (ch - targetHeight) / 3;
        else if (target.Bottom > v.Bottom)
            out.Y += (ch - targetHeight) / 3;
    }
    out.X = std::min(out.X, ViewSize[0] - cw);
    out.Y = std::max(0, std::min(out.Y, ViewSize[1] - ch));
    out.X = std::max(0, out.X);
    return out;
}

bool TDoc::IsRangeVisible(const TDocRange& range) {
    const int32_t last = GetLastVisiblePage();
    while (static_cast<int32_t>(Pages.size()) <= last + 1 && !Pagination.Complete) {
        const size_t before = Pages.size();
        Paginate(static_cast<int32_t>(Pages.size()), last + 1);
        if (Pages.size() == before) break;
    }
    const gdi::TRect visible{ScrollPos[0], ScrollPos[1], ScrollPos[0] + ClientSize[0],
                             ScrollPos[1] + ClientSize[1]};
    const int32_t first = GetFirstVisiblePage();
    const int32_t end = std::min(GetLastVisiblePage(), static_cast<int32_t>(Pages.size()) - 1);
    auto lineShows = [&](TLine& line) {
        const int32_t par = line.Paragraph ? line.Paragraph->Index : -1;
        if (par < range.Start.Par || par > range.End.Par || !line.Box) return false;
        const TDocRange span{{par, line.FirstChar}, {par, line.FirstChar + line.CharCount}};
        TDocRange part;
        if (!IntersectFragments(&part, span, range)) return false;
        const gdi::TPoint origin = LineOrigin(*this, line);
        gdi::TRect r{origin.X + ApplyZoomX(line.CharX(part.Start.Offset - line.FirstChar)),
                     origin.Y, origin.X + ApplyZoomX(line.CharX(part.End.Offset - line.FirstChar)),
                     origin.Y + line.PixelHeight()};
        const int32_t dx = std::min(10, r.Width() / 5), dy = r.Height() / 5;
        r = {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy};
        return r.Left < visible.Right && visible.Left < r.Right && r.Top < visible.Bottom &&
               visible.Top < r.Bottom;
    };
    auto walk = [&](auto& self, TBox& box) -> bool {
        if (box.Lines.empty()) {
            for (auto it = box.Children.rbegin(); it != box.Children.rend(); ++it)
                if (self(self, **it)) return true;
            return false;
        }
        for (auto it = box.Lines.rbegin(); it != box.Lines.rend(); ++it)
            if (*it && lineShows(**it)) return true;
        return false;
    };
    for (int32_t i = std::max(0, first); i <= end; ++i)
        if (walk(walk, *Pages[static_cast<size_t>(i)])) return true;
    return false;
}

} // namespace vel
