/*
 * Lets the user edit a list of strings in a modal dialog, working on a sorted copy that reaches
 * the caller only after OK. The items are kept in the code page of ListLanguage and converted to
 * Unicode for the controls, so that global must be set before the form is built. FillList rebuilds
 * the list box after each change, which keeps its rows equal to the indexes in items_. New text
 * comes either from a free edit or from a combo of predefined items, and UpdateButtons derives the
 * button states from it.
 */
#include "ui/gui/StrLstEdit.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/StringListFile.h"
#include "ui/gui/AdvComboBox.h"
#include "ui/gui/ChooseLang.h"
#include "ui/gui/ControlsW.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

namespace vel {

uint32_t ListLanguage = 0x0409;
std::u16string InitialEditText;

namespace {

uint32_t ListCodePage() {
    return LocaleAnsiCodePage(ListLanguage);
}

// Decodes an item for display; FromQt is the way back, so typed text can be compared with the
// stored items byte for byte.
QString ToQt(const std::string& item) {
    const std::u16string wide = AnsiToWide(ListCodePage(), item);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQt(const QString& text) {
    return WideToAnsi(ListCodePage(), text.toStdU16String());
}

QFont ArialFont(const QWidget& widget) {
    QFont font = widget.font();
    font.setFamily("Arial");
    return font;
}

} // namespace

TStrLstEditForm::TStrLstEditForm(const std::vector<std::string>& items, int32_t helpTopic,
                                 const std::vector<std::string>* predefined, QWidget* parent)
    : TStdDlgForm(294, 222, parent), OpenDlg(this), SaveDlg(this), items_(items) {
    SetHelpTopic(helpTopic);
    auto* body = new QWidget(this);
    body->setGeometry(0, 0, width(), height() - DlgButtons->Buttons[0]->height() - 16);
    auto* grid = new QGridLayout(body);
    MainLbl = new QLabel(body);
    StrEdt = new TEditW(body);
    PredefCmbBx = new TAdvComboBox(body);
    StrLstBx = new QListWidget(body);
    for (QWidget* w : std::initializer_list<QWidget*>{StrEdt, PredefCmbBx, StrLstBx})
        w->setFont(ArialFont(*this));
    AddBtn = new QPushButton("&Add", body);
    DelBtn = new QPushButton("&Delete", body);
    DelAllBtn = new QPushButton("D&elete All", body);
    LoadBtn = new QPushButton("Load From File...", body);
    SaveBtn = new QPushButton("Save To File...", body);
    auto* buttons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{AddBtn, DelBtn, DelAllBtn})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(LoadBtn);
    buttons->addWidget(SaveBtn);
    grid->addWidget(MainLbl, 0, 0);
    grid->addWidget(StrEdt, 1, 0);
    // The edit and the combo share one grid cell; one of them is hidden below, depending on
    // whether predefined items were given.
    grid->addWidget(PredefCmbBx, 1, 0);
    grid->addWidget(StrLstBx, 2, 0);
    grid->addLayout(buttons, 1, 1, 2, 1);

    OpenDlg.DefaultExt = "txt";
    OpenDlg.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    OpenDlg.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    OpenDlg.Title = "Load From File";
    SaveDlg.DefaultExt = "txt";
    SaveDlg.Filter = "Text files (*.txt)|*.txt";
    SaveDlg.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;
    SaveDlg.Title = "Save To File";

    HasPredefined = predefined != nullptr;
    if (HasPredefined) {
        for (const std::string& item : *predefined)
            PredefCmbBx->addItem(ToQt(item));
        // No predefined item is chosen at the start, so Add stays disabled until the user picks
        // one.
        PredefCmbBx->setCurrentIndex(-1);
        StrEdt->hide();
        MainLbl->setBuddy(PredefCmbBx);
    } else {
        PredefCmbBx->hide();
        MainLbl->setBuddy(StrEdt);
        // Navigation keys typed in the edit move through the list.
        StrEdt->installEventFilter(this);
    }
    // Sorting comes before filling, as the rows must follow the order of items_.
    SortStringList(items_, ListLanguage);
    FillList(-1);
    ReactToChanges = false;
    StrEdt->SetWideText(InitialEditText);
    ReactToChanges = true;
    UpdateButtons();

