/*
 * Supplies a section's default settings, keeps page sizes and margins usable, and works out where
 * columns lie. HasEqualColumns decides, for both GetColumnGeometry and FitColumnWidths, whether
 * the text width is divided evenly or the stored widths count. Both take the text width from the
 * page setup's own word, which ClampPageSetup leaves alone, so it has to be brought up to date
 * after a change of width or margins.
 */
#include "engine/model/Section.h"

#include "core/Units.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

// Clears the whole byte, then sets its lowest bit: turning on byte 2 clears 0x00FF0000 and sets
// 0x00010000. The byte must be 0 to 3; unsigned arithmetic keeps the top byte clear of the sign.
void TPageSetup::SetFlagByte(int byte, bool on) {
    uint32_t mask = 0xFFu << (8 * byte);
    uint32_t flags = static_cast<uint32_t>(W[psFlags]) & ~mask;
    if (on) flags |= 1u << (8 * byte);
    W[psFlags] = static_cast<int32_t>(flags);
}

void InitPageSetup(TPageSetup& out) {
    out = TPageSetup{};
    out[psWidth] = 12240;
    out[psHeight] = 15840;
    out[psLeft] = 1800;
    out[psRight] = 1800;
    out[psTop] = 1440;
    out[psBottom] = 1440;
    out[psHeaderDistance] = 720;
    out[psFooterDistance] = 720;
    // Must agree with the words above: 12240 - 1800 - 1800 = 8640.
    out[psTextWidth] = 8640;
}

void TSection::SetDefaults() {
    Format = TSectionFormat{};
    Format[sfBreakType] = 1;
    Format[sfColumnCount] = 1;
    Format[sfEqualColumns] = 1;
    Format[sfColumnGap] = 720;
    InitPageSetup(PageSetup);
    PageNumberFormat = 0;
    FirstPageNumber = -1;
    // In member order: position, number format, start number, restart. The format codes are those
    // of TNoteSettings, not those of PageNumberFormat.
    Footnotes = {1, 0, 1, 0};
    Endnotes = {3, 2, 1, 0};
}

void TSection::AssignFormat(const TSection& other) {
    Format = other.Format;
    PageSetup = other.PageSetup;
    PageNumberFormat = other.PageNumberFormat;
    FirstPageNumber = other.FirstPageNumber;
    Footnotes = other.Footnotes;
    Endnotes = other.Endnotes;
}

// Looks only at the end of the range, not its start. When both end in the same paragraph, the
// range must reach that paragraph's last character.
bool TSection::EndsInRange(const TDocRange& range) const {
    if (LastParagraph < range.End.Par) return true;
    if (LastParagraph != range.End.Par || !OwnerDocument()) return false;
    const TPar* par = OwnerDocument()->GetParagraph(LastParagraph);
    return par && range.End.Offset == par->CharCount();
}

// The columns are this section's own; only the page setup comes from the group start, or from this
// section when there is none.
int32_t TSection::GetColumnGeometry(int32_t column, int32_t out[5]) const {
    const TSection* start =
        OwnerDocument() ? OwnerDocument()->GetSectionGroupStart(FirstParagraph) : this;
    return vel::GetColumnGeometry(Format, (start ? start : this)->PageSetup, column, out);
}

// The order matters: each margin is limited by the size already clamped, and right and bottom by
// the margin before them. With width 1440, left 2000 and right 500, left becomes 1260 and right 0,
// leaving 180 of text.
void ClampPageSetup(TPageSetup& s) {
    s[psWidth] = std::clamp(s[psWidth], 1440, 31680);
    s[psHeight] = std::clamp(s[psHeight], 1440, 31680);
    s[psLeft] = std::clamp(s[psLeft], 0, s[psWidth] - 180);
    s[psRight] = std::clamp(s[psRight], 0, s[psWidth] - s[psLeft] - 180);
    s[psTop] = std::clamp(s[psTop], 0, s[psHeight] - 180);
    s[psBottom] = std::clamp(s[psBottom], 0, s[psHeight] - s[psTop] - 180);
    int32_t limit = MulDiv(s[psHeight], 40, 100);
    s[psHeaderDistance] = std::clamp(s[psHeaderDistance], 0, limit);
    s[psFooterDistance] = std::clamp(s[psFooterDistance], 0, limit);
}

namespace {

// No page is wider than this, so no text width, column or gap is either: settings read
// from a file are taken within it, which keeps every sum of the 64 columns in range.
constexpr int32_t kMaxColumnTwips = 31680;

int32_t ColumnSetting(int32_t twips) {
    return std::clamp(twips, 0, kMaxColumnTwips);
}

} // namespace

