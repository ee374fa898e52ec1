// What the running program's windows do through the hooks its start-up supplies, tried on
// the offscreen platform: a view option or a new colour scheme shows in the document window
// at the next idle step, a changed hot key shows in the browse buttons' hints, the Quick
// Personalization demo puts the tool windows away, and Options OK gives an open symbols
// window the new favourite fonts.

#include "core/Settings.h"
#include "dialogs/OptionsEditor.h"
#include "dialogs/gui/FindReplaceForm.h"
#include "dialogs/gui/GoToForm.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "panels/gui/InsertSymbol.h"
#include "shell/Command.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/HotKeysFrm.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vel {
namespace {

using namespace vel::test;

class ProgramHooksGuiTest : public TOpenDocumentProgramTest {
protected:
    void SetUp() override {
        PrepareProgram("hooks.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\n"
                                    "\\pard First line\\tab with a tab\\par\n"
                                    "\\pard Second paragraph\\par}\n");
        saved_ = Options();
    }
    void TearDown() override {
        FreeInsertSymbolForm();
        Options() = saved_;
        TInProcessProgramTest::TearDown();
    }
    // The posted first-run work ends the start-up; until then the idle work waits.
    static void FinishStartUp() {
        QApplication::processEvents();
        ASSERT_FALSE(StartupFlag);
    }
    // One idle step, then the paints it asked for.
    static void IdleStep(TMainForm& form) {
        form.Background().Idle.Run();
        QApplication::processEvents();
    }
    // What the document's window shows now.
    static QImage Shown(TDoc& doc) {
        QApplication::processEvents();
        return TDocAreaHost::FormOf(doc)->ViewImage().copy();
    }

private:
    TOptions saved_;
};

TEST_F(ProgramHooksGuiTest, ViewOptionsAndColourSchemesShowAtTheNextIdleStep) {
    RunWith([&](TMainForm& form, TDoc& doc) {
        FinishStartUp();
        Options().View.ViewFlags &= ~uint16_t{0x40 | 0x20 | 0x08}; // no marks, borders, gaps
        Options().NormalView.ScrollBars = 3;
        IdleStep(form);
        // A system colour change reads the scheme again: here its page colour changes too.
        const std::string colours = Options().Colors2;
        TColorScheme scheme;
        scheme.LoadFromHexText(colours);
        const int32_t page = scheme.Colors[crPageBackground];
        struct Case {
            const char* Name;
            std::function<void()> Change;
        } cases[] = {
            {"the \xC2\xB6 button (special symbols)", [] { GetCommandManager().Execute(6000); }},
            {"page margin borders", [] { GetCommandManager().Execute(6020); }},
            {"hide white space", [] { GetCommandManager().Execute(8110); }},
            {"vertical scroll bar", [] { GetCommandManager().Execute(6081); }},
            {"a system colour change",
             [&] {
                 scheme.Colors[crPageBackground] =
                     scheme.Colors[crPageBackground] == page ? 0x00C0FFFF : page;
                 Options().Colors2 = scheme.SaveToHexText();
                 QEvent change(QEvent::ApplicationPaletteChange);
                 QApplication::sendEvent(&form, &change);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            const QImage before = Shown(doc);
            c.Change();
            IdleStep(form);
            EXPECT_NE(Shown(doc), before) << "shown at once";
            c.Change(); // and back
            IdleStep(form);
            EXPECT_EQ(Shown(doc), before) << "gone at once";
        }
    });
}

TEST_F(ProgramHooksGuiTest, AChangedHotKeyShowsInTheBrowseButtonsHints) {
    RunWith([&](TMainForm&, TDoc& doc) {
        TDocForm* window = TDocAreaHost::FormOf(doc);
        ASSERT_NE(window, nullptr);
        const int32_t key = int32_t{VK_F1 + 11} << 8 | hkCtrl | hkAlt; // Ctrl+Alt+F12
        const std::string keyText = HotKeyCodeToText(key);
        ASSERT_FALSE(keyText.empty());
        EXPECT_EQ(window->NavNextBtn->toolTip().toStdString().find(keyText), std::string::npos);
        AnswerNextModal<THotKeysFrm>([key](THotKeysFrm& dialog) {
            GetHotKeyManager()->StoreOverride(BrowseNextCommand, {key});
            dialog.SetModalResult(1);
        });
        ASSERT_TRUE(GetCommandManager().Execute(642));
        EXPECT_NE(window->NavNextBtn->toolTip().toStdString().find(keyText), std::string::npos)
            << window->NavNextBtn->toolTip().toStdString();
        GetHotKeyManager()->DeleteOverride(BrowseNextCommand);
    });
}

TEST_F(ProgramHooksGuiTest, QuickPersonalizationPutsTheToolWindowsAway) {
    RunWith([&](TMainForm& form, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(3580)); // Symbols
        ASSERT_TRUE(GetCommandManager().Execute(3640)); // Find
        ASSERT_TRUE(GetCommandManager().Execute(4500)); // Go To
        ASSERT_TRUE(InsertSymbolFormMade() && FindReplaceForm() && GoToForm());
        const std::vector<QWidget*> tools = {&InsertSymbolForm(), FindReplaceForm(), GoToForm()};
        for (QWidget* tool : tools)
            EXPECT_TRUE(tool->isVisible()) << tool->windowTitle().toStdString();
        form.HideToolWindows();
        for (QWidget* tool : tools)
            EXPECT_FALSE(tool->isVisible()) << tool->windowTitle().toStdString();
    });
}

TEST_F(ProgramHooksGuiTest, OptionsOkGivesTheOpenSymbolsWindowTheNewFavouriteFonts) {
    RunWith([&](TMainForm&, TDoc&) {
        ASSERT_TRUE(GetCommandManager().Execute(3580));
        QComboBox& fonts = *InsertSymbolForm().FontCmbBx;
        ASSERT_GT(fonts.count(), 1);
        // The last font listed becomes the only favourite: the box lists it first.
        const std::string last = fonts.itemText(fonts.count() - 1).toStdString();
        ASSERT_NE(fonts.itemText(0).toStdString(), last);
        TOptionsEditor editor(Options());
        editor.FavoriteFonts = {last};
        editor.FavoritesChanged = true;
        editor.Apply();
        EXPECT_EQ(fonts.itemText(0).toStdString(), last);
    });
}

} // namespace
} // namespace vel
