#pragma once
// The address-book dialogs: the Address Books manager (create, edit, delete books), the Edit
// Address dialog (one title and address, optionally with the book to put it in), and the
// address-book window, which edits one book or picks addresses from a book for envelopes and
// the Insert Addresses command.

#include "output/AddressBook.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vel {

class TManageAddrBookFrm : public TFormEx {
public:
    TManageAddrBookFrm();
    QLineEdit* FolderEdt = nullptr;
    QPushButton* ViewBtn = nullptr;
    QListWidget* BooksLstBx = nullptr; // display names sorted; each item holds its file
    QPushButton *NewBtn = nullptr, *EditBtn = nullptr, *DeleteBtn = nullptr, *CloseBtn = nullptr;

    void Refresh();
    void ViewClick();
    void NewClick();
    void EditClick();
    void DeleteClick();
    std::string SelectedBook() const;

    // The save dialog "Create New Address Book"; replaced by tests. False when cancelled.
    std::function<bool(std::string& file)> ChooseNewBook;
    // Opens the folder in the desktop's file manager.
    std::function<void(const std::string& folder)> OpenFolder;

protected:
    void changeEvent(QEvent* event) override;
};

class TEditAddrForm : public TStdDlgForm {
public:
    TEditAddrForm(const std::string& title, const std::string& address, const std::string& book,
                  bool bookChoice);
    QWidget* BookPnl = nullptr;
    QComboBox* BookCmbBx = nullptr;
    QLineEdit* TitleEdt = nullptr;
    QPlainTextEdit* AddrMemo = nullptr;

    void FillBooks(const std::string& keep);
    void DlgButtonClick(QObject* sender) override;
    // What OK gives: the title as typed and the address with empty inner lines as one space.
    std::string Title() const;
    std::string Address() const;
    std::string Book() const;

private:
    bool bookChoice_;
};

class TEditAddrBookFrm : public TStdDlgForm {
public:
    // Editor: the book given, multi-select. Picker: leaveOut is left out of the book list.
    TEditAddrBookFrm(bool picker, bool multiSelect, const std::string& book,
                     const std::string& leaveOut);
    QWidget* BookPnl = nullptr;
    QComboBox* BookCmbBx = nullptr;
    QListWidget* AddrLstBx = nullptr;
    QLabel* HintLbl = nullptr;
    QPlainTextEdit* SelAddrMemo = nullptr;
    QPushButton *NewBtn = nullptr, *ModifyBtn = nullptr, *DeleteBtn = nullptr, *ImportBtn = nullptr,
                *ManageBtn = nullptr;

    TEnvAddressList Entries;
    std::string BookFile;
    bool ReadFailed = false; // the book could not be read: it is never written back

    void ReadBook(const std::string& file);
    void FillBooks();
    void RefreshAddressList(const std::string& selectTitle = {});
    void UpdateButtons();
    void NewClick();
    void ModifyClick();
    void DeleteClick();
    void ImportFromBookClick();
    void ImportFromCsvClick();
    void ManageClick();
    void DlgButtonClick(QObject* sender) override;
    // The chosen entries in list order.
    TEnvAddressList Chosen() const;

    // The open dialog "Open CSV File"; replaced by tests. False when cancelled.
    std::function<bool(std::string& file)> ChooseCsvFile;

protected:
    // The form sees Ctrl+A first, whichever control has the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool SelectAllKey(QKeyEvent* event);
    int32_t FocusedEntry() const;
    bool picker_, multi_;
    std::string leaveOut_;
    std::vector<std::string> books_;
};

// True while the Address Books manager is open.
bool AddressBookManagerOpen();
// The editor of one book file: the book is read on opening (a book that cannot be read is
// said so and not opened) and written on OK.
void EditAddressBook(const std::string& book);

// Installs the dialogs for the address-book logic below the GUI line.
void InstallAddressBookDialogs();

} // namespace vel
