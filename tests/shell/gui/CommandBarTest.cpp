// One command bar on its own (Qt's offscreen platform): where its items go for a width, what
// goes to its overflow bar, and when the overflow window opens and closes, with the ticks
// given by the test.

#include "shell/gui/CommandBar.h"

#include "shell/ToolbarSettings.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

namespace vel {
namespace {

// Plain buttons: at 24-pixel glyphs and compact spacing each takes 34 pixels with its gaps,
// and the next starts 32 pixels on.
const std::vector<int32_t> ThreeButtons = {12140, 12170, 12180};

class CommandBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetToolbarMetrics(1, 1);
        active_ = TCommandBar::ApplicationActive();
        TCommandBar::ApplicationActive() = [] { return true; };
    }
    void TearDown() override { TCommandBar::ApplicationActive() = active_; }
    std::function<bool()> active_;
    QWidget window;
};

TEST_F(CommandBarTest, AnItemFitsOnlyBelowTheWidthLimit) {
    TCommandBar bar(&window);
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 2, 100);
    EXPECT_EQ(bar.RowsUsed, 1);
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 2, 99); // 65 + 34 is not below 99
    EXPECT_EQ(bar.RowsUsed, 2);
    EXPECT_EQ(bar.FindControl(12180)->y(), bar.FindControl(12140)->y() + 32);
    // A split button takes its arrow part beside it.
    bar.BuildButtons({100, 12140}, 0, 0, 0, 1, 500);
    EXPECT_EQ(bar.FindControl(12140)->x(), 1 + 2 + 30 + 11 + 2);
}

TEST_F(CommandBarTest, AOneRowBarNeverWrapsAndTheRestGoesToTheOverflow) {
    TCommandBar help(&window);
    help.BuildButtons(ThreeButtons, 0, 0, TOOLBAR_HELP, 1, 40);
    EXPECT_EQ(help.RowsUsed, 1);
    EXPECT_NE(help.FindControl(12180), nullptr);

    TCommandBar bar(&window);
    bar.HasOverflow = true;
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 99);
    EXPECT_EQ(bar.FindControl(12180), nullptr);
    ASSERT_NE(bar.OverflowBar(), nullptr);
    EXPECT_NE(bar.OverflowBar()->FindControl(12180), nullptr);
    // Wide enough again: the overflow bar is emptied.
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 500);
    EXPECT_EQ(bar.OverflowBar()->FindControl(12180), nullptr);
}

TEST_F(CommandBarTest, TheOverflowOpensAfterARestAndClosesAfterTheLeave) {
    TCommandBar bar(&window);
    bar.HasOverflow = true;
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 99);
    window.show();
    EXPECT_FALSE(bar.TimerRunning()); // an idle bar never wakes the program
    bar.PollHover(1000, true, false);
    bar.PollHover(1500, true, false);
    EXPECT_FALSE(bar.OverflowOpen);
    bar.PollHover(1501, true, false);
    EXPECT_TRUE(bar.OverflowOpen);
    bar.PollHover(1600, false, true); // over the overflow window
    bar.PollHover(2000, false, false);
    bar.PollHover(2200, false, false);
    EXPECT_TRUE(bar.OverflowOpen);
    bar.PollHover(2201, false, false);
    EXPECT_FALSE(bar.OverflowOpen);
    EXPECT_FALSE(bar.TimerRunning());
}

TEST_F(CommandBarTest, AFontBoxShowsTheStartOfALongName) {
    TCommandBar bar(&window);
    bar.BuildButtons({FONT_COMBO}, 0, 0, 2, 1, 200);
    auto* font = dynamic_cast<TCommandBarComboBox*>(bar.FindControl(FONT_COMBO));
    ASSERT_NE(font, nullptr);
    font->resize(60, font->height()); // far narrower than the name
    window.show();
    TBarFacts facts;
    facts.FontName = "DejaVu Sans Condensed Bold Oblique";
    bar.UpdateButtons(facts);
    QLineEdit& edit = *font->lineEdit();
    EXPECT_EQ(edit.text().toStdString(), facts.FontName);
    EXPECT_EQ(edit.cursorPosition(), 0);
    // The first letters are in view: the caret at the start sits at the box's left.
    EXPECT_LT(edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10);
}

} // namespace
} // namespace vel
