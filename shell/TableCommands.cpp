/*
 * Carries out the table menu's commands by turning a command id into one operation on the
 * document. The handlers added by RegisterTableCommands lead to RunTableCommand, which picks a
 * function here, and that one checks the selection, asks a dialog if it needs an answer, and hands
 * an operation code with its values to the document. Dialog answers are kept in Options().Internal
 * once confirmed, so the next opening starts from them. Row formatting goes through copies of the
 * row formats, which the operation receives beside the row pointers. The default table document is
 * handled apart, through the document dispatcher.
 */
#include "shell/TableCommands.h"

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TableConvert.h"
#include "engine/ops/TableEdit.h"
#include "engine/ops/TableFormat.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

namespace vel {

const char* const MultipleFragmentsMessage =
    "Currently, a number of non-contiguous fragments are selected in this document. This "
    "operation cannot be applied to such a multiple selection.\r\rPlease, select a single "
    "fragment and try again.";
const char* const ComplexFieldsMessage =
    "This operation cannot be applied to a selection containing complex bookmarks and fields.";
const char* const DefaultTableHintMessage =
    "Use the \"Table | Table Properties...\" menu command to specify the desired default "
    "properties (borders, margins, align, shading, etc) for new tables.\r\rChoose the \"File | "
    "Save\" menu command to save changes to the default table properties.";

namespace {

// Remembered choices of the Insert Cells and Delete Cells dialogs (options flag word).
constexpr int32_t kShiftCellsDownBit = 1 << 14;
// The two bits are distinct (8192 here, 16384 above), so storing one dialog's choice in the shared
// flag word leaves the other's alone.
constexpr int32_t kShiftCellsLeftBit = 1 << 13;
// The view flag of the table gridlines.
constexpr uint16_t kGridLinesViewFlag = 0x04;

TTableDialogService defaultService;
// While this slot holds no service, TableDialogs falls back to defaultService.
THookSlot<TTableDialogService*> installedService("SetTableDialogService");

void UpdateUI() {
    EditorHost().UpdateUI();
}

TPerformResult Perform(TDoc& doc, uint8_t type, const TOpParams& params = {}) {
    return doc.Perform(type, params);
}

// ---- Insert Table / Convert Text to Table ----

bool SelectionIsOneFragment(const TDoc& doc) {
    if (!doc.HasSelection()) return true;
    // Normalize runs on a copy, so counting the fragments leaves the document's own selection as
    // the user made it.
    TCompoundFragment copy(*doc.Selection);
    copy.Normalize();
    return copy.GetCount() <= 1;
}

// Both refusals come before the dialog, so the user is not asked for a size that could not be
// used. The field test reads fragment 0 only, which is enough because the test before it has let
// through one fragment at most.
void InsertTableCommand(TDoc& doc) {
    if (!SelectionIsOneFragment(doc)) {
        ShowInfoMessage(MultipleFragmentsMessage);
        return;
    }
    if (doc.HasSelection() && doc.RangeCrossesMultiParagraphField(doc.Selection->GetItem(0))) {
        ShowInfoMessage(ComplexFieldsMessage);
        return;
    }
    TInternalOptions& remembered = Options().Internal;
    TInsertTableRequest request;
    // Mode 1 converts the selected text, mode 0 inserts an empty table; the choice made here also
    // decides which operation runs after the dialog.
    request.Mode = doc.HasSelection() ? 1 : 0;
    // The stored sizes come from settings and may be out of range, so they are forced into it
    // before the dialog shows them: a stored 0 becomes 1, and 20000 rows become 16384.
    request.Columns = std::clamp(remembered.InsTableCols, 1, MAX_ROW_CELLS);
    request.Rows = std::clamp(remembered.InsTableRows, 1, 16384);
    const std::string defaultTable = GetDefaultTableFileName();
    // The default table document cannot take its properties from itself, so the choice is off
    // while that very document is being edited.
    request.DefaultPropertiesEnabled = doc.FileName != defaultTable;
    std::error_code error;
    // The overload with an error code makes a file system failure read as "no file" instead of
    // throwing out of the command.
    request.RestoreEnabled = std::filesystem::exists(defaultTable, error);
    request.RestoreDefault = [] { return RestoreDefaultTable(); };
    const bool ok = TableDialogs().InsertTable(doc, request);
    // Tested before the OK result, because the request to edit the default table counts even when
    // the dialog returned false. Nothing is inserted then, and the remembered size stays.
    if (request.EditDefaultTable) {
        EditDefaultTable();
        return;
    }
    if (!ok) return;
    if (request.Mode == 0) {
        remembered.InsTableCols = request.Columns;
        remembered.InsTableRows = request.Rows;
        Perform(doc, otInsertTable, {&request.Rows, &request.Columns});
    } else {
        int32_t separator = request.Separator;
        // Tab (9) and printable characters pass as they are, while other codes below 32 are turned
        // into 2: a comma (44) stays 44, 13 becomes 2.
        if (separator != 9 && separator < 32) separator = 2;
        // The order is columns, rows, separator here, while otInsertTable takes rows before
        // columns. The parameters are addresses of same-typed integers, so a swap would compile
        // without a word.
        Perform(doc, otConvertTextToTable, {&request.Columns, &request.Rows, &separator});
    }
}

} // namespace

// The size is clamped before it is stored, so the settings and the operation get the same numbers:
// 0 rows by 5 columns is kept and inserted as 1 by 5. The UI is refreshed here because this path
// does not pass through RunTableCommand.
void InsertTableOfSize(TDoc& doc, int32_t rows, int32_t columns) {
    rows = std::clamp(rows, 1, 16384);
    columns = std::clamp(columns, 1, MAX_ROW_CELLS);
    TInternalOptions& remembered = Options().Internal;
    remembered.InsTableCols = columns;
    remembered.InsTableRows = rows;
    Perform(doc, otInsertTable, {&rows, &columns});
    UpdateUI();
}

namespace {

// ---- selecting parts of a table ----

void SelectTablePart(TCommandManager& manager, TDoc& doc, int32_t id) {
    const int32_t at = doc.ClampPosition(doc.Caret).Par;
    TDocRange range;
    // The ids stand for the cell (15951), the column (15952), the row (15953) and the whole table
    // (15954) at the caret. When the caret is in no table the range lookup fails, the remaining
    // ids do not match, and the last branch returns with the selection untouched.
    if (id == 15951 && doc.GetCellRange(at, range)) {
        doc.SetSelection(range.Start.Par, 0, range.End.Par, range.End.Offset, 0);
    } else if (id == 15953 && doc.GetRowRange(at, range)) {
        doc.SetSelection(range.Start.Par, 0, range.End.Par, range.End.Offset, 0);
    } else if (id == 15954 && doc.GetTableRange(at, range)) {
        doc.SetSelection(range.Start.Par, 0, range.End.Par, range.End.Offset, 0);
        doc.SelectionAnchor = range.Start;
    } else if (id == 15952 && doc.GetTableRange(at, range)) {
        int32_t left = 0, right = 0;
        // A column is found by position rather than by cell number: the left and right edges of
        // the caret's cell decide which cells of the other rows are collected.
        doc.GetCellEdges(at, left, right);
        TPooledFragment cells(doc.CollectColumnCells(range, INT32_MIN, left, right, 0));
        // This leaves before ClearSelection, so a column without cells does not cost the user the
        // selection already there.
        if (cells->GetCount() == 0 || cells->IsEmpty()) return;
        doc.ClearSelection(0);
        for (int32_t i = 0; i < cells->GetCount(); ++i) {
            const TDocRange& r = cells->GetItem(i);
            // The first cell starts a new selection and the later ones are added to it, which
            // gives one fragment for each cell of the column.
            doc.SetSelection(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset,
                             i == 0 ? 0 : TDoc::ssAddToBase);
        }
        doc.Repaint();
    } else {
        return;
    }
    // The mouse modes below format the selection, so without one there is nothing for their
    // commands to act on.
    if (!doc.HasSelection()) return;
    // The main window's mouse mode acts on what was selected.
    if (manager.MainFormMode == mmFormatBrush) manager.Execute(15550);
    if (manager.MainFormMode == mmHighlight) manager.Execute(12500);
    if (manager.MainFormMode == mmFontColor) manager.Execute(12520);
}

// ---- row records: cell alignment and header rows ----

// The rows the selection touches (the caret's row without one), in table order.
std::vector<TTableRow*> SelectedRows(const TDoc& doc, int32_t& first, TDocRange& table) {
    std::vector<TTableRow*> rows;
    const std::vector<TTableRow*>* all = doc.GetCurrentTableRows(table);
    if (!all) return rows;
    // Several selected cells can share a row; the set reduces them to one entry. It is ordered by
    // address, so the result is built by walking the table's own row list instead.
    std::set<const TTableRow*> chosen;
    for (int32_t p : doc.GetSelectedCellStarts())
        if (const TTableRow* row = doc.GetTableRow(p)) chosen.insert(row);
    for (TTableRow* row : *all)
        if (chosen.count(row)) rows.push_back(row);
    first = table.Start.Par;
    return rows;
}

// The nine ids form a 3 by 3 grid: the remainder by 3 is the horizontal alignment and the quotient
// the vertical one. For 16125 the grid number is 5, giving horizontal 2 and vertical 1.
void AlignCells(TDoc& doc, int32_t id) {
    const int32_t grid = id - 16120;
    TDocRange table;
    int32_t first = 0;
    const std::vector<TTableRow*> rows = SelectedRows(doc, first, table);
    if (rows.empty()) return;
    TRowFormatRequest request;
    request.TableParagraph = first;
    request.Alignment = grid % 3;
    std::set<std::pair<const TTableRow*, int32_t>> cells;
    // Cells are keyed by row and index together, since the index alone repeats in each row. Row
    // end paragraphs are left out because they are no cells.
    for (int32_t p : doc.GetSelectedCellStarts())
        if (!doc.IsRowEndParagraph(p)) cells.insert({doc.GetTableRow(p), doc.GetCellIndex(p)});
    for (TTableRow* row : rows) {
        // The format is changed in a copy and the row itself is left alone, so the operation still
        // finds the old state when it runs. Rows and Formats are matched by index and must grow
        // together.
        TRowFormat f = row->Format;
        for (int32_t c = 0; c < row->CellCountClamped(); ++c)
            if (cells.count({row, c}))
                f.Cells[static_cast<size_t>(c)].VerticalAlignment = static_cast<uint8_t>(grid / 3);
        request.Rows.push_back(row);
        request.Formats.push_back(f);
    }
    Perform(doc, otFormatRows, {&request});
}

// Switches the header flag of the selected rows as a group. It turns on only if the rows are
// adjacent, start at the top or right below a header row, and are not all headers yet; in other
// cases it turns off. With rows 0 and 1 as headers, selecting rows 2 and 3 turns it on, while
// selecting row 0 turns it off for row 0 and then for row 1.
void RepeatAsHeaderRow(TDoc& doc) {
    TDocRange table;
    int32_t first = 0;
    const std::vector<TTableRow*> rows = SelectedRows(doc, first, table);
    const std::vector<TTableRow*>* all = doc.GetTableRows(first, table);
    if (rows.empty() || !all) return;
    const auto at = std::find(all->begin(), all->end(), rows.front());
    const size_t index = static_cast<size_t>(at - all->begin());
    bool contiguous = true;
    // Both lists are in table order, so the selected rows are adjacent exactly when they match the
    // table's rows one by one from index on. Rows 1 and 3 fail at the second step, where the table
    // has row 2.
    for (size_t i = 0; i < rows.size(); ++i)
        contiguous = contiguous && index + i < all->size() && (*all)[index + i] == rows[i];
    const bool fromTop = index == 0 || (*all)[index - 1]->Format.HeadingRow;
    const bool someNot = std::any_of(rows.begin(), rows.end(),
                                     [](const TTableRow* r) { return !r->Format.HeadingRow; });
    const uint8_t flag = contiguous && fromTop && someNot ? 1 : 0;
    TRowFormatRequest request;
    request.TableParagraph = first;
    for (TTableRow* row : rows) {
        TRowFormat f = row->Format;
        f.HeadingRow = flag;
        request.Rows.push_back(row);
        request.Formats.push_back(f);
    }
    // Header rows are a run from the top: the ones below a row that stops being one stop too.
    if (!flag)
        for (size_t i = index + 1; i < all->size(); ++i) {
            TTableRow* row = (*all)[i];
            // Selected rows are already in the request, so they are skipped here; otherwise the
            // same row would be listed twice.
            if (!row->Format.HeadingRow || std::find(rows.begin(), rows.end(), row) != rows.end())
                continue;
            TRowFormat f = row->Format;
            f.HeadingRow = 0;
            request.Rows.push_back(row);
            request.Formats.push_back(f);
        }
    Perform(doc, otFormatRows, {&request});
}

// ---- the dialogs of cells ----

void SplitCellsCommand(TDoc& doc) {
    TInternalOptions& remembered = Options().Internal;
    int32_t columns = std::clamp(remembered.SplitCellsCols, 1, MAX_ROW_CELLS);
    int32_t rows = std::clamp(remembered.SplitCellsRows, 1, MAX_ROW_CELLS);
    if (!TableDialogs().SplitCells(doc, columns, rows)) return;
    remembered.SplitCellsCols = columns;
    remembered.SplitCellsRows = rows;
    // A split into one by one changes nothing, so no operation is made. The remembered column
    // count becomes 2, and the next opening offers 2 by 1.
    if (columns == 1 && rows == 1) {
        remembered.SplitCellsCols = 2;
        return;
    }
    Perform(doc, otSplitCells, {&columns, &rows});
}

void InsertCellsCommand(TDoc& doc) {
    // A reference into the settings: the assignment after the dialog is what remembers the choice,
    // and a Cancel returns before it.
    int32_t& flags = Options().Internal.InternalFlags;
    bool down = (flags & kShiftCellsDownBit) != 0;
    if (!TableDialogs().InsertCells(down)) return;
    flags = down ? flags | kShiftCellsDownBit : flags & ~kShiftCellsDownBit;
    uint8_t kind = down ? 1 : 0;
    Perform(doc, otInsertCells, {&kind});
}

void DeleteCellsCommand(TDoc& doc) {
    // Selection kinds 1 to 3 go to the operation without a question. Only kind 0 opens the dialog,
    // and its answer becomes 1 for shifting left and 0 otherwise.
    uint8_t kind = static_cast<uint8_t>(std::clamp(doc.GetTableSelectionKind(), 0, 3));
    if (kind == 0) {
        int32_t& flags = Options().Internal.InternalFlags;
        bool left = (flags & kShiftCellsLeftBit) != 0;
        if (!TableDialogs().DeleteCells(left)) return;
        flags = left ? flags | kShiftCellsLeftBit : flags & ~kShiftCellsLeftBit;
        kind = left ? 1 : 0;
    }
    Perform(doc, otDeleteTableCells, {&kind});
}

void TableToTextCommand(TDoc& doc) {
    int32_t& remembered = Options().Internal.TableToText_CellSep;
    int32_t separator = remembered;
    if (!TableDialogs().TableToText(separator)) return;
    // The reverse of the rule for text to table: here 2 is the code below 32 that is kept, and
    // others become a tab (9). The corrected value is what gets remembered.
    if (separator != 2 && separator < 32) separator = 9;
    remembered = separator;
    Perform(doc, otConvertTableToText, {&separator});
}

void ToggleGridLines() {
    // The exclusive or flips this one bit and keeps the other view flags. The setting is shared by
    // the open documents, so all of them are laid out again.
    Options().View.ViewFlags ^= kGridLinesViewFlag;
    EditorHost().RelayoutAllDocuments();
}

void RunTableCommand(TCommandManager& manager, int32_t id) {
    // Handled ahead of the document lookup because the gridlines are a program setting and can be
    // switched with no document open.
    if (id == 16100) {
        ToggleGridLines();
        UpdateUI();
        return;
    }
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    if (id >= 15951 && id <= 15954) {
        SelectTablePart(manager, *doc, id);
    } else if (id >= 16120 && id <= 16128) {
        AlignCells(*doc, id);
    } else {
        switch (id) {
        case 15900:
            InsertTableCommand(*doc);
            break;
        case 15910:
            Perform(*doc, otInsertRowsAbove);
            break;
        case 15911:
            Perform(*doc, otInsertRowsBelow);
            break;
        case 15920:
            Perform(*doc, otInsertColumnsLeft);
            break;
        case 15921:
            Perform(*doc, otInsertColumnsRight);
            break;
        case 15930:
            InsertCellsCommand(*doc);
            break;
        case 16110:
            Perform(*doc, otMergeCells);
            break;
        case 16111:
            SplitCellsCommand(*doc);
            break;
        case 16112:
            Perform(*doc, otSplitTable);
            break;
        case 16150:
            DeleteCellsCommand(*doc);
            break;
        case 16155:
            Perform(*doc, otEqualizeRowHeights);
            break;
        case 16156:
            Perform(*doc, otEqualizeColumnWidths);
            break;
        case 16160:
            TableToTextCommand(*doc);
            break;
        case 16190:
            RepeatAsHeaderRow(*doc);
            break;
        default:
            break;
        }
    }
    // Reached after cancelled dialogs and refused selections too, so the UI is brought up to date
    // whether or not an operation ran.
    UpdateUI();
}

} // namespace

// The pointer carries no type, so a scripted answer must cast it to what the calling dialog
// passes: the insert request, a pair of count pointers, a bool or an int32_t. The name is recorded
// first, so a dialog that ends as Cancel for lack of an answer is listed as well.
bool TTableDialogService::Answer(const char* dialog, void* request) {
    Asked.emplace_back(dialog);
    if (Answers.empty()) return false;
    // The answer is taken out of the queue before it runs, so it may itself add answers or open
    // another dialog.
    auto answer = std::move(Answers.front());
    Answers.pop_front();
    return answer(request);
}

bool TTableDialogService::InsertTable(TDoc&, TInsertTableRequest& request) {
    return Answer("Insert Table", &request);
}

bool TTableDialogService::SplitCells(TDoc&, int32_t& columns, int32_t& rows) {
    // Answer takes a single pointer, so the two counts travel as a pair of addresses and the
    // script writes through them into the caller's variables.
    std::pair<int32_t*, int32_t*> counts{&columns, &rows};
    return Answer("Split Cells", &counts);
}

bool TTableDialogService::InsertCells(bool& shiftDown) {
    return Answer("Insert Cells", &shiftDown);
}

bool TTableDialogService::DeleteCells(bool& shiftLeft) {
    return Answer("Delete Cells", &shiftLeft);
}

bool TTableDialogService::TableToText(int32_t& separator) {
    return Answer("Convert Table to Text", &separator);
}

// Only the pointer is stored, so the service must stay alive until another one or nullptr is set.
void SetTableDialogService(TTableDialogService* service) {
    installedService = service;
}

TTableDialogService& TableDialogs() {
    return installedService ? *installedService : defaultService;
}

bool EditDefaultTable() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    const std::string path = GetDefaultTableFileName();
    TDoc* doc = dispatcher->FindDocument(path, true);
    if (!doc) {
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            dispatcher->OpenDocument(path, DETECT_FORMAT, 0);
            // Looked up again to learn whether the opening worked; if the document is not found,
            // the function returns false below.
            doc = dispatcher->FindDocument(path, true);
        } else if (dispatcher->NewDocument("", 0, 0)) {
            doc = GetActiveDocument();
            // Only the name is given here; no file is written until the user saves the document.
            if (doc) doc->FileName = path;
            EditorHost().UpdateUI();
        }
    }
    if (!doc) return false;
    SetActiveDocument(doc);
    TDocRange table;
    if (!doc->GetTableRange(0, table)) {
        int32_t rows = 10, columns = 10;
        // With the selection gone and the caret at the very start, the table goes in at paragraph
        // 0, where the test above looked.
        doc->ClearSelection(0);
        doc->SetCaret(0, 0);
        doc->Perform(otInsertTable, {&rows, &columns});
    }
    int32_t first = -1;
    // Stops at the first paragraph inside a table and leaves that table's range in the variable
    // used for the selection.
    for (int32_t p = 0; p < doc->ParagraphCount() && first < 0; ++p)
        if (doc->GetTableRange(p, table)) first = p;
    if (first >= 0) doc->SetSelection(table.Start.Par, 0, table.End.Par, table.End.Offset, 0);
    // Comes after the insertion, so a freshly made 10 by 10 table counts neither as a user's
    // change nor as a step to undo.
    doc->SetModified(false);
    doc->ClearUndoHistory();
    ShowInfoMessage(DefaultTableHintMessage);
    return true;
}

