/*
 * Runs the file commands by number and checks what becomes of the documents, the files and the
 * recent list. The usual path is to open or create documents, make one active, script the answers
 * of the dialogs and message boxes in the order they will be asked, call Run, and then read the
 * result from D(), the scratch Folder and the recorded questions. Recorded questions pile up from
 * one command to the next, so a test that counts them again clears them first. Some tests call the
 * functions behind the commands directly. Options, the current project and the mail launcher
 * outlive a single command, which is why several tests put back what they change.
 */
#include "shell/FileCommands.h"

#include "core/FileHistory.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/TempFiles.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "shell/EnablingRules.h"
#include "shell/FileFormats.h"
#include "shell/Projects.h"
#include "shell/SaveCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Startup.h"
#include "shell/Templates.h"
#include "tests/shell/SaveFixture.h"

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

// Manager belongs to the fixture and is separate from the one GetCommandManager returns; a handler
// registered with one is not found in the other.
class FileCommandsTest : public SaveFixture {
protected:
    FileCommandsTest() {
        InstallFileCommands(Manager);
        // A project left over from an earlier test would add its own questions when documents are
        // closed and use up the scripted answers.
        SetCurrentProject(nullptr);
    }
    ~FileCommandsTest() override {
        SetCurrentProject(nullptr);
        // A test's launcher may hold references to that test's local variables, so it must not
        // outlive the test.
        SetMailLauncher({});
        ShellManagers().WriteSafeCopy = nullptr;
    }
    // True says that the command ran, not that it achieved anything: Close All stopped by Cancel
    // and a cancelled page settings dialog both return true.
    bool Run(int32_t id) { return Manager.Execute(id); }
    TCommandManager Manager;
};

// What a new user does first, through the commands: a new document, some typing, Save As,
// close, and Open of the file brings the text back; the recent documents list it.
TEST_F(FileCommandsTest, NewTypeSaveAsCloseAndOpenAgain) {
    ASSERT_TRUE(Run(100));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    // No window makes the new document active here, and the commands that follow work on the
    // active one.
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

    // Assigning the list replaces the used answer; the path now goes to the Open dialog.
    Dialogs.Answers = {ChooseFile(file)};
    ASSERT_TRUE(Run(120));
    ASSERT_EQ(D().DocumentCount(), 1);
    EXPECT_EQ(FirstParagraph(*D().GetDocument(0)), "Minutes of the meeting");
    EXPECT_EQ(Dialogs.Asked.back().Kind, fdOpenDocument);
    EXPECT_TRUE(Dialogs.Asked.back().MultiSelect);
    EXPECT_EQ(D().FileHistory(fhRecentDocs).Items.front(), file);
}

// New DOCX Document, typed into, saved, closed and opened again: a DOCX file all the way.
TEST_F(FileCommandsTest, NewDocxTypeSaveCloseAndOpenAgain) {
    ASSERT_TRUE(Run(1002));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc* doc = D().GetDocument(0);
    SetActiveDocument(doc);
    doc->SetFlag(flHidden, false);
    doc->SetCaret(0, 0);
    TMemory typed;
    typed.AppendString("Notes in a DOCX file");
    ASSERT_EQ(doc->Perform(otTypeText, {&typed}), TPerformResult::Done);

    const std::string file = Folder + "notes.docx";
    Dialogs.Answers = {ChooseFile(file)};
    // The new document has no file yet, so this command takes its name from the scripted dialog.
    ASSERT_TRUE(Run(180));
    EXPECT_EQ(doc->FileName, file);
    EXPECT_EQ(doc->FormatCode, dfDOCX);
    EXPECT_FALSE(doc->Modified);
    // The message after << is evaluated only when the check fails, so Asked[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(Box.Asked.empty()) << Box.Asked[0].Text;
    ASSERT_TRUE(Run(140));
    ASSERT_EQ(D().DocumentCount(), 0);

    Dialogs.Answers = {ChooseFile(file)};
    ASSERT_TRUE(Run(120));
    ASSERT_EQ(D().DocumentCount(), 1);
    // The first document is gone, so this format was found from the file and not carried over.
    EXPECT_EQ(D().GetDocument(0)->FormatCode, dfDOCX);
    EXPECT_EQ(FirstParagraph(*D().GetDocument(0)), "Notes in a DOCX file");
}

