/*
 * Implements a group of small modal dialogs for the default language, the clip library, the
 * favourites, the status bar and the choice of a style. They read and write the program's Options
 * directly and reach the documents and the rest of the program through DialogServices. The clip
 * library and status bar dialogs change the live options at each click, while the language and
 * style dialogs hold their result until OK. Where a dialog overrides DlgButtonClick, it deals with
 * Cancel first and calls the base method only when the input is accepted. The free functions run a
 * form and pass on its result or announce the change.
 */
#include "dialogs/gui/OrganiserDlgs.h"

#include "core/DateFormats.h"
#include "core/InterfaceTexts.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/Favorites.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "ui/MessageBox.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr uint8_t kReplaceClipNames = 0x04; // "ReplaceAsYouType" of the clip library flags

// A path to look at, not to type in: it takes the button colour as its background to show this.
// The tooltip gives the full path when the edit is too narrow for it.
QLineEdit* FolderEdit(const std::string& folder, QWidget* parent) {
    auto* edit = new QLineEdit(Q(folder), parent);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    edit->setToolTip(edit->text());
    return edit;
}

void ViewFolder(const std::string& folder) {
    ForceFolder(folder);
    DialogServices().OpenFolder(folder);
}

QLabel* BoldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Default Language

TDefLangForm::TDefLangForm() : TStdDlgForm(330, 120) {
    setWindowTitle("Default Language");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    DefLangChkBx = new QCheckBox("Associate all new text with the following &language:", body);
    LangCmbBx = new QComboBox(body);
    DefaultBtn = new QPushButton("&Default...", body);
    layout->addWidget(DefLangChkBx);
    auto* row = new QHBoxLayout;
    row->addWidget(LangCmbBx, 1);
    row->addWidget(DefaultBtn);
    layout->addLayout(row);

    // There may be no document. The language then stays 0, the dialog opens with the box unticked,
    // and OK can still add to the recent languages.
    Document = DialogServices().CommandDocument();
    int32_t language = 0;
    if (Document) DialogServices().GetDocumentLanguage(*Document, language);
    Items = DefaultLanguageItems(DialogServices().RecentLanguages(), language, RecentCount);
    for (const TLanguageItem& item : Items)
        LangCmbBx->addItem(Q(item.Name), item.Id);
    // The recent languages come first and the separator takes a row of its own: with two of them
    // it sits in row 2 and Items[2] moves to row 3. Combo rows and Items therefore differ below
    // it, which is why languages are looked up by their data and not by row.
    if (RecentCount > 0) LangCmbBx->insertSeparator(RecentCount);
    // Language 0 means that none is set. The system language is then preselected in the disabled
    // box, ready for when the user ticks it; if it is not listed, the first row is taken.
    const int32_t shown = language != 0 ? language : static_cast<int32_t>(SystemDefaultLanguage());
    LangCmbBx->setCurrentIndex(std::max(0, LangCmbBx->findData(shown)));
    DefLangChkBx->setChecked(language != 0);
    LangCmbBx->setEnabled(language != 0);
    connect(DefLangChkBx, &QCheckBox::toggled, LangCmbBx, &QComboBox::setEnabled);
    connect(DefaultBtn, &QPushButton::clicked, this, [this] {
        // The choice is read at the click and captured by value, so the callback does not depend
        // on the controls. With the box unticked it passes 0.
        const int32_t chosen = ChosenLanguage();
        DialogServices().ChangeDefaultTemplate(
            "Do you want the current default language to become that of your default document "
            "template?",
            [chosen](TDoc& templateDocument) {
                DialogServices().SetDocumentLanguage(templateDocument, chosen);
            });
    });
}

// Returns 0 when the box is unticked, even though the disabled combo still shows a language.
int32_t TDefLangForm::ChosenLanguage() const {
    return DefLangChkBx->isChecked() ? LangCmbBx->currentData().toInt() : 0;
}

void TDefLangForm::DlgButtonClick(QObject* sender) {
    // Cancel leaves before the document or the recent list is touched.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    const int32_t language = ChosenLanguage();
    // The document also gets a 0, so unticking the box has an effect. The recent list does not, as
    // 0 is no language.
    if (Document) DialogServices().SetDocumentLanguage(*Document, language);
    if (language != 0) DialogServices().AddRecentLanguage(language);
    TStdDlgForm::DlgButtonClick(sender);
}

// ---------------------------------------------------------------------------------------
// Clip Library Options

