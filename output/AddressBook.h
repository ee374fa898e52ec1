#pragma once
// Address books: plain text files of named postal addresses that envelopes and the Insert
// Addresses command draw on. Every "*.txt" file in the address-book folder (and its
// sub-folders; symbolic links are not followed) is a book; its display name is the file
// name without folder and extension.
//
// File format: entries follow each other separated by one empty line; an entry is its title
// line followed by its address lines. Lines end in CR LF and the file has no final line
// break. Reading accepts CR LF, CR and LF, and any run of empty lines between entries. A line
// is empty only when it holds no character at all: a line of one space is an address line.
// Books are read as UTF-8 (with or without a byte-order mark) or, when the bytes are not
// UTF-8, in the user's code page; they are written as UTF-8 without a mark.
//
// Reading never changes an entry: a book that could not be read is told from an empty one,
// and a book is written back only after it was read whole. The limits on titles and
// addresses apply where entries are made (the address editor and the CSV import).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Texts are UTF-8; the address lines are joined by CR LF, with no trailing line break.
struct TEnvAddress {
    std::string Title;
    std::string Address;
    bool operator==(const TEnvAddress&) const = default;
};
using TEnvAddressList = std::vector<TEnvAddress>;

// In UTF-16 units, as the edit fields count them.
inline constexpr int32_t MaxAddressTitleLength = 128;
inline constexpr int32_t MaxAddressLength = 512;
// The largest book, in bytes as written: what is read, written and imported all stay within
// it, so a book the program writes is always one it reads back.
inline constexpr size_t MaxAddressBookBytes = 16u << 20;
// "16 MB", as the messages name the limit.
std::string AddressBookLimitText();

enum class TBookRead : uint8_t {
    Read,      // the whole file was read (also an empty file)
    Missing,   // no such file: no entries
    Unreadable // the file exists but could not be read: Message says which and why
};
struct TBookReadResult {
    TBookRead Status = TBookRead::Read;
    std::string Message;
    bool Ok() const { return Status != TBookRead::Unreadable; }
};

// The entries of the file's text (bytes as stored), appended to the list, not normalised.
void ParseAddressBookText(std::string_view bytes, TEnvAddressList& list);
// The book's text as it is written.
std::string FormatAddressBookText(const TEnvAddressList& list);
// Empty when the list, written as a book, stays within MaxAddressBookBytes; otherwise the
// reason, naming the limit.
std::string AddressBookSizeProblem(const TEnvAddressList& list);

// Appends the book's entries to the list and normalises it. On failure the list is left
// as it was.
TBookReadResult ReadAddressBook(const std::string& fileName, TEnvAddressList& list);
// Long steps over many entries (an import of a large file) say how far they are, the part
// done from 0 to 1, every few thousand entries; an answer of false stops the step.
using TAddressStep = std::function<bool(double done)>;

// Drops later entries whose title (ignoring case, in the user's locale) and address (ignoring
// the case of a-z) equal an earlier one's; gives a later entry with a taken title and another
// address the first free title "base (2)", "base (3)", ...; sorts by title. False when the step
// stopped it: the list is then as it was.
bool NormalizeAddressList(TEnvAddressList& list, const TAddressStep& step = {});
// Writes the list as a book, replacing the file only once the new one is whole. A list over
// the size limit is refused before anything is written. Returns an empty text, or a message
// naming the file and the reason.
std::string WriteAddressBook(const std::string& fileName, const TEnvAddressList& list);

// Cuts a title or address to its limit (in UTF-16 units, never inside a character); true
// when something was cut.
bool CutAddressText(std::string& text, int32_t limit);
// Cuts the entry's title and address to their limits; true when something was cut.
bool CutAddressEntry(TEnvAddress& entry);
// Cuts every entry of the list to the limits; the number of entries that were cut.
int32_t CutAddressEntries(TEnvAddressList& list);

// Equal ignoring the case of the letters a to z.
bool SameAddressText(std::string_view a, std::string_view b);

// The user data folder + "Address Books" (no final separator); tests may put it elsewhere
// (an empty text restores the default).
std::string AddressBookFolder();
void SetAddressBookFolder(const std::string& folder);
// The books of the folder and its sub-folders, sub-folders first; symbolic links to folders
// are not followed, and only regular files (or links to them) are books.
std::vector<std::string> ListAddressBooks(const std::string& folder);
std::vector<std::string> ListAddressBooks();
// "/a/Friends.txt" -> "Friends".
std::string AddressBookDisplayName(const std::string& fileName);
// The first "My Address Book %d.txt" (n = 1, 2, ...) that does not exist in the folder.
std::string SuggestNewAddressBookName(const std::string& folder);

// What a list box of books shows: the items, and the one to select (-1 none).
struct TAddressBookListItems {
    std::vector<std::string> Items;
    int32_t Selected = -1;
    bool InPlace = false; // the item texts are replaced where they stand
};
inline constexpr const char* NoAddressBooksItem = "(No Address Books available)";
// The books' display names, keeping the selected name (else the first); with no books the
// placeholder item and no selection. currentCount is the number of items the box holds now.
TAddressBookListItems FillAddressBookList(const std::vector<std::string>& files,
                                          int32_t currentCount, const std::string& selected);

// The dialogs the address-book logic opens; the GUI installs them. Without them the calls
// do nothing and say so.
class TAddressBookDialogs {
public:
    virtual ~TAddressBookDialogs() = default;
    virtual void ShowAddressBooksDialog() = 0;
    // The Edit Address dialog; with bookChoice the user also picks the book (its file).
    virtual bool EditAddress(std::string& title, std::string& address, std::string& book,
                             bool bookChoice) = 0;
    // The address picker: the chosen entries of a book, true on OK.
    virtual bool ChooseAddresses(const std::string& leaveOut, TEnvAddressList& result,
                                 bool multiSelect) = 0;
};
void SetAddressBookDialogs(TAddressBookDialogs* dialogs); // nullptr: none
TAddressBookDialogs* AddressBookDialogs();
void ShowAddressBooksDialog();
bool EditAddress(std::string& title, std::string& address, std::string& book, bool bookChoice);
bool ChooseAddresses(const std::string& leaveOut, TEnvAddressList& result, bool multiSelect);

// Whether a book exists; when none does, offers to open the Address Books dialog.
bool EnsureAddressBooksExist();
// After an envelope for one addressee: when no book holds the address, offers to add it to
// a book (optional message 13). A book that could not be read is never written.
void OfferToSaveDeliveryAddress(const std::string& address);

} // namespace vel
