/*
 * Turns an XE field instruction into dialog controls and back. The constructor refreshes the
 * document's field index to list its bookmarks, then fills the controls from the parsed
 * instruction. While the dialog runs, eventFilter keeps the focus and the reference type in step,
 * and ButtonClick lets Check turn down input that is incomplete or malformed. After an accepted
 * click, ShowIndexEntryDialog has BuildInstruction collect the controls into the new instruction.
 */
#include "dialogs/gui/IndexEntryDlg.h"

#include "core/Languages.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/FieldIndex.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

const char* const IndexEntryHint = "Separate subentries with colons. For example, "
                                   "\"mammals:bears\" or \"mammals:bears:brown bear\"";
const char* const MarkAllNeedsCurrentPageMessage =
    "This command is available only when the reference type is \"Current page\".";
const char* const IndexEntryEmptyMessage = "The entry is empty.";
const char* const IndexEntryInvalidMessage = "Invalid entry text.";
const char* const CrossReferenceEmptyMessage = "The cross-reference is empty.";
const char* const NoBookmarkNameMessage = "No bookmark name.";
// Check puts the bookmark name in place of the %s. The marker has to stay in the text, because
// std::string::replace throws when find does not locate it.
const char* const UnknownIndexBookmarkQuestion =
    "There is no bookmark with name \"%s\" in the active document. Are you sure that you want "
    "the index entry to refer to this bookmark name?";

namespace {

constexpr int32_t kIndexEntryHelpTopic = 37650;

// Counts the no-break space (0xA0) as blank along with space and tab.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0xA0;
}

// Narrows the view from both ends and copies what is left; text made up of blanks gives an empty
// string.
std::u16string Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

TModalButton* RowButton(const char* caption, int32_t result, QWidget* parent) {
    auto* button = new TModalButton(parent);
    button->setText(caption);
    button->ModalResult = result;
    return button;
}

} // namespace

