// Post actions: commands and undo steps change paragraphs without laying them out, moving
// the caret or repainting; they leave requests in the document's TPostActions, and
// ApplyPostActions carries them out once after the command or after an undo or redo.
// RequestRelayout, which records the page to paginate from, lives with re-layout
// (engine/layout/Relayout.cpp).

#include "engine/layout/Box.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/layout/Painter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace vel {

namespace {

TPage* PageOfLine(const TLine& line) {
    TBox* box = line.Box;
    if (!box) return nullptr;
    TBox* page = box->Page ? box->Page : box;
    return page->Kind == bkPage ? static_cast<TPage*>(page) : nullptr;
}

// The position clamped into the document: its paragraph exists, its offset lies in it.
TDocPosition Clamped(const TDoc& doc, TDocPosition p) {
    p.Par = std::clamp(p.Par, 0, std::max(0, doc.ParagraphCount() - 1));
    const TPar* par = doc.GetParagraph(p.Par);
    p.Offset = std::clamp(p.Offset, 0, par ? par->CharCount() : 0);
    return p;
}

// Any line of the range lies on a page that the view shows.
bool IsRangeVisible(const TDoc& doc, const TDocRange& range) {
    if (!doc.View) return true;
    const int32_t first = doc.GetFirstVisiblePage(), last = doc.GetLastVisiblePage();
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p) break;
        for (const TLine* line : p->Lines) {
            if (i == range.Start.Par && line->FirstChar + line->CharCount <= range.Start.Offset)
                continue;
            if (i == range.End.Par && line->FirstChar > range.End.Offset) break;
            const TPage* page = PageOfLine(*line);
            if (page && page->PageIndex >= first && page->PageIndex <= last) return true;
        }
    }
    return false;
}

// The line of a paragraph that holds the offset (the last line for its mark), where the
// paragraph is laid out; and that line's top on the view's surface, in pixels.
const TLine* LineAt(const TDoc& doc, const TDocPosition& position, int32_t& top,
                    const TPage*& page) {
    const TPar* p = doc.GetParagraph(position.Par);
    if (!p || p->Lines.empty()) return nullptr;
    const TLine* line = nullptr;
    for (const TLine* l : p->Lines) {
        line = l;
        if (position.Offset < l->FirstChar + l->CharCount) break;
    }
    page = PageOfLine(*line);
    if (!page) return nullptr;
    top = LineOrigin(doc, *line).Y;
    return line;
}

// Scrolls the view the least that shows the rows [top, bottom) and the columns [left, right)
// of the surface; true when it moved.
bool ScrollToShow(TDoc& doc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t x = doc.ScrollPos[0], y = doc.ScrollPos[1];
    const int32_t width = doc.ClientSize[0], height = doc.ClientSize[1];
    if (bottom - top >= height || top < y)
        y = top;
    else if (bottom > y + height)
        y = bottom - height;
    if (right - left >= width || left < x)
        x = left;
    else if (right > x + width)
        x = right - width;
    if (x == doc.ScrollPos[0] && y == doc.ScrollPos[1]) return false;
    doc.ScrollTo(x, y);
    return true;
}

// The view follows the caret: its line comes into view; the horizontal position stays.
void ScrollToCaret(TDoc& doc) {
    if (!doc.View) return;
    int32_t top = 0;
    const TPage* page = nullptr;
    const TLine* line = LineAt(doc, doc.Caret, top, page);
    if (!line) return;
    // Below the line, as much room as a caret placed by a key keeps (its area and a few
    // pixels), so that the next key does not scroll the view again by those pixels.
    doc.UpdateCaretCoordinates();
    const int32_t height = line->PixelHeight();
    const gdi::TRect caret = doc.GetCaretArea();
    int32_t bottom = top + height;
    if (caret.Top >= top - height && caret.Bottom <= top + 2 * height)
        bottom = std::max(bottom, caret.Bottom + 4);
    ScrollToShow(doc, doc.ScrollPos[0], top, doc.ScrollPos[0], bottom);
}

