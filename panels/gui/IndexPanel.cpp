/*
 * Keeps a list of the document's index entries in step with the document and runs the go-to, edit
 * and delete commands on its rows. Refresh copies the entries into rows_, and a command turns its
 * row back into a field through IndexEntryOfRow before touching it, since the field may have gone
 * meanwhile. The current entry and the top row live in the document's FieldIndex, where the next
 * Refresh picks them up. While refreshing_ is set, the list's own signals are ignored, so that
 * rebuilding the rows is not taken for a choice by the user.
 */
#include "panels/gui/IndexPanel.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Field.h"
#include "engine/model/FieldIndex.h"
#include "panels/PanelServices.h"

#include <QScrollBar>

namespace vel {

namespace index_panel {
namespace {

constexpr int32_t kGoToIndexEntry = 5320;
constexpr int32_t kDeleteIndexEntry = 5310;

} // namespace
} // namespace index_panel

using namespace index_panel;

TIndexPanel::TIndexPanel(TBoardListServices services, QWidget* parent)
    : TBoardListBox(std::move(services), kDeleteIndexEntry, parent) {
    setObjectName("IndexEntryList");
    // Either the selection or the current row can change without the other, so both signals lead
    // to SelectionChanged; running it twice for one click only stores the same values again.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(this, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (Services().RunCommand) Services().RunCommand(kGoToIndexEntry);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        TDoc* doc = ActiveDocument();
        // Scrolling caused by a rebuild must not overwrite the stored top row, hence the
        // refreshing_ test.
        if (doc && !refreshing_ && currentRow() >= 0 && isEnabled())
            doc->FieldIndex.IndexEntriesTopRow = value;
    });
}

bool TIndexPanel::RowRange(TDoc& doc, int32_t row, TDocRange& range) {
    if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return false;
    TField* field = IndexEntryOfRow(doc, rows_[static_cast<size_t>(row)]);
    return field && doc.GetFieldRange(field, range);
}

void TIndexPanel::SelectionChanged() {
    TDoc* doc = ActiveDocument();
    const int row = currentRow();
    // The line shown for an empty list is a list row with no partner in rows_, so the upper bound
    // test is what rejects it.
    if (refreshing_ || !doc || row < 0 || row >= static_cast<int>(rows_.size())) return;
    doc->FieldIndex.CurrentIndexEntry = rows_[static_cast<size_t>(row)].Field;
    doc->FieldIndex.IndexEntriesTopRow = TopRow();
    if (Services().RequestUpdate) Services().RequestUpdate();
}

void TIndexPanel::Refresh() {
    TDoc* doc = ActiveDocument();
    // While a temporary highlight stands nothing is rebuilt, so rows_ can lag behind the document
    // after this call; commands therefore look their fields up again.
    if (doc && doc->TempHighlight.State != 0) return;
    refreshing_ = true;
    const bool sorted = (Options().Internal.InternalFlags & INTERNAL_SORT_INDEX_ENTRIES) != 0;
    const bool taken =
        TakeRows(doc, sorted, taken_, [](TDoc& d) { return BuildIndexRows(d); });
    // Between two changes of the document the rows taken are the rows shown.
    const std::vector<TIndexRow>& rows = taken_;
    if (rows.empty()) {
        rows_.clear();
        texts_.clear();
        ShowEmptyLine(QString::fromUtf16(kNoIndexEntriesRow));
    } else {
        TFieldIndex& index = doc->FieldIndex;
        // Rows just taken are compared by content, rows not taken anew only by count. An empty
        // rows_ counts as changed, which replaces the empty line by real rows.
        const bool changed =
            rows_.empty() || (taken ? !SameIndexRows(taken_, rows_) : rows_.size() != rows.size());
        ShowRows(
            rows, changed, rows_, texts_, index.CurrentIndexEntry, index.IndexEntriesTopRow,
            [](const TIndexRow& r) { return r.Field; }, [](const TIndexRow& r) { return r.Display; },
            [&](THandle highlighted) { return HighlightedIndexRow(*doc, rows, highlighted); });
    }
    DeleteKeyMark = false;
    refreshing_ = false;
}

// Finds the row a command acts on and returns its document, with field and row as outputs. A null
// result means there is nothing to act on, and callers stop there.
TDoc* TIndexPanel::Acting(TField*& field, int32_t& row) {
    return ActingRow(
        rows_, [this] { Refresh(); },
        [](TDoc& doc, const TIndexRow& r) { return IndexEntryOfRow(doc, r); },
        [](const TIndexRow& r) { return r.Field; }, field, row);
}

