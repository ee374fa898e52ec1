// The spellcheckers and dictionaries dialog over a spellcheck folder written at test time: two
// described checkers that share a user dictionary, and a system dictionary outside the
// folder. What Uninstall, Remove, Add and New do to the files, and how Cancel undoes them.

#include "dialogs/gui/SpellcheckEditForm.h"

#include "DialogGuiTools.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "platform/system/Files.h"
#include "tests/platform/FileSizeLimit.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;
// Language identifiers in Windows numbering. Their numeric order is German, English, French, which
// is the order the expected lists below follow.
constexpr int32_t kEnglishUS = 0x0409, kGerman = 0x0407, kFrench = 0x040C;

// Builds the text of a .vsc description: one main dictionary under the fixed lexicons and the user
// dictionaries under the editable ones. The language is written in decimal, so kGerman, 0x0407,
// appears as Language=1031.
std::string Description(int32_t language, const std::string& dictionary,
                        std::vector<std::string> user) {
    std::string text = "[General]\nLanguage=" + std::to_string(language) +
                       "\nEngine=hunspell\n[Fixed Lexicons]\nCount=1\nLexicon1=" + dictionary +
                       "\n[Editable Lexicons]\nCount=" + std::to_string(user.size()) + "\n";
    // Entries are numbered from 1: the user dictionaries {"German.tlx", "Shared.tlx"} give
    // Count=2, Lexicon1=German.tlx and Lexicon2=Shared.tlx.
    for (size_t i = 0; i < user.size(); ++i)
        text += "Lexicon" + std::to_string(i + 1) + "=" + user[i] + "\n";
    return text;
}

// Each test gets fresh folders on disk, a manager that has scanned them and a snapshot of every
// file. Most checks compare the files rather than the lists, since undoing a change means putting
// back the bytes as well as what the form shows.
class SpellcheckEditFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so tests do not share files, and what a failed run
        // leaves can still be looked at until the same test starts again.
        root = std::string(VELMORAN_TEST_OUTPUT) + "/spell-edit/" + info->name() + "/";
        fs::remove_all(root);
        fs::create_directories(root + "system");
        fs::create_directories(user());
        WriteFileAtomic(root + "system/en_US.aff", "SET UTF-8\n");
        // A hunspell .dic begins with its number of words, here 2. This dictionary has no .vsc
        // description; the checker for it comes from the .aff and .dic pair.
        WriteFileAtomic(root + "system/en_US.dic", "2\nthe\ncat\n");
        for (const char* name : {"de_DE", "fr_FR"}) {
            WriteFileAtomic(user() + name + ".aff", "SET UTF-8\n");
            WriteFileAtomic(user() + name + ".dic", "1\nwort\n");
        }
        // German has a user dictionary of its own and one in common with French, so uninstalling
        // German has to delete the first and spare the second.
        WriteFileAtomic(user() + "German.vsc",
                        Description(kGerman, "de_DE.dic", {"German.tlx", "Shared.tlx"}));
        WriteFileAtomic(user() + "French.vsc", Description(kFrench, "fr_FR.dic", {"Shared.tlx"}));
        WriteFileAtomic(user() + "German.tlx", "Autobahn\r\n");
        WriteFileAtomic(user() + "Shared.tlx", "Velmoran\r\n");
        Load();
        // Taken after the scan, so that any file the scan itself might write belongs to the
        // original state.
        original = Snapshot();
    }
    void TearDown() override {
        // Discarding needs a live manager, so it comes before the reset. It also keeps a backup
        // left by one test from reaching the next.
        DiscardSpellcheckerBackup(*manager);
        manager.reset();
    }
    std::string user() const { return root + "user/"; }
    // Acts as a restart of the program: the old manager is destroyed first, then a new one learns
    // everything from the disk. Anything true after this call has been stored in files and does
    // not just live in memory.
    void Load() {
        manager.reset();
        manager = std::make_unique<TSpellcheckManager>(user(), root + "system");
        manager->ScanSpellcheckers();
    }
    // Every file of both folders with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        // Keys are relative to root, such as "user/German.vsc", so comparing two snapshots finds
        // added, deleted and changed files alike.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files[entry.path().string().substr(root.size())] = ReadWholeFile(entry.path());
        return files;
    }
    // Sorted, so that the checks do not depend on the order in which the manager finds the
    // checkers.
    std::vector<int32_t> Languages() const {
        std::vector<int32_t> languages;
        for (const auto& checker : manager->Checkers())
            languages.push_back(checker->Language());
        std::sort(languages.begin(), languages.end());
        return languages;
    }
    // The position in Checkers() serves as the row in the form's list, which holds as long as the
    // form lists them in the same order. A missing language records a failure and gives row 0, so
    // the test goes on but cannot pass.
    int Row(TSpellcheckEditForm&, int32_t language) const {
        for (size_t i = 0; i < manager->Checkers().size(); ++i)
            if (manager->Checkers()[i]->Language() == language) return static_cast<int>(i);
        ADD_FAILURE() << "no checker of language " << language;
        return 0;
    }
    bool Exists(const std::string& path) const { return fs::exists(path); }

    std::string root;
    std::unique_ptr<TSpellcheckManager> manager;
    std::map<std::string, std::string> original;
    TBoxScope boxes;
};

