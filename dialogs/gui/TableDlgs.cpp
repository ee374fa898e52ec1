/*
 * Builds the table dialogs that ask for sizes, a cell separator or a shift direction, and runs
 * each through a Show function that returns false unless the user chose OK. The two conversion
 * dialogs share a group of separator buttons, read and set through TSeparatorButtons.
 * DlgButtonClick checks the input on OK and sets the modal result back to 0 to keep the dialog
 * open when something is wrong. When text becomes a table, the separator and the column count also
 * drive the other numbers, with writing_ keeping those updates from triggering each other.
 */
#include "dialogs/gui/TableDlgs.h"

#include "dialogs/gui/DialogBase.h"
#include "engine/model/TableQueries.h"
#include "engine/model/TableRow.h"
#include "engine/ops/TableConvert.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>

namespace vel {

const char* const SeparatorMissingMessage = "Please specify character to separate cells.";

namespace {

// Row limit for a newly inserted table. Converting text does not use it, as the rows there follow
// from the selected text.
constexpr int32_t kMaxNewRows = 16384;

// A whole-number box whose arrows step by one. The starting value is not compared with the limits
// here; ValuesValid checks the box at OK.
TUpDownEdit* NumberBox(QWidget* parent, int32_t min, int32_t max, int32_t value) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(0);
    edit->Min = min;
    edit->Max = max;
    edit->Increment = 1;
    edit->SetValue(value);
    return edit;
}

void AddNumberRow(QVBoxLayout* layout, const char* caption, TUpDownEdit* edit, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(BuddyLabel(caption, edit, parent));
    row->addStretch();
    row->addWidget(edit);
    row->addSpacing(edit->UpDown->width() + 2); // the arrows beside the box
    layout->addLayout(row);
}

// The enabled state and colour of the Other box follow its button.
void ShowOtherBox(TSeparatorButtons& s, bool focus) {
    // focus is true only when the user has just clicked Other, so choosing another button or
    // typing in the box does not move the focus.
    const bool on = s.Other->isChecked();
    s.OtherEdt->setEnabled(on);
    if (on && focus) s.OtherEdt->setFocus();
}

QGroupBox* SeparatorGroup(const char* title, TSeparatorButtons& s, QWidget* parent,
                          bool paragraphsFirst) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    s.Paragraphs = new QRadioButton("&Paragraph end marks", group);
    s.Tabs = new QRadioButton("&Tab characters", group);
    // paragraphsFirst decides nothing but the access key. The Convert Text to Table dialog already
    // uses C for "Number of &columns:", so Commas takes M there.
    s.Commas = new QRadioButton(paragraphsFirst ? "&Commas" : "Co&mmas", group);
    s.Other = new QRadioButton("&Other:", group);
    s.OtherEdt = new QLineEdit("-", group);
    // One character at most, since a separator is a single character.
    s.OtherEdt->setMaxLength(1);
    s.OtherEdt->setFixedWidth(s.OtherEdt->fontMetrics().horizontalAdvance("MM") + 12);
    layout->addWidget(s.Paragraphs);
    layout->addWidget(s.Tabs);
    layout->addWidget(s.Commas);
    auto* other = new QHBoxLayout;
    other->addWidget(s.Other);
    other->addWidget(s.OtherEdt);
    other->addStretch();
    layout->addLayout(other);
    return group;
}

// OK with "Other" and no character in its box is refused.
bool OtherCharacterMissing(TStdDlgForm& form, TSeparatorButtons& s) {
    // Only an empty box counts as missing; a space is accepted as a separator.
    if (!s.Other->isChecked() || !s.OtherEdt->text().isEmpty()) return false;
    form.SetModalResult(0);
    ShowInfoMessage(SeparatorMissingMessage);
    s.OtherEdt->setFocus();
    return true;
}

// Keeps the dialog open on the first box holding no valid number, and says so.
bool ValuesValid(TStdDlgForm& form, std::initializer_list<TUpDownEdit*> edits) {
    // Stops at the first invalid box, so the user sees one report at a time.
    for (TUpDownEdit* edit : edits)
        if (!edit->IsValueValid()) {
            form.SetModalResult(0);
            edit->ReportInvalidValue();
            return false;
        }
    return true;
}

} // namespace

