// The caret of a document: where it stands as a position, how a position is found in the
// layout (paginating only as far as it needs), where it is drawn and how tall, slanted or
// wide it is, and how the view scrolls to keep it in sight. The window shows, hides and
// blinks it; the document hands it the shape and the place through its view.

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormats.h"
#include "engine/layout/ViewGeometry.h"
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
// The codes 35 to 40 run from End and Home through the four arrow keys, so MoveCaret's range test
// leaves out Page Up (33) and Page Down (34).
constexpr int32_t kVkEnd = 35, kVkDown = 40;

// A box with no Page is tried as the page itself, and the kind is checked before the cast. The
// result is -1 for a line without a box or one whose outermost box is not a page; LocatePosition
// reads that as "not placed".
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

// The result is in document pixels with no scrolling applied, so callers subtract ScrollPos for
// window coordinates. The line must have a box, because it is dereferenced unchecked.
gdi::TPoint LineOrigin(const TDoc& doc, const TLine& line) {
    const TBox& box = *line.Box;
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    return {at.X + box.PixelPadding.Left,
            at.Y + box.PixelPadding.Top + doc.TwipsToPixelsY(line.Top)};
}

// ---- locating positions ----

bool TDocLayout::LocatePosition(TDocPosition& position, bool preferPrevious) {
    TPar* p = Doc.GetParagraph(position.Par);
    if (!p) return false;
    position.Offset = std::clamp(position.Offset, 0, p->CharCount());
    // This push is matched by the PopFlag at the end. A return added between the two would leave
    // the flag stack unbalanced.
    Doc.PushFlagOff(flRulersFollow);
    // The number of pages asked for doubles each round (1, 2, 4 and so on), so a position far into
    // the document needs few rounds while a near one lays out little extra. The cap at 2^20 keeps
    // the doubling from overflowing.
    int32_t step = 1;
    while (!p->HasFlag(pfLinesValid) || p->Lines.empty() || !p->Lines.back()->Box) {
        // Pagination never places some paragraphs (header and footer texts, a note whose
        // reference is gone): once it is complete there is nothing more to wait for.
        if (Pagination.Complete) break;
        const size_t before = Pages.size();
        const int32_t count = static_cast<int32_t>(Pages.size());
        Paginate(count, count + step);
        step = step < (1 << 20) ? step * 2 : step;
        // A round that adds no page while pagination is still incomplete would repeat forever, so
        // the loop gives up and the position is resolved from whatever lines exist.
        if (Pages.size() == before && !Pagination.Complete) break;
    }
    bool placed = false;
    // Page 0 is also what a failed search leaves behind, so only the return value tells a caller
    // whether the paragraph really stands on a page.
    position.Page = 0;
    if (!p->Lines.empty()) {
        // An offset on the boundary between two lines belongs to both. The incoming line number
        // and preferPrevious are handed to FindLine to settle it, and the index of the line it
        // finds replaces the hint.
        const TLine* line = p->FindLine(position.Offset, position.Line, preferPrevious);
        position.Line = line->Index;
        const int32_t page = PageIndexOf(*line);
        placed = page >= 0;
        position.Page = std::max(0, page);
    }
    Doc.PopFlag();
    return placed;
}

// Only Par and Offset change; Page and Line keep their old values until the position is located
// again. From offset 0 the step lands on the last character of the previous paragraph, so one of 8
// characters gives offset 7. At the very start of the document the result is false and nothing
// changes.
bool TDocLayout::StepBack(TDocPosition& position) const {
    if (position.Offset > 0) {
        --position.Offset;
        return true;
    }
    if (position.Par <= 0) return false;
    const TPar* previous = Doc.GetParagraph(position.Par - 1);
    if (!previous) return false;
    --position.Par;
    position.Offset = std::max(0, previous->CharCount() - 1);
    return true;
}

// ---- setting the caret ----

