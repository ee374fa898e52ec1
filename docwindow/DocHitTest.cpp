/*
 * Resolves a point in document pixels, or the caret, step by step: page, nearest boxes, table
 * zones, text line, character boundary, and from there the picture, address and fields. The steps
 * share one TDocHitInfo and read what earlier ones wrote there, so their order matters:
 * FindTableZones needs Box, FindLine needs TextBox, and FindObject needs CharPos and
 * OverSelection. A search that reaches no text line ends early but keeps the page, gap and table
 * results found so far.
 */
#include "docwindow/DocHitTest.h"

#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vel {

namespace {

// The left edge of a box's content in document pixels.
gdi::TPoint ContentOrigin(const TBox& box) {
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    return {at.X + box.PixelPadding.Left, at.Y + box.PixelPadding.Top};
}

// The corner goes through LocalToGlobal and only the size comes from PixelBounds, so the result
// can be compared directly with the searched point.
gdi::TRect GlobalRect(const TBox& box) {
    const gdi::TPoint at = box.LocalToGlobal({0, 0});
    return {at.X, at.Y, at.X + box.PixelBounds.Width(), at.Y + box.PixelBounds.Height()};
}

// The walk starts with the box itself. A null box answers false, so HitTestDocument can pass on a
// failed box search unchecked.
bool InHeaderFooter(const TBox* box) {
    for (; box; box = box->Parent)
        if (box->Area == akHeaderFooter) return true;
    return false;
}

// The page to search: the one containing the point (the draft views look at the vertical
// position only), with the band just above a page reported as the gap.
int32_t FindPage(TDoc& doc, gdi::TPoint p, TDocHitInfo& info) {
    // The answer is a page index, -1 for no page or -2 for the gap. The caller treats both
    // negative values alike, and only InPageGap tells them apart.
    const int32_t count = static_cast<int32_t>(doc.Pages.size());
    if (count == 0) return -1;
    const bool draft = doc.ViewMode != 0;
    // One page beyond the visible range is searched on either side, clamped to the document: with
    // pages 3 to 4 visible out of ten, pages 2 to 5 are tried.
    const int32_t first = std::clamp(doc.GetFirstVisiblePage() - 1, 0, count - 1);
    const int32_t last = std::clamp(doc.GetLastVisiblePage() + 1, 0, count - 1);
    for (int32_t i = first; i <= last; ++i) {
        const gdi::TRect r = doc.Pages[static_cast<size_t>(i)]->PixelBounds;
        if (!draft && !doc.PrintPreview) {
            // The first page's band is wider: it starts at the view's top.
            const int32_t band = r.Top <= 10 ? 10 : 5;
            // The page's own top row counts as gap, because this test runs before the page hit:
            // for a page whose top is at 300, y from 295 to 300 is gap and 301 is page.
            if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top - band && p.Y <= r.Top) {
                info.InPageGap = true;
                return -2;
            }
        }
        const bool hit = draft ? p.Y >= r.Top && p.Y < r.Bottom : r.Contains(p.X, p.Y);
        if (hit) return i;
    }
    if (!draft) return -1;
    // A draft view does not miss: a point below the last page goes to that page, and any other
    // point that hit none of the searched pages goes to the first.
    const gdi::TRect lastRect = doc.Pages.back()->PixelBounds;
    return p.Y >= lastRect.Bottom ? count - 1 : 0;
}

// The lines of a text box and where their tops lie (document pixels).
struct TLineHit {
    TLine* Line = nullptr;
    int32_t Top = 0;
    gdi::TPoint Origin; // of the box's content
};

TLineHit FindLine(TDoc& doc, TBox& box, int32_t y) {
    TLineHit hit;
    hit.Origin = ContentOrigin(box);
    // Searching from the last line up, the first line whose top is at or above y wins. With tops
    // 100, 120 and 140, y 125 gives the line at 120. A y above them all leaves the topmost line in
    // the record, so a box with lines yields one, and the caller must test separately whether the
    // point is really inside it.
    for (auto it = box.Lines.rbegin(); it != box.Lines.rend(); ++it) {
        if (!*it) continue;
        const int32_t top = hit.Origin.Y + doc.TwipsToPixelsY((*it)->Top);
        hit.Line = *it;
        hit.Top = top;
        if (top <= y) break;
    }
    return hit;
}

