/*
 * Implements the address book windows: the manager that lists the book files, the form for one
 * address, and a window that either edits a book or picks addresses from it.
 * TGuiAddressBookDialogs connects them to the rest of the program, which reaches them through the
 * installed TAddressBookDialogs object. The book window works on Entries, a list in memory that
 * ReadBook fills and that reaches the file when the editor is confirmed. After Entries changes,
 * RefreshAddressList must run, because list rows are used as indexes into Entries.
 */
#include "dialogs/gui/AddressBookDlgs.h"

#include "core/Languages.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/ImportCsvForm.h"
#include "platform/system/Files.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"
#include "ui/gui/FileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vel {

namespace {

// List items show a book's display name and carry its file name under this role. The placeholder
// row of an empty list has no such data, which is how SelectedBook tells it from a book.
constexpr int kBookFileRole = Qt::UserRole;
// True while the manager's modal loop runs. The book window reads it to hide its Manage button, so
// an editor opened from the manager cannot open a second manager.
bool ManagerIsOpen = false;

const char* const NoAddressesItem = "(No Addresses in this Address Book)";

// Drops trailing slashes so that folders compare equal however they were written, but leaves the
// root folder "/" as it is.
std::string FolderOfBook(const std::string& file) {
    std::string folder = FolderOf(file);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Asks the file system first, so two paths to one folder match even through a symbolic link. When
// that fails, for example because a folder does not exist, the normalized spellings are compared
// instead.
bool SameBookFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::path(a).lexically_normal() ==
           std::filesystem::path(b).lexically_normal();
}

// The books as the lists show them: sorted by display name.
std::vector<std::string> BooksByName() {
    std::vector<std::string> books = ListAddressBooks();
    // Books with equal names stay in the order ListAddressBooks gave them.
    std::stable_sort(books.begin(), books.end(), [](const std::string& a, const std::string& b) {
        return LocaleCompare(LOCALE_USER_DEFAULT, Utf8ToWide(AddressBookDisplayName(a)),
                             Utf8ToWide(AddressBookDisplayName(b)), true) < 0;
    });
    return books;
}

// Fills a combo box with books, keeping the file given (else the first).
void FillBookCombo(QComboBox* combo, const std::vector<std::string>& books,
                   const std::string& keep) {
    combo->clear();
    if (books.empty()) {
        // With no books the combo holds a placeholder without data and is disabled. Callers test
        // isEnabled() to learn whether a real book is chosen.
        combo->addItem(NoAddressBooksItem);
        combo->setEnabled(false);
        return;
    }
    combo->setEnabled(true);
    int chosen = 0;
    for (size_t i = 0; i < books.size(); ++i) {
        combo->addItem(Q(AddressBookDisplayName(books[i])), Q(books[i]));
        if (books[i] == keep) chosen = static_cast<int>(i);
    }
    combo->setCurrentIndex(chosen);
}

// Stored text (CR LF between lines) shown in a multi-line field.
void SetBookMemoText(QPlainTextEdit* memo, const std::string& text) {
    // CR LF and a lone CR both become one LF, so "A\r\nB\rC" shows as three lines.
    // TEditAddrForm::Address turns the breaks back into CR LF.
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i] == '\r' ? '\n' : text[i];
    }
    memo->setPlainText(Q(plain));
}

// Runs each dialog modally and writes to the caller's references only after OK, so a cancelled
// dialog leaves them as they were.
class TGuiAddressBookDialogs : public TAddressBookDialogs {
public:
    void ShowAddressBooksDialog() override {
        TManageAddrBookFrm form;
        ManagerIsOpen = true;
        form.ShowModal();
        ManagerIsOpen = false;
    }
    bool EditAddress(std::string& title, std::string& address, std::string& book,
                     bool bookChoice) override {
        TEditAddrForm form(title, address, book, bookChoice);
        if (form.ShowModal() != mrOK) return false;
        title = form.Title();
        address = form.Address();
        // Without the book choice the form's combo is never filled, so the caller's value is left
        // alone.
        if (bookChoice) book = form.Book();
        return true;
    }
    bool ChooseAddresses(const std::string& leaveOut, TEnvAddressList& result,
                         bool multiSelect) override {
        TEditAddrBookFrm form(true, multiSelect, {}, leaveOut);
        if (form.ShowModal() != mrOK) return false;
        result = form.Chosen();
        return true;
    }
};

} // namespace

