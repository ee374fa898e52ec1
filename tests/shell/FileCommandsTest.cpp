#include "shell/FileCommands.h"

#include "core/FileHistory.h"
#include "engine/ops/Operation.h"
#include "shell/SaveCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Startup.h"
#include "tests/shell/SaveFixture.h"

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

class FileCommandsTest : public SaveFixture {
protected:
    FileCommandsTest() { InstallFileCommands(Manager); }
    ~FileCommandsTest() override { ShellManagers().WriteSafeCopy = nullptr; }
    bool Run(int32_t id) { return Manager.Execute(id); }
    TCommandManager Manager;
};

// What a new user does first, through the commands: a new document, some typing, Save As,
// close, and Open of the file brings the text back; the recent documents list it.
TEST_F(FileCommandsTest, NewTypeSaveAsCloseAndOpenAgain) {
    ASSERT_TRUE(Run(100));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    SetActiveDocument(doc);
    // as its window would have it: a shown document keeps undo
    doc->SetFlag(flHidden, false);
    doc->SetCaret(0, 0);
    TMemory typed;
    typed.AppendString("Minutes of the meeting");
    ASSERT_EQ(doc->Perform(otTypeText, {&typed}), TPerformResult::Done);
    ASSERT_TRUE(doc->Modified);

    const std::string file = Folder + "minutes.rtf";
    Dialogs.Answers = {ChooseFile(file)};
    ASSERT_TRUE(Run(200));
    EXPECT_EQ(doc->FileName, file);
    EXPECT_FALSE(doc->Modified);
    ASSERT_TRUE(Run(140));
    EXPECT_EQ(D().DocumentCount(), 0);
    EXPECT_TRUE(Box.Asked.empty()) << "a saved document closes without a question";

    Dialogs.Answers = {ChooseFile(file)};
    ASSERT_TRUE(Run(120));
    ASSERT_EQ(D().DocumentCount(), 1);
    EXPECT_EQ(FirstParagraph(*D().GetDocument(0)), "Minutes of the meeting");
    EXPECT_EQ(Dialogs.Asked.back().Kind, fdOpenDocument);
    EXPECT_TRUE(Dialogs.Asked.back().MultiSelect);
    EXPECT_EQ(D().FileHistory(fhRecentDocs).Items.front(), file);
}

TEST_F(FileCommandsTest, OpenTakesSeveralFilesAndTheReadOnlyBox) {
    const std::string a = File("a.rtf"), b = File("b.rtf");
    Dialogs.Answers = {[&](TFileDialogRequest& r) {
        r.Files = {a, b};
        r.ReadOnly = true;
        return true;
    }};
    ASSERT_TRUE(Run(120));
    ASSERT_EQ(D().DocumentCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(D().GetDocument(i)->Flag(flReadOnly));
        EXPECT_LT(D().GetDocument(i)->File.Handle, 0) << "no lock on a file opened read-only";
    }
}

TEST_F(FileCommandsTest, CloseAllAsksEveryDocumentFirstAndStopsAtTheFirstRefusal) {
    Open("a.rtf");
    TDoc& b = OpenModified("b.rtf");
    OpenModified("c.rtf");
    SetActiveDocument(&b);
    Box.Answers = {mrCancel};
    ASSERT_TRUE(Run(160));
    EXPECT_EQ(D().DocumentCount(), 3) << "nothing is closed";
    EXPECT_EQ(Box.Asked.size(), 1u) << "c is not asked after b refused";

    // With No for both, all close, the last first.
    Box.Asked.clear();
    Box.Answers = {mrNo, mrNo};
    ASSERT_TRUE(Run(160));
    EXPECT_EQ(D().DocumentCount(), 0);
    ASSERT_EQ(Box.Asked.size(), 2u);
    EXPECT_NE(Box.Asked[0].Text.find("\"b.rtf\" has been modified. Save changes?"),
              std::string::npos);

    // Ctrl held: the active document stays.
    Open("a.rtf");
    TDoc& kept = Open("b.rtf");
    SetActiveDocument(&kept);
    Dialogs.ControlHeld = true;
    ASSERT_TRUE(Run(160));
    ASSERT_EQ(D().DocumentCount(), 1);
    EXPECT_EQ(D().GetDocument(0), &kept);
}