void TDocLayout::SetCaret(int32_t paragraph, int32_t offset, int32_t lineHint, uint8_t flags) {
    if (Doc.ParagraphCount() == 0) return;
    paragraph = std::clamp(paragraph, 0, Doc.ParagraphCount() - 1);
    // The caret never stands in a cell that continues a vertically merged one.
    while (paragraph + 1 < Doc.ParagraphCount() && Doc.IsInMergedCell(paragraph)) {
        // The text offset meant for the merged cell has no meaning in the next paragraph, so it
        // restarts at 0. The loop stops at the last paragraph even if that one is merged too.
        ++paragraph;
        offset = 0;
    }
    const TPar* p = Doc.GetParagraph(paragraph);
    TDocPosition position{paragraph, std::clamp(offset, 0, p->CharCount()), 0, lineHint};
    // The result is ignored on purpose of the flow: a paragraph that stands on no page still gets
    // the caret, with page 0.
    LocatePosition(position, false);
    SetCaretPosition(position, flags);
}

void TDocLayout::SetCaretPosition(const TDocPosition& requested, uint8_t flags) {
    if (Doc.ParagraphCount() == 0) return;
    if (!Doc.Flags[flKeepListLabelsSelected]) Doc.Flags[flListLabelsSelected] = 0;
    Doc.ForgetPanelItems();

    // The old caret is copied before it is overwritten; the comparison further down uses it to
    // decide whether anything has to be redrawn.
    const TDocPosition old = Doc.Caret;
    TDocPosition position = Doc.ClampPosition(requested);
    // Page and Line are taken from the request again after clamping, so the line found by
    // LocatePosition survives. This matters at a line boundary, where the offset alone does not
    // say which line is meant.
    position.Page = requested.Page;
    position.Line = requested.Line;
    Doc.Caret = position;
    // Without a selection there is nothing to clear. Dropping the flag here also matters later,
    // since cpClearSelection by itself forces a full caret update.
    if (!Doc.HasSelection()) flags &= static_cast<uint8_t>(~TDoc::cpClearSelection);
    if (flags & TDoc::cpClearSelection) Doc.ClearSelection(TDoc::ssNoUIUpdate);

    // A caret never stands after a break on the same line.
    const bool mouseSelecting = View && View->IsMouseSelecting();
    if (!(flags & TDoc::cpKeepBeforeBreaks) && (!Doc.HasSelection() || mouseSelecting)) {
        const TPar* p = Doc.GetParagraph(Doc.Caret.Par);
        const TLine* line = LineOf(Doc, Doc.Caret);
        const int32_t first = line ? line->FirstChar : 0;
        const int32_t before = Doc.Caret.Offset;
        // The walk goes back over companion codes from scParagraphMark to scPageBreak but not past
        // the line's first character. With a line starting at 10 and a break at 15, a caret asked
        // for at 16 ends at 15, while a caret at 10 stays there even if character 9 is a break.
        while (p && Doc.Caret.Offset > first) {
            const uint8_t c = p->Companion.Bytes()[Doc.Caret.Offset - 1];
            if (c < scParagraphMark || c > scPageBreak) break;
            --Doc.Caret.Offset;
        }
        // Moving the offset makes the stored line and page doubtful, so they are looked up again.
        if (Doc.Caret.Offset != before) LocatePosition(Doc.Caret, false);
    }

    // Without cpUpdateIfNeeded the update is unconditional. With it, a caret that has not moved is
    // still updated when the view has been scrolled away from it.
    bool update = !(flags & TDoc::cpUpdateIfNeeded);
    if (!update) {
        update = Doc.Caret.Line != old.Line || (flags & TDoc::cpClearSelection) ||
                 Doc.Flags[flTypingFormatPending] || Doc.Caret.Par != old.Par ||
                 Doc.Caret.Offset != old.Offset;
        if (!update) {
            // IsCaretVisible reads the stored coordinates, so they must be refreshed first.
            UpdateCaretCoordinates();
            update = !IsCaretVisible();
        }
    }
    const bool focused = View && View->HasFocus();
    if (update) {
        if (!Doc.HasSelection()) {
            if (const TPar* p = Doc.GetParagraph(Doc.Caret.Par)) Doc.SelectionParFormat = p->Format;
            // The typing format follows the text at the caret unless flKeepTypingFormat holds on
            // to a format already chosen. This must come before UpdateCaretShape, which sizes the
            // caret from SelectionCharFormat.
            if (!Doc.Flags[flKeepTypingFormat]) {
                Doc.GetCharFormatAt(Doc.Caret, Doc.SelectionCharFormat);
                Doc.Flags[flTypingFormatPending] = 0;
            }
        }
        // The old system caret is removed before UpdateCaretShape redraws the slanted bitmap it
        // may have been created from. Then the order is shape, creation, coordinates: creation
        // needs the size, and the coordinates need the font metrics and slant shift.
        if (focused) {
            View->HideCaret();
            View->DestroyCaret();
        }
        if (!Doc.Flags[flPostActionsView]) UpdateCaretShape();
        if (focused) CreateSystemCaret();
        UpdateCaretCoordinates();
        // ScrollToCaret only changes the stored scroll position, so the starting values are kept
        // for MoveViewFrom to work out how far the pixels must move.
        const int32_t fromX = Doc.ScrollPos[0], fromY = Doc.ScrollPos[1];
        ScrollToCaret(Doc.Flags[flScrollMode3] ? 3 : 0);
        int32_t x = Doc.ScrollPos[0], y = Doc.ScrollPos[1];
        ClampScrollPosition(x, y);
        if (x != Doc.ScrollPos[0]) Doc.ScrollTo(x, y);
        // A caret placed by a key or the mouse moves the view's pixels with the text; the
        // post actions of a command move them once for all it changed.
        MoveViewFrom(fromX, fromY);
        if (focused) {
            // Placing waits until scrolling is done, because the window position is the document
            // position less ScrollPos.
            PlaceSystemCaret();
            View->ShowCaret();
        }
        if (View) View->RequestUIUpdate();
    }

    if (!Doc.Flags[flKeepView] && Doc.IsSpotlightActive()) {
        TDocRange range;
        GetSpotlightRange(range);
        if (!SameFragments(range, SpotlightRange) || SpotlightRedraw) Repaint();
    }
    // A word being typed is checked once the caret has left it by the idle work
    // (TDoc::PendingWordDue), not here: each character typed into the word moves the caret
    // past the span the word had before.
    Doc.Flags[flIgnoreSelectionLanguage] = 0;
    if (!Doc.Flags[flFindSelecting]) Doc.FindScope = 0;

    // Cell navigation remembers a cell only while the caret stays in it.
    if (CaretState.RememberedCell != UNDEFINED_VALUE) {
        TDocRange cell;
        // A cell is identified by its first paragraph, so moving between paragraphs of the same
        // cell keeps it remembered.
        if (!Doc.GetCellRange(Doc.Caret.Par, cell) || cell.Start.Par != CaretState.RememberedCell)
            CaretState.RememberedCell = UNDEFINED_VALUE;
    }
}