void TIndexPanel::GoToSelectedEntry() {
    if (refreshing_) return;
    TField* field = nullptr;
    int32_t row = -1;
    TDoc* doc = Acting(field, row);
    if (!doc) return;
    // The highlight and the header or footer mode are both ended before the range is read, so the
    // range belongs to the state in which the caret is set.
    if (doc->TempHighlight.State != 0) doc->AcceptTemporaryHighlight(false);
    if (doc->EditedHeaderFooter) doc->ToggleHeaderFooterMode(nullptr, -1);
    TDocRange range;
    if (!doc->GetFieldRange(field, range)) return;
    doc->PushFlagOn(flKeepView);
    doc->SetCaretPosition(range.Start, TDoc::cpClearSelection);
    doc->PopFlag();
    doc->ScrollToCaret(1);
    doc->FieldIndex.CurrentIndexEntry = field->Handle();
    if (Services().FocusDocument) Services().FocusDocument();
}

void TIndexPanel::EditSelectedEntry() {
    TField* field = nullptr;
    int32_t row = -1;
    TDoc* doc = Acting(field, row);
    if (!doc) return;
    // The dialog edits a copy, so cancelling leaves the field as it was.
    std::u16string instruction = field->Instruction;
    if (!PanelServices().EditIndexEntryInstruction(*doc, instruction)) return;
    // The pointer from before the dialog may no longer be valid, so the field is looked up again
    // from its row.
    field = IndexEntryOfRow(*doc, rows_[static_cast<size_t>(row)]);
    if (!field) return;
    const int32_t top = TopRow();
    ChangeIndexEntry(*doc, field, instruction);
    doc->FieldIndex.CurrentIndexEntry = field->Handle();
    // The complement makes the stored value negative, which sets it apart from a plain scroll
    // position: top row 4 is stored as -5, and ~(-5) gives 4 again.
    doc->FieldIndex.IndexEntriesTopRow = ~top;
    if (Services().RequestUpdate) Services().RequestUpdate();
}

void TIndexPanel::DeleteSelectedEntries() {
    TDoc* doc = ActiveDocument();
    std::vector<bool> selected = SelectedRows();
    // Staleness has to be judged before Refresh, which replaces rows_ and with it the link between
    // the selection and the entries the user saw.
    bool stale = !doc || !isEnabled() || rows_.size() != selected.size();
    for (size_t i = 0; !stale && i < selected.size(); ++i)
        stale = selected[i] && !IndexEntryOfRow(*doc, rows_[i]);
    // Refresh clears DeleteKeyMark, so the mark is carried over the first refresh; the one after
    // the deletion clears it for good.
    const bool deleteKey = DeleteKeyMark;
    Refresh();
    DeleteKeyMark = deleteKey;
    // A selected row whose entry is gone: the page is brought up to date, nothing more.
    if (stale || rows_.empty()) return;
    selected = SelectedRows();
    // The row to show next is worked out while rows_ still holds the old rows, then kept as a
    // handle, because row numbers shift once entries are deleted.
    const int32_t next = RowAfterDeletion(selected, currentRow(), true);
    std::vector<TField*> fields;
    for (size_t i = 0; i < rows_.size() && i < selected.size(); ++i)
        if (selected[i])
            if (TField* field = IndexEntryOfRow(*doc, rows_[i])) fields.push_back(field);
    if (fields.empty()) return;
    // Stored once the deletions (which move the selection) are done.
    const THandle shown = next >= 0 ? rows_[static_cast<size_t>(next)].Field : NO_HANDLE;
    const int32_t top = TopRow();
    DeleteIndexEntries(*doc, fields);
    doc->FieldIndex.CurrentIndexEntry = shown;
    doc->FieldIndex.IndexEntriesTopRow = ~top;
    Refresh();
    if (Services().RequestUpdate) Services().RequestUpdate();
}

TIndexPanel* CreateIndexEntriesPage(QWidget* parent, TBoardListServices services) {
    auto* page = new TIndexPanel(std::move(services), parent);
    page->Refresh();
    return page;
}

void RefreshIndexEntriesPage(TIndexPanel& page) {
    page.Refresh();
}

} // namespace vel
