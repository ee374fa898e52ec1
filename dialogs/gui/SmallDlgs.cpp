/*
 * Implements four small modal dialogs: the list of font sizes, the template for each document
 * format, a choice among the open documents and a one-line text entry. Each has a form class and a
 * function that runs it and reports whether OK closed it. The template and text functions copy the
 * form's outcome to the caller only on OK, while the font size form stores its list in the options
 * itself. List rows carry their real value (a size, a format code or a document pointer) under
 * kValueRole, so the displayed text is never parsed back.
 */
#include "dialogs/gui/SmallDlgs.h"

#include "core/DisplayText.h"
#include "core/ProgramData.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/writers/Save.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vel {

// Half-points in ascending order: 16 is 8 pt and 144 is 72 pt. Restore Default compares the list
// with this one element by element, so the order counts too.
const std::vector<int32_t> DefaultFontSizes = {16, 18, 20, 22, 24, 28, 32, 36,
                                               40, 44, 48, 52, 56, 72, 96, 144};
// Read when a TStrEditForm is constructed; 0 leaves the edit box at its own limit. Being global, a
// value set for one dialog also holds for later ones until it is reset.
int32_t StringEditMaxLength = 0;

namespace {

constexpr int kValueRole = Qt::UserRole;

// An odd count ends in a half: 21 gives "10.5" and 22 gives "11". In the pattern, %1 is the
// placeholder and ".5" is literal text.
QString SizeText(int32_t halfPoints) {
    return halfPoints % 2 ? QString("%1.5").arg(halfPoints / 2) : QString::number(halfPoints / 2);
}

} // namespace

// ---- "Font Sizes" ----

TFontSizesForm::TFontSizesForm() : TStdDlgForm(238, 166) {
    setWindowTitle("Font Sizes");
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    LstBx = new QListWidget(body);
    layout->addWidget(LstBx, 1);
    auto* right = new QVBoxLayout;
    UpDnEdt = new TUpDownEdit(body);
    // With one decimal digit the editor counts in tenths of a point: the limits 20 and 10000 below
    // are 2 and 1000 pt, the step 5 is half a point and the start value 100 is 10 pt.
    UpDnEdt->SetNrOfDigitsAfterSeparator(1);
    // The options keep sizes up to 1000 pt; a larger one would be gone at the next start.
    UpDnEdt->Min = 20;
    UpDnEdt->Max = 10000;
    UpDnEdt->Increment = 5;
    UpDnEdt->SetValue(100);
    AddBtn = new QPushButton("&Add", body);
    RemoveBtn = new QPushButton("&Remove", body);
    RestoreBtn = new QPushButton("Restore &Default", body);
    right->addLayout(WithRoomForArrows(UpDnEdt)); // the arrows stand inside the dialog
    right->addWidget(AddBtn);
    right->addWidget(RemoveBtn);
    right->addWidget(RestoreBtn);
    right->addStretch();
    layout->addLayout(right);
    // An empty stored list means the defaults. Fill also updates the Restore button, so it can run
    // only after that button exists.
    Fill(Options().General.FontSizes.empty() ? DefaultFontSizes : Options().General.FontSizes);
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] { RestoreClick(); });
}

// Replaces the whole list and selects its first row. Values are half-points; each new item appends
// itself to LstBx through its parent argument.
void TFontSizesForm::Fill(const std::vector<int32_t>& sizes) {
    LstBx->clear();
    for (int32_t size : sizes) {
        auto* item = new QListWidgetItem(SizeText(size), LstBx);
        item->setData(kValueRole, size);
    }
    LstBx->setCurrentRow(0);
    UpdateRestoreButton();
}

std::vector<int32_t> TFontSizesForm::Sizes() const {
    std::vector<int32_t> sizes;
    for (int row = 0; row < LstBx->count(); ++row)
        sizes.push_back(LstBx->item(row)->data(kValueRole).toInt());
    return sizes;
}

