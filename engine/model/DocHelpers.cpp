/*
 * Holds the shared rules for colours, tolerances, ruler snapping, border conflicts and the fitting
 * of table columns. The functions keep no state of their own; ReadableTextColor and
 * SnapRulerPosition also depend on the user's settings. The 4-twip tolerance of EqualWithTolerance
 * is used by SnapToNearValue and by FitTableColumns, where it stops edges from drifting through
 * repeated rounding.
 */
#include "engine/model/DocHelpers.h"

#include "engine/model/TableRow.h"

#include "core/Settings.h"
#include "core/Units.h"
#include "engine/model/Document.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "ui/ColorManager.h"
#include "ui/DrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vel {

uint32_t ReadableTextColor(uint32_t color, uint32_t background) {
    // The page colour can itself be automatic, so the test is made again after this substitution.
    if (background == kAutomaticColor && Options().SmrtClrs && ColorManager())
        background = ColorManager()->Current()[crPageBackground];
    if (background == kAutomaticColor) return color;
    return AdjustColorForBackground(color, background);
}

int32_t CompareWithTolerance(int32_t a, int32_t b) {
    int64_t d = static_cast<int64_t>(a) - b;
    return std::llabs(d) <= 3 ? 0 : static_cast<int32_t>(d);
}

bool EqualWithTolerance(int32_t a, int32_t b) {
    // The difference is taken in 64 bits, so extreme values such as the undefined marker do not
    // overflow.
    return std::llabs(static_cast<int64_t>(a) - b) < 4;
}

int32_t SnapToNearValue(int32_t value, const std::vector<int32_t>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (EqualWithTolerance(*it, value)) return *it;
    return value;
}

int32_t SnapRulerPosition(int32_t value, int32_t own, const std::vector<int32_t>* list,
                          bool altHeld) {
    if (altHeld) return value;
    // Twips of one grid step of each unit; the grid point is a whole number of steps.
    double step = 1440.0 / 2.54 / 8; // centimetres
    switch (MeasurementUnit()) {
    case muCm:
        break;
    case muInch:
        step = 1440.0 / 16;
        break;
    case muPoint:
        step = 60;
        break;
    case muPica:
        step = 120;
        break;
    default:
        step = 1440.0 / 25.4;
        break;
    }
    // Rounds to a whole number of steps first and to twips last, so fractional steps do not add up
    // errors. In inches the step is 90, and a value of 130 gives the grid point 90.
    const int64_t grid = std::llround(std::round(static_cast<double>(value) / step) * step);
    int64_t best = grid;
    // An element position may be up to 96 twips away and still beat a closer grid point: for value
    // 130, an own position of 200 is 70 away and wins over the grid point 40 away. The strict
    // comparison below lets the first of equally near candidates stand, so the order of the calls
    // decides ties.
    int64_t nearest = std::max<int64_t>(96, std::llabs(grid - value));
    auto consider = [&](int32_t candidate) {
        if (candidate == static_cast<int32_t>(0x80000000)) return;
        const int64_t distance = std::llabs(int64_t{candidate} - value);
        if (distance < nearest) {
            nearest = distance;
            best = candidate;
        }
    };
    consider(own);
    if (list)
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            consider(*it);
    // The smallest result is one above INT32_MIN, because that value itself means undefined.
    return static_cast<int32_t>(std::clamp<int64_t>(best, INT32_MIN + 1, INT32_MAX));
}

