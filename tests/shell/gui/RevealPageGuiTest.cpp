/*
 * Starts the whole program in this process on a two-paragraph document and works the Control
 * Board's Reveal page as a user would, through mouse events, commands and dialogs. Each test puts
 * its body in the hook that runs before the main loop; the body sets the options that decide what
 * the page shows, builds the text, finds a link in it and clicks it. The results are read from the
 * document, its undo list, the options and the page's text. A close queued at the end of the body
 * lets the main loop finish, so that Run returns. Links come from the text last built, so the page
 * is refreshed before one is looked up.
 */
#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/EditStyleListFrm.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "panels/PanelServices.h"
#include "panels/RevealActions.h"
#include "panels/RevealBuild.h"
#include "panels/gui/HyperBox.h"
#include "panels/gui/RevealPanel.h"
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
#include "tests/dialogs/gui/ModalAnswers.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/SclBar95.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vel {
namespace {

using namespace vel::test;

// Used both as the index into the board's Pages and as the offset of the page's button from
// cmFirstBoardPageButton, so the two numberings have to agree.
constexpr int32_t kRevealBoardPage = 6;

// Answers the font dialog by making the text italic; everything else as cancelled.
class TItalicFontAnswer : public TRecordingPanelServices {
public:
    // Only the italic entry is written, so what the page passed in comes back otherwise unchanged;
    // the test relies on that when it checks that bold survives. The request is recorded so that a
    // test can also prove that no dialog was asked for.
    bool EditRevealFont(TCharFormat& format) override {
        Requests.emplace_back("EditRevealFont");
        format[cfItalic] = 1;
        return true;
    }
};

// The whole program in this process; the document has two paragraphs.
class RevealPageGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        // Both words are five characters long, which is why the ranges in the tests end at offset
        // 5.
        PrepareProgram("two.txt", "Hello\r\nworld\r\n");
        // Reveal states are looked up by document serial and not held by the page, so they are
        // dropped before and after each test; otherwise a half-finished comparison could carry
        // over into the next one.
        ForgetAllRevealStates();
    }
    void TearDown() override {
        // The services a test installs live on that test's own stack, so the pointer to them must
        // not stay behind for the next test.
        SetPanelServices(nullptr);
        ForgetAllRevealStates();
        TInProcessProgramTest::TearDown();
    }
};

// Shows the board's Reveal formatting page by its button and returns it.
TRevealPanel* ShowRevealPage(TMainForm& form) {
    // Returns null when there is no board, or when the page holds no Reveal panel; callers assert
    // on the result before using it.
    TControlBoard* board = form.ControlBoard;
    if (!board) return nullptr;
    for (QObject* child : board->PageBar->children())
        if (auto* button = dynamic_cast<TCommandBarButton*>(child);
            button && button->Command == cmFirstBoardPageButton + kRevealBoardPage)
            board->PageButtonClick(*button);
    // The lookup comes after the click because the board makes a page when it is first shown.
    return board->Pages[kRevealBoardPage]->findChild<TRevealPanel*>();
}

// Selects within one paragraph and leaves the caret at the selection's end. The selection and
// caret are set directly, so UpdateSelectionFormat has to come last, to work from the new range.
void SelectText(TDoc& doc, int32_t par, int32_t start, int32_t end) {
    doc.Selection->SetSingle(par, start, par, end);
    doc.Caret = {par, end, 0, 0};
    doc.UpdateSelectionFormat();
}

// The first link of the shown text with this id (and this second id, when given).
std::optional<THyperLink> FindLink(const TRevealPanel& page, int32_t id, int32_t id2 = -1) {
    // A negative second id matches any link with the first id. The link is returned as a copy, so
    // a test can hold it while the page builds its text again.
    for (const THyperLink& link : page.Box->Layout().Links())
        if (link.Id == id && (id2 < 0 || link.Id2 == id2)) return link;
    return std::nullopt;
}