// Inserts the entered size at its sorted place, or just selects the row if the size is already
// listed. An empty or invalid entry is reported and changes nothing.
void TFontSizesForm::AddClick() {
    if (UpDnEdt->text().isEmpty() || !UpDnEdt->IsValueValid()) {
        UpDnEdt->ReportInvalidValue();
        UpDnEdt->setFocus();
        return;
    }
    // Tenths of a point times 0.2 gives half-points: 105 becomes 21, shown as 10.5. Finer entries
    // are rounded, so 10.3 pt (103, or 20.6) is also stored as 21.
    const auto size = static_cast<int32_t>(std::lround(UpDnEdt->Value() * 0.2));
    // Stops at the first size that is not smaller, which is either the same size or the place to
    // insert. This relies on the rows being in ascending order.
    int row = 0;
    while (row < LstBx->count() && LstBx->item(row)->data(kValueRole).toInt() < size)
        ++row;
    if (row >= LstBx->count() || LstBx->item(row)->data(kValueRole).toInt() != size) {
        auto* item = new QListWidgetItem(SizeText(size));
        item->setData(kValueRole, size);
        LstBx->insertItem(row, item);
    }
    LstBx->setCurrentRow(row);
    UpdateRestoreButton();
}

void TFontSizesForm::RemoveClick() {
    // The last size cannot be removed; an empty list in the options would be read as the defaults
    // at the next opening.
    if (LstBx->count() <= 1) {
        ShowInfoMessage("Font sizes must include at least one item.");
        return;
    }
    const int row = LstBx->currentRow();
    if (row < 0) return;
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete LstBx->takeItem(row);
    // Selects the size that moved up into the gap, or the new last row: after removing row 4 of
    // five, row 3 is selected.
    LstBx->setCurrentRow(std::min(row, LstBx->count() - 1));
    UpdateRestoreButton();
}

void TFontSizesForm::RestoreClick() {
    Fill(DefaultFontSizes);
}

void TFontSizesForm::UpdateRestoreButton() {
    RestoreBtn->setEnabled(Sizes() != DefaultFontSizes);
}

void TFontSizesForm::DlgButtonClick(QObject* sender) {
    // Cancel leaves before the options are touched, so edits to the list are dropped with the
    // form.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    Options().General.FontSizes = Sizes();
    TStdDlgForm::DlgButtonClick(sender);
}

bool EditFontSizes() {
    TFontSizesForm form;
    return form.ShowModal() == mrOK;
}

// ---- "Document Formats & Templates" ----

int32_t TemplateSlotOfFormat(int32_t code) {
    // Slots index Record.Templates and run without gaps, while the format codes skip 3 and 5: code
    // 4 uses slot 3 and code 6 slot 4. For other codes the result is -1, which callers must test
    // before indexing.
    switch (code) {
    case 0:
    case 1:
    case 2:
        return code;
    case 4:
        return 3;
    case 6:
        return 4;
    default:
        return -1;
    }
}

// Record is the form's own copy, so changes reach the caller only when EditDocumentTemplates
// copies it back.
TDocFmtAssocForm::TDocFmtAssocForm(const TDefDocTemplates& record)
    : TStdDlgForm(396, 156), Record(record) {
    setWindowTitle("Document Formats & Templates");
    SetHelpTopic(2500);
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    DocFmtLstBx = new QListWidget(body);
    TemplateEdt = new QLineEdit(body);
    TemplateEdt->setReadOnly(true);
    ChangeTemplateBtn = new QPushButton("&Change Template...", body);
    DocFmtCmbBx = new QComboBox(body);
    layout->addWidget(BuddyLabel("Document &formats:", DocFmtLstBx, body), 0, 0);
    layout->addWidget(DocFmtLstBx, 1, 0, 3, 1);
    layout->addWidget(BuddyLabel("&Template:", TemplateEdt, body), 0, 1);
    layout->addWidget(TemplateEdt, 1, 1);
    layout->addWidget(ChangeTemplateBtn, 2, 1, Qt::AlignRight);
    layout->addWidget(BuddyLabel("&Default format for new documents:", DocFmtCmbBx, body), 4, 0);
    layout->addWidget(DocFmtCmbBx, 4, 1);
    // Both lists offer the same formats: those that can be saved and also have a template slot.
    for (int32_t code = 0; code <= 6; ++code) {
        if (!IsFormatSaveable(code) || TemplateSlotOfFormat(code) < 0) continue;
        auto* item = new QListWidgetItem(DocumentFormatName(code), DocFmtLstBx);
        item->setData(kValueRole, code);
        DocFmtCmbBx->addItem(DocumentFormatName(code), code);
    }
    // findData gives -1 for a default format that is not listed, and the box then shows no choice.
    // The handler is connected later, so Record keeps its value until the user picks another.
    DocFmtCmbBx->setCurrentIndex(DocFmtCmbBx->findData(static_cast<int>(Record.DefDocFmt)));
    connect(DocFmtLstBx, &QListWidget::currentRowChanged, this, [this] { DocFmtLstBxClick(); });
    connect(ChangeTemplateBtn, &QPushButton::clicked, this, [this] { ChangeTemplateBtnClick(); });
    connect(DocFmtCmbBx, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant code = DocFmtCmbBx->currentData();
        if (code.isValid()) Record.DefDocFmt = static_cast<uint8_t>(code.toInt());
    });
    // Must follow the connections: the change to row 0 is what fills the template box for the
    // first time.
    DocFmtLstBx->setCurrentRow(0);
}

