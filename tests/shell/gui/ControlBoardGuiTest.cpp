/*
 * Drives the control board inside a complete run of the program, with synthetic key and mouse
 * events and with executed commands. Each test stores its checks in Setup.BeforeMainLoop and then
 * calls Run, which hands the callback the main form. The callback finishes by queuing the form's
 * close, which lets Run return its exit code. Small helpers find the document view, the page
 * buttons and the shown page, and the results are read from the widgets as well as from the shared
 * settings.
 */
#include "shell/gui/ControlBoard.h"

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "panels/SelectionPage.h"
#include "panels/gui/SelPanel.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/MessageBox.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;

// The whole program in this process, on a one-line text file.
class ControlBoardGuiTest : public TInProcessProgramTest {
protected:
    // The selection test depends on this text: "Hello" covers offsets 0 to 5 and "world" 6 to 11.
    void SetUp() override { PrepareProgram("note.txt", "Hello world\r\n"); }
};

// Null when no document is active or the active one has no window. The cast relies on the window
// being a TDocForm.
QWidget* DocumentView() {
    TDoc* doc = GetActiveDocument();
    return doc && doc->Window ? static_cast<TDocForm*>(doc->Window)->View() : nullptr;
}

// Sends the sequence Qt produces for a real key, starting with the shortcut override. The target
// is chosen once, so the release goes to the same widget even if the press moved the focus.
// Without a focused widget the document view takes the key, so one of the two must exist.
void PressKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : DocumentView();
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

void PressAndRelease(QWidget& widget) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    const QPointF global = widget.mapToGlobal(at);
    // The last button argument is the state after the event: the left button is held after the
    // press, and none after the release.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// Only direct children of the bar are looked at, and those of another type are skipped. The board
// rebuilds these buttons, for instance when its width changes, so the pointers should be fetched
// anew after such a step.
std::vector<TCommandBarButton*> PageButtons(const TControlBoard& board) {
    std::vector<TCommandBarButton*> buttons;
    for (QObject* child : board.PageBar->children())
        if (auto* button = dynamic_cast<TCommandBarButton*>(child)) buttons.push_back(button);
    return buttons;
}

// Null when the page has no button, as happens when it is switched off. A button is matched by its
// command, the first page button's number plus the page index.
TCommandBarButton* PageButton(const TControlBoard& board, int32_t page) {
    for (TCommandBarButton* button : PageButtons(board))
        if (button->Command == cmFirstBoardPageButton + page) return button;
    return nullptr;
}

// isHidden() reports a page's own state, so the answer does not depend on the board being visible.
// The result is -1 if no page shows; a second shown page fails the test.
int32_t ShownPage(const TControlBoard& board) {
    int32_t shown = -1;
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page)
        if (!board.Pages[static_cast<size_t>(page)]->isHidden()) {
            EXPECT_EQ(shown, -1) << "two pages show";
            shown = page;
        }
    return shown;
}