TOrganizeClipLibForm::TOrganizeClipLibForm() : TStdDlgForm(340, 120) {
    setWindowTitle("Clip Library Options");
    SetHelpTopic(37200);
    // The one setting here is stored as soon as it is toggled, so there is nothing to confirm or
    // take back and a single button, labelled Close, is enough.
    DlgButtons->ButtonIndexes = "1";
    DlgButtons->LayoutButtons();
    DlgButtons->Buttons[bkCancel]->setText("Close");
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    TClipLibraryOptions& options = Options().ClipLib;
    LocatEdt = FolderEdit(options.ClipLibraryFolder, body);
    ViewBtn = new QPushButton("&View...", body);
    RplcChkBx = new QCheckBox("&Replace clip names As-You-Type", body);
    layout->addWidget(BuddyLabel("Clip Library &Folder:", LocatEdt, body), 0, 0, 1, 2);
    layout->addWidget(LocatEdt, 1, 0);
    layout->addWidget(ViewBtn, 1, 1);
    layout->addWidget(RplcChkBx, 2, 0, 1, 2);
    // Set before the handler is connected, so showing the current state does not write to the
    // options.
    RplcChkBx->setChecked((options.ClipLibFlags & kReplaceClipNames) != 0);
    connect(RplcChkBx, &QCheckBox::toggled, this, [](bool on) {
        uint8_t& flags = Options().ClipLib.ClipLibFlags;
        // Changes this one bit and keeps the others: 0x05 becomes 0x01 when the box is unticked
        // and 0x05 again when it is ticked. The cast is needed because the bit operations yield an
        // int.
        flags =
            static_cast<uint8_t>(on ? (flags | kReplaceClipNames) : (flags & ~kReplaceClipNames));
    });
    connect(ViewBtn, &QPushButton::clicked, this,
            [] { ViewFolder(Options().ClipLib.ClipLibraryFolder); });
}

// The inner block destroys the form before the change is announced. The announcement is made
// however the dialog was closed and whether or not the flag changed.
void ShowClipLibraryOptions() {
    {
        TOrganizeClipLibForm form;
        form.ShowModal();
    }
    DialogServices().ClipLibraryChanged();
}

// ---------------------------------------------------------------------------------------
// Add to Favorites

TAddToFavFrm::TAddToFavFrm(const std::vector<std::string>& folders)
    : TStdDlgForm(260, 260), Folders(folders) {
    setWindowTitle("Add to Favorites");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    LstBx = new QListWidget(body);
    layout->addWidget(BuddyLabel("Choose a &folder:", LstBx, body));
    layout->addWidget(LstBx);
    const std::string& root = Options().Internal.FavoritesFolder;
    // The captions are added in the order of Folders, and DlgButtonClick uses the row as an index
    // into it, so the list must not be sorted on its own.
    for (const std::string& folder : Folders)
        LstBx->addItem(Q(FavoriteFolderCaption(root, folder)));
    const auto last =
        std::find(Folders.begin(), Folders.end(), Options().Internal.LastFavSubfolder);
    // Starts on the folder used last, or on the first one if that folder is no longer among those
    // offered.
    LstBx->setCurrentRow(last == Folders.end() ? 0 : static_cast<int>(last - Folders.begin()));
    // A double click acts as OK, because DlgButtonClick accepts any sender that is not the Cancel
    // button.
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this] { DlgButtonClick(LstBx); });
}

// Without a valid row the result is set back to 0, so the dialog stays open. The chosen folder is
// handed over through LastFavSubfolder, which also preselects it the next time; Cancel leaves that
// option unchanged.
void TAddToFavFrm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    const int row = LstBx->currentRow();
    if (row < 0 || row >= static_cast<int>(Folders.size())) {
        SetModalResult(0);
        return;
    }
    Options().Internal.LastFavSubfolder = Folders[static_cast<size_t>(row)];
    TStdDlgForm::DlgButtonClick(sender);
}

// Tells only whether a folder was chosen; the caller reads which one from
// Options().Internal.LastFavSubfolder.
bool ChooseFavoritesFolder(const std::vector<std::string>& folders) {
    TAddToFavFrm form(folders);
    return form.ShowModal() == mrOK;
}

// ---------------------------------------------------------------------------------------
// Organize Favorites

