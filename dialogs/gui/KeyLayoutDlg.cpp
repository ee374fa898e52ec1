/*
 * Lets the user pick two entries from the same list of keyboard layouts, a source and a
 * destination, and hands the pair back through ChooseKeyLayouts. Each click stores its row in
 * Source or Destination, moves the other side away if both now match, and shows both again through
 * UpdateSelection. The flag updating_ keeps those programmatic row changes from being taken for
 * clicks.
 */
#include "dialogs/gui/KeyLayoutDlg.h"

#include "dialogs/gui/DialogBase.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vel {

TChooseKeyLayoutForm::TChooseKeyLayoutForm(const TLayoutManager& layouts, int32_t source,
                                           int32_t destination)
    : TStdDlgForm(330, 300), Source(source), Destination(destination) {
    setWindowTitle("Convert Between Keyboard Layouts");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    SrcLayoutLstBx = new QListWidget(body);
    DestLayoutLstBx = new QListWidget(body);
    layout->addWidget(
        BuddyLabel("Keyboard layout &wrongly used to type text:", SrcLayoutLstBx, body));
    layout->addWidget(SrcLayoutLstBx);
    layout->addWidget(
        BuddyLabel("Keyboard layout to be u&sed to type text:", DestLayoutLstBx, body));
    layout->addWidget(DestLayoutLstBx);
    for (const TLayout& entry : layouts.Layouts()) {
        SrcLayoutLstBx->addItem(Q(entry.LanguageName));
        DestLayoutLstBx->addItem(Q(entry.LanguageName));
    }
    count_ = static_cast<int32_t>(layouts.Layouts().size());
    UpdateSelection();
    connect(SrcLayoutLstBx, &QListWidget::currentRowChanged, this,
            [this](int row) { SrcLayoutLstBxClick(row); });
    connect(DestLayoutLstBx, &QListWidget::currentRowChanged, this,
            [this](int row) { DestLayoutLstBxClick(row); });
    for (QListWidget* list : {SrcLayoutLstBx, DestLayoutLstBx})
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list] { DlgButtonClick(list); });
}

// Returns the lowest valid index that differs from the given one: with three layouts, 0 gives 1
// and 2 gives 0. With a single layout and index 0 there is no other, so the result is -1.
int32_t TChooseKeyLayoutForm::FirstOtherThan(int32_t index) const {
    for (int32_t i = 0; i < count_; ++i)
        if (i != index) return i;
    return -1;
}

void TChooseKeyLayoutForm::UpdateSelection() {
    // setCurrentRow emits currentRowChanged at once, so without the flag the click handlers would
    // run again from inside this method.
    updating_ = true;
    SrcLayoutLstBx->setCurrentRow(Source);
    DestLayoutLstBx->setCurrentRow(Destination);
    updating_ = false;
}

void TChooseKeyLayoutForm::SrcLayoutLstBxClick(int32_t row) {
    // A row of -1 means that the list has no current row, which is not a choice.
    if (updating_ || row < 0) return;
    Source = row;
    if (Source == Destination) Destination = FirstOtherThan(Source);
    UpdateSelection();
}

void TChooseKeyLayoutForm::DestLayoutLstBxClick(int32_t row) {
    if (updating_ || row < 0) return;
    Destination = row;
    if (Destination == Source) Source = FirstOtherThan(Destination);
    UpdateSelection();
}

bool ChooseKeyLayouts(const TLayoutManager& layouts, int32_t& source, int32_t& destination) {
    TChooseKeyLayoutForm form(layouts, source, destination);
    // With a single layout one side can be left without any: nothing to convert between.
    if (form.ShowModal() != mrOK || form.Source < 0 || form.Destination < 0) return false;
    source = form.Source;
    destination = form.Destination;
    return true;
}

} // namespace vel
