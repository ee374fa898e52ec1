// The clip commands that act on the Clip Library's current clip: Delete asks and moves the file
// to the desktop's trash, and says why when it cannot.

#include "shell/gui/ClipLibraryPage.h"

#include "shell/ClipCommands.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "dialogs/gui/SmallDlgs.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

// Runs the clip commands through a command manager of its own on files in a folder made for each
// test. The commands take their clip from the program-wide ClipNameToInsert, so a test stores a
// path there, queues the answers for the message boxes and executes the command by number. The
// results are read from the disk and from the recorded boxes. SetUp redirects XDG_DATA_HOME and
// pushes a document for the commands; TearDown undoes both, and puts back the saved clip name,
// before the members are destroyed.
class ClipLibraryCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs that go on at the same time out of each other's
        // folders.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / "clipcommands-gui" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Clip Library" / "Texts");
        fs::create_directories(folder_ / "data");
        // The trash of this test, not the user's.
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder_ / "data").string()));
        SetMessageBoxService(&boxes_);
        RegisterClipLibraryCommands(manager_);
        savedClip_ = ClipNameToInsert();
        PushCommandDocument(&doc_); // the editing commands act with a document
    }
    void TearDown() override {
        PopCommandDocument();
        ClipNameToInsert() = savedClip_;
        SetMessageBoxService(nullptr);
        // qgetenv gives an empty array for an unset variable, which is then unset again rather
        // than set to nothing.
        if (savedDataHome_.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome_);
        fs::remove_all(folder_);
    }
    // The content does not matter, as the commands move or rename the file.
    std::string Clip(const std::string& name) {
        const fs::path path = folder_ / "Clip Library" / "Texts" / name;
        std::ofstream(path) << "clip";
        return path.string();
    }

    TCommandManager manager_;
    TDoc doc_;
    TRecordingMessageBox boxes_;
    fs::path folder_;

private:
    QByteArray savedDataHome_;
    std::string savedClip_;
};

TEST_F(ClipLibraryCommandsTest, DeleteAsksAndMovesTheClipToTheTrash) {
    const std::string clip = Clip("Letter.rtf");
    ClipNameToInsert() = clip;
    boxes_.Answers = {mrNo};
    manager_.Execute(5205);
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Text, "Are you sure that you want to delete the \"Letter\" clip?");
    EXPECT_TRUE(fs::exists(clip));

    boxes_.Answers = {mrYes};
    manager_.Execute(5205);
    EXPECT_FALSE(fs::exists(clip));
    // The desktop's trash keeps deleted files under Trash/files in the data folder.
    EXPECT_TRUE(fs::exists(folder_ / "data" / "Trash" / "files" / "Letter.rtf"));
    EXPECT_EQ(boxes_.Asked.size(), 2u); // no error
}

TEST_F(ClipLibraryCommandsTest, WithoutXdgDataHomeTheClipGoesToTheHomesTrashNotTheWorkingFolder) {
    const std::string clip = Clip("Note.rtf");
    ClipNameToInsert() = clip;
    const fs::path home = folder_ / "home", work = folder_ / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    const QByteArray savedHome = qgetenv("HOME");
    // Loading settings moves into the documents folder of an earlier test's scratch home,
    // which may be gone by now: then the test leaves the temporary folder current.
    std::error_code noWorkingFolder;
    fs::path savedWork = fs::current_path(noWorkingFolder);
    if (noWorkingFolder) savedWork = fs::temp_directory_path();
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    // A trash path built from the missing variable alone would be relative and end up in this
    // folder, which must stay empty.
    fs::current_path(work);
    boxes_.Answers = {mrYes};
    manager_.Execute(5205);
    // Put back before the checks, since TearDown deletes the folder that is current here and does
    // not restore HOME.
    fs::current_path(savedWork);
    qputenv("HOME", savedHome);
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "Trash" / "files" / "Note.rtf"));
    EXPECT_TRUE(fs::is_empty(work)) << "nothing beside the working folder";
}

TEST_F(ClipLibraryCommandsTest, ADeleteThatFailsSaysWhy) {
    ClipNameToInsert() = (folder_ / "Clip Library" / "Texts" / "Gone.rtf").string();
    boxes_.Answers = {mrYes};
    manager_.Execute(5205);
    // First the question, then the error, as the file was never created.
    ASSERT_EQ(boxes_.Asked.size(), 2u);
    EXPECT_EQ(boxes_.Asked[1].Text.rfind("Unable to delete clip \"", 0), 0u);
}

// Types the name into the Rename Clip dialog and presses OK.
void AnswerRename(const QString& name) {
    auto* form = ModalWindow<TStrEditForm>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Rename Clip");
    form->StrEdt->setText(name);
    form->DlgButtons->Buttons[bkOK]->click();
}

TEST_F(ClipLibraryCommandsTest, RenameChecksTheNameAndKeepsTheExtension) {
    const std::string clip = Clip("Letter.rtf");
    Clip("Other.rtf");
    ClipNameToInsert() = clip;
    // A taken name is refused in the dialog, which stays open for another.
    WhileModal({[] {
                    auto* form = ModalWindow<TStrEditForm>();
                    ASSERT_TRUE(form);
                    // The dialog offers the name without .rtf, and the command adds it back: "Dear
                    // John" becomes "Dear John.rtf".
                    EXPECT_EQ(form->StrEdt->text(), "Letter");
                    AnswerRename("Other");
                },
                [] { AnswerRename(".hidden"); }, [] { AnswerRename("Dear John"); }});
    // Returns once the dialog has closed: two refused names leave two boxes, and the third name is
    // taken.
    manager_.Execute(5212);
    ASSERT_EQ(boxes_.Asked.size(), 2u);
    EXPECT_NE(boxes_.Asked[0].Text.find("already present"), std::string::npos);
    EXPECT_NE(boxes_.Asked[1].Text.find("begin with a period"), std::string::npos);
    const fs::path texts = folder_ / "Clip Library" / "Texts";
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_TRUE(fs::exists(texts / "Dear John.rtf"));
    EXPECT_TRUE(fs::exists(texts / "Other.rtf"));
}

} // namespace
} // namespace vel::test
