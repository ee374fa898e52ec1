/*
 * Puts address books, plain text files of titles and addresses, through reading, normalising,
 * writing, listing and the offer to save a delivery address. Each test gets a temporary folder of
 * its own, which is made the program's address book folder while the test runs. Dialogs are
 * replaced by a fake, and the default message box takes its answers from a list and records what
 * it was asked, so no test waits for a user. These are shared settings, which is why the fixture
 * sets them up before each test and clears them afterwards.
 */
#include "output/AddressBook.h"

#include "core/Settings.h"
#include "platform/text/Locale.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vel;

namespace {

// Owns a temporary folder for the length of one test. Making the object points the program's
// address book folder at it, and destroying it takes that back and deletes the files.
class TBookFolder {
public:
    TBookFolder() {
        // mkdtemp writes the name it chose over the six X's, so it needs a string that may be
        // changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "velbookXXXXXX").string();
        Root = mkdtemp(pattern.data());
        SetAddressBookFolder(Root);
    }
    ~TBookFolder() {
        SetAddressBookFolder("");
        std::error_code ignored;
        // A test may take away access rights and end early. They are given back before the
        // deletion, to the root first, because a folder without rights cannot be walked through.
        std::filesystem::permissions(Root, std::filesystem::perms::owner_all, ignored);
        for (const auto& e : std::filesystem::recursive_directory_iterator(Root, ignored))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(Root, ignored);
    }
    // Writes the bytes unchanged, CR, LF and zero bytes included, and creates subfolders named in
    // the path, as for "sub/a.txt". The stream is a temporary, so the file is closed before the
    // path is returned.
    std::string Put(const std::string& name, const std::string& bytes) const {
        const std::string path = Root + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Gives "" for a file that cannot be opened as well as for an empty one.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Root;
};

// Stands in for the user: it counts the calls, keeps the address it was shown and answers with the
// title and book set beforehand.
class TFakeBookDialogs : public TAddressBookDialogs {
public:
    void ShowAddressBooksDialog() override { ++ManagerRuns; }
    bool EditAddress(std::string& title, std::string& address, std::string& book,
                     bool bookChoice) override {
        ++EditRuns;
        SeenAddress = address;
        EXPECT_TRUE(bookChoice);
        title = Title;
        book = Book;
        return Answer;
    }
    bool ChooseAddresses(const std::string&, TEnvAddressList&, bool) override { return false; }
    int ManagerRuns = 0, EditRuns = 0;
    std::string SeenAddress, Title = "Work", Book;
    bool Answer = true;
};

// Both the fake dialogs and the message box are reached through global functions, so whatever one
// test leaves there would be seen by the next.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected sort orders and the conversion of text in the user's code page depend on
        // the language, so it is fixed here.
        SetUserDefaultLangId(0x0409);
        SetAddressBookDialogs(&dialogs);
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
        Options().Internal.OptMsgs.assign(64, '\0');
    }
    void TearDown() override {
        // The program holds only a pointer to the fake, which is destroyed with the fixture; it is
        // withdrawn while the object still exists.
        SetAddressBookDialogs(nullptr);
        DefaultMessageBox().Asked.clear();
        DefaultMessageBox().Answers.clear();
    }
    TBookFolder folder;
    TFakeBookDialogs dialogs;
};

std::string Titles(const TEnvAddressList& list) {
    std::string out;
    for (const TEnvAddress& e : list)
        out += (out.empty() ? "" : "|") + e.Title;
    return out;
}