TXEForm::TXEForm(TDoc& doc, const std::u16string& instruction, int32_t mode) : doc_(doc) {
    setWindowTitle(mode == 0 ? "Mark Index Entry" : "Modify Index Entry");
    // The two modes have neighbouring help topics: 37650 for marking, 37651 for modifying.
    SetHelpTopic(kIndexEntryHelpTopic + mode);
    auto* layout = new QVBoxLayout(this);

    XEEdt = new QLineEdit(this);
    layout->addWidget(BuddyLabel("Index &entry:", XEEdt, this));
    layout->addWidget(XEEdt);
    HintLbl = new QLabel(IndexEntryHint, this);
    HintLbl->setWordWrap(true);
    layout->addWidget(HintLbl);

    auto* reference = new QGroupBox("Reference", this);
    auto* grid = new QGridLayout(reference);
    CrossRefRadBtn = new QRadioButton("&Cross-reference:", reference);
    CrossRefEdt = new QLineEdit(reference);
    CurPageRadBtn = new QRadioButton("Current &page", reference);
    PageRangeRadBtn = new QRadioButton("Page &range", reference);
    BookmarkCmbBx = new QComboBox(reference);
    BookmarkCmbBx->setEditable(true);
    BookmarkCmbBx->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(CrossRefRadBtn, 0, 0);
    grid->addWidget(CrossRefEdt, 0, 1);
    grid->addWidget(CurPageRadBtn, 1, 0, 1, 2);
    grid->addWidget(PageRangeRadBtn, 2, 0, 1, 2);
    grid->addWidget(BuddyLabel("Book&mark:", BookmarkCmbBx, reference), 3, 0);
    grid->addWidget(BookmarkCmbBx, 3, 1);
    layout->addWidget(reference);

    auto* format = new QGroupBox("Format page number in", this);
    auto* formatRow = new QHBoxLayout(format);
    BoldChkBx = new QCheckBox("&bold", format);
    ItalicChkBx = new QCheckBox("&italic", format);
    formatRow->addWidget(BoldChkBx);
    formatRow->addWidget(ItalicChkBx);
    formatRow->addStretch(1);
    layout->addWidget(format);

    auto* row = new QHBoxLayout;
    MarkBtn = RowButton(mode == 0 ? "Mark" : "OK", kIndexEntryMark, this);
    MarkBtn->setDefault(true);
    // Created in both modes, so the handler loop and the comparison in ButtonClick need no special
    // case; mode 1 just hides it.
    MarkAllBtn = RowButton("Mark &All", kIndexEntryMarkAll, this);
    CancelBtn = RowButton("Cancel", mrCancel, this);
    CancelBtn->Cancel = true;
    row->addStretch(1);
    // In mode 1 the OK button stands where "Mark All" would.
    if (mode == 0) {
        row->addWidget(MarkBtn);
        row->addWidget(MarkAllBtn);
    } else {
        MarkAllBtn->hide();
        row->addWidget(MarkAllBtn);
        row->addWidget(MarkBtn);
    }
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    // Cancel is left out, so it closes the dialog without the input being checked.
    for (TModalButton* button : {MarkBtn, MarkAllBtn})
        button->OnClick = [this](TModalButton* sender) { ButtonClick(sender); };

    // The edit and the combo are reached through their radio buttons; entering either
    // chooses its reference type.
    CrossRefEdt->setFocusPolicy(Qt::ClickFocus);
    BookmarkCmbBx->setFocusPolicy(Qt::ClickFocus);
    // The line edit inside an editable combo is a widget of its own and can take the focus itself,
    // so it needs the same policy and the same event filter as the combo.
    BookmarkCmbBx->lineEdit()->setFocusPolicy(Qt::ClickFocus);
    for (QObject* watched :
         std::initializer_list<QObject*>{CrossRefEdt, BookmarkCmbBx, BookmarkCmbBx->lineEdit(),
                                         CrossRefRadBtn, PageRangeRadBtn})
        watched->installEventFilter(this);

    // Marked dirty to force a rebuild, so the list shows the bookmarks the document has now.
    doc_.FieldIndex.Dirty = true;
    doc_.RebuildFieldIndex();
    for (const TBookmarkName& bookmark : doc_.FieldIndex.BookmarkNames)
        BookmarkCmbBx->addItem(W(bookmark.Name)); // names from the document: plain text

    TXEOptions options;
    ParseXEField(instruction, options);
    XEEdt->setText(W(options.Entry));
    // A cross-reference wins over a bookmark when the instruction has both.
    if (!options.CrossReference.empty()) {
        CrossRefRadBtn->setChecked(true);
        CrossRefEdt->setText(W(options.CrossReference));
    } else {
        // A starting text for a user who switches to this type. It does not reach the instruction
        // while another type is chosen, as BuildInstruction reads the box of the chosen type.
        CrossRefEdt->setText("See ");
        if (!options.Bookmark.empty()) {
            PageRangeRadBtn->setChecked(true);
            // The combo is editable, so a bookmark name that is not in its list still shows and is
            // kept.
            BookmarkCmbBx->setEditText(Q(options.Bookmark));
        } else {
            CurPageRadBtn->setChecked(true);
        }
    }
    BoldChkBx->setChecked(options.Bold != 0);
    ItalicChkBx->setChecked(options.Italic != 0);
    XEEdt->setFocus();
}

// Runs before the watched control handles the event. The base class gives the return value, so
// focus events are still passed on in the usual way.
bool TXEForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == CrossRefEdt) CrossRefRadBtn->setChecked(true);
        if (watched == BookmarkCmbBx || watched == BookmarkCmbBx->lineEdit())
            PageRangeRadBtn->setChecked(true);
        // Tabbing onto a radio button goes on to the box it chooses.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason) {
            if (watched == CrossRefRadBtn) CrossRefEdt->setFocus(Qt::OtherFocusReason);
            if (watched == PageRangeRadBtn) BookmarkCmbBx->setFocus(Qt::OtherFocusReason);
        }
    }
    return TFormEx::eventFilter(watched, event);
}

