// The Go To window.

#include "dialogs/gui/GoToForm.h"

#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "engine/model/Document.h"
#include "engine/ops/FieldCommands.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace vel {

namespace {

// The slot owns the one window. As a function-local static it is built on first use, starts empty
// and stays so until ShowGoTo fills it.
std::unique_ptr<TGoToForm>& GoToFormSlot() {
    static std::unique_ptr<TGoToForm> form;
    return form;
}

// The sort order lives outside the form, so it survives FreeGoToForm and applies again to the next
// window made in the same run.
bool& SortBookmarksByName() {
    static bool byName = true;
    return byName;
}

} // namespace

TGoToForm* GoToForm() {
    return GoToFormSlot().get();
}

// After this GoToForm() returns nullptr, and pointers taken from it earlier are dangling. The next
// ShowGoTo builds a new window.
void FreeGoToForm() {
    GoToFormSlot().reset();
}

// The refresh comes before showing, so the window appears with its current state. A window that is
// already visible is just refreshed, raised and activated, and keeps its place.
void ShowGoTo() {
    if (!GoToFormSlot()) GoToFormSlot() = std::make_unique<TGoToForm>();
    TGoToForm& form = *GoToFormSlot();
    form.Refresh();
    if (!form.isVisible()) form.ShowFloating();
    form.raise();
    form.activateWindow();
    form.NumUpDnEdt->setFocus();
}

