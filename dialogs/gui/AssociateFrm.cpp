/*
 * Builds the modal file-association window and runs its two actions. A typed or picked extension
 * goes to AssociateTypedExtension, a listed one to DissociateListedExtension; both are read as
 * text from the controls, so the form keeps no list of its own. After an action that succeeded,
 * Refresh asks for the associations anew and refills both controls from them.
 */
#include "dialogs/gui/AssociateFrm.h"

#include "dialogs/Associate.h"
#include "dialogs/gui/DialogBase.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vel {

namespace {

QLabel* BoldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    return label;
}

} // namespace

TAssociateForm::TAssociateForm() {
    setWindowTitle("File Associations");
    resize(422, 237);
    auto* grid = new QGridLayout(this);
    grid->addWidget(BoldLabel("Velmoran can be associated with any text file type.\nPlease make a "
                              "selection in the drop-down list below or type your choice of file "
                              "extension, then press \"Associate\".",
                              this),
                    0, 0);
    grid->addWidget(BoldLabel("Velmoran is currently associated with the following document "
                              "types.\nTo dissociate Velmoran from any of these file extensions, "
                              "please make your choice, then press \"Dissociate\".",
                              this),
                    0, 1);
    CmbBx = new QComboBox(this);
    CmbBx->setEditable(true);
    // Enter in the box adds nothing to the drop-down list; Refresh alone fills it.
    CmbBx->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(BuddyLabel("File &extension:", CmbBx, this), 1, 0);
    grid->addWidget(CmbBx, 2, 0, Qt::AlignTop);
    AssociateBtn = new QPushButton("Associate...", this);
    grid->addWidget(AssociateBtn, 3, 0);
    LstBx = new QListWidget(this);
    LstBx->setSortingEnabled(true);
    grid->addWidget(BuddyLabel("File e&xtensions:", LstBx, this), 1, 1);
    grid->addWidget(LstBx, 2, 1);
    DissociateBtn = new QPushButton("Dissociate...", this);
    grid->addWidget(DissociateBtn, 3, 1);
    auto* closeButton = new TModalButton(this); // Esc closes the window as Close does
    closeButton->setText("Close");
    closeButton->Cancel = true;
    CloseBtn = closeButton;
    grid->addWidget(CloseBtn, 4, 1, Qt::AlignRight);
    connect(AssociateBtn, &QPushButton::clicked, this, [this] { Associate(); });
    connect(DissociateBtn, &QPushButton::clicked, this, [this] { Dissociate(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(2); });
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this] { Dissociate(); });
    AssociateBtn->setDefault(true);
    Refresh();
}

// The list box sorts its own rows, so row 0 is the first in sort order, not necessarily rows[0].
// With no associations the list and the Dissociate button are off and nothing is selected.
void TAssociateForm::Refresh() {
    const std::vector<std::string> rows = AssociatedRows();
    LstBx->clear();
    for (const std::string& row : rows) LstBx->addItem(Q(row));
    if (!rows.empty()) LstBx->setCurrentRow(0);
    LstBx->setEnabled(!rows.empty());
    DissociateBtn->setEnabled(!rows.empty());
    // Adding to the emptied combo box selects its first item and shows it in the edit field, so
    // the typed text is saved before and put back after.
    const QString typed = CmbBx->currentText();
    CmbBx->clear();
    for (const std::string& ext : OfferedExtensions(rows)) CmbBx->addItem(Q(ext));
    CmbBx->setEditText(typed);
}

void TAssociateForm::Associate() {
    // On failure the text stays for the user to correct. On success it is cleared after Refresh,
    // which would otherwise put it back.
    if (AssociateTypedExtension(S(CmbBx->currentText()))) {
        Refresh();
        CmbBx->setEditText(QString());
    }
    CmbBx->setFocus();
}

void TAssociateForm::Dissociate() {
    const QListWidgetItem* item = LstBx->currentItem();
    // Refresh deletes the list's items, so the item must not be used after it. With an empty list
    // the item is null and nothing happens.
    if (item && DissociateListedExtension(S(item->text()))) Refresh();
    LstBx->setFocus();
}

void ShowAssociateDialog() {
    TAssociateForm form;
    form.ShowModal();
}

} // namespace vel