int32_t TDocFmtAssocForm::SelectedSlot() const {
    const QListWidgetItem* item = DocFmtLstBx->currentItem();
    return item ? TemplateSlotOfFormat(item->data(kValueRole).toInt()) : -1;
}

// Shows the selected format's template and reports at once if its file is missing. It runs on a
// change of row, so moving by keyboard triggers it too.
void TDocFmtAssocForm::DocFmtLstBxClick() {
    const int32_t slot = SelectedSlot();
    if (slot < 0) return;
    const std::string& name = Record.Templates[static_cast<size_t>(slot)];
    TemplateEdt->setText(Q(name));
    // Joining with an absolute name yields that name alone, so templates kept outside the folder
    // resolve as well.
    const std::filesystem::path full = std::filesystem::path(GetTemplatesFolder()) / name;
    // The overload with an error code keeps a file system failure from throwing; the file then
    // counts as missing.
    std::error_code error;
    if (name.empty() || !std::filesystem::is_regular_file(full, error))
        ShowErrorMessage("Cannot open file \"" + full.string() + "\".");
}

void TDocFmtAssocForm::ChangeTemplateBtnClick() {
    const int32_t slot = SelectedSlot();
    if (slot < 0) return;
    const std::filesystem::path folder(GetTemplatesFolder());
    std::string path = (folder / Record.Templates[static_cast<size_t>(slot)]).string();
    const bool picked = DialogServices().ChooseDocumentTemplate("Choose Document Template", path);
    DialogServices().ForgetDocumentPreview(); // chosen or not
    if (!picked) return;
    // Kept relative to the templates folder when it lies inside it.
    const std::filesystem::path chosen(path);
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(chosen, folder, error);
    // With the folder /t, the file /t/a/b becomes a/b and is stored that way, while /x/b becomes
    // ../x/b and keeps its full path. A failed or empty result also keeps the full path.
    const bool inside = !error && !relative.empty() && *relative.begin() != "..";
    Record.Templates[static_cast<size_t>(slot)] = inside ? relative.string() : path;
    TemplateEdt->setText(Q(Record.Templates[static_cast<size_t>(slot)]));
}

bool EditDocumentTemplates(TDefDocTemplates& record) {
    TDocFmtAssocForm form(record);
    if (form.ShowModal() != mrOK) return false;
    record = form.Record;
    return true;
}

// ---- the window list ----