// A scroll point asked for by a command: the 50 by 50 pixel square whose lower right corner
// is the point, given in twips from its line box, comes into view. False when its paragraph
// is not laid out.
bool ScrollToPoint(TDoc& doc, const TPostActions& actions) {
    if (!doc.View) return false;
    int32_t top = 0;
    const TPage* page = nullptr;
    const TLine* line = LineAt(doc, actions.ScrollPosition, top, page);
    if (!line) return false;
    const int32_t x = LineOrigin(doc, *line).X + doc.TwipsToPixelsX(actions.ScrollX);
    const int32_t y = top + doc.TwipsToPixelsY(actions.ScrollY);
    ScrollToShow(doc, x - 50, y - 50, x, y);
    return true;
}

// The start of the first main-text or note line of a page.
bool FirstBodyPosition(const TDoc& doc, int32_t pageIndex, TDocPosition& out) {
    if (doc.Pages.empty()) return false;
    const TPage* page = doc.Pages[static_cast<size_t>(
        std::clamp<int32_t>(pageIndex, 0, static_cast<int32_t>(doc.Pages.size()) - 1))];
    const TLine* line =
        page->FirstLine(static_cast<uint8_t>(1 << akMain | 1 << akFootnotes | 1 << akEndnotes));
    if (!line || !line->Paragraph) return false;
    out = {line->Paragraph->Index, line->FirstChar, page->PageIndex, line->Index};
    return true;
}

// Where pages and their text lines stand, in surface pixels, in the order the pages list
// them: what a re-layout moved is found by comparing two of these. The pages around the view
// are taken too, so that the same pages are compared when the view scrolls meanwhile.
struct TPlaced {
    const TLine* Line; // nullptr: a page or a note area
    gdi::TRect Rect;
    // What the line shows, taken when the list is: a line laid out anew may reuse the place
    // in memory of one taken away, so the address alone does not name the line.
    const TPar* Paragraph = nullptr;
    int32_t FirstChar = 0, CharCount = 0;
    bool Page = false;
    // The box the line stands in; pagination makes boxes anew, so it is not compared.
    const TBox* Box = nullptr;
    bool operator==(const TPlaced& other) const {
        return Line == other.Line && Rect == other.Rect && Paragraph == other.Paragraph &&
               FirstChar == other.FirstChar && CharCount == other.CharCount && Page == other.Page;
    }
};

struct TPlacedPages {
    int32_t First = 0, Last = -1;
    std::vector<TPlaced> Items;
    // The header and footer texts each page showed, from First on.
    std::vector<std::pair<const TField*, const TField*>> Bands;
};

void AddNoteAreas(const TBox& box, std::vector<TPlaced>& items) {
    for (const TBox* child : box.Children) {
        if (!child) continue;
        if ((child->Flags & bfArea) && (child->Area == akFootnotes || child->Area == akEndnotes)) {
            const gdi::TPoint at = child->LocalToGlobal({0, 0});
            items.push_back({nullptr,
                             {at.X, at.Y, at.X + child->PixelBounds.Width(),
                              at.Y + child->PixelBounds.Height()}});
        } else if (!(child->Flags & bfLineBox)) {
            AddNoteAreas(*child, items);
        }
    }
}

TPlacedPages PlacedPages(const TDoc& doc, int32_t first, int32_t last) {
    TPlacedPages placed{first, last, {}};
    last = std::min(last, static_cast<int32_t>(doc.Pages.size()) - 1);
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const TPage& page = *doc.Pages[static_cast<size_t>(i)];
        placed.Items.push_back({nullptr, page.PixelBounds, nullptr, 0, 0, true});
        for (const TLine* line : page.CollectLines(
                 static_cast<uint8_t>(1 << akMain | 1 << akFootnotes | 1 << akEndnotes))) {
            placed.Items.push_back({line, PlacedLineRect(doc, *line), line->Paragraph,
                                    line->FirstChar, line->CharCount, false, line->Box});
        }
        // The note areas too: an edit detaches a deleted note's lines before this is taken,
        // and its area, separator and all, is then known only by the box.
        AddNoteAreas(page, placed.Items);
        placed.Bands.emplace_back(page.HeaderObject, page.FooterObject);
    }
    return placed;
}

