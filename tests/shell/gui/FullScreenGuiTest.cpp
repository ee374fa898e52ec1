// Full Screen in the whole program on the offscreen platform: View > Full Screen takes away
// the toolbars, the Control Board, the document bar, the status bar, the rulers and the
// scroll bars, each unless the full-screen options keep it; Esc or the command again gives
// them back.

#include "core/Settings.h"
#include "docwindow/gui/DocBar.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/InProcessProgram.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

constexpr int32_t kFullScreen = 7000;

class FullScreenGuiTest : public TInProcessProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("first.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}first\\par}\n");
        Second = Home.Root + "second.rtf";
        WriteFileAtomic(Second, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}second\\par}\n");
        InstallToolbarManager(); // the band's bars and their settings
    }

    // Which of the window's elements show, in the order of the full-screen option's bits.
    static std::string Shown(TMainForm& form) {
        QApplication::processEvents();
        if (!GetActiveDocument()) return "no active document";
        auto* doc = static_cast<TDocForm*>(GetActiveDocument()->Window);
        const std::pair<const char*, const QWidget*> elements[] = {
            {"toolbars", form.Band},           {"ruler", doc->Ruler},
            {"scroll bar", doc->VerScrlBar95}, {"Control Board", form.ControlBoard},
            {"document bar", form.DocBar},     {"status bar", form.StatusBar},
        };
        std::string out;
        for (const auto& [name, widget] : elements)
            if (widget && !widget->isHidden()) out += std::string(out.empty() ? "" : ", ") + name;
        return out;
    }

    std::string Second;
};

TEST_F(FullScreenGuiTest, TheBarsGoUnlessKeptAndEscOrTheCommandBringsThemBack) {
    const std::string all = "toolbars, ruler, scroll bar, Control Board, document bar, status bar";
    const struct {
        const char* Name;
        uint8_t Kept; // the full-screen option
        const char* InFullScreen;
    } cases[] = {
        {"nothing kept", 0, ""},
        {"everything kept",
         (1 << fsToolbars) | (1 << fsRulers) | (1 << fsScrollBars) | (1 << fsControlBoard) |
             (1 << fsDocBar) | (1 << fsStatusBar),
         "toolbars, ruler, scroll bar, Control Board, document bar, status bar"},
        {"the rulers and the status bar kept", (1 << fsRulers) | (1 << fsStatusBar),
         "ruler, status bar"},
    };
    // Its assertions end this alone; the program closes all the same.
    auto check = [&](TMainForm& form) {
        TViewOptions& view = Options().View;
        view.Toolbars = 1;
        view.ControlBoard = true;
        view.DocBar = true;
        view.DocBarAlign = dbpTop;
        Options().NormalView.StatusBar = true;
        Options().NormalView.Ruler = true;
        ASSERT_NE(GetActiveDocument(), nullptr);
        form.UpdateDocBar();
        form.UpdateUI();
        TCommandManager& commands = GetCommandManager();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            view.FS_GUI = c.Kept;
            // The pointer rests in the middle of the screen, away from an auto-hidden band.
            QCursor::setPos(form.screen()->geometry().center());
            ASSERT_EQ(Shown(form), all);

            ASSERT_TRUE(commands.Execute(kFullScreen));
            EXPECT_TRUE(form.isFullScreen());
            EXPECT_TRUE(form.Flags.FullScreen);
            EXPECT_EQ(Shown(form), c.InFullScreen);
            if (&c == &cases[0]) {
                // Hidden toolbars come while the pointer is at their edge, below the menu.
                const QWidget* client = form.centralWidget();
                QCursor::setPos(client->mapToGlobal(QPoint(client->width() / 2, 2)));
                form.UpdateUI();
                EXPECT_EQ(Shown(form), "toolbars");
                QCursor::setPos(form.screen()->geometry().center());
                form.UpdateUI();
                EXPECT_EQ(Shown(form), "");
            }

            // Esc in the document leaves Full Screen the first time, the command after.
            if (&c == &cases[0]) {
                ASSERT_NE(GetActiveDocument(), nullptr);
                auto* doc = static_cast<TDocForm*>(GetActiveDocument()->Window);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(doc->View(), &press);
            } else {
                ASSERT_TRUE(commands.Execute(kFullScreen));
            }
            EXPECT_FALSE(form.isFullScreen());
            EXPECT_FALSE(form.Flags.FullScreen);
            EXPECT_EQ(Shown(form), all);
        }
    };
    bool ran = false;
    Setup.BeforeMainLoop = [&](TMainForm& form) {
        ran = true;
        check(form);
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };
    EXPECT_EQ(Run({"-dss", File, Second}), 0);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vel
