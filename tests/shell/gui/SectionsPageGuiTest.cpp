// The Control Board's Sections page in the whole program: its links make headers, change
// breaks, and its commands delete sections, each as one undo step.

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "panels/HyperText.h"
#include "panels/PanelServices.h"
#include "panels/SectionDescription.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/SectionPanel.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ProgramMain.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace sections_page_gui {

using namespace vel::test;

// Each test puts its body into Setup.BeforeMainLoop, which Run calls with the main form of the
// started program. The body works on the active document through the Sections page and the command
// manager, then queues the closing of the form so that the main loop ends and Run returns. The
// flag "ran" is checked last, because a hook that was not called would otherwise let the test pass
// without a single check.
class SectionsPageGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        // Two \sect breaks give three sections with one short paragraph each: One, Two and Three.
        // The tests mostly work on the middle one, which has a break on both sides.
        PrepareProgram("sections.rtf",
                       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard One\\sect\\sectd"
                       "\\pard Two\\sect\\sectd\\pard Three\\par}");
    }
    void TearDown() override { TInProcessProgramTest::TearDown(); }

    // The Sections page shown, with the section at `index` highlighted in its list.
    static TSectionPanel* OpenPage(TMainForm& form, int32_t index) {
        // A fatal assertion cannot be used in a function that returns a value, so failures come
        // back as null and the callers assert on the result.
        EXPECT_TRUE(GetCommandManager().Execute(15643));
        if (!form.ControlBoard) return nullptr;
        auto* page = form.ControlBoard->Pages[3]->findChild<TSectionPanel*>();
        if (!page) return nullptr;
        // The first Refresh fills the list so that the row exists when it is set; the second
        // brings the rest of the page in line with the new row.
        page->Refresh();
        page->List->setCurrentRow(index);
        page->Refresh();
        return page;
    }
    // Hands the page a link that carries nothing but its id, so no text has to be laid out or hit
    // with the mouse. The point stands in for the click position.
    static void ClickLink(TSectionPanel& page, int32_t id) {
        THyperLink link;
        link.Id = id;
        page.LinkClick(link, QPoint(5, 5));
    }
    // Undoes everything there is and returns how many steps that took. The document is therefore
    // back in its loaded state afterwards, and the callers go on to check that state.
    static int32_t UndoSteps(TDoc& doc) {
        int32_t steps = 0;
        while (doc.CanUndo()) {
            doc.Undo(true);
            ++steps;
        }
        return steps;
    }
};