void EditAddressBook(const std::string& book) {
    // The constructor has already read the book and reported a failure, so the window is then not
    // shown at all.
    TEditAddrBookFrm editor(false, true, book, {});
    if (!editor.ReadFailed) editor.ShowModal();
}

bool AddressBookManagerOpen() {
    return ManagerIsOpen;
}

void InstallAddressBookDialogs() {
    // Static because its address is handed out and must stay valid after this function returns.
    static TGuiAddressBookDialogs dialogs;
    SetAddressBookDialogs(&dialogs);
}

// ---- the manager ----

TManageAddrBookFrm::TManageAddrBookFrm() {
    setWindowTitle("Address Books");
    SetHelpTopic(36500);
    auto* layout = new QGridLayout(this);
    FolderEdt = new QLineEdit(this);
    FolderEdt->setReadOnly(true);
    ViewBtn = new QPushButton("&View...", this);
    layout->addWidget(BuddyLabel("Address Book &folder:", FolderEdt, this), 0, 0, 1, 2);
    layout->addWidget(FolderEdt, 1, 0);
    layout->addWidget(ViewBtn, 1, 1);
    BooksLstBx = new QListWidget(this);
    layout->addWidget(BuddyLabel("Available Address &Books:", BooksLstBx, this), 2, 0, 1, 2);
    layout->addWidget(BooksLstBx, 3, 0, 4, 1);
    NewBtn = new QPushButton("&New...", this);
    EditBtn = new QPushButton("&Edit...", this);
    DeleteBtn = new QPushButton("&Delete", this);
    auto* closeButton = new TModalButton(this); // Esc closes the window as Close does
    closeButton->setText("Close");
    closeButton->Cancel = true;
    CloseBtn = closeButton;
    layout->addWidget(NewBtn, 3, 1);
    layout->addWidget(EditBtn, 4, 1);
    layout->addWidget(DeleteBtn, 5, 1);
    layout->addWidget(CloseBtn, 7, 1);
    layout->setRowStretch(6, 1);
    resize(420, 300);

    // The file goes in as the suggested name and comes out as the chosen one. A cancelled dialog
    // leaves it unchanged and returns false, which ends the loop in NewClick.
    ChooseNewBook = [this](std::string& file) {
        TSaveDialog dialog(this);
        dialog.Title = "Create New Address Book";
        dialog.Filter = "Text Files (*.txt)|*.txt";
        dialog.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;
        dialog.SetInitialDir(FolderOfBook(file));
        dialog.FileName = file;
        if (!dialog.Execute()) return false;
        file = dialog.FileName;
        return true;
    };
    OpenFolder = [](const std::string& folder) { DialogServices().OpenFolder(folder); };

    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(BooksLstBx, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    Refresh();
}

void TManageAddrBookFrm::changeEvent(QEvent* event) {
    TFormEx::changeEvent(event);
    // The event also arrives when the window loses activation, hence the second test. Refreshing
    // on return picks up books added or removed in the folder by another program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

void TManageAddrBookFrm::Refresh() {
    const std::string folder = AddressBookFolder();
    mkdir(folder.c_str(), 0755); // one level; the user data folder exists
    FolderEdt->setText(Q(folder));
    FolderEdt->setToolTip(Q(folder));
    // The selected name and the old row count are taken before clear(), which deletes the items
    // and would leave nothing to restore the selection from.
    const std::string selected =
        BooksLstBx->currentItem() ? S(BooksLstBx->currentItem()->text()) : std::string();
    const std::vector<std::string> books = BooksByName();
    const TAddressBookListItems items = FillAddressBookList(books, BooksLstBx->count(), selected);
    BooksLstBx->clear();
    for (size_t i = 0; i < items.Items.size(); ++i) {
        auto* item = new QListWidgetItem(Q(items.Items[i]), BooksLstBx);
        // Rows past the last book, such as the placeholder, get no file name.
        if (i < books.size()) item->setData(kBookFileRole, Q(books[i]));
    }
    if (items.Selected >= 0) BooksLstBx->setCurrentRow(items.Selected);
    const bool any = !books.empty();
    BooksLstBx->setEnabled(any);
    EditBtn->setEnabled(any);
    DeleteBtn->setEnabled(any);
}

// Empty when no row is current or when the current row is the placeholder; the callers then do
// nothing.
std::string TManageAddrBookFrm::SelectedBook() const {
    const QListWidgetItem* item = BooksLstBx->currentItem();
    return item ? S(item->data(kBookFileRole).toString()) : std::string();
}

void TManageAddrBookFrm::ViewClick() {
    const std::string folder = AddressBookFolder();
    ForceFolder(folder);
    if (OpenFolder) OpenFolder(folder);
}

void TManageAddrBookFrm::NewClick() {
    const std::string folder = AddressBookFolder();
    std::string file = SuggestNewAddressBookName(folder);
    // Asks until a file inside the book folder is chosen or the user cancels. A choice elsewhere
    // is refused with a message, and the next round starts from a fresh suggestion.
    while (ChooseNewBook && ChooseNewBook(file)) {
        if (!file.ends_with(".txt")) file += ".txt";
        if (!SameBookFolder(FolderOfBook(file), folder)) {
            ShowInfoMessage("All Address Books should be saved to their assigned folder:\r\"" +
                            folder + "\"");
            file = SuggestNewAddressBookName(folder);
            continue;
        }
        // Writing an empty list creates the book. The returned text is the error message, and an
        // empty one means success.
        const std::string failure = WriteAddressBook(file, {});
        if (!failure.empty()) {
            ShowErrorMessage(failure);
            return;
        }
        Refresh();
        // Refresh has restored the earlier selection, so the new book is looked up by its display
        // name and made current.
        const std::string name = AddressBookDisplayName(file);
        for (int row = 0; row < BooksLstBx->count(); ++row)
            if (S(BooksLstBx->item(row)->text()) == name) BooksLstBx->setCurrentRow(row);
        return;
    }
}

void TManageAddrBookFrm::EditClick() {
    const std::string book = SelectedBook();
    if (book.empty()) return;
    EditAddressBook(book);
    Refresh();
}

void TManageAddrBookFrm::DeleteClick() {
    const std::string book = SelectedBook();
    if (book.empty()) return;
    if (ShowMessageBox("Are you sure that you want to delete the selected Address Book?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    // Remembered before Refresh rebuilds the list, so that the selection can stay near the deleted
    // book.
    const int row = BooksLstBx->currentRow();
    if (!DeleteToRecycleBin(book)) {
        ShowErrorMessage("Cannot delete the address book \"" + book + "\".");
        return;
    }
    Refresh();
    // The next book moves up into the same row. Deleting the last of three, row 2, leaves two
    // books, and min(2, 1) selects row 1. The list is disabled when just the placeholder remains.
    if (BooksLstBx->isEnabled()) BooksLstBx->setCurrentRow(std::min(row, BooksLstBx->count() - 1));
}

// ---- Edit Address ----

TEditAddrForm::TEditAddrForm(const std::string& title, const std::string& address,
                             const std::string& book, bool bookChoice)
    : TStdDlgForm(360, bookChoice ? 330 : 290), bookChoice_(bookChoice) {
    // An empty title marks a new address.
    setWindowTitle(title.empty() ? "New Address" : "Modify Address");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    // Built even when no book is to be chosen, since FillBooks and Book() use the combo; it is
    // then merely hidden.
    BookPnl = new QWidget(body);
    auto* bookLayout = new QHBoxLayout(BookPnl);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    BookCmbBx = new QComboBox(BookPnl);
    bookLayout->addWidget(BuddyLabel("Address &Book:", BookCmbBx, BookPnl));
    bookLayout->addWidget(BookCmbBx, 1);
    layout->addWidget(BookPnl);
    BookPnl->setVisible(bookChoice);

    TitleEdt = new QLineEdit(body);
    QLabel* titleLbl = BuddyLabel("Address &Title", TitleEdt, body);
    QFont bold = titleLbl->font();
    bold.setBold(true);
    titleLbl->setFont(bold);
    layout->addWidget(titleLbl);
    layout->addWidget(new QLabel("(e.g., \"Milky Way Co.\" or \"My Home Address\"):", body));
    layout->addWidget(TitleEdt);
    AddrMemo = new QPlainTextEdit(body);
    AddrMemo->setFont(QFont("Arial"));
    QLabel* addrLbl = BuddyLabel("&Address:", AddrMemo, body);
    addrLbl->setFont(bold);
    layout->addWidget(addrLbl);
    auto* row = new QHBoxLayout;
    row->addWidget(AddrMemo, 1);
    row->addWidget(
        new QLabel("Example:\n\nMilky Way Co.\n12 Main Street\nSpringfield, IL 62701\nUSA", body));
    layout->addLayout(row, 1);

    TitleEdt->setText(Q(title));
    SetBookMemoText(AddrMemo, address);
    if (bookChoice) {
        FillBooks(book);
        // Books made or removed elsewhere meanwhile show once the user comes back.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) FillBooks(std::string());
                });
    }
}

void TEditAddrForm::FillBooks(const std::string& keep) {
    // Read before the combo is cleared. A book the user has already picked outranks the one passed
    // in; keep counts on the first call, when the combo is still empty, and after the placeholder,
    // whose data is empty.
    const std::string previous = BookCmbBx->count() ? S(BookCmbBx->currentData().toString()) : keep;
    const std::vector<std::string> books = BooksByName();
    FillBookCombo(BookCmbBx, books, previous.empty() ? keep : previous);
    // An address cannot be confirmed while there is no book to put it in. The button comes back
    // once a later call finds one.
    if (QPushButton* ok = DlgButtons && DlgButtons->Buttons[0] ? DlgButtons->Buttons[0] : nullptr)
        ok->setEnabled(!books.empty());
}

std::string TEditAddrForm::Title() const {
    return S(TitleEdt->text());
}

std::string TEditAddrForm::Address() const {
    std::vector<std::string> lines;
    const std::string text = S(AddrMemo->toPlainText());
    size_t start = 0;
    // Runs one step past the end so that the last line is stored without needing a line break
    // after it. "A\n\nB\n" gives "A", "", "B" and "", and after the steps below the result is
    // "A\r\n \r\nB".
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // No line break at the end; an empty line inside is kept as one space, as books store it.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string address;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) address += "\r\n";
        address += lines[i].empty() ? " " : lines[i];
    }
    return address;
}

std::string TEditAddrForm::Book() const {
    // A disabled combo shows the placeholder, so there is no book to return.
    return BookCmbBx->isEnabled() ? S(BookCmbBx->currentData().toString()) : std::string();
}

void TEditAddrForm::DlgButtonClick(QObject* sender) {
    // The base class handles the click first. Each failed check below then sets the modal result
    // back to 0, which keeps the dialog open with the focus on the field to fill.
    TStdDlgForm::DlgButtonClick(sender);
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (TitleEdt->text().isEmpty()) {
        SetModalResult(0);
        ShowInfoMessage("Please specify address title.");
        TitleEdt->setFocus();
        return;
    }
    // Text made up of nothing but line breaks counts as empty, because Address() would strip it to
    // nothing. toPlainText returns a copy, so the field itself is not changed.
    if (AddrMemo->toPlainText().remove('\n').isEmpty()) {
        SetModalResult(0);
        ShowInfoMessage("Please specify address.");
        AddrMemo->setFocus();
        return;
    }
    if (bookChoice_ && Book().empty()) {
        SetModalResult(0);
        return;
    }
    // The limits of a book's entries; what goes beyond them is cut, and the user is told.
    std::string title = Title(), address = Address();
    // Two separate statements, so that the address is cut even when the title was cut already. The
    // shortened texts go back into the fields because Title() and Address() read them from there
    // after the dialog closes. The result is not reset here: the user is informed, not asked
    // again.
    const bool cutTitle = CutAddressText(title, MaxAddressTitleLength);
    const bool cutAddress = CutAddressText(address, MaxAddressLength);
    if (cutTitle || cutAddress) {
        TitleEdt->setText(Q(title));
        SetBookMemoText(AddrMemo, address);
        ShowInfoMessage(std::string(cutTitle && cutAddress ? "The title and the address were"
                                    : cutTitle             ? "The title was"
                                                           : "The address was") +
                        " cut to the length an address book keeps (" +
                        std::to_string(MaxAddressTitleLength) + " characters for a title, " +
                        std::to_string(MaxAddressLength) + " for an address).");
    }
}

// ---- the address-book window ----

TEditAddrBookFrm::TEditAddrBookFrm(bool picker, bool multiSelect, const std::string& book,
                                   const std::string& leaveOut)
    : TStdDlgForm(480, 330), picker_(picker), multi_(multiSelect), leaveOut_(leaveOut) {
    setWindowTitle(!picker       ? Q("Edit Address Book - " + AddressBookDisplayName(book))
                   : multiSelect ? QString("Choose Addresses")
                                 : QString("Choose Address From Address Book"));
    QWidget* body = DialogBody(*this);
    auto* layout = new QGridLayout(body);
    BookPnl = new QWidget(body);
    auto* bookLayout = new QHBoxLayout(BookPnl);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    BookCmbBx = new QComboBox(BookPnl);
    bookLayout->addWidget(BuddyLabel("Address &Book:", BookCmbBx, BookPnl));
    bookLayout->addWidget(BookCmbBx, 1);
    layout->addWidget(BookPnl, 0, 0, 1, 3);
    BookPnl->setVisible(picker);

    AddrLstBx = new QListWidget(body);
    AddrLstBx->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
    layout->addWidget(BuddyLabel("&Addresses:", AddrLstBx, body), 1, 0);
    layout->addWidget(AddrLstBx, 2, 0, 6, 1);
    HintLbl = new QLabel("Hold Ctrl then click addresses to make multiple selections. Press "
                         "Ctrl+A to select all addresses.",
                         body);
    HintLbl->setWordWrap(true);
    HintLbl->setVisible(multiSelect);
    layout->addWidget(HintLbl, 8, 0, 1, 3);
    SelAddrMemo = new QPlainTextEdit(body);
    SelAddrMemo->setReadOnly(true);
    SelAddrMemo->setFont(QFont("Arial"));
    layout->addWidget(BuddyLabel("&Selected Address:", SelAddrMemo, body), 1, 1);
    // In the picker the buttons below are hidden and the address text takes over their rows, 2 to
    // 7. In the editor it keeps to row 2.
    layout->addWidget(SelAddrMemo, 2, 1, picker ? 6 : 1, 1);
    NewBtn = new QPushButton("&New...", body);
    ModifyBtn = new QPushButton("&Modify...", body);
    DeleteBtn = new QPushButton("&Delete", body);
    ImportBtn = new QPushButton("Import Addresses", body);
    ManageBtn = new QPushButton("&Manage Address Books...", body);
    auto* importMenu = new QMenu(ImportBtn);
    QAction* fromBook = importMenu->addAction("From another &Velmoran Address Book...");
    QAction* fromCsv = importMenu->addAction("From a CSV file...");
    ImportBtn->setMenu(importMenu);
    layout->addWidget(NewBtn, 3, 1);
    layout->addWidget(ModifyBtn, 4, 1);
    layout->addWidget(DeleteBtn, 5, 1);
    layout->addWidget(ImportBtn, 6, 1);
    layout->addWidget(ManageBtn, 7, 1);
    for (QPushButton* b : {NewBtn, ModifyBtn, DeleteBtn, ImportBtn})
        b->setVisible(!picker);
    // Decided once, when the window is built: the button is left out when this window was opened
    // from the manager.
    ManageBtn->setVisible(!AddressBookManagerOpen());

    ChooseCsvFile = [this](std::string& file) {
        TOpenDialog dialog(this);
        dialog.Title = "Open CSV File";
        dialog.DefaultExt = "csv";
        dialog.Filter = "Comma Separated Values Files (*.csv)|*.csv";
        dialog.Options = ofHideReadOnly | ofFileMustExist | ofPathMustExist;
        if (!dialog.Execute()) return false;
        file = dialog.FileName;
        return true;
    };

    connect(NewBtn, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(ModifyBtn, &QPushButton::clicked, this, [this] { ModifyClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(ManageBtn, &QPushButton::clicked, this, [this] { ManageClick(); });
    connect(fromBook, &QAction::triggered, this, [this] { ImportFromBookClick(); });
    connect(fromCsv, &QAction::triggered, this, [this] { ImportFromCsvClick(); });
    connect(AddrLstBx, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(AddrLstBx, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // In the picker a double click takes the same path as the dialog buttons, so the choice is
    // checked and remembered. In the editor it opens the address for changes.
    connect(AddrLstBx, &QListWidget::itemDoubleClicked, this, [this] {
        if (picker_)
            DlgButtonClick(AddrLstBx);
        else
            ModifyClick();
    });
    // This signal comes from a choice by the user and not from setCurrentIndex, so filling the
    // combo in code does not read a book.
    connect(BookCmbBx, &QComboBox::activated, this, [this] {
        ReadBook(S(BookCmbBx->currentData().toString()));
        RefreshAddressList();
    });

    // Ctrl+A must reach this window before the focused child handles it, for example by selecting
    // the text of the address field. The loop has to stay after the creation of the controls, as
    // it covers just the children that exist by now.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    if (picker) {
        FillBooks();
        // Starts with the book and the address of the last confirmed choice. If that book is gone
        // the first one stays selected, and if the address is gone RefreshAddressList falls back
        // to the first row.
        const std::string& last = Options().Internal.Envelopes.LastAddrBook;
        for (int i = 0; i < BookCmbBx->count(); ++i)
            if (S(BookCmbBx->itemData(i).toString()) == last) BookCmbBx->setCurrentIndex(i);
        if (BookCmbBx->isEnabled()) ReadBook(S(BookCmbBx->currentData().toString()));
        RefreshAddressList(Options().Internal.Envelopes.LastAddr);
    } else {
        ReadBook(book);
        RefreshAddressList();
    }
}

// Returns true when the key was used up. Ctrl must be the sole modifier, the window must allow
// several selections, and there must be entries; otherwise the key goes on to its usual handler.
bool TEditAddrBookFrm::SelectAllKey(QKeyEvent* event) {
    if (event->key() != Qt::Key_A || event->modifiers() != Qt::ControlModifier) return false;
    if (!multi_ || Entries.empty()) return false;
    AddrLstBx->selectAll();
    UpdateButtons();
    return true;
}

bool TEditAddrBookFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && SelectAllKey(static_cast<QKeyEvent*>(event)))
        return true;
    return TStdDlgForm::eventFilter(watched, event);
}

void TEditAddrBookFrm::keyPressEvent(QKeyEvent* event) {
    if (!SelectAllKey(event)) TStdDlgForm::keyPressEvent(event);
}

void TEditAddrBookFrm::FillBooks() {
    // The left-out book is the one being edited when this window picks addresses to import, so a
    // book is not offered as a source for itself. The current BookFile stays selected if it is
    // still listed.
    books_.clear();
    for (const std::string& file : ListAddressBooks())
        if (file != leaveOut_) books_.push_back(file);
    FillBookCombo(BookCmbBx, books_, BookFile);
}

void TEditAddrBookFrm::ReadBook(const std::string& file) {
    // The old entries are dropped before reading, so a failure cannot leave one book's addresses
    // under another book's name. An empty name means no book and is not an error.
    BookFile = file;
    Entries.clear();
    ReadFailed = false;
    if (file.empty()) return;
    const TBookReadResult read = ReadAddressBook(file, Entries);
    if (!read.Ok()) {
        // Besides disabling the buttons that change the book, this flag keeps DlgButtonClick from
        // writing, so a file that could not be read is not replaced by the entries in memory.
        ReadFailed = true;
        ShowErrorMessage(read.Message);
    }
}

int32_t TEditAddrBookFrm::FocusedEntry() const {
    const int row = AddrLstBx->currentRow();
    // With no entries the list still has a row, the placeholder, so the row number alone does not
    // prove that an address is focused.
    return !Entries.empty() && row >= 0 && row < static_cast<int>(Entries.size()) ? row : -1;
}

void TEditAddrBookFrm::RefreshAddressList(const std::string& selectTitle) {
    // Without this each change of row or selection during the refill would run UpdateButtons on a
    // half-built list. It runs once at the end instead.
    AddrLstBx->blockSignals(true);
    AddrLstBx->clear();
    if (Entries.empty()) {
        // Tells a missing book from an empty one. An editor has a book in any case, so it shows
        // the second text.
        AddrLstBx->addItem(picker_ && books_.empty() ? NoAddressBooksItem : NoAddressesItem);
        AddrLstBx->setEnabled(false);
    } else {
        AddrLstBx->setEnabled(true);
        int chosen = 0;
        for (size_t i = 0; i < Entries.size(); ++i) {
            AddrLstBx->addItem(Q(Entries[i].Title));
            // Without a match the first row is chosen; among equal titles the last one wins.
            if (!selectTitle.empty() && Entries[i].Title == selectTitle)
                chosen = static_cast<int>(i);
        }
        AddrLstBx->setCurrentRow(chosen);
        AddrLstBx->item(chosen)->setSelected(true);
    }
    AddrLstBx->blockSignals(false);
    UpdateButtons();
}

void TEditAddrBookFrm::UpdateButtons() {
    const bool any = !Entries.empty();
    const int selected = any ? static_cast<int>(AddrLstBx->selectedItems().size()) : 0;
    // The address text and Modify need exactly one address. In a single-selection list any entry
    // will do, while in a multiple-selection list two selected rows clear the text and disable
    // Modify.
    const bool one = any && (!multi_ || selected == 1);
    const int32_t focused = FocusedEntry();
    SelAddrMemo->setEnabled(one);
    SetBookMemoText(SelAddrMemo, one && focused >= 0 ? Entries[static_cast<size_t>(focused)].Address
                                                     : std::string());
    ModifyBtn->setEnabled(one);
    DeleteBtn->setEnabled(any && !ReadFailed);
    NewBtn->setEnabled(!ReadFailed);
    ImportBtn->setEnabled(!ReadFailed);
    if (DlgButtons && DlgButtons->Buttons[0])
        DlgButtons->Buttons[0]->setEnabled(picker_ ? any && selected > 0 : !ReadFailed);
}

void TEditAddrBookFrm::NewClick() {
    std::string title, address, book;
    if (!EditAddress(title, address, book, false)) return;
    Entries.push_back({title, address});
    // Normalizing may drop or move entries, so the new one cannot be expected at the end of the
    // list. It is found again by its address text below.
    NormalizeAddressList(Entries);
    // A duplicate was dropped: the equal entry that stays is selected.
    std::string finalTitle = title;
    for (const TEnvAddress& e : Entries)
        if (SameAddressText(e.Address, address)) finalTitle = e.Title;
    if (std::none_of(Entries.begin(), Entries.end(),
                     [&](const TEnvAddress& e) { return e.Title == finalTitle; }))
        finalTitle = title;
    RefreshAddressList(finalTitle);
}

void TEditAddrBookFrm::ModifyClick() {
    const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
    // With Ctrl or Shift held, a double click is part of building a multiple selection and must
    // not open the address.
    if (held & (Qt::ControlModifier | Qt::ShiftModifier)) return;
    const int32_t focused = FocusedEntry();
    if (focused < 0) return;
    // Edited as a copy and put back after OK, so cancelling leaves the list alone.
    TEnvAddress entry = Entries[static_cast<size_t>(focused)];
    std::string book;
    if (!EditAddress(entry.Title, entry.Address, book, false)) return;
    Entries[static_cast<size_t>(focused)] = entry;
    NormalizeAddressList(Entries);
    // The index in focused may no longer fit after normalizing. The entry is found by its address,
    // which also finds the one that stays when the edited entry was a duplicate.
    std::string finalTitle = entry.Title;
    for (const TEnvAddress& e : Entries)
        if (SameAddressText(e.Address, entry.Address)) finalTitle = e.Title;
    RefreshAddressList(finalTitle);
}

void TEditAddrBookFrm::DeleteClick() {
    if (Entries.empty()) return;
    // One number serves as the index of the question's text and as the identity of the optional
    // message.
    constexpr uint8_t DeleteAddressesQuestion = 21;
    if (ShowOptionalMessage(OptionalMessages[DeleteAddressesQuestion].Text, mtConfirmation,
                            DeleteAddressesQuestion) != mrYes)
        return;
    int last = -1;
    // Goes from the bottom up, so that erasing an entry does not shift those still to be checked.
    // The list widget is not touched here, which keeps its rows valid as indexes for the rest of
    // the loop.
    for (int row = AddrLstBx->count() - 1; row >= 0; --row)
        if (AddrLstBx->item(row)->isSelected()) {
            // The first hit from below is the highest selected row, kept for choosing the next
            // selection.
            if (last < 0) last = row;
            Entries.erase(Entries.begin() + row);
        }
    std::string select;
    if (!Entries.empty()) {
        int removedBefore = 0;
        (void)removedBefore;
        // Clamped to the entries that remain: deleting row 4 of five leaves four, and min(4, 3)
        // selects row 3.
        const size_t at =
            std::min<size_t>(static_cast<size_t>(std::max(0, last)), Entries.size() - 1);
        select = Entries[at].Title;
    }
    RefreshAddressList(select);
}

void TEditAddrBookFrm::ImportFromBookClick() {
    // The book being edited is itself in this list, so one book or fewer means there is nothing to
    // import from.
    if (ListAddressBooks().size() <= 1) {
        ShowInfoMessage("Sorry but no other Velmoran Address Book is available. Note that you "
                        "can only import addresses from proprietary Velmoran Address Books.");
        return;
    }
    TEnvAddressList chosen;
    if (!ChooseAddresses(BookFile, chosen, true)) return;
    // The chosen addresses are appended and then normalized together with the existing ones. They
    // stay in memory until the editor is confirmed.
    Entries.insert(Entries.end(), chosen.begin(), chosen.end());
    NormalizeAddressList(Entries);
    RefreshAddressList();
}

void TEditAddrBookFrm::ImportFromCsvClick() {
    std::string file;
    if (!ChooseCsvFile || !ChooseCsvFile(file)) return;
    TEnvAddressList imported;
    if (!ImportAddressesFromCSV(file, imported)) return;
    // Taken before the addresses are moved away; it is the number read from the CSV file, which
    // the closing message reports.
    const size_t count = imported.size();
    // Merged in a copy, so that stopping the progress or exceeding the book's size limit leaves
    // Entries as they were. They are replaced after both checks have passed.
    TEnvAddressList merged = Entries;
    merged.insert(merged.end(), std::make_move_iterator(imported.begin()),
                  std::make_move_iterator(imported.end()));
    TImportProgress progress(ImportingAddressesMessage);
    // Returns false when the work was stopped part way, and the half-processed copy is then thrown
    // away.
    if (!NormalizeAddressList(merged, progress.Step())) return;
    // Refused here, before the book is written, rather than by the writer or the next read.
    const std::string tooLarge = AddressBookSizeProblem(merged);
    if (!tooLarge.empty()) {
        ShowErrorMessage(tooLarge + "\rNo address was imported.");
        return;
    }
    Entries = std::move(merged);
    RefreshAddressList();
    ShowInfoMessage("Imported " + std::to_string(count) + " address(es).");
}

void TEditAddrBookFrm::ManageClick() {
    ShowAddressBooksDialog();
    // The manager may have added or deleted books, so the picker lists them again and rereads the
    // selected one. The editor keeps its Entries, which may hold changes not yet written.
    if (picker_) {
        FillBooks();
        if (BookCmbBx->isEnabled())
            ReadBook(S(BookCmbBx->currentData().toString()));
        else
            Entries.clear();
    }
    RefreshAddressList();
}

TEnvAddressList TEditAddrBookFrm::Chosen() const {
    TEnvAddressList chosen;
    if (Entries.empty()) return chosen;
    // The second limit keeps the placeholder and any surplus row from being used as an index into
    // Entries.
    for (int row = 0; row < AddrLstBx->count() && row < static_cast<int>(Entries.size()); ++row)
        if (AddrLstBx->item(row)->isSelected()) chosen.push_back(Entries[static_cast<size_t>(row)]);
    return chosen;
}

void TEditAddrBookFrm::DlgButtonClick(QObject* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (!picker_) {
        // The window may close, but the file stays untouched.
        if (ReadFailed) return;
        // The one place where the edited list goes to its file; cancelling returned earlier and so
        // discards the changes. If writing fails, the window stays open with the entries intact
        // for another attempt.
        const std::string failure = WriteAddressBook(BookFile, Entries);
        if (!failure.empty()) {
            SetModalResult(0);
            ShowErrorMessage(failure);
        }
        return;
    }
    const TEnvAddressList chosen = Chosen();
    if (chosen.empty()) {
        SetModalResult(0);
        return;
    }
    // Remembered for the next picker, whose constructor selects them. The address is stored when
    // exactly one was chosen, since several give no single row to return to.
    Options().Internal.Envelopes.LastAddrBook = BookFile;
    if (chosen.size() == 1) Options().Internal.Envelopes.LastAddr = chosen.front().Title;
}

} // namespace vel