// Whether a page of those placed before shows another header or footer text now (a section's
// header made, deleted or given back by undo): its bands lie outside the lines an edit moves.
bool BandsChanged(const TDoc& doc, const TPlacedPages& before) {
    for (size_t k = 0; k < before.Bands.size(); ++k) {
        const size_t i = static_cast<size_t>(std::max(before.First, 0)) + k;
        if (i >= doc.Pages.size()) return true;
        const TPage& page = *doc.Pages[i];
        if (before.Bands[k] != std::pair<const TField*, const TField*>(page.HeaderObject,
                                                                       page.FooterObject))
            return true;
    }
    return false;
}

TPlacedPages PlacedAroundView(const TDoc& doc) {
    return PlacedPages(doc, doc.GetFirstVisiblePage() - 1, doc.GetLastVisiblePage() + 1);
}

// The new line shows what the old one showed, wherever each stands: the same bytes from the
// same running format at the same width, in a paragraph of the same format, and as its
// paragraph's first or last line only when the old one was (spacing, justification).
bool ShowsTheSame(const TLineBefore& old, const TLine& line) {
    const TPar* p = line.Paragraph;
    if (!p || line.CharCount != old.CharCount || line.StartFormat != old.StartFormat ||
        line.AvailableWidth != old.AvailableWidth || line.Flags != old.Flags ||
        !(p->Format == old.Format) || !KnownByItsBytes(*p, line))
        return false;
    const bool first = line.Index == 0, last = line.Index + 1 == p->LineCount();
    if (first != old.First || last != old.Last) return false;
    if (first && p->AppliedSpaceBefore != old.SpaceBefore) return false;
    if (last && p->AppliedSpaceAfter != old.SpaceAfter) return false;
    if (line.BufferLength != static_cast<int32_t>(old.Bytes.size())) return false;
    return old.Bytes.empty() || std::memcmp(p->RunBuffer.Bytes() + line.BufferOffset,
                                            old.Bytes.data(), old.Bytes.size()) == 0;
}

// The lines of the paragraph the edit laid out again, put back where they stood into the list
// taken after they were given back: each as the new line that shows the same, so that one left
// in its place is not painted and one that only moved is moved like the lines below.
void AddLinesBeforeEdit(const TDoc& doc, std::vector<TPlaced>& before,
                        const std::vector<TPlaced>& after) {
    const std::vector<TLineBefore>& kept = doc.Layout->LinesBeforeEdit;
    if (kept.empty()) return;
    std::unordered_set<const TLine*> listed;
    for (const TPlaced& item : before)
        if (item.Line) listed.insert(item.Line);
    size_t from = 0;
    for (const TLineBefore& old : kept) {
        // A line still placed was not given back.
        if (listed.count(old.Line)) continue;
        TPlaced item{nullptr, old.Rect, nullptr, -1, 0, false, old.Box};
        for (size_t i = from; i < after.size(); ++i) {
            const TLine* line = after[i].Line;
            if (line && !listed.count(line) && ShowsTheSame(old, *line)) {
                item.Line = line;
                item.Paragraph = line->Paragraph;
                item.FirstChar = line->FirstChar;
                item.CharCount = line->CharCount;
                from = i + 1;
                break;
            }
        }
        // Among the lines of its box, above the first that stood lower.
        size_t at = 0;
        bool inBox = false;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i].Page || before[i].Box != old.Box) continue;
            if (before[i].Rect.Top >= old.Rect.Top) {
                at = i;
                inBox = true;
                break;
            }
            at = i + 1;
            inBox = true;
        }
        if (inBox) before.insert(before.begin() + static_cast<std::ptrdiff_t>(at), item);
    }
}

// What a re-layout changed in view: the rows from the first thing it moved, added or took
// away down to the first thing after it left in place (or the bottom of the view), empty
// when nothing in view changed. Everything listed between counts as moved, so that a line
// taken into the next column, above it, is painted too, and the rows down to the next thing
// in place take what lies between lines (borders, spacing, pictures).
struct TViewChange {
    gdi::TRect Band;
    std::vector<TPlaced> After;
    // The lists agree before Same and from EndBefore and EndAfter on.
    size_t Same = 0, EndBefore = 0, EndAfter = 0;
};