TEST_F(SectionsPageGuiTest, CreatingAFirstPageHeaderAsksAndYesMakesItAsOneUndoStep) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TSectionPanel* page = OpenPage(form, 1);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->List->count(), 3);
        EXPECT_EQ(page->HighlightedIndex(), 1);
        // Each kind of header or footer has a block of four link ids: the kind picks the block and
        // the action is the offset within it.
        const int32_t createFirstHeader = slHeaderFooterFirst + 4 * hfFirstHeader + hfaCreate;

        const uint32_t changes = doc->ChangeCounter;
        // The replies are set before the click because the question is asked and answered inside
        // it.
        Box.Answers = {mrNo};
        ClickLink(*page, createFirstHeader);
        ASSERT_EQ(Box.Asked.size(), 1u);
        // The text counts sections from one, so the section at index 1 is called Section 2.
        EXPECT_NE(Box.Asked[0].Text.find("first page of Section 2"), std::string::npos);
        EXPECT_EQ(doc->ChangeCounter, changes) << "No changes nothing";
        EXPECT_FALSE(doc->CanUndo());
        EXPECT_FALSE(doc->SectionsByPosition[1]->PageSetup.DifferentFirstPage());

        Box.Answers = {mrYes};
        ClickLink(*page, createFirstHeader);
        // The sections are read by position, so their ranges are brought up to date after a change
        // before an index is used.
        doc->UpdateSectionRanges();
        TSection* second = doc->SectionsByPosition[1];
        EXPECT_TRUE(second->PageSetup.DifferentFirstPage());
        ASSERT_NE(second->HeaderFooter[hfFirstHeader], nullptr);
        EXPECT_EQ(doc->EditedHeaderFooter, second->HeaderFooter[hfFirstHeader])
            << "the new header is edited on its page";
        EXPECT_NE(page->Description->Text.find("First Page header"), std::string::npos);
        // The text for a missing header also contains "First Page header", so the check above
        // would pass on it too. This one rules that case out.
        EXPECT_EQ(page->Description->Text.find("No own First Page header"), std::string::npos)
            << "the page describes the header it made";
        // Header editing is left first, since the undo removes the very header that is being
        // edited.
        if (doc->EditedHeaderFooter) doc->ToggleHeaderFooterMode(nullptr, -1);
        EXPECT_EQ(UndoSteps(*doc), 1);
        doc->UpdateSectionRanges();
        // The section is looked up by position again instead of through "second", so the check
        // does not depend on that pointer outliving the undo.
        EXPECT_FALSE(doc->SectionsByPosition[1]->PageSetup.DifferentFirstPage());
        EXPECT_EQ(doc->SectionsByPosition[1]->HeaderFooter[hfFirstHeader], nullptr);
        // The timer fires once the main loop is running, so the window closes after this hook has
        // returned and not while the program is still starting.
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(SectionsPageGuiTest, TheBreakLinkMenuChangesTheBreakBeforeTheSection) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TSectionPanel* page = OpenPage(form, 1);
        ASSERT_NE(page, nullptr);
        // A section stores the break at its end. The break before Section 2 thus belongs to the
        // section at index 0, and that is the one the link on Section 2's page has to change.
        ASSERT_EQ(doc->SectionsByPosition[0]->BreakType(), 1);
        EXPECT_NE(&PanelServices(), &DefaultPanelServices()) << "the program's dialogs";
        ClickLink(*page, slBreakBefore);
        // The break stands in the last paragraph of the section before, which is one less than the
        // first paragraph of this one.
        EXPECT_EQ(doc->Caret.Par, doc->SectionsByPosition[1]->FirstParagraph - 1)
            << "the caret stands on the break";
        QMenu* menu = form.GetPopupMenu("SECTBREAK");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        QAction* continuous = nullptr;
        // The item is found by the start of its text, in which the ampersand marks the access key.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("&Continuous"))) continuous = action;
        ASSERT_NE(continuous, nullptr);
        continuous->trigger();
        // Triggering an action from code does not close the menu as a mouse click would, so it is
        // hidden by hand.
        menu->hide();
        doc->UpdateSectionRanges();
        EXPECT_EQ(doc->SectionsByPosition[0]->BreakType(), 0);
        // The break after Section 2 keeps its type, so only the one before it was changed.
        EXPECT_EQ(doc->SectionsByPosition[1]->BreakType(), 1);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(&PanelServices(), &DefaultPanelServices()) << "nothing of the run stays";
}