// x of boundary i of the line in document pixels.
int32_t BoundaryX(TDoc& doc, TLine& line, gdi::TPoint origin, int32_t i) {
    return origin.X + doc.ApplyZoomX(line.CharX(i));
}

void FindTableZones(TDoc& doc, gdi::TPoint p, const THitTestContext& context, TDocHitInfo& info) {
    TBox* box = info.Box;
    if (TCellBox* cell = box->FindCellBox()) {
        info.Cell = cell;
        const gdi::TRect r = GlobalRect(*cell);
        // Any point of a selected cell counts as over the selection, with or without text there.
        // The text test in HitTestDocument may set the flag again later but does not clear it on a
        // miss.
        if (cell->IsCellSelected() && r.Contains(p.X, p.Y)) info.OverSelection = true;
        if (!doc.IsParagraphDimmed(cell->CellRange.Start.Par)) {
            // The cell zone is a strip four pixels wide that starts at Left + 2, just where the
            // left border's band ends, so the two do not compete for the same pixels.
            info.OnCellZone =
                p.X >= r.Left + 2 && p.X < r.Left + 6 && p.Y > r.Top && p.Y < r.Bottom - 1;
            if ((cell->Flags & bfFirstRow) && (cell->Flags & bfCellComplete))
                info.OnColumnZone =
                    p.Y > r.Top && p.Y < r.Top + 5 && p.X > r.Left && p.X < r.Right - 1;
        }
    }
    // This applies when the nearest box is the table itself and not one of its cells. The point
    // then selects a row if a cell at its height begins more than 5 pixels to its right.
    if (box->Kind == bkTable && !box->Children.empty()) {
        const auto& table = static_cast<const TTableBox&>(*box);
        if (!doc.IsParagraphDimmed(table.FirstParagraph))
            for (auto it = box->Children.rbegin(); it != box->Children.rend(); ++it) {
                if ((*it)->Kind != bkCell) continue;
                const gdi::TRect r = GlobalRect(**it);
                if (r.Left > p.X + 5 && p.Y >= r.Top && p.Y < r.Bottom) {
                    info.OnRowZone = true;
                    info.Cell = *it;
                    break;
                }
            }
    }

    // Borders: depth first over the page, children from the last.
    struct TBorderSearch {
        gdi::TPoint P;
        TDocHitInfo& Info;
        bool Visit(TBox& b) {
            // Children go first, so a cell of a nested table wins over the cell around it. Where
            // two neighbouring cells share an edge, the later child is asked first and reports the
            // edge as its own.
            for (auto it = b.Children.rbegin(); it != b.Children.rend(); ++it)
                if (Visit(**it)) return true;
            if (b.Kind != bkCell || !b.IsRealCell() || !(b.Flags & bfCellStarts)) return false;
            const gdi::TRect r = GlobalRect(b);
            const gdi::TRect bottom{r.Left, r.Bottom - 2, r.Right, r.Bottom + 2};
            if (bottom.Contains(P.X, P.Y)) {
                // The bottom border needs a row behind the cell. Without one the cell reports
                // nothing at all, and its side borders are not tried either.
                if (const TCellBox* cell = b.AsCell(); cell && cell->Row) {
                    Info.BorderKind = 7;
                    Info.DY = r.Bottom - b.Page->PixelBounds.Top;
                    Info.BorderCell = &b;
                    return true;
                }
                return false;
            }
            // The side bands leave out two pixels at the top and bottom, where the horizontal
            // bands lie: a cell from 100 to 140 has its bottom band from 138 to 142 and its side
            // bands from 102 to 138. The minimum of 1 keeps a band for very low cells.
            const int32_t height = std::max(1, r.Height() - 4);
            const gdi::TRect left{r.Left - 2, r.Top + 2, r.Left + 2, r.Top + 2 + height};
            const gdi::TRect right{left.Left + r.Width(), left.Top, left.Right + r.Width(),
                                   left.Bottom};
            // In a cell so narrow that both bands cover the point, the right border wins. DX is
            // the edge's distance from the page's left side, not from the pointer.
            if (right.Contains(P.X, P.Y)) {
                Info.BorderKind = 5;
                Info.DX = r.Right - b.Page->PixelBounds.Left;
            } else if (left.Contains(P.X, P.Y)) {
                Info.BorderKind = 4;
                Info.DX = r.Left - b.Page->PixelBounds.Left;
            } else {
                return false;
            }
            Info.BorderCell = &b;
            return true;
        }
    } borders{p, info};
    // The whole page is searched, not just Box, since a border's band reaches two pixels outside
    // its cell and the nearest box may be another one.
    if (box->Page && borders.Visit(*box->Page)) {
        const TCellBox* cell = info.BorderCell ? info.BorderCell->AsCell() : nullptr;
        if (cell && doc.IsParagraphDimmed(cell->CellRange.Start.Par)) {
            info.BorderKind = 0;
            info.BorderCell = nullptr;
        }
    }

    // The table the handles belong to.
    auto widened = [&](TBox* table, int32_t dx, int32_t dy) {
        const gdi::TRect r = GlobalRect(*table);
        return p.X >= r.Left - dx && p.X < r.Right + dx && p.Y >= r.Top - dy && p.Y < r.Bottom + dy;
    };
    // The remembered table comes first and holds on within 30 pixels sideways and 15 above or
    // below. A table found through the box under the point gets the sideways margin only.
    if (context.RememberedTable && widened(context.RememberedTable, 30, 15))
        info.Table = context.RememberedTable;
    else if (TBox* table = box->FindTableBox(); table && widened(table, 30, 0))
        info.Table = table;
    if (!info.Table || info.Table->Kind != bkTable) return;
    const auto& table = static_cast<const TTableBox&>(*info.Table);
    const gdi::TPoint origin = info.Table->LocalToGlobal({0, 0});
    if (table.Flags & bfTableStart) {
        const gdi::TRect h{origin.X + table.MoveHandle.Left, origin.Y + table.MoveHandle.Top,
                           origin.X + table.MoveHandle.Right, origin.Y + table.MoveHandle.Bottom};
        if (h.Contains(p.X, p.Y)) {
            // Outside view mode 0 the flag stays false, yet the offsets are still written and the
            // search still stops here.
            info.OnTableMoveHandle = doc.ViewMode == 0;
            // The offset runs from the pointer to the corner of the table's cells: corner at 100,
            // pointer at 92, DX 8. DX and DY are shared with the borders, so a handle found here
            // overwrites the distances a border hit left, while BorderKind stays set.
            info.DX = origin.X + table.PixelCellBounds.Left - p.X;
            info.DY = origin.Y + table.PixelCellBounds.Top - p.Y;
            return;
        }
    }
    if (table.Flags & bfTableComplete) {
        const gdi::TRect h{origin.X + table.SizeHandle.Left, origin.Y + table.SizeHandle.Top,
                           origin.X + table.SizeHandle.Right, origin.Y + table.SizeHandle.Bottom};
        if (h.Contains(p.X, p.Y)) {
            info.OnTableSizeHandle = true;
            // Here the sign is the other way round from the move handle: the pointer's position
            // minus the bottom right corner of the cells.
            info.DX = p.X - (origin.X + table.PixelCellBounds.Right);
            info.DY = p.Y - (origin.Y + table.PixelCellBounds.Bottom);
        }
    }
    // Only reached with a table in the record and the pointer off the move handle. The remembered
    // marker is copied whole, so its row and grid edge arrive unchanged.
    if (context.RememberedMarker.Kind != 0 &&
        context.RememberedMarker.MarkerRect.Contains(p.X, p.Y))
        info.TableEdge = context.RememberedMarker;
}

