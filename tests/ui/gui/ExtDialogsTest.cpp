// The open and save dialogs with the Folders box: the folder history's lines and commands on
// locked and unlocked histories, a history folder opened with the typed name kept, the folders
// of confirmed files recorded, and the preview asked for the files the user moves to.

#include "ui/gui/ExtDialogs.h"

#include "GuiTestTools.h"
#include "core/FileHistory.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>

namespace vel {
namespace ext_dialogs_test {

// A preview area that records what it was asked.
class TRecordingPreview : public TFilePreviewArea {
public:
    using TFilePreviewArea::TFilePreviewArea;
    void Setup(bool picturePanel) override { Picture = picturePanel; }
    // Name and format are stored together, so the same index in both lists describes one request,
    // and a test that clears one list must clear the other.
    void RequestPreview(const std::string& fileName, int32_t format) override {
        Requests.push_back(fileName);
        Formats.push_back(format);
    }
    void ForgetPreview() override { ++Forgotten; }
    bool Picture = false;
    std::vector<std::string> Requests;
    std::vector<int32_t> Formats;
    int Forgotten = 0;
};

// Gives each test a temporary tree with folders a and b, each holding a small doc.txt that can be
// chosen where a file must exist. Options and the two installed hooks are shared by the whole
// program, so TearDown puts the options back and removes the hooks. The tree itself goes when
// folder_ is destroyed.
class ExtDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Options().Internal;
        keep_ = Options().General.DocsToKeep;
        // A fixed number makes the tests independent of what the options held before.
        Options().General.DocsToKeep = 9;
        root_ = folder_.path().toStdString();
        for (const char* name : {"a", "b"}) {
            std::filesystem::create_directories(root_ + "/" + name);
            std::ofstream(root_ + "/" + name + "/doc.txt") << "x";
        }
    }
    void TearDown() override {
        Options().Internal = saved_;
        Options().General.DocsToKeep = keep_;
        SetFilePreviewMaker(nullptr);
        SetFolderHistoryEditor(nullptr);
    }
    // The closing slash matters: history entries are compared as whole strings, and the folders a
    // dialog records carry it.
    std::string Folder(const char* name) const { return root_ + "/" + name + "/"; }
    static QStringList Lines(QComboBox* box) {
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->itemText(i);
        return lines;
    }

    QTemporaryDir folder_;
    std::string root_;
    TInternalOptions saved_;
    int keep_ = 0;
};

TEST_F(ExtDialogs, WithoutFoldersTheBoxHoldsOnlyTheEditLine) {
    TFileList empty(1);
    // Both a missing history and an empty one must give the same single line. The cast gives both
    // list elements one type, without which the loop's list could not be deduced.
    for (TFileList* history : {static_cast<TFileList*>(nullptr), &empty}) {
        TExOpenDialog dialog;
        dialog.FolderHistory = history;
        dialog.SetInitialDir(Folder("a"));
        QStringList lines;
        // OnShow runs inside Execute, while the dialog and its box exist. The lines are copied out
        // there, and reject() then lets Execute return false.
        dialog.OnShow = [&](TOpenDialog* d) {
            lines = Lines(static_cast<TExOpenDialog*>(d)->FoldersBox());
            d->Dialog()->reject();
        };
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(lines, QStringList{"Edit History List..."});
    }
}