TEST_F(SpellcheckEditFormTest, UninstallKeepsSharedFilesAndCancelRestoresEverything) {
    ASSERT_EQ(Languages(), (std::vector<int32_t>{kGerman, kEnglishUS, kFrench}));
    // One yes for each of the two Uninstall questions below.
    boxes.Boxes.Answers = {mrYes, mrYes};
    WhileModal({[&] {
        auto* form = ModalWindow<TSpellcheckEditForm>();
        ASSERT_NE(form, nullptr);
        form->SystemLstBx->setCurrentRow(Row(*form, kGerman));
        EXPECT_EQ(form->MainLexLstBx->item(0)->text(), "de_DE.dic");
        EXPECT_EQ(form->UsrLexLstBx->count(), 2);
        form->UninstallBtn->click();
        EXPECT_NE(boxes.LastText().find("remove the German"), std::string::npos);
        EXPECT_FALSE(Exists(user() + "German.vsc"));
        EXPECT_FALSE(Exists(user() + "de_DE.dic"));
        EXPECT_FALSE(Exists(user() + "de_DE.aff"));
        EXPECT_FALSE(Exists(user() + "German.tlx"));
        EXPECT_TRUE(Exists(user() + "Shared.tlx")) << "French lists it too";

        // The system dictionary is never deleted, only left out from now on.
        form->SystemLstBx->setCurrentRow(Row(*form, kEnglishUS));
        form->UninstallBtn->click();
        EXPECT_TRUE(Exists(root + "system/en_US.dic"));
        EXPECT_TRUE(Exists(root + "system/en_US.aff"));
        // Three checkers less the two uninstalled: French remains.
        EXPECT_EQ(form->SystemLstBx->count(), 1);
        form->DlgButtons->Buttons[1]->click(); // Cancel
    }});
    EXPECT_FALSE(RunSpellcheckersDialog(*manager));
    // Deleted files must be back with the same bytes, and nothing extra may be left in either
    // folder.
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(Languages(), (std::vector<int32_t>{kGerman, kEnglishUS, kFrench}));
    // The check above covered the manager in memory; a fresh one shows that the disk agrees and
    // that English is no longer left out.
    Load();
    EXPECT_EQ(Languages(), (std::vector<int32_t>{kGerman, kEnglishUS, kFrench}));
}

