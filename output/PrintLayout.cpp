/*
 * Works out a print run as plain numbers and lists, before anything is drawn. Text ranges become a
 * page list, and PlanSheetOrder turns the number of pages in it into jobs made of cell, skip and
 * blank events; positions in those events index the page list. Separately, ComputeSheetLayout
 * picks the grid, NeededPageScale finds the shrink for the printer's border, and PlacePageInCell
 * combines both into a place on the sheet. The remaining functions match page sizes to papers and
 * keep two-sided settings per printer. Only the printer list object holds state; the other
 * functions depend on their arguments and constant tables.
 */
#include "output/PrintLayout.h"

#include "core/ConstTables.h"
#include "core/Units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vel {

// The entries stand in the same order as the candidate grids in ComputeSheetLayout, so a new count
// needs an entry in both.
const char* const PagesPerSheetTexts[6] = {"1 page",  "2 pages", "4 pages",
                                           "6 pages", "8 pages", "16 pages"};

namespace {

// A piece of a pages text as a page number; 0 when it is not one or does not fit.
int64_t PieceNumber(const std::string& piece) {
    // Ten digits at most keep the sum far inside int64_t. Such a number may still exceed int32_t,
    // so the caller must compare it with the page count before narrowing it. Zero can mean failure
    // because page numbers start at 1.
    if (piece.empty() || piece.size() > 10) return 0;
    int64_t n = 0;
    for (char c : piece) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Empty pieces in the middle are kept on purpose: "1,,3" gives an empty second piece, which
// PieceNumber turns into 0 and ParsePageRanges then refuses. Only one trailing separator is
// forgiven, so "1,3," is two pieces while "1,," still ends in an empty one.
std::vector<std::string> SplitPieces(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == ',' || c == ';')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    // A separator at the very end closes the last piece without starting another.
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

// Meant for v of zero or more: with step 4, 5 becomes 8 and 8 stays 8.
int32_t RoundUp(int32_t v, int32_t step) {
    return (v + step - 1) / step * step;
}

// Appends each position copies times in a row, or the whole pass per copy.
void AddPass(std::vector<TPrintEvent>& events, const std::vector<TPrintEvent>& pass, int32_t copies,
             bool collate) {
    // For positions 0 1 2 and two copies, the collated order is 0 1 2 0 1 2 and the other is 0 0 1
    // 1 2 2.
    if (collate) {
        for (int32_t c = 0; c < copies; ++c)
            events.insert(events.end(), pass.begin(), pass.end());
        return;
    }
    for (const TPrintEvent& e : pass)
        for (int32_t c = 0; c < copies; ++c)
            events.push_back(e);
}

// These are places in the page list, not page numbers, so the planner needs to know only how many
// pages there are.
std::vector<TPrintEvent> Positions(int32_t first, int32_t count) {
    std::vector<TPrintEvent> out;
    for (int32_t j = first; j < first + count; ++j)
        out.push_back({TPrintEvent::Cell, j, false});
    return out;
}

// Which positions (or sides) a pass takes, by the printer flags: the front pass takes even
// ones when F is 0 or 1 and odd ones when F is 2 or 3 (the back pass the others), and runs
// forward when F is 1 or 2.
bool FrontTakesEven(uint8_t f) {
    return f == 0 || f == 1;
}
bool FrontForward(uint8_t f) {
    return f == 1 || f == 2;
}

// The positions 0..count-1 of parity even (or odd), in increasing or decreasing order.
std::vector<int32_t> Indexes(int32_t count, bool even, bool forward) {
    // For a count of 5, even and backward gives 4 2 0; odd and forward gives 1 3.
    std::vector<int32_t> out;
    for (int32_t j = 0; j < count; ++j)
        if ((j % 2 == 0) == even) out.push_back(j);
    if (!forward) std::reverse(out.begin(), out.end());
    return out;
}

// A job that starts with a question to the user. Step 0 asks for blank paper and step 1 asks for
// the printed stack to be put back, as TwoSidedStepText words them.
TPlannedJob StepJob(uint8_t step, int32_t sheets) {
    TPlannedJob job;
    job.AsksStep = true;
    job.Step = step;
    job.StepSheets = sheets;
    return job;
}

// Two jobs, one per side of the paper, with the user turning the stack between them. With 4 pages
// and F 0 the front job prints 2 0 and the back job 3 1; with F 1 the front job prints 0 2 and the
// back job is the same.
void ManualOnePerSide(const TSheetOrderInput& in, TSheetOrder& out) {
    const int32_t n = in.Pages, c = in.Copies;
    const uint8_t f = in.PrinterFlags & 3;
    // Two pages share a sheet, so 6 pages in 2 copies ask for 3 * 2 = 6 sheets.
    const int32_t sheets = (n + 1) / 2 * c;
    TPlannedJob front = StepJob(0, sheets);
    std::vector<TPrintEvent> pass;
    const TPrintEvent blank{TPrintEvent::Blank, 0, false};
    const bool blankFirst = !FrontForward(f);
    if (n % 2 == 1 && blankFirst) pass.push_back(blank);
    for (int32_t j : Indexes(n, FrontTakesEven(f), FrontForward(f)))
        pass.push_back({TPrintEvent::Cell, j, false});
    if (n % 2 == 1 && !blankFirst) pass.push_back(blank);
    AddPass(front.Events, pass, c, in.Collate);
    TPlannedJob back = StepJob(1, sheets);
    pass.clear();
    // The back pass takes the parity the front pass left and runs backward whatever F is; F
    // changes the direction of the front pass alone.
    for (int32_t j : Indexes(n, !FrontTakesEven(f), false))
        pass.push_back({TPrintEvent::Cell, j, false});
    AddPass(back.Events, pass, c, in.Collate);
    out.Jobs = {std::move(front), std::move(back)};
}

// Adds exactly perSheet events, with EmptyCell where the list has run out. A short side would let
// the next side's pages slide into its unused cells.
void AddSide(std::vector<TPrintEvent>& events, const std::vector<int32_t>& cells, int32_t side,
             int32_t perSheet, bool cutLines) {
    for (int32_t k = 0; k < perSheet; ++k) {
        const size_t at = static_cast<size_t>(side) * static_cast<size_t>(perSheet) + k;
        const int32_t position = at < cells.size() ? cells[at] : EmptyCell;
        events.push_back({TPrintEvent::Cell, position, cutLines});
    }
}

// Sides of P cells printed over two passes, the stack turned between them.
void ManualSides(const TSheetOrderInput& in, const std::vector<int32_t>& cells, int32_t sides,
                 int32_t sheets, bool blankSheet, bool cutBack, TSheetOrder& out) {
    // The sheets argument counts one copy and is multiplied here for the question to the user. As
    // in ManualOnePerSide, F picks the parity and direction of the front sides, and the back sides
    // run backward.
    const uint8_t f = in.PrinterFlags & 3;
    const int32_t p = in.PerSheet;
    TPlannedJob front = StepJob(0, sheets * in.Copies);
    TPlannedJob back = StepJob(1, sheets * in.Copies);
    // Copies are laid down as whole sets in both passes; Collate is not consulted here.
    for (int32_t copy = 0; copy < in.Copies; ++copy) {
        const TPrintEvent blank{TPrintEvent::Blank, 0, false};
        if (blankSheet && !FrontForward(f)) front.Events.push_back(blank);
        for (int32_t q : Indexes(sides, FrontTakesEven(f), FrontForward(f)))
            AddSide(front.Events, cells, q, p, false);
        if (blankSheet && FrontForward(f)) front.Events.push_back(blank);
        for (int32_t q : Indexes(sides, !FrontTakesEven(f), false))
            AddSide(back.Events, cells, q, p, cutBack);
    }
    out.Jobs = {std::move(front), std::move(back)};
}

// The cell list is filled up to whole sides. For 14 pages with 4 per side there are 4 sides, the
// last two of the 16 cells are empty, and (14 + 7) / 8 = 2 sheets are needed.
void ManualSeveralPerSide(const TSheetOrderInput& in, TSheetOrder& out) {
    const int32_t n = in.Pages, p = in.PerSheet;
    const int32_t sides = (n + p - 1) / p;
    std::vector<int32_t> cells;
    for (int32_t j = 0; j < sides * p; ++j)
        cells.push_back(j < n ? j : EmptyCell);
    // The number of pages on the last, partly filled sheet, or 0 when the last sheet is full. From
    // 1 to p means they all fit on one of its sides.
    const int32_t rest = n % (2 * p);
    ManualSides(in, cells, sides, (n + 2 * p - 1) / (2 * p), rest >= 1 && rest <= p, false, out);
}

void Booklets(const TSheetOrderInput& in, TSheetOrder& out) {
    const int32_t p = in.PerSheet;
    // A booklet needs its columns in pairs, a left and a right page on each folded sheet. With an
    // odd number of columns the plan is returned without jobs, and the flag tells the caller why.
    if (in.Columns % 2 == 1) {
        out.LandscapeBooklet = true;
        return;
    }
    const std::vector<int32_t> cells = BookletCells(in.Pages, in.BookletSize, p, in.Columns);
    const int32_t count = static_cast<int32_t>(cells.size());
    // The device turns the paper, so the sides go out in their natural order in one job, copies
    // included. Cut lines are asked for on sides 0, 2, 4 and so on, so each sheet carries them
    // once.
    if (in.Duplex != 0) {
        TPlannedJob job;
        for (int32_t copy = 0; copy < in.Copies; ++copy)
            for (int32_t j = 0; j < count; ++j)
                job.Events.push_back(
                    {TPrintEvent::Cell, cells[static_cast<size_t>(j)], (j / p) % 2 == 0});
        out.Jobs = {std::move(job)};
        return;
    }
    // One printed side is enough here, so the job asks no step and nobody has to turn the paper.
    if (in.Pages == 1) {
        // The single page goes into the second cell, where a booklet's first page lies.
        TPlannedJob job;
        for (int32_t copy = 0; copy < in.Copies; ++copy) {
            job.Events.push_back({TPrintEvent::SkipCell, 0, false});
            job.Events.push_back({TPrintEvent::Cell, 0, false});
        }
        out.Jobs = {std::move(job)};
        return;
    }
    // Both divisions are exact because BookletPairList fills the list up to whole sheets. The
    // number of sides is therefore even, and no blank sheet is needed.
    ManualSides(in, cells, count / p, count / (2 * p), false, true, out);
}

} // namespace

// Blank text succeeds with an empty list, which stands for every page. On failure the list is
// emptied too, so the caller must go by the result and not by the list.
bool ParsePageRanges(const std::string& text, int32_t pageCount,
                     std::vector<std::pair<int32_t, int32_t>>& out) {
    out.clear();
    std::string compact;
    for (char c : text.substr(0, 1024))
        if (c != ' ') compact += c;
    if (compact.empty()) return true;
    for (const std::string& piece : SplitPieces(compact)) {
        // Without a dash the whole piece is both ends, so "5" becomes the pair 4, 4 and "3-7"
        // becomes 2, 6. "3-" and "1-2-3" leave a second part that reads as 0 and fails the test
        // below.
        const size_t dash = piece.find('-');
        const int64_t a = PieceNumber(piece.substr(0, dash));
        const int64_t b = dash == std::string::npos ? a : PieceNumber(piece.substr(dash + 1));
        // Passing this test puts both numbers between 1 and pageCount, which makes the narrowing
        // to int32_t below lossless.
        if (a < 1 || a > b || b > pageCount) {
            out.clear();
            return false;
        }
        out.emplace_back(static_cast<int32_t>(a - 1), static_cast<int32_t>(b - 1));
    }
    return true;
}

// Pairs are followed as given, without sorting or merging, so "1-3,2" prints page 2 twice. No
// pairs give no pages: a caller that means every page must pass a pair covering them. The indexes
// are 0-based, so an odd index is an even page number; index 1 is page 2.
std::vector<int32_t> BuildPageList(const std::vector<std::pair<int32_t, int32_t>>& pairs,
                                   TOddEven oddEven, bool reverse) {
    std::vector<int32_t> out;
    for (const auto& [first, last] : pairs)
        for (int32_t i = first; i <= last; ++i)
            if (oddEven == oeAll || (oddEven == oeEven && i % 2 == 1) ||
                (oddEven == oeOdd && i % 2 == 0))
                out.push_back(i);
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

// A folded sheet carries four pages, so sizes go down to a multiple of 4: 30 becomes 28. The
// unlimited value is tested first, because the limits below could otherwise change it.
int32_t NormalizeBookletSize(int32_t size) {
    if (size == UnlimitedBookletSize) return size;
    if (size < 4) return 4;
    if (size > 64) return 64;
    return size / 4 * 4;
}

// The order of the tests matters. Booklets come first and need TwoSided as well; then a device
// that turns sheets itself; then the two manual ways. What is left prints in one plain job. With
// no pages the plan has no jobs.
TSheetOrder PlanSheetOrder(const TSheetOrderInput& in) {
    TSheetOrder out;
    const int32_t n = in.Pages, c = std::max(1, in.Copies), p = std::max(1, in.PerSheet);
    TSheetOrderInput input = in;
    input.Copies = c;
    input.PerSheet = p;
    if (n <= 0) return out;
    const bool bothChosen = in.TwoSided && in.Booklets;
    if (bothChosen) {
        Booklets(input, out);
        return out;
    }
    if (in.Duplex != 0) {
        // The device turns the sheets; collated copies are jobs of their own.
        if (in.Collate) {
            // In a single job, a copy of 3 pages would have the next copy's first page printed on
            // the back of its last sheet.
            for (int32_t copy = 0; copy < c; ++copy)
                out.Jobs.push_back({false, 0, 0, Positions(0, n)});
        } else {
            out.Jobs.emplace_back();
            AddPass(out.Jobs.back().Events, Positions(0, n), c, false);
        }
        return out;
    }
    if (in.TwoSided && p == 1 && n > 1) {
        ManualOnePerSide(input, out);
        return out;
    }
    // When all pages fit on one side (p >= n) there is no back to print, so that case goes on to
    // the plain job.
    if (in.TwoSided && p > 1 && p < n) {
        ManualSeveralPerSide(input, out);
        return out;
    }
    // Two-sided on one sheet side (a single page, or all pages in one side) needs no turn.
    out.Jobs.emplace_back();
    AddPass(out.Jobs.back().Events, Positions(0, n), c, in.TwoSided || in.Collate);
    return out;
}

// Lists the pages two by two, each two being one side of a folded sheet, front and back in turn.
// Eight pages in one booklet give 7 0, 1 6, 5 2, 3 4: the outermost sheet has the last and first
// page on its front and the second and seventh on its back. perSheet must be positive.
std::vector<int32_t> BookletPairList(int32_t pages, int32_t bookletSize, int32_t perSheet) {
    std::vector<int32_t> pairs;
    if (pages <= 0) return pairs;
    const int32_t k =
        bookletSize == UnlimitedBookletSize ? RoundUp(pages, 4) : std::max(4, bookletSize / 4 * 4);
    const int32_t count = (pages + k - 1) / k;
    for (int32_t b = 0; b < count; ++b) {
        const int32_t start = b * k;
        // The last booklet is only as large as its own pages need. With 10 pages and size 8, the
        // second booklet has 4 places, of which positions 10 and 11 do not exist.
        const int32_t size = b == count - 1 ? RoundUp(pages - start, 4) : k;
        for (int32_t i = 0; i < size / 2; ++i) {
            const int32_t outer = start + size - 1 - i, inner = start + i;
            pairs.push_back(i % 2 == 0 ? outer : inner);
            pairs.push_back(i % 2 == 0 ? inner : outer);
        }
    }
    // Missing pages are blanked only after the pairing, since the pairing computes with their
    // positions.
    for (int32_t& position : pairs)
        if (position >= pages) position = EmptyCell;
    // Filling up to both sides of a whole sheet lets callers divide by the cells per side, or per
    // sheet, without a remainder.
    while (pairs.size() % static_cast<size_t>(2 * perSheet) != 0)
        pairs.push_back(EmptyCell);
    return pairs;
}

// Spreads the pairs over sheets holding several folded sheets side by side, so that the stack can
// be cut into piles that follow one another. With 16 pages on a grid of 2 by 2 there are 2 slots
// and the stride is 8: the first side takes entries 0 1 and 8 9, its back takes 2 3 and 10 11.
std::vector<int32_t> BookletCells(int32_t pages, int32_t bookletSize, int32_t perSheet,
                                  int32_t columns) {
    const std::vector<int32_t> pairs = BookletPairList(pages, bookletSize, perSheet);
    const int32_t length = static_cast<int32_t>(pairs.size());
    const int32_t slots = std::max(1, perSheet / 2);
    const int32_t stride = RoundUp(std::max(4, RoundUp(pages, 4) / slots), 4);
    const int32_t perRow = std::max(1, columns / 2);
    auto entry = [&](int32_t at) {
        return at < length ? pairs[static_cast<size_t>(at)] : EmptyCell;
    };
    std::vector<int32_t> cells;
    // Sides with odd q are backs. With 4 columns and 8 cells a row has 2 slots, so a back takes
    // slots 1 0 3 2; this puts each pair behind its own front once the paper is turned.
    for (int32_t q = 0; q < length / perSheet; ++q)
        for (int32_t s = 0; s < slots; ++s) {
            // The back of a sheet shows the slots of each row mirrored.
            const int32_t k = q % 2 == 0 ? s : s - s % perRow + (perRow - 1 - s % perRow);
            cells.push_back(entry(2 * q + k * stride));
            cells.push_back(entry(2 * q + k * stride + 1));
        }
    return cells;
}

TSheetGrid ComputeSheetLayout(int32_t perSheet, TSize2 largestPage, TSize2 sheet) {
    static const std::vector<std::pair<int32_t, int32_t>> candidates[] = {
        {{1, 1}},         {{1, 2}, {2, 1}}, {{2, 2}},
        {{2, 3}, {3, 2}}, {{2, 4}, {4, 2}}, {{2, 8}, {4, 4}, {8, 2}}};
    // A count that is not in the table is laid out as one page per sheet.
    size_t index = 0;
    for (size_t i = 0; i < 6; ++i)
        if (PagesPerSheetCounts[i] == perSheet) index = i;
    TSheetGrid best;
    best.Scale = -1;
    const double shortSide = std::min(sheet.Width, sheet.Height);
    const double longSide = std::max(sheet.Width, sheet.Height);
    for (bool landscape : {false, true}) {
        const double w = landscape ? longSide : shortSide, h = landscape ? shortSide : longSide;
        for (const auto& [c, r] : candidates[index]) {
            const double scale = std::min(w / largestPage.Width / c, h / largestPage.Height / r);
            // Only a strictly larger scale replaces the best, so on a tie the earlier candidate
            // stays and the upright sheet is preferred.
            if (scale > best.Scale) best = {c, r, landscape, w, h, scale};
        }
    }
    return best;
}

// Shrinking by s about the centre frees extent * (1 - s) / 2 at each edge, and the formula makes
// that equal to the missing margin. With extent 10000, margin 100 and minimum 300 the scale is
// 9600 / 10000 = 0.96, which frees 200. The smallest scale so far is carried along.
double AccumulateMarginScale(double needed, double margin, double minimum, double extent) {
    if (margin >= minimum || extent <= 0) return needed;
    return std::min(needed, (extent + 2 * margin - 2 * minimum) / extent);
}

double NeededPageScale(const TPageGeometry& page, const TSheetGrid& grid, double minLeft,
                       double minTop, double minRight, double minBottom) {
    // The same fit of page to cell as in PlacePageInCell. The two must agree, or the margins would
    // be judged at a size the page is not printed at.
    const double f = std::min(grid.SheetWidth / grid.Columns / page.Width,
                              grid.SheetHeight / grid.Rows / page.Height);
    // The free space around the page in its cell counts towards the printer's border.
    const double freeX = (grid.SheetWidth / grid.Columns - f * page.Width) * 0.5;
    const double freeY = (grid.SheetHeight / grid.Rows - f * page.Height) * 0.5;
    double s = 1.0;
    s = AccumulateMarginScale(s, f * page.Left, minLeft - freeX, grid.SheetWidth);
    s = AccumulateMarginScale(s, f * page.Right, minRight - freeX, grid.SheetWidth);
    s = AccumulateMarginScale(s, f * page.Top, minTop - freeY, grid.SheetHeight);
    s = AccumulateMarginScale(s, f * page.Bottom, minBottom - freeY, grid.SheetHeight);
    // The floor keeps a very wide border from giving a zero or negative scale.
    return std::max(0.05, s);
}

// Cells are numbered along the rows, and each page is centred in its cell. On a 200 x 100 sheet
// with 2 columns, a 50 x 100 page in cell 1 and an extra scale of 0.9, the content starts at 10, 5
// and is 180 wide; the page's X is 10 + 90 + 22.5 = 122.5 and its Y is 5.
TCellPlacement PlacePageInCell(const TSheetGrid& grid, int32_t cell, TSize2 page,
                               double extraScale) {
    const int32_t cells = grid.Columns * grid.Rows;
    // Brings any cell number into the grid, negative ones too: with 4 cells, 5 becomes 1 and -1
    // becomes 3.
    const int32_t k = ((cell % cells) + cells) % cells;
    const int32_t column = k % grid.Columns, row = k / grid.Columns;
    const double e = extraScale;
    const double s = std::min(grid.SheetWidth / grid.Columns / page.Width,
                              grid.SheetHeight / grid.Rows / page.Height);
    const double wp = grid.SheetWidth * e, hp = grid.SheetHeight * e;
    TCellPlacement out;
    out.Scale = s * e;
    // The whole grid shrinks about the sheet's centre.
    out.ContentLeft = grid.SheetWidth * (1 - e) * 0.5;
    out.ContentTop = grid.SheetHeight * (1 - e) * 0.5;
    out.ContentRight = out.ContentLeft + wp;
    out.ContentBottom = out.ContentTop + hp;
    out.X = out.ContentLeft + wp * column / grid.Columns +
            (wp / grid.Columns - page.Width * out.Scale) * 0.5;
    out.Y =
        out.ContentTop + hp * row / grid.Rows + (hp / grid.Rows - page.Height * out.Scale) * 0.5;
    return out;
}

std::vector<TSegment> CutLineSegments(const TSheetGrid& grid, const TCellPlacement& content,
                                      bool withFrame) {
    std::vector<TSegment> out;
    const double l = content.ContentLeft, t = content.ContentTop;
    const double r = content.ContentRight, b = content.ContentBottom;
    // Between pairs of columns only: each pair is one folded sheet of the booklet.
    if (grid.Columns > 3)
        for (int32_t i = 1; i <= grid.Columns / 2 - 1; ++i) {
            // The column width is rounded before it is multiplied, which keeps the lines evenly
            // spaced. Four columns give one line in the middle; eight give lines after columns 2,
            // 4 and 6.
            const double x = l + 2 * i * std::round((r - l) / grid.Columns);
            out.push_back({x, t, x, b});
        }
    for (int32_t i = 1; i <= grid.Rows - 1; ++i) {
        const double y = t + i * std::round((b - t) / grid.Rows);
        out.push_back({l, y, r, y});
    }
    if (withFrame) {
        out.push_back({l, t, r, t});
        out.push_back({l, b, r, b});
        out.push_back({l, t, l, b});
        out.push_back({r, t, r, b});
    }
    return out;
}

// Expects both the papers and the wanted size with the short side first and in the same unit. When
// no paper is large enough, the wanted size itself comes back marked Exact, so that flag does not
// mean a listed paper matched.
TNearestPaper FindNearestPrinterPaper(const std::vector<std::pair<int32_t, int32_t>>& papers,
                                      int32_t width, int32_t height) {
    const std::pair<int32_t, int32_t>* best = nullptr;
    for (const auto& paper : papers) {
        // One unit of slack, so that a paper of the right size is not lost to rounding in the
        // conversion.
        if (paper.first < width - 1 || paper.second < height - 1) continue;
        // A paper replaces the best only when it is smaller both ways. Of two papers where one is
        // narrower and the other shorter, the one listed first stays.
        if (!best || (paper.first < best->first && paper.second < best->second)) best = &paper;
    }
    if (!best) return {width, height, true};
    return {best->first, best->second, false};
}

std::string MediaForPage(int32_t width, int32_t height) {
    switch (PageSizeToPaperCode(width, height)) {
    case 1:
        return "na_letter_8.5x11in";
    case 5:
        return "na_legal_8.5x14in";
    case 8:
        return "iso_a3_297x420mm";
    case 9:
        return "iso_a4_210x297mm";
    case 11:
        return "iso_a5_148x210mm";
    default:
        break;
    }
    // Twips to whole millimetres, where adding 7200, half the divisor, rounds to the nearest. A
    // page of 5760 x 8640 becomes "Custom.102x152mm". The short side goes first, so a turned page
    // asks for the same paper.
    const int32_t w = (std::min(width, height) * 254 + 7200) / 14400;
    const int32_t h = (std::max(width, height) * 254 + 7200) / 14400;
    return "Custom." + std::to_string(w) + "x" + std::to_string(h) + "mm";
}

// Decides which paper to ask for. The page's own size is used when the printer lists no papers,
// takes custom sizes, or has a paper within 5 twips of it; otherwise the nearest larger paper is
// taken, and the result is marked as not exact.
TPrinterPaperChoice ConfigurePrinterForPage(const TPrinterPaperList& printer, int32_t width,
                                            int32_t height) {
    const int32_t shortSide = std::min(width, height), longSide = std::max(width, height);
    const TPrinterPaperChoice exact{MediaForPage(shortSide, longSide), shortSide, longSide, true};
    if (printer.Papers.empty() || printer.CustomSizes) return exact;
    for (const auto& [w, h] : printer.Papers)
        if (std::abs(TenthsMmToTwips(w) - shortSide) < 5 &&
            std::abs(TenthsMmToTwips(h) - longSide) < 5)
            return exact;
    const TNearestPaper nearest = FindNearestPrinterPaper(
        printer.Papers, TwipsToTenthsMm(shortSide), TwipsToTenthsMm(longSide));
    // Here Exact means that nothing in the list can hold the page, so its own size is requested
    // after all.
    if (nearest.Exact) return exact;
    const int32_t w = TenthsMmToTwips(nearest.Width), h = TenthsMmToTwips(nearest.Height);
    return {MediaForPage(w, h), w, h, false};
}

// Manual two-sided jobs print one side at a time, so without a duplex printer the answer is
// one-sided even when twoSided is set. Binding 0 gives the long edge upright and the short edge in
// landscape; any other binding gives the reverse.
const char* SidesForJob(bool duplexPrinter, uint8_t binding, bool landscape, bool twoSided) {
    if (!duplexPrinter || !twoSided) return "one-sided";
    // Book binding turns on the long edge of a portrait page; tablets the other way.
    const bool longEdge = (binding == 0) != landscape;
    return longEdge ? "two-sided-long-edge" : "two-sided-short-edge";
}

// One digit per field, so each must stay below 10: Duplex 1, Binding 0 and Flags 2 give "102".
std::string EncodePrinterDuplexInfo(const TTwoSidedSettings& s) {
    return {static_cast<char>('0' + s.Duplex), static_cast<char>('0' + s.Binding),
            static_cast<char>('0' + s.Flags)};
}

TTwoSidedSettings DecodePrinterDuplexInfo(const std::string& text) {
    if (text.size() < 3) return {};
    // A character below '0' wraps to a large byte, so the range test below catches it as well.
    auto byte = [](char c) { return static_cast<uint8_t>(static_cast<unsigned char>(c) - '0'); };
    TTwoSidedSettings s{byte(text[0]), byte(text[1]), byte(text[2])};
    // A damaged setting reads as the defaults rather than as a stray printer type.
    if (s.Duplex > 1 || s.Binding > 1 || s.Flags > 3) return {};
    return s;
}

// The list is kept flat, with names at even indexes and each name's settings right after it:
// "A||100||B||012" becomes four lines.
void TTwoSidedPrinterList::Load(const std::string& optionText) {
    lines_.clear();
    size_t from = 0;
    if (optionText.empty()) return;
    while (true) {
        const size_t at = optionText.find("||", from);
        lines_.push_back(optionText.substr(from, at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    // A last name without settings is dropped, so every name has a line after it for Find to read.
    if (lines_.size() % 2 == 1) lines_.pop_back();
}

std::string TTwoSidedPrinterList::Save() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += "||";
        out += lines_[i];
    }
    return out;
}

// Returns the index of the name's line in lines_, not a count of printers. Moving by two keeps a
// settings line from being taken for a name, and letter case is ignored.
int32_t TTwoSidedPrinterList::IndexOf(const std::string& printer) const {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(printer);
    for (size_t i = 0; i + 1 < lines_.size(); i += 2)
        if (lower(lines_[i]) == wanted) return static_cast<int32_t>(i);
    return -1;
}

// No value means the printer is not in the list; a listed printer with damaged settings gives the
// defaults instead.
std::optional<TTwoSidedSettings> TTwoSidedPrinterList::Find(const std::string& printer) const {
    const int32_t i = IndexOf(printer);
    if (i < 0) return std::nullopt;
    return DecodePrinterDuplexInfo(lines_[static_cast<size_t>(i) + 1]);
}

// Removes each entry of that name, in whatever letter case, before adding the new one, so a
// printer appears once. The search starts over after an erase because the indexes have moved. The
// new entry goes to the front, which puts the printer set last at the top.
void TTwoSidedPrinterList::Put(const std::string& printer, const TTwoSidedSettings& settings) {
    for (int32_t i = IndexOf(printer); i >= 0; i = IndexOf(printer))
        lines_.erase(lines_.begin() + i, lines_.begin() + i + 2);
    lines_.insert(lines_.begin(), {printer, EncodePrinterDuplexInfo(settings)});
}

// Any step other than 0 is the turning of the stack. Only the lowest bit of the flags chooses the
// side to face up; the order of the pages uses the two lowest bits together.
std::string TwoSidedStepText(uint8_t step, int32_t sheets, uint8_t printerFlags) {
    char buffer[400];
    if (step == 0) {
        std::snprintf(buffer, sizeof buffer,
                      "Please place %d blank paper sheet(s) in the input tray of your printer, "
                      "then click OK.",
                      sheets);
        return buffer;
    }
    const char* side = (printerFlags & 1) ? "UP" : "DOWN";
    if (sheets == 1)
        std::snprintf(buffer, sizeof buffer,
                      "When printing of the first side is complete, please move the sheet of "
                      "paper back into the input tray with the blank side facing %s, then "
                      "click OK.",
                      side);
    else
        std::snprintf(buffer, sizeof buffer,
                      "When printing of the %d page(s) is complete, please move the stack of "
                      "printed pages back into the input tray with the blank side facing %s, "
                      "then click OK.",
                      sheets, side);
    return buffer;
}

} // namespace vel
