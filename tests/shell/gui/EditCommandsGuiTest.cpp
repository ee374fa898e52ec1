// The editing commands with the program's real clipboard (Qt's offscreen platform): a copy is
// read back from QClipboard as other programs read it, and Delete, Backspace, undo and redo run
// through the command manager as the keys run them.

#include "shell/EditCommands.h"

#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/ShellManagers.h"
#include "shell/gui/ShellManagersGui.h"
#include "tests/engine/EditFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vel::test {
namespace {

class EditCommandsGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallClipboardManager();
        ShellManagers().ClipboardManager.Create();
        SetActiveDocument(&doc);
        RegisterEditCommands(manager);
    }
    void TearDown() override {
        SetActiveDocument(nullptr);
        ShellManagers().ClipboardManager.Free();
        EditTest::TearDown();
    }
    TCommandManager manager;
};

TEST_F(EditCommandsGuiTest, CopyReachesTheSystemClipboard) {
    ASSERT_TRUE(ClipboardManager()) << "start-up's clipboard manager is installed";
    Para("Velmoran copies");
    Select(0, 9, 0, 15);
    ASSERT_TRUE(manager.Execute(3340));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("copies"));
    const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("copies"));
}

TEST_F(EditCommandsGuiTest, DeleteBackspaceUndoAndRedoThroughTheCommandManager) {
    // Each key is its own undo step here (grouping merges neighbouring deletions).
    Options().Edit.EditFlags &= ~0x02u;
    Para("abcd");
    doc.SetCaret(0, 2);
    ASSERT_TRUE(manager.Execute(3200)); // Delete
    EXPECT_EQ(Story(), "abd");
    ASSERT_TRUE(manager.Execute(3220)); // Backspace
    EXPECT_EQ(Story(), "ad");
    ASSERT_TRUE(manager.Execute(3840)); // Ctrl+Z
    ASSERT_TRUE(manager.Execute(3840));
    EXPECT_EQ(Story(), "abcd");
    ASSERT_TRUE(manager.Execute(3860)); // Ctrl+Y
    EXPECT_EQ(Story(), "abd");
}

} // namespace
} // namespace vel::test