// The picture's rectangle and the resize handle under the point.
void FindObject(TDoc& doc, TLine& line, gdi::TPoint origin, int32_t lineTop, gdi::TPoint p,
                const THitTestContext& context, TDocHitInfo& info) {
    info.Object = doc.GetObjectAt(info.CharPos);
    if (!info.Object) return;
    const TDocObjFormatParams& params = info.Object->Params;
    // The goal size is in twips and the scale in percent: 1440 twips at 50 percent make 720. The
    // product is taken in 64 bits, since it can exceed 32 bits before the division.
    const int32_t width =
        doc.TwipsToPixelsX(static_cast<int32_t>(int64_t{params.GoalWidth} * params.ScaleX / 100));
    const int32_t height =
        doc.TwipsToPixelsY(static_cast<int32_t>(int64_t{params.GoalHeight} * params.ScaleY / 100));
    const int32_t left = BoundaryX(doc, line, origin, info.CharPos.Offset - line.FirstChar);
    // The picture stands on the line's baseline, so its top is found by going up from there by its
    // height and may differ from the line's top.
    const int32_t baseline = lineTop + doc.ApplyZoom(line.SpaceAbove() + line.Above);
    const int32_t top = baseline - height;
    info.ObjectRect = {left, top, left + width, top + height};
    // The rectangle is filled in for every object found, but handles are looked for only on a
    // selected picture under a real point. Horizontal lines have none.
    if (context.CaretMode || !info.OverSelection || !doc.IsObjectSelected() ||
        info.Object->IsHorizontalLine())
        return;
    const int32_t h = context.HandleSize;
    const gdi::TRect& r = info.ObjectRect;
    const int32_t xs[3] = {r.Left - h, (r.Left + r.Right) / 2 - h - h / 2, r.Right - 2 * h};
    const int32_t ys[3] = {r.Top - h, (r.Top + r.Bottom) / 2 - h - h / 2, r.Bottom - h};
    // Handles 1 to 8: the columns and rows of each.
    constexpr int32_t column[8] = {0, 1, 2, 0, 2, 0, 1, 2};
    constexpr int32_t row[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    // On a small picture the squares overlap, so the one whose centre is nearest wins, measured as
    // horizontal plus vertical distance.
    int32_t best = INT32_MAX;
    for (int32_t k = 0; k < 8; ++k) {
        const gdi::TRect square{xs[column[k]], ys[row[k]], xs[column[k]] + 2 * h,
                                ys[row[k]] + 2 * h};
        if (!square.Contains(p.X, p.Y)) continue;
        const int32_t distance =
            std::abs(p.X - (square.Left + h)) + std::abs(p.Y - (square.Top + h));
        if (distance <= best) { // a later handle wins a tie
            best = distance;
            info.Handle = static_cast<uint8_t>(k + 1);
        }
    }
}

// A field whose range starts at the searched position counts only right of that boundary.
TField* FieldAt(TDoc& doc, const TDocPosition& at, const uint64_t* excluded, int32_t type,
                int32_t kind, bool rightOfBoundary) {
    TDocRange range{};
    TField* field = doc.FindFieldAt(at, &range, excluded, type, kind);
    // At the boundary where a field starts, the point may still belong to the text before it. The
    // field counts there only if the caller knows the point lies to the right.
    if (field && SamePosition(range.Start, at) && !rightOfBoundary) return nullptr;
    return field;
}

} // namespace

