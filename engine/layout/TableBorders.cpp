// Collapsed table borders: every cell side of a table part is put on its line (a vertical
// line at each cell edge x, a horizontal one at each edge y) as segments; where two cells'
// borders overlap the stronger one keeps that stretch. The segments are drawn from the
// weakest to the strongest, so that at a corner the stronger border lies on top.

#include "engine/layout/Box.h"
#include "engine/layout/Painter.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"
#include "ui/DrawingHelpers.h"

#include <algorithm>
#include <map>

namespace vel {

namespace {

constexpr int32_t kNoStyle = UNDEFINED_VALUE; // a border whose style is not set
constexpr int32_t kNone = 255;                // no border: a gridline at most

struct TSegment {
    int32_t Direction = 0; // 0 horizontal, 1 vertical
    TBorderRec Border;
    int32_t Line = 0; // y of a horizontal line, x of a vertical one (pixels in the part)
    int32_t Start = 0, End = 0;
};

// Which of two segments is drawn over the other: > 0 a, < 0 b, 0 equal.
int32_t CompareStrength(const TSegment& a, const TSegment& b) {
    const TBorderRec& x = a.Border;
    const TBorderRec& y = b.Border;
    if (x.Style == kNoStyle || y.Style == kNoStyle) {
        if (x.Style == y.Style) return 0;
        return x.Style != kNoStyle ? 1 : -1;
    }
    if (x.Style != y.Style) return x.Style == 1 ? 1 : -1;
    if (x.Style == kNone) return 0;
    if (x.Width != y.Width) return x.Width > y.Width ? 1 : -1;
    if (a.Direction != b.Direction) return a.Direction == 0 ? 1 : -1;
    const int64_t cx = static_cast<uint32_t>(x.Color) == kAutomaticColor ? -1 : x.Color;
    const int64_t cy = static_cast<uint32_t>(y.Color) == kAutomaticColor ? -1 : y.Color;
    return cx == cy ? 0 : (cx > cy ? 1 : -1);
}

class TBorderCollector {
public:
    explicit TBorderCollector(const TDoc& doc, bool gridlines) : doc_(doc), gridlines_(gridlines) {}

    // The border of one cell side on its line, from start to end along it; the two
    // perpendicular borders meeting its ends decide how far it reaches past them.
    void Add(int32_t direction, int32_t line, int32_t start, int32_t end, const TBorderRec& border,
             const TBorderRec& nearSide, int32_t nearCollapsed, const TBorderRec& farSide,
             int32_t farCollapsed) {
        if (border.Style == kNone && !gridlines_) return;
        const int32_t d = PixelWidth(border, border.Width);
        const int32_t nearWidth = PixelWidth(nearSide, nearCollapsed);
        const int32_t farWidth = PixelWidth(farSide, farCollapsed);
        TSegment s;
        s.Direction = direction;
        s.Border = border;
        s.Line = line;
        s.Start = start - std::min(d, nearWidth) / 2;
        s.End = end + (std::min(d, farWidth) + 1) / 2;
        Insert(s);
    }

    // Touching segments of equal strength are joined; then all of them, weakest first.
    std::vector<TSegment> Sorted() {
        std::vector<TSegment> all;
        for (int32_t direction = 1; direction >= 0; --direction)
            for (auto& [key, chain] : lines_) {
                if (key.first != direction) continue;
                std::vector<TSegment> joined;
                for (const TSegment& s : chain) {
                    if (!joined.empty() && joined.back().End == s.Start &&
                        CompareStrength(joined.back(), s) == 0) {
                        joined.back().End = s.End;
                        continue;
                    }
                    joined.push_back(s);
                }
                all.insert(all.end(), joined.begin(), joined.end());
            }
        std::stable_sort(all.begin(), all.end(), [](const TSegment& a, const TSegment& b) {
            return CompareStrength(a, b) < 0;
        });
        return all;
    }

private:
    int32_t PixelWidth(const TBorderRec& border, int32_t twips) const {
        if (border.Style == kNone || border.Style == kNoStyle) return 0;
        return doc_.TwipsToPixelsY(twips);
    }

