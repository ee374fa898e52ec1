/*
 * Keeps address books as plain text files: a title line, the address lines below it and an empty
 * line between entries. Reading decodes the bytes, parses the entries and normalises the list, so
 * that titles are unique and sorted; writing formats the list back and refuses more bytes than
 * reading accepts. Other functions shorten entries to the length limits, find and name the books
 * in a folder and pass requests on to the installed dialogs. The folder override and the installed
 * dialogs are state shared by the whole program. OfferToSaveDeliveryAddress joins these parts: it
 * searches the books, asks, edits, reads, adds and writes.
 */
#include "output/AddressBook.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/ProgramData.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/Utf8Check.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>

namespace vel {

namespace {

// The book's bytes as UTF-8 text.
std::string BookTextAsUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string text;
    // Plain ASCII passes as UTF-8 too. A single invalid sequence makes the whole file be read in
    // the user's code page, so the two encodings are not mixed within one book.
    if (IsValidUtf8(bytes)) {
        text = std::string(bytes);
    } else {
        uint32_t codePage = LocaleAnsiCodePage(UserDefaultLangId());
        if (codePage == 0) codePage = 1252;
        text = WideToUtf8(AnsiToWide(codePage, bytes));
    }
    // A zero byte is no part of a text file's lines (and would end the text's wide form).
    std::erase(text, '\0');
    return text;
}

// The lines are views into the text, which must outlive them. CR LF, a lone CR and a lone LF are
// one break each, so "a", CR LF, CR LF, "b" gives "a", an empty line and "b".
std::vector<std::string_view> BookLines(std::string_view text) {
    // Every break ends a line, so an empty line is told apart at the very end too.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Only a last line without a break is left to add; text that ends in a break gets no extra
    // empty line.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The wide-text conversion stops at a zero byte; titles never hold one (reading drops them),
// but a key must never lose the rest of a title.
std::u16string TitleKey(const std::string& title) {
    std::string clean = title;
    std::erase(clean, '\0');
    return Utf8ToWide(clean);
}

// Titles are equal and ordered as the user's locale compares them without regard to case;
// a key made once per title spares the comparisons of the index and the sort.
std::string TitleSortKey(const std::string& title) {
    // Keys serve only for comparing: equal keys mean equal titles, and ordering keys with < orders
    // the titles.
    return LocaleSortKey(LOCALE_USER_DEFAULT, TitleKey(title), true);
}

// "Smith (2)" -> "Smith"; titles of 4 characters or fewer, and "Smith(2)", stay whole.
std::string NumberedTitleBase(const std::string& title) {
    // In "Smith (2)" i starts at 8, the closing bracket, and moves to 7 over the digit. Places 6
    // and 5 hold the bracket and the space, so the first 5 characters are returned.
    if (title.size() <= 4 || title.back() != ')') return title;
    size_t i = title.size() - 1;
    size_t digits = 0;
    while (i > 0 && title[i - 1] >= '0' && title[i - 1] <= '9')
        --i, ++digits;
    if (digits == 0 || i < 2 || title[i - 1] != '(' || title[i - 2] != ' ') return title;
    return title.substr(0, i - 2);
}

std::string BookFolderOverride;
THookSlot<TAddressBookDialogs*> InstalledBookDialogs("SetAddressBookDialogs");

const char* const NoBookDialogsText = "The address book dialogs are not available.";

} // namespace

// Appends to the list and leaves the entries already there alone. Entries come in file order, with
// repeated titles kept; NormalizeAddressList deals with those.
void ParseAddressBookText(std::string_view bytes, TEnvAddressList& list) {
    // This copy must stay alive for the whole function, since the lines below point into it.
    const std::string text = BookTextAsUtf8(bytes);
    const std::vector<std::string_view> lines = BookLines(text);
    size_t i = 0;
    while (i < lines.size()) {
        // Any number of empty lines counts as one separator. A line holding only spaces is not
        // empty and so belongs to the address.
        while (i < lines.size() && lines[i].empty())
            ++i;
        if (i >= lines.size()) break;
        TEnvAddress entry;
        std::string_view title = lines[i++];
        // A byte-order mark is no part of a title (it may only stand at the file's start).
        while (title.starts_with("\xEF\xBB\xBF"))
            title.remove_prefix(3);
        entry.Title = std::string(title);
        while (i < lines.size() && !lines[i].empty()) {
            if (!entry.Address.empty()) entry.Address += "\r\n";
            entry.Address += lines[i++];
        }
        // A title without address lines is dropped, and so is a block whose title was nothing but
        // byte-order marks.
        if (!entry.Title.empty() && !entry.Address.empty()) list.push_back(std::move(entry));
    }
}

std::string FormatAddressBookText(const TEnvAddressList& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        // The address before has lost its last break, so the first CR LF ends its line and the
        // second makes the empty line that parts the entries.
        if (i > 0) text += "\r\n\r\n";
        text += list[i].Title;
        text += "\r\n";
        // Addresses are kept with CR LF; a lone CR or LF is written as CR LF too.
        for (const std::string_view line : BookLines(list[i].Address)) {
            text += line;
            text += "\r\n";
        }
        // Trailing breaks go, so that the separator is exactly one empty line and the text ends
        // without a break.
        while (text.size() >= 2 && text.ends_with("\r\n"))
            text.resize(text.size() - 2);
    }
    return text;
}