    // The handlers are connected after the first fill, so setting up the controls does not run
    // them.
    StrEdt->OnChange = [this] { ControlChange(); };
    PredefCmbBx->OnChange = [this] { ControlChange(); };
    // itemClicked comes from the mouse, not from setCurrentRow; code that moves the row must call
    // ListClick itself, as eventFilter does.
    connect(StrLstBx, &QListWidget::itemClicked, this, [this] { ListClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(DelAllBtn, &QPushButton::clicked, this, [this] { DelAllBtnClick(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
}

void TStrLstEditForm::SetLoadSaveVisible(bool visible) {
    LoadBtn->setVisible(visible);
    SaveBtn->setVisible(visible);
}

// Rebuilds the list box from items_ and selects one row, or none for -1. The old value of
// ReactToChanges is put back rather than true, so a caller that had switched it off keeps it off.
void TStrLstEditForm::FillList(int32_t select) {
    const bool react = ReactToChanges;
    ReactToChanges = false;
    StrLstBx->clear();
    for (const std::string& item : items_)
        StrLstBx->addItem(ToQt(item));
    StrLstBx->setCurrentRow(select);
    if (select < 0) StrLstBx->clearSelection();
    ReactToChanges = react;
}

std::string TStrLstEditForm::TypedItem() const {
    return FromQt(HasPredefined ? PredefCmbBx->currentText() : StrEdt->text());
}

// Compares exact bytes, not by the language's rules, so "Apple" and "apple" are two different
// items.
int32_t TStrLstEditForm::IndexOf(const std::string& item) const {
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int32_t>(found - items_.begin());
}

void TStrLstEditForm::InsertSorted(const std::string& item) {
    items_.push_back(item);
    SortStringList(items_, ListLanguage);
}

void TStrLstEditForm::ControlChange() {
    if (ReactToChanges && !SyncingFromList) UpdateButtons();
}

void TStrLstEditForm::ListClick() {
    if (!ReactToChanges) return;
    if (!HasPredefined) {
        // Without this flag, putting the clicked text into the edit would run UpdateButtons as if
        // it had been typed, and that clears the selection just made.
        SyncingFromList = true;
        const int row = StrLstBx->currentRow();
        StrEdt->setText(row >= 0 ? StrLstBx->item(row)->text() : QString());
        SyncingFromList = false;
    }
    UpdateButtons(true);
    if (!HasPredefined) {
        StrEdt->setFocus();
        StrEdt->selectAll();
    }
}

// Sets the button states from the typed text and the selection. After typing it also scrolls the
// list and clears the selection; with fromListClick true it leaves both alone.
void TStrLstEditForm::UpdateButtons(bool fromListClick) {
    const std::string typed = TypedItem();
    if (!fromListClick) {
        // The item nearest to the typed text comes to the top; nothing is selected.
        const QString text = HasPredefined ? PredefCmbBx->currentText() : StrEdt->text();
        const std::u16string wide = text.toStdU16String();
        // Looks for the first item that does not sort before the typed text: in "apple", "cherry",
        // "plum", typing "b" finds "cherry". Empty text, or text after the last item, leaves the
        // list where it is.
        int32_t nearest = -1;
        for (int i = 0; i < StrLstBx->count() && nearest < 0 && !wide.empty(); ++i)
            if (LocaleCompare(ListLanguage, StrLstBx->item(i)->text().toStdU16String(), wide,
                              true) >= 0)
                nearest = i;
        if (nearest >= 0)
            StrLstBx->scrollToItem(StrLstBx->item(nearest), QAbstractItemView::PositionAtTop);
        const bool react = ReactToChanges;
        ReactToChanges = false;
        StrLstBx->setCurrentRow(-1);
        StrLstBx->clearSelection();
        ReactToChanges = react;
    }
    // Read after the clearing above, so with predefined items a new choice in the combo disables
    // Delete until a row is clicked.
    const bool selected = !StrLstBx->selectedItems().isEmpty();
    if (HasPredefined) {
        AddBtn->setEnabled(PredefCmbBx->currentIndex() >= 0 && IndexOf(typed) < 0);
        DelBtn->setEnabled(selected);
    } else {
        AddBtn->setEnabled(!typed.empty() && IndexOf(typed) < 0 &&
                           (!ItemCheck || ItemCheck(typed)));
        // With a free edit, Delete goes by the typed text and not by the selected row, the same
        // rule DelBtnClick uses.
        DelBtn->setEnabled(!typed.empty() && IndexOf(typed) >= 0);
    }
    DelAllBtn->setEnabled(!items_.empty());
}

void TStrLstEditForm::AddBtnClick() {
    const std::string item = TypedItem();
    if (item.empty() || IndexOf(item) >= 0) return;
    InsertSorted(item);
    // Sorting may have put the new item anywhere, so its row is looked up again.
    FillList(IndexOf(item));
    UpdateButtons(true);
}

void TStrLstEditForm::DelBtnClick() {
    const int32_t index = HasPredefined ? StrLstBx->currentRow() : IndexOf(TypedItem());
    if (index < 0 || index >= static_cast<int32_t>(items_.size())) return;
    items_.erase(items_.begin() + index);
    // Selects the item that moved into the gap, or the new last one: deleting index 2 of three
    // items selects 1. Deleting the only item gives -1, no selection.
    FillList(std::min(index, static_cast<int32_t>(items_.size()) - 1));
    UpdateButtons(true);
}

void TStrLstEditForm::DelAllBtnClick() {
    if (ShowMessageBox("Are you sure that you want to delete all items in this list?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    items_.clear();
    FillList(-1);
    UpdateButtons(true);
}

void TStrLstEditForm::LoadBtnClick() {
    OpenDlg.SetInitialDir(GetDefaultDocFolder(Options()));
    OpenDlg.FileName.clear();
    if (!OpenDlg.Execute()) return;
    std::vector<std::string> lines;
    try {
        // Reads into a local list, so a file that fails to load leaves the current items
        // untouched.
        lines = LoadStringListFile(OpenDlg.FileName, ListCodePage());
    } catch (const std::system_error& error) {
        ShowErrorMessage(error.code() == std::errc::file_too_large
                             ? "The file \"" + OpenDlg.FileName +
                                   "\" is too large for a list (more than 16 MB)."
                             : std::string(error.what()));
        return;
    }
    // The loaded lines go through the cleaning, with the caller's ItemCheck, before they replace
    // the whole list; nothing is merged with the old items.
    CleanLoadedStringList(lines, ListLanguage, ItemCheck);
    items_ = std::move(lines);
    FillList(-1);
    UpdateButtons(true);
}

void TStrLstEditForm::SaveBtnClick() {
    SaveDlg.SetInitialDir(GetDefaultDocFolder(Options()));
    // Suggests the dialog's caption as the file name, without the characters a file name cannot
    // have.
    SaveDlg.FileName = StripInvalidFileNameChars(windowTitle().toStdString()) + ".txt";
    if (!SaveDlg.Execute()) return;
    try {
        SaveStringListFile(SaveDlg.FileName, items_, ListCodePage());
    } catch (const std::system_error& error) {
        ShowErrorMessage(error.what());
    }
}

// The base class sets the modal result first; the checks for OK follow, and each can take it back
// by setting 0, which keeps the dialog open.
void TStrLstEditForm::DlgButtonClick(QObject* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() != mrOK) return;
    // An enabled Add button means the text in the edit or combo is not in the list yet, so the
    // user is asked before it is lost.
    if (AddBtn->isEnabled()) {
        const QString item = HasPredefined ? PredefCmbBx->currentText() : StrEdt->text();
        std::string text = OptionalMessages[42].Text;
        // The message text must contain "%s": if find came back with npos, replace would throw
        // std::out_of_range.
        text.replace(text.find("%s"), 2, item.toStdString());
        if (ShowOptionalMessage(text, mtConfirmation, 42) == mrNo) {
            SetModalResult(0);
            return;
        }
    }
    if (OkCheck && !OkCheck()) SetModalResult(0);
}

// Lets the arrow and page keys move through the list while the focus stays in the edit. Returning
// true keeps the key from the edit, even when the list is empty.
bool TStrLstEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != StrEdt || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp &&
        key != Qt::Key_PageDown)
        return false;
    if (StrLstBx->count() == 0) return true;
    int row = StrLstBx->currentRow();
    // A page is the number of rows that fit: 200 pixels with rows of 16 make 12. Both lower bounds
    // of 1 matter, one against dividing by zero and one against a step of 0.
    const int page =
        std::max(1, StrLstBx->viewport()->height() / std::max(1, StrLstBx->sizeHintForRow(0)));
    const int step = key == Qt::Key_Up       ? -1
                     : key == Qt::Key_Down   ? 1
                     : key == Qt::Key_PageUp ? -page
                                             : page;
    // With no current row, Down starts from -1 and reaches the first item, while Up starts from
    // the count and reaches the last. The clamp stops at both ends instead of wrapping round.
    row = std::clamp(row < 0 ? (step > 0 ? -1 : StrLstBx->count()) + step : row + step, 0,
                     StrLstBx->count() - 1);
    StrLstBx->setCurrentRow(row);
    ListClick();
    return true;
}

bool EditStringList(std::vector<std::string>& items, const TStringListEditor& editor) {
    // Must come before the form, whose constructor already sorts and converts with this language.
    ListLanguage = editor.Language;
    TStrLstEditForm form(items, editor.HelpTopic, editor.Predefined);
    // The items are text of the list's language: its edit, combo and list show its script.
    for (QWidget* w :
         std::initializer_list<QWidget*>{form.StrEdt, form.PredefCmbBx, form.StrLstBx}) {
        QFont font = w->font();
        SetFontCharsetForLanguage(font, ListLanguage);
        w->setFont(font);
    }
    form.setWindowTitle(QString::fromStdString(editor.Caption));
    form.MainLbl->setText(QString::fromStdString(editor.LabelCaption));
    form.SetLoadSaveVisible(editor.LoadSave);
    form.ItemCheck = editor.ItemCheck;
    form.OkCheck = editor.OkCheck;
    // The constructor set the buttons before ItemCheck was known, so they are worked out again for
    // the initial text.
    form.UpdateButtons();
    // Init runs when everything else is set, so it can override any of it before the dialog shows.
    if (editor.Init) editor.Init(form);
    // Any result but OK leaves the caller's list as it was, including after a load or Delete All.
    if (form.ShowModal() != mrOK) return false;
    items = form.Items();
    return true;
}

} // namespace vel
