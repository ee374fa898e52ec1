// Dictionaries downloaded for languages without a checker: the table, what the manager
// records, the offer without a host, and the whole way against a local https server.

#include "language/SpellcheckerDownload.h"
#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "language/SpellcheckManager.h"
#include "platform/net/Download.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/DownloadTestServer.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vel {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGerman = 0x0407;

// Gives a test scratch folders, a manager that starts without any checker, and a message box that
// records questions and replies from a prepared list. No download host is set unless the test
// calls ServeGermanDictionary.
class SpellcheckerDownload : public ::testing::Test {
protected:
    void SetUp() override {
        savedOptions_ = Options();
        SetMessageBoxService(&box_);
        // The user's Spellcheck folder is not made here, which is why the failed-download test
        // accepts a missing folder as well as an empty one.
        fs::create_directories(home_.Root + "system");
        fs::create_directories(home_.Root + "served/download/spellcheck");
        manager_ = std::make_unique<TSpellcheckManager>(home_.Root + "user/Spellcheck",
                                                        home_.Root + "system");
        manager_->ScanSpellcheckers();
    }
    void TearDown() override {
        server_.reset();
        // Host, certificate authority and message box are settings of the whole process. Left in
        // place, they would give the next test a host whose server is gone.
        SetSpellcheckerDownloadServices({});
        SetDownloadCertificateAuthority({});
        // box_ is a member of the fixture and dies with it, so its address must not stay
        // registered.
        SetMessageBoxService(nullptr);
        Options() = savedOptions_;
    }
    // A local https server with a German dictionary; `dicHash` replaces the true hash.
    void ServeGermanDictionary(const std::string& dicHash = {}) {
        const std::string served = home_.Root + "served/download/spellcheck/";
        WriteFileAtomic(served + "de_DE.aff", "SET UTF-8\n");
        WriteFileAtomic(served + "de_DE.dic", "2\nHaus\nBaum\n");
        // The sizes are those of the two files above: "SET UTF-8" and a line end make 10 bytes,
        // and 2 + 5 + 5 make 12. Changing either text means changing its size here; the hashes are
        // computed from the files.
        WriteFileAtomic(served + "index.txt",
                        "[de_new]\nDictionary=de_DE\nAff_Size=10\nAff_SHA256=" +
                            FileSha256(served + "de_DE.aff") + "\nDic_Size=12\nDic_SHA256=" +
                            (dicHash.empty() ? FileSha256(served + "de_DE.dic") : dicHash) + "\n");
        certificate_ =
            test::MakeTestCertificate(home_.Root, "localhost", "DNS:localhost,IP:127.0.0.1");
        // A failed ASSERT leaves this helper but not the calling test, which then goes on without
        // a host.
        ASSERT_FALSE(certificate_.Cert.empty());
        SetDownloadCertificateAuthority(certificate_.Cert);
        server_ = std::make_unique<test::TTestWebServer>(home_.Root + "served/", certificate_);
        ASSERT_GT(server_->Port(), 0);
        // The port is known only once the server runs. The lambda keeps its own copy of the string
        // because it is called after this function has returned.
        const std::string host = "127.0.0.1:" + std::to_string(server_->Port());
        TSpellcheckerDownloadServices services;
        services.Host = [host] { return host; };
        SetSpellcheckerDownloadServices(std::move(services));
    }
    // Joins the recorded questions for failure output, where an unexpected error box usually tells
    // what went wrong.
    std::string AskedTexts() const {
        std::string texts;
        for (const TMessageDlgInfo& info : box_.Asked)
            texts += info.Text + "\n";
        return texts;
    }
    std::string Folder() const { return manager_->SpellcheckFolder(); }

    // Declared first and so destroyed last, after the manager and the server that use its folders.
    test::TScratchHome home_;
    TOptions savedOptions_;
    TRecordingMessageBox box_;
    test::TTestCertificate certificate_;
    std::unique_ptr<test::TTestWebServer> server_;
    std::unique_ptr<TSpellcheckManager> manager_;
};

