// The Control Board's Styles page in a real main window on the offscreen platform: the
// styles as a list and as a tree, re-basing by drag and drop, selecting the paragraphs of a
// style in a table, and new, modify and delete from the page's commands with the dialogs
// answered by the test, each one undo step.

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "panels/PanelServices.h"
#include "panels/gui/StylePanel.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;

// Runs the whole program on a small RTF file and examines the Styles page while that program is
// up. A test hands its body to RunWith, which calls it from the hook before the main loop, after
// the page has been opened and refreshed, and then queues the closing of the window. Bodies act
// through page methods, command numbers or Qt events and compare the style sheet, the undo list
// and the page's list and tree. After an undo or a caret move made directly on the document, the
// page is refreshed before it is read again.
constexpr int32_t kStylesBoardPage = 4;

// Alpha <- Beta; Cell text; a table whose first cell is all "Cell text" and whose second
// cell starts with a Normal paragraph.
constexpr const char* kStyledRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 Alpha;}{\\s2\\sbasedon1 Beta;}"
    "{\\s3\\sbasedon0 Cell text;}}\n"
    "\\pard\\plain\\s1 Title\\par\n"
    "\\pard\\plain\\s2 Sub\\par\n"
    "\\trowd\\cellx2000\\cellx4000\n"
    "\\pard\\plain\\intbl\\s3 one\\par\\pard\\plain\\intbl\\s3 two\\cell"
    "\\pard\\plain\\intbl\\s0 lead\\par\\pard\\plain\\intbl\\s3 three\\cell\\row\n"
    "\\pard\\plain\\s0 end\\par}\n";

// The style dialog answered by the test: each call runs the next edit and confirms it.
class TStyleDialogAnswers : public TRecordingPanelServices {
public:
    // A queue, first in, first out. An empty queue plays a dialog that the user cancels.
    std::vector<std::function<void(TStyle&)>> Edits;
    // The request is recorded before the queue is looked at, so a cancelled dialog leaves a trace
    // as well. The tests below see mode 1 when a style is created and mode 0 when one is modified.
    bool EditPageStyle(TStyle& style, TStyleList&, uint8_t mode) override {
        Requests.emplace_back("EditPageStyle " + std::to_string(mode));
        if (Edits.empty()) return false;
        Edits.front()(style);
        // Removed after the call, not before: the function being run lives in the vector's first
        // element.
        Edits.erase(Edits.begin());
        return true;
    }
};

