// What the running program does around saving, closing and loading its documents, through
// the services its start-up installs: a save marks the undo list's saved state and puts the
// file on File's recent list; whatever closes documents on the user's behalf asks each one
// first; loads know the dispatcher's kind of opening; the Davevu Vode is written with the
// safe copies and is freed after a failure inside an operation on it.

#include "core/ConstTables.h"
#include "core/FileHistory.h"
#include "core/Settings.h"
#include "dialogs/TableProps.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/readers/LoadServices.h"
#include "panels/ClipDocuments.h"
#include "panels/ClipboardManager.h"
#include "panels/DavevuVode.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EmergencySave.h"
#include "shell/FileCommandDialogs.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/StatusBar.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/Idle.h"
#include "shell/gui/LayoutDialogCommands.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ShellManagersGui.h"
#include "shell/gui/StatusBarWidget.h"
#include "tests/shell/gui/OpenDocumentFixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

// One paragraph whose first four characters are "Dear". The tests that select characters 0 to 4
// and then look for that word depend on this text.
constexpr const char* kLetter =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Dear reader\\par}";

// Reads the file byte for byte. The stream is not checked, so a file that cannot be opened comes
// back as an empty string and a search in it finds nothing.
std::string FileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sends one keystroke straight to the document's view, without the event queue, so its effect is
// there when the call returns. The ASSERT inside needs a void function and leaves only this
// helper, not the calling test.
void Press(TDoc& doc, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    TDocForm* form = TDocAreaHost::FormOf(doc);
    ASSERT_NE(form, nullptr);
    QWidget* view = form->View();
    // Qt offers a key as a ShortcutOverride before its KeyPress, so the view gets the same order
    // here: override, press, release.
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(view, &override);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(view, &release);
}

// Takes lowercase a to z only, since the key code is counted from 'a': for 'w' it is Key_A + 22,
// which is Key_W. Each letter is a keystroke of its own, with the character as its text.
void Type(TDoc& doc, const QString& word) {
    for (QChar c : word)
        Press(doc, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
}

// What the status bar's "Modified" section says after the interface update (the start-up's
// first message, which ends the start, has not come yet when the test body runs).
std::string ModifiedSection(TMainForm& form) {
    StartupFlag = false;
    form.UpdateUI();
    return form.StatusBarWidget()->Model().Texts[ssModified];
}

// The paragraph mark is looked for in the companion byte of the last character: with five
// characters, byte 4 is read. No paragraph, or one without characters, counts as having no mark.
bool EndsWithParagraphMark(const TDoc& doc) {
    const TPar* last = doc.GetParagraph(doc.ParagraphCount() - 1);
    const int32_t n = last ? last->CharCount() : 0;
    return n > 0 && last->Companion.Bytes()[n - 1] == scParagraphMark;
}

// File dialogs answered by the test for the time of a scope; the program's own come back.
class TScriptedDialogs {
public:
    // The service in force is bound to before_ in the initializer list, before the body replaces
    // it. The other order would keep a reference to the scripted one and restore nothing.
    TScriptedDialogs() : before_(FileDialogs()) { SetFileDialogService(&Dialogs); }
    // Runs on an early return from a failed ASSERT too, so a later dialog never meets answers that
    // have gone out of scope.
    ~TScriptedDialogs() { SetFileDialogService(&before_); }
    TFileDialogService Dialogs;

private:
    // Held by reference and not owned: the former service has to outlive this scope. Nested scopes
    // unwind in reverse order.
    TFileDialogService& before_;
};

// Starts the program on a letter in a test home folder. RunWith hands each body the main form and
// the open letter, and Box supplies the answers to message boxes and records what was asked.
class DocumentServicesGuiTest : public TOpenDocumentProgramTest {
protected:
    void SetUp() override { PrepareProgram("letter.rtf", kLetter); }
    void TearDown() override {
        // The current project is reached through free functions, so one opened by a test would
        // still be there for the next. It goes before the base class takes the program's
        // surroundings down.
        SetCurrentProject(nullptr);
        TOpenDocumentProgramTest::TearDown();
    }
    // Home.Root is joined without a separator, so it has to end in one. The full path is returned,
    // ready for the dispatcher or for a project file.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = Home.Root + name;
        WriteFileAtomic(path, text);
        return path;
    }
};

