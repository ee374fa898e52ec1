#pragma once
// What the table dialogs decide: the request of "Insert Table" and "Convert Text to Table",
// the column and row counts the conversion proposes for a separator, the separator a choice
// of buttons stands for, and whether splitting the selected cells would pass the 63-cell
// limit of a row.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TDoc;

struct TInsertTableRequest {
    uint8_t Mode = 0; // 0 insert a table, 1 convert the selected text
    int32_t Columns = 5;
    int32_t Rows = 5;
    int32_t Separator = 2; // mode 1: 2 paragraphs, 9 tabs, 44 commas, or a character
    // "Default Properties" is off in the default table document itself; its "Restore" item
    // needs the file.
    bool DefaultPropertiesEnabled = true;
    bool RestoreEnabled = false;
    // Deletes the default table file after the user agreed; true when it is gone.
    std::function<bool()> RestoreDefault;
    // Answer: the dialog was closed through "Default Properties | Edit".
    bool EditDefaultTable = false;
};

extern const char* const RestoreDefaultTableQuestion;

// The separator kinds of the conversion dialogs' buttons.
enum TSeparatorChoice : uint8_t { scParagraphs = 0, scTabs, scCommas, scOther };

// The separator code for a choice: 2, 9, 44, or the first character of the Other box (2 when
// the box is empty).
int32_t SeparatorOf(uint8_t choice, const std::string& other);
// The button a remembered table-to-text separator stands for, and the Other box's text.
uint8_t ChoiceOfSeparator(int32_t separator, std::string& other);

// Mode 1: the paragraphs the selection reaches into.
int32_t SelectedParagraphCount(const TDoc& doc);
// Columns for a separator: 1 with paragraph marks, else the fewest separators of a selected
// paragraph plus one, at most 63.
int32_t ColumnsForSeparator(const TDoc& doc, int32_t separator);
// Rows for a column count: the paragraphs over the columns, rounded up, with paragraph marks;
// the paragraph count with any other separator.
int32_t RowsForColumns(const TDoc& doc, int32_t columns, int32_t separator);

// A row of the selected cells would reach 64 cells when each of its selected cells becomes
// `columns` cells.
bool SplitPassesColumnLimit(const TDoc& doc, int32_t columns);

} // namespace vel