TViewChange ChangeInView(const TDoc& doc, TPlacedPages& placed) {
    TViewChange change;
    change.After = PlacedPages(doc, placed.First, placed.Last).Items;
    AddLinesBeforeEdit(doc, placed.Items, change.After);
    const std::vector<TPlaced>& before = placed.Items;
    const std::vector<TPlaced>& after = change.After;
    size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    if (same == before.size() && same == after.size()) return change;
    size_t endBefore = before.size(), endAfter = after.size();
    while (endBefore > same && endAfter > same && before[endBefore - 1] == after[endAfter - 1]) {
        --endBefore;
        --endAfter;
    }
    change.Same = same;
    change.EndBefore = endBefore;
    change.EndAfter = endAfter;
    // Below the last thing left in place (a page: from its top).
    int32_t top = INT32_MAX;
    if (same > 0) {
        const TPlaced& kept = before[same - 1];
        top = kept.Line ? kept.Rect.Bottom : kept.Rect.Top;
        // The lines of a paragraph the edit laid out afresh are gone before this list was
        // taken: when what changed starts a page, such a paragraph may have ended the page
        // before, whose foot is then painted again too.
        if (!kept.Line)
            for (size_t i = same - 1; i-- > 0;)
                if (!before[i].Line) {
                    top = before[i].Rect.Top;
                    break;
                }
    }
    // What changed, before and after the edit: its top, and its bottom for the band's end.
    int32_t changedBottom = INT32_MIN;
    for (const auto* list : {&before, &after})
        for (size_t i = same; i < (list == &before ? endBefore : endAfter); ++i) {
            top = std::min(top, (*list)[i].Rect.Top);
            changedBottom = std::max(changedBottom, (*list)[i].Rect.Bottom);
        }
    // Tints and marks reach a pixel beyond the line.
    const int32_t sy = doc.ScrollPos[1];
    top = std::max(0, top - sy - 1);
    // Down to the next thing left in place, unless it stands above something that changed:
    // the pages list a page's footnotes before the endnotes drawn higher up, after the text.
    int32_t bottom = doc.ClientSize[1];
    if (endBefore < before.size() && before[endBefore].Rect.Top >= changedBottom)
        bottom = std::min(bottom, before[endBefore].Rect.Top - sy + 1);
    if (top < bottom) change.Band = {0, top, std::max(doc.ClientSize[0], 1), bottom};
    return change;
}

// Lines below an edit that only moved: the same text in the same box, each a whole number of
// pixels up or down. Lines placed in twips round to pixels each on its own, so that lines
// moved by the same twips move by k or k + 1 pixels, and a line between two that moved
// differently grows or shrinks by a pixel at its foot; what a line draws stands where its
// top is, so its pixels can be moved all the same and only the pixel it gains painted.
struct TMovedLines {
    size_t First = 0, Last = 0; // in the list after the edit, Last past the end
    size_t FirstBefore = 0;
    int32_t Least = 0; // k
    gdi::TRect Page;   // surface pixels
    bool IsEmpty() const { return Last == First; }
};

// A line whose glyphs may reach past its own rows (exact or squeezed spacing) takes its
// neighbours' pixels with it.
bool KeepsToItsRows(const TLine& line) {
    if (!line.Paragraph) return false;
    const TParFormat& f = line.Paragraph->Format;
    if (f[paLineSpacingMultiple] == 1) return f[paLineSpacing] >= 240;
    return f[paLineSpacing] >= 0;
}

