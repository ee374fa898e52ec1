/*
 * Keeps one shared table of column layouts and writes explicit column widths into section formats.
 * The table is built on the first call of ColumnPresets; the widths of the two uneven layouts
 * depend on the page, so ComputeColumnPresets has to run again when the text width changes.
 * EqualizeColumns works on the caller's format and does not touch the table.
 */
#include "engine/model/ColumnLayouts.h"

#include <algorithm>

namespace vel {

namespace {

std::array<TSectionFormat, COLUMN_PRESETS> MakePresets() {
    std::array<TSectionFormat, COLUMN_PRESETS> presets{};
    for (int32_t i = cpOne; i <= cpSix; ++i) {
        // The count follows from the index, so reordering these enumerators would change the
        // layouts.
        presets[static_cast<size_t>(i)][sfColumnCount] = i + 1;
        presets[static_cast<size_t>(i)][sfEqualColumns] = 1;
        presets[static_cast<size_t>(i)][sfColumnGap] = kPresetColumnSpacing;
    }
    for (int32_t i : {cpLeft, cpRight}) {
        TSectionFormat& f = presets[static_cast<size_t>(i)];
        f[sfColumnCount] = 2;
        f[sfEqualColumns] = 0;
        f[sfColumnGap] = kPresetColumnSpacing;
    }
    return presets;
}

} // namespace

std::array<TSectionFormat, COLUMN_PRESETS>& ColumnPresets() {
    static std::array<TSectionFormat, COLUMN_PRESETS> presets = MakePresets();
    return presets;
}

void ComputeColumnPresets(const TPageSetup& setup) {
    // Text narrower than the gap leaves a room of 0, not a negative width. Division rounds down: a
    // room of 10 gives 3 and 6.
    const int64_t room = std::max<int64_t>(0, int64_t{setup[psTextWidth]} - kPresetColumnSpacing);
    const auto narrow = static_cast<int32_t>(room / 3);
    const auto wide = static_cast<int32_t>(room * 2 / 3);
    auto set = [](TSectionFormat& f, int32_t first, int32_t second) {
        f.Column(0, clWidth) = first;
        f.Column(0, clGap) = kPresetColumnSpacing;
        f.Column(1, clWidth) = second;
        f.Column(1, clGap) = 0;
    };
    set(ColumnPresets()[cpLeft], narrow, wide);
    set(ColumnPresets()[cpRight], wide, narrow);
}

void EqualizeColumns(TSectionFormat& format, const TPageSetup& setup) {
    const int32_t count = format[sfColumnCount];
    if (count < 2 || count > MAX_COLUMNS) return;
    const int32_t equal = format[sfEqualColumns];
    // Switched on only while GetColumnGeometry runs; the caller's flag is put back after the loop.
    format[sfEqualColumns] = 1;
    for (int32_t c = 0; c < count; ++c) {
        int32_t geometry[5] = {};
        GetColumnGeometry(format, setup, c, geometry);
        format.Column(c, clWidth) = geometry[clWidth];
        format.Column(c, clGap) = geometry[clGap];
    }
    format[sfEqualColumns] = equal;
}

} // namespace vel