TEST_F(SpellcheckEditFormTest, AnUninstalledSystemDictionaryStaysOutAfterOk) {
    boxes.Boxes.Answers = {mrYes};
    WhileModal({[&] {
        auto* form = ModalWindow<TSpellcheckEditForm>();
        ASSERT_NE(form, nullptr);
        form->SystemLstBx->setCurrentRow(Row(*form, kEnglishUS));
        form->UninstallBtn->click();
        form->DlgButtons->Buttons[0]->click(); // OK
    }});
    EXPECT_TRUE(RunSpellcheckersDialog(*manager));
    // With the backup gone the change is final; the new manager then has to find on its own that
    // English was uninstalled, although its files are still there.
    DiscardSpellcheckerBackup(*manager);
    EXPECT_TRUE(Exists(root + "system/en_US.dic"));
    Load();
    EXPECT_EQ(Languages(), (std::vector<int32_t>{kGerman, kFrench}));
}

// Backups are nested here: the Options dialog holds an outer one while each run of this dialog can
// be cancelled separately. Cancelling the second run must go back to the state after the first,
// not to the very beginning.
TEST_F(SpellcheckEditFormTest, CancellingASecondRunRestoresTheFirstRunsState) {
    BackupSpellcheckerFiles(*manager); // the Options dialog's backup
    // First run: Remove takes the dictionary out of the checker but keeps its file.
    WhileModal({[&] {
        auto* form = ModalWindow<TSpellcheckEditForm>();
        ASSERT_NE(form, nullptr);
        form->SystemLstBx->setCurrentRow(Row(*form, kGerman));
        // Row 0 is German.tlx, the first user dictionary in the description.
        form->UsrLexLstBx->setCurrentRow(0);
        form->RemoveBtn->click();
        EXPECT_EQ(form->UsrLexLstBx->count(), 1);
        form->DlgButtons->Buttons[0]->click();
    }});
    EXPECT_TRUE(RunSpellcheckersDialog(*manager));
    EXPECT_TRUE(Exists(user() + "German.tlx"));
    EXPECT_TRUE(SpellcheckerBackup().Active) << "the outer backup is back";
    const auto afterFirst = Snapshot();
    // Makes sure that the first run really changed a file; otherwise the comparison after the
    // second run could not tell the two states apart.
    EXPECT_NE(afterFirst, original);

    boxes.Boxes.Answers = {mrYes};
    WhileModal({[&] {
        auto* form = ModalWindow<TSpellcheckEditForm>();
        ASSERT_NE(form, nullptr);
        form->SystemLstBx->setCurrentRow(Row(*form, kFrench));
        form->UninstallBtn->click();
        form->DlgButtons->Buttons[1]->click();
    }});
    EXPECT_FALSE(RunSpellcheckersDialog(*manager));
    EXPECT_EQ(Snapshot(), afterFirst);

    // The Options dialog cancelled: everything as before it.
    EXPECT_TRUE(RestoreSpellcheckerFiles(*manager));
    // The restore reads the backup, so discarding has to come after it.
    DiscardSpellcheckerBackup(*manager);
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(manager->Checkers().size(), 3u);
}