// Mode 1 moves the caret and clears the selection, mode 2 moves it and leaves the selection alone,
// and mode 0 extends the selection from its anchor. The key only decides whether anticipatory
// scrolling applies.
void TDocLayout::MoveCaret(TDocPosition position, uint8_t mode, int32_t key) {
    if (Doc.ParagraphCount() == 0) return;
    // Copied before the move, so that the end of the method can tell whether the Spotlight range
    // really changed.
    const TDocRange stored = SpotlightRange;
    if (SpotlightCentred(Doc)) Doc.RequestSpotlightRecentre();
    // While this flag is on, ScrollToCaret leaves the tool band's overlap out of the area it
    // shows.
    Doc.PushFlagOn(flHandlingInput);
    position = Doc.ClampPosition(position);
    while (position.Par + 1 < Doc.ParagraphCount() && Doc.IsInMergedCell(position.Par)) {
        ++position.Par;
        position.Offset = 0;
    }
    if ((Options().Edit.EditFlags & kAnticipatoryScrolling) && key >= kVkEnd && key <= kVkDown)
        Doc.Flags[flAnticipatoryScroll] = 1;
    LocatePosition(position, View && View->PrefersLineEnd());

    if (mode == 1) {
        SetCaretPosition(position, TDoc::cpUpdateIfNeeded | TDoc::cpClearSelection);
    } else if (mode == 2) {
        SetCaretPosition(position, TDoc::cpUpdateIfNeeded);
    } else if (mode == 0) {
        const bool had = Doc.HasSelection();
        // With no selection yet, the caret's present place becomes the fixed end. Later extensions
        // reuse it, so the anchor must be stored before the caret moves.
        if (!had) Doc.SelectionAnchor = Doc.Caret;
        const TDocPosition anchor = Doc.SelectionAnchor;
        // Extending forward to the start of a paragraph must not take in that paragraph. From
        // anchor (2, 5) to (4, 0), with 12 characters in paragraph 3, the selection ends at (3,
        // 12) while the caret itself goes to (4, 0).
        if (position.Offset == 0 && position.Par > anchor.Par) {
            const TPar* before = Doc.GetParagraph(position.Par - 1);
            Doc.SetSelection(anchor.Par, anchor.Offset, position.Par - 1,
                             before ? before->CharCount() : 0, TDoc::ssNoUIUpdate);
        } else {
            Doc.SetSelection(anchor.Par, anchor.Offset, position.Par, position.Offset,
                             TDoc::ssNoUIUpdate);
        }
        if (!had || Doc.HasSelection()) {
            SetCaretPosition(position, TDoc::cpUpdateIfNeeded);
        } else {
            // The selection collapsed: the caret goes back to the anchor.
            TDocPosition back = anchor;
            LocatePosition(back, false);
            // Flags of 0 force the update, so the caret is redrawn even where its position
            // compares as unchanged.
            SetCaretPosition(back, 0);
        }
        if (had != Doc.HasSelection() && View) View->RequestUIUpdate();
    }

    // The flag must last through SetCaretPosition, where ComputeScrollToShow reads it, and must
    // not reach later scrolling that no key caused.
    Doc.Flags[flAnticipatoryScroll] = 0;
    Doc.PopFlag();
    if (Doc.Flags[flSpotlightRecentre]) {
        TDocRange now;
        GetSpotlightRange(now);
        // A move within the same Spotlight range needs no recentring, so the request made above is
        // withdrawn; otherwise a repaint carries it out.
        if (SameFragments(now, stored) && !SpotlightRedraw)
            Doc.Flags[flSpotlightRecentre] = 0;
        else
            Repaint();
    }
    StartInstanceHighlighting();
}