TMovedLines FindMovedLines(const TDoc& doc, const std::vector<TPlaced>& before,
                           const TViewChange& change) {
    TMovedLines moved;
    // Tints, highlights and a dimmed or spotlit view are drawn where the text was, not with
    // it; dotted margin guides do not stay in step when moved.
    if (doc.ViewMode != 0 || doc.HasSelection() || !doc.Selection->IsEmpty() ||
        doc.HasLockedSelection() || doc.HasInstanceHighlights() || doc.IsSpotlightActive() ||
        doc.EditedHeaderFooter || (ViewFlags() & kViewMarginBorders))
        return moved;
    const std::vector<TPlaced>& after = change.After;
    const auto sameLine = [](const TPlaced& a, const TPlaced& b) {
        return a.Line && a.Line == b.Line && a.Paragraph == b.Paragraph &&
               a.FirstChar == b.FirstChar && a.CharCount == b.CharCount &&
               a.Rect.Left == b.Rect.Left;
    };
    // The first changed line of the new list found among the old, moved.
    size_t a = change.Same, b = 0;
    for (; a < change.EndAfter; ++a) {
        b = change.Same;
        while (b < change.EndBefore && !sameLine(before[b], after[a]))
            ++b;
        if (b < change.EndBefore && after[a].Rect.Top != before[b].Rect.Top) break;
    }
    if (a >= change.EndAfter) return moved;
    // The run of lines that follow it in both lists, in the same box, moved alike.
    const TPlaced& head = after[a];
    int32_t least = head.Rect.Top - before[b].Rect.Top, most = least;
    size_t n = 0;
    while (a + n < change.EndAfter && b + n < change.EndBefore) {
        const TPlaced& now = after[a + n];
        const TPlaced& was = before[b + n];
        const int32_t dy = now.Rect.Top - was.Rect.Top;
        if (!sameLine(now, was) || now.Box != head.Box || !KeepsToItsRows(*now.Line) ||
            std::max(most, dy) - std::min(least, dy) > 1 || (dy == 0) != (least == 0))
            break;
        least = std::min(least, dy);
        most = std::max(most, dy);
        ++n;
    }
    // Each line's foot: where it was, moved with it, or, for one that meets the next, where
    // the next line's top now is. The last one's may be a pixel off, rounded on its own: the
    // rows below the moved lines are painted from a pixel above its foot.
    const auto footChange = [&](size_t i) {
        const gdi::TRect &now = after[a + i].Rect, &was = before[b + i].Rect;
        return now.Bottom - (was.Bottom + now.Top - was.Top);
    };
    for (size_t i = 0; i + 1 < n; ++i)
        if (footChange(i) != 0 && (before[b + i].Rect.Bottom != before[b + i + 1].Rect.Top ||
                                   after[a + i].Rect.Bottom != after[a + i + 1].Rect.Top))
            n = i; // ends the loop: the line is painted instead
    while (n > 0 && std::abs(footChange(n - 1)) > 1)
        --n;
    // Moved rows of a page with columns would carry the column beside and the rules between.
    for (const TBox* box = head.Box; box; box = box->Parent)
        if ((box->Flags & bfColumn) && box->Parent &&
            std::count_if(box->Parent->Children.begin(), box->Parent->Children.end(),
                          [](const TBox* c) { return c && (c->Flags & bfColumn); }) > 1)
            return moved;
    if (n == 0 || least == 0) return moved;
    // The page the lines stand on: the rows are moved across its width.
    const auto pageAbove = [](const std::vector<TPlaced>& list, size_t i) -> const TPlaced* {
        while (i-- > 0)
            if (list[i].Page) return &list[i];
        return nullptr;
    };
    const TPlaced* page = pageAbove(after, a);
    const TPlaced* pageBefore = pageAbove(before, b);
    if (!page || !pageBefore || pageBefore->Rect != page->Rect) return moved;
    const int32_t fromTop = before[b].Rect.Top, fromBottom = before[b + n - 1].Rect.Bottom;
    const int32_t toTop = after[a].Rect.Top, toBottom = after[a + n - 1].Rect.Bottom;
    if (std::min(fromTop, toTop) < page->Rect.Top ||
        std::max(fromBottom, toBottom) > page->Rect.Bottom)
        return moved;
    // Nothing else may stand in those rows: on the page, nothing at all; beside it, nothing
    // that changed.
    const auto clear = [&](const std::vector<TPlaced>& list, size_t first, size_t last,
                           size_t changedFrom, size_t changedTo, int32_t top, int32_t bottom) {
        for (size_t i = 0; i < list.size(); ++i) {
            const TPlaced& item = list[i];
            if ((i >= first && i < last) || item.Rect.Top >= bottom || item.Rect.Bottom <= top)
                continue;
            const bool onPage =
                item.Rect.Left < page->Rect.Right && item.Rect.Right >= page->Rect.Left;
            if (item.Page ? &item != page && i >= changedFrom && i < changedTo
                          : onPage || (i >= changedFrom && i < changedTo))
                return false;
        }
        return true;
    };
    if (!clear(before, b, b + n, change.Same, change.EndBefore, fromTop, fromBottom) ||
        !clear(after, a, a + n, change.Same, change.EndAfter, toTop, toBottom))
        return moved;
    moved.First = a;
    moved.Last = a + n;
    moved.FirstBefore = b;
    moved.Least = least;
    moved.Page = page->Rect;
    return moved;
}