// ---- saving: the saved state of the undo list, the recent documents ----

TEST_F(DocumentServicesGuiTest, UndoAndRedoAfterASaveTellTheSavedStateFromAChangedOne) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        Type(doc, "word");
        ASSERT_TRUE(doc.Modified);
        EXPECT_EQ(ModifiedSection(form), "Modified");
        Press(doc, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(doc.Modified) << "Ctrl+S saved";
        EXPECT_NE(FileText(File).find("word"), std::string::npos);
        EXPECT_EQ(ModifiedSection(form), "");

        // The word goes again: the document differs from its file.
        Press(doc, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(doc.Modified);
        EXPECT_EQ(ModifiedSection(form), "Modified");
        EXPECT_TRUE(GetCommandManager().IsEnabled(180)) << "Save";
        Press(doc, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_FALSE(doc.Modified) << "back at the saved state";

        // The save was made after the word, so the start of the list is a changed state and its
        // end is the saved one.
        ASSERT_TRUE(GetCommandManager().Execute(3880)); // Undo All
        EXPECT_TRUE(doc.Modified);
        ASSERT_TRUE(GetCommandManager().Execute(3900)); // Redo All
        EXPECT_FALSE(doc.Modified);
        EXPECT_EQ(ModifiedSection(form), "");

        // Changed again and undone past the save: closing asks, and Cancel keeps it open.
        ASSERT_TRUE(GetCommandManager().Execute(3880));
        // Emptied so that the count of one and entry 0 below belong to this close alone.
        Box.Asked.clear();
        Box.Answers = {mrCancel};
        GetCommandManager().Execute(140); // Close
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_NE(Box.Asked[0].Text.find("has been modified. Save changes?"), std::string::npos);
        EXPECT_EQ(GetActiveDocument(), &doc);
        // Returns to the saved state, so the run ends with an unmodified letter.
        GetCommandManager().Execute(3900);
    });
}

TEST_F(DocumentServicesGuiTest, WithoutUndoAfterSaveTheSaveDropsTheUndoHistory) {
    RunWith([&](TMainForm&, TDoc& doc) {
        // Clears this one bit and keeps the other edit flags. It has to be off before the save,
        // which is where the history is dropped.
        Options().Edit.EditFlags &= ~0x4u; // "Undo after save" off
        Type(doc, "word");
        Press(doc, Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(doc.Modified);
        EXPECT_FALSE(doc.CanUndo());
        Type(doc, "more");
        // The list holds only "more" by now. Had "word" survived the save in it, this would go
        // back past the save and leave the document modified.
        ASSERT_TRUE(GetCommandManager().Execute(3880)); // Undo All: back at the save
        EXPECT_FALSE(doc.Modified);
        EXPECT_NE(FileText(File).find("word"), std::string::npos);
    });
}

TEST_F(DocumentServicesGuiTest, EverySaveKindPutsItsFileOnFilesRecentList) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        // A reference to the dispatcher's own list, so what each command adds shows up here
        // without fetching it again.
        TFileList& recent = GetDocDispatcher()->FileHistory(fhRecentDocs);
        // The interface update comes first so that the menu reflects the list. Only the end of an
        // entry's text is compared, which allows for anything in front of the file name.
        auto inFileMenu = [&form](const std::string& path) {
            form.UpdateUI();
            const std::string name = fs::path(path).filename().string();
            QMenu* file = form.menuBar()->actions().value(0)->menu();
            for (QAction* action : file->actions())
                if (action->text().toStdString().ends_with(name)) return true;
            return false;
        };
        struct Case {
            const char* Name;
            int32_t Command;
            std::string Target; // empty: the document's own file
        };
        const Case cases[] = {
            {"Save", 180, {}},
            {"Save As", 200, Home.Root + "renamed.rtf"},
            {"Save Selection As", 3680, Home.Root + "part.rtf"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            // With the list emptied, the front entry can only come from this case's save.
            // Otherwise the letter's own path could already be there and plain Save would prove
            // nothing.
            recent.Trim(0);
            // The list was emptied directly, so the menu's rebuild is requested by hand.
            GetCommandManager().StateFlags |= sfRebuildRecent;
            Type(doc, "x");
            // Characters 0 to 4 of the first paragraph, needed by Save Selection As. The other two
            // commands run with the same selection.
            doc.SetSelection(0, 0, 0, 4, 0);
            TScriptedDialogs dialogs;
            // Plain Save has no target and gets no scripted answer, because it writes to the name
            // the document already has.
            if (!c.Target.empty()) dialogs.Dialogs.Answers = {ChooseFile(c.Target)};
            ASSERT_TRUE(GetCommandManager().Execute(c.Command));
            const std::string expected = c.Target.empty() ? doc.FileName : c.Target;
            ASSERT_TRUE(fs::exists(expected));
            ASSERT_FALSE(recent.Items.empty());
            EXPECT_EQ(recent.Items.front(), expected);
            EXPECT_TRUE(inFileMenu(expected));
        }
        // Its folder goes to the recent folders of the Open dialog.
        const TFileList& folders = GetDocDispatcher()->FileHistory(fhOpenDocFolders);
        ASSERT_FALSE(folders.Items.empty());
        // Both sides are normalized, so a doubled separator or a "." in one of the paths makes no
        // difference.
        EXPECT_EQ(fs::path(folders.Items.front()).lexically_normal(),
                  fs::path(Home.Root).lexically_normal());
    });
}