// The lines: the folders, a separator, "Remove Obsolete", "Remove All", "Edit History List...".
// Each command on an unlocked and a locked history: Remove All empties both, Remove Obsolete
// drops a folder that is gone, the separator selects nothing and changes nothing.
TEST_F(ExtDialogs, TheFoldersBoxCommandsOnLockedAndUnlockedHistories) {
    // This folder is never created, so it is the one entry Remove Obsolete has to drop.
    const std::string gone = root_ + "/gone/";
    struct Case {
        const char* command;
        bool locked;
        std::vector<std::string> after;
    } cases[] = {
        {"Remove All", false, {}},
        {"Remove All", true, {}},
        {"Remove Obsolete", false, {Folder("a"), Folder("b")}},
        {"Remove Obsolete", true, {Folder("a"), Folder("b")}},
        {"separator", false, {Folder("a"), gone, Folder("b")}},
        {"separator", true, {Folder("a"), gone, Folder("b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << (c.locked ? " locked" : ""));
        TFileList history(1);
        history.Items = {Folder("a"), gone, Folder("b")};
        history.Locked = c.locked;
        TExOpenDialog dialog;
        dialog.FolderHistory = &history;
        dialog.SetInitialDir(Folder("b"));
        QStringList before, after;
        // Neither a row nor Qt's -1 for no selection, so a later -1 can only have been read from
        // the box.
        int selected = -2;
        dialog.OnShow = [&](TOpenDialog* d) {
            auto* ex = static_cast<TExOpenDialog*>(d);
            QComboBox* box = ex->FoldersBox();
            before = Lines(box);
            EXPECT_EQ(box->currentIndex(), 2) << "the dialog's folder is selected";
            // The three folders take rows 0 to 2, which puts the separator at row 3. The commands
            // are looked up by their text.
            const int line = std::string(c.command) == "separator" ? 3 : box->findText(c.command);
            ex->FolderComboClick(line);
            after = Lines(box);
            selected = box->currentIndex();
            d->Dialog()->reject();
        };
        EXPECT_FALSE(dialog.Execute());
        // Three folders, the separator and three commands make seven. The test stops here on any
        // other count, since the next checks index into the list.
        ASSERT_EQ(before.size(), 7);
        EXPECT_TRUE(before[3].startsWith("---"));
        EXPECT_EQ(before.mid(4),
                  (QStringList{"Remove Obsolete", "Remove All", "Edit History List..."}));
        EXPECT_EQ(history.Items, c.after);
        // The commands change a locked history's entries but leave its lock in place.
        EXPECT_EQ(history.Locked, c.locked);
        // An emptied history leaves only the edit line. Otherwise the separator and three commands
        // follow the folders: two folders give 6 lines, three give 7.
        EXPECT_EQ(after.size(), c.after.empty() ? 1 : static_cast<qsizetype>(c.after.size()) + 4);
        if (std::string(c.command) == "separator") {
            EXPECT_EQ(selected, -1);
        }
    }
}

// "Edit History List..." runs the installed editor on the history and shows what it left.
TEST_F(ExtDialogs, EditHistoryListRunsTheEditorAndRefills) {
    TFileList history(1);
    history.Items = {Folder("a")};
    int edits = 0;
    SetFolderHistoryEditor([&](TFileList& edited) {
        ++edits;
        // Comparing addresses shows that the editor works on the caller's own list and not on a
        // copy.
        EXPECT_EQ(&edited, &history);
        edited.Items.push_back(Folder("b"));
        return true;
    });
    TExOpenDialog dialog;
    dialog.FolderHistory = &history;
    QStringList after;
    dialog.OnShow = [&](TOpenDialog* d) {
        auto* ex = static_cast<TExOpenDialog*>(d);
        // The edit command is the last line with or without folders, so count() - 1 finds it.
        ex->FolderComboClick(ex->FoldersBox()->count() - 1);
        after = Lines(ex->FoldersBox());
        d->Dialog()->reject();
    };
    dialog.Execute();
    EXPECT_EQ(edits, 1);
    // The editor added a second folder, so the refilled box has two folders, the separator and
    // three commands.
    ASSERT_EQ(after.size(), 6);
    EXPECT_EQ(after.last(), "Edit History List...");
}

// Choosing a history folder opens it in the dialog, and the name the user typed stays.
TEST_F(ExtDialogs, AHistoryFolderOpensAndKeepsTheTypedName) {
    // Installed before any dialog runs, because the cast of PreviewPanel() below relies on the
    // panel being a TRecordingPreview.
    SetFilePreviewMaker([](QWidget* parent) { return new TRecordingPreview(parent); });
    TExOpenDialog open;
    TExSaveDialog save;
    // The save dialog is handled through its base class, so one body checks that both kinds behave
    // alike.
    for (TExOpenDialog* dialog : {&open, static_cast<TExOpenDialog*>(&save)}) {
        SCOPED_TRACE(dialog == &open ? "open" : "save");
        TFileList history(1);
        history.Items = {Folder("a"), Folder("b")};
        dialog->FolderHistory = &history;
        dialog->SetInitialDir(Folder("a"));
        std::string opened;
        QString typed;
        int selected = -1;
        std::vector<std::string> previews;
        dialog->OnShow = [&](TOpenDialog* d) {
            auto* ex = static_cast<TExOpenDialog*>(d);
            ex->FileNameBox()->setText("report.rtf");
            // The signal is sent by hand because Qt emits activated only for a user's choice, not
            // when code sets the current index. Row 1 is folder b.
            emit ex->FoldersBox()->activated(1);
            // absolutePath() has no closing slash, so one is added to match Folder().
            opened = d->Dialog()->directory().absolutePath().toStdString() + "/";
            typed = ex->FileNameBox()->text();
            selected = ex->FoldersBox()->currentIndex();
            previews = static_cast<TRecordingPreview*>(ex->PreviewPanel())->Requests;
            d->Dialog()->reject();
        };
        dialog->Execute();
        EXPECT_EQ(opened, Folder("b"));
        EXPECT_EQ(typed, "report.rtf");
        EXPECT_EQ(selected, 1);
        ASSERT_FALSE(previews.empty());
        // The typed name is joined to the newly opened folder. No report.rtf exists in either
        // folder, so the request does not depend on the file being there.
        EXPECT_EQ(previews.back(), Folder("b") + "report.rtf")
            << "the new folder's file is previewed";
    }
}

// A confirmed dialog records the chosen file's folder at the top; a locked history records
// nothing; Cancel records nothing.
TEST_F(ExtDialogs, ConfirmedFilesRecordTheirFolderUnlessTheHistoryIsLocked) {
    struct Case {
        bool locked, accept;
        std::vector<std::string> after;
    } cases[] = {
        {false, true, {Folder("b"), Folder("a")}},
        {true, true, {Folder("a")}},
        {false, false, {Folder("a")}},
    };
    for (const Case& c : cases) {
        TFileList history(1);
        history.Items = {Folder("a")};
        history.Locked = c.locked;
        TExOpenDialog dialog;
        // The file must exist for OK to go through; SetUp put a doc.txt into folder b.
        dialog.Options |= ofFileMustExist;
        dialog.FolderHistory = &history;
        dialog.SetInitialDir(Folder("b"));
        dialog.OnShow = [&](TOpenDialog* d) {
            d->Dialog()->selectFile("doc.txt");
            if (c.accept)
                QMetaObject::invokeMethod(d->Dialog(), "accept");
            else
                d->Dialog()->reject();
        };
        EXPECT_EQ(dialog.Execute(), c.accept);
        // An accepted b goes in front of a, while a locked history and a cancelled dialog both
        // leave only a.
        EXPECT_EQ(history.Items, c.after);
        // This holds after Cancel as well as after OK, so a caller that runs the dialog again has
        // to set the folder again.
        EXPECT_TRUE(dialog.InitialDir().empty()) << "the initial folder is used once";
    }
}

// The preview follows the selection, but not to the skip name, which is then forgotten; a
// change of file type has the file previewed again in the format that type reads.
TEST_F(ExtDialogs, TheSelectionIsPreviewedExceptTheSkipName) {
    SetFilePreviewMaker([](QWidget* parent) { return new TRecordingPreview(parent); });
    TExOpenDialog dialog;
    dialog.Filter = "Text|*.txt|All|*.*";
    dialog.SetInitialDir(Folder("a"));
    dialog.SkipName = Folder("a") + "doc.txt";
    // Adding 40 makes the file type readable from the recorded format: type 1 gives 41 and type 2
    // gives 42.
    dialog.PreviewFormat = [](int32_t index) { return index + 40; };
    TRecordingPreview* preview = nullptr;
    std::vector<std::string> requests;
    std::vector<int32_t> formats;
    int forgotten = 0;
    bool hasRow = false;
    dialog.OnShow = [&](TOpenDialog* d) {
        auto* ex = static_cast<TExOpenDialog*>(d);
        preview = static_cast<TRecordingPreview*>(ex->PreviewPanel());
        hasRow = ex->FoldersLabel() && ex->FoldersLabel()->text() == "&Folders:";
        // Drops whatever was requested while the dialog opened, so that only the three signals
        // below are counted. Forgotten is not reset and covers the whole run.
        preview->Requests.clear();
        preview->Formats.clear();
        // The same file is selected twice. The first time it matches SkipName, so the preview is
        // forgotten and SkipName is emptied; the second time it is an ordinary file and is
        // requested.
        emit d->Dialog()->currentChanged(QString::fromStdString(Folder("a") + "doc.txt"));
        emit d->Dialog()->currentChanged(QString::fromStdString(Folder("a") + "doc.txt"));
        // The text has to be the filter as the dialog lists it, "All (*)", not "All|*.*" as the
        // caller wrote it.
        emit d->Dialog()->filterSelected("All (*)");
        requests = preview->Requests;
        formats = preview->Formats;
        forgotten = preview->Forgotten;
        d->Dialog()->reject();
    };
    dialog.Execute();
    EXPECT_TRUE(hasRow);
    EXPECT_EQ(requests,
              (std::vector<std::string>{Folder("a") + "doc.txt", Folder("a") + "doc.txt"}))
        << "the first selection is the skip name";
    ASSERT_EQ(formats.size(), 2u);
    // The second request comes from the change to file type 2, and 2 + 40 is 42.
    EXPECT_EQ(formats[1], 42);
    EXPECT_EQ(forgotten, 1);
    // The skip name works for one selection only.
    EXPECT_TRUE(dialog.SkipName.empty());
}

// The read-only box stands in the Folders row, unticked, only when offered; otherwise the
// dialog answers read-only as false.
TEST_F(ExtDialogs, TheReadOnlyBoxIsOfferedUnticked) {
    for (bool offered : {true, false}) {
        TExOpenDialog dialog;
        // ofReadOnly is set in both cases; only ofHideReadOnly decides whether the box is offered.
        dialog.Options = offered ? ofReadOnly : ofHideReadOnly | ofReadOnly;
        dialog.Options |= ofFileMustExist;
        dialog.SetInitialDir(Folder("a"));
        // The starting values are the opposite of what an offered box must give, so a handler that
        // never saw the box cannot pass.
        bool shown = false, ticked = true;
        QString caption;
        dialog.OnShow = [&](TOpenDialog* d) {
            if (QCheckBox* box = d->ReadOnlyBox()) {
                shown = true;
                ticked = box->isChecked();
                caption = box->text();
                box->setChecked(true);
            }
            d->Dialog()->selectFile("doc.txt");
            QMetaObject::invokeMethod(d->Dialog(), "accept");
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(shown, offered);
        if (offered) {
            EXPECT_FALSE(ticked);
            EXPECT_EQ(caption, "Open as\nread-only");
        }
        // When offered, the flag is set because the handler ticked the box. When hidden, it is
        // cleared although the caller had set it, unlike the plain TOpenDialog, which leaves the
        // flag alone.
        EXPECT_EQ((dialog.Options & ofReadOnly) != 0, offered);
    }
}

} // namespace ext_dialogs_test
} // namespace vel
