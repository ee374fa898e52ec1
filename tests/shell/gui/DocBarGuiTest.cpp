// The document bar in a real main window on the offscreen platform, with two documents open:
// a click on a button activates its document, a button dragged along the bar changes the
// order, and a button dragged off the bar closes its document after the usual question.

#include "core/Settings.h"
#include "docwindow/gui/DocBar.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarSettings.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"
#include "ui/gui/FileDialogs.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace vel {
namespace {

using namespace vel::test;

constexpr const char* kBarFirstRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}first\\par}\n";
constexpr const char* kBarSecondRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}second\\par}\n";

class DocBarGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("first.rtf", kBarFirstRtf);
        Second = Home.Root + "second.rtf";
        WriteFileAtomic(Second, kBarSecondRtf);
    }
    void RunWith(const std::function<void(TMainForm&, TDocBar&)>& body) {
        bool ran = false;
        Setup.BeforeMainLoop = [&](TMainForm& form) {
            ran = true;
            Options().View.DocBar = true;
            Options().View.DocBarAlign = dbpTop;
            Options().View.DocBarRows = 1;
            form.UpdateDocBar();
            QApplication::processEvents();
            TDocBar* bar = form.DocumentBar();
            ASSERT_NE(bar, nullptr);
            ASSERT_FALSE(bar->isHidden()) << "two documents show the bar";
            ASSERT_EQ(bar->ButtonCount(), 2);
            body(form, *bar);
            QTimer::singleShot(0, &form, [&form] { form.close(); });
        };
        const std::vector<std::string> args{"-dss", File, Second};
        InitializeUtils(ExecutableFile(), args);
        EXPECT_EQ(RunProgram(*qApp, args, Setup), 0);
        EXPECT_TRUE(ran);
    }
    static void Mouse(QWidget& w, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                      Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    }
    // Presses the button, moves the mouse in steps to `to` (in the bar's coordinates) and
    // lets go there.
    static void DragButton(TDocBar& bar, int32_t index, const QPoint& to) {
        TDocBarButton& button = *bar.Button(index);
        const QPoint from = button.rect().center();
        const QPoint target = button.mapFrom(&bar, to);
        Mouse(button, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            Mouse(button, QEvent::MouseMove, from + (target - from) * step / 4, Qt::NoButton,
                  Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    static std::string Names(TDocBar& bar) {
        std::string out;
        for (int32_t i = 0; i < bar.ButtonCount(); ++i)
            out += (i ? "|" : "") + bar.Button(i)->DisplayName().toStdString();
        return out;
    }

    // Drags the first button, its document modified, off the bar and answers the question.
    void DragOffAnswering(uint16_t answer, int32_t documentsLeft) {
        Box.Answers = {answer};
        RunWith([&](TMainForm&, TDocBar& bar) {
            Options().View.ViewFlags &= static_cast<uint16_t>(~0x100u);
            TDoc* first = bar.Button(0)->Document();
            first->SetModified(true);
            DragButton(bar, 0, QPoint(bar.width() / 2, bar.height() + 60));
            QApplication::processEvents();
            ASSERT_EQ(Box.Asked.size(), 1u) << "the unsaved-changes question";
            EXPECT_NE(Box.Asked[0].Text.find("has been modified"), std::string::npos);
            EXPECT_EQ(GetDocDispatcher()->DocumentCount(), documentsLeft);
            EXPECT_EQ(GetDocDispatcher()->HasDocument(first), documentsLeft == 2);
            if (documentsLeft == 2) {
                first->SetModified(false); // closing the program asks nothing
            } else {
                EXPECT_EQ(bar.ButtonCount(), 1);
                // The bar stays for the document left (it is not hidden for one here).
                EXPECT_TRUE(bar.isVisible());
            }
        });
    }

    std::string Second;
};

TEST_F(DocBarGuiTest, AClickOnAButtonActivatesItsDocument) {
    RunWith([&](TMainForm&, TDocBar& bar) {
        EXPECT_EQ(Names(bar), "first|second");
        const int32_t active = bar.IndexOfDocument(GetActiveDocument());
        ASSERT_NE(active, -1);
        EXPECT_TRUE(bar.Button(active)->isChecked());
        const int32_t other = 1 - active;
        TDocBarButton& button = *bar.Button(other);
        ASSERT_TRUE(button.isVisible());
        const QPoint at = button.rect().center();
        Mouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(GetActiveDocument(), bar.Button(other)->Document());
        EXPECT_TRUE(bar.Button(other)->isChecked());
        EXPECT_FALSE(bar.Button(active)->isChecked());
    });
}

TEST_F(DocBarGuiTest, ADocumentSavedUnderANewNameIsNamedSoOnItsButton) {
    RunWith([&](TMainForm& form, TDocBar& bar) {
        ASSERT_TRUE(GetCommandManager().Execute(100)) << "File > New";
        TDoc* doc = GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        QApplication::processEvents();
        ASSERT_EQ(bar.ButtonCount(), 3);
        const std::string untitled =
            std::filesystem::path(doc->FileName).stem().string(); // as "Doc01"
        EXPECT_EQ(bar.Button(bar.IndexOfDocument(doc))->DisplayName().toStdString(), untitled);

        const std::string file = Home.Root + "minutes.rtf";
        form.SaveAsDlg.OnShow = [file](TOpenDialog* shown) {
            QFileDialog* box = shown->Dialog();
            ASSERT_NE(box, nullptr);
            box->setDirectory(QString::fromStdString(std::filesystem::path(file).parent_path()));
            box->selectFile(QString::fromStdString(std::filesystem::path(file).filename()));
            QMetaObject::invokeMethod(box, "accept", Qt::DirectConnection);
        };
        ASSERT_TRUE(GetCommandManager().Execute(200)) << "File > Save As";
        form.SaveAsDlg.OnShow = nullptr;
        ASSERT_EQ(doc->FileName, file);
        QApplication::processEvents();
        const int32_t index = bar.IndexOfDocument(doc);
        ASSERT_NE(index, -1);
        EXPECT_EQ(bar.Button(index)->DisplayName().toStdString(), "minutes");
        EXPECT_EQ(bar.Button(index)->toolTip().toStdString(), file);
        EXPECT_EQ(bar.Button(index)->text().toStdString(), "minutes");
    });
}

TEST_F(DocBarGuiTest, ADocumentActivatedElsewhereIsMarkedOnTheBar) {
    RunWith([&](TMainForm&, TDocBar& bar) {
        const int32_t active = bar.IndexOfDocument(GetActiveDocument());
        ASSERT_NE(active, -1);
        const int32_t other = 1 - active;
        // As the Window menu does, past the bar.
        GetDocDispatcher()->WindowHost().ActivateWindow(*bar.Button(other)->Document());
        QApplication::processEvents();
        ASSERT_EQ(GetActiveDocument(), bar.Button(other)->Document());
        EXPECT_TRUE(bar.Button(other)->isChecked());
        EXPECT_FALSE(bar.Button(active)->isChecked());
    });
}

TEST_F(DocBarGuiTest, AButtonDraggedAlongTheBarReorders) {
    RunWith([&](TMainForm&, TDocBar& bar) {
        // Onto the place right after itself: nothing moves.
        DragButton(bar, 0, bar.Button(1)->geometry().topLeft() + QPoint(2, 5));
        EXPECT_EQ(Names(bar), "first|second");
        // Past the second button's middle: the first goes to the end, and stays there when
        // the bar is made again.
        DragButton(bar, 0, bar.Button(1)->geometry().topRight() + QPoint(-3, 5));
        EXPECT_EQ(Names(bar), "second|first");
        bar.Rebuild();
        EXPECT_EQ(Names(bar), "second|first");
        EXPECT_EQ(GetDocDispatcher()->DocumentCount(), 2) << "nothing was closed";
        // The open list moved with it: the Window menu's first item and Ctrl+Tab follow.
        TDoc* firstOnBar = bar.Button(0)->Document();
        EXPECT_EQ(GetDocDispatcher()->GetDocument(0), firstOnBar);
        GetDocDispatcher()->WindowHost().ActivateWindow(*bar.Button(1)->Document());
        ASSERT_TRUE(GetCommandManager().Execute(90105));
        EXPECT_EQ(GetActiveDocument(), firstOnBar);
    });
}

// The position commands put the bar on each side of the documents, with its buttons in a row
// or a column; the Document Bar command hides it.
TEST_F(DocBarGuiTest, ThePositionCommandsPlaceTheBarAroundTheDocuments) {
    RunWith([&](TMainForm& form, TDocBar& bar) {
        QWidget& area = *form.DocumentArea;
        // The second document stays the active one wherever the bar goes.
        TDoc* secondDoc = bar.Button(1)->Document();
        GetDocDispatcher()->WindowHost().ActivateWindow(*secondDoc);
        QApplication::processEvents();
        ASSERT_EQ(GetActiveDocument(), secondDoc);
        const struct {
            int32_t Command;
            const char* Side;
            bool Column;
        } cases[] = {{6123, "left", true},
                     {6122, "bottom", false},
                     {6124, "right", true},
                     {6121, "top", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Side);
            ASSERT_TRUE(GetCommandManager().Execute(c.Command));
            QApplication::processEvents();
            ASSERT_TRUE(bar.isVisible());
            const QRect b = bar.geometry(), a = area.geometry();
            const std::string side = c.Side;
            const bool placed = side == "left"    ? b.right() <= a.left()
                                : side == "right" ? b.left() >= a.right()
                                : side == "top"   ? b.bottom() <= a.top()
                                                  : b.top() >= a.bottom();
            EXPECT_TRUE(placed) << "bar " << b.x() << "," << b.y() << " area " << a.x() << ","
                                << a.y();
            ASSERT_EQ(bar.ButtonCount(), 2);
            const QRect first = bar.Button(0)->geometry(), second = bar.Button(1)->geometry();
            EXPECT_TRUE(c.Column ? second.y() > first.y() : second.x() > first.x());
            EXPECT_EQ(GetActiveDocument(), secondDoc);
            EXPECT_TRUE(bar.Button(1)->isChecked());
        }
        ASSERT_TRUE(GetCommandManager().Execute(6100));
        QApplication::processEvents();
        EXPECT_TRUE(bar.isHidden());
        EXPECT_FALSE(Options().View.DocBar);
    });
}

// Embedded in the tool band the bar covers the document bar's slot; a slot too narrow for
// both buttons leaves the second to the overflow bar, whose button activates its document.
TEST_F(DocBarGuiTest, EmbeddedInTheToolBandTheButtonsThatDoNotFitGoToTheOverflowBar) {
    InstallToolbarManager(); // the band's bars and their settings
    RunWith([&](TMainForm& form, TDocBar& bar) {
        ASSERT_NE(GetToolbarManager(), nullptr);
        GetToolbarManager()->GetActiveSettings().CommandRows = 1; // one row of buttons
        ASSERT_TRUE(GetCommandManager().Execute(6120));
        form.UpdateUI();
        QApplication::processEvents();
        auto* band = static_cast<TCommandBarBand*>(form.Band);
        QWidget* slot = band->Bars[TOOLBAR_DOCUMENT_BAR];
        ASSERT_EQ(bar.parentWidget(), band);
        ASSERT_EQ(bar.Position(), dbpEmbedded);
        // The band scrolls to its last bar, the document bar.
        band->FirstIndex = TOOLBAR_DOCUMENT_BAR;
        band->Arrange();
        ASSERT_TRUE(slot->isVisible()) << "the band shows the document bar's slot";
        slot->resize(250, slot->height());
        bar.Rebuild();
        EXPECT_EQ(bar.geometry(), slot->geometry().adjusted(3, 3, -3, -3));
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(Names(bar), "first|second") << "two columns of 120 pixels";

        slot->resize(200, slot->height());
        bar.Rebuild();
        ASSERT_EQ(bar.ButtonCount(), 1);
        TDocBar* overflow = bar.OverflowBar();
        ASSERT_NE(overflow, nullptr);
        ASSERT_EQ(overflow->ButtonCount(), 1);
        EXPECT_EQ(overflow->Button(0)->DisplayName(), "second");
        EXPECT_TRUE(overflow->MoreButton()->isHidden()) << "every document has a button";
        bar.OpenOverflow();
        ASSERT_TRUE(bar.OverflowOpen());
        TDocBarButton& button = *overflow->Button(0);
        TDoc* second = button.Document();
        ASSERT_TRUE(button.isVisible());
        Mouse(button, QEvent::MouseButtonPress, button.rect().center(), Qt::LeftButton,
              Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, button.rect().center(), Qt::LeftButton,
              Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(GetActiveDocument(), second);

        // Back to the top: the bar leaves the band and its overflow closes.
        ASSERT_TRUE(GetCommandManager().Execute(6121));
        QApplication::processEvents();
        EXPECT_NE(bar.parentWidget(), band);
        EXPECT_FALSE(bar.OverflowOpen());
        EXPECT_EQ(bar.ButtonCount(), 2);
    });
}

// Embedded with room for one button, the second document's button is in the overflow bar:
// dragged onto the bar it goes before the first, and the first, dragged back past the
// overflow button's middle, returns behind it. The open list follows both drags.
TEST_F(DocBarGuiTest, AButtonDraggedBetweenTheBarAndItsOverflowBarReordersAcrossBoth) {
    InstallToolbarManager();
    RunWith([&](TMainForm& form, TDocBar& bar) {
        ASSERT_NE(GetToolbarManager(), nullptr);
        GetToolbarManager()->GetActiveSettings().CommandRows = 1;
        ASSERT_TRUE(GetCommandManager().Execute(6120));
        form.UpdateUI();
        QApplication::processEvents();
        auto* band = static_cast<TCommandBarBand*>(form.Band);
        QWidget* slot = band->Bars[TOOLBAR_DOCUMENT_BAR];
        band->FirstIndex = TOOLBAR_DOCUMENT_BAR;
        band->Arrange();
        ASSERT_TRUE(slot->isVisible());
        slot->resize(200, slot->height());
        bar.Rebuild();
        TDocBar* overflow = bar.OverflowBar();
        ASSERT_NE(overflow, nullptr);
        bar.OpenOverflow();
        ASSERT_TRUE(bar.OverflowOpen());
        ASSERT_EQ(Names(bar), "first");
        ASSERT_EQ(Names(*overflow), "second");
        // A point of one bar in the other's coordinates.
        auto across = [](QWidget& from, QWidget& to, const QPoint& at) {
            return to.mapFromGlobal(from.mapToGlobal(at));
        };

        DragButton(*overflow, 0,
                   across(bar, *overflow, bar.Button(0)->geometry().topLeft() + QPoint(2, 5)));
        EXPECT_EQ(Names(bar), "second");
        EXPECT_EQ(Names(*overflow), "first");
        EXPECT_EQ(GetDocDispatcher()->GetDocument(0), bar.Button(0)->Document());
        EXPECT_EQ(GetDocDispatcher()->DocumentCount(), 2) << "nothing was closed";

        ASSERT_TRUE(bar.OverflowOpen());
        DragButton(
            bar, 0,
            across(*overflow, bar, overflow->Button(0)->geometry().topRight() + QPoint(-3, 5)));
        EXPECT_EQ(Names(bar), "first");
        EXPECT_EQ(Names(*overflow), "second");
        EXPECT_EQ(GetDocDispatcher()->GetDocument(1), overflow->Button(0)->Document());
        EXPECT_EQ(GetDocDispatcher()->DocumentCount(), 2);
        ASSERT_TRUE(GetCommandManager().Execute(6121));
        QApplication::processEvents();
    });
}

TEST_F(DocBarGuiTest, AButtonDraggedOffTheBarClosesItsDocumentWhenTheUserSaysNo) {
    DragOffAnswering(mrNo, 1);
}

TEST_F(DocBarGuiTest, AButtonDraggedOffTheBarKeepsItsDocumentWhenTheUserCancels) {
    DragOffAnswering(mrCancel, 2);
}

} // namespace
} // namespace vel
