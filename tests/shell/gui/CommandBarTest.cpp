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
#include "ui/gui/CommandPictures.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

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

// Buttons show the commands' pictures (the theme's or our own), never a placeholder.
TEST_F(CommandBarTest, ButtonsShowTheCommandsPictures) {
    const int32_t g = ToolbarLook().Metrics.GlyphSize;
    for (const int32_t command : {180, 3340, 9320, 12120, 15900}) {
        QImage expected(g, g, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.drawImage(0, 0, CommandPicture(command, g));
        painter.end();
        const QImage shown = DrawCommandGlyph(command).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, expected) << command;
    }
}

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

TEST_F(CommandBarTest, TheOverflowOpensAfterARestOnTheChevronAndClosesAfterTheLeave) {
    TCommandBar bar(&window);
    bar.HasOverflow = true;
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 99);
    window.show();
    EXPECT_FALSE(bar.TimerRunning()); // an idle bar never wakes the program
    // Resting on the bar's buttons opens nothing over the text.
    bar.PollHover(100, true, false);
    bar.PollHover(900, true, false);
    EXPECT_FALSE(bar.OverflowOpen);
    bar.PollHover(1000, true, false, true);
    bar.PollHover(1500, true, false, true);
    EXPECT_FALSE(bar.OverflowOpen);
    bar.PollHover(1501, true, false, true);
    EXPECT_TRUE(bar.OverflowOpen);
    bar.PollHover(1600, false, true); // over the overflow window
    bar.PollHover(2000, false, false);
    bar.PollHover(2200, false, false);
    EXPECT_TRUE(bar.OverflowOpen);
    bar.PollHover(2201, false, false);
    EXPECT_FALSE(bar.OverflowOpen);
    EXPECT_FALSE(bar.TimerRunning());
}

// Commands that do not fit leave a chevron at the end of the last row, and a click on it
// opens the overflow window at once; a bar that holds all its commands has none.
TEST_F(CommandBarTest, TheChevronEndsABarWhoseCommandsDoNotFit) {
    TCommandBar bar(&window);
    bar.HasOverflow = true;
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 99);
    window.show();
    const QRect chevron = bar.ChevronRect();
    ASSERT_FALSE(chevron.isEmpty());
    EXPECT_LE(chevron.right(), bar.width() - 1);
    for (QObject* child : bar.children())
        if (auto* control = qobject_cast<QWidget*>(child); control && control->isVisible())
            EXPECT_FALSE(control->geometry().intersects(chevron)) << control->x();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(chevron.center()),
                      bar.mapToGlobal(QPointF(chevron.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(bar.OverflowOpen);
    bar.CloseOverflow();
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 500);
    EXPECT_TRUE(bar.ChevronRect().isEmpty());
}

// A drop-down menu opened from the bar: resting on the bar does not open the overflow window
// over the menu.
TEST_F(CommandBarTest, TheOverflowDoesNotOpenOverTheBarsOwnDropDownMenu) {
    TCommandBar bar(&window);
    bar.HasOverflow = true;
    bar.BuildButtons(ThreeButtons, 0, 0, 2, 1, 99);
    window.show();
    QMenu menu(bar.FindControl(12140));
    OpenDropDownMenu() = &menu;
    bar.PollHover(1000, true, false, true);
    bar.PollHover(1600, true, false, true);
    OpenDropDownMenu() = nullptr;
    EXPECT_FALSE(bar.OverflowOpen);
    bar.CloseOverflow();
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

// The size list opens on the size the selection has, not on its first size.
TEST_F(CommandBarTest, TheSizeListHighlightsTheCurrentSize) {
    TCommandBar bar(&window);
    bar.BuildButtons({SIZE_COMBO}, 0, 0, 2, 1, 200);
    auto* size = dynamic_cast<TCommandBarComboBox*>(bar.FindControl(SIZE_COMBO));
    ASSERT_NE(size, nullptr);
    window.show();
    for (const int32_t halfPoints : {24, 36, 21}) {
        TBarFacts facts;
        facts.SizeHalfPoints = halfPoints;
        bar.UpdateButtons(facts);
        const QString shown = QString::number(halfPoints / 2.0);
        EXPECT_EQ(size->currentText(), shown);
        EXPECT_EQ(size->currentIndex(), size->findText(shown)) << halfPoints;
    }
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