TEST_F(SpellcheckEditFormTest, AddRefusesAFileOutsideTheFolderAndNewMakesOne) {
    // The form is built directly here, not through RunSpellcheckersDialog, so the test makes the
    // backup that it restores from at the end.
    BackupSpellcheckerFiles(*manager);
    TSpellcheckEditForm form(*manager);
    form.SystemLstBx->setCurrentRow(Row(form, kFrench));
    const std::string outside = root + "system/en_US.dic";
    int shown = 0;
    // Answers the file dialog as it opens: first with a file outside the user folder, which must
    // be refused, then with German.tlx, which is accepted.
    form.AddDlg.OnShow = [&](TOpenDialog* d) {
        ++shown;
        d->Dialog()->selectFile(
            QString::fromStdString(shown == 1 ? outside : user() + "German.tlx"));
        // Called by name because QFileDialog declares accept() as protected.
        QMetaObject::invokeMethod(d->Dialog(), "accept");
    };
    form.AddClick();
    EXPECT_EQ(shown, 2) << "the file dialog opens again";
    EXPECT_EQ(boxes.Boxes.Asked.front().Text,
              "Spellchecker files should be stored under this folder:\r\r" + user());
    // French had Shared.tlx alone; the added dictionary is the second, and index 1 shows that it
    // became the current one.
    EXPECT_EQ(form.UsrLexLstBx->count(), 2);
    EXPECT_EQ(form.CurrentDictionary, 1);

    form.NewDlg.OnShow = [&](TOpenDialog* d) {
        // The dialog must already propose a numbered name in the user folder; the test accepts it
        // as it stands.
        EXPECT_EQ(d->Dialog()->selectedFiles().value(0).toStdString(),
                  user() + "My Dictionary 1.tlx");
        QMetaObject::invokeMethod(d->Dialog(), "accept");
    };
    form.NewClick();
    EXPECT_TRUE(Exists(user() + "My Dictionary 1.tlx"));
    EXPECT_EQ(form.UsrLexLstBx->count(), 3);

    RestoreSpellcheckerFiles(*manager);
    // Looked up after the restore, since a checker pointer taken earlier might no longer be valid.
    const TSpellchecker* french =
        manager->Checkers()[static_cast<size_t>(Row(form, kFrench))].get();
    EXPECT_EQ(french->EditableLexicons().size(), 1u) << "the description file is restored";
}

// A restore that cannot write a file (a full disk: a file-size limit here) says which, and
// leaves that file as it was instead of a fragment of the old one.
TEST_F(SpellcheckEditFormTest, ARestoreOnAFullDiskLeavesNoFragment) {
    // 2000 words come to 18890 bytes, well over the 4096 allowed below, so writing this file back
    // cannot succeed under the limit.
    std::string words;
    for (int i = 0; i < 2000; ++i)
        words += "Wort" + std::to_string(i) + "\r\n";
    WriteFileAtomic(user() + "German.tlx", words);
    Load();
    BackupSpellcheckerFiles(*manager);
    // The disk now holds the short text and the backup the long one, so a restore has real work to
    // do and a partial write would show.
    WriteFileAtomic(user() + "German.tlx", "Autobahn\r\n");
    // Gives its findings as bits in one number: 1 if the restore claims success, 2 if the short
    // file was altered, 4 if the message does not name the file. For example, 6 would mean an
    // altered file and a wrong message; 0 means all is well.
    const auto restoreOnAFullDisk = [&] {
        int code = 0;
        if (RestoreSpellcheckerFiles(*manager)) code |= 1;
        if (ReadWholeFile(user() + "German.tlx") != "Autobahn\r\n") code |= 2;
        if (boxes.LastText().find("could not be restored:\r" + user() + "German.tlx") ==
            std::string::npos)
            code |= 4;
        return code;
    };
    EXPECT_EQ(test::WithFileSizeLimit(4096, restoreOnAFullDisk), 0);
    // The failed attempt must not use up the backup: without the limit the same one restores the
    // long file in full.
    EXPECT_TRUE(RestoreSpellcheckerFiles(*manager));
    EXPECT_EQ(ReadWholeFile(user() + "German.tlx"), words);
}

TEST_F(SpellcheckEditFormTest, WithoutSpellcheckersEveryButtonIsDisabled) {
    // Neither folder exists, so the scan finds no checkers and the form has to cope with an empty
    // list and no current row.
    manager = std::make_unique<TSpellcheckManager>(root + "empty/", root + "none");
    manager->ScanSpellcheckers();
    TSpellcheckEditForm form(*manager);
    for (QPushButton* b :
         {form.UninstallBtn, form.AddBtn, form.RemoveBtn, form.NewBtn, form.EditBtn})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(form.SystemLstBx->count(), 0);
}

} // namespace
} // namespace vel