// Most languages match by primary id, the low ten bits: 0x0407 and 0x0C07 both give 7, German.
// Norwegian needs the full id, because 1044 and 2068 share primary id 20 but have separate
// dictionaries, and 20 alone finds neither.
TEST(DownloadableSpellcheckers, TableLookup) {
    struct Case {
        int32_t language;
        int32_t index;
    } cases[] = {
        {1044, 15},   // Norwegian (Bokmål), by its full id
        {2068, 16},   // Norwegian (Nynorsk)
        {20, -1},     // another Norwegian variant
        {0x0407, 7},  // German (Germany), by its primary id
        {0x0C07, 7},  // German (Austria)
        {0x1009, 4},  // English (Canada)
        {1050, 20},   // Croatian
        {0x0411, -1}, // Japanese
        {0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDownloadableSpellchecker(c.language), c.index) << c.language;
    EXPECT_EQ(DebianDictionaryPackage(0x0407), "hunspell-de-de");
    EXPECT_EQ(DebianDictionaryPackage(2057), "hunspell-en-gb");
    // A language without a package gives an empty name, not an error.
    EXPECT_EQ(DebianDictionaryPackage(0x0411), "");
}

TEST_F(SpellcheckerDownload, TheManagerRecordsOfferableLanguagesOnce) {
    EXPECT_EQ(manager_->GetSpellchecker(0x1009, true), nullptr); // recorded as 2057
    EXPECT_EQ(manager_->GetSpellchecker(kGerman, true), nullptr);
    EXPECT_EQ(manager_->GetSpellchecker(kGerman, true), nullptr);
    EXPECT_EQ(manager_->GetSpellchecker(0x0411, true), nullptr); // not offerable
    // The list keeps the order of first requests. Canadian English is stored under the id of the
    // dictionary that would serve it, and the second German request adds nothing.
    EXPECT_EQ(manager_->MissingLanguages, (std::vector<int32_t>{2057, kGerman}));
}

TEST_F(SpellcheckerDownload, WithoutAHostTheDebianPackageIsNamedAndNothingIsAskedTwice) {
    manager_->GetSpellchecker(kGerman, true);
    // One answer is enough: the first box asks the question, and the second only tells the user
    // which package to install.
    box_.Answers = {mrYes};
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 0);
    ASSERT_EQ(box_.Asked.size(), 2u);
    EXPECT_EQ(box_.Asked[0].OptionalIndex, 49);
    EXPECT_NE(box_.Asked[0].Text.find("Would you like to download"), std::string::npos);
    EXPECT_NE(box_.Asked[1].Text.find("No download source is set"), std::string::npos);
    EXPECT_NE(box_.Asked[1].Text.find("\"hunspell-de-de\""), std::string::npos);
    // German still has no checker, yet this call stays silent, because the offer has already been
    // made.
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 0);
    EXPECT_EQ(box_.Asked.size(), 2u); // offered once in a run
}

TEST_F(SpellcheckerDownload, NoAnswerOrAWaitingProgramDownloadsNothing) {
    ServeGermanDictionary();
    manager_->GetSpellchecker(kGerman, true);
    // A program waiting to be run holds the offer back. That must not use up the single offer:
    // once the name is cleared, the next call does ask.
    PendingProgram = "/bin/true";
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 0);
    PendingProgram.clear();
    EXPECT_TRUE(box_.Asked.empty());
    box_.Answers = {mrNo};
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 0);
    EXPECT_EQ(box_.Asked.size(), 1u);
    EXPECT_FALSE(fs::exists(Folder() + "de_DE.dic"));
}

TEST_F(SpellcheckerDownload, AMissingDictionaryArrivesAndTheNextWordIsChecked) {
    ServeGermanDictionary();
    // This failed check also records German as missing; without it the offer below would have
    // nothing to ask about.
    EXPECT_FALSE(manager_->CheckWord(kGerman, "Haus")); // no checker yet
    box_.Answers = {mrYes};
    // The result counts the dictionaries installed. The single recorded box is the question
    // itself, so no error followed it.
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 1) << AskedTexts();
    EXPECT_EQ(box_.Asked.size(), 1u) << AskedTexts();
    // Checked at once, without a restart.
    EXPECT_TRUE(manager_->CheckWord(kGerman, "Haus"));
    EXPECT_FALSE(manager_->CheckWord(kGerman, "Hauz"));
    EXPECT_FALSE(fs::exists(Folder() + "de_DE.dic.new"));
    // The next run finds it too.
    TSpellcheckManager next(Folder(), home_.Root + "system");
    // A second manager on the same folders stands for a new run: it knows German only from the
    // files on disk.
    next.ScanSpellcheckers();
    EXPECT_TRUE(next.CheckWord(kGerman, "Baum"));
}

TEST_F(SpellcheckerDownload, AFileThatFailsItsCheckLeavesNothingBehind) {
    // The hash has the right length but is not that of the .dic, so the index entry is accepted
    // and the failure comes when the downloaded file is checked.
    ServeGermanDictionary(std::string(64, '0'));
    manager_->GetSpellchecker(kGerman, true);
    box_.Answers = {mrYes};
    EXPECT_EQ(OfferSpellcheckerDownload(*manager_), 0);
    ASSERT_EQ(box_.Asked.size(), 2u);
    EXPECT_NE(box_.Asked[1].Text.find("not the one expected"), std::string::npos);
    EXPECT_EQ(manager_->GetSpellchecker(kGerman, true), nullptr);
    std::error_code e;
    // The .aff matches its own hash, but it is no use without the .dic, so it must not stay behind
    // either.
    EXPECT_TRUE(!fs::exists(Folder()) || fs::is_empty(Folder())) << Folder();
}