void MouseAt(QWidget& widget, QEvent::Type type, QPoint at) {
    // Qt's convention for mouse events: a move is caused by no button, a press reports the left
    // button as the cause and as held, and a release reports it as the cause but no longer held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Clicks the link as a person does: scrolled into view, pressed and released over it; its
// action runs once the mouse events are over.
bool ClickLink(TRevealPanel& page, const THyperLink& wanted) {
    // Searches by hit-testing, so a link counts as found only where the box itself would react to
    // it. Returns false, with nothing clicked, when no tested point in any scroll position carries
    // the wanted link.
    THyperBox& box = *page.Box;
    // The last scroll position that still fills the box: 10 lines with 4 visible give 6, so top
    // runs from 0 to 6. Text that fits gives 0, and the box is searched once.
    const int32_t lastLine = std::max(0, box.LineCount() - box.VisibleLines);
    for (int32_t top = 0; top <= lastLine; ++top) {
        if (box.ScrollBar()->isVisible()) box.ScrollBar()->setValue(top);
        // Steps of two pixels keep the search short and still hit any link area at least two
        // pixels wide and high.
        for (int32_t y = 0; y < box.height(); y += 2)
            for (int32_t x = 0; x < box.width(); x += 2) {
                const THyperLink* link = box.LinkAt(x, y);
                // The whole link is compared, not just its id, since several fragments can have
                // links with the same id and differ only in the second one.
                if (!link || *link != wanted) continue;
                MouseAt(box, QEvent::MouseMove, {x, y});
                MouseAt(box, QEvent::MouseButtonPress, {x, y});
                MouseAt(box, QEvent::MouseButtonRelease, {x, y});
                // Runs the action that the click queued, including any modal dialog it opens, so
                // callers can check the outcome as soon as this returns. The pointer from LinkAt
                // is not used after the events, because the action may rebuild the text it points
                // into.
                QCoreApplication::processEvents();
                return true;
            }
    }
    return false;
}

TEST_F(RevealPageGuiTest, AFragmentsFontLinkOpensTheFontDialogOnItAsOneUndoStep) {
    // Set inside the hook and checked after Run, so the test cannot pass when the program ends
    // without reaching the checks.
    bool ran = false;
    TItalicFontAnswer answers;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        // The selection's text, all its formatting.
        Options().Internal.InternalFlags &= ~(reveal::REVEAL_FOR_DOC | reveal::REVEAL_DIRECT);
        // All seven category bits, 1 + 2 + 4 + 8 + 16 + 32 + 64, so every group is open and its
        // links are in the text.
        Options().Internal.RevealCategories = 127;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // "world" bold: a selection of both paragraphs then lists it as a fragment of its own.
        TDocRange world{{1, 0, 0, 0}, {1, 5, 0, 0}};
        // Starting from the undefined format means the operation sets bold and leaves the other
        // attributes alone.
        TCharFormat bold = UndefinedCharFormat;
        bold[cfBold] = 1;
        uint8_t flags = 0;
        ASSERT_EQ(doc->Perform(otFormatFont, {nullptr, &world, &flags, &bold}),
                  TPerformResult::Done);
        doc->Selection->SetSingle(0, 0, 1, 5);
        doc->UpdateSelectionFormat();
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr) << "the page itself, not a line saying it comes later";
        page->Refresh();
        SetPanelServices(&answers);

        // The font link of the bold fragment.
        std::optional<THyperLink> link;
        // A fragment link's second id leads to its ranges through the page's targets, which may
        // have no fragment for it. The wanted one has a single range that starts in paragraph 1,
        // which is "world"; the range of plain "Hello" starts in paragraph 0.
        for (const THyperLink& l : page->Box->Layout().Links()) {
            const TCompoundFragment* f = page->Page().Targets.Fragment(*doc, l.Id2);
            if (l.Id == rlFragmentFont && f && f->GetCount() == 1 && f->GetItem(0).Start.Par == 1)
                link = l;
        }
        ASSERT_TRUE(link.has_value()) << page->Page().Text;
        EXPECT_EQ(page->Box->OnGetCursor(link->Id), Qt::PointingHandCursor);
        // Taken after the set-up's own formatting, so that only the step made through the link is
        // counted.
        const size_t undoBefore = doc->UndoList.size();
        ASSERT_TRUE(ClickLink(*page, *link));
        EXPECT_EQ(answers.Requests, std::vector<std::string>{"EditRevealFont"});

        TCharFormat at;
        // Offset 2 lies inside the word, clear of the fragment's edges, where the format could be
        // that of a neighbour.
        doc->GetCharFormatAt({1, 2, 0, 0}, at);
        EXPECT_EQ(at[cfItalic], 1) << "the fragment took the dialog's change";
        EXPECT_EQ(at[cfBold], 1) << "what the dialog left alone stays";
        doc->GetCharFormatAt({0, 2, 0, 0}, at);
        EXPECT_EQ(at[cfItalic], 0) << "the rest of the selection did not";
        EXPECT_EQ(doc->UndoList.size(), undoBefore + 1);
        doc->Undo(true);
        doc->GetCharFormatAt({1, 2, 0, 0}, at);
        EXPECT_EQ(at[cfItalic], 0) << "one undo takes it back";
        EXPECT_EQ(at[cfBold], 1);

        // The whole document's text stays as it is while typing goes on; a link of it clicked
        // meanwhile only builds the text again.
        Options().Internal.InternalFlags |= reveal::REVEAL_FOR_DOC;
        page->Refresh();
        // Copied before the edit below. The refresh after that edit keeps the old text, so the
        // link is still on show and ClickLink can find it, although the targets behind it no
        // longer match the document.
        std::optional<THyperLink> stale = FindLink(*page, rlFragmentFont);
        ASSERT_TRUE(stale.has_value()) << page->Page().Text;
        TDocRange hello{{0, 0, 0, 0}, {0, 5, 0, 0}};
        TCharFormat underline = UndefinedCharFormat;
        underline[cfUnderline] = 1;
        ASSERT_EQ(doc->Perform(otFormatFont, {nullptr, &hello, &flags, &underline}),
                  TPerformResult::Done);
        page->Refresh();
        EXPECT_FALSE(page->Page().Targets.IsCurrent(*doc)) << "kept until typing pauses";
        // Emptied so that the earlier request cannot hide whether this click asks for the dialog
        // again.
        answers.Requests.clear();
        ASSERT_TRUE(ClickLink(*page, *stale));
        EXPECT_TRUE(answers.Requests.empty()) << "no dialog for a place that may have moved";
        EXPECT_TRUE(page->Page().Targets.IsCurrent(*doc)) << "the text was built again";
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RevealPageGuiTest, CompareRefusesTheSameFragmentTwiceAndAppliesOneFormattingInOneStep) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // The second paragraph bold and centred.
        TDocRange world{{1, 0, 0, 0}, {1, 5, 0, 0}};
        TCharFormat bold = UndefinedCharFormat;
        bold[cfBold] = 1;
        TParFormat centred = UndefinedParFormat;
        centred[paAlignment] = 1;
        uint8_t flags = 0;
        ASSERT_EQ(doc->Perform(otFormatFont, {nullptr, &world, &flags, &bold}),
                  TPerformResult::Done);
        // The paragraph operation takes the range and the format only; the font operation above
        // has a flags operand between them.
        ASSERT_EQ(doc->Perform(otFormatParagraphs, {nullptr, &world, &centred}),
                  TPerformResult::Done);
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr);

        TCommandManager& commands = GetCommandManager();
        SelectText(*doc, 0, 0, 5);
        ASSERT_TRUE(commands.IsEnabled(cmCompareFormatting)) << "no longer waiting";
        ASSERT_TRUE(commands.Execute(cmCompareFormatting));
        // The reference is kept for the whole test and shows each change as it happens: 2 while
        // the second fragment is awaited, 3 while the differences are shown and 0 once comparing
        // has ended.
        const TRevealDocState& state = RevealStateOf(*doc);
        EXPECT_EQ(state.CompareState, 2) << "one fragment recorded, waiting for the second";
        EXPECT_FALSE(doc->HasSelection()) << "a caret at the recorded fragment's start";
        page->Refresh();
        EXPECT_FALSE(page->ComparingLabel->isHidden());
        EXPECT_TRUE(page->SubjectBox->isHidden());

        // The same fragment again is refused.
        SelectText(*doc, 0, 0, 5);
        // The OK link belongs to the text built for the current selection, so the page is
        // refreshed after each selection and the link is looked up anew.
        page->Refresh();
        std::optional<THyperLink> ok = FindLink(*page, rlCompareOk);
        ASSERT_TRUE(ok.has_value()) << page->Page().Text;
        ASSERT_TRUE(ClickLink(*page, *ok));
        ASSERT_EQ(Box.Asked.size(), 1u);
        EXPECT_EQ(Box.Asked[0].Text,
                  "Please make a selection different from the first recorded selection.");
        // The refusal leaves the comparison waiting, so the first fragment need not be recorded
        // again.
        EXPECT_EQ(state.CompareState, 2);

        // Another one is recorded, and the comparison shows.
        SelectText(*doc, 1, 0, 5);
        page->Refresh();
        ok = FindLink(*page, rlCompareOk);
        ASSERT_TRUE(ok.has_value());
        ASSERT_TRUE(ClickLink(*page, *ok));
        EXPECT_EQ(state.CompareState, 3);
        EXPECT_NE(page->Page().Text.find("Formatting differences:"), std::string::npos);

        // Fragment #2's formatting onto fragment #1: a font and a paragraph operation, one
        // undo step named "paste all formatting".
        std::optional<THyperLink> apply = FindLink(*page, rlCompareApply, 2);
        ASSERT_TRUE(apply.has_value()) << page->Page().Text;
        const size_t undoBefore = doc->UndoList.size();
        ASSERT_TRUE(ClickLink(*page, *apply));
        TCharFormat at;
        doc->GetCharFormatAt({0, 2, 0, 0}, at);
        EXPECT_EQ(at[cfBold], 1);
        EXPECT_EQ(doc->GetParagraph(0)->Format[paAlignment], 1);
        // The two new entries sit at indexes undoBefore and undoBefore + 1: with 2 entries before,
        // they are 2 and 3, and 3 is also the back of the list. Both names are checked because
        // either could be the one shown to the user.
        ASSERT_EQ(doc->UndoList.size(), undoBefore + 2);
        EXPECT_STREQ(UndoName(doc->UndoList.back()->NameCode), "paste all formatting");
        EXPECT_STREQ(UndoName(doc->UndoList[undoBefore]->NameCode), "paste all formatting");
        // One call has to take back two entries of the list, the font operation and the paragraph
        // operation.
        doc->Undo(true);
        doc->GetCharFormatAt({0, 2, 0, 0}, at);
        EXPECT_EQ(at[cfBold], 0) << "one undo takes both back";
        EXPECT_EQ(doc->GetParagraph(0)->Format[paAlignment], 0);
        EXPECT_EQ(doc->GetParagraph(1)->Format[paAlignment], 1) << "the source keeps its own";

        // Cancel ends comparing.
        page->Refresh();
        std::optional<THyperLink> close = FindLink(*page, rlCompareCancel);
        ASSERT_TRUE(close.has_value());
        ASSERT_TRUE(ClickLink(*page, *close));
        EXPECT_EQ(state.CompareState, 0);
        EXPECT_FALSE(page->SubjectBox->isHidden());
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RevealPageGuiTest, TheBoxMenuExpandsAndCollapsesAllGroupsAndAGroupBoxTogglesOnlyItsOwn) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        // With no category bit set each group is closed, so the headings found later can only come
        // from the expand command.
        Options().Internal.RevealCategories = 0;
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        EXPECT_EQ(page->Page().Text.find("Font formatting:"), std::string::npos) << "all closed";

        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    page->Box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(page->Box, &menuEvent);
        // Execute is given a command code and no box, so opening the menu has to record which box
        // the menu's commands are meant for.
        ASSERT_EQ(THyperBox::PopupOwner(), page->Box);
        ASSERT_NE(page->Box->PopupMenu, nullptr);
        // The menu's items are not picked; their commands are run through the command manager, so
        // the menu need not stay open.
        page->Box->PopupMenu->hide();

        TCommandManager& commands = GetCommandManager();
        ASSERT_TRUE(commands.IsEnabled(cmHyperBoxExpandAll));
        ASSERT_TRUE(commands.Execute(cmHyperBoxExpandAll));
        // The text is searched next without a refresh, so the command must rebuild it as well as
        // store the new bits.
        EXPECT_EQ(Options().Internal.RevealCategories, 127);
        for (const char* group : {"Font formatting:", "Paragraph formatting:", "Styles:",
                                  "Language:", "Objects and special characters:"})
            EXPECT_NE(page->Page().Text.find(group), std::string::npos) << group;

        // The paragraph group's own box closes it alone.
        std::optional<THyperLink> paragraphBox = FindLink(*page, 1);
        ASSERT_TRUE(paragraphBox.has_value());
        // A group box is a link too, but it shows the plain arrow where a fragment's font link
        // shows the hand.
        EXPECT_EQ(page->Box->OnGetCursor(1), Qt::ArrowCursor);
        ASSERT_TRUE(ClickLink(*page, *paragraphBox));
        // The box with id 1 stands for bit 1, whose value is 2: 127 & ~2 is 125, and the other six
        // groups stay open.
        EXPECT_EQ(Options().Internal.RevealCategories, 127 & ~2);
        EXPECT_EQ(page->Page().Text.find("Paragraph formatting:"), std::string::npos);
        EXPECT_NE(page->Page().Text.find("Font formatting:"), std::string::npos);

        ASSERT_TRUE(commands.Execute(cmHyperBoxCollapseAll));
        EXPECT_EQ(Options().Internal.RevealCategories, 0);
        EXPECT_EQ(page->Page().Text.find("Font formatting:"), std::string::npos);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RevealPageGuiTest, AStyleLinkOpensTheStyleDialogAndCancelChangesNothing) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        Options().Internal.InternalFlags &= ~(reveal::REVEAL_FOR_DOC | reveal::REVEAL_DIRECT);
        Options().Internal.RevealCategories = 127;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // The style count and the change counter are noted before the click; together they show
        // that cancelling neither adds a style nor marks the document as changed.
        const int32_t styles = doc->Styles->Count();
        const uint32_t changes = doc->ChangeCounter;
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        std::optional<THyperLink> style = FindLink(*page, rlCursorStyle);
        ASSERT_TRUE(style.has_value()) << page->Page().Text;
        // The dialog opens on the caret's style; the test cancels it.
        std::string edited;
        // The click does not return while the modal dialog is open, so the answer has to come from
        // a timer that fires inside the dialog's own event loop.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&edited, &answer] {
            // Until the Style dialog is the active modal window the cast gives null, and the timer
            // simply tries again 5 ms later.
            if (auto* dialog = dynamic_cast<TEditStyleForm*>(QApplication::activeModalWidget())) {
                // Stopped before the click, so that no further tick can answer a dialog that is
                // already closing. The name is read first for the same reason.
                answer.stop();
                edited = dialog->StyleNameEdt->text().toStdString();
                dialog->DlgButtons->Buttons[bkCancel]->click();
            }
        });
        answer.start();
        ASSERT_TRUE(ClickLink(*page, *style));
        // Ends the polling if no dialog opened; the name is then still empty, and the comparison
        // below reports it.
        answer.stop();
        EXPECT_EQ(edited, doc->Styles->Get(0)->DisplayName) << "the Style dialog on the style";
        EXPECT_TRUE(Box.Asked.empty());
        EXPECT_EQ(doc->Styles->Count(), styles);
        EXPECT_EQ(doc->ChangeCounter, changes) << "Cancel changes nothing";
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RevealPageGuiTest, ChoosingAFragmentsStyleAppliesTheOrganisersStyleToItAsOneUndoStep) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        // The page describes the whole document here, while the selection covers only part of
        // "world". That lets the test tell the fragment the link stands for from what the user has
        // selected.
        Options().Internal.InternalFlags |= reveal::REVEAL_FOR_DOC;
        Options().Internal.InternalFlags &= ~reveal::REVEAL_DIRECT;
        Options().Internal.RevealCategories = 127;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        SelectText(*doc, 1, 1, 3);
        // Copied, since applying a style to the fragment may move the selection, which is expected
        // back at these offsets.
        const TDocRange selected = doc->Selection->GetItem(0);
        const size_t steps = doc->UndoList.size();
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr);
        page->Refresh();
        std::optional<THyperLink> choose = FindLink(*page, rlChooseStyle);
        ASSERT_TRUE(choose.has_value()) << page->Page().Text;
        // The organiser opens on the fragment's style; a new style is made and applied.
        TModalAnswers answers;
        // Answers are used in the order they are added: the organiser opens, its New button opens
        // the Style dialog, and the organiser is answered once more when that dialog has closed.
        answers.Then<TEditStyleListForm>([](TEditStyleListForm& organiser) {
            EXPECT_EQ(organiser.Current, 0) << "the fragment's style";
            // Queued, not clicked directly, because New opens another modal dialog: this answer
            // has to return before the next one can be given.
            QTimer::singleShot(0, organiser.NewBtn, [&organiser] { organiser.NewBtn->click(); });
        });
        answers.Then<TEditStyleForm>(
            [](TEditStyleForm& dialog) { dialog.DlgButtons->Buttons[bkOK]->click(); });
        answers.Then<TEditStyleListForm>(
            [](TEditStyleListForm& organiser) { organiser.DlgButtons->Buttons[bkApply]->click(); });
        ASSERT_TRUE(ClickLink(*page, *choose));
        // Shows that all three answers were used, so no expected dialog failed to appear.
        EXPECT_TRUE(answers.Done());
        const int32_t added = doc->Styles->IndexOfDisplayName("Style 1");
        ASSERT_GE(added, 0);
        // Paragraph 0 lies outside the selection, yet it takes the style as well: the fragment
        // covers both paragraphs, and the style goes to the fragment.
        EXPECT_EQ(doc->GetParagraph(0)->Format[paStyle], added);
        EXPECT_EQ(doc->GetParagraph(1)->Format[paStyle], added);
        // Making the style and applying it count as one step, so the undo below removes "Style 1"
        // from the document and also returns the paragraphs to style 0.
        EXPECT_EQ(doc->UndoList.size(), steps + 1);
        ASSERT_EQ(doc->Selection->GetCount(), 1);
        EXPECT_EQ(doc->Selection->GetItem(0).Start.Offset, selected.Start.Offset)
            << "the selection is back";
        EXPECT_EQ(doc->Selection->GetItem(0).End.Offset, selected.End.Offset);
        doc->Undo(true);
        EXPECT_EQ(doc->Styles->IndexOfDisplayName("Style 1"), -1);
        EXPECT_EQ(doc->GetParagraph(0)->Format[paStyle], 0);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