TEST_F(FileCommandsTest, OpenTakesSeveralFilesAndTheReadOnlyBox) {
    const std::string a = File("a.rtf"), b = File("b.rtf");
    // Written out because ChooseFile gives a single path; the answer fills in the request itself,
    // and true stands for OK.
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
    // The unmodified a.rtf is passed over without a question, so the single Cancel goes to b.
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
    // Questions follow the order of opening, b before c, although the closing itself runs from the
    // last document to the first.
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
    // The untitled document makes the result false. The one before it keeps its save, and the one
    // after it is not reached.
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
    // WRI and ODT documents are backed up as RTF, so the extension changes with the format:
    // old.wri is stored under old.rtf.
    const Case cases[] = {{"memo.rtf", dfRTF, "memo.rtf"},
                          {"old.wri", dfWRI, "old.rtf"},
                          {"open.odt", dfODT, "open.rtf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TDoc& doc = OpenModified(c.file);
        // Set by hand, so the case does not depend on the format found when the file was opened.
        doc.FormatCode = c.format;
        SetActiveDocument(&doc);
        EXPECT_EQ(BackupDisplayName(doc), Folder + c.stored);
        ASSERT_TRUE(Run(235));
        bool found = false;
        // Searched through all subfolders, so the test does not fix where below the backup folder
        // the file is put.
        for (const auto& entry : fs::recursive_directory_iterator(backups)) {
            const std::string name = entry.path().filename().string();
            const std::string stem =
                std::string(c.stored).substr(0, std::string(c.stored).find('.'));
            // A blank and the stamp follow the stem, as in "memo <stamp>.rtf". Only the beginning
            // and the end are compared, which leaves the form of the stamp open.
            if (name.rfind(stem + " ", 0) == 0 && name.ends_with(".rtf")) found = true;
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(doc.Modified) << "a backup is no save";
    }
    OptionsHolder().BackupFolder = kept;
}

TEST_F(FileCommandsTest, NewDocumentsByFormatAndCommandsOfTheWindowsUnavailableHere) {
    ASSERT_TRUE(Run(1006));
    EXPECT_EQ(D().GetDocument(0)->FormatCode, dfTXT);
    SetActiveDocument(D().GetDocument(0));
    // Web pages, envelopes and the clipboard history list are run by the windows, whose
    // handlers this manager lacks: unavailable, not silently done.
    for (int32_t id : {230, 1200, 355})
        EXPECT_FALSE(Manager.IsEnabled(id)) << id;
}

// ---- archives and mail ----

TEST_F(FileCommandsTest, ArchiveNamesFollowTheCommandAndTheNumberOfDocuments) {
    TDoc& report = Open("Report.rtf");
    struct Case {
        int32_t id, open;
        const char* expected;
    };
    // 202 names the archive after the given document however many are open; 225 does so for one
    // document and uses the count for three.
    for (const Case& c : {Case{202, 3, "Report.zip"}, Case{202, 1, "Report.zip"},
                          Case{225, 1, "Report.zip"}, Case{225, 3, "3_Documents.zip"}}) {
        EXPECT_EQ(ZipProposal(c.id, report, c.open), c.expected) << c.id << " " << c.open;
    }
    // Mail follows the same split: 305 keeps the document's name with three open, while 325
    // changes to the count, here with the shorter "_docs".
    for (const Case& c :
         {Case{305, 3, "Report.zip"}, Case{325, 1, "Report.zip"}, Case{325, 3, "3_docs.zip"}}) {
        EXPECT_EQ(MailArchiveName(c.id, report, c.open), c.expected) << c.id << " " << c.open;
    }
}

TEST_F(FileCommandsTest, ZipAndMailTakeTheOpenDocuments) {
    TDoc& a = Open("a.rtf");
    OpenModified("b.rtf");
    SetActiveDocument(&a);
    const std::string archive = Folder + "both.zip";
    Dialogs.Answers = {ChooseFile(archive)};
    ASSERT_TRUE(Run(225));
    EXPECT_EQ(Dialogs.Asked.back().Kind, fdSaveZip);
    // The proposal counts both open documents; the scripted answer then puts another name in its
    // place.
    EXPECT_EQ(Dialogs.Asked.back().FileName, "2_Documents.zip");
    // A zip archive keeps the names of its entries uncompressed, so they can be searched for in
    // the raw bytes.
    const std::string zipped = Read(archive);
    EXPECT_NE(zipped.find("a.rtf"), std::string::npos);
    EXPECT_NE(zipped.find("b.rtf"), std::string::npos);

    // Mailing both zipped: the mail program gets one archive, and the temporary one goes.
    std::vector<std::string> attached;
    // Stands for the mail program. Every call overwrites attached, so the checks after a command
    // see the files of that command alone.
    SetMailLauncher([&](const std::vector<std::string>& files) {
        attached = files;
        return true;
    });
    ASSERT_TRUE(Run(325));
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_TRUE(attached[0].ends_with("/2_docs.zip")) << attached[0];
    EXPECT_FALSE(fs::exists(GetTempFolder() + "2_docs.zip"));

    // One document by mail: its own file, unmodified.
    ASSERT_TRUE(Run(300));
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_TRUE(attached[0].ends_with("/a.rtf")) << attached[0];
}

// ---- document projects ----

TEST_F(FileCommandsTest, ANewProjectIsWrittenWithTheOpenDocuments) {
    TDoc& a = Open("a.rtf");
    SetActiveDocument(&a);
    // Chosen without an extension on purpose: the command has to add .vdpr.
    const std::string project = Folder + "work";
    Dialogs.Answers = {ChooseFile(project)};
    ASSERT_TRUE(Run(1311));
    ASSERT_NE(CurrentProject(), nullptr);
    EXPECT_EQ(CurrentProject()->Path, project + ".vdpr");
    ASSERT_TRUE(Run(1313));
    // The whole file is compared: a star, the full path of the active document, and no line end.
    EXPECT_EQ(Read(project + ".vdpr"), "*" + Folder + "a.rtf");

    // Closing the project alone keeps the documents open.
    Box.Answers = {mrNo};
    ASSERT_TRUE(Run(1316));
    EXPECT_EQ(CurrentProject(), nullptr);
    EXPECT_EQ(D().DocumentCount(), 1);
    // The question shows the project's file name without folder or extension, so work.vdpr appears
    // as "work".
    EXPECT_TRUE(Asked("Would you like to save the active document project \"work\" before "
                      "closing?"));
}

TEST_F(FileCommandsTest, ClosingAProjectStillAsksAboutEachModifiedDocument) {
    TDoc& a = Open("a.rtf");
    TDoc& b = OpenModified("b.rtf");
    SetActiveDocument(&a);
    auto project = std::make_unique<TDocProject>();
    project->Path = Folder + "p.vdpr";
    // Ownership passes to the current project, so the local pointer is empty from here on.
    SetCurrentProject(std::move(project));

    // No to saving the project; Cancel to saving b: b stays open, with its changes.
    Box.Answers = {mrNo, mrCancel};
    ASSERT_TRUE(Run(1315));
    // The project's question comes first, so it is already closed when b refuses, and the Cancel
    // does not bring it back.
    EXPECT_EQ(CurrentProject(), nullptr);
    ASSERT_EQ(D().DocumentCount(), 2) << "nothing closes after a refusal";
    EXPECT_TRUE(b.Modified);
    EXPECT_TRUE(Asked("Document \"b.rtf\" has been modified. Save changes?"));

    // Closing the last document of a project offers to close the project.
    auto again = std::make_unique<TDocProject>();
    again->Path = Folder + "p.vdpr";
    SetCurrentProject(std::move(again));
    // With b unmodified no document has anything to ask, so both answers below go to the project:
    // Yes to closing it, No to saving it.
    b.SetModified(false);
    Box.Asked.clear();
    Box.Answers = {mrYes, mrNo};
    SetActiveDocument(&a);
    ASSERT_TRUE(Run(160));
    EXPECT_EQ(D().DocumentCount(), 0);
    EXPECT_TRUE(Asked("Would you like to close the active document project \"p\"?"));
    EXPECT_EQ(CurrentProject(), nullptr);
}

// ---- templates, properties, orientation, writing data ----

TEST_F(FileCommandsTest, NewFromATemplateAndEditingATemplate) {
    SeedTemplates();
    const std::string normal = GetTemplatesFolder() + "Normal.rtf";
    // The first path lies outside the templates folder and is turned down with a message; the
    // dialog then comes up again and takes the second.
    Dialogs.Answers = {ChooseFile(Folder + "a.rtf"), ChooseFile(normal)};
    // The file has to exist, so that its folder is the reason for the refusal and not a missing
    // file.
    Touch(Folder + "a.rtf", HelloRtf);
    ASSERT_TRUE(Run(105));
    EXPECT_TRUE(Asked("Document templates should be stored under this folder"));
    ASSERT_EQ(D().DocumentCount(), 1);
    EXPECT_NE(D().GetDocument(0)->FileName, normal) << "a new document, not the template";
    EXPECT_EQ(Dialogs.Asked.back().Title, "Create Document From Template");

    Dialogs.Answers = {ChooseFile(normal)};
    ASSERT_TRUE(Run(125));
    // (the untouched blank document gives way to it)
    EXPECT_NE(D().FindDocument(normal, true), nullptr) << "the template itself is open";
    EXPECT_TRUE(D().FileHistory(fhRecentDocs).Items.empty()) << "templates stay off the list";
}

TEST_F(FileCommandsTest, PropertiesAndOrientationChangeAsOneUndoableStep) {
    TDoc& doc = Open("a.rtf");
    doc.SetFlag(flHidden, false);
    SetActiveDocument(&doc);
    // Plays the user's change in the properties dialog.
    Dialogs.PropertiesEdit = [](TDocProps& props) { props.Title = u"Annual report"; };
    ASSERT_TRUE(Run(240));
    EXPECT_TRUE(doc.Props.Title == u"Annual report");
    doc.Undo(false);
    EXPECT_FALSE(doc.Props.Title == u"Annual report");

    TPageSetup before;
    doc.GetCaretPageSetup(before);
    ASSERT_TRUE(Run(265));
    TPageSetup after;
    doc.GetCaretPageSetup(after);
    // Compared as truth values, since what matters is whether the field is zero and not which
    // number it holds.
    EXPECT_NE(after[psLandscape] != 0, before[psLandscape] != 0);
    // Turning the page swaps its sides: one 11906 wide and 16838 high becomes 16838 wide and 11906
    // high.
    EXPECT_EQ(after[psWidth], before[psHeight]);
    EXPECT_EQ(after[psHeight], before[psWidth]);
}

TEST_F(FileCommandsTest, PageSettingsAppliesWhatTheDialogReturnsAndCancelChangesNothing) {
    TDoc& doc = Open("a.rtf");
    doc.SetFlag(flHidden, false);
    SetActiveDocument(&doc);
    TPageSetup before;
    doc.GetCaretPageSetup(before);
    const size_t undoSteps = doc.UndoList.size();
    ASSERT_TRUE(Manager.IsEnabled(260));

    ASSERT_TRUE(Run(260)); // no answer scripted: Cancel
    EXPECT_EQ(Dialogs.PageSettingsAsked, 1);
    // A cancelled dialog must not leave an empty step behind, which the user would have to undo
    // for nothing.
    EXPECT_EQ(doc.UndoList.size(), undoSteps);

    TPageSetup shown;
    Dialogs.PageSettingsAnswers.push_back([&](TPageSetup& setup, int32_t& applyTo, TDocRange&) {
        // Copied before the changes below, so that shown keeps what the dialog was given.
        shown = setup;
        // A twip is 1/1440 inch: 148 mm / 25.4 * 1440 = 8390.6, rounded to 8391, and 210 mm gives
        // 11906 in the same way.
        setup[psWidth] = 8391; // A5, twips
        setup[psHeight] = 11906;
        applyTo = asWholeDocument;
        return true;
    });
    ASSERT_TRUE(Run(260));
    EXPECT_TRUE(shown.W == before.W) << "the dialog starts from the caret's page setup";
    TPageSetup after;
    doc.GetCaretPageSetup(after);
    EXPECT_EQ(after[psWidth], 8391);
    EXPECT_EQ(after[psHeight], 11906);
    EXPECT_EQ(after[psLeft], before[psLeft]);
    // Both sizes went in as one step, so the single Undo below has to restore the whole page
    // setup.
    EXPECT_EQ(doc.UndoList.size(), undoSteps + 1);
    doc.Undo(false);
    doc.GetCaretPageSetup(after);
    EXPECT_TRUE(after.W == before.W);
}

TEST_F(FileCommandsTest, WritingDataResetForOneDocumentOrAll) {
    TDoc& a = Open("a.rtf");
    SetActiveDocument(&a);
    Options().WritingData = {{Folder + "a.rtf", {}}, {Folder + "other.rtf", {}}};
    // With false, just the entry stored under this document's file name goes. The command run
    // below clears the rest, including files that are not open.
    ResetWritingData(D(), &a, false);
    ASSERT_EQ(Options().WritingData.size(), 1u);
    EXPECT_EQ(Options().WritingData[0].Name, Folder + "other.rtf");
    ASSERT_TRUE(Run(1401));
    EXPECT_TRUE(Options().WritingData.empty());
}

// ---- start-up ----

TEST_F(FileCommandsTest, StartUpOpensCommandLineNamesFromTheCurrentFolder) {
    const std::string file = File("cmd.rtf");
    // An earlier test may have left the process in a folder that is gone.
    std::error_code gone;
    // With an error code the call reports a vanished folder instead of throwing, and the temporary
    // folder then gives the process a valid place to return to.
    fs::path kept = fs::current_path(gone);
    if (gone) kept = fs::temp_directory_path();
    fs::current_path(Folder);
    EXPECT_EQ(ResolveCommandLinePath("cmd.rtf"), file);
    fs::current_path(kept);

    // Print: the documents open and each is printed with the Print command.
    static int printed = 0;
    printed = 0;
    // Start-up prints through the process-wide manager, so a handler in the fixture's Manager
    // would not be called.
    GetCommandManager().RegisterHandler({280, 280, [](int32_t) { ++printed; }, {}});
    CmdLineFiles = {file};
    StartMode = 2;
    D().OpenAtStartup();
    EXPECT_EQ(D().DocumentCount(), 1);
    EXPECT_EQ(printed, 1);
}

TEST_F(FileCommandsTest, StartUpReopensTheLastRunsDocuments) {
    const std::string a = File("a.rtf"), b = File("b.rtf");
    Options().LoadSave.LoadSaveFlags |= 0x40; // "ReloadDocs"
    // Neither the doubled separator nor the name of a file that does not exist adds a document or
    // keeps b from opening.
    Options().LoadSave.DocsToReload = a + ";;" + b + ";" + Folder + "gone.rtf";
    Options().LoadSave.ReloadDoc_ToActivate = a;
    D().OpenAtStartup();
    ASSERT_EQ(D().DocumentCount(), 2);
    EXPECT_EQ(D().GetDocument(1)->FileName, b);
    // The list serves for one start and is emptied once it has been used.
    EXPECT_TRUE(Options().LoadSave.DocsToReload.empty());
    EXPECT_TRUE(D().FileHistory(fhRecentDocs).Items.empty()) << "reopened files are no new use";
}

// Print Preview shows what would print: with "Update fields before printing" on, the main
// text's fields are brought up to date as it opens; with the option off they stay as stored.
TEST_F(FileCommandsTest, PrintPreviewUpdatesFieldsWhenPrintingWould) {
    const uint8_t saved = Options().General.GeneralFlags;
    // The stored result 9 is wrong for a one-page document, so an update shows as a change from 9
    // to 1.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Pages: "
                            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par}";
    for (const bool update : {false, true}) {
        if (update)
            Options().General.GeneralFlags |= 0x20; // "UpdFlds"
        else
            Options().General.GeneralFlags &= static_cast<uint8_t>(~0x20);
        // The names differ because the first round's document is still open when the second file
        // is opened.
        TDoc& doc = Open(update ? "updated.rtf" : "kept.rtf", rtf);
        SetActiveDocument(&doc);
        doc.SetFlag(flHidden, false);
        ASSERT_EQ(FirstParagraph(doc), "Pages: 9");
        ASSERT_TRUE(Run(290));
        ASSERT_TRUE(doc.PrintPreview);
        EXPECT_EQ(FirstParagraph(doc), update ? "Pages: 1" : "Pages: 9") << update;
        ASSERT_TRUE(Run(291));
        EXPECT_EQ(FirstParagraph(doc), update ? "Pages: 1" : "Pages: 9")
            << "closing the preview updates nothing";
    }
    Options().General.GeneralFlags = saved;
}

TEST_F(FileCommandsTest, NewDocumentSilentlyPlaysNoTemplateWindow) {
    // Switched on first, so that the last check can tell an option that was restored from one that
    // was off all along.
    Options().General.GeneralFlags |= 0x02; // "AlwaysShowTemplWnd"
    TDoc* doc = NewDocumentSilently();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(D().DocumentCount(), 1);
    EXPECT_TRUE(Options().General.GeneralFlags & 0x02) << "the option is put back";
}

} // namespace
} // namespace vel