TBookReadResult ReadAddressBook(const std::string& fileName, TEnvAddressList& list) {
    TBookReadResult result;
    std::string bytes;
    try {
        bytes = ReadRegularFile(fileName, MaxAddressBookBytes);
    } catch (const std::system_error& e) {
        // A missing book has a status of its own and sets no message, so a caller can tell it from
        // one that exists but cannot be read. In both cases the list is left as it was.
        if (e.code().value() == ENOENT) {
            result.Status = TBookRead::Missing;
            return result;
        }
        result.Status = TBookRead::Unreadable;
        std::string reason = e.code().message();
        if (e.code().value() == EFBIG)
            reason = "it is larger than " + AddressBookLimitText() +
                     ", the most an address book can hold";
        else if (e.code().value() == EINVAL || e.code().value() == EISDIR)
            reason = "it is not a file";
        result.Message = "Cannot read the address book \"" + fileName + "\": " + reason + ".";
        return result;
    }
    ParseAddressBookText(bytes, list);
    // Works on the whole list, so entries the caller already had in it are sorted and merged with
    // those just read.
    NormalizeAddressList(list);
    return result;
}

// Only A to Z are folded, byte by byte; accented letters must match exactly. Folding never changes
// a length, so different sizes settle it at once.
bool SameAddressText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Gives each title once, in sorted order. Take Office with address A, office with a, Office with B
// and Office with C: the second is dropped as the same entry, the others become "Office", "Office
// (2)" and "Office (3)". False means that step asked to stop.
bool NormalizeAddressList(TEnvAddressList& list, const TAddressStep& step) {
    // At least 1, so an empty list does not divide by zero in the progress figures.
    const double total = static_cast<double>(std::max<size_t>(1, list.size()));
    // The list itself is changed only at the end, so a stop at any step leaves it as it was.
    std::vector<std::string> keys;
    keys.reserve(list.size());
    for (const TEnvAddress& entry : list) {
        keys.push_back(TitleSortKey(entry.Title));
        if (step && keys.size() % 4096 == 0 &&
            !step(0.7 * static_cast<double>(keys.size()) / total))
            return false;
    }
    struct TKept {
        std::string Key;
        size_t Source = 0;
        std::string Title; // a new number's title; empty: the entry's own
    };
    std::vector<TKept> kept;
    kept.reserve(list.size());
    if (step && !step(0.7)) return false;
    std::unordered_map<std::string, size_t> index; // title key -> kept entry
    index.reserve(list.size());
    if (step && !step(0.7)) return false;
    // Per base title, the first number not yet known to be taken: titles are only ever added
    // here, so every number below it stays taken and the search goes on from it.
    std::unordered_map<std::string, size_t> nextNumber;
    for (size_t i = 0; i < list.size(); ++i) {
        if (step && i % 4096 == 4095 && !step(0.7 + 0.2 * static_cast<double>(i) / total))
            return false;
        const TEnvAddress& entry = list[i];
        const auto found = index.find(keys[i]);
        if (found == index.end()) {
            // The key is copied into the index before the next line moves it away, and kept.size()
            // is read before the entry is added, so it is the index that entry will get.
            index.emplace(keys[i], kept.size());
            kept.push_back({std::move(keys[i]), i, {}});
            continue;
        }
        if (SameAddressText(list[kept[found->second].Source].Address, entry.Address)) continue;
        // A repeated "Office (2)" is numbered from "Office", giving "Office (3)" rather than
        // "Office (2) (2)".
        const std::string base = NumberedTitleBase(entry.Title);
        // try_emplace starts a new base at 2 and leaves a known one where it stood. As n is a
        // reference, the ++n after a title is placed is remembered for the next repetition.
        size_t& n = nextNumber.try_emplace(base, 2).first->second;
        for (;; ++n) {
            std::string title = base + " (" + std::to_string(n) + ")";
            std::string numberedKey = TitleSortKey(title);
            // The number may be taken by an entry that had such a title of its own, so the index
            // is asked for every number tried.
            if (index.count(numberedKey)) continue;
            index.emplace(numberedKey, kept.size());
            kept.push_back({std::move(numberedKey), i, std::move(title)});
            ++n;
            break;
        }
    }
    // A long sort answers the step too: a stop ends it with an exception, the list untouched.
    struct TStopped {};
    size_t comparisons = 0;
    try {
        std::sort(kept.begin(), kept.end(), [&](const TKept& a, const TKept& b) {
            if (step && ++comparisons % 16384 == 0 && !step(0.95)) throw TStopped{};
            // No two kept entries share a key, so the order is fully determined and an unstable
            // sort gives the same result each time.
            return a.Key < b.Key;
        });
    } catch (const TStopped&) {
        return false;
    }
    TEnvAddressList normalised;
    normalised.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        if (step && k % 4096 == 4095 &&
            !step(0.95 + 0.05 * static_cast<double>(k) / static_cast<double>(kept.size()))) {
            // Back where they came from, with their own titles.
            for (size_t b = 0; b < normalised.size(); ++b) {
                // Slot b still belongs to source kept[b], and the swap below left the entry's own
                // title in kept, so swapping again restores it before the entry goes back.
                if (!kept[b].Title.empty()) std::swap(normalised[b].Title, kept[b].Title);
                list[kept[b].Source] = std::move(normalised[b]);
            }
            return false;
        }
        // From here the entries are moved out of the list, not copied. The step is asked before
        // the move, so on a stop normalised holds exactly the first k entries.
        normalised.push_back(std::move(list[kept[k].Source]));
        if (!kept[k].Title.empty()) std::swap(normalised.back().Title, kept[k].Title);
    }
    list = std::move(normalised);
    // The answer is ignored: the list has already been replaced, so it is too late to stop.
    if (step) step(1);
    return true;
}