bool HasEqualColumns(const TSectionFormat& format) {
    if (format[sfEqualColumns] != 0) return true;
    const int32_t n = std::clamp(format[sfColumnCount], 1, MAX_COLUMNS);
    // Own widths that are all zero or negative count as equal columns.
    for (int32_t k = 0; k < n; ++k)
        if (format.Column(k, clWidth) > 0) return false;
    return true;
}

// A column number out of range gives the nearest column; the format itself is not changed.
int32_t GetColumnGeometry(const TSectionFormat& format, const TPageSetup& setup, int32_t column,
                          int32_t out[5]) {
    const int32_t n = std::clamp(format[sfColumnCount], 1, MAX_COLUMNS);
    const int32_t i = std::clamp(column, 0, n - 1);
    const int32_t text = ColumnSetting(setup[psTextWidth]);
    int32_t x = 0, width = 0, gap = 0, left = 0;
    // All gaps together get at most seven tenths of the text width. Two columns in 8640 with a gap
    // of 720 are (8640 - 720) / 2 = 3960 wide; the second starts at 4680, and the boundary between
    // them is 4320 from either side.
    if (HasEqualColumns(format)) {
        // One column has no gap to divide; it spans the text width.
        gap = n > 1 ? std::min(ColumnSetting(format[sfColumnGap]), text * 7 / 10 / (n - 1)) : 0;
        width = std::max(0, (text - gap * (n - 1)) / n);
        x = i * (gap + width);
        left = i > 0 ? x - gap / 2 : x;
    } else {
        for (int32_t k = 0; k < i; ++k)
            x += ColumnSetting(format.Column(k, clWidth)) + ColumnSetting(format.Column(k, clGap));
        width = ColumnSetting(format.Column(i, clWidth));
        gap = ColumnSetting(format.Column(i, clGap));
        left = i > 0 ? x - ColumnSetting(format.Column(i - 1, clGap)) / 2 : x;
    }
    int32_t right = x + width;
    if (i < n - 1) right += gap / 2; // boundaries lie halfway into the gaps
    out[clX] = x;
    out[clWidth] = width;
    out[clGap] = gap;
    out[clLeftBoundary] = left;
    out[clRightBoundary] = right;
    return width;
}

void FitColumnWidths(TSectionFormat& format, const TPageSetup& setup) {
    const int32_t n = std::clamp(format[sfColumnCount], 1, MAX_COLUMNS);
    if (n == 1 || HasEqualColumns(format)) return;
    for (int32_t k = 0; k < n; ++k) {
        format.Column(k, clWidth) = ColumnSetting(format.Column(k, clWidth));
        format.Column(k, clGap) = ColumnSetting(format.Column(k, clGap));
    }
    // A column a file gave no width (beside others that have one) is as wide as they are on
    // average: a column of no width shows nothing, and no other format holds one.
    int64_t given = 0, count = 0;
    for (int32_t k = 0; k < n; ++k)
        if (format.Column(k, clWidth) > 0) {
            given += format.Column(k, clWidth);
            ++count;
        }
    // Widths 2000, 0 and 4000 become 2000, 3000 and 4000 before scaling.
    if (count > 0 && count < n)
        for (int32_t k = 0; k < n; ++k)
            if (format.Column(k, clWidth) <= 0)
                format.Column(k, clWidth) = ColumnSetting(static_cast<int32_t>(given / count));
    int32_t widths = 0, gaps = 0;
    for (int32_t k = 0; k < n; ++k) {
        widths += format.Column(k, clWidth);
        if (k < n - 1) gaps += format.Column(k, clGap);
    }
    const int32_t text = ColumnSetting(setup[psTextWidth]);
    if (widths + gaps == text || widths <= 0) return;
    // Gaps wider than the text leave the columns no room, not less than none.
    const int32_t room = std::max(0, text - gaps);
    // Widths 3000 and 5000 with a gap of 720 in 8640 have room for 7920 and become 2970 and 4950.
    // Each is rounded by itself, so the sum can miss the room by a few twips.
    for (int32_t k = 0; k < n; ++k)
        format.Column(k, clWidth) = MulDiv(format.Column(k, clWidth), room, widths);
}

// Own widths are compared only up to the column count; leftover entries, the computed words and
// the line between columns play no part.
bool ColumnLayoutsEqual(const TSectionFormat& a, const TSectionFormat& b) {
    if (a[sfColumnCount] != b[sfColumnCount] || a[sfEqualColumns] != b[sfEqualColumns] ||
        a[sfColumnGap] != b[sfColumnGap])
        return false;
    if (a[sfEqualColumns] != 0) return true;
    const int32_t n = std::clamp(a[sfColumnCount], 1, MAX_COLUMNS);
    for (int32_t k = 0; k < n; ++k)
        if (a.Column(k, clWidth) != b.Column(k, clWidth) ||
            a.Column(k, clGap) != b.Column(k, clGap))
            return false;
    return true;
}

} // namespace vel
