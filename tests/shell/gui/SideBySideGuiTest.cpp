// View Side by Side in a real main window on the offscreen platform: two maximised documents
// go side by side in the halves of the document area, and back maximised at their old zoom.

#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/DocDisp.h"
#include "shell/SideBySideCommands.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

// Writes an RTF text of 200 numbered paragraphs, so that a view has far more lines than it can
// show and there is something to scroll. The word in front of each number tells the two test files
// apart.
std::string ManyLinesRtf(const char* word) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < 200; ++i)
        rtf += std::string(word) + " " + std::to_string(i) + "\\par ";
    return rtf + "}";
}

class SideBySideGuiTest : public TInProcessProgramTest {
protected:
    // The path of the second file is made by plain joining, so Home.Root has to end with a
    // separator. Both files get the same number of lines, which lets the scroll positions of the
    // two views be compared directly.
    void SetUp() override {
        PrepareProgram("left.rtf", ManyLinesRtf("left"));
        Second = Home.Root + "right.rtf";
        WriteFileAtomic(Second, ManyLinesRtf("right"));
    }
    std::string Second;
};

// The cast is unchecked: it holds only while the dispatcher's window host is the TDocAreaHost of a
// real main window, so call this only from inside the running program.
QMdiSubWindow* PairWindowOf(TDoc& doc) {
    auto* host = static_cast<TDocAreaHost*>(&GetDocDispatcher()->WindowHost());
    return host->SubWindowOf(doc);
}

TEST_F(SideBySideGuiTest, TwoMaximisedDocumentsGoSideBySideAndBackAtTheirOldZoom) {
    bool ran = false;
    // The checks run inside this hook, which RunProgram calls with the main form. The flag is
    // tested after the program ends, because a hook that was never called would otherwise let the
    // test pass without a single check.
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        // The program ends whatever the checks find.
        struct TCloseAtEnd {
            TMainForm& Form;
            // A destructor is used because a failed ASSERT returns from the lambda early, and the
            // window must close then too or RunProgram would not come back. The zero timer puts
            // the close off until the event loop runs, and naming the form as context drops the
            // call if the form is gone by then.
            ~TCloseAtEnd() {
                QTimer::singleShot(0, &Form, [form = &Form] { form->close(); });
            }
        } closeAtEnd{form};
        form.resize(1000, 700);
        QApplication::processEvents();
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        ASSERT_EQ(dispatcher.DocumentCount(), 2);
        TDoc& left = *dispatcher.GetDocument(0);
        TDoc& right = *dispatcher.GetDocument(1);
        TCommandManager& manager = GetCommandManager();
        // The two zooms differ from each other and from the 100 percent of the pair, so the last
        // checks can tell that each document got its own value back. The scope makes the document
        // the one the command works on, for one round of the loop.
        for (auto [doc, percent] : {std::pair{&left, 130}, std::pair{&right, 70}}) {
            TCommandDocumentScope scope(doc);
            ASSERT_TRUE(manager.ExecuteWithParam(cmZoom, TZoomParam{static_cast<uint16_t>(percent), 0}));
        }
        // The area maximises the window it activates while the active one is maximised: both
        // are maximised windows.
        auto bothMaximised = [&] {
            // Activates each window in turn and reads its state while it is the active one. It
            // leaves the right document active, and the check that the right document goes first
            // in the pair depends on that.
            dispatcher.WindowHost().ActivateWindow(left);
            QApplication::processEvents();
            const bool leftMaximised = PairWindowOf(left)->isMaximized();
            dispatcher.WindowHost().ActivateWindow(right);
            QApplication::processEvents();
            return leftMaximised && PairWindowOf(right)->isMaximized();
        };
        dispatcher.WindowHost().ActivateWindow(left);
        // Only the left window is maximised by hand; the right one takes the state over when
        // bothMaximised activates it.
        PairWindowOf(left)->showMaximized();
        ASSERT_TRUE(bothMaximised());
        // The options are global, so each one the pair depends on is set here instead of relying
        // on its default.
        Options().Internal.InternalFlags &= ~0x80000u; // left and right
        Options().Internal.InternalFlags |= 0x1000u;   // synchronised scrolling
        Options().Internal.SideBySide_Zoom = 100;
        Options().Internal.SideBySide_ZoomKind = 0;

        ASSERT_TRUE(manager.Execute(cmViewSideBySide));
        QApplication::processEvents();
        ASSERT_TRUE(dispatcher.State & dsSideBySide);
        TDoc& first = *dispatcher.SideBySideLeft();
        TDoc& second = *dispatcher.SideBySideRight();
        EXPECT_EQ(&first, &right) << "the command document (the active one) goes first";
        const QSize area = form.DocumentArea->viewport()->size();
        // The halves are measured on the viewport less 4 pixels each way, and the division drops
        // an odd pixel: a viewport 801 wide gives w = 797 and two windows of 398, the second
        // starting at 398.
        const int32_t w = area.width() - 4, h = area.height() - 4;
        QMdiSubWindow* one = PairWindowOf(first);
        QMdiSubWindow* two = PairWindowOf(second);
        EXPECT_FALSE(one->isMaximized());
        EXPECT_FALSE(two->isMaximized());
        EXPECT_EQ(one->geometry(), QRect(0, 0, w / 2, h));
        EXPECT_EQ(two->geometry(), QRect(w / 2, 0, w / 2, h));
        EXPECT_EQ(first.Zoom, 100);
        EXPECT_EQ(second.Zoom, 100);

        // Scrolling one view scrolls the other along.
        auto* form1 = TDocAreaHost::FormOf(first);
        ASSERT_NE(form1, nullptr);
        form1->ScrollView(0, 300);
        QApplication::processEvents();
        // This has to be checked as well as the equality below, since two views that had both
        // stayed at 0 would also be equal.
        EXPECT_GT(first.ScrollPos[1], 0);
        EXPECT_EQ(second.ScrollPos[1], first.ScrollPos[1]);

        ASSERT_TRUE(manager.Execute(cmViewSideBySide)); // "Close Side by Side" now
        QApplication::processEvents();
        EXPECT_FALSE(dispatcher.State & dsSideBySide);
        // The active document is checked before bothMaximised is called again, because that call
        // activates windows itself and would hide a wrong result.
        EXPECT_EQ(GetActiveDocument(), &right) << "the active document stays active";
        EXPECT_TRUE(PairWindowOf(right)->isMaximized());
        EXPECT_TRUE(bothMaximised());
        EXPECT_EQ(left.Zoom, 130);
        EXPECT_EQ(right.Zoom, 70);
    };
    // The order of the files matters: the hook takes document 0 as the left one and document 1 as
    // the right one.
    const std::vector<std::string> args{"-dss", File, Second};
    InitializeUtils(ExecutableFile(), args);
    EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
    EXPECT_TRUE(ran);
}