std::string AddressBookLimitText() {
    return std::to_string(MaxAddressBookBytes >> 20) + " MB";
}

namespace {
std::string BookTooLargeReason() {
    return "it would be larger than " + AddressBookLimitText() +
           ", the most an address book can hold";
}
} // namespace

std::string AddressBookSizeProblem(const TEnvAddressList& list) {
    // The size is known only by building the full text, so this costs as much as a save without
    // the writing. An empty answer means the book fits.
    if (FormatAddressBookText(list).size() <= MaxAddressBookBytes) return {};
    return "The address book would be larger than " + AddressBookLimitText() +
           ", the most an address book can hold.";
}

// An empty result means success, anything else is the message to show. The size is checked before
// the file is touched, so a book that is too large leaves the old one in place.
std::string WriteAddressBook(const std::string& fileName, const TEnvAddressList& list) {
    const std::string text = FormatAddressBookText(list);
    if (text.size() > MaxAddressBookBytes)
        return "Cannot save the address book \"" + fileName + "\": " + BookTooLargeReason() + ".";
    try {
        WriteFileAtomic(fileName, text);
    } catch (const std::system_error& e) {
        return "Cannot save the address book \"" + fileName + "\": " + e.code().message() + ".";
    }
    return {};
}

// The limit counts UTF-16 units, not bytes. True means that the text was shortened.
bool CutAddressText(std::string& text, int32_t limit) {
    std::u16string wide = Utf8ToWide(text);
    if (static_cast<int32_t>(wide.size()) <= limit) return false;
    size_t keep = static_cast<size_t>(limit);
    // A cut must not split a surrogate pair. With limit 5 and four letters followed by an emoji (6
    // units), unit 4 is the first half of the pair, so keep drops to 4.
    if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
    wide.resize(keep);
    text = WideToUtf8(wide);
    // A cut address keeps no trailing line break.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return true;
}