class StylesPageGuiTest : public TInProcessProgramTest {
protected:
    // The option flags are program-wide and the hints test switches bit 0x800 in them, so they are
    // kept here for TearDown.
    void SetUp() override {
        PrepareProgram("styled.rtf", kStyledRtf);
        savedFlags_ = Options().Internal.InternalFlags;
    }
    // The panel services are unhooked here although the last test does it too. A failed ASSERT
    // leaves that test's body early, and its answers object is a local that is already gone when
    // TearDown runs.
    void TearDown() override {
        Options().Internal.InternalFlags = savedFlags_;
        SetPanelServices(nullptr);
        TInProcessProgramTest::TearDown();
    }
    // Runs the program on the file with `body` before the main loop; the window closes after.
    void RunWith(const std::function<void(TMainForm&, TDoc&, TStylePanel&)>& body) {
        // Set inside the callback and checked after the run, so a program that ends without
        // reaching the callback cannot pass with none of its checks made.
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            TStylePanel* page = ShowStylesPage(form);
            ASSERT_NE(page, nullptr) << "the page itself, not a line saying it comes later";
            page->Refresh();
            body(form, *doc, *page);
            // The close has to wait for the event loop, which has not started yet when this
            // callback runs. A failed ASSERT inside the body returns from the body alone, so this
            // line is still reached and the program still ends.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        InitializeUtils(ExecutableFile(), {"-dss", File});
        EXPECT_EQ(RunProgram(*qApp, {"-dss", File}, Setup), 0);
        EXPECT_TRUE(ran);
    }
    // Finds the page's button by its command number, cmFirstBoardPageButton + 4, and hands it to
    // the board as a click would. Returns null when the form has no board or when the page holds
    // no TStylePanel; RunWith asserts on that.
    static TStylePanel* ShowStylesPage(TMainForm& form) {
        TControlBoard* board = form.ControlBoard;
        if (!board) return nullptr;
        for (QObject* child : board->PageBar->children())
            if (auto* button = dynamic_cast<TCommandBarButton*>(child);
                button && button->Command == cmFirstBoardPageButton + kStylesBoardPage)
                board->PageButtonClick(*button);
        return board->Pages[kStylesBoardPage]->findChild<TStylePanel*>();
    }
    // Gives the style's index in the sheet, or -1 for a name that is not there; the deletion test
    // relies on the -1.
    static int32_t StyleNamed(const TDoc& doc, const char* name) {
        return doc.Styles->IndexOfDisplayName(name);
    }
    // Highlights a style in the list as a click does.
    static void Highlight(TStylePanel& page, int32_t style) {
        // Rows are in name order, so a row number is not a style index; the index is kept in the
        // item's UserRole data. Without a matching row the current one stays.
        for (int row = 0; row < page.StyleList->count(); ++row)
            if (page.StyleList->item(row)->data(Qt::UserRole).toInt() == style)
                page.StyleList->setCurrentRow(row);
    }
    // Finds the first paragraph that begins with the text, since find must return 0 and not just
    // any position. The match is case-sensitive, and -1 means there is none.
    static int32_t ParagraphWithText(const TDoc& doc, std::string_view text) {
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            if (std::string(doc.GetParagraph(i)->Companion.View()).find(text) == 0) return i;
        return -1;
    }

    int32_t savedFlags_ = 0;
};

TEST_F(StylesPageGuiTest, ListsTheStylesInNameOrderAndAsATree) {
    RunWith([&](TMainForm&, TDoc& doc, TStylePanel& page) {
        const int32_t alpha = StyleNamed(doc, "Alpha"), beta = StyleNamed(doc, "Beta");
        ASSERT_GE(alpha, 0);
        ASSERT_GE(beta, 0);
        ASSERT_EQ(page.StyleList->count(), doc.Styles->Count());
        // Neighbours are compared without regard to case, and equal names are allowed.
        for (int row = 1; row < page.StyleList->count(); ++row)
            EXPECT_LE(page.StyleList->item(row - 1)->text().compare(
                          page.StyleList->item(row)->text(), Qt::CaseInsensitive),
                      0);
        // Beta hangs under Alpha.
        QTreeWidgetItem* betaNode = page.TreeItemOf(beta);
        ASSERT_NE(betaNode, nullptr);
        ASSERT_NE(betaNode->parent(), nullptr);
        EXPECT_EQ(page.StyleOfTreeItem(betaNode->parent()), alpha);
        // The caret's paragraph style is highlighted in both.
        doc.SetCaret(ParagraphWithText(doc, "Title"), 0, 0, 0);
        // The "Title" paragraph is \s1 in the RTF, so the list and the tree must both land on
        // Alpha once the selection's format has been brought up to date and the page has read it.
        doc.UpdateSelectionFormat();
        page.Refresh();
        ASSERT_NE(page.StyleList->currentItem(), nullptr);
        EXPECT_EQ(page.StyleList->currentItem()->text(), "Alpha");
        EXPECT_EQ(page.StyleOfTreeItem(page.StyleTree->currentItem()), alpha);
        // Switching the view.
        page.ListRadio->click();
        // isVisibleTo asks whether the widget would show if the page did, so the answer does not
        // depend on the board being on screen.
        EXPECT_TRUE(page.StyleList->isVisibleTo(&page));
        EXPECT_FALSE(page.StyleTree->isVisibleTo(&page));
        page.TreeRadio->click();
        EXPECT_TRUE(page.StyleTree->isVisibleTo(&page));
        // A repaint of the list draws each sample once and changes nothing in the document.
        const uint32_t counter = doc.ChangeCounter;
        page.ListRadio->click();
        page.StyleList->resize(300, 400);
        page.StyleList->grab();
        // Taken after the first grab has painted the samples. The second grab must leave the count
        // alone, which shows that the samples are kept and reused.
        const int32_t draws = page.SampleDrawCount();
        EXPECT_GT(draws, 0);
        page.StyleList->grab();
        EXPECT_EQ(page.SampleDrawCount(), draws);
        EXPECT_EQ(doc.ChangeCounter, counter);
    });
}

