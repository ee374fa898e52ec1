// Documents opened through the dispatcher show in windows of the document area: opened from
// a file, cascaded, activated, zoomed through the zoom-step command, and freed with their
// documents.

#include "shell/gui/DocWindowHost.h"

#include "shell/ViewCommands.h"

#include "core/CharTables.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace vel {
namespace {

// A copy of its own in a folder of this process: test programs run side by side, and a file
// that another process holds open would make the open ask whether to open a copy.
std::string FixtureCopy() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("docwindowhost-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / "three-pages.rtf";
    if (!std::filesystem::exists(copy))
        std::filesystem::copy_file(VELMORAN_TEST_DATA "/docwindow/three-pages.rtf", copy);
    return copy.string();
}

class DocWindowHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineUnitInit(0x0409);
        InstallStyleManager();
        CreateSharedManagers();
        InstallRtfReader();
    }
    static void TearDownTestSuite() { FreeSharedManagers(); }

    DocWindowHostTest() : saved_(Options()) {
        OptionsHolder().SetDefaults(Options());
        Options().NewDocMaximize = false;
        SetMessageBoxService(&box_);
        area_.resize(700, 520);
        area_.show();
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        InstallDocWindowHost(*GetDocDispatcher(), area_);
    }
    ~DocWindowHostTest() override {
        SetDocDispatcher(nullptr);
        SetActiveDocument(nullptr);
        SetMessageBoxService(nullptr);
        Options() = saved_;
    }
    TDocDispatcher& D() { return *GetDocDispatcher(); }

    TOptions saved_;
    test::TScratchHome home_;
    TRecordingMessageBox box_;
    QMdiArea area_;
};

TEST_F(DocWindowHostTest, OpenedFilesShowInCascadedWindows) {
    ASSERT_TRUE(D().OpenPath(FixtureCopy()));
    TDoc* doc = D().GetDocument(0);
    TDocForm* form = TDocAreaHost::FormOf(*doc);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(area_.subWindowList().size(), 1);
    QMdiSubWindow* first = area_.subWindowList().front();
    EXPECT_EQ(first->widget(), form);
    EXPECT_EQ(first->pos(), QPoint(6, 6));
    EXPECT_EQ(form->windowTitle(), "three-pages.rtf");
    EXPECT_EQ(GetActiveDocument(), doc);
    EXPECT_FALSE(doc->Flag(flHidden));
    QApplication::processEvents();
    form->View()->repaint();
    EXPECT_FALSE(form->ViewImage().isNull());
    EXPECT_GE(doc->Pages.size(), 1u);

    // A second window stands one step further right and down, and is the active one.
    ASSERT_TRUE(D().NewDocument(std::string(), 0, 0));
    TDoc* second = D().GetDocument(1);
    QMdiSubWindow* next = area_.subWindowList().back();
    EXPECT_GT(next->pos().x(), 6);
    EXPECT_EQ(next->pos().x(), next->pos().y());
    EXPECT_EQ(GetActiveDocument(), second);

    // Opening the first file again only brings its window forward.
    EXPECT_FALSE(D().OpenPath(FixtureCopy()));
    EXPECT_EQ(area_.activeSubWindow(), first);
    EXPECT_EQ(GetActiveDocument(), doc);
}

TEST_F(DocWindowHostTest, TheFirstDocumentShowsTheTopOfItsPage) {
    // At start-up the first window is made while the main window is still hidden and its
    // document area has next to no room; the view must not be scrolled to fit that.
    area_.hide();
    area_.resize(110, 40);
    Options().NewDocMaximize = true;
    ASSERT_TRUE(D().NewDocument(std::string(), 0, 0));
    TDoc* doc = D().GetDocument(0);
    TDocForm* form = TDocAreaHost::FormOf(*doc);
    ASSERT_NE(form, nullptr);
    area_.resize(900, 700);
    area_.show();
    QApplication::processEvents();
    EXPECT_EQ(doc->ScrollPos[0], 0);
    EXPECT_EQ(doc->ScrollPos[1], 0);
    // The bar's thumb stands at the top, sized by the view against the one page.
    const QScrollBar& bar = *form->VerScrlBar95;
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.pageStep(), form->FViewHeight);
    EXPECT_EQ(bar.maximum(), doc->ViewSize[1] - form->FViewHeight);
    EXPECT_EQ(doc->Caret.Par, 0);
    EXPECT_EQ(doc->Caret.Offset, 0);
}

TEST_F(DocWindowHostTest, ZoomStepCommandZoomsTheActiveWindow) {
    RegisterViewCommands(GetCommandManager());
    ASSERT_TRUE(D().OpenPath(FixtureCopy()));
    TDoc* doc = D().GetDocument(0);
    TDocForm* form = TDocAreaHost::FormOf(*doc);
    QApplication::processEvents();
    const int32_t width = doc->GetPageRect(0).Width();
    form->ZoomAtPoint(static_cast<int32_t>(0x80000000), 0, true, Qt::NoModifier);
    EXPECT_EQ(doc->Zoom, 125);
    EXPECT_EQ(doc->GetPageRect(0).Width(), width * 125 / 100);
    form->View()->repaint();
    EXPECT_EQ(form->ViewImage().width(), form->FViewWidth);
}

TEST_F(DocWindowHostTest, ClosingTheWindowClosesTheDocument) {
    ASSERT_TRUE(D().OpenPath(FixtureCopy()));
    TDoc* doc = D().GetDocument(0);
    QPointer<QMdiSubWindow> sub = area_.subWindowList().front();
    sub->close();
    EXPECT_EQ(D().DocumentCount(), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(GetActiveDocument(), nullptr);
    (void)doc;

    // Documents the dispatcher closes take their windows with them.
    ASSERT_TRUE(D().OpenPath(FixtureCopy()));
    ASSERT_EQ(area_.subWindowList().size(), 1);
    D().CloseDocument(D().GetDocument(0), true);
    EXPECT_TRUE(area_.subWindowList().isEmpty());
}

} // namespace
} // namespace vel
