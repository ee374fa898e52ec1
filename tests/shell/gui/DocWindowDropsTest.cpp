// What the program runs for a drop onto a document window: the paste command on the dragged
// data (the clipboard itself may hold nothing), and the deletion of text a drag moved out.

#include "shell/gui/DocWindowHost.h"

#include "core/Settings.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "panels/gui/QtClipboard.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/EnablingRules.h"
#include "shell/PasteCommands.h"
#include "shell/ShellManagers.h"
#include "shell/gui/ShellManagersGui.h"
#include "tests/engine/EditFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMimeData>

namespace vel::test {
namespace {

class DocWindowDropsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallClipboardManager();
        ShellManagers().ClipboardManager.Create();
        SetActiveDocument(&doc);
        TCommandManager& commands = GetCommandManager();
        RegisterEditCommands(commands);
        RegisterPasteCommands(commands);
        // the enabling rules the program runs with: paste asks whether there is data
        InstallEnablingRules(commands);
    }
    void TearDown() override {
        SetActiveDocument(nullptr);
        ShellManagers().ClipboardManager.Free();
        EditTest::TearDown();
    }

    QMdiArea area_;
    TDocAreaHost host_{area_};
};

TEST_F(DocWindowDropsTest, TheDroppedDataIsPastedThoughTheClipboardIsEmpty) {
    QGuiApplication::clipboard()->clear();
    GetCommandManager().StateFlags |= sfReadClipboard; // the clipboard changed
    Options().Edit.EditFlags &= ~0x20u;                // no smart spacing: the text as dropped
    Para("ab");
    doc.SetCaret(0, 1);
    QMimeData dropped;
    dropped.setText("X");
    const TQtDraggedData data(dropped);
    ClipboardManager()->DraggedData = &data;
    EXPECT_TRUE(host_.PasteDroppedData(doc));
    ClipboardManager()->DraggedData = nullptr;
    EXPECT_EQ(Story(), "aXb");
    EXPECT_TRUE(doc.HasSelection()) << "a dropped text is selected";
    EXPECT_FALSE(PasteEnvironment().DragDrop) << "the drag-paste flag is down again";
}

TEST_F(DocWindowDropsTest, MovedTextIsDeletedAsADragAndDrop) {
    Para("one two");
    Select(0, 3, 0, 7);
    ASSERT_TRUE(host_.DeleteDraggedText(doc));
    EXPECT_EQ(Story(), "one");
    ASSERT_NE(doc.GetNewestOperation(), nullptr);
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, unDragDrop);
    EXPECT_EQ(doc.UndoNameOverride, 255) << "the name is not left for the next operation";
}

} // namespace
} // namespace vel::test
