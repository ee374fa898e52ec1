// One command bar on its own (Qt's offscreen platform): where its items go for a width, what
// goes to its overflow bar, and when the overflow window opens and closes, with the ticks
// given by the test.

#include "shell/gui/CommandBar.h"

#include "docwindow/DocBar.h"
#include "docwindow/Ruler.h"
#include "shell/Command.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarSettings.h"
#include "shell/gui/CommandBarWindows.h"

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

TEST_F(CommandBarTest, ADraggedItemGoesBeforeOrAfterTheNearestControl) {
    TCommandBar bar(&window);
    bar.BuildButtons({12140, 100, 12170, -2}, 0, 0, 2, 2, 500); // an empty second row
    QWidget* first = bar.FindControl(12140);
    QWidget* split = bar.FindControl(100);
    QWidget* last = bar.FindControl(12170);
    ASSERT_TRUE(first && split && last);
    const int32_t y = first->geometry().center().y();
    struct Case {
        int32_t X;
        int32_t Target;
    } cases[] = {
        {first->x() + 2, 0},  // nearer the left edge: before it
        {first->x() + 25, 1}, // nearer the right edge: before the next one
        {split->x() + 25, 2}, // a split button's right half: after its arrow part
        {split->x() + 40, 2}, // on the arrow part: still the split button's
        {last->x() + 28, DROP_AT_END}, {490, DROP_AT_END}, // beyond everything in the row
    };
    for (const Case& c : cases)
        EXPECT_EQ(bar.FindDropPosition({c.X, y}).Target, c.Target) << c.X;
    // Right of the split button the mark stands past its arrow part.
    EXPECT_GT(bar.FindDropPosition({split->x() + 25, y}).MarkX, split->geometry().right() + 11);
    // The second row is empty; a point off the bar goes nowhere.
    EXPECT_EQ(bar.FindDropPosition({10, y + 32}).Target, DROP_AT_END);
    EXPECT_EQ(bar.FindDropPosition({10, -5}).Target, -1);
}

TEST_F(CommandBarTest, ColourBarsAndBrushFramesArePainted) {
    TCommandBar bar(&window);
    bar.BuildButtons({705, 12120}, 0, 0, 2, 1, 500);
    auto* color = dynamic_cast<TCommandBarButton*>(bar.FindControl(705));
    auto* bold = dynamic_cast<TCommandBarButton*>(bar.FindControl(12120));
    ASSERT_TRUE(color && bold);
    window.show();
    // The font colour (0x00BBGGRR) shows in a bar across the glyph's lower part: at 24-pixel
    // glyphs from x 2 to 22 and y 18 to 22 of the glyph, which sits 3 pixels in.
    color->BarColor = 0x0000FF;
    QImage face = color->grab().toImage();
    EXPECT_EQ(face.pixelColor(3 + 12, 3 + 20), QColor(255, 0, 0));
    // No colour: a checkerboard of white and light blue.
    color->BarColor = NO_COLOR_BAR;
    face = color->grab().toImage();
    EXPECT_EQ(face.pixelColor(3 + 2, 3 + 18), QColor(Qt::white));
    EXPECT_EQ(face.pixelColor(3 + 4, 3 + 18), QColor(200, 223, 247));
    // In Format Brush mode the brush's commands wear two red frames.
    EXPECT_NE(bold->grab().toImage().pixelColor(1, 1), QColor(Qt::red));
    bold->BrushFrame = true;
    face = bold->grab().toImage();
    EXPECT_EQ(face.pixelColor(0, 10), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(1, 10), QColor(Qt::red));
}

TEST_F(CommandBarTest, WindowConstantsFollowTheScreen) {
    ScaleToolbarMetrics(144);
    const TCommandBarWindowMetrics& m = CommandBarWindowMetrics();
    EXPECT_EQ(m.TooltipWidth, 450);
    EXPECT_EQ(m.TooltipMinWidth, 150);
    EXPECT_EQ(m.FontPreviewWidth, 345);
    EXPECT_EQ(m.FontPreviewHeight, 75);
    EXPECT_EQ(m.ScrollButtonSize, 36);
    // The rulers and the document bar among the bars follow too.
    EXPECT_EQ(RulerMetrics().VerBandWidth, 21);
    EXPECT_EQ(RulerMetrics().GripSize, 11);
    EXPECT_EQ(DocBarMetrics().RowHeight, 39);
    EXPECT_EQ(DocBarMetrics().Inset, 3);
    EXPECT_EQ(DocBarMetrics().WidestButton, 240);
    ScaleToolbarMetrics(96);
    EXPECT_EQ(m.TooltipWidth, 300);
    EXPECT_EQ(m.StylePreviewWidth, 200);
    EXPECT_EQ(RulerMetrics().VerBandWidth, 14);
    EXPECT_EQ(DocBarMetrics().RowHeight, 26);
}

// Whether an arrow's tip, its thinnest dark line, comes first (left or top).
bool TipFirst(const QImage& image, bool columns) {
    std::vector<int32_t> lines; // dark pixels per line, for the lines that have any
    const int32_t across = columns ? image.width() : image.height();
    const int32_t along = columns ? image.height() : image.width();
    for (int32_t line = 0; line < across; ++line) {
        int32_t count = 0;
        for (int32_t i = 0; i < along; ++i)
            count += qGray(columns ? image.pixel(line, i) : image.pixel(i, line)) < 128;
        if (count) lines.push_back(count);
    }
    EXPECT_GE(lines.size(), 2u);
    return lines.size() >= 2 && lines.front() < lines.back();
}

TEST_F(CommandBarTest, ScrollArrowsPointTheirWay) {
    struct Case {
        int32_t Command;
        bool Columns, TipFirst;
    } cases[] = {{SCROLL_BACK, true, true},
                 {SCROLL_FORWARD, true, false},
                 {SCROLL_UP, false, true},
                 {SCROLL_DOWN, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TipFirst(DrawCommandGlyph(c.Command), c.Columns), c.TipFirst) << c.Command;
    // A side band's back button is the back command showing the up arrow.
    TCommandBarButton back(&window);
    back.Command = SCROLL_BACK;
    back.GlyphIndex = GetGlyphIndex(SCROLL_UP);
    back.Framed = false;
    back.resize(24, 24);
    window.show();
    EXPECT_TRUE(TipFirst(back.grab().toImage(), false));
}

} // namespace
} // namespace vel