TEST_F(StylesPageGuiTest, HintsAndApplyingTheHighlightedStyle) {
    RunWith([&](TMainForm&, TDoc& doc, TStylePanel& page) {
        const int32_t beta = StyleNamed(doc, "Beta");
        // The bit is cleared before the refresh, because the check box and the hints are expected
        // to follow the option as it stands then.
        Options().Internal.InternalFlags &= ~0x800;
        page.Refresh();
        EXPECT_FALSE(page.DescriptionsBox->isChecked());
        EXPECT_TRUE(page.StyleHint(beta).isEmpty()) << "descriptions are off";
        page.DescriptionsBox->click();
        EXPECT_NE(Options().Internal.InternalFlags & 0x800, 0);
        const QString hint = page.StyleHint(beta);
        EXPECT_TRUE(hint.startsWith("Beta\n")) << hint.toStdString();
        // "Beta" and the line break make five characters, so a longer hint has text after them.
        EXPECT_GT(hint.size(), 5) << "the description follows the name";

        // A double click applies the highlighted style to the document's selection.
        const int32_t end = ParagraphWithText(doc, "end");
        doc.SetCaret(end, 0, 0, 0);
        doc.UpdateSelectionFormat();
        page.Refresh();
        // Has to come after Refresh, which moves the highlight to the style of the caret's
        // paragraph, here Normal.
        Highlight(page, beta);
        QListWidgetItem* item = page.StyleList->currentItem();
        ASSERT_NE(item, nullptr);
        // The signal is emitted directly, which runs the page's double-click handling without
        // mouse positions.
        emit page.StyleList->itemDoubleClicked(item);
        EXPECT_EQ(doc.GetParagraph(end)->Format[paStyle], beta);
        doc.Undo(true);
        EXPECT_NE(doc.GetParagraph(end)->Format[paStyle], beta);
    });
}