bool RestoreDefaultTable() {
    const std::string path = GetDefaultTableFileName();
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        if (TDoc* open = dispatcher->FindDocument(path, true))
            dispatcher->CloseDocument(open, false);
    std::error_code error;
    // Removing a file that does not exist returns false without an error, so the result is true
    // only if a file was really deleted, even when a window was closed above.
    return std::filesystem::remove(path, error) && !error;
}

void RegisterTableCommands(TCommandManager& manager) {
    // New tables take the default table's formats from its window while it is open.
    SetFindOpenDocumentFunc([](const std::string& path) -> TDoc* {
        // Asked for on each call instead of being captured, so the lookup follows whichever
        // dispatcher exists at that moment and finds nothing when there is none.
        TDocDispatcher* dispatcher = GetDocDispatcher();
        return dispatcher ? dispatcher->FindDocument(path, true) : nullptr;
    });
    auto add = [&manager](int32_t first, int32_t last) {
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunTableCommand(manager, id); }, {}});
    };
    // These ranges must cover the ids RunTableCommand handles: a new command needs its id here as
    // well as a branch there, or it never arrives.
    add(15900, 15900);
    add(15910, 15911);
    add(15920, 15921);
    add(15930, 15930);
    add(15951, 15954);
    add(16100, 16100);
    add(16110, 16112);
    add(16120, 16128);
    add(16150, 16150);
    add(16155, 16156);
    add(16160, 16160);
    add(16190, 16190);
}

} // namespace vel