    // Fills the gaps of the line with the new segment and replaces the parts of weaker
    // segments it overlaps, splitting them as needed. The segments of a line never overlap
    // and are kept in order: only those the new one overlaps are gone through, so that a
    // line down a long table is not built again for every row.
    void Insert(const TSegment& n) {
        if (n.End <= n.Start) return;
        std::vector<TSegment>& chain = lines_[{n.Direction, n.Line}];
        const auto first = std::partition_point(
            chain.begin(), chain.end(), [&](const TSegment& e) { return e.End <= n.Start; });
        const auto last = std::partition_point(first, chain.end(),
                                               [&](const TSegment& e) { return e.Start < n.End; });
        std::vector<TSegment> out;
        int32_t cursor = n.Start; // the part of n not handled yet starts here
        auto piece = [&](const TSegment& of, int32_t from, int32_t to) {
            if (to <= from) return;
            TSegment s = of;
            s.Start = from;
            s.End = to;
            out.push_back(s);
        };
        for (auto it = first; it != last; ++it) {
            const TSegment& e = *it;
            piece(n, cursor, e.Start); // the gap before e
            const int32_t from = std::max(e.Start, n.Start), to = std::min(e.End, n.End);
            if (CompareStrength(n, e) > 0) {
                piece(e, e.Start, from);
                piece(n, from, to);
                piece(e, to, e.End);
            } else {
                out.push_back(e);
            }
            cursor = std::max(cursor, to);
        }
        piece(n, cursor, n.End);
        std::sort(out.begin(), out.end(),
                  [](const TSegment& a, const TSegment& b) { return a.Start < b.Start; });
        chain.insert(chain.erase(first, last), out.begin(), out.end());
    }