// ---- closing documents on the user's behalf ----

TEST_F(DocumentServicesGuiTest, OpeningAProjectAsksEachModifiedDocumentFirst) {
    const std::string other = Write("other.rtf", "{\\rtf1\\ansi Other\\par}");
    // The project file's whole content is the path of the one document it opens.
    const std::string project = Write("work.vdpr", other);
    // Read before the program runs, because the Yes case overwrites the file with the edited text.
    const std::string original = FileText(File);
    RunWith([&](TMainForm&, TDoc&) {
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        struct Case {
            const char* Name;
            uint16_t Answer;
            bool ProjectOpens, LetterSaved;
        };
        const Case cases[] = {
            {"Cancel stops the project", mrCancel, false, false},
            {"No closes without saving", mrNo, true, false},
            {"Yes saves first", mrYes, true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            // Goes from the last document down, since a close takes its document out of the list
            // and would shift the ones after it.
            for (int32_t i = dispatcher.DocumentCount() - 1; i >= 0; --i)
                dispatcher.CloseDocument(dispatcher.GetDocument(i), true);
            SetCurrentProject(nullptr);
            // Restored while nothing is open and before the load below, so each case starts from a
            // letter without "edit" on disk.
            WriteFileAtomic(File, original);
            ASSERT_TRUE(dispatcher.OpenDocument(File, DETECT_FORMAT, 0));
            TDoc& letter = *dispatcher.FindDocument(File, true);
            Type(letter, "edit");
            ASSERT_TRUE(letter.Modified);

            Box.Asked.clear();
            Box.Answers = {c.Answer};
            // The answer decides everything that follows. Cancel gives false, with the letter open
            // and no project. No and Yes give true, with the letter replaced by the project's
            // document, and only Yes leaves "edit" in the file.
            EXPECT_EQ(dispatcher.OpenPath(project), c.ProjectOpens);
            ASSERT_EQ(Box.Asked.size(), 1u);
            EXPECT_EQ(Box.Asked[0].Text,
                      "Document \"letter.rtf\" has been modified. Save changes?");
            EXPECT_EQ(CurrentProject() != nullptr, c.ProjectOpens);
            EXPECT_EQ(dispatcher.FindDocument(File, true) != nullptr, !c.ProjectOpens);
            EXPECT_EQ(dispatcher.FindDocument(other, true) != nullptr, c.ProjectOpens);
            EXPECT_EQ(FileText(File).find("edit") != std::string::npos, c.LetterSaved);
        }
    });
}

TEST_F(DocumentServicesGuiTest, ReplacingTheDefaultTableAsksAnOpenModifiedTableDocument) {
    RunWith([&](TMainForm&, TDoc& letter) {
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        const std::string path = GetDefaultTableFileName();
        // The folder of the default table need not exist in a fresh test home, and the file is
        // written directly into it.
        fs::create_directories(fs::path(path).parent_path());
        WriteFileAtomic(path, "{\\rtf1\\ansi Table\\par}");
        ASSERT_TRUE(dispatcher.OpenDocument(path, DETECT_FORMAT, 0));
        TDoc& table = *dispatcher.FindDocument(path, true);
        Type(table, "edit");
        Box.Asked.clear();
        Box.Answers = {mrCancel};
        // Replacing the file first needs the open document on it closed. Cancel refuses that, so
        // the whole operation reports false.
        EXPECT_FALSE(SaveDefaultTable(letter, TTableCopies{}));
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_NE(Box.Asked[0].Text.find("has been modified. Save changes?"), std::string::npos);
        // An ASSERT, because the next line reads through the table reference, which would dangle
        // if the document had been closed.
        ASSERT_EQ(dispatcher.FindDocument(path, true), &table) << "Cancel keeps it open";
        EXPECT_TRUE(table.Modified);
        dispatcher.CloseDocument(&table, true);
    });
}

// ---- loading: what the dispatcher tells a load ----

TEST_F(DocumentServicesGuiTest, ATemplateLoadedInsideAnInsertionKeepsItsLastParagraphMark) {
    RunWith([&](TMainForm&, TDoc&) {
        // Inserting a plain-text file reads the plain-text template inside the insertion.
        TFileInsertionScope inserting;
        TLoadServices& services = LoadServices();
        // Set when the template is already open as a document. It is then not the caller's to
        // free, which is why the delete below depends on it.
        bool open = false;
        TDoc* templ = services.OpenTemplate(services.TemplateNameForFormat(dfTXT), open);
        ASSERT_NE(templ, nullptr);
        EXPECT_TRUE(EndsWithParagraphMark(*templ));
        if (!open) delete templ;
        EXPECT_FALSE(services.OpeningTemplate()) << "only while the template loads";
    });
}

// A file of the last session that is gone is reported, and the start-up's message stays.
TEST_F(DocumentServicesGuiTest, ADocumentReopenedAtStartThatFailsLeavesTheStatusMessageAlone) {
    RunWith([&](TMainForm& form, TDoc&) {
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        form.SetStatusMessage("Restored 1 document");
        Box.Asked.clear();
        Box.Answers = {mrCancel};
        {
            // The reopening state covers just the failing load and ends with this block, before
            // the checks.
            TDispatcherStateScope reopening(dispatcher, dsReopening);
            EXPECT_FALSE(
                dispatcher.OpenDocument(Home.Root + "gone.rtf", DETECT_FORMAT, ooReopening));
        }
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_NE(Box.Asked[0].Text.find("Cannot open file"), std::string::npos);
        EXPECT_EQ(form.StatusBarWidget()->Model().Message, "Restored 1 document");
    });
}

TEST_F(DocumentServicesGuiTest, OpenAsReadOnlyNeitherLocksNorAsksAboutAFileInUse) {
    const std::string other = Write("other.rtf", "{\\rtf1\\ansi Other\\par}");
    RunWith([&](TMainForm&, TDoc&) {
        // Another program holds the file.
        const int holder = open(other.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // A flock lock belongs to the open file description, so a second open of the file
        // conflicts with it even inside this process. That lets the test stand in for another
        // program. LOCK_NB makes a failure return at once instead of waiting.
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        Box.Asked.clear();
        {
            TScriptedDialogs dialogs;
            // Plays the user's part in the dialog: picks the file, leaves the filter on all
            // document types, ticks read-only and confirms by returning true.
            dialogs.Dialogs.Answers = {[&](TFileDialogRequest& request) {
                request.Files = {other};
                request.FilterIndex = kAllDocumentTypesFilter;
                request.ReadOnly = true;
                return true;
            }};
            ASSERT_TRUE(GetCommandManager().Execute(120)); // Open
        }
        // Closing the only descriptor also releases the lock. It must stay held until the Open
        // command has finished.
        close(holder);
        // The streamed text is evaluated only when the check fails, so entry 0 exists whenever it
        // is read.
        EXPECT_TRUE(Box.Asked.empty()) << Box.Asked[0].Text;
        TDoc* opened = GetDocDispatcher()->FindDocument(other, true);
        ASSERT_NE(opened, nullptr);
        // Read-only because the dialog asked for it, and not because the file in use was opened
        // through a copy.
        EXPECT_TRUE(opened->Flag(flReadOnly));
        EXPECT_FALSE(opened->Flag(flOpenedFromCopy));
    });
}

// ---- the Davevu Vode: written with the safe copies, freed after a failure ----

class DavevuVodeServicesGuiTest : public DocumentServicesGuiTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the file name below is built from the home folder it
        // prepares.
        DocumentServicesGuiTest::SetUp();
        InstallClipboardManager(); // as the program's main does
        VodeFile = Home.Root + "Davevu Vode.rtf";
    }
    void TearDown() override {
        ShellManagers().ClipboardManager = {};
        DocumentServicesGuiTest::TearDown();
    }
    // The letter's first word collected into the Davevu Vode.
    TDoc& Collect(TDoc& letter) {
        TClipboardManager& clipboard = *ClipboardManager();
        // Set before GetDavevuVode is called, so that the document it provides belongs to the
        // test's file and not to the user's own.
        clipboard.DavevuVodeFile = VodeFile;
        letter.SetSelection(0, 0, 0, 4, 0);
        // The helper returns a reference, so it cannot use ASSERT, which needs a void function.
        EXPECT_TRUE(AppendSelectionToDavevuVode(*clipboard.GetDavevuVode(), letter));
        TDoc& vode = *clipboard.GetDavevuVode()->ClipDoc;
        EXPECT_TRUE(vode.Modified);
        return vode;
    }
    std::string VodeFile;
};