int32_t CompareBorders(const TBorderRec& a, const TBorderRec& b, uint8_t priorityA,
                       uint8_t priorityB) {
    constexpr int32_t undefined = INT32_MIN;
    // A defined border beats an undefined one, and two undefined ones are equal.
    if (a.Style == undefined || b.Style == undefined) {
        if (a.Style == b.Style) return 0;
        return a.Style != undefined ? 1 : -1;
    }
    // Borders of one style are told apart by width first, then by priority when both sides give
    // one, and by colour last, where the larger value wins.
    if (a.Style == b.Style) {
        if (a.Style == 255) return 0;
        if (a.Width != b.Width) return a.Width > b.Width ? 1 : -1;
        if (priorityA != 255 && priorityB != 255 && priorityA != priorityB)
            return priorityA == 0 ? 1 : -1;
        if (a.Color == b.Color) return 0;
        auto value = [](int32_t c) -> int64_t {
            uint32_t u = static_cast<uint32_t>(c);
            return u == 0xFF000000u ? int64_t{-1} : int64_t{u}; // automatic counts as -1
        };
        return value(a.Color) > value(b.Color) ? 1 : -1;
    }
    return a.Style == 1 ? 1 : -1;
}

int32_t CompareByFirstField(const int32_t* a, const int32_t* b) {
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

void FitTableColumns(const std::vector<TTableRow*>& rows, int32_t width, bool keepWidths) {
    for (TTableRow* row : rows) {
        const int32_t count = row->CellCountClamped();
        bool undefined = false;
        // One undefined edge is enough to lay out the whole row anew, since the cells share a
        // single width.
        for (int32_t i = 0; i < count; ++i)
            undefined |= row->Format.Cells[static_cast<size_t>(i)].RightEdge == UNDEFINED_VALUE;
        if (!undefined) continue;
        // Each edge is computed from the row's left edge and not from the previous cell, so
        // rounding does not build up and the last edge lands exactly on the width. Three cells in
        // 9000 twips end at 3000, 6000 and 9000.
        for (int32_t i = 0; i < count; ++i)
            row->Format.Cells[static_cast<size_t>(i)].RightEdge =
                row->Format.LeftEdge + MulDiv(width, i + 1, count);
        row->LayoutWidth = width;
        row->AppliedPreferredWidth = width;
    }
    const int32_t preferred = rows.empty() ? 0 : rows.front()->Format.PreferredWidth;
    if (!keepWidths && preferred > 0) {
        // 5000 stands for the full width, so a preferred width of 2500 on 9000 twips gives a
        // target of 4500.
        const int32_t target = MulDiv(width, preferred, 5000);
        // b becomes the leftmost edge of the table and c its extent from there to the rightmost
        // edge. Both are measured before any row changes, so the rows are scaled about the same
        // point by the same factor and stay aligned.
        int32_t b = INT32_MAX, c = 0;
        for (const TTableRow* row : rows)
            b = std::min(b, row->Format.LeftEdge);
        for (const TTableRow* row : rows) {
            const int32_t count = row->CellCountClamped();
            if (count > 0)
                c = std::max(c, row->Format.Cells[static_cast<size_t>(count - 1)].RightEdge - b);
        }
        for (TTableRow* row : rows) {
            // A row already scaled to this target is skipped, so a repeated call does not scale it
            // again.
            if (c <= 0 || row->Format.PreferredWidth <= 0 || row->AppliedPreferredWidth == target)
                continue;
            // Edges move only by 4 twips or more, so rounding never shifts them back and forth.
            auto scale = [&](int32_t& e) {
                // With b at 0, c at 9000 and a target of 4500, an edge at 3000 moves to 1500.
                const int32_t scaled = b + MulDiv(e - b, target, c);
                if (!EqualWithTolerance(scaled, e)) e = scaled;
            };
            scale(row->Format.LeftEdge);
            for (int32_t i = 0; i < row->CellCountClamped(); ++i)
                scale(row->Format.Cells[static_cast<size_t>(i)].RightEdge);
            row->AppliedPreferredWidth = target;
        }
    }
    for (TTableRow* row : rows) {
        row->LayoutWidth = width;
        row->Dirty = 0;
    }
}

bool InTable(const TDoc& doc, int32_t paragraph) {
    const TPar* p = doc.GetParagraph(paragraph);
    return p && p->Format[paInTable] != 0;
}

} // namespace vel