// Full Screen ends the pair and shows it again in the larger area, and again when it is left;
// a window of the pair minimised comes back into its half once the program is idle.
TEST_F(SideBySideGuiTest, FullScreenAndAMinimisedWindowKeepThePairInTheHalves) {
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        struct TCloseAtEnd {
            TMainForm& Form;
            ~TCloseAtEnd() {
                // An assertion may fail between the two full screen commands, so full screen is
                // left first. Command 7000 switches it both ways.
                if (Form.isFullScreen()) GetCommandManager().Execute(7000);
                QTimer::singleShot(0, &Form, [form = &Form] { form->close(); });
            }
        } closeAtEnd{form};
        form.resize(640, 480);
        QApplication::processEvents();
        TDocDispatcher& dispatcher = *GetDocDispatcher();
        ASSERT_EQ(dispatcher.DocumentCount(), 2);
        Options().Internal.InternalFlags &= ~0x80000u; // left and right
        TCommandManager& manager = GetCommandManager();
        ASSERT_TRUE(manager.Execute(cmViewSideBySide));
        QApplication::processEvents();
        ASSERT_TRUE(dispatcher.State & dsSideBySide);
        // Kept as pointers so that, after the pair was ended and shown again, the test can tell
        // that the same documents stand on the same sides.
        TDoc* first = dispatcher.SideBySideLeft();
        TDoc* second = dispatcher.SideBySideRight();
        // Reads the viewport anew at each call, because the area has another size in full screen
        // and the halves must follow it.
        auto inHalves = [&] {
            const QSize area = form.DocumentArea->viewport()->size();
            const int32_t w = area.width() - 4, h = area.height() - 4;
            EXPECT_EQ(PairWindowOf(*first)->geometry(), QRect(0, 0, w / 2, h));
            EXPECT_EQ(PairWindowOf(*second)->geometry(), QRect(w / 2, 0, w / 2, h));
            EXPECT_FALSE(PairWindowOf(*first)->isMinimized());
            EXPECT_FALSE(PairWindowOf(*second)->isMinimized());
        };
        const QSize before = form.DocumentArea->viewport()->size();

        ASSERT_TRUE(manager.Execute(7000));
        // Several rounds are run because handling one event can post further ones, and the pair is
        // shown again only after the window has changed its size.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(form.isFullScreen());
        ASSERT_TRUE(dispatcher.State & dsSideBySide) << "shown again in full screen";
        EXPECT_EQ(dispatcher.SideBySideLeft(), first);
        EXPECT_EQ(dispatcher.SideBySideRight(), second);
        EXPECT_NE(form.DocumentArea->viewport()->size(), before);
        inHalves();

        ASSERT_TRUE(manager.Execute(7000));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_FALSE(form.isFullScreen());
        ASSERT_TRUE(dispatcher.State & dsSideBySide);
        inHalves();

        PairWindowOf(*second)->showMinimized();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(dispatcher.State & dsSideBySide);
        inHalves();
        ASSERT_TRUE(manager.Execute(cmViewSideBySide));
        QApplication::processEvents();
        EXPECT_FALSE(dispatcher.State & dsSideBySide);
    };
    const std::vector<std::string> args{"-dss", File, Second};
    InitializeUtils(ExecutableFile(), args);
    EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vel