TEST_F(StylesPageGuiTest, DraggingRefusesTheBaseAndDescendantsAndRebasesAsOneUndoStep) {
    RunWith([&](TMainForm&, TDoc& doc, TStylePanel& page) {
        const int32_t alpha = StyleNamed(doc, "Alpha"), beta = StyleNamed(doc, "Beta");
        const int32_t cell = StyleNamed(doc, "Cell text");
        const int32_t base = doc.Styles->Get(alpha)->BaseStyle;
        EXPECT_FALSE(page.StartStyleDrag(0)) << "the first style is never dragged";
        ASSERT_TRUE(page.StartStyleDrag(alpha));
        // Three refusals: the style itself, its descendant Beta, which would close a circle of
        // bases, and its present base, where nothing would change.
        EXPECT_FALSE(page.CanDropStyleOn(alpha));
        EXPECT_FALSE(page.CanDropStyleOn(beta));
        EXPECT_FALSE(page.CanDropStyleOn(base));
        EXPECT_FALSE(page.DropStyleOn(beta));
        // Counted after the refused drop, so steps + 1 further down stands for the accepted drop
        // alone.
        const size_t steps = doc.UndoList.size();
        // Over the tree as the platform sends it: a descendant refuses, another style
        // accepts and becomes the tree's selection; the drop re-bases.
        page.TreeRadio->click();
        page.Refresh();
        ASSERT_TRUE(page.StartStyleDrag(alpha));
        QMimeData data;
        data.setData("application/x-velmoran-style", QByteArray::number(alpha));
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, because that is the widget of a Qt item view over which drags
        // arrive.
        QCoreApplication::sendEvent(page.StyleTree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        // Moves the drag to the middle of the style's row in the tree and returns whether the tree
        // accepted it there.
        auto over = [&](int32_t style) {
            const QPoint at = page.StyleTree->visualItemRect(page.TreeItemOf(style)).center();
            QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page.StyleTree->viewport(), &move);
            return move.isAccepted();
        };
        EXPECT_FALSE(over(beta));
        ASSERT_TRUE(over(cell));
        EXPECT_EQ(page.StyleOfTreeItem(page.StyleTree->currentItem()), cell);
        const QPoint at = page.StyleTree->visualItemRect(page.TreeItemOf(cell)).center();
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page.StyleTree->viewport(), &drop);
        // -1 means that no drag is under way; the drop has ended it.
        EXPECT_EQ(page.DraggedStyle(), -1);
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        EXPECT_EQ(doc.Styles->Get(alpha)->BaseStyle, cell);
        EXPECT_EQ(page.StyleOfTreeItem(page.TreeItemOf(alpha)->parent()), cell);
        // Hovering had made Cell text the tree's current item. After the drop the highlight must
        // be on the style that was moved, not on its new base.
        EXPECT_EQ(page.HighlightedStyle(), alpha);
        doc.Undo(true);
        page.Refresh();
        EXPECT_EQ(doc.Styles->Get(alpha)->BaseStyle, base);
        EXPECT_NE(page.StyleOfTreeItem(page.TreeItemOf(alpha)->parent()), cell);
    });
}

TEST_F(StylesPageGuiTest, SelectingAStylesParagraphsKeepsACellMarkOnlyForAWholeCell) {
    RunWith([&](TMainForm&, TDoc& doc, TStylePanel& page) {
        TCommandManager& commands = GetCommandManager();
        const int32_t cell = StyleNamed(doc, "Cell text");
        ASSERT_GE(cell, 0);
        page.StyleList->clearSelection();
        // clearSelection leaves the current row in place, so the row is set to -1 as well to have
        // really nothing highlighted.
        page.StyleList->setCurrentRow(-1);
        EXPECT_FALSE(commands.IsEnabled(9620)) << "nothing highlighted";
        Highlight(page, cell);
        ASSERT_EQ(page.HighlightedStyle(), cell);
        // The three are "one", "two" and "three", the paragraphs with \s3 in the RTF.
        EXPECT_EQ(page.SelectStyleParagraphs(true), 3);
        ASSERT_TRUE(commands.IsEnabled(9620));
        ASSERT_TRUE(commands.Execute(9620));
        const int32_t two = ParagraphWithText(doc, "two"), three = ParagraphWithText(doc, "three");
        ASSERT_GE(two, 0);
        ASSERT_GE(three, 0);
        // These prove that the checks inside the loop were reached; without them a selection
        // lacking the two paragraphs would pass.
        bool sawTwo = false, sawThree = false;
        // Ranges are recognised by the paragraph they end in, so it does not matter whether "one"
        // and "two" share a range. CharCount includes the closing mark: "two" counts 4 and its
        // range ends at 4, mark included, while "three" counts 6 and its range ends at 5, which
        // leaves the mark out because "lead" in the same cell is Normal.
        for (int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
            const TDocRange& r = doc.Selection->GetItem(i);
            if (r.End.Par == two) {
                sawTwo = true;
                EXPECT_EQ(r.End.Offset, doc.GetParagraph(two)->CharCount()) << "whole cell";
            }
            if (r.End.Par == three) {
                sawThree = true;
                EXPECT_EQ(r.End.Offset, doc.GetParagraph(three)->CharCount() - 1)
                    << "the cell has a paragraph of another style";
            }
        }
        EXPECT_TRUE(sawTwo);
        EXPECT_TRUE(sawThree);
    });
}