// Paints again what a re-layout changed in view: the lines that only moved are moved on
// screen, and the rest of the band is painted.
void PaintChangeInView(TDoc& doc, TPlacedPages& placed) {
    const TViewChange change = ChangeInView(doc, placed);
    const gdi::TRect band = change.Band;
    if (band.IsEmpty()) return;
    const TMovedLines moved = FindMovedLines(doc, placed.Items, change);
    if (moved.IsEmpty()) {
        doc.View->Invalidate(&band);
        return;
    }
    const std::vector<TPlaced>& before = placed.Items;
    const std::vector<TPlaced>& after = change.After;
    const int32_t sx = doc.ScrollPos[0], sy = doc.ScrollPos[1];
    const int32_t k = moved.Least;
    const size_t count = moved.Last - moved.First;
    const auto was = [&](size_t i) { return before[moved.FirstBefore + i].Rect; };
    const auto now = [&](size_t i) { return after[moved.First + i].Rect; };
    const int32_t left = moved.Page.Left - sx, right = moved.Page.Right - sx;
    // All of them by k, then each run of those that moved by k + 1 one pixel further.
    const int32_t from = was(0).Top - sy, to = was(count - 1).Bottom - sy;
    const gdi::TRect rows{left, std::min(from, from + k), right, std::max(to, to + k)};
    doc.View->MoveBand(rows, k);
    for (size_t i = 0; i < count;) {
        if (now(i).Top - was(i).Top == k) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < count && now(j).Top - was(j).Top == k + 1)
            ++j;
        const gdi::TRect run{left, was(i).Top + k - sy, right, now(j - 1).Bottom - sy};
        doc.View->MoveBand(run, 1);
        i = j;
    }
    // What changed above the moved lines and below them, a pixel into them for the tints and
    // marks that reach beyond a line. What lies beside the page (the space between pages) is
    // left alone when all that changed stands within the page's columns, as the moved lines
    // do: the page's frame a pixel outside it is painted with it.
    int32_t sideLeft = 0, sideRight = band.Right;
    bool onPage = true;
    for (const auto* list : {&before, &after})
        for (size_t i = change.Same; i < (list == &before ? change.EndBefore : change.EndAfter);
             ++i) {
            const gdi::TRect& r = (*list)[i].Rect;
            onPage = onPage && r.Left >= moved.Page.Left && r.Right <= moved.Page.Right;
        }
    if (onPage) {
        sideLeft = std::max(0, left - 1);
        sideRight = std::min(band.Right, right + 1);
    }
    const gdi::TRect above{sideLeft, band.Top, sideRight,
                           std::min(band.Bottom, now(0).Top - sy + 1)};
    const int32_t lastFoot = std::min(
        now(count - 1).Bottom, was(count - 1).Bottom + now(count - 1).Top - was(count - 1).Top);
    const gdi::TRect below{sideLeft, std::max(band.Top, lastFoot - sy - 1), sideRight,
                           std::max(band.Bottom, was(count - 1).Bottom - sy + std::max(k, 0) + 2)};
    for (gdi::TRect r : {above, below}) {
        r.Bottom = std::min(r.Bottom, doc.ClientSize[1]);
        if (!r.IsEmpty()) doc.View->Invalidate(&r);
    }
}

