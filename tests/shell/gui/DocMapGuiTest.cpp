// The document map on the Control Board's Headings page, in a real main window on the offscreen
// platform: a click on a heading puts the caret there, and a heading dragged with the mouse
// above another moves with its body text, undone in one step.

#include "core/Settings.h"
#include "docwindow/gui/DocMapControl.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

// Drives the document map through real Qt mouse and leave events and checks the caret, the text
// and the undo state afterwards. Each test passes a body to the fixture, which starts the whole
// program on a small RTF file and runs the body just before the main loop. The first two bodies
// use the map on the board, while the third builds a map of its own whose active document it can
// switch. Expected paragraph and row numbers depend on the text below.
constexpr int32_t kHeadingsBoardPage = 0;

// Gives paragraphs 0 Alpha, 1 alpha body, 2 Beta and 3 beta body. The \pard before each body
// resets the outline level, so only paragraphs 0 and 2 are headings, and Beta is map row 1 but
// paragraph 2.
constexpr const char* kChaptersRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}}\n"
    "\\pard\\s1\\outlinelevel0 Alpha\\par\n"
    "\\pard\\plain alpha body\\par\n"
    "\\pard\\s1\\outlinelevel0 Beta\\par\n"
    "\\pard\\plain beta body\\par}\n";

class DocMapGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override { PrepareProgram("chapters.rtf", kChaptersRtf); }
    // A fatal assertion in the body leaves only the body, so the close is still queued and the
    // program ends. The ran flag catches a start that never reached the hook, where no check would
    // have run.
    void RunWith(const std::function<void(TMainForm&, TDoc&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            TDoc* doc = GetActiveDocument();
            ASSERT_NE(doc, nullptr);
            body(form, *doc);
            // The zero timer fires only once the event loop runs, so the window closes after the
            // body and not during it.
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        InitializeUtils(ExecutableFile(), {"-dss", File});
        EXPECT_EQ(RunProgram(*qApp, {"-dss", File}, Setup), 0);
        EXPECT_TRUE(ran);
    }
    // Returns null when there is no board or its page holds no map, so callers assert on the
    // result before using it.
    static TDocMap* ShowMap(TMainForm& form) {
        TControlBoard* board = form.ControlBoard;
        if (!board) return nullptr;
        for (QObject* child : board->PageBar->children())
            if (auto* button = dynamic_cast<TCommandBarButton*>(child);
                button && button->Command == cmFirstBoardPageButton + kHeadingsBoardPage)
                board->PageButtonClick(*button);
        TDocMap* map = board->Pages[kHeadingsBoardPage]->findChild<TDocMap*>();
        if (map) {
            // Enlarges a small map to at least 200 by 300 and keeps a larger size. The refresh
            // comes after it, so the rows are up to date when a test asks for their rectangles.
            map->resize(std::max(map->width(), 200), std::max(map->height(), 300));
            map->Refresh();
        }
        return map;
    }
    // In a press, held includes the button itself; in a release it no longer does; a move has no
    // button of its own, only held ones. sendEvent returns after delivery, so results can be
    // checked at once.
    static void Mouse(QWidget& w, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }
    // The main text's paragraphs, their visible characters joined by '|'.
    static std::string Story(TDoc& doc) {
        std::string out;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            std::string text;
            // The unsigned byte keeps characters above 127, which a signed char could make
            // negative and so drop with the control characters.
            for (uint8_t c : doc.GetParagraph(i)->Companion.View())
                if (c >= 32) text += static_cast<char>(c);
            // Empty paragraphs leave no trace in the result, so a comparison cannot reveal one
            // gained or lost.
            if (text.empty()) continue;
            if (!out.empty()) out += '|';
            out += text;
        }
        return out;
    }
};

TEST_F(DocMapGuiTest, AClickOnAHeadingPutsTheCaretThere) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        Options().View.DocMap_Lvls = 8;
        TDocMap* map = ShowMap(form);
        ASSERT_NE(map, nullptr) << "the Headings page holds the map";
        ASSERT_EQ(map->Arrangement().Rows.size(), 2u);
        EXPECT_EQ(doc.Caret.Par, 0);
        const QPoint beta = map->RowTextRect(1).center();
        Mouse(*map, QEvent::MouseButtonPress, beta, Qt::LeftButton, Qt::LeftButton);
        Mouse(*map, QEvent::MouseButtonRelease, beta, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(doc.Caret.Par, 2);
        EXPECT_EQ(doc.Caret.Offset, 0);
        EXPECT_EQ(map->Arrangement().Mark, 1);
        EXPECT_FALSE(doc.CanUndo()) << "a click changes nothing";
    });
}

TEST_F(DocMapGuiTest, AHeadingDraggedAboveAnotherMovesWithItsBodyInOneUndoStep) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        Options().View.DocMap_Lvls = 8;
        TDocMap* map = ShowMap(form);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->Arrangement().Rows.size(), 2u);
        const std::string before = Story(doc);
        ASSERT_EQ(before, "Alpha|alpha body|Beta|beta body");
        const QPoint from = map->RowTextRect(1).center();
        const QPoint to(from.x(), map->RowTextRect(0).top());
        Mouse(*map, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Moves in quarters of the way with the button held; the fourth step lands exactly on the
        // target, where the release follows.
        for (int step = 1; step <= 4; ++step)
            Mouse(*map, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton,
                  Qt::LeftButton);
        Mouse(*map, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Story(doc), "Beta|beta body|Alpha|alpha body");
        ASSERT_TRUE(doc.CanUndo());
        EXPECT_EQ(doc.GetNewestOperation()->NameCode, unDragDrop);
        EXPECT_EQ(doc.Caret.Par, 0) << "the caret at the moved heading";
        doc.Undo(true);
        EXPECT_EQ(Story(doc), before);
        EXPECT_FALSE(doc.CanUndo()) << "one step";
    });
}

// A closed document leaves the map before the map is refreshed (the board hides first, and a
// hidden map under the pointer gets its leave event then): the map never follows the pointer
// it kept.
TEST_F(DocMapGuiTest, AMapNeverTouchesADocumentThatIsNoLongerActive) {
    RunWith([&](TMainForm&, TDoc& doc) {
        TDoc* active = &doc;
        TDocMapServices services;
        // Captures the variable by reference, so clearing it later changes what the map is told
        // without closing the document.
        services.ActiveDocument = [&] { return active; };
        TDocMap map(services);
        map.resize(200, 300);
        map.Refresh();
        ASSERT_NE(map.Items(), nullptr);
        // Paragraph 2 is Beta, four characters long.
        doc.StartTemporaryHighlight(nullptr, {{2, 0, 0, 0}, {2, 4, 0, 0}}, false);
        ASSERT_NE(doc.TempHighlight.State, 0) << "a heading previewed under the pointer";
        active = nullptr;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&map, &leave);
        // The document is still alive here, so a highlight left standing shows that the map did
        // not reach back to it.
        EXPECT_NE(doc.TempHighlight.State, 0) << "the map let go of the document unread";
        EXPECT_EQ(map.Items(), nullptr);
        EXPECT_EQ(map.Document(), nullptr);
        doc.EndTemporaryHighlight();
    });
}

} // namespace
} // namespace vel