bool CutAddressEntry(TEnvAddress& entry) {
    // Both cuts run before the results are combined; with the calls inside the || a shortened
    // title would leave the address uncut.
    const bool title = CutAddressText(entry.Title, MaxAddressTitleLength);
    const bool address = CutAddressText(entry.Address, MaxAddressLength);
    return title || address;
}

int32_t CutAddressEntries(TEnvAddressList& list) {
    int32_t cut = 0;
    for (TEnvAddress& entry : list)
        cut += CutAddressEntry(entry) ? 1 : 0;
    return cut;
}

std::string AddressBookFolder() {
    if (!BookFolderOverride.empty()) return BookFolderOverride;
    return GetDataFolder(4) + "Address Books";
}

void SetAddressBookFolder(const std::string& folder) {
    BookFolderOverride = folder;
    // Trailing slashes go, but a lone "/" stays as the root folder. An empty folder brings the
    // default back.
    while (BookFolderOverride.size() > 1 && BookFolderOverride.back() == '/')
        BookFolderOverride.pop_back();
}

std::vector<std::string> ListAddressBooks(const std::string& folder) {
    std::vector<std::string> files;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return files;
    ListFilesInTree(folder, "*.txt", files, false);
    // stat follows links, so a link to a regular file stays in the list, while folders named like
    // a book and links that lead nowhere are removed.
    std::erase_if(files, [](const std::string& file) {
        struct stat info {};
        return stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode);
    });
    return files;
}

std::vector<std::string> ListAddressBooks() {
    return ListAddressBooks(AddressBookFolder());
}

