/*
 * Translates between the separator buttons and separator codes, and derives the table size the
 * conversion proposes from per-paragraph separator counts of the selection. The row count follows
 * from the column count only for paragraph marks. Nothing is kept between calls, and the document
 * is only read.
 */
#include "dialogs/TableDialogs.h"

#include "engine/model/Document.h"
#include "engine/model/TableRow.h"
#include "engine/ops/TableConvert.h"

#include <algorithm>
#include <map>

namespace vel {

const char* const RestoreDefaultTableQuestion =
    "Do you want to revert to the built-in default properties for new tables?";

int32_t SeparatorOf(uint8_t choice, const std::string& other) {
    switch (choice) {
    case scTabs:
        return kSeparatorTab;
    case scCommas:
        return kSeparatorComma;
    case scOther:
        // The cast keeps a character above 127 from turning negative where char is signed.
        return other.empty() ? kSeparatorParagraphs : static_cast<uint8_t>(other[0]);
    default:
        return kSeparatorParagraphs;
    }
}

uint8_t ChoiceOfSeparator(int32_t separator, std::string& other) {
    // Codes below 32 cannot be shown in the box, so it gets "-" and the choice falls to paragraphs
    // or tabs.
    const bool own = separator >= 32 && separator != kSeparatorComma;
    other.assign(1, own ? static_cast<char>(separator) : '-');
    if (separator == kSeparatorParagraphs) return scParagraphs;
    if (separator == kSeparatorComma) return scCommas;
    return own ? scOther : scTabs;
}

int32_t SelectedParagraphCount(const TDoc& doc) {
    return static_cast<int32_t>(CountSeparators(doc, kSeparatorTab).size());
}

int32_t ColumnsForSeparator(const TDoc& doc, int32_t separator) {
    if (separator == kSeparatorParagraphs) return 1;
    const std::vector<int32_t> counts = CountSeparators(doc, separator);
    if (counts.empty()) return 1;
    // Counts of 3, 1 and 2 separators propose 2 columns.
    return std::min(*std::min_element(counts.begin(), counts.end()) + 1, MAX_ROW_CELLS);
}

int32_t RowsForColumns(const TDoc& doc, int32_t columns, int32_t separator) {
    const int32_t paragraphs = SelectedParagraphCount(doc);
    if (separator != kSeparatorParagraphs || columns <= 0) return paragraphs;
    // 7 paragraphs in 3 columns give (7 + 2) / 3 = 3 rows.
    return (paragraphs + columns - 1) / columns;
}

bool SplitPassesColumnLimit(const TDoc& doc, int32_t columns) {
    if (columns < 2) return false;
    // Each row starts at its full cell count and gains columns - 1 per selected cell: 60 cells
    // with 2 of them split in 3 make 64.
    std::map<const TTableRow*, int32_t> cells;
    for (int32_t p : doc.GetSelectedCellStarts()) {
        if (doc.IsRowEndParagraph(p)) continue;
        if (const TTableRow* row = doc.GetTableRow(p)) {
            auto [it, added] = cells.try_emplace(row, row->Format.CellCount);
            it->second += columns - 1;
        }
    }
    return std::any_of(cells.begin(), cells.end(),
                       [](const auto& entry) { return entry.second > MAX_ROW_CELLS; });
}

} // namespace vel