    const TDoc& doc_;
    bool gridlines_;
    std::map<std::pair<int32_t, int32_t>, std::vector<TSegment>> lines_;
};

} // namespace

void PaintTableBorders(TBox& table, gdi::TCanvas& canvas, int32_t x, int32_t y) {
    TDoc& doc = *table.Document;
    const TPaintSurface surface(doc, canvas);
    const bool direct = surface.Direct();
    const bool printing = doc.Flag(flOutput) != 0;
    const bool draft = doc.ViewMode == 1 || doc.ViewMode == 2;
    const int32_t firstParagraph = static_cast<const TTableBox&>(table).FirstParagraph;
    const bool dimmed = !direct && !doc.PrintPreview && doc.IsParagraphDimmed(firstParagraph);
    const gdi::TColorRef defaultColor =
        dimmed ? ReadableTextColor(0xC0C0C0, kAutomaticColor) : PaletteColor(crAutoText);
    const bool gridlines = ((ViewFlags() & kViewTableGridLines) && !direct && !doc.PrintPreview) ||
                           doc.Paint.ForceGridlines;
    const gdi::TColorRef gridColor = ReadableTextColor(0x808080, kAutomaticColor);

    TBorderCollector collector(doc, gridlines);
    for (auto it = table.Children.rbegin(); it != table.Children.rend(); ++it) {
        TBox* child = *it;
        if (!child->IsRealCell()) continue;
        auto* cell = static_cast<TCellBox*>(child);
        const TTableRow* row = cell->Row;
        if (!row || cell->CellIndex < 0 || cell->CellIndex >= row->CellCountClamped()) continue;
        const auto index = static_cast<size_t>(cell->CellIndex);
        const auto& borders = row->Format.Cells[index].Borders;
        const auto& widths = row->BorderWidths[index];
        const gdi::TRect& r = cell->PixelBounds;
        auto side = [&](int32_t s) { return borders[static_cast<size_t>(s)]; };
        auto collapsed = [&](int32_t s) { return widths[static_cast<size_t>(s)].CollapsedWidth; };
        collector.Add(1, r.Left, r.Top, r.Bottom, side(bsLeft), side(bsTop), collapsed(bsTop),
                      side(bsBottom), collapsed(bsBottom));
        collector.Add(1, r.Right, r.Top, r.Bottom, side(bsRight), side(bsTop), collapsed(bsTop),
                      side(bsBottom), collapsed(bsBottom));
        const bool top = !draft || ((cell->Flags & bfCellStarts) &&
                                    (!(cell->Flags & bfFirstRow) || (table.Flags & bfTableStart)));
        if (top)
            collector.Add(0, r.Top, r.Left, r.Right, side(bsTop), side(bsLeft), collapsed(bsLeft),
                          side(bsRight), collapsed(bsRight));
        if (!draft || (cell->Flags & bfCellComplete))
            collector.Add(0, r.Bottom, r.Left, r.Right, side(bsBottom), side(bsLeft),
                          collapsed(bsLeft), side(bsRight), collapsed(bsRight));
    }

    const int32_t partWidth = table.PixelBounds.Width();
    int32_t partHeight = table.PixelBounds.Height();
    if (draft && table.Page)
        partHeight = std::min(partHeight, table.Page->PixelBounds.Height() -
                                              table.OffsetTo({0, 0}, table.Page).Y);
    for (const TSegment& s : collector.Sorted()) {
        if (s.Start >= s.End) continue;
        const TBorderRec& b = s.Border;
        int32_t thickness = 0;
        if (b.Style != kNoStyle)
            thickness = std::max(1, doc.TwipsToPixelsY(b.Style == kNone ? 10 : b.Width));
        const bool horizontal = s.Direction == 0;
        const int32_t limit = horizontal ? partWidth : partHeight;
        const int32_t from = std::max(0, s.Start), to = std::min(limit, s.End);
        if (to <= from) continue;
        // The part clips what it paints, and after rounding to pixels its outer edge may fall
        // on the last row's foot: a border on that edge is drawn just inside it.
        const int32_t extent = horizontal ? partHeight : partWidth;
        const int32_t line = std::clamp(s.Line, 0, std::max(0, extent - 1));
        const int32_t across =
            std::clamp(s.Line - thickness / 2, 0, std::max(0, extent - thickness));
        gdi::TRect rect = horizontal ? gdi::TRect{from, across, to, across + thickness}
                                     : gdi::TRect{across, from, across + thickness, to};
        rect = {x + rect.Left, y + rect.Top, x + rect.Right, y + rect.Bottom};
        const int32_t middle = (horizontal ? y : x) + line;
        const auto color = static_cast<uint32_t>(b.Color);
        if (b.Style == kNone) {
            if (direct) {
                if (horizontal)
                    DrawDottedPixelRow(canvas, x + from, x + to - 1, middle, gridColor);
                else
                    DrawDottedPixelColumn(canvas, middle, y + from, y + to - 1, gridColor);
            } else if (horizontal) {
                surface.DottedHorz(x + from, x + to - 1, middle, gridColor, 2);
            } else {
                surface.DottedVert(middle, y + from, y + to - 1, gridColor, 2);
            }
            continue;
        }
        if (b.Style == kNoStyle) {
            // Borders nobody set show as a soft band in previews; a printed page and the
            // screen leave them out.
            if (!direct || printing) continue;
            for (int32_t i = -4; i <= 4; ++i) {
                const int32_t level = 228 + 6 * std::abs(i);
                const gdi::TColorRef grey = ReadableTextColor(
                    gdi::MakeRgb(uint8_t(level), uint8_t(level), uint8_t(level)), kAutomaticColor);
                const int32_t at = middle + i;
                if (horizontal)
                    surface.Fill({x + from + 1, at, x + to - 1, at + 1}, grey);
                else
                    surface.Fill({at, y + from + 1, at + 1, y + to - 1}, grey);
            }
            continue;
        }
        const bool automatic = color == kAutomaticColor;
        gdi::TColorRef fill = color & 0xFFFFFF;
        if (direct)
            fill = automatic ? PaletteColor(crAutoText) : fill;
        else if (automatic || dimmed)
            fill = defaultColor;
        surface.Fill(rect, fill);
    }
}

} // namespace vel