TEST_F(ControlBoardGuiTest, F6ShowsAndHidesItAndPageButtonsGiveTheDocumentTheFocus) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        // Qt reports a focus widget only for the active window, and the focus checks below depend
        // on that.
        QApplication::setActiveWindow(&form);
        ASSERT_NE(DocumentView(), nullptr);
        TControlBoard* board = form.ControlBoard;
        ASSERT_NE(board, nullptr) << "shown at start with a document open";
        EXPECT_FALSE(board->isHidden());
        EXPECT_EQ(ShownPage(*board), 0);
        DocumentView()->setFocus();

        // F6 toggles the board, and the saved setting must follow it each time. The pointer check
        // afterwards makes sure the same object is shown again.
        PressKey(Qt::Key_F6);
        EXPECT_TRUE(board->isHidden());
        EXPECT_FALSE(Options().View.ControlBoard);
        PressKey(Qt::Key_F6);
        EXPECT_FALSE(board->isHidden());
        EXPECT_EQ(form.ControlBoard, board) << "made once";

        // Ten pages at the minimum width: two rows of five, each in the middle of the bar.
        const std::vector<TCommandBarButton*> buttons = PageButtons(*board);
        ASSERT_EQ(buttons.size(), 10u);
        EXPECT_EQ(board->width(), GetControlBoardMinWidth());
        // The first button's y identifies the top row, and the loop finds that row's left and
        // right ends.
        const int32_t firstRow = buttons[0]->y();
        int32_t left = INT32_MAX, right = 0;
        for (TCommandBarButton* button : buttons)
            if (button->y() == firstRow) {
                left = std::min(left, button->x());
                right = std::max(right, button->x() + button->width());
            }
        // Compares the free space on both sides. In a bar 200 wide with a row from 10 to 190, both
        // margins are 10; a difference of 1 is accepted because an odd remainder cannot be split
        // evenly.
        EXPECT_LE(std::abs(left - (board->PageBar->width() - right)), 1);
        EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                                [&](const QWidget* b) { return b->y() == firstRow; }),
                  5);

        // A page button shows its page and hands the keyboard back to the document.
        board->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), board);
        ASSERT_NE(PageButton(*board, 3), nullptr);
        PressAndRelease(*PageButton(*board, 3));
        EXPECT_EQ(ShownPage(*board), 3);
        EXPECT_EQ(Options().View.ControlBoardTab, 3);
        EXPECT_EQ(PageButton(*board, 3)->State, 1) << "drawn pressed";
        EXPECT_EQ(PageButton(*board, 0)->State, 0);
        EXPECT_EQ(QApplication::focusWidget(), DocumentView());
        EXPECT_EQ(board->BottomBar->children().size(), 5) << "the Sections page's commands";
        // Delete on the board, too, hands the keyboard back.
        board->setFocus();
        PressKey(Qt::Key_Delete);
        EXPECT_EQ(QApplication::focusWidget(), DocumentView());

        // Another page than the Format Palette ends picking a format from the document.
        TCommandManager& commands = GetCommandManager();
        // The mode is set directly to stand for a pick in progress. Page 8 must leave it alone,
        // while page 3 must return it to normal.
        commands.MainFormMode = mmPickFormat;
        PressAndRelease(*PageButton(*board, 8));
        EXPECT_EQ(commands.MainFormMode, mmPickFormat);
        PressAndRelease(*PageButton(*board, 3));
        EXPECT_EQ(commands.MainFormMode, mmNormal);

        // Keys a page does not take run the program's hot keys: F6 closes the board.
        QWidget* placeholder = board->Pages[3]->findChild<QWidget*>();
        ASSERT_NE(placeholder, nullptr);
        placeholder->setFocus();
        PressKey(Qt::Key_F6);
        EXPECT_TRUE(board->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), DocumentView());
        PressKey(Qt::Key_F6);

        // Switching off the current page shows the lowest page still on.
        for (int32_t page : {0, 1, 3})
            ASSERT_TRUE(commands.Execute(cmFirstBoardPageSwitch + page));
        EXPECT_EQ(ShownPage(*board), 2);
        EXPECT_EQ(Options().View.ControlBoardTab, 2);
        EXPECT_EQ(PageButtons(*board).size(), 7u);
        // Switching off the last page that is on brings Headings back.
        for (int32_t page : {4, 5, 6, 7, 8, 9})
            ASSERT_TRUE(commands.Execute(cmFirstBoardPageSwitch + page));
        EXPECT_EQ(ShownPage(*board), 2);
        ASSERT_TRUE(commands.Execute(cmFirstBoardPageSwitch + 2));
        // Bit n stands for page n. 0x3FE has bits 1 to 9 set and bit 0 clear, so every page except
        // the first is off.
        EXPECT_EQ(Options().View.DisabledControlBoardTabs, 0x3FE);
        EXPECT_EQ(ShownPage(*board), 0);
        ASSERT_EQ(PageButtons(*board).size(), 1u);
        EXPECT_EQ(PageButtons(*board)[0]->Command, cmFirstBoardPageButton);
        // Switching a page on shows it.
        ASSERT_TRUE(commands.Execute(cmFirstBoardPageSwitch + 7));
        EXPECT_EQ(ShownPage(*board), 7);
        EXPECT_EQ(PageButtons(*board).size(), 2u);

        // The settings button opens the board's menu, where the pages switched on are
        // checked; the close button closes the board.
        PressAndRelease(*board->SettingsButton);
        QMenu* menu = board->PopupMenu();
        ASSERT_TRUE(menu->isVisible());
        // Pages 0 and 7 are the two switched on by now; page 2 is the counterexample and must have
        // an unchecked item.
        for (int32_t page : {0, 7, 2})
            if (QAction* item = FindMenuItemByCommand(*menu, cmFirstBoardPageSwitch + page))
                EXPECT_EQ(item->isChecked(), page != 2) << page;
            else
                ADD_FAILURE() << "no menu item for page " << page;
        menu->hide();
        PressAndRelease(*board->CloseButton);
        EXPECT_TRUE(board->isHidden());
        EXPECT_FALSE(Options().View.ControlBoard);
        // Opens the board again after the close button, so that its position can be compared
        // below.
        PressKey(Qt::Key_F6);

        // The board moves to the other side of the documents and back.
        EXPECT_LT(board->x(), form.DocumentArea->x());
        ASSERT_TRUE(commands.Execute(cmControlBoardRight));
        // Pending events are handled before the position is read, so that the new layout has taken
        // effect.
        QApplication::processEvents();
        EXPECT_GT(board->x(), form.DocumentArea->x());
        ASSERT_TRUE(commands.Execute(cmControlBoardLeft));
        QApplication::processEvents();
        EXPECT_LT(board->x(), form.DocumentArea->x());
        // A zero timer fires from the event loop, so the form closes only after this callback has
        // returned.
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    // Guards against a run that never called the callback, in which case none of the checks inside
    // would have been made.
    EXPECT_TRUE(ran);
}