// ---- shape and place ----

void TDocLayout::UpdateCaretShape() {
    TCaretState& c = CaretState;
    // With a selection the shape follows the text at the caret; otherwise it follows the format
    // that typing would use, which can differ from the text around it.
    if (Doc.HasSelection() ||
        (Doc.Flags[flApplyingPostActions] && !Doc.Flags[flKeepTypingFormat])) {
        Doc.GetCharFormatAt(Doc.Caret, c.Format);
    } else {
        c.Format = Doc.SelectionCharFormat;
        // A summary of several formats leaves words undefined; the caret takes the
        // defaults for those.
        for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
            if (c.Format[w] == UNDEFINED_VALUE) c.Format[w] = DefaultCharFormat[w];
    }
    const TFormatFont font = SelectFormatFont(c.Format, sffZoomed);
    // If no font is found the metrics are all zero, and the minimum height of 1 below keeps the
    // caret from vanishing.
    c.FontMetrics = font.Font ? font.Font->Metrics : gdi::TTextMetric{};
    int32_t above = c.FontMetrics.Ascent, descent = c.FontMetrics.Descent;
    // Small caps enlarge both parts by 100/80, so an ascent of 12 and a descent of 4 become 15 and
    // 5. UpdateCaretCoordinates repeats the same scaling; the two must agree or the caret's foot
    // leaves the text.
    if (c.Format[cfSmallCaps] != 0) {
        above = MulDiv(above, 100, 80);
        descent = MulDiv(descent, 100, 80);
    }
    c.Height = std::max(1, above + descent);
    c.Width = c.Height < 16 ? 1 : 2;
    c.Slanted = c.FontMetrics.Italic;
    // The shift is subtracted from X when the caret is placed. An upright caret moves one pixel
    // left; a slanted one with descent 6 and external leading 2 moves (6 + 1) / 4 + 1 = 2, as its
    // foot starts further left.
    c.SlantShift =
        c.Slanted ? (c.FontMetrics.Descent + c.FontMetrics.ExternalLeading / 2) / 4 + 1 : 1;
    if (!c.Slanted) return;
    // The slanted caret: white steps of the plain width on black, drawn by exclusive or.
    TCaretBitmap* bitmap = CaretBitmap();
    if (!bitmap) return;
    // Each step is four rows high and one pixel further right, working upwards. A height of 18
    // gives four steps in a bitmap 5 wide: the first covers rows 14 to 17, the last rows 2 to 5,
    // and the top two rows stay black, which exclusive or leaves invisible.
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

void TDocLayout::UpdateCaretCoordinates() {
    TLine* line = LineOf(Doc, Doc.Caret);
    // A caret whose line has not been placed keeps its previous coordinates.
    if (!line || !line->Box) return;
    const TPar& p = *line->Paragraph;
    const TCaretState& c = CaretState;
    const gdi::TPoint origin = LineOrigin(Doc, *line);
    // The offset is made relative to the line and clamped to it, since the caret's stored line may
    // not contain its offset.
    const int32_t offset =
        std::clamp(Doc.Caret.Offset - line->FirstChar, 0, std::max(0, line->CharCount));
    CaretState.X = Doc.ApplyZoomX(line->CaretX(offset)) + origin.X - c.SlantShift;

    const TParFormat& f = p.Format;
    int32_t baseline = 0;
    // Y is found from the baseline. With multiple or non-negative spacing the line's own Above
    // gives it; negative spacing means an exact height and is handled in the other branch.
    if (f[paLineSpacingMultiple] != 0 || f[paLineSpacing] >= 0) {
        baseline = origin.Y + Doc.ApplyZoom(line->SpaceAbove() + line->Above);
        // Multiples below 240 squeeze the line, so the baseline moves up by the missing share of
        // TextAbove: a value of 180 lifts it by 60/240, a quarter.
        if (f[paLineSpacingMultiple] == 1 && f[paLineSpacing] < 240)
            baseline -= MulDiv(line->TextAbove, 240 - std::max(0, f[paLineSpacing]), 240);
    } else {
        // The sign is removed after limiting the size, and the baseline lies at 80 percent of the
        // exact height: -400 becomes 400 twips, with the baseline 320 twips below the top plus the
        // space above.
        const int32_t exact = -std::max(f[paLineSpacing], -31680 * 2);
        baseline = origin.Y + Doc.TwipsToPixelsY(ScalePercent(exact, 80)) +
                   Doc.ApplyZoom(line->SpaceAbove());
    }
    int32_t above = c.FontMetrics.Ascent, descent = c.FontMetrics.Descent;
    if (c.Format[cfSmallCaps] != 0) {
        above = MulDiv(above, 100, 80);
        descent = MulDiv(descent, 100, 80);
    }
    int32_t y = baseline - above;
    // Position 1 sets the caret's top at 100/65 of the ascent over the baseline, 20 pixels for an
    // ascent of 13. Position 2 sets its foot at 100/65 of the descent below the baseline.
    if (c.Format[cfVertPos] == 1) y = baseline - MulDiv(above, 100, 65);
    if (c.Format[cfVertPos] == 2) y = baseline + MulDiv(descent, 100, 65) - above - descent;
    const int32_t raise = c.Format[cfPosition];
    // The undefined marker has to be excluded before clamping, which would otherwise turn it into
    // a real shift. Positive values raise the caret, so they reduce Y.
    if (raise != 0 && raise != UNDEFINED_VALUE)
        y -= Doc.TwipsToPixelsY(CentiPointsToTwips(std::clamp(raise, -1584, 1584) * 100));
    CaretState.Y = y;
}

// The area is in document pixels and includes a margin of 14 at the sides and 2 above and below: X
// 100 with width 2 spans 86 to 116. For a slanted caret the width matches the bitmap made by
// UpdateCaretShape.
gdi::TRect TDocLayout::GetCaretArea() const {
    const TCaretState& c = CaretState;
    const int32_t width = c.Slanted ? c.Height / 4 + 1 : c.Width;
    return {c.X - 14, c.Y - 2, c.X + width + 14, c.Y + c.Height + 2};
}

// The margins count too, so a caret close to the window's edge is reported as not visible. The
// answer is only as fresh as the last UpdateCaretCoordinates.
bool TDocLayout::IsCaretVisible() const {
    const gdi::TRect r = GetCaretArea();
    return r.Left >= Doc.ScrollPos[0] && r.Top >= Doc.ScrollPos[1] &&
           r.Right <= Doc.ScrollPos[0] + Doc.ClientSize[0] &&
           r.Bottom <= Doc.ScrollPos[1] + Doc.ClientSize[1];
}

void TDocLayout::CreateSystemCaret() {
    if (!View) return;
    const TCaretState& c = CaretState;
    TCaretBitmap* bitmap = CaretBitmap();
    // If the slanted bitmap could not be made, an upright caret of the same height stands in.
    if (c.Slanted && bitmap && bitmap->Bitmap())
        View->CreateCaret(bitmap->Width(), bitmap->Height(), bitmap->Bitmap());
    else
        View->CreateCaret(c.Width, c.Height, nullptr);
}

void TDocLayout::PlaceSystemCaret() {
    if (View) View->PlaceCaret({CaretState.X - Doc.ScrollPos[0], CaretState.Y - Doc.ScrollPos[1]});
}

void TDocLayout::InvertCaret(gdi::TCanvas& canvas, gdi::TPoint origin) const {
    const TCaretState& c = CaretState;
    const int32_t x = origin.X + c.X - Doc.ScrollPos[0], y = origin.Y + c.Y - Doc.ScrollPos[1];
    TCaretBitmap* bitmap = CaretBitmap();
    if (c.Slanted && bitmap && bitmap->Bitmap()) {
        gdi::TCanvas& source = *bitmap->Bitmap();
        // The bits are read only between BeginDirectAccess and EndDirectAccess, so the drawing has
        // to stay inside the pair.
        source.BeginDirectAccess();
        gdi::TPixelBuffer pixels{reinterpret_cast<const uint8_t*>(source.Bits()),
                                 source.Width(),
                                 source.Height(),
                                 source.StrideWords() * 4,
                                 32,
                                 false};
        // Difference against white inverts the pixels and against black leaves them alone, which
        // matches InvertRect in the upright case. Drawing a second time at the same place restores
        // the picture.
        canvas.DrawPixels(pixels, {0, 0, source.Width(), source.Height()},
                          {x, y, x + source.Width(), y + source.Height()},
                          gdi::TStretchMode::Nearest, gdi::TBlend::Difference);
        source.EndDirectAccess();
        return;
    }
    canvas.InvertRect({x, y, x + c.Width, y + c.Height});
}

// ---- scrolling ----

void TDocLayout::ScrollToCaret(uint8_t mode) {
    if (Doc.Flags[flKeepView]) return;
    if (SpotlightCentred(Doc)) {
        // The Spotlight painter places the view once the mouse rests.
        CaretState.DelayedSpotlightRecentre = 1;
        return;
    }
    // The caret may have been moved in the text only (a jump to a page, a bookmark): the view
    // goes where the caret is now, not where it was last drawn.
    UpdateCaretCoordinates();
    gdi::TRect r = GetCaretArea();
    // From here r grows into the rectangle that should be seen, while area keeps the caret's own
    // extent for measuring.
    const gdi::TRect area = r;
    const int32_t clientHeight = Doc.ClientSize[1], clientWidth = Doc.ClientSize[0];
    const int32_t height = area.Height();
    switch (mode) {
    case 4:
        // This adds two caret heights on each side: an area from 100 to 120 becomes 60 to 160.
        r.Top = 3 * area.Top - 2 * area.Bottom;
        r.Bottom = 3 * area.Bottom - 2 * area.Top;
        break;
    case 5:
        // Up to six caret heights are asked for above, limited to what the window has left beside
        // the caret, so the rectangle never outgrows the window on this account.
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
    if (const TLine* line = LineOf(Doc, Doc.Caret)) {
        const int32_t h = ScalePercent(Doc.ApplyZoom(line->Above), 110);
        // The top can only move up here, and at most to 90 percent of the window's height over the
        // caret's bottom, so a huge character cannot push the caret itself out of view.
        r.Top = std::min(r.Top, area.Bottom - std::min(ScalePercent(clientHeight, 90), h));
        if (Doc.Caret.Offset == 0 && line->Index == 0 && line->HasListLabel()) {
            TLine* label = line->Paragraph->Label->Lines.front();
            const int32_t labelWidth =
                Doc.ApplyZoomX(label->CharX(label->CharCount) - label->CharX(0));
            // At the start of a list paragraph the rectangle slides left to bring the label into
            // view. Both edges move, keeping the width, and the 90 percent limit handles labels
            // wider than the window.
            const int32_t shift = std::min(ScalePercent(clientWidth, 90), labelWidth);
            r.Left -= shift;
            r.Right -= shift;
        }
    }
    if (View && !Doc.Flags[flHandlingInput]) r.Top -= std::max(0, View->ToolBandOverlap());
    const bool inside = r.Left >= Doc.ScrollPos[0] && r.Top >= Doc.ScrollPos[1] &&
                        r.Right <= Doc.ScrollPos[0] + clientWidth &&
                        r.Bottom <= Doc.ScrollPos[1] + clientHeight;
    // Modes 1 and 2 ask for a particular height in the window, so they are computed even when the
    // caret is already in sight. The tool band is passed as false because r already includes it.
    if (mode == 1 || mode == 2 || !inside) {
        const gdi::TPoint to = ComputeScrollToShow(r, mode, false);
        Doc.ScrollTo(to.X, to.Y);
    }
}

void TDocLayout::MoveViewFrom(int32_t fromX, int32_t fromY) {
    const int32_t x = Doc.ScrollPos[0], y = Doc.ScrollPos[1];
    if (!View || Doc.Flag(flStoreScrollOnly) || (x == fromX && y == fromY)) return;
    // The stored position is rewound to where the pixels still are, so that ScrollHorzTo and
    // ScrollVertTo start from there and make the whole move.
    Doc.ScrollPos[0] = fromX;
    Doc.ScrollPos[1] = fromY;
    if (x != fromX) ScrollHorzTo(x);
    if (y != fromY) ScrollVertTo(y);
    UpdateCaretCoordinates();
}

// This only calculates a scroll position and changes nothing. Where the target does not fit, its
// left and top edges win.
gdi::TPoint TDocLayout::ComputeScrollToShow(const gdi::TRect& requested, uint8_t mode,
                                            bool toolBand) const {
    gdi::TPoint out{Doc.ScrollPos[0], Doc.ScrollPos[1]};
    if (SpotlightCentred(Doc)) return out;
    gdi::TRect target = requested;
    const int32_t cw = Doc.ClientSize[0], ch = Doc.ClientSize[1];
    const gdi::TRect v{Doc.ScrollPos[0], Doc.ScrollPos[1], Doc.ScrollPos[0] + cw,
                       Doc.ScrollPos[1] + ch};
    const bool textWidthZoom = Doc.ZoomMode == 2;

    if (target.Left < v.Left) {
        out.X = target.Left;
        // Mode 3 goes a further 20 percent of the window's width, so 200 pixels in a window of
        // 1000, to avoid scrolling again at the next few characters.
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
        // The target's bottom is brought up to this distance from the window's top. In mode 1 with
        // a window 800 high at 1000, a bottom at 1700 gives 1000 + 700 - 400 = 1300.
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
    if (Doc.Flags[flAnticipatoryScroll] && targetHeight < ch) {
        // Anticipatory scrolling keeps a third of the free height beyond the target.
        if (out.Y < Doc.ScrollPos[1])
            out.Y -= (ch - targetHeight) / 3;
        else if (target.Bottom > v.Bottom)
            out.Y += (ch - targetHeight) / 3;
    }
    // The lower limit is applied last, so a view smaller than the window gives 0 and not a
    // negative position.
    out.X = std::min(out.X, ViewSize[0] - cw);
    out.Y = std::max(0, std::min(out.Y, ViewSize[1] - ch));
    out.X = std::max(0, out.X);
    return out;
}

bool TDocLayout::IsRangeVisible(const TDocRange& range) {
    const int32_t last = GetLastVisiblePage();
    // Pages up to the visible ones must exist before they can be searched, so this query may
    // paginate. It stops when a round adds no page.
    while (static_cast<int32_t>(Pages.size()) <= last + 1 && !Pagination.Complete) {
        const size_t before = Pages.size();
        Paginate(static_cast<int32_t>(Pages.size()), last + 1);
        if (Pages.size() == before) break;
    }
    const gdi::TRect visible{Doc.ScrollPos[0], Doc.ScrollPos[1],
                             Doc.ScrollPos[0] + Doc.ClientSize[0],
                             Doc.ScrollPos[1] + Doc.ClientSize[1]};
    const int32_t first = GetFirstVisiblePage();
    const int32_t end = std::min(GetLastVisiblePage(), static_cast<int32_t>(Pages.size()) - 1);
    auto lineShows = [&](TLine& line) {
        const int32_t par = line.Paragraph ? line.Paragraph->Index : -1;
        if (par < range.Start.Par || par > range.End.Par || !line.Box) return false;
        const TDocRange span{{par, line.FirstChar}, {par, line.FirstChar + line.CharCount}};
        TDocRange part;
        if (!IntersectFragments(&part, span, range)) return false;
        const gdi::TPoint origin = LineOrigin(Doc, line);
        gdi::TRect r{origin.X + Doc.ApplyZoomX(line.CharX(part.Start.Offset - line.FirstChar)),
                     origin.Y,
                     origin.X + Doc.ApplyZoomX(line.CharX(part.End.Offset - line.FirstChar)),
                     origin.Y + line.PixelHeight()};
        // The rectangle is trimmed by a fifth on each side, at most 10 pixels horizontally, so a
        // sliver at the edge does not count as visible. A part 200 wide and 20 high loses 10 and
        // 4.
        const int32_t dx = std::min(10, r.Width() / 5), dy = r.Height() / 5;
        r = {r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy};
        return r.Left < visible.Right && visible.Left < r.Right && r.Top < visible.Bottom &&
               visible.Top < r.Bottom;
    };
    // The lambda receives itself as an argument in order to recurse. A box with lines is judged by
    // those alone; only a box without lines is searched through its children.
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

// ---- the document's faces ----

bool TDoc::LocatePosition(TDocPosition& position, bool preferPrevious) {
    return Layout->LocatePosition(position, preferPrevious);
}
bool TDoc::StepBack(TDocPosition& position) const {
    return Layout->StepBack(position);
}
void TDoc::SetCaret(int32_t paragraph, int32_t offset, int32_t lineHint, uint8_t flags) {
    Layout->SetCaret(paragraph, offset, lineHint, flags);
}
void TDoc::SetCaretPosition(const TDocPosition& requested, uint8_t flags) {
    Layout->SetCaretPosition(requested, flags);
}
void TDoc::MoveCaret(TDocPosition position, uint8_t mode, int32_t key) {
    Layout->MoveCaret(position, mode, key);
}
void TDoc::UpdateCaretShape() {
    Layout->UpdateCaretShape();
}
void TDoc::UpdateCaretCoordinates() {
    Layout->UpdateCaretCoordinates();
}
gdi::TRect TDoc::GetCaretArea() const {
    return Layout->GetCaretArea();
}
bool TDoc::IsCaretVisible() const {
    return Layout->IsCaretVisible();
}
void TDoc::CreateSystemCaret() {
    Layout->CreateSystemCaret();
}
void TDoc::PlaceSystemCaret() {
    Layout->PlaceSystemCaret();
}
void TDoc::InvertCaret(gdi::TCanvas& canvas, gdi::TPoint origin) const {
    Layout->InvertCaret(canvas, origin);
}
void TDoc::ScrollToCaret(uint8_t mode) {
    // Callers outside the caret code get the pixels moved too, unless they only store the
    // position for a paint of their own.
    const int32_t fromX = ScrollPos[0], fromY = ScrollPos[1];
    Layout->ScrollToCaret(mode);
    // SetCaretPosition calls the layout's ScrollToCaret directly and moves the pixels itself, so
    // this step is needed only on the way through the document.
    Layout->MoveViewFrom(fromX, fromY);
}
gdi::TPoint TDoc::ComputeScrollToShow(const gdi::TRect& requested, uint8_t mode,
                                      bool toolBand) const {
    return Layout->ComputeScrollToShow(requested, mode, toolBand);
}
bool TDoc::IsRangeVisible(const TDocRange& range) {
    return Layout->IsRangeVisible(range);
}
bool TDoc::IsMouseDragActive() const {
    return View && View->IsMouseDragActive();
}

} // namespace vel