bool HitTestDocument(TDoc& doc, gdi::TPoint p, uint8_t storyMask, const THitTestContext& context,
                     TDocHitInfo& info) {
    info = TDocHitInfo{};
    info.Pos.Par = kNoPosition;
    info.Pos.Page = -1;
    TLine* line = nullptr;
    TLineHit lineHit;

    if (context.CaretMode) {
        info.Pos = doc.Caret;
        const TPar* par = doc.GetParagraph(doc.Caret.Par);
        if (par && !par->Lines.empty()) {
            // The caret's line number is clamped, because the paragraph may now have fewer lines
            // than when the caret was set.
            line = par->Lines[static_cast<size_t>(
                std::clamp(doc.Caret.Line, 0, par->LineCount() - 1))];
            if (line->Box) {
                lineHit.Line = line;
                lineHit.Origin = ContentOrigin(*line->Box);
                lineHit.Top = lineHit.Origin.Y + doc.TwipsToPixelsY(line->Top);
                info.TextBox = line->Box;
                info.Box = line->Box;
            }
        }
        info.InLine = true;
    } else {
        const int32_t pageIndex = FindPage(doc, p, info);
        // Without a page there is no position, and while a spotlight is active such a point counts
        // as outside it.
        if (pageIndex < 0) {
            info.OutsideSpotlight = doc.IsSpotlightActive();
            return info.OutsideSpotlight;
        }
        TPage& page = *doc.Pages[static_cast<size_t>(pageIndex)];
        info.Pos.Page = pageIndex;
        // A running drag overrides the caller's mask with the single bit of the anchor's story:
        // story 0 gives 1, hsMainText, and story 2 gives 4, hsEndnotes.
        if (context.SelectionDrag)
            storyMask =
                static_cast<uint8_t>(1u << doc.GetStoryOfParagraph(doc.SelectionAnchor.Par));
        const int32_t x = p.X - page.PixelBounds.Left, y = p.Y - page.PixelBounds.Top;
        if (storyMask != 0) {
            info.Box = FindNearestBox(page, x, y, storyMask, true);
            info.TextBox = FindNearestBox(page, x, y, storyMask, false);
        } else if (doc.EditedHeaderFooter) {
            // Box is searched in every story, TextBox only on the side being edited. A point over
            // the body while a header is edited, or over a header while the body is, gets a Box
            // but no TextBox, and so no text position.
            info.Box = FindNearestBox(page, x, y, 0, true);
            if (InHeaderFooter(info.Box))
                info.TextBox = FindNearestBox(page, x, y, hsHeadersFooters, false);
        } else {
            info.Box = FindNearestBox(page, x, y, 0, true);
            if (!InHeaderFooter(info.Box))
                info.TextBox =
                    FindNearestBox(page, x, y, hsMainText | hsFootnotes | hsEndnotes, false);
        }
        if (info.TextBox && info.Box && info.TextBox != info.Box &&
            !info.TextBox->IsInside(info.Box)) {
            // Lines inside the box under the point win over lines nearer elsewhere.
            std::vector<TLine*> inside = info.Box->CollectLines(storyMask);
            if (!inside.empty() && inside.front()->Box) info.TextBox = inside.front()->Box;
        }
        if (info.Box) FindTableZones(doc, p, context, info);
        if (info.TextBox) {
            lineHit = FindLine(doc, *info.TextBox, p.Y);
            line = lineHit.Line;
        }
    }
    if (!line || !line->Paragraph) {
        info.Pos.Par = kNoPosition;
        // Table zones, borders and handles found above stay in the record. Only the text position
        // is missing, which callers recognise by kNoPosition.
        return info.OutsideSpotlight = doc.IsSpotlightActive();
    }

    const int32_t paragraph = line->Paragraph->Index;
    info.Pos.Par = paragraph;
    info.Pos.Line = line->Index;
    const gdi::TPoint origin = lineHit.Origin;
    // A paragraph's last line ends before its mark: nothing is placed after the mark.
    const bool lastLine = line->Index + 1 == line->Paragraph->LineCount();
    // For a last line of six characters, mark included, count is 5 and the boundaries run from 0
    // to 5, so the caret can stand before the mark but not after it.
    const int32_t count = std::max(0, line->CharCount - (lastLine && line->CharCount > 0 ? 1 : 0));
    int32_t i = 0;
    int32_t searchX = p.X;
    if (context.CaretMode) {
        i = std::clamp(doc.Caret.Offset - line->FirstChar, 0, count);
        searchX = BoundaryX(doc, *line, origin, i);
    } else {
        info.LineX = p.X - GlobalRect(*line->Box).Left;
        const int32_t textStart = BoundaryX(doc, *line, origin, 0);
        const int32_t textEnd = BoundaryX(doc, *line, origin, count);
        const bool label = line->HasListLabel();
        if (p.X > textEnd) {
            // Beyond either end of the text the search goes on from the nearest end, and InText
            // stays false. The selection margin begins more than 10 pixels left of the text, or
            // more than 5 if a list label stands there.
            searchX = textEnd;
        } else if (p.X < textStart) {
            searchX = textStart;
            if (textStart - p.X > (label ? 5 : 10)) {
                info.InLeftMargin = true;
                if (label) info.OverListLabel = p.X >= origin.X;
            }
        } else {
            info.InText = true;
        }
        // FindLine also answers for points above the first line or below the last, so the height
        // is checked here.
        info.InLine = p.Y >= lineHit.Top && p.Y < lineHit.Top + line->PixelHeight();
        // The first boundary at or right of the point is taken; count stays if none is.
        i = count;
        for (int32_t k = 0; k <= count; ++k)
            if (BoundaryX(doc, *line, origin, k) >= searchX) {
                i = k;
                break;
            }
    }
    const int32_t xi = BoundaryX(doc, *line, origin, i);
    const bool leftOfBoundary = i > 0 && searchX < xi;
    // CharPos is the character under the point, while Pos is the nearest caret place. With
    // FirstChar 40 and boundaries at 100, 108 and 118, x 112 gives i 2, CharPos 41 and Pos 41; x
    // 114 keeps CharPos 41 but moves Pos to 42.
    info.CharPos = {paragraph, line->FirstChar + (leftOfBoundary ? i - 1 : i), info.Pos.Page,
                    line->Index};

    if (context.CaretMode) {
        info.OverSelection = doc.HasSelection();
    } else if (info.InLine && info.InText && doc.IsPositionSelected(info.CharPos) &&
               !context.ListParagraphSelection) {
        // A selection lying wholly at or past the end of this line's text, such as one holding
        // only the paragraph mark, does not count as under the point.
        bool allAfter = doc.Selection && doc.Selection->GetCount() > 0;
        const int32_t lineEnd = line->FirstChar + count;
        for (int32_t k = 0; allAfter && k < doc.Selection->GetCount(); ++k) {
            const TDocRange& r = doc.Selection->GetItem(k);
            allAfter = r.Start.Par == paragraph && r.Start.Offset >= lineEnd;
        }
        info.OverSelection = !allAfter;
    }

    int32_t offset = line->FirstChar + i;
    if (!context.CaretMode && i > 0) {
        const int32_t before = BoundaryX(doc, *line, origin, i - 1);
        if (searchX - before < xi - searchX) --offset; // ties go to the later boundary
    }
    info.Pos.Offset = offset;
    info.PosBefore = info.Pos;
    info.PosBefore.Offset = i > 0 ? line->FirstChar + i - 1 : line->FirstChar;
    // No position is given when the character before the boundary is a space; the note searches
    // below then fall back to CharPos.
    if (i > 0 && doc.GetCharAt(paragraph, info.PosBefore.Offset) == u' ')
        info.PosBefore.Offset = kNoPosition;

    info.UrlSpan = doc.GetUrlAt(info.Pos);
    // A caret place just behind the address no longer counts as over it.
    info.OverUrl = info.InLine && info.InText && info.UrlSpan.Length > 0 &&
                   info.Pos.Offset < info.UrlSpan.Position.Offset + info.UrlSpan.Length;

    const uint8_t kind = CompanionAt(doc, paragraph, info.CharPos.Offset);
    const int32_t charX = BoundaryX(doc, *line, origin, info.CharPos.Offset - line->FirstChar);
    // A point exactly on the picture's left edge does not hit it; caret mode skips that test, as
    // the caret stands on the edge itself.
    if (info.InLine && (info.InText || context.CaretMode) &&
        (context.CaretMode || charX < searchX) && (kind == scObject || kind == scOleObject)) {
        info.OverObject = true;
        FindObject(doc, *line, origin, lineHit.Top, p, context, info);
    }

    // InText is not set in caret mode, so the field and note entries stay null there.
    if (info.InLine && info.InText) {
        // The mask has one bit per field type in two 64-bit words, so types from 64 on go into the
        // second. Hyperlinks are left out here because the next search looks for them alone.
        static const uint64_t excluded[2] = {(uint64_t{1} << ftIndex) | (uint64_t{1} << ftTOC),
                                             uint64_t{1} << (ftHyperlink - 64)};
        const bool right = charX < searchX;
        info.Field = FieldAt(doc, info.CharPos, excluded, 255, fkField, right);
        info.Hyperlink = FieldAt(doc, info.CharPos, nullptr, ftHyperlink, fkField, right);
        info.KindTwoField = FieldAt(doc, info.CharPos, nullptr, 255, fkNote, right);
        const TDocPosition notePos =
            info.PosBefore.Offset == kNoPosition ? info.CharPos : info.PosBefore;
        info.NoteRef = FieldAt(doc, notePos, nullptr, 255, fkNoteReference, true);
        const int32_t story = doc.GetStoryOfParagraph(info.Pos.Par);
        if (story == 1 || story == 2)
            info.NoteMark = FieldAt(doc, notePos, nullptr, 255, fkNoteNumberMark, true);
    }

    if (doc.IsSpotlightActive()) {
        TDocRange spot{};
        doc.GetSpotlightRange(spot);
        // Both ends of the spotlight's range belong to it, but the point must also be on a page
        // and at a line's height, not merely nearest to a position inside.
        const bool inside = ComparePositions(info.Pos, spot.Start) >= 0 &&
                            ComparePositions(info.Pos, spot.End) <= 0;
        info.OutsideSpotlight = !(info.Pos.Page >= 0 && info.InLine && inside);
    }
    return info.OutsideSpotlight;
}

} // namespace vel