TEST_F(StylesPageGuiTest, NewModifyAndDeleteFromThePageAreOneUndoStepEach) {
    TStyleDialogAnswers answers;
    RunWith([&](TMainForm&, TDoc& doc, TStylePanel& page) {
        SetPanelServices(&answers);
        TCommandManager& commands = GetCommandManager();
        const int32_t count = doc.Styles->Count();

        // New: "Style 1", made bold and red by the dialog.
        answers.Edits.push_back([](TStyle& style) {
            style.CharFormat[cfBold] = 1;
            style.CharFormat[cfColor] = 0x0000FF;
        });
        size_t steps = doc.UndoList.size();
        ASSERT_TRUE(commands.Execute(9600));
        EXPECT_EQ(answers.Requests.back(), "EditPageStyle 1");
        ASSERT_EQ(doc.Styles->Count(), count + 1);
        const int32_t added = StyleNamed(doc, "Style 1");
        ASSERT_GE(added, 0);
        EXPECT_EQ(doc.Styles->Get(added)->CharFormat[cfBold], 1);
        EXPECT_EQ(page.HighlightedStyle(), added);
        EXPECT_EQ(doc.UndoList.size(), steps + 1);
        doc.Undo(true);
        page.Refresh();
        EXPECT_EQ(doc.Styles->Count(), count);
        EXPECT_EQ(page.StyleList->count(), count);

        // A cancelled dialog changes nothing.
        steps = doc.UndoList.size();
        // The single queued edit was used up by the first command, so the dialog now reports a
        // cancel. Execute still returns true: a cancelled command counts as carried out.
        ASSERT_TRUE(commands.Execute(9600));
        EXPECT_EQ(doc.Styles->Count(), count);
        EXPECT_EQ(doc.UndoList.size(), steps);

        // Modify: Beta renamed moves in the list and stays highlighted.
        const int32_t beta = StyleNamed(doc, "Beta");
        Highlight(page, beta);
        answers.Edits.push_back([](TStyle& style) { style.Name = style.DisplayName = "Zeta"; });
        ASSERT_TRUE(commands.Execute(9601));
        EXPECT_EQ(answers.Requests.back(), "EditPageStyle 0");
        // Renaming moves the row but not the style, so the old index still finds it.
        EXPECT_EQ(doc.Styles->Get(beta)->DisplayName, "Zeta");
        ASSERT_NE(page.StyleList->currentItem(), nullptr);
        EXPECT_EQ(page.StyleList->currentItem()->text(), "Zeta");
        doc.Undo(true);
        page.Refresh();
        EXPECT_EQ(doc.Styles->Get(beta)->DisplayName, "Beta");

        // Delete Alpha alone: Beta stays, based on Alpha's base.
        const int32_t alpha = StyleNamed(doc, "Alpha");
        const int32_t alphaBase = doc.Styles->Get(alpha)->BaseStyle;
        Highlight(page, alpha);
        // No is the answer that deletes the style without the ones based on it.
        Box.Answers = {mrNo};
        ASSERT_TRUE(commands.Execute(9610));
        EXPECT_EQ(StyleNamed(doc, "Alpha"), -1);
        // Looked up again, because removing Alpha may shift the indices of the styles behind it.
        const int32_t betaNow = StyleNamed(doc, "Beta");
        ASSERT_GE(betaNow, 0);
        EXPECT_EQ(doc.Styles->Get(betaNow)->BaseStyle, alphaBase);
        // One undo brings the whole deletion back.
        doc.Undo(true);
        // Bases are stored as indices, so Alpha has to return to its old index for Beta's link to
        // be right again.
        EXPECT_EQ(StyleNamed(doc, "Alpha"), alpha);
        EXPECT_EQ(doc.Styles->Get(StyleNamed(doc, "Beta"))->BaseStyle, alpha);
        SetPanelServices(nullptr);
    });
}

} // namespace
} // namespace vel
