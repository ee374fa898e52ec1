/*
 * Shows a document's bookmarks in a list beside a name box and returns the one the user settles
 * on. The name box decides: clicks and arrow keys in the list copy their entry into it, and the
 * closing check looks its text up in the list again. Fill builds the list from the document's
 * field index, in the order given by the radio buttons. ChooseBookmark wraps the whole exchange
 * for callers.
 */
#include "dialogs/gui/BookmarkDlgs.h"

#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "ui/MessageBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

// The text must keep its %s: DlgButtonClick replaces those two characters with the typed name, and
// std::string::replace throws when the search finds nothing.
const char* const BookmarkNotFoundMessage =
    "The \"%s\" bookmark could not be found in this document.";

namespace {

constexpr uint32_t kBookmarksByName = 0x20000; // internal option flag, "BkmkSort" 0
constexpr int32_t kSortByName = 4534;
constexpr int32_t kSortByLocation = 4535;

const char* const kNameMissing = "Please specify a name for the bookmark.";

// Goes through QString so that letters beyond ASCII are lowered too.
std::u16string Lower(const std::u16string& text) {
    return QString::fromStdU16String(text).toLower().toStdU16String();
}

} // namespace

// ---------------------------------------------------------------------------------------
// The "Bookmarks" dialog

TBookmarkForm::TBookmarkForm(TDoc& doc, const std::u16string& selected)
    : TStdDlgForm(300, 260), doc_(doc) {
    setWindowTitle("Bookmarks");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    NameEdt = new QLineEdit(body);
    NameEdt->setMaxLength(40);
    layout->addWidget(BuddyLabel("Bookmark &name:", NameEdt, body));
    layout->addWidget(NameEdt);
    NameLstBx = new QListWidget(body);
    layout->addWidget(NameLstBx);
    auto* sort = new QHBoxLayout;
    sort->addWidget(new QLabel("Sort by:", body));
    SortByNameRadBtn = new QRadioButton("Na&me", body);
    SortByLocatRadBtn = new QRadioButton("&Location", body);
    sort->addWidget(SortByNameRadBtn);
    sort->addWidget(SortByLocatRadBtn);
    sort->addStretch();
    layout->addLayout(sort);

    const bool byName =
        (static_cast<uint32_t>(Options().Internal.InternalFlags) & kBookmarksByName) != 0;
    (byName ? SortByNameRadBtn : SortByLocatRadBtn)->setChecked(true);
    // Marked dirty first so that the rebuild takes in the document's present bookmarks before Fill
    // reads the names.
    doc_.FieldIndex.Dirty = true;
    doc_.RebuildFieldIndex();
    Fill(selected);
    if (NameLstBx->currentItem()) NameEdt->setText(NameLstBx->currentItem()->text());
    DlgButtons->Buttons[bkOK]->setEnabled(NameLstBx->count() > 0);

    // textEdited fires for the user's typing but not for setText, so copying a list entry into the
    // box does not scroll the list.
    connect(NameEdt, &QLineEdit::textEdited, this, [this] { NameTyped(); });
    NameEdt->installEventFilter(this);
    connect(NameLstBx, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { NameEdt->setText(item->text()); });
    // The sender passed on is the list, not a button; DlgButtonClick therefore sets mrOK itself
    // once the name is found.
    connect(NameLstBx, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        NameEdt->setText(item->text());
        DlgButtonClick(NameLstBx);
    });
    connect(SortByNameRadBtn, &QRadioButton::clicked, this, [this] { SortChanged(true); });
    connect(SortByLocatRadBtn, &QRadioButton::clicked, this, [this] { SortChanged(false); });
    NameEdt->setFocus();
    live_ = true;
}

// Selects the entry that equals the kept name without regard to case. With an empty or unknown
// name the first row is selected; if several entries match, the last one wins.
void TBookmarkForm::Fill(const std::u16string& keep) {
    NameLstBx->clear();
    const auto& names = SortByNameRadBtn->isChecked() ? doc_.FieldIndex.SortedBookmarkNames
                                                      : doc_.FieldIndex.BookmarkNames;
    int32_t select = 0;
    for (const TBookmarkName& entry : names) {
        // names come from documents: shown as plain text, never as markup
        NameLstBx->addItem(QString::fromStdU16String(entry.Name));
        if (!keep.empty() && Lower(entry.Name) == Lower(keep)) select = NameLstBx->count() - 1;
    }
    if (NameLstBx->count() > 0) NameLstBx->setCurrentRow(select);
}

// The selection is carried over by name because its row number changes with the order. Fill takes
// the order from the radio button, which has already switched when this runs.
void TBookmarkForm::SortChanged(bool byName) {
    if (!live_) return;
    const std::u16string kept =
        NameLstBx->currentItem() ? NameLstBx->currentItem()->text().toStdU16String() : u"";
    DialogServices().ExecuteCommand(byName ? kSortByName : kSortByLocation);
    doc_.RebuildFieldIndex();
    Fill(kept);
}

// Scrolls the first entry that begins with the typed text to the top without selecting it. Empty
// text is a prefix of every name, so it brings the list back to its start.
void TBookmarkForm::NameTyped() {
    const QString typed = NameEdt->text();
    for (int32_t i = 0; i < NameLstBx->count(); ++i)
        if (NameLstBx->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
            NameLstBx->scrollToItem(NameLstBx->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
}

bool TBookmarkForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NameEdt && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && NameLstBx->count() > 0) {
            // The clamp stops at both ends instead of wrapping. With no current row (-1), Up gives
            // -2 and Down gives 0, and both land on row 0.
            const int32_t row = std::clamp(NameLstBx->currentRow() + (key == Qt::Key_Up ? -1 : 1),
                                           0, NameLstBx->count() - 1);
            NameLstBx->setCurrentRow(row);
            NameEdt->setText(NameLstBx->item(row)->text());
            NameEdt->selectAll();
            // Reports the key as handled, so the name box does not act on it as well.
            return true;
        }
    }
    return TStdDlgForm::eventFilter(watched, event);
}

void TBookmarkForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // The base handler runs before the name check so that the result set below, 0 or mrOK, is the
    // one that stands.
    TStdDlgForm::DlgButtonClick(sender);
    const QString name = NameEdt->text();
    const auto refuse = [this](const std::string& message) {
        SetModalResult(0);
        ShowInfoMessage(message);
        NameEdt->setFocus();
    };
    if (name.isEmpty()) return refuse(kNameMissing);
    // The whole name must match here, unlike the prefix search while typing. The result takes the
    // list's spelling: typing "intro" for a bookmark "Intro" returns "Intro".
    for (int32_t i = 0; i < NameLstBx->count(); ++i)
        if (NameLstBx->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            Chosen = NameLstBx->item(i)->text().toStdU16String();
            SetModalResult(mrOK);
            return;
        }
    std::string message = BookmarkNotFoundMessage;
    message.replace(message.find("%s"), 2, S(name));
    refuse(message);
}

// The name passed in picks the entry selected at the start; it is overwritten on OK and stays
// untouched otherwise.
bool ChooseBookmark(TDoc& doc, std::u16string& name) {
    TBookmarkForm form(doc, name);
    if (form.ShowModal() != mrOK) return false;
    name = form.Chosen;
    return true;
}

} // namespace vel
