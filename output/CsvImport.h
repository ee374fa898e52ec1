#pragma once
// Importing addresses from CSV files (as e-mail programs export them) into address books.
//
// The reader follows RFC 4180: fields may be quoted, a quote inside a quoted field is
// doubled, and separators and line breaks inside quotes belong to the field. The separator is
// the one of ",", ";" and tab that splits the header line into the most fields (the first of
// them on a tie). Text is UTF-8 (with or without a byte-order mark), UTF-16 with a mark, or
// else the user's code page. Records that hold nothing are dropped. A file is accepted when
// its header has at least two fields, or one field followed by a separator, and at least one
// record follows.
//
// The template says which columns make an address and on which of six lines each goes: its
// items are column names, its digits one line number ('0'..'5') per item, never decreasing.

#include "output/AddressBook.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct TCsvTable {
    std::vector<std::string> Columns;              // UTF-8
    std::vector<std::vector<std::string>> Records; // may be shorter than Columns
    char Separator = ',';
};

// The file's bytes as UTF-8 text; empty, with stopped set, when the step stopped it.
std::string DecodeCsvText(std::string_view bytes, const TAddressStep& step = {},
                          bool* stopped = nullptr);
// The fields of one record starting at pos (moved past its line end); false at the end.
bool ReadCsvRecord(std::string_view text, size_t& pos, char separator,
                   std::vector<std::string>& fields, bool& endsWithSeparator);
// ",", ";" or '\t'; 0 when the header line splits with none of them.
char DetectCsvSeparator(std::string_view text);
// False when the file is refused (see above), or the step stopped the reading (the table is
// then empty).
bool ReadCsv(std::string_view bytes, TCsvTable& table, const TAddressStep& step = {});

inline constexpr int32_t CsvTemplateLines = 6;

struct TCsvTemplate {
    std::vector<std::string> Items;
    std::string Digits; // one '0'..'5' per item
    bool operator==(const TCsvTemplate&) const = default;
};

// The template of the e-mail programs' English or French export, else none.
TCsvTemplate DefaultCsvTemplate(const std::vector<std::string>& columns);
// The stored template when all its names are columns (its digits repaired), else the default.
TCsvTemplate InitialCsvTemplate(const std::vector<std::string>& columns,
                                const std::vector<std::string>& storedNames,
                                const std::string& storedDigits);
// Digits one per item, in '0'..'5' and not decreasing; otherwise '0' + min(5, i / 2).
std::string RepairCsvDigits(size_t items, const std::string& digits);
// The template after a tick: the ticked columns in column order, spread over the lines (the
// last item one line below its predecessor, but never below the sixth line).
TCsvTemplate TickedCsvTemplate(const std::vector<std::string>& tickedInColumnOrder);

// The value of a template item in a record ("" when the column or field is missing).
std::string CsvValue(const TCsvTable& table, size_t record, const std::string& item);
// The address of a record under the template: lines joined by CR LF, empty values leave
// no line, a template line without items between two items is a line of one space.
std::string BuildCsvAddress(const TCsvTable& table, size_t record, const TCsvTemplate& tmpl);
// Which records are imported: with four items or more, records holding nothing but the
// first item are skipped, unless every record is like that.
// Empty when the step stopped it.
std::vector<bool> ScreenCsvRecords(const TCsvTable& table, const TCsvTemplate& tmpl,
                                   const TAddressStep& step = {});
// The entries of the imported records: the title is the address's first line, or
// "Address %d" (the record's number) for a one-line address. Entries over the limits are
// cut; cutCount receives how many. Nothing when the step stopped it (stopped is set then).
TEnvAddressList MakeCsvAddresses(const TCsvTable& table, const TCsvTemplate& tmpl,
                                 int32_t* cutCount = nullptr, const TAddressStep& step = {},
                                 bool* stopped = nullptr);

// Moves an item to a line, after k of that line's other items (k counts the items before the
// drop point, the dragged one included when it lies there); the lines then start at 0.
void DropCsvTemplateItem(TCsvTemplate& tmpl, size_t item, int32_t targetLine, int32_t k);

// Where items are drawn: pixels, with the text's line height h.
struct TCsvItemRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
std::vector<TCsvItemRect> LayoutCsvTemplate(const TCsvTemplate& tmpl,
                                            const std::vector<int32_t>& textWidths, int32_t h);
// The drop target under the pointer (x already includes the scroll position): the line and
// the number of that line's items whose centre lies at or left of x.
struct TCsvDropTarget {
    int32_t Line = 0, Count = 0;
};
TCsvDropTarget CsvDropTargetAt(const TCsvTemplate& tmpl, const std::vector<TCsvItemRect>& rects,
                               int32_t x, int32_t y, int32_t h);

// The settings "CSVNames" and "CSVTemplate".
void StoreCsvTemplate(const TCsvTemplate& tmpl);

} // namespace vel