TEST_F(ControlBoardGuiTest, TheSelectionPageListsLockedFragmentsAndItsCommandsActOnThePicked) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(form.ControlBoard, nullptr);
        // "Hello" and "world" locked as two fragments.
        doc->Selection->SetSingle(0, 0, 0, 5);
        doc->Selection->Insert(1, TDocRange{{0, 6}, {0, 11}});
        doc->UpdateSelectionFormat();
        ASSERT_EQ(doc->Perform(otLockSelection), TPerformResult::Done);
        // With the document's own selection cleared, the unlock command has to work from the rows
        // picked in the list.
        doc->ClearSelection(0);

        TCommandManager& commands = GetCommandManager();
        EXPECT_FALSE(commands.IsEnabled(cmUnlockPickedFragments)) << "nothing picked yet";
        PressAndRelease(*PageButton(*form.ControlBoard, 7));
        auto* page = form.ControlBoard->Pages[7]->findChild<TSelPanel*>();
        ASSERT_NE(page, nullptr) << "the page itself, not a line saying it comes later";
        EXPECT_EQ(page->Caption->text().toStdString(), "Locked fragments (2):");
        ASSERT_EQ(page->List->count(), 2);

        // The first one picked and unlocked: the other stays locked and listed.
        page->List->item(0)->setSelected(true);
        EXPECT_TRUE(commands.IsEnabled(cmUnlockPickedFragments));
        ASSERT_TRUE(commands.Execute(cmUnlockPickedFragments));
        // Brings the page up to date at once, so the caption and content can be read without
        // waiting for the event loop.
        page->Refresh();
        EXPECT_EQ(page->Caption->text().toStdString(), "Locked fragments (1):");
        ASSERT_EQ(page->Content().Fragments.size(), 1u);
        EXPECT_EQ(page->Content().Fragments[0].Text, "world");
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(ControlBoardGuiTest, TheDraggedEdgeStopsAtItsLimitsAndTheWidthSurvivesARestart) {
    // Declared outside the callbacks because the first run's minimum is compared with the width
    // found in the second run.
    int32_t minimum = 0, half = 0, kept = 0;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        TControlBoard* board = form.ControlBoard;
        ASSERT_NE(board, nullptr);
        minimum = GetControlBoardMinWidth();
        half = board->screen()->geometry().width() / 2;
        // The drag below needs room: a width of minimum plus 37 must stay clear of the upper
        // limit, half the screen.
        ASSERT_GT(half, minimum + 40);
        ASSERT_EQ(board->width(), minimum);
        auto mouse = [board](QEvent::Type type, int32_t x, Qt::MouseButtons buttons) {
            const QPointF at(x, board->height() / 2.0);
            QMouseEvent event(type, at, board->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(board, &event);
        };
        // The inner edge of a board on the left is its right edge.
        const int32_t grip = board->width() - 2;
        mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        mouse(QEvent::MouseMove, grip - 100, Qt::LeftButton);
        EXPECT_EQ(board->width(), minimum);
        mouse(QEvent::MouseMove, grip + 5000, Qt::LeftButton);
        EXPECT_EQ(board->width(), half);
        // The width follows the distance from the point of the press, not from the last move.
        // After the overshoots of -100 and +5000 were held at the limits, +37 gives exactly
        // minimum plus 37.
        mouse(QEvent::MouseMove, grip + 37, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, grip + 37, Qt::NoButton);
        EXPECT_EQ(board->width(), minimum + 37);
        // The page buttons built again for the new width still show the current page.
        ASSERT_NE(PageButton(*board, 0), nullptr);
        EXPECT_EQ(PageButton(*board, 0)->State, 1);
        QApplication::processEvents();
        // The setting stores only the part above the minimum width, here 37.
        EXPECT_EQ(Options().View.ControlBoardWidthEx, 37);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    ASSERT_EQ(Run({File}), 0);

    // Replaces the first callback for a fresh start of the program. If no board appears, kept
    // stays 0 and the final comparison fails.
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        if (form.ControlBoard) kept = form.ControlBoard->width();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    ASSERT_EQ(Run({File}), 0);
    EXPECT_EQ(kept, minimum + 37);
}

} // namespace
} // namespace vel
