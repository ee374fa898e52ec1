// Insert Table as a person uses it: the real dialog, OK on its proposed 5 x 5, and Ctrl+Z
// through the command manager takes the whole table out again.

#include "shell/TableCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/TableDlgs.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"

#include <QAbstractButton>

namespace vel::test {
namespace {

// Drives Insert Table through a command manager of its own: SetUp makes the fixture's document the
// active one, registers the edit and table commands and installs the dialogs. The test runs the
// command, answers its modal dialog and compares model dumps from before the insertion and after
// the undo. The active document, the dialogs and the options are program-wide, so TearDown puts
// them back.
class TableCommandsGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        saved_ = Options().Internal;
        Options().Internal.InsTableCols = Options().Internal.InsTableRows = 5;
        SetActiveDocument(&doc);
        RegisterEditCommands(manager);
        RegisterTableCommands(manager);
        InstallTableDialogs(true);
    }
    void TearDown() override {
        InstallTableDialogs(false);
        SetActiveDocument(nullptr);
        Options().Internal = saved_;
        EditTest::TearDown();
    }
    TCommandManager manager;

private:
    TInternalOptions saved_;
};

TEST_F(TableCommandsGuiTest, InsertTableGivesAFiveByFiveTableThatCtrlZRemoves) {
    Para("text");
    doc.SetCaret(0, 4);
    const std::string before = ModelDump(doc);
    // Queued before Execute, because the command does not return until its modal dialog has been
    // answered.
    WhileModal({[] {
        auto* form = ModalWindow<TInsTableForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Insert Table");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(manager.Execute(15900));
    ASSERT_EQ(doc.Rows.size(), 5u);
    for (const auto& row : doc.Rows)
        EXPECT_EQ(row->Format.CellCount, 5);
    EXPECT_EQ(doc.Caret.Par, 1) << "the caret waits in the first cell";
    ASSERT_TRUE(manager.Execute(3840)); // Ctrl+Z
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