// Every range of the fragment lies in the paragraph (an empty fragment, a bare caret, does).
bool FragmentInParagraph(const TCompoundFragment& fragment, int32_t paragraph) {
    if (fragment.IsEmpty()) return true;
    for (int32_t i = 0; i < fragment.GetCount(); ++i) {
        const TDocRange& r = fragment.GetItem(i);
        if (r.Start.Par != paragraph || r.End.Par != paragraph) return false;
    }
    return true;
}

void LeaveHeaderFooterEditing(TDoc& doc) {
    if (doc.EditedPage >= 0 && doc.EditedPage < static_cast<int32_t>(doc.Pages.size()))
        doc.Pages[static_cast<size_t>(doc.EditedPage)]->ClearEditedHeaderFooter();
    doc.EditedHeaderFooter = nullptr;
    doc.EditedPage = -1;
}

} // namespace

TPostActions& TDoc::GetPostActions() {
    if (!OpenOperations.empty() && OpenOperations.back() == nullptr) return ScratchPostActions;
    return PostActions;
}

void TDoc::ApplyPostActions() {
    TPostActions& actions = PostActions;
    SetFlag(flApplyingPostActions, true);
    // Before pagination, so that the pages are laid out with the new labels.
    if (Flag(flRenumberLists)) RenumberLists();
    PushFlagOff(flRulersFollow);
    PushFlagOn(flStoreScrollOnly);
    PushFlagOn(flPostActionsView);
    PushFlagOn(flNoArrangeControls);

    // Pagination from the recorded page to five pages past what the view shows.
    TDocPosition target = Clamped(*this, actions.Caret);
    const bool noRange = !actions.HasRepaintRange();
    // After a re-layout only what it moved in the view is painted again, unless a paragraph
    // was laid out again in its old place before: its lines stand where they stood, showing
    // other text, and the range to paint them by went with the later request.
    const bool relaidOut = noRange && actions.FirstPageToLayOut != UNDEFINED_VALUE && View &&
                           !Flag(flNoRepaint) && actions.RelaidInPlace == 0;
    bool wholeView = noRange && !relaidOut;
    TPlacedPages placedBefore;
    if (relaidOut) placedBefore = PlacedAroundView(*this);
    if (actions.FirstPageToLayOut != UNDEFINED_VALUE) {
        const TDocPosition saved = Caret;
        Caret = target;
        int32_t last = std::max(actions.FirstPageToLayOut, GetLastVisiblePage());
        if (EditedHeaderFooter) last = std::max(last, EditedPage);
        const int32_t shownX = ScrollPos[0], shownY = ScrollPos[1];
        PushFlagOn(flKeepEditedHeaderFooter);
        Paginate(actions.FirstPageToLayOut, last + 5);
        PopFlag();
        Caret = saved;
        // Pages that grew fewer under the view pull the scroll position in with them: the
        // pixels shown belong to the old position, so none of them can be kept.
        if (ScrollPos[0] != shownX || ScrollPos[1] != shownY) wholeView = true;
    }

    if (relaidOut && BandsChanged(*this, placedBefore)) wholeView = true;

    // The caret's place. A caret left in the headers and footers while none is edited goes
    // to the body of the page it was on.
    const bool inHeaderStory = GetStoryOfParagraph(target.Par) == 3;
    TDocRange edited{};
    // The edited text may be gone too: undo took away the step that made it.
    if (EditedHeaderFooter &&
        (!GetEditedHeaderFooterRange(edited) || !PosInFragmentInclusive(target, edited))) {
        LeaveHeaderFooterEditing(*this);
        actions.Selection->Clear();
        wholeView = true;
    }
    if (!EditedHeaderFooter && inHeaderStory) {
        TDocPosition body;
        if (FirstBodyPosition(*this, target.Page, body)) target = body;
        actions.Selection->Clear();
    }
    // A selection that changes within the paragraph the caret stays in (typing over a
    // selected word) paints that paragraph again; any other change paints the whole view.
    int32_t selectionParagraph = -1;
    if (!Selection->SameAs(*actions.Selection)) {
        if (FragmentInParagraph(*Selection, target.Par) &&
            FragmentInParagraph(*actions.Selection, target.Par))
            selectionParagraph = target.Par;
        else
            wholeView = true;
    }

    // Scrolling is wanted unless the view is kept; a selection that stays visible does not
    // scroll, one out of view brings the caret to its start.
    bool scroll = !Flag(flKeepView);
    if (!actions.Selection->IsEmpty()) {
        TDocRange bounds;
        actions.Selection->GetBounds(bounds);
        scroll = scroll && !vel::IsRangeVisible(*this, bounds);
        if (scroll && !Flag(flKeepCaretOnScroll)) {
            target = bounds.Start;
            target.Line = INT32_MAX;
        }
    }

    // While a header or footer is edited it is laid out again on its page.
    if (EditedHeaderFooter && EditedPage >= 0 && EditedPage < static_cast<int32_t>(Pages.size())) {
        Pages[static_cast<size_t>(EditedPage)]->RelayoutHeaderFooter(EditedHeaderFooter);
        if (GetEditedHeaderFooterRange(edited) && !PosInFragmentInclusive(target, edited))
            target = edited.Start;
    }

    LocatePosition(target, false);
    // The selection's format is that at the caret the operation leaves.
    Caret = target;
    Selection->Assign(*actions.Selection);
    UpdateSelectionFormat();
    if (View) View->HideCaret();

    // The view follows the caret, or shows the point a command asked for; after a scroll
    // point nothing scrolls again.
    const int32_t scrollX = ScrollPos[0], scrollY = ScrollPos[1];
    {
        const TDocPosition saved = Caret;
        Caret = target;
        if (Flag(flScrollToCaretMode4)) {
            SetFlag(flScrollToCaretMode4, false);
            vel::ScrollToCaret(*this);
        } else if (scroll) {
            if (actions.ScrollX == UNDEFINED_VALUE) {
                vel::ScrollToCaret(*this);
            } else {
                ScrollToPoint(*this, actions);
                scroll = false;
            }
        }
        Caret = saved;
    }
    // A short scroll moves what the view shows and paints only the strip it uncovers.
    const int32_t dx = ScrollPos[0] - scrollX, dy = ScrollPos[1] - scrollY;
    if ((dx != 0 || dy != 0) && !wholeView) {
        if (View && !Flag(flNoRepaint) && std::abs(dx) < ClientSize[0] * 17 / 20 &&
            std::abs(dy) < ClientSize[1] * 17 / 20) {
            View->ScrollContents(-dx, -dy);
            if (!Geometry.NoRulerUpdates) View->UpdateRulers(dy == 0);
        } else {
            wholeView = true;
        }
    }
    if (View && (dx != 0 || dy != 0)) View->SetScrollPosition(ScrollPos[0], ScrollPos[1]);

    if (!Flag(flNoRepaint)) {
        if (wholeView || (IsSpotlightActive() && Flag(flSpotlightRecentre))) {
            Repaint();
        } else if (relaidOut) {
            PaintChangeInView(*this, placedBefore);
        } else {
            InvalidateRangeLines(actions.RepaintRange);
        }
        if (const TPar* p = selectionParagraph >= 0 ? GetParagraph(selectionParagraph) : nullptr) {
            const TDocRange paragraph{{selectionParagraph, 0},
                                      {selectionParagraph, p->CharCount()}};
            RepaintFragment(&paragraph, nullptr);
        }
    }

    actions.Reset();
    Layout->LinesBeforeEdit.clear();
    PopFlags(4);
    if (!scroll) PushFlagOn(flKeepView);
    Caret = target;
    SetFlag(flSpotlightRecentre, false);
    if (!scroll) PopFlag();
    // The caret shows where the operation left it.
    UpdateCaretCoordinates();
    if (View && View->HasFocus()) {
        PlaceSystemCaret();
        View->ShowCaret();
    }
    SetFlag(flKeepTypingFormat, false);
    // Edited paragraphs lost their checked spans; the background check finds them again.
    RestartBackgroundSpellcheck();
    TEditorHost& host = EditorHost();
    host.RequestUIUpdate();
    host.RequestCursorRefresh();
    SetFlag(flKeepCaretOnScroll, false);
    SetFlag(flApplyingPostActions, false);
}

} // namespace vel