// The box of a type that is not chosen is ignored, so its leftover text does no harm. The entry
// goes in as typed, while the bookmark name loses its outer blanks, matching the name that Check
// looked up.
std::u16string TXEForm::BuildInstruction() const {
    TXEOptions options;
    options.Entry = XEEdt->text().toStdU16String();
    if (CrossRefRadBtn->isChecked()) options.CrossReference = CrossRefEdt->text().toStdU16String();
    if (PageRangeRadBtn->isChecked())
        options.Bookmark = WideToUtf8(Trimmed(BookmarkCmbBx->currentText().toStdU16String()));
    options.Bold = BoldChkBx->isChecked() ? 1 : 0;
    options.Italic = ItalicChkBx->isChecked() ? 1 : 0;
    return BuildXEField(options);
}

// The button carries its own modal result; setting it back to 0 after a failed check keeps the
// dialog open for a correction.
void TXEForm::ButtonClick(TModalButton* sender) {
    if (!Check(sender == MarkAllBtn)) SetModalResult(0);
}

// Tests run in a fixed order and stop at the first failure, so the user sees one message at a
// time. Failures tied to a box also move the focus there.
bool TXEForm::Check(bool markAll) {
    // Marking all occurrences goes only with the "Current page" type, so this is tested before the
    // texts are looked at.
    if (markAll && !CurPageRadBtn->isChecked()) {
        ShowInfoMessage(MarkAllNeedsCurrentPageMessage);
        return false;
    }
    const std::u16string entry = XEEdt->text().toStdU16String();
    if (Trimmed(entry).empty()) {
        ShowInfoMessage(IndexEntryEmptyMessage);
        XEEdt->setFocus();
        return false;
    }
    // Blanks are dropped so that an empty level shows up as two adjoining colons: "a: :b" becomes
    // "a::b" and is refused, as are ":a" and "a:", while "mammals:brown bear" passes. The test
    // above guarantees at least one character here, which front and back need.
    std::u16string bare = entry;
    std::erase_if(bare, IsBlank);
    if (bare.find(u"::") != std::u16string::npos || bare.front() == u':' || bare.back() == u':') {
        ShowInfoMessage(IndexEntryInvalidMessage);
        XEEdt->setFocus();
        return false;
    }
    if (CrossRefRadBtn->isChecked() && CrossRefEdt->text().isEmpty()) {
        ShowInfoMessage(CrossReferenceEmptyMessage);
        CrossRefEdt->setFocus();
        return false;
    }
    if (PageRangeRadBtn->isChecked()) {
        const std::u16string name = Trimmed(BookmarkCmbBx->currentText().toStdU16String());
        if (name.empty()) {
            ShowInfoMessage(NoBookmarkNameMessage);
            BookmarkCmbBx->setFocus();
            return false;
        }
        // An unknown bookmark is a question and not an error, since the user may want to refer to
        // a name that does not exist yet. An answer other than Yes goes back to the dialog.
        if (!doc_.FindBookmark(name)) {
            std::string question = UnknownIndexBookmarkQuestion;
            question.replace(question.find("%s"), 2, WideToUtf8(name));
            if (ShowMessageBox(question, mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) !=
                mrYes) {
                BookmarkCmbBx->setFocus();
                return false;
            }
        }
    }
    return true;
}

int32_t ShowIndexEntryDialog(TDoc& doc, std::u16string& instruction, int32_t mode) {
    // Any mode other than 1 is treated as 0, so the form sees just these two values.
    TXEForm form(doc, instruction, mode == 1 ? 1 : 0);
    const int32_t result = form.ShowModal();
    // Any result but the two accepting ones is reported as Cancel, and the caller's instruction is
    // left untouched.
    if (result != kIndexEntryMark && result != kIndexEntryMarkAll) return mrCancel;
    instruction = form.BuildInstruction();
    return result;
}

} // namespace vel