TEST_F(FileCommandsTest, SaveAllStopsAtTheFirstDocumentNotSaved) {
    TDoc& a = OpenModified("a.rtf");
    ASSERT_TRUE(D().NewDocument("", dfRTF, 0)); // untitled: asks a name, and is cancelled
    TDoc& c = OpenModified("c.rtf");
    EXPECT_FALSE(SaveAllDocuments(D()));
    EXPECT_FALSE(a.Modified);
    EXPECT_TRUE(c.Modified);
}

TEST_F(FileCommandsTest, SaveToBackupsFilesTheCurrentStateUnderItsName) {
    const std::string backups = Home.Root + "backup/";
    const std::string kept = OptionsHolder().BackupFolder;
    OptionsHolder().BackupFolder = backups;
    struct Case {
        const char* file;
        int32_t format;
        const char* stored; // the backup's name less its stamp
    };
    const Case cases[] = {{"memo.rtf", dfRTF, "memo.rtf"},
                          {"old.wri", dfWRI, "old.rtf"},
                          {"open.odt", dfODT, "open.rtf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TDoc& doc = OpenModified(c.file);
        doc.FormatCode = c.format;
        SetActiveDocument(&doc);
        EXPECT_EQ(BackupDisplayName(doc), Folder + c.stored);
        ASSERT_TRUE(Run(235));
        bool found = false;
        for (const auto& entry : fs::recursive_directory_iterator(backups)) {
            const std::string name = entry.path().filename().string();
            const std::string stem =
                std::string(c.stored).substr(0, std::string(c.stored).find('.'));
            if (name.rfind(stem + " ", 0) == 0 && name.ends_with(".rtf")) found = true;
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(doc.Modified) << "a backup is no save";
    }
    OptionsHolder().BackupFolder = kept;
}

TEST_F(FileCommandsTest, NewDocumentsByFormatAndCommandsNotBuiltYet) {
    ASSERT_TRUE(Run(1006));
    EXPECT_EQ(D().GetDocument(0)->FormatCode, dfTXT);
    SetActiveDocument(D().GetDocument(0));
    // Printing, web pages, e-mail and projects come later: unavailable, not silently done.
    for (int32_t id : {280, 230, 300, 1311})
        EXPECT_FALSE(Manager.IsEnabled(id)) << id;
}

// ---- start-up ----

TEST_F(FileCommandsTest, StartUpOpensCommandLineNamesFromTheCurrentFolder) {
    const std::string file = File("cmd.rtf");
    // An earlier test may have left the process in a folder that is gone.
    std::error_code gone;
    fs::path kept = fs::current_path(gone);
    if (gone) kept = fs::temp_directory_path();
    fs::current_path(Folder);
    EXPECT_EQ(ResolveCommandLinePath("cmd.rtf"), file);
    fs::current_path(kept);

    // Print: the documents open and the user is told that printing is not there.
    CmdLineFiles = {file};
    StartMode = 2;
    D().OpenAtStartup();
    EXPECT_EQ(D().DocumentCount(), 1);
    EXPECT_TRUE(Asked(PrintingNotAvailableMessage));
}

TEST_F(FileCommandsTest, StartUpReopensTheLastRunsDocuments) {
    const std::string a = File("a.rtf"), b = File("b.rtf");
    Options().LoadSave.LoadSaveFlags |= 0x40; // "ReloadDocs"
    Options().LoadSave.DocsToReload = a + ";;" + b + ";" + Folder + "gone.rtf";
    Options().LoadSave.ReloadDoc_ToActivate = a;
    D().OpenAtStartup();
    ASSERT_EQ(D().DocumentCount(), 2);
    EXPECT_EQ(D().GetDocument(1)->FileName, b);
    EXPECT_TRUE(Options().LoadSave.DocsToReload.empty());
    EXPECT_TRUE(D().FileHistory(fhRecentDocs).Items.empty()) << "reopened files are no new use";
}

TEST_F(FileCommandsTest, NewDocumentSilentlyPlaysNoTemplateWindow) {
    Options().General.GeneralFlags |= 0x02; // "AlwaysShowTemplWnd"
    TDoc* doc = NewDocumentSilently();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(D().DocumentCount(), 1);
    EXPECT_TRUE(Options().General.GeneralFlags & 0x02) << "the option is put back";
}

} // namespace
} // namespace vel
