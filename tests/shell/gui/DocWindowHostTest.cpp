// Documents opened through the dispatcher show in windows of the document area: opened from
// a file, cascaded, activated, zoomed through the zoom-step command, and freed with their
// documents.

#include "shell/gui/DocWindowHost.h"
#include "shell/gui/WindowCommands.h"

#include "shell/RulerCommands.h"
#include "shell/ViewCommands.h"

#include "core/CharTables.h"
#include "core/Settings.h"
#include "docwindow/Ruler.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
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
#include <QStyleHints>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace vel {
namespace {

// A copy of its own in a folder of this process: test programs run side by side, and a file
// that another process holds open would make the open ask whether to open a copy.
std::string FixtureCopy(const std::string& name = "three-pages.rtf") {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("docwindowhost-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / name;
    if (!std::filesystem::exists(copy))
        std::filesystem::copy_file(std::filesystem::path(VELMORAN_TEST_DATA "/docwindow") / name,
                                   copy);
    return copy.string();
}

// The caret as the screen shows it: the pixels where the view differs from its painted pages.
struct TShownCaret {
    QRect Bounds;
    int32_t Widest = 0; // the most caret pixels in one row
};

TShownCaret ShownCaret(TDocForm& form) {
    const QImage shown = form.View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& pages = form.ViewImage();
    TShownCaret caret;
    for (int32_t y = 0; y < std::min(shown.height(), pages.height()); ++y) {
        int32_t row = 0;
        for (int32_t x = 0; x < std::min(shown.width(), pages.width()); ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (pages.pixel(x, y) & 0xFFFFFF)) {
                caret.Bounds |= QRect(x, y, 1, 1);
                ++row;
            }
        caret.Widest = std::max(caret.Widest, row);
    }
    return caret;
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

    DocWindowHostTest() : saved_(Options()), flashTime_(QApplication::cursorFlashTime()) {
        // A caret that does not blink stands lit whenever the tests look at it.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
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
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }
    TDocDispatcher& D() { return *GetDocDispatcher(); }

    // Opens the fixture in a focused window with the caret at the offset of paragraph 0.
    TDocForm* OpenWithCaretAt(const std::string& name, int32_t offset) {
        if (!D().OpenPath(FixtureCopy(name))) return nullptr;
        TDoc* doc = D().GetDocument(D().DocumentCount() - 1);
        TDocForm* form = TDocAreaHost::FormOf(*doc);
        area_.activateWindow();
        form->View()->setFocus();
        QApplication::processEvents();
        doc->SetCaret(0, offset);
        form->UpdateCaret();
        QApplication::processEvents();
        return form->HasFocus() ? form : nullptr;
    }

    TOptions saved_;
    int flashTime_;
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
    EXPECT_EQ(form->windowTitle().toStdString(), doc->FileName); // the whole path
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

// Showing or hiding the vertical ruler moves the view's origin and re-centres the page: the
// caret stays on its character.
TEST_F(DocWindowHostTest, TheCaretStaysOnItsTextWhenTheVerticalRulerComesAndGoes) {
    Options().NormalView.VerRuler = false;
    TDocForm* form = OpenWithCaretAt("three-pages.rtf", 6);
    ASSERT_NE(form, nullptr);
    TDoc& doc = *form->FDoc;
    // The caret's place on its page, as the screen shows it.
    const auto caretOnPage = [&] {
        const QRect caret = ShownCaret(*form).Bounds;
        const gdi::TRect page = doc.GetPageRect(0);
        return caret.topLeft() - QPoint(page.Left - doc.ScrollPos[0], page.Top - doc.ScrollPos[1]);
    };
    const QPoint before = caretOnPage();
    for (const bool shown : {true, false}) {
        ToggleRuler(VerticalRulerCommand);
        QApplication::processEvents();
        ASSERT_EQ(form->VerRuler->isVisible(), shown);
        EXPECT_EQ(caretOnPage(), before) << (shown ? "ruler shown" : "ruler hidden");
    }
}

// Zooming keeps the page in view: the view shows the same place of the same page.
TEST_F(DocWindowHostTest, ZoomingKeepsThePageInView) {
    TDocForm* form = OpenWithCaretAt("three-pages.rtf", 0);
    ASSERT_NE(form, nullptr);
    TDoc& doc = *form->FDoc;
    doc.Paginate(0, 2);
    doc.ArrangePages();
    ASSERT_GE(doc.Pages.size(), 3u);
    doc.ScrollTo(doc.ScrollPos[0], doc.GetPageRect(1).Top);
    ASSERT_EQ(doc.GetCurrentPage(), 1);
    for (const int32_t percent : {200, 100}) {
        SCOPED_TRACE(percent);
        TZoomParam zoom;
        zoom.Percent = percent;
        ApplyZoom(doc, zoom);
        EXPECT_EQ(doc.GetCurrentPage(), 1);
        EXPECT_LE(std::abs(doc.ScrollPos[1] - doc.GetPageRect(1).Top), 1);
    }
}

// The caret is a line one or two pixels wide, slanted in slanted text, and takes the height
// of the zoomed text; zooming back gives the first caret back.
TEST_F(DocWindowHostTest, TheCaretIsAThinLineSizedForTheZoom) {
    // "Upright words then bold slanted words and more": 3 is upright, 24 bold and slanted.
    for (const int32_t offset : {3, 24}) {
        SCOPED_TRACE(offset);
        TDocForm* form = OpenWithCaretAt("slanted.rtf", offset);
        ASSERT_NE(form, nullptr);
        TDoc& doc = *form->FDoc;
        const TShownCaret first = ShownCaret(*form);
        ASSERT_FALSE(first.Bounds.isEmpty());
        EXPECT_LE(first.Widest, 2);
        TZoomParam zoom;
        zoom.Percent = 200;
        ApplyZoom(doc, zoom);
        const TShownCaret zoomed = ShownCaret(*form);
        EXPECT_LE(zoomed.Widest, 2);
        // Twice as tall, give or take the fonts' rounding at each size.
        EXPECT_GE(zoomed.Bounds.height(), first.Bounds.height() * 7 / 4);
        EXPECT_LE(zoomed.Bounds.height(), first.Bounds.height() * 9 / 4);
        zoom.Percent = 100;
        ApplyZoom(doc, zoom);
        const TShownCaret back = ShownCaret(*form);
        EXPECT_EQ(back.Bounds.size(), first.Bounds.size());
        EXPECT_EQ(back.Widest, first.Widest);
        D().CloseDocument(&doc, true);
    }
}

// Window > Tile with three documents: every window's rulers show their page, the inactive
// windows' as much as the active one's.
TEST_F(DocWindowHostTest, TiledWindowsAllShowTheirRulers) {
    Options().NormalView.Ruler = Options().NormalView.VerRuler = true;
    Options().NewDocMaximize = true;
    std::vector<TDocForm*> forms;
    for (const char* name : {"three-pages.rtf", "slanted.rtf", "header.rtf"}) {
        ASSERT_TRUE(D().OpenPath(FixtureCopy(name)));
        forms.push_back(TDocAreaHost::FormOf(*D().GetDocument(D().DocumentCount() - 1)));
    }
    QApplication::processEvents();
    for (TDocForm* form : forms) {
        form->Ruler->repaint();
        form->VerRuler->repaint();
    }
    TCommandManager manager;
    RegisterWindowCommands(manager, area_, area_);
    manager.Execute(90040); // side by side
    QApplication::processEvents();
    for (TDocForm* form : forms) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        TDoc& doc = *form->FDoc;
        ASSERT_TRUE(form->Ruler->isVisible() && form->VerRuler->isVisible());
        // The page's band on each ruler stands where the page shows in the view.
        const gdi::TRect page = doc.GetPageRect(doc.Caret.Page);
        form->Ruler->grab();
        form->VerRuler->grab();
        EXPECT_EQ(form->Ruler->Control().Geometry.Band.Left,
                  form->GetViewRect().Left + page.Left - doc.ScrollPos[0]);
        EXPECT_EQ(form->Ruler->Control().Geometry.Band.Width(), page.Width());
        // A blank ruler is one colour; one over its page shows margins and a scale.
        for (TRulerControl* ruler : {form->Ruler, form->VerRuler}) {
            const QImage shot = ruler->grab().toImage();
            std::set<QRgb> colours;
            for (int32_t y = 0; y < shot.height(); ++y)
                for (int32_t x = 0; x < shot.width(); ++x)
                    colours.insert(shot.pixel(x, y));
            EXPECT_GE(colours.size(), 3u) << ruler->objectName().toStdString();
        }
    }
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

// Draft (Wrap to Window) breaks the lines at the window's width, whatever width the window had
// when its document opened and however Window > Tile sizes it: the view shows what the same
// view mode chosen afresh shows, not the width of a window being made (a strip of each line)
// nor that of its size before.
TEST_F(DocWindowHostTest, WrapToWindowFollowsTheTiledWindowsWidth) {
    constexpr int32_t kWrapToWindow = 2;
    std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\n";
    for (int32_t i = 0; i < 12; ++i)
        text += "\\pard Line " + std::to_string(i) +
                " has enough words to run across most of a wide window and wrap in a narrow "
                "one.\\par\n";
    text += "}";
    const std::filesystem::path path =
        std::filesystem::path(FixtureCopy()).parent_path() / "wide.rtf";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    Options().NewDocViewMode = kWrapToWindow;
    Options().NewDocMaximize = true;
    area_.resize(1000, 600);
    ASSERT_TRUE(D().OpenPath(path.string()));
    ASSERT_TRUE(D().NewDocument(std::string(), 0, 0));
    TDoc& doc = *D().GetDocument(0);
    ASSERT_EQ(doc.ViewMode, kWrapToWindow);
    TDocForm& form = *TDocAreaHost::FormOf(doc);
    TCommandManager manager;
    RegisterWindowCommands(manager, area_, area_);
    const auto painted = [&form] {
        form.Invalidate(nullptr);
        form.View()->repaint();
        return form.ViewImage().copy();
    };
    for (const int32_t command : {90020, 90040}) { // tile horizontally, then side by side
        SCOPED_TRACE(command);
        manager.Execute(command);
        QApplication::processEvents();
        const QImage shown = painted();
        doc.SetViewMode(1);
        doc.SetViewMode(kWrapToWindow);
        QApplication::processEvents();
        EXPECT_TRUE(painted() == shown);
    }
}

} // namespace
} // namespace vel