// Paragraph marks are the fallback when no button is checked. That is the state in Insert Table,
// where the group is hidden and Set is not called.
uint8_t TSeparatorButtons::Choice() const {
    if (Tabs->isChecked()) return scTabs;
    if (Commas->isChecked()) return scCommas;
    if (Other->isChecked()) return scOther;
    return scParagraphs;
}

// Needs the buttons made by SeparatorGroup. The array relies on the sc constants being numbered in
// its order, and & 3 keeps the index inside it: a choice of 5 would pick index 1, Tabs.
void TSeparatorButtons::Set(uint8_t choice, const std::string& other) {
    QRadioButton* buttons[] = {Paragraphs, Tabs, Commas, Other};
    buttons[choice & 3]->setChecked(true);
    OtherEdt->setText(Q(other));
    OtherEdt->setEnabled(choice == scOther);
}

// ---------------------------------------------------------------------------------------
// Insert Table / Convert Text to Table

TInsTableForm::TInsTableForm(TDoc& doc, TInsertTableRequest& request)
    : TStdDlgForm(request.Mode ? 380 : 240, 180), doc_(doc), request_(request) {
    // Held until the end of the constructor, so SeparatorChanged and ColumnsChanged return at once
    // if a value set here raises a signal.
    writing_ = true;
    const bool convert = request.Mode == 1;
    setWindowTitle(convert ? "Convert Text to Table" : "Insert Table");
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    auto* size = new QGroupBox("Table size", body);
    auto* sizeLayout = new QVBoxLayout(size);
    ColsEdt = NumberBox(size, 1, MAX_ROW_CELLS, request.Columns);
    // When converting, the row count comes from the document and may exceed kMaxNewRows, so the
    // box is given the widest range.
    RowsEdt = NumberBox(size, 1, convert ? INT32_MAX : kMaxNewRows, request.Rows);
    AddNumberRow(sizeLayout, "Number of &columns:", ColsEdt, size);
    AddNumberRow(sizeLayout, "Number of &rows:", RowsEdt, size);
    DefaultBtn = new QPushButton("Default Properties", size);
    auto* menu = new QMenu(DefaultBtn);
    EditAct = menu->addAction("Edit");
    RestoreAct = menu->addAction("Restore");
    DefaultBtn->setMenu(menu);
    DefaultBtn->setEnabled(request.DefaultPropertiesEnabled);
    RestoreAct->setEnabled(request.RestoreEnabled);
    sizeLayout->addStretch();
    sizeLayout->addWidget(DefaultBtn);
    layout->addWidget(size, 0, convert ? Qt::AlignBottom : Qt::AlignHCenter);

    SeparatorPnl = SeparatorGroup("Separate text at:", Separator, body, false);
    layout->addWidget(SeparatorPnl);
    SeparatorPnl->setVisible(convert);
    if (convert) {
        // Rows are worked out from the text and the column count; the user can read the number but
        // not type it.
        RowsEdt->setEnabled(false);
        std::string other;
        // Set takes other by reference, so it sees what ChoiceOfSeparator stored there, whichever
        // argument is evaluated first.
        Separator.Set(ChoiceOfSeparator(DetectTableSeparator(doc), other), other);
        ColsEdt->SetValue(ColumnsForSeparator(doc, SeparatorOf(Separator.Choice(), other)));
        RowsEdt->SetValue(SelectedParagraphCount(doc));
        ColumnsChanged();
        // Connected after the initial values are in place, so the detected separator and counts
        // are not worked out a second time.
        for (QRadioButton* b : {Separator.Paragraphs, Separator.Tabs, Separator.Commas})
            connect(b, &QRadioButton::clicked, this, [this] { SeparatorChanged(false); });
        connect(Separator.Other, &QRadioButton::clicked, this, [this] { SeparatorChanged(true); });
        connect(Separator.OtherEdt, &QLineEdit::textChanged, this,
                [this] { SeparatorChanged(false); });
        ColsEdt->OnValueChanged = [this](TValidationEdit*) { ColumnsChanged(); };
    }
    // the size is typed at once, as the user expects of a dialog that asks for numbers
    ColsEdt->setFocus();
    // With the old number selected, the first digit typed replaces it.
    ColsEdt->selectAll();
    // Edit leaves the dialog with the Cancel result, so ShowInsertTableDialog returns false;
    // EditDefaultTable is what tells this apart from a real Cancel.
    connect(EditAct, &QAction::triggered, this, [this] {
        request_.EditDefaultTable = true;
        SetModalResult(mrCancel);
    });
    connect(RestoreAct, &QAction::triggered, this, [this] {
        if (ShowMessageBox(RestoreDefaultTableQuestion, mtConfirmation,
                           ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
            return;
        // An empty callback is skipped. The action is disabled only after a restore that reported
        // success, so a failed one can be tried again.
        if (request_.RestoreDefault && request_.RestoreDefault()) RestoreAct->setEnabled(false);
    });
    writing_ = false;
}

// A new separator discards a typed column count and derives both numbers from the document again.
// writing_ is set because ColsEdt->SetValue may call ColumnsChanged, which would compute the rows
// in between.
void TInsTableForm::SeparatorChanged(bool focusOther) {
    if (writing_) return;
    writing_ = true;
    ShowOtherBox(Separator, focusOther);
    const int32_t separator = SeparatorOf(Separator.Choice(), S(Separator.OtherEdt->text()));
    ColsEdt->SetValue(ColumnsForSeparator(doc_, separator));
    RowsEdt->SetValue(SelectedParagraphCount(doc_));
    writing_ = false;
}

// While the column box holds no valid number, as in the middle of typing, the row count stays as
// it was.
void TInsTableForm::ColumnsChanged() {
    if (writing_ || !ColsEdt->IsValueValid()) return;
    writing_ = true;
    const int32_t separator = SeparatorOf(Separator.Choice(), S(Separator.OtherEdt->text()));
    RowsEdt->SetValue(RowsForColumns(doc_, ColsEdt->Value(), separator));
    writing_ = false;
}

// Cancel returns before the checks, so an invalid number does not hold the user back. On OK all
// checks come before the first write to request_, so a refused OK leaves its sizes and separator
// alone.
void TInsTableForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!ValuesValid(*this, {ColsEdt, RowsEdt})) return;
    if (request_.Mode == 1 && OtherCharacterMissing(*this, Separator)) return;
    request_.Columns = ColsEdt->Value();
    request_.Rows = RowsEdt->Value();
    std::string other = S(Separator.OtherEdt->text());
    // The test below is limited to the Other button, so the codes of the remaining buttons pass
    // unchanged. For a character from the Other box, 9 becomes 2 while a space, 32, stays.
    request_.Separator = SeparatorOf(Separator.Choice(), other);
    // A control character in the Other box separates at paragraph marks.
    if (Separator.Choice() == scOther && request_.Separator < 32) request_.Separator = 2;
    TStdDlgForm::DlgButtonClick(sender);
}