TDocListForm::TDocListForm(const std::string& caption, const TDoc* excluded, int32_t helpTopic)
    : TStdDlgForm(320, 300) {
    setWindowTitle(Q(caption));
    SetHelpTopic(helpTopic);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    WndLstBx = new QListWidget(body);
    layout->addWidget(WndLstBx);
    // Collected first because the widest caption decides the list's width before any row is added.
    // A null excluded document leaves nothing out, since entries without a document are skipped
    // anyway.
    std::vector<TDialogServices::TOpenDocument> documents;
    for (TDialogServices::TOpenDocument& d : DialogServices().OpenDocuments())
        if (d.Document && d.Document != excluded) documents.push_back(std::move(d));
    const QFontMetrics metrics(WndLstBx->font());
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                       : QRect(0, 0, 1024, 768);
    int widest = 0;
    for (const auto& d : documents)
        widest = std::max(widest, metrics.horizontalAdvance(Q(d.Caption)));
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width follows the widest caption, between 300 scaled units and four fifths of the
    // screen. The inner max keeps the upper bound from falling below the lower one on a small
    // screen, as std::clamp requires.
    const int width = std::clamp(widest + ScaleByUIFont(10) + scroll, ScaleByUIFont(300),
                                 std::max(ScaleByUIFont(300), screen.width() * 4 / 5));
    const TTextMeasure measure = [&metrics](std::string_view text) {
        return static_cast<int32_t>(metrics.horizontalAdvance(Q(std::string(text))));
    };
    TDoc* active = DialogServices().CommandDocument();
    int selected = 0;
    for (const auto& d : documents) {
        // Captions too wide for the list are shortened to the width left beside a scroll bar; the
        // document is still found through the stored pointer.
        auto* item = new QListWidgetItem(Q(ShortenPathToWidth(d.Caption, measure, width - scroll)),
                                         WndLstBx);
        // Stored as a plain void pointer, which Selected casts back to TDoc; the row does not own
        // the document.
        item->setData(kValueRole, QVariant::fromValue(static_cast<void*>(d.Document)));
        // Preselects the command's document. If it is excluded or absent, the first row stays
        // selected.
        if (d.Document == active) selected = WndLstBx->count() - 1;
    }
    if (WndLstBx->count() > 0) WndLstBx->setCurrentRow(selected);
    // sizeHintForRow returns -1 for an empty list, hence the lower bound of 1.
    const int itemHeight = std::max(1, WndLstBx->sizeHintForRow(0));
    const int height =
        std::clamp(WndLstBx->count() * itemHeight + ScaleByUIFont(10), ScaleByUIFont(250),
                   std::max(ScaleByUIFont(250), screen.height() * 2 / 3));
    WndLstBx->setMinimumSize(width, height);
    connect(WndLstBx, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonClick(WndLstBx); });
}

TDoc* TDocListForm::Selected() const {
    const QListWidgetItem* item = WndLstBx->currentItem();
    return item ? static_cast<TDoc*>(item->data(kValueRole).value<void*>()) : nullptr;
}

// Null means either that the dialog was cancelled or that no row was selected; the caller cannot
// tell these apart.
TDoc* ChooseDocumentWindow(const std::string& caption, const TDoc* excluded, int32_t helpTopic) {
    TDocListForm form(caption, excluded, helpTopic);
    if (form.ShowModal() != mrOK) return nullptr;
    return form.Selected();
}

// ---- the one-line text ----

TStrEditForm::TStrEditForm(const std::string& text, const std::string& caption,
                           TStringValidator validator, void* object)
    : TStdDlgForm(325, 65), validator_(std::move(validator)), object_(object) {
    setWindowTitle(Q(caption));
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    StrEdt = new QLineEdit(body);
    // Set before the text, so a proposal longer than the limit is cut to it.
    if (StringEditMaxLength > 0) StrEdt->setMaxLength(StringEditMaxLength);
    StrEdt->setText(Q(text));
    StrEdt->selectAll(); // typing replaces the proposed text
    layout->addWidget(StrEdt);
    StrEdt->setFocus();
}

// A rejected text clears the modal result, so the dialog stays open with the entry intact and
// focused. Without a validator any text passes, and Cancel is never validated.
void TStrEditForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (validator_ && !validator_(object_, S(StrEdt->text()))) {
        SetModalResult(0);
        StrEdt->setFocus();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// The caller's text changes only on OK. The object is handed to the validator as it is, so it must
// stay valid while the dialog runs.
bool EditStringValue(std::string& text, const std::string& caption,
                     const TStringValidator& validator, void* object) {
    TStrEditForm form(text, caption, validator, object);
    if (form.ShowModal() != mrOK) return false;
    text = S(form.StrEdt->text());
    return true;
}

} // namespace vel