TEST_F(AddressBookTest, ReadingSplitsEntriesAtEmptyLinesWhateverTheLineEnds) {
    // Both are longer than CutAddressEntries would leave them, a title being cut to 128 bytes.
    const std::string longTitle(200, 't'), longAddress(600, 'a');
    // Entries come back sorted by title, so "Home" is expected before "Office" although the file
    // has it second, and the lines of an address are joined by CR LF whatever the file used. In
    // the zero bytes case the titles read "Ab", "Ab" and "Ab (2)": the second takes the number 2,
    // so the third has to move on to "Ab (3)". The length 30 is given because the text would
    // otherwise end at its first zero.
    struct TCase {
        const char* name;
        std::string bytes;
        std::vector<TEnvAddress> expected;
    } cases[] = {
        {"CR LF",
         "Office\r\n12 Main Street\r\nSpringfield\r\n\r\nHome\r\n3 Elm Road",
         {{"Home", "3 Elm Road"}, {"Office", "12 Main Street\r\nSpringfield"}}},
        {"LF",
         "Office\n12 Main Street\nSpringfield\n\nHome\n3 Elm Road\n",
         {{"Home", "3 Elm Road"}, {"Office", "12 Main Street\r\nSpringfield"}}},
        {"CR",
         "Office\r12 Main Street\r\rHome\r3 Elm Road\r\r\r",
         {{"Home", "3 Elm Road"}, {"Office", "12 Main Street"}}},
        {"blank runs",
         "\r\n\r\n\nOffice\r\nA\r\n\r\n\r\n\n\rHome\nB\n\n\n",
         {{"Home", "B"}, {"Office", "A"}}},
        {"a one-space line stays",
         "Office\r\nA\r\n \r\nB\r\n \r\n",
         {{"Office", "A\r\n \r\nB\r\n "}}},
        {"entries without address dropped", "Lonely\r\n\r\nHome\r\nB", {{"Home", "B"}}},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF\xC3\x89lise\r\nRue \xC3\xA9t\xC3\xA9",
         {{"\xC3\x89lise", "Rue \xC3\xA9t\xC3\xA9"}}},
        {"the user's code page",
         "\xC9lise\r\nRue \xE9t\xE9",
         {{"\xC3\x89lise", "Rue \xC3\xA9t\xC3\xA9"}}},
        // Zero bytes are dropped: titles that differed only by them are numbered, not lost.
        {"zero bytes",
         std::string("A\0b\r\n1\r\n\r\nA\0\0b\r\n2\r\n\r\nAb (2)\r\n3", 30),
         {{"Ab", "1"}, {"Ab (2)", "2"}, {"Ab (3)", "3"}}},
        // Long entries are read whole: reading never changes what the user stored.
        {"long entries", longTitle + "\r\n" + longAddress, {{longTitle, longAddress}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvAddressList list;
        const TBookReadResult read = ReadAddressBook(folder.Put("b.txt", c.bytes), list);
        EXPECT_EQ(read.Status, TBookRead::Read);
        EXPECT_EQ(list, c.expected);
    }
}

TEST_F(AddressBookTest, NormalisingDropsDuplicatesAndNumbersTitlesThatClash) {
    // An entry equal to an earlier one in title and address, case aside, is dropped. An equal
    // title with another address gets the lowest free number: with "Smith" and "Smith (2)" taken,
    // a second "Smith (2)" becomes "Smith (3)". An ending counts as a number only after a space
    // and with some text before it, so "Smith(2)" becomes "Smith(2) (2)". Of the Acme entries,
    // "ACME" takes 2, the next "Acme" skips 3 and takes 4, and "acme (2)" then gets 5.
    struct TCase {
        const char* name;
        TEnvAddressList input;
        TEnvAddressList expected;
    } cases[] = {
        {"same title in other case, other address",
         {{"Smith", "1 A St"}, {"Jones", "J"}, {"smith", "2 B St"}},
         {{"Jones", "J"}, {"Smith", "1 A St"}, {"smith (2)", "2 B St"}}},
        {"equal addresses in other case",
         {{"Smith", "1 A St"}, {"SMITH", "1 a st"}},
         {{"Smith", "1 A St"}}},
        {"numbered title takes the next free number",
         {{"Smith", "1"}, {"Smith (2)", "2"}, {"Smith (2)", "3"}},
         {{"Smith", "1"}, {"Smith (2)", "2"}, {"Smith (3)", "3"}}},
        {"no space before the number",
         {{"Smith(2)", "1"}, {"Smith(2)", "2"}},
         {{"Smith(2)", "1"}, {"Smith(2) (2)", "2"}}},
        {"a numbered title of five characters is numbered anew",
         {{"A (2)", "1"}, {"A (2)", "2"}},
         {{"A (2)", "1"}, {"A (3)", "2"}}},
        {"four characters keep their ending",
         {{" (2)", "1"}, {" (2)", "2"}},
         {{" (2)", "1"}, {" (2) (2)", "2"}}},
        {"a company's people take the numbers in turn around titles already taken",
         {{"Acme", "1"},
          {"Acme (3)", "3"},
          {"ACME", "2"},
          {"Acme", "4"},
          {"acme (2)", "5"},
          {"Acme", "6"}},
         {{"Acme", "1"},
          {"ACME (2)", "2"},
          {"Acme (3)", "3"},
          {"Acme (4)", "4"},
          {"acme (5)", "5"},
          {"Acme (6)", "6"}}},
        {"sorted as the locale sorts, not by bytes",
         {{"b", "1"}, {"\xC3\x89lise", "2"}, {"Zoe", "3"}, {"alice", "4"}},
         {{"alice", "4"}, {"b", "1"}, {"\xC3\x89lise", "2"}, {"Zoe", "3"}}},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        NormalizeAddressList(c.input);
        EXPECT_EQ(c.input, c.expected) << Titles(c.input);
    }
}

TEST_F(AddressBookTest, WritingGivesTheFileFormatAndReadsBack) {
    const TEnvAddressList list = {{"\xC3\x89lise", "Rue\r\n \r\nParis"}, {"Home", "3 Elm Road"}};
    const std::string path = folder.Root + "/w.txt";
    // An empty string means success; otherwise the result is the message for the user.
    EXPECT_EQ(WriteAddressBook(path, list), "");
    // One empty line stands between entries and no line end follows the last. The line holding a
    // single space is kept as it is: were it written empty, it would split the entry in two on the
    // way back.
    EXPECT_EQ(TBookFolder::Bytes(path),
              "\xC3\x89lise\r\nRue\r\n \r\nParis\r\n\r\nHome\r\n3 Elm Road");
    TEnvAddressList back;
    ReadAddressBook(path, back);
    EXPECT_EQ(back, list);

    // Missing folders are not created; the write fails and its message names the path.
    const std::string failure = WriteAddressBook(folder.Root + "/no/such/folder/x.txt", list);
    EXPECT_NE(failure.find("no/such/folder/x.txt"), std::string::npos) << failure;
}

// One limit holds for what is read, written and imported, and every refusal names it: a book
// the program writes is always one it reads back.
TEST_F(AddressBookTest, BooksOverTheSizeLimitAreRefusedNamingTheLimit) {
    const std::string big = folder.Root + "/big.txt";
    { std::ofstream(big, std::ios::binary) << "Home\r\n3 Elm Road"; }
    // Lengthens the short file with zero bytes to one byte over the limit, without having to build
    // the text in memory.
    std::filesystem::resize_file(big, MaxAddressBookBytes + 1);
    TEnvAddressList list = {{"Kept", "kept"}};
    TBookReadResult read = ReadAddressBook(big, list);
    EXPECT_EQ(read.Status, TBookRead::Unreadable);
    EXPECT_NE(read.Message.find("larger than 16 MB"), std::string::npos) << read.Message;
    EXPECT_EQ(list, (TEnvAddressList{{"Kept", "kept"}}));

    // One byte over the limit as written: "A" CR LF address CR LF CR LF "B" CR LF address.
    const std::string path = folder.Put("w.txt", "Home\r\n3 Elm Road");
    const size_t half = MaxAddressBookBytes / 2;
    // The text is made of 1 + 2 + (half - 4) + 4 + 1 + 2 + (half - 5) bytes, which is twice the
    // half plus 1.
    TEnvAddressList over = {{"A", std::string(half - 4, 'a')}, {"B", std::string(half - 5, 'b')}};
    EXPECT_EQ(FormatAddressBookText(over).size(), MaxAddressBookBytes + 1);
    EXPECT_NE(AddressBookSizeProblem(over).find("16 MB"), std::string::npos);
    const std::string failure = WriteAddressBook(path, over);
    EXPECT_NE(failure.find("16 MB"), std::string::npos) << failure;
    EXPECT_NE(failure.find(path), std::string::npos) << failure;
    // The size is checked before the file is touched, so a refused write leaves the old book
    // whole.
    EXPECT_EQ(TBookFolder::Bytes(path), "Home\r\n3 Elm Road");

    // One byte less is exactly the limit, which is still accepted for writing and for reading.
    over[1].Address.pop_back();
    EXPECT_EQ(AddressBookSizeProblem(over), "");
    EXPECT_EQ(WriteAddressBook(path, over), "");
    TEnvAddressList back;
    read = ReadAddressBook(path, back);
    EXPECT_EQ(read.Status, TBookRead::Read) << read.Message;
    // Compared inside EXPECT_TRUE, so that a failure does not print two lists of 16 MB each.
    EXPECT_TRUE(back == over);
}

TEST_F(AddressBookTest, CuttingKeepsWholeCharactersAndCountsEntries) {
    TEnvAddressList list = {{std::string(200, 't'), "short"},
                            {"ok", std::string(510, 'a') + "\r\n" + "bbbb"},
                            {"fine", "fine"}};
    // Two of the three entries are changed, the first in its title and the second in its address.
    // That address has 516 bytes and the cut falls after its line break, which is then removed as
    // well, leaving the 510 letters.
    EXPECT_EQ(CutAddressEntries(list), 2);
    EXPECT_EQ(list[0].Title.size(), 128u);
    EXPECT_EQ(list[1].Address, std::string(510, 'a')); // no trailing break left
    // The emoji takes four bytes, at 127 to 130. A cut at 128 would leave its first byte alone, so
    // the whole character goes and 127 bytes remain.
    std::string emoji = std::string(127, 'x') + "\xF0\x9F\x98\x80";
    EXPECT_TRUE(CutAddressText(emoji, 128));
    EXPECT_EQ(emoji, std::string(127, 'x'));
}

TEST_F(AddressBookTest, SuggestedNameIsTheFirstFreeNumber) {
    EXPECT_EQ(SuggestNewAddressBookName(folder.Root), folder.Root + "/My Address Book 1.txt");
    folder.Put("My Address Book 1.txt", "");
    folder.Put("My Address Book 2.txt", "");
    folder.Put("My Address Book 4.txt", "");
    // The gap at 3 is filled although 4 exists: the search stops at the first number without a
    // file.
    EXPECT_EQ(SuggestNewAddressBookName(folder.Root), folder.Root + "/My Address Book 3.txt");
}

TEST_F(AddressBookTest, BooksAreListedThroughSubfoldersWithoutFollowingLinks) {
    folder.Put("b.txt", "");
    folder.Put("sub/a.txt", "");
    folder.Put("notes.doc", "");
    // A link from the folder to itself; a listing that followed it would meet the same books again
    // and again.
    std::filesystem::create_directory_symlink(folder.Root, folder.Root + "/loop");
    const std::vector<std::string> books = ListAddressBooks(folder.Root);
    ASSERT_EQ(books.size(), 2u);
    // Ordered by the name shown, not by the path: "sub/a.txt" comes before "b.txt".
    EXPECT_EQ(AddressBookDisplayName(books[0]), "a");
    EXPECT_EQ(AddressBookDisplayName(books[1]), "b");

    const TAddressBookListItems items = FillAddressBookList(books, 2, "b");
    EXPECT_EQ(items.Items, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(items.Selected, 1);
    EXPECT_TRUE(items.InPlace);
    // A name that is no longer in the list selects the first book.
    EXPECT_EQ(FillAddressBookList(books, 5, "gone").Selected, 0);
    // Without books the list shows one line saying so, and -1 keeps it from counting as a chosen
    // book.
    const TAddressBookListItems none = FillAddressBookList({}, 2, "b");
    EXPECT_EQ(none.Items, (std::vector<std::string>{NoAddressBooksItem}));
    EXPECT_EQ(none.Selected, -1);
}

// A pipe under a book's name would block the reader for good; only regular files are books.
TEST_F(AddressBookTest, PipesAndOtherSpecialFilesAreNeitherListedNorRead) {
    folder.Put("b.txt", "Home\r\n3 Elm Road");
    const std::string pipe = folder.Root + "/pipe.txt";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The link is judged by what it points to, so a pipe cannot pass as a book under another name.
    std::filesystem::create_symlink(pipe, folder.Root + "/link.txt");
    const std::vector<std::string> books = ListAddressBooks(folder.Root);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(AddressBookDisplayName(books[0]), "b");

    // Reading refuses the pipe itself and does not rely on the listing having left it out. If it
    // tried to open it, the test would hang here, as nothing writes to the other end.
    for (const std::string& name : {pipe, folder.Root + "/link.txt"}) {
        TEnvAddressList list;
        const TBookReadResult read = ReadAddressBook(name, list);
        EXPECT_EQ(read.Status, TBookRead::Unreadable);
        EXPECT_NE(read.Message.find("not a file"), std::string::npos) << read.Message;
    }
}

TEST_F(AddressBookTest, NoBooksOffersTheManager) {
    DefaultMessageBox().Answers = {mrYes};
    // Still false after the manager has run, because the fake creates no book: the folder is
    // looked at again afterwards.
    EXPECT_FALSE(EnsureAddressBooksExist());
    EXPECT_EQ(dialogs.ManagerRuns, 1);
    folder.Put("x.txt", "");
    EXPECT_TRUE(EnsureAddressBooksExist());
    // Still the one question from the first call; with a book in the folder nothing is asked.
    EXPECT_EQ(DefaultMessageBox().Asked.size(), 1u);
}

TEST_F(AddressBookTest, KnownDeliveryAddressInOtherCaseAsksNothing) {
    folder.Put("a.txt", "Home\r\n3 Elm Road\r\nSpringfield");
    // The address, and not the title, is compared with the stored ones, without regard to case.
    OfferToSaveDeliveryAddress("3 ELM road\r\nspringfield");
    EXPECT_TRUE(DefaultMessageBox().Asked.empty());
}

TEST_F(AddressBookTest, NewDeliveryAddressIsAddedToTheChosenBook) {
    // The offer passes three steps: the message box is answered with yes, the fake dialog supplies
    // the title "Work" and this book, and the book is read, extended and written again.
    dialogs.Book = folder.Put("a.txt", "Home\r\n3 Elm Road");
    DefaultMessageBox().Answers = {mrYes};
    OfferToSaveDeliveryAddress("1 High St\r\nLeeds");
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_NE(DefaultMessageBox().Asked[0].Text.find("1 High St"), std::string::npos);
    EXPECT_EQ(TBookFolder::Bytes(dialogs.Book),
              "Home\r\n3 Elm Road\r\n\r\nWork\r\n1 High St\r\nLeeds");
}

// A book that cannot be read must never be replaced by a book holding only the new entry.
TEST_F(AddressBookTest, UnreadableBookIsNeverOverwritten) {
    // A folder with a book's name cannot be read as a file, whoever runs the test.
    std::vector<std::string> unreadable = {folder.Root + "/dir.txt"};
    std::filesystem::create_directory(unreadable[0]);
    // Access rights do not hold back the root user, who could read the locked file, so that case
    // is left out for root.
    if (geteuid() != 0) {
        unreadable.push_back(folder.Put("locked.txt", "Home\r\n3 Elm Road"));
        chmod(unreadable.back().c_str(), 0);
    }
    // An ordinary book beside them, which must come through unchanged too: the new entry may not
    // land in another book than the chosen one.
    folder.Put("other.txt", "Home\r\n3 Elm Road");
    for (const std::string& book : unreadable) {
        SCOPED_TRACE(book);
        TEnvAddressList list = {{"Kept", "kept"}};
        const TBookReadResult read = ReadAddressBook(book, list);
        EXPECT_EQ(read.Status, TBookRead::Unreadable);
        EXPECT_NE(read.Message.find(book), std::string::npos);
        // A failed read leaves the caller's list as it was, so the result must be checked by its
        // status and not by an empty list.
        EXPECT_EQ(list, (TEnvAddressList{{"Kept", "kept"}}));

        DefaultMessageBox().Asked.clear();
        // Answers the offer to save. The second message is the error, which must be of the error
        // type and name the book.
        DefaultMessageBox().Answers = {mrYes};
        dialogs.Book = book;
        OfferToSaveDeliveryAddress("1 High St\r\nLeeds");
        ASSERT_EQ(DefaultMessageBox().Asked.size(), 2u);
        EXPECT_EQ(DefaultMessageBox().Asked[1].MsgType, mtError);
        EXPECT_NE(DefaultMessageBox().Asked[1].Text.find(book), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_directory(unreadable[0]));
    if (unreadable.size() > 1) {
        // The rights are given back only to look inside: the old entry must still be there,
        // without the new one.
        chmod(unreadable[1].c_str(), 0600);
        EXPECT_EQ(TBookFolder::Bytes(unreadable[1]), "Home\r\n3 Elm Road");
    }
    EXPECT_TRUE(TBookFolder::Bytes(folder.Root + "/other.txt") == "Home\r\n3 Elm Road");
}

} // namespace