std::string AddressBookDisplayName(const std::string& fileName) {
    // With no slash the search gives npos, and npos + 1 is 0, so the whole name is used. A dot in
    // first place is not taken as the start of an extension.
    std::string name = fileName.substr(fileName.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string SuggestNewAddressBookName(const std::string& folder) {
    const std::string base = WithSlash(folder);
    for (int n = 1;; ++n) {
        std::string name = base + "My Address Book " + std::to_string(n) + ".txt";
        struct stat st {};
        // lstat looks at a link itself, so a link that leads nowhere still counts as a taken name.
        // Nothing is created here; the name is only free at the time of the check.
        if (lstat(name.c_str(), &st) != 0) return name;
    }
}

TAddressBookListItems FillAddressBookList(const std::vector<std::string>& files,
                                          int32_t currentCount, const std::string& selected) {
    TAddressBookListItems out;
    if (files.empty()) {
        out.Items.push_back(NoAddressBooksItem);
        return out;
    }
    // The same number of books as before sets this, whatever their names are.
    out.InPlace = currentCount == static_cast<int32_t>(files.size());
    for (const std::string& file : files)
        out.Items.push_back(AddressBookDisplayName(file));
    // The first book is chosen unless one has the wanted display name; names are compared without
    // folder and extension.
    out.Selected = 0;
    for (size_t i = 0; i < out.Items.size(); ++i)
        if (out.Items[i] == selected) {
            out.Selected = static_cast<int32_t>(i);
            break;
        }
    return out;
}

void SetAddressBookDialogs(TAddressBookDialogs* dialogs) {
    InstalledBookDialogs = dialogs;
}

TAddressBookDialogs* AddressBookDialogs() {
    return InstalledBookDialogs.Get();
}

void ShowAddressBooksDialog() {
    if (InstalledBookDialogs)
        InstalledBookDialogs->ShowAddressBooksDialog();
    else
        ShowInfoMessage(NoBookDialogsText);
}

bool EditAddress(std::string& title, std::string& address, std::string& book, bool bookChoice) {
    if (InstalledBookDialogs)
        return InstalledBookDialogs->EditAddress(title, address, book, bookChoice);
    ShowInfoMessage(NoBookDialogsText);
    return false;
}

bool ChooseAddresses(const std::string& leaveOut, TEnvAddressList& result, bool multiSelect) {
    if (InstalledBookDialogs)
        return InstalledBookDialogs->ChooseAddresses(leaveOut, result, multiSelect);
    ShowInfoMessage(NoBookDialogsText);
    return false;
}

bool EnsureAddressBooksExist() {
    if (!ListAddressBooks().empty()) return true;
    if (ShowMessageBox("No address books are currently available.\rCreating Address Books is "
                       "easy with the Address Book Editor.\rWould you like to launch the Address "
                       "Book Editor right now?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) == mrYes)
        ShowAddressBooksDialog();
    // False even when the user has just made a book in the editor, so a caller that wants to go on
    // must list the books again.
    return false;
}

void OfferToSaveDeliveryAddress(const std::string& address) {
    const std::vector<std::string> books = ListAddressBooks();
    for (auto it = books.rbegin(); it != books.rend(); ++it) {
        TEnvAddressList entries;
        // The result is not looked at: a book that cannot be read leaves entries empty and simply
        // offers no match.
        ReadAddressBook(*it, entries);
        for (const TEnvAddress& entry : entries)
            if (SameAddressText(entry.Address, address)) return;
    }
    constexpr uint8_t SaveDeliveryAddressQuestion = 13;
    std::string text = OptionalMessages[SaveDeliveryAddressQuestion].Text;
    // The message text must contain %s, as replacing at a place that was not found throws.
    text.replace(text.find("%s"), 2, address);
    if (ShowOptionalMessage(text, mtConfirmation, SaveDeliveryAddressQuestion) != mrYes) return;
    // Asks to make a book when there is none; the new book is then offered below.
    if (!EnsureAddressBooksExist() && ListAddressBooks().empty()) return;
    std::string title, edited = address, book;
    if (!EditAddress(title, edited, book, true) || book.empty()) return;
    TEnvAddressList entries;
    const TBookReadResult read = ReadAddressBook(book, entries);
    // Going on after a failed read would save a book holding only the new entry over the one that
    // could not be read.
    if (!read.Ok()) {
        ShowErrorMessage(read.Message + "\rThe address was not added.");
        return;
    }
    entries.push_back({title, edited});
    // Sorts the new entry in, numbers its title if another address has it, and drops it if the
    // same title and address are already there.
    NormalizeAddressList(entries);
    const std::string failure = WriteAddressBook(book, entries);
    if (!failure.empty()) ShowErrorMessage(failure);
}

} // namespace vel
