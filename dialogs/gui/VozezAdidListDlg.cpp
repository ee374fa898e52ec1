/*
 * Adds the word-completion options to an existing string-list editor and reads them back. The
 * constructor works the new controls into the editor's own grid and enlarges the window to fit;
 * after that, clicks only change which controls are enabled. The caller sets OnEnable after
 * construction, and on OK calls Validate before it takes the result from Values.
 */
#include "dialogs/gui/VozezAdidListDlg.h"

#include "ui/gui/ControlsW.h"
#include "ui/gui/StrLstEdit.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace vel {

namespace {

QCheckBox* BoldCheckBox(const char* caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

// Moves every item of the grid down one row, so that a row can go on top.
void OpenTopRow(QGridLayout& grid) {
    struct TPlaced {
        QLayoutItem* Item;
        int Row, Column, RowSpan, ColumnSpan;
    };
    std::vector<TPlaced> placed;
    // The grid cannot insert a row, so all items are taken out first and then put back one row
    // lower: an item at row 2 returns at row 3. The position must be read before takeAt, which
    // removes the item from the grid.
    while (grid.count() > 0) {
        TPlaced p{};
        grid.getItemPosition(0, &p.Row, &p.Column, &p.RowSpan, &p.ColumnSpan);
        p.Item = grid.takeAt(0);
        placed.push_back(p);
    }
    for (const TPlaced& p : placed)
        grid.addItem(p.Item, p.Row + 1, p.Column, p.RowSpan, p.ColumnSpan);
}

} // namespace

TVozezAdidOptionsControls::TVozezAdidOptionsControls(TStrLstEditForm& form,
                                                     const TVozezAdidOptionValues& values)
    : QObject(&form) {
    form.StrEdt->setMaxLength(VozezAdidWordLength);
    QWidget* body = form.MainLbl->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(body->layout());
    EnableChkBx = BoldCheckBox("E&nable Vozez Adid", body);
    CollectChkBx = BoldCheckBox("&Collect words for Vozez Adid", body);
    ExcludeChkBx = new QCheckBox("Exclude &password-protected documents", body);
    LengthLbl = new QLabel("Suggestions must be &longer\nthan the typed word by at least", body);
    LengthEdt = new TUpDownEdit(body);
    LengthEdt->SetNrOfDigitsAfterSeparator(0);
    LengthEdt->Min = 1;
    LengthEdt->Max = 20;
    LengthEdt->Increment = 1;
    LengthEdt->SetValue(values.AddedLength);
    LengthLbl->setBuddy(LengthEdt);
    CharsLbl = new QLabel("character(s)", body);
    EnableChkBx->setChecked(values.Enabled);
    CollectChkBx->setChecked(values.CollectWords);
    ExcludeChkBx->setChecked(values.ExcludeEncrypted);

    // Measured before the new controls join the layout, so the later difference is just the height
    // they add: a hint going from 240 to 330 makes both body and form 90 higher.
    const int before = body->sizeHint().height();
    if (grid) {
        OpenTopRow(*grid);
        // Read after the shift and before anything is appended: a grid of 3 rows now has 4, so the
        // collect box goes to row 4, the exclude box to 5 and the length to 6.
        const int last = grid->rowCount();
        grid->addWidget(EnableChkBx, 0, 0, 1, 2);
        grid->addWidget(CollectChkBx, last, 0, 1, 2);
        auto* exclude = new QHBoxLayout;
        exclude->addSpacing(18); // indented under the collect box
        exclude->addWidget(ExcludeChkBx, 1);
        grid->addLayout(exclude, last + 1, 0, 1, 2);
        auto* length = new QHBoxLayout;
        length->addWidget(LengthLbl);
        length->addWidget(LengthEdt);
        length->addSpacing(LengthEdt->UpDown->width() + 2); // the arrows beside the box
        length->addWidget(CharsLbl);
        length->addStretch();
        grid->addLayout(length, last + 2, 0, 1, 2);
    }
    // The enable box comes first in the tab order.
    QWidget::setTabOrder(EnableChkBx, form.MainLbl->buddy() ? form.MainLbl->buddy() : form.StrEdt);
    const int grown = std::max(0, body->sizeHint().height() - before);
    body->resize(body->width(), body->height() + grown);
    form.resize(form.width(), form.height() + grown);
    form.DlgButtons->LayoutButtons();

    // clicked fires for the user's clicks only, so setting the boxes in code, above or in
    // EnableClick, never asks OnEnable.
    connect(EnableChkBx, &QCheckBox::clicked, this, [this] { EnableClick(); });
    connect(CollectChkBx, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
    connect(ExcludeChkBx, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
    UpdateEnabledStates();
}

// Without an OnEnable callback the box simply stays checked. The states are updated last, so that
// they follow a refusal too.
void TVozezAdidOptionsControls::EnableClick() {
    if (EnableChkBx->isChecked() && OnEnable && !OnEnable()) EnableChkBx->setChecked(false);
    UpdateEnabledStates();
}

// Disabling a box leaves its check mark alone, so Values can report CollectWords true while
// completion is off.
void TVozezAdidOptionsControls::UpdateEnabledStates() {
    const bool on = EnableChkBx->isChecked();
    CollectChkBx->setEnabled(on);
    LengthLbl->setEnabled(on);
    LengthEdt->setEnabled(on);
    CharsLbl->setEnabled(on);
    ExcludeChkBx->setEnabled(on && CollectChkBx->isChecked());
}

// The number is read without a check here, so Validate has to succeed first.
TVozezAdidOptionValues TVozezAdidOptionsControls::Values() const {
    TVozezAdidOptionValues values;
    values.Enabled = EnableChkBx->isChecked();
    values.CollectWords = CollectChkBx->isChecked();
    values.ExcludeEncrypted = ExcludeChkBx->isChecked();
    values.AddedLength = LengthEdt->Value();
    return values;
}

bool TVozezAdidOptionsControls::Validate() {
    if (LengthEdt->IsValueValid()) return true;
    LengthEdt->ReportInvalidValue();
    return false;
}

} // namespace vel