// A downloaded dictionary replaces the one there whole or not at all: where its second file
// cannot take its place, the first file's old version is back.
TEST_F(SpellcheckerDownload, ADictionaryIsReplacedWholeOrNotAtAll) {
    ServeGermanDictionary();
    struct Case {
        const char* Name;
        bool DicInTheWay; // a folder where the .dic goes: the .dic cannot take its place
        std::string Aff, Dic;
        std::vector<std::string> Asked;
        std::vector<std::string> Files; // all the folder holds afterwards
    } cases[] = {
        {"the second file fails",
         true,
         "old affixes\n",
         "",
         {"Error writing file"},
         {"de_DE.aff", "de_DE.dic"}},
        {"both replaced",
         false,
         "SET UTF-8\n",
         "2\nHaus\nBaum\n",
         {},
         {"de_DE.aff", "de_DE.dic", "de_DE.vsc"}}, // and the checker's description
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        WriteFileAtomic(Folder() + "de_DE.aff", "old affixes\n");
        if (c.DicInTheWay)
            fs::create_directories(Folder() + "de_DE.dic/in the way");
        else
            WriteFileAtomic(Folder() + "de_DE.dic", "1\nalt\n");
        // Each row needs a new manager, since one that has made its offer doesn't repeat it. No
        // word is checked here, so the missing language is entered by hand.
        TSpellcheckManager manager(Folder(), home_.Root + "system");
        manager.MissingLanguages = {kGerman};
        box_.Asked.clear();
        box_.Answers = {mrYes};
        EXPECT_EQ(OfferSpellcheckerDownload(manager), c.Asked.empty() ? 1 : 0) << AskedTexts();
        // The offer itself is always the first box, so the expected errors start at index 1.
        ASSERT_EQ(box_.Asked.size(), 1 + c.Asked.size()) << AskedTexts();
        for (size_t i = 0; i < c.Asked.size(); ++i)
            EXPECT_NE(box_.Asked[i + 1].Text.find(c.Asked[i]), std::string::npos);
        EXPECT_EQ(ReadWholeFile(Folder() + "de_DE.aff"), c.Aff);
        if (!c.DicInTheWay) {
            EXPECT_EQ(ReadWholeFile(Folder() + "de_DE.dic"), c.Dic);
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order. The exact comparison also shows that no
        // temporary or backup file remains.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.Files);
    }
}

// Starts from one complete entry and spoils one thing per row: a name with a path, an empty name,
// a missing hash, a size of 0, and a hash of two digits.
TEST(DictionaryIndex, EntriesThatAreIncompleteOrUnsafeAreRefused) {
    test::TScratchHome home;
    // A SHA-256 hash is 32 bytes, so 64 hex digits.
    const std::string hash(64, 'a');
    const std::string good = "Aff_Size=1\nAff_SHA256=" + hash + "\nDic_Size=1\nDic_SHA256=" + hash;
    struct Case {
        std::string entry;
        bool taken;
    } cases[] = {
        {"Dictionary=de_DE\n" + good, true},
        {"Dictionary=../de_DE\n" + good, false},
        {"Dictionary=\n" + good, false},
        {"Dictionary=de_DE\nAff_Size=1\nAff_SHA256=" + hash + "\nDic_Size=1\n", false},
        {"Dictionary=de_DE\nAff_Size=0\nAff_SHA256=" + hash + "\nDic_Size=1\nDic_SHA256=" + hash,
         false},
        {"Dictionary=de_DE\nAff_Size=1\nAff_SHA256=12\nDic_Size=1\nDic_SHA256=" + hash, false},
    };
    for (const Case& c : cases) {
        WriteFileAtomic(home.Root + "index.txt", "[de_new]\n" + c.entry + "\n");
        TDictionaryEntry entry;
        EXPECT_EQ(ReadDictionaryIndex(home.Root + "index.txt", "de_new", entry), c.taken)
            << c.entry;
        if (c.taken) EXPECT_EQ(entry.Dic.Name, "de_DE.dic");
        // A section that isn't in the index is refused, even where the file holds a good entry
        // under another name.
        EXPECT_FALSE(ReadDictionaryIndex(home.Root + "index.txt", "fr", entry));
    }
}

} // namespace
} // namespace vel