TOrgFavForm::TOrgFavForm() : TStdDlgForm(380, 170) {
    setWindowTitle("Organize Favorites");
    SetHelpTopic(2700);
    DlgButtons->ButtonIndexes = "0";
    DlgButtons->LayoutButtons();
    DlgButtons->Buttons[bkOK]->setText("Close");
    DlgButtons->Buttons[bkOK]->Cancel = true;
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    FldrEdt = FolderEdit(Options().Internal.FavoritesFolder, body);
    ViewBtn = new QPushButton("&View...", body);
    AddBtn = new QPushButton("&Add Documents...", body);
    RmvBtn = new QPushButton("&Remove Obsolete", body);
    auto* note = new QLabel("Note: the Velmoran Favorites folder does not contain actual "
                            "documents but only links to your favorite documents.",
                            body);
    note->setWordWrap(true);
    layout->addWidget(BuddyLabel("Favorites &folder:", FldrEdt, body), 0, 0, 1, 2);
    layout->addWidget(FldrEdt, 1, 0);
    layout->addWidget(ViewBtn, 1, 1);
    layout->addWidget(note, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(RmvBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons, 3, 0, 1, 2);

    // The two pickers are stored as functions that AddDocumentsClick calls, so they can be
    // replaced without changing that method. The file list is filled only if the file dialog was
    // accepted.
    ChooseDocuments = [this](const std::string& title, std::vector<std::string>& files) {
        TOpenDialog dialog(this);
        dialog.Title = title;
        dialog.FileName.clear();
        dialog.Options |= ofAllowMultiSelect | ofFileMustExist;
        dialog.SetInitialDir(GetDefaultDocFolder(Options()));
        if (!dialog.Execute()) return false;
        files = dialog.Files;
        return true;
    };
    ChooseFolder = [](const std::vector<std::string>& folders) {
        return ChooseFavoritesFolder(folders);
    };
    connect(ViewBtn, &QPushButton::clicked, this,
            [] { ViewFolder(Options().Internal.FavoritesFolder); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddDocumentsClick(); });
    connect(RmvBtn, &QPushButton::clicked, this, [this] { RemoveObsoleteClick(); });
}

// Adds the chosen documents to one folder. The user is asked for the folder only if there are at
// least two; otherwise target stays empty. Leaving either picker without a choice ends the method
// before anything is added or announced.
void TOrgFavForm::AddDocumentsClick() {
    std::vector<std::string> files;
    if (!ChooseDocuments("Add Documents To Favorites", files) || files.empty()) return;
    const std::string& root = Options().Internal.FavoritesFolder;
    std::vector<std::string> folders = ListFavoriteFolders(root);
    std::string target;
    if (folders.size() > 1) {
        // Sorted here because the folder dialog shows the list in the order it receives.
        std::sort(folders.begin(), folders.end());
        if (!ChooseFolder(folders)) return;
        target = Options().Internal.LastFavSubfolder;
    }
    // A document that cannot be added brings up a warning and the loop goes on with the next. The
    // change is announced once, after the last one.
    for (const std::string& file : files)
        if (!DialogServices().AddToFavorites(file, target))
            ShowWarningMessage("\"" + file + "\" could not be added to the Favorites.");
    DialogServices().FavoritesChanged();
}

void TOrgFavForm::RemoveObsoleteClick() {
    RemoveObsoleteFavorites(Options().Internal.FavoritesFolder);
    DialogServices().FavoritesChanged();
    ShellServices().RequestUIUpdate();
    // The button stays disabled for the rest of this dialog, also after more documents are added;
    // a newly opened one starts with it enabled.
    RmvBtn->setEnabled(false);
}

void ShowOrganizeFavorites() {
    TOrgFavForm form;
    form.ShowModal();
}

// ---------------------------------------------------------------------------------------
// Status Bar

TCustomizeStatusBar::TCustomizeStatusBar() : TStdDlgForm(300, 380) {
    setWindowTitle("Status Bar");
    SetHelpTopic(223150);
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    ChkLstBx = new QListWidget(body);
    auto* label =
        BoldLabel("&Check the items that you would like to be displayed on the status bar:", body);
    // A label treats the ampersand as a shortcut mark only when it has a buddy; without one the
    // character would be shown.
    label->setBuddy(ChkLstBx);
    layout->addWidget(label);
    layout->addWidget(ChkLstBx);
    // Kept for Cancel, because ticking an item changes the live option at once.
    SavedItems = Options().View.SBarPanels3;
    for (int32_t i = 0; i < kStatusBarItemCount; ++i) {
        auto* item = new QListWidgetItem(StatusPanelNames[i], ChkLstBx);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Bit i stands for row i: a value of 5 ticks rows 0 and 2.
        item->setCheckState((SavedItems >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    }
    connect(ChkLstBx, &QListWidget::itemChanged, this, [this] { ItemsChecked(); });
    // Until this is set ItemsChecked does nothing, so no half-filled list can be written to the
    // options.
    Ready = true;
}

// Rebuilds the option from all rows and applies it immediately, so the status bar shows the choice
// while the dialog is open. Bits above the listed items are kept: with four items, 0x35 and only
// rows 0 and 1 ticked give 0x30 + 0x03 = 0x33.
void TCustomizeStatusBar::ItemsChecked() {
    if (!Ready) return;
    int32_t items = Options().View.SBarPanels3 & ~((1 << kStatusBarItemCount) - 1);
    for (int32_t i = 0; i < kStatusBarItemCount; ++i)
        if (ChkLstBx->item(i)->checkState() == Qt::Checked) items |= 1 << i;
    Options().View.SBarPanels3 = items;
    DialogServices().StatusBarItemsChanged();
}

void TCustomizeStatusBar::DlgButtonClick(QObject* sender) {
    // Puts the saved items back and announces them, since the status bar already shows the ones
    // tried out. OK has nothing left to store.
    if (TDlgButtons::KindOf(sender) == bkCancel) {
        Options().View.SBarPanels3 = SavedItems;
        DialogServices().StatusBarItemsChanged();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// ---------------------------------------------------------------------------------------
// Style

TStyleNameForm::TStyleNameForm(const TStyleList* styles, const std::string& name)
    : TStdDlgForm(300, 320), styles_(styles) {
    setWindowTitle("Style");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    Edt = new QLineEdit(body);
    LstBx = new QListWidget(body);
    DescMemo = new QPlainTextEdit(body);
    DescMemo->setReadOnly(true);
    QPalette palette = DescMemo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    DescMemo->setPalette(palette);
    DescMemo->setMaximumHeight(80);
    layout->addWidget(BuddyLabel("&Style:", Edt, body));
    layout->addWidget(Edt);
    layout->addWidget(LstBx, 1);
    layout->addWidget(BuddyLabel("&Description:", DescMemo, body));
    layout->addWidget(DescMemo);
    // Each entry pairs a name with the index of its style. The list rows follow the same order, so
    // a row found by FindStyleName serves for both.
    Names = SortedStyleNames(styles);
    for (const auto& [styleName, index] : Names)
        LstBx->addItem(Q(styleName));
    Edt->installEventFilter(this);
    connect(Edt, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    // A click only sets the text; EditChanged then selects the row and shows the description. The
    // edit thus decides what is chosen, and DlgButtonClick looks at nothing else.
    connect(LstBx, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Edt->setText(item->text()); });
    connect(LstBx, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Edt->setText(item->text());
        DlgButtonClick(LstBx);
    });
    Edt->setText(Q(name));
    // Called explicitly because setText emits no signal when the text does not change, as with an
    // empty name.
    EditChanged();
}

// Brings the list and the description in line with the typed text. While the text matches no
// style, both are cleared, so an old description never stands beside a different name.
void TStyleNameForm::EditChanged() {
    const int32_t found = FindStyleName(Names, S(Edt->text()));
    const QSignalBlocker block(LstBx);
    if (found < 0) {
        LstBx->setCurrentRow(-1);
        LstBx->clearSelection();
        DescMemo->clear();
        return;
    }
    LstBx->setCurrentRow(found);
    // Without a style list, as when there is no document, the description stays empty.
    const TStyle* style =
        styles_ ? styles_->Get(Names[static_cast<size_t>(found)].second) : nullptr;
    DescMemo->setPlainText(style ? Q(style->GetDescription(true)) : QString());
}

bool TStyleNameForm::eventFilter(QObject* watched, QEvent* event) {
    // The edit is linked to the list: navigation keys typed in it move the list.
    if (watched == Edt && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // sendEvent returns after the list has handled the key, so its current item is already
            // the new one when the next line copies its name into the edit. Returning true keeps
            // the key from the edit itself.
            QApplication::sendEvent(LstBx, event);
            if (LstBx->currentItem()) Edt->setText(LstBx->currentItem()->text());
            return true;
        }
    }
    return TStdDlgForm::eventFilter(watched, event);
}

void TStyleNameForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    const std::string name = S(Edt->text());
    // An empty name is accepted; a name that is not in the list is refused. The result goes back
    // to 0 to keep the dialog open, and the focus returns to the edit so the name can be
    // corrected.
    if (!name.empty() && FindStyleName(Names, name) < 0) {
        SetModalResult(0);
        ShowInfoMessage(StyleNotPresentMessage(name));
        Edt->setFocus();
        return;
    }
    TStdDlgForm::DlgButtonClick(sender);
}

// Changes the name only on OK, and the result may be empty. Without a document the dialog opens
// with no style list.
bool ChooseStyleName(std::string& name) {
    TDoc* document = DialogServices().CommandDocument();
    TStyleNameForm form(document ? document->Styles.get() : nullptr, name);
    if (form.ShowModal() != mrOK) return false;
    name = S(form.Edt->text());
    return true;
}

} // namespace vel