TEST_F(RevealPageGuiTest, TheSubjectBoxChoosesTheWholeDocumentAndAClosedDocumentLeavesThePage) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        Options().View.ViewFlags &= static_cast<uint16_t>(~vfBoardPreviews);
        Options().Internal.InternalFlags &= ~(reveal::REVEAL_FOR_DOC | reveal::REVEAL_DIRECT);
        Options().Internal.RevealCategories = 127;
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        TRevealPanel* page = ShowRevealPage(form);
        ASSERT_NE(page, nullptr);
        SelectText(*doc, 0, 0, 5);
        page->Refresh();
        EXPECT_EQ(page->SubjectBox->currentIndex(), 0);
        EXPECT_EQ(page->SubjectBox->itemText(0).toStdString(), "of current selection");
        EXPECT_EQ(page->GetSubject(), rsSelection);

        // Changing the index emits Qt's signal just as a user's choice does. The test calls no
        // refresh before reading the text, so the page's own handler must set the option and
        // rebuild.
        page->SubjectBox->setCurrentIndex(1);
        EXPECT_NE(Options().Internal.InternalFlags & reveal::REVEAL_FOR_DOC, 0);
        EXPECT_EQ(page->GetSubject(), rsDocument);
        EXPECT_NE(page->Page().Text.find("The document"), std::string::npos) << page->Page().Text;

        // Typing leaves the whole document's text as it is until typing pauses.
        TDocRange hello{{0, 0, 0, 0}, {0, 5, 0, 0}};
        TCharFormat bold = UndefinedCharFormat;
        bold[cfBold] = 1;
        uint8_t flags = 0;
        ASSERT_EQ(doc->Perform(otFormatFont, {nullptr, &hello, &flags, &bold}),
                  TPerformResult::Done);
        page->Refresh();
        EXPECT_FALSE(page->Page().Targets.IsCurrent(*doc));
        // Called directly in place of waiting for a pause. An ordinary refresh leaves the whole
        // document's text as it was, while this builds it again.
        page->TypingPaused();
        EXPECT_TRUE(page->Page().Targets.IsCurrent(*doc));

        // The document goes: so do its text and its state.
        RevealStateOf(*doc).Expanded = {"key"};
        // Saved before the close, because the document must not be used afterwards and its state
        // is looked up by this number.
        const int32_t serial = doc->Serial;
        ASSERT_TRUE(GetDocDispatcher()->CloseDocument(doc, true));
        ASSERT_EQ(GetActiveDocument(), nullptr);
        // With no active document a refresh has to empty the page, both its text and the box's,
        // and forget the document it showed.
        page->Refresh();
        EXPECT_TRUE(page->Page().Text.empty());
        EXPECT_TRUE(page->Box->Text.empty());
        EXPECT_EQ(page->ShownDocument(), nullptr);
        EXPECT_EQ(FindRevealState(serial), nullptr);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File}), 0);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vel