TEST_F(SectionsPageGuiTest, DeleteSectionLeavesTheDocumentSoundAsOneUndoStep) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TCommandManager& commands = GetCommandManager();
        TSectionPanel* page = OpenPage(form, 1);
        ASSERT_NE(page, nullptr);
        // Command 15664 is the deletion run below; the other two are only checked for being
        // enabled.
        EXPECT_TRUE(commands.IsEnabled(15664));
        EXPECT_TRUE(commands.IsEnabled(15662));
        EXPECT_TRUE(commands.IsEnabled(15663));
        const int32_t paragraphs = doc->ParagraphCount();
        ASSERT_TRUE(commands.Execute(15664));
        doc->UpdateSectionRanges();
        ASSERT_EQ(doc->SectionsByPosition.size(), 2u);
        // The deleted section held the single paragraph "Two", so exactly one paragraph goes with
        // it.
        EXPECT_EQ(doc->ParagraphCount(), paragraphs - 1);
        // A section whose first paragraph lies after its last would be left with an empty range.
        for (const TSection* s : doc->SectionsByPosition)
            EXPECT_LE(s->FirstParagraph, s->LastParagraph);
        doc->PaginateAll();
        EXPECT_FALSE(doc->Pages.empty());
        // The page's list is filled again from the document before it is counted: three sections
        // have become two.
        page->Refresh();
        EXPECT_EQ(page->List->count(), 2);
        // This both counts the steps and restores the document, so the checks that follow look at
        // the undone state.
        EXPECT_EQ(UndoSteps(*doc), 1);
        doc->UpdateSectionRanges();
        EXPECT_EQ(doc->SectionsByPosition.size(), 3u);
        EXPECT_EQ(doc->ParagraphCount(), paragraphs);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(SectionsPageGuiTest, InsertSectionBreakDropsItsMenuAtTheBoardsButton) {
    InstallToolbarManager(); // the toolbars' settings, which the test changes
    // A fixed screen rectangle keeps the result from depending on the screen of the machine that
    // runs the test.
    Setup.Screen = [] { return QRect(0, 0, 1920, 1080); };
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(OpenPage(form, 0), nullptr);
        auto* button =
            dynamic_cast<TCommandBarButton*>(form.ControlBoard->BottomBar->FindControl(15670));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->DropDownMenu, nullptr);
        QMenu* menu = button->DropDownMenu;
        // The caret stands inside the first section, so a break put there splits it and three
        // sections become four.
        doc->SetCaret(0, 1, -1, 0); // "O|ne"
        doc->UpdateSectionRanges();
        ASSERT_EQ(doc->SectionsByPosition.size(), 3u);

        // A click drops the menu down; its "Even Page" item breaks the section at the caret.
        bool dropped = false;
        // This is queued before the click because the click does not return while the menu is
        // open: the menu's state can be read only from within. With the menu as context object,
        // the call is dropped if the menu is destroyed first.
        QTimer::singleShot(0, menu, [menu, &dropped] {
            dropped = menu->isVisible();
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QStringLiteral("&Even Page"))) action->trigger();
            // Hiding the menu lets the click below return.
            menu->hide();
        });
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A press reports the left button as held and a release reports no button, as Qt does
            // for real mouse events.
            QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(button, &event);
        }
        EXPECT_TRUE(dropped);
        doc->UpdateSectionRanges();
        ASSERT_EQ(doc->SectionsByPosition.size(), 4u);
        // The new break ends the first half of the split section, at index 0. The old break stays
        // with the second half, which has moved to index 1.
        EXPECT_EQ(doc->SectionsByPosition[0]->BreakType(), 2) << "an even-page break";
        EXPECT_EQ(doc->SectionsByPosition[1]->BreakType(), 1);

        // Run from the keyboard or a menu, the command drops the same menu at the button.
        TCommandManager& commands = GetCommandManager();
        ASSERT_TRUE(commands.Execute(15670));
        // Unlike the click, the command returns while the menu is still open, so the menu can be
        // checked directly and needs no timer.
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        menu->hide();
        // With the board closed and no toolbar carrying the command, nothing drops.
        ASSERT_TRUE(commands.Execute(cmControlBoard));
        // The main loop is not running yet inside this hook, so the window is brought up to date
        // by hand before its state is read.
        form.UpdateUI();
        ASSERT_TRUE(form.ControlBoard->isHidden());
        // The return value is not looked at; what counts is that no menu opens and that the number
        // of sections stays at four.
        commands.Execute(15670);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        doc->UpdateSectionRanges();
        EXPECT_EQ(doc->SectionsByPosition.size(), 4u);

        // A toolbar that carries the command drops it there while the board is closed.
        TCommandBarBand* band = GetCommandBand();
        ASSERT_NE(band, nullptr);
        TToolbarSettings& settings = GetToolbarManager()->GetActiveSettings();
        // The command goes to the front of a copy of the bar's list. The copy is then set as the
        // bar's commands, and the bars must be rebuilt before the button can be found.
        std::vector<int32_t> standard = settings.BarCommandList(0);
        standard.insert(standard.begin(), 15670);
        settings.SetBarCommands(0, standard);
        band->RebuildBars();
        form.UpdateUI();
        auto* bandButton = dynamic_cast<TCommandBarButton*>(band->Bars[0]->FindControl(15670));
        ASSERT_NE(bandButton, nullptr);
        ASSERT_NE(bandButton->DropDownMenu, nullptr);
        ASSERT_TRUE(commands.Execute(15670));
        EXPECT_TRUE(bandButton->DropDownMenu->isVisible());
        // The menu is put away so that the check below, that it is not visible, tells something
        // about the next command.
        bandButton->DropDownMenu->hide();
        // With the board back, its own button wins.
        ASSERT_TRUE(commands.Execute(cmControlBoard));
        form.UpdateUI();
        ASSERT_FALSE(form.ControlBoard->isHidden());
        // Board and toolbar both carry the command now, so this decides which of the two comes
        // first.
        ASSERT_TRUE(commands.Execute(15670));
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(bandButton->DropDownMenu->isVisible());
        menu->hide();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

} // namespace sections_page_gui
} // namespace vel