bool ShowInsertTableDialog(TDoc& doc, TInsertTableRequest& request) {
    TInsTableForm form(doc, request);
    return form.ShowModal() == mrOK;
}

// ---------------------------------------------------------------------------------------
// Split Cells

TSplitCellsForm::TSplitCellsForm(TDoc& doc, int32_t columns, int32_t rows)
    : TStdDlgForm(220, 100), doc_(doc) {
    setWindowTitle("Split Cells");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ColsEdt = NumberBox(body, 1, MAX_ROW_CELLS, columns);
    // Rows share the column limit MAX_ROW_CELLS here, unlike in Insert Table.
    RowsEdt = NumberBox(body, 1, MAX_ROW_CELLS, rows);
    AddNumberRow(layout, "Number of &columns:", ColsEdt, body);
    AddNumberRow(layout, "Number of &rows:", RowsEdt, body);
    ColsEdt->setFocus();
    ColsEdt->selectAll();
}

void TSplitCellsForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!ValuesValid(*this, {ColsEdt, RowsEdt})) return;
    // A column count within the box's own range can still be too much for this document, so it is
    // tested against the document before the dialog may close.
    if (SplitPassesColumnLimit(doc_, ColsEdt->Value())) {
        SetModalResult(0);
        ShowWarningMessage(COLUMN_LIMIT_MESSAGE);
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// columns and rows supply the starting numbers and receive the chosen ones; after Cancel they are
// unchanged.
bool ShowSplitCellsDialog(TDoc& doc, int32_t& columns, int32_t& rows) {
    TSplitCellsForm form(doc, columns, rows);
    if (form.ShowModal() != mrOK) return false;
    columns = form.ColsEdt->Value();
    rows = form.RowsEdt->Value();
    return true;
}

// ---------------------------------------------------------------------------------------
// Insert Cells, Delete Cells

TShiftCellsForm::TShiftCellsForm(bool deleting, bool second) : TStdDlgForm(200, 90) {
    setWindowTitle(deleting ? "Delete Cells" : "Insert Cells");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    // The first button is the sideways shift and the second the vertical one in both dialogs, so
    // the callers can read them the same way.
    FirstRadBtn = new QRadioButton(deleting ? "Shift cells &left" : "Shift cells &right", body);
    SecondRadBtn = new QRadioButton(deleting ? "Shift cells &up" : "Shift cells &down", body);
    layout->addWidget(FirstRadBtn);
    layout->addWidget(SecondRadBtn);
    (second ? SecondRadBtn : FirstRadBtn)->setChecked(true);
}

bool ShowInsertCellsDialog(bool& shiftDown) {
    TShiftCellsForm form(false, shiftDown);
    if (form.ShowModal() != mrOK) return false;
    shiftDown = form.SecondRadBtn->isChecked();
    return true;
}

// The flag runs opposite to that of ShowInsertCellsDialog: shiftLeft belongs to the first button,
// so it is negated on the way in. True gives second = false, which checks "Shift cells left", and
// an unchanged OK returns true again.
bool ShowDeleteCellsDialog(bool& shiftLeft) {
    TShiftCellsForm form(true, !shiftLeft);
    if (form.ShowModal() != mrOK) return false;
    shiftLeft = form.FirstRadBtn->isChecked();
    return true;
}

// ---------------------------------------------------------------------------------------
// Convert Table to Text

TTableToTextForm::TTableToTextForm(int32_t separator) : TStdDlgForm(220, 150) {
    setWindowTitle("Convert Table to Text");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SeparatorGroup("Separate cell text with:", Separator, body, true));
    std::string other;
    Separator.Set(ChoiceOfSeparator(separator, other), other);
    // There are no counts to update in this dialog, so a click only enables or disables the Other
    // box.
    for (QRadioButton* b : {Separator.Paragraphs, Separator.Tabs, Separator.Commas})
        connect(b, &QRadioButton::clicked, this, [this] { ShowOtherBox(Separator, false); });
    connect(Separator.Other, &QRadioButton::clicked, this,
            [this] { ShowOtherBox(Separator, true); });
}

// The separator is the sole input, so the missing character is the one reason to refuse OK.
void TTableToTextForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (OtherCharacterMissing(*this, Separator)) return;
    TStdDlgForm::DlgButtonClick(sender);
}

// separator preselects a button and is overwritten only on OK.
bool ShowTableToTextDialog(int32_t& separator) {
    TTableToTextForm form(separator);
    if (form.ShowModal() != mrOK) return false;
    separator = SeparatorOf(form.Separator.Choice(), S(form.Separator.OtherEdt->text()));
    // Control codes other than the paragraph mark, 2, turn into a tab: 13 becomes 9, while 2 and a
    // comma, 44, are kept.
    if (separator != 2 && separator < 32) separator = 9;
    return true;
}

} // namespace vel