// ready_ stays false through the whole constructor, so the handlers connected below ignore changes
// until the first Refresh has finished.
TGoToForm::TGoToForm(QWidget* parent) : TFloatingNonModalForm(parent) {
    setWindowTitle("Go To");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetHelpTopic(6100);
    auto* layout = new QGridLayout(this);
    GoToLstBx = new QListWidget(this);
    for (int kind = 0; kind < 8; ++kind) {
        auto* item = new QListWidgetItem(GoToKindNames[kind], GoToLstBx);
        // The kind is stored in the item because row numbers shift by one when Refresh adds or
        // removes "Page". Code that needs the kind reads this value, not the row.
        item->setData(Qt::UserRole, kind);
    }
    GoToLstBx->setCurrentRow(0);
    layout->addWidget(BuddyLabel("G&o to:", GoToLstBx, this), 0, 0);
    layout->addWidget(GoToLstBx, 1, 0, 4, 1);
    NumUpDnEdt = new QLineEdit(this);
    NameCmbBx = new QComboBox(this);
    NumLbl = BuddyLabel(GoToPrompts[0], NumUpDnEdt, this);
    layout->addWidget(NumLbl, 0, 1);
    layout->addWidget(NumUpDnEdt, 1, 1);
    // The number box and the bookmark list share one grid cell; Refresh shows one and hides the
    // other.
    layout->addWidget(NameCmbBx, 1, 1);
    SortByLbl = new QLabel("&Sort bookmarks by:", this);
    SortByNameRadBtn = new QRadioButton("Na&me", this);
    SortByLocatRadBtn = new QRadioButton("&Location", this);
    auto* sort = new QHBoxLayout;
    sort->addWidget(SortByLbl);
    sort->addWidget(SortByNameRadBtn);
    sort->addWidget(SortByLocatRadBtn);
    layout->addLayout(sort, 2, 1);
    auto* buttons = new QHBoxLayout;
    PrevBtn = new QPushButton("&Previous", this);
    GoToBtn = new QPushButton("&Next", this);
    GoToBtn->setDefault(true);
    CloseBtn = new QPushButton("Close", this);
    buttons->addStretch();
    buttons->addWidget(PrevBtn);
    buttons->addWidget(GoToBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons, 4, 1);
    // A number typed for one kind means nothing for another, so it is dropped. The explicit
    // Refresh covers a box that was already empty, where clear() emits no textChanged.
    connect(GoToLstBx, &QListWidget::currentRowChanged, this, [this] {
        if (!ready_) return;
        NumUpDnEdt->clear();
        Refresh();
    });
    connect(NumUpDnEdt, &QLineEdit::textChanged, this, [this] {
        if (ready_) Refresh();
    });
    // Listening to one button is enough: the two are exclusive siblings, so picking Location
    // toggles Name off and arrives here with on == false. Clearing the list makes Refresh refill
    // it in the new order.
    connect(SortByNameRadBtn, &QRadioButton::toggled, this, [this](bool on) {
        if (!ready_) return;
        SortBookmarksByName() = on;
        NameCmbBx->clear();
        Refresh();
    });
    connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
    connect(GoToBtn, &QPushButton::clicked, this, [this] { GoToBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
}

int32_t TGoToForm::ChosenKind() const {
    const QListWidgetItem* item = GoToLstBx->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : gkPage;
}

void TGoToForm::SelectTarget(int32_t kind) {
    // Held false so that the row change and the clearing do not each start a Refresh; the single
    // call at the end sets it again.
    ready_ = false;
    int row = 0;
    for (int i = 0; i < GoToLstBx->count(); ++i)
        if (GoToLstBx->item(i)->data(Qt::UserRole).toInt() == kind) row = i;
    GoToLstBx->setCurrentRow(row);
    NumUpDnEdt->clear();
    Refresh();
}

void TGoToForm::changeEvent(QEvent* event) {
    // The window stays open while the user works in the document, so the caret, the item counts or
    // the command document may have changed by the time it becomes active again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
    TFloatingNonModalForm::changeEvent(event);
}

void TGoToForm::Refresh() {
    // The control changes below would otherwise call Refresh again through their handlers. Every
    // way out of this method must set ready_ back to true, or the window stops reacting.
    ready_ = false;
    TDoc* doc = FindCommandDocument();
    const int32_t kind = ChosenKind();
    // "Page" is listed only in the print layout view.
    const bool pages = doc && doc->ViewMode == 0;
    // "Page" is inserted at row 0 and nowhere else, so the first item alone tells whether it is
    // listed.
    const bool listed = GoToLstBx->item(0)->data(Qt::UserRole).toInt() == gkPage;
    if (pages != listed) {
        if (pages) {
            auto* item = new QListWidgetItem(GoToKindNames[gkPage]);
            item->setData(Qt::UserRole, int(gkPage));
            GoToLstBx->insertItem(0, item);
        } else {
            // takeItem gives up ownership, so the item has to be deleted here.
            delete GoToLstBx->takeItem(0);
        }
        // Reselects the earlier kind by its stored value. If that was "Page" and it has just gone,
        // no row matches and the current row stays where the list put it.
        for (int i = 0; i < GoToLstBx->count(); ++i)
            if (GoToLstBx->item(i)->data(Qt::UserRole).toInt() == kind) GoToLstBx->setCurrentRow(i);
        if (!GoToLstBx->currentItem()) GoToLstBx->setCurrentRow(0);
    }
    // Read again because the earlier kind may have disappeared with its row.
    const int32_t chosen = ChosenKind();
    NumLbl->setText(GoToPrompts[chosen]);
    const bool bookmarks = chosen == gkBookmark;
    NumUpDnEdt->setVisible(!bookmarks);
    NameCmbBx->setVisible(bookmarks);
    SortByLbl->setVisible(bookmarks);
    SortByNameRadBtn->setVisible(bookmarks);
    SortByLocatRadBtn->setVisible(bookmarks);
    SortByNameRadBtn->setChecked(SortBookmarksByName());
    SortByLocatRadBtn->setChecked(!SortBookmarksByName());
    // With no document the buttons keep their last state; their click handlers test for a document
    // themselves.
    if (!doc) {
        ready_ = true;
        return;
    }
    if (bookmarks) {
        const auto names = GoToBookmarkNames(*doc, SortBookmarksByName());
        QStringList list;
        for (const auto& n : names)
            list << QString::fromStdU16String(n);
        QStringList current;
        for (int i = 0; i < NameCmbBx->count(); ++i)
            current << NameCmbBx->itemText(i);
        // The list is refilled only when the names or their order differ, so a plain activation
        // does not lose the bookmark the user has picked.
        if (current != list) {
            NameCmbBx->clear();
            NameCmbBx->addItems(list);
            NameCmbBx->setCurrentIndex(list.isEmpty() ? -1 : 0);
        }
        PrevBtn->setEnabled(false);
        GoToBtn->setText("&Go");
        GoToBtn->setEnabled(!list.isEmpty());
        ready_ = true;
        return;
    }
    items_ = CollectGoToItems(*doc, static_cast<uint8_t>(chosen));
    const bool empty = NumUpDnEdt->text().isEmpty();
    // Current is a zero-based index. With 5 items and Current 4, Previous is enabled and Next is
    // not, since 4 < 4 fails; with Current 0 it is the other way round. Typed text turns Previous
    // off, because the number then decides the target.
    PrevBtn->setEnabled(empty && items_.Current >= 1);
    if (!empty) {
        const bool none = (chosen == gkFootnote || chosen == gkEndnote || chosen == gkTable) &&
                          items_.Count() == 0;
        GoToBtn->setText(none ? "&Next" : "&Go");
        GoToBtn->setEnabled(!none);
    } else {
        GoToBtn->setText("&Next");
        GoToBtn->setEnabled(items_.Current < items_.Count() - 1);
    }
    ready_ = true;
}

// Takes a zero-based index into items_, which the caller must have just collected. An index out of
// range, such as -1 for "no earlier item", is ignored.
void TGoToForm::Go(int32_t target) {
    TDoc* doc = FindCommandDocument();
    if (!doc || target < 0 || target >= items_.Count()) return;
    // Page entries with a negative Par have no position to go to, so the next page that has one is
    // used. The search can run off the end, hence the second range check.
    if (ChosenKind() == gkPage)
        while (target < items_.Count() && items_.Starts[static_cast<size_t>(target)].Par < 0)
            ++target;
    if (target >= items_.Count()) return;
    GoToPosition(*doc, items_.Starts[static_cast<size_t>(target)]);
}

void TGoToForm::GoToBtnClick() {
    TDoc* doc = FindCommandDocument();
    if (!doc) return;
    ready_ = false;
    if (ChosenKind() == gkBookmark) {
        // As a link to it goes there: out of an edited header or footer, shown, remembered.
        GoToBookmark(*doc, NameCmbBx->currentText().toStdU16String(), false, nullptr);
        doc->Repaint();
        NameCmbBx->setFocus();
        ready_ = true;
        return;
    }
    // Collected afresh because the caret may have moved since the last Refresh, and relative input
    // such as "+2" counts from Current.
    items_ = CollectGoToItems(*doc, static_cast<uint8_t>(ChosenKind()));
    const std::u16string text = NumUpDnEdt->text().trimmed().toStdU16String();
    const int32_t target = GoToTarget(text, items_.Current, items_.Count());
    // A negative target is reported only when something was typed. With an empty box it means
    // there is no next item, and Go ignores it.
    if (target < 0 && !text.empty()) {
        ShowWarningMessage("Please enter a number between 1 and " + std::to_string(items_.Count()) +
                           ".");
    } else {
        Go(target);
    }
    Refresh();
    NumUpDnEdt->setFocus();
}

void TGoToForm::PrevBtnClick() {
    TDoc* doc = FindCommandDocument();
    if (!doc) return;
    items_ = CollectGoToItems(*doc, static_cast<uint8_t>(ChosenKind()));
    int32_t target = items_.Current - 1;
    // Pages without a position are skipped backwards here, before Go can skip them forwards. With
    // Current 5 and no position for index 4, the target becomes 3; passing 4 would let Go move on
    // to 5, where the caret already is.
    if (ChosenKind() == gkPage)
        while (target >= 0 && items_.Starts[static_cast<size_t>(target)].Par < 0)
            --target;
    Go(target);
    Refresh();
    NumUpDnEdt->setFocus();
}

} // namespace vel