TEST_F(DavevuVodeServicesGuiTest, TheSafeCopyRunWritesTheCollectedText) {
    RunWith([&](TMainForm& form, TDoc& letter) {
        TDoc& vode = Collect(letter);
        Options().LoadSave.AutoSave = 1; // safe copies every minute
        TMainTimers& timers = form.Background().Timers;
        // The interval is one minute, 60000 ms, and the last run is put 120000 ms back, so the
        // direct call below finds a run due without waiting.
        timers.LastSafeCopyRun = MonotonicMs() - 120000;
        timers.SafeCopyRun();
        EXPECT_NE(FileText(VodeFile).find("Dear"), std::string::npos);
        EXPECT_FALSE(vode.Modified);
    });
}

TEST_F(DavevuVodeServicesGuiTest, AnEmptiedDavevuVodeGetsNoBackup) {
    RunWith([&](TMainForm& form, TDoc& letter) {
        TDoc& vode = Collect(letter);
        ASSERT_TRUE(GetCommandManager().Execute(6400)); // shown: one of the open documents
        ASSERT_TRUE(ClipboardManager()->GetDavevuVode()->Clear(nullptr));
        // Clearing counts as a change. The document is open, modified and overdue, which leaves
        // its emptiness as the reason for no backup.
        ASSERT_TRUE(vode.Modified);
        Options().LoadSave.LoadSaveFlags |= 0x10; // "CreateBackup"
        TMainTimers& timers = form.Background().Timers;
        // 25 hours are 90000000 ms. The value is kept because the check at the end compares
        // against it exactly.
        const int64_t dayAgo = MonotonicMs() - 25 * 3600 * 1000LL; // past every interval
        timers.BackupStateOf(vode).LastBackup = dayAgo;
        // The backup timer works from its environment's copy of the options, so the flag set above
        // has to be read in before the run.
        timers.Environment().ReadOptions(timers.Environment());
        ASSERT_TRUE(timers.Environment().BackupEnabled);
        timers.BackupRun();
        EXPECT_EQ(timers.BackupStateOf(vode).LastBackup, dayAgo) << "no backup was tried";
        GetCommandManager().Execute(6400);
    });
}

TEST_F(DavevuVodeServicesGuiTest, AFailureInsideAnOperationOnItFreesItWithoutAQuestion) {
    RunWith([&](TMainForm& form, TDoc& letter) {
        TDoc& vode = Collect(letter);
        // Left without a matching end, as when a failure strikes in the middle of the operation.
        vode.BeginSensitiveOperation();
        Box.Asked.clear();
        HandleApplicationException("broken", form);
        // One box in all, the error report: the collected text is modified, yet no question about
        // saving it follows.
        ASSERT_EQ(Box.Asked.size(), 1u) << Box.Asked.back().Text;
        EXPECT_NE(Box.Asked[0].Text.find("raised while executing sensitive operation"),
                  std::string::npos);
        // The document behind the vode reference is gone from here on, so nothing below may use
        // it.
        EXPECT_FALSE(ClipboardManager()->IsDavevuVodeLoaded());
        // The next use reads its file again.
        EXPECT_NE(ClipboardManager()->GetDavevuVode(), nullptr);
    });
}

} // namespace
} // namespace vel
