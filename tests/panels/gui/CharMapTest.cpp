// The character grid of the symbols window on the offscreen platform: keys at both ends,
// the nearest cell under a short last row, wheel steps, the subsets of a font with and
// without a character table, favourites that keep one font per name, and the fallback for
// a font that is not installed.

#include "panels/gui/CharMap.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "ui/FontFiles.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace vel {
namespace {

class CharMapTest : public ::testing::Test {
protected:
    // A grid of `count` codes from 0x41 on, as a restricted map shows them.
    std::unique_ptr<TCharMap> Grid(int32_t count) {
        auto grid = std::make_unique<TCharMap>(false, Owner);
        grid->FontName = "DejaVu Sans";
        for (int32_t i = 0; i < count; ++i)
            grid->Restriction.push_back(0x41 + i);
        grid->RecreateFonts();
        return grid;
    }
    TCharMapOwner Owner;
};

TEST_F(CharMapTest, KeysMoveTheCurrentCellAndStopAtTheEnds) {
    // 100 codes: rows 0..6, the last row holding 4 codes; five rows shown.
    auto grid = Grid(100);
    ASSERT_EQ(grid->TotalRows, 7);
    struct Case {
        int32_t From;
        int Key;
        int32_t To;
        int32_t Top; // the top row afterwards
    };
    const std::vector<Case> cases{
        {0, Qt::Key_PageUp, 0, 0},    {0, Qt::Key_Home, 0, 0},     {5, Qt::Key_Home, 0, 0},
        {0, Qt::Key_End, 99, 2},      {0, Qt::Key_Left, 0, 0},     {99, Qt::Key_Right, 99, 2},
        {20, Qt::Key_Up, 4, 0},       {4, Qt::Key_Up, 4, 0},       {90, Qt::Key_Down, 99, 2},
        {96, Qt::Key_Down, 96, 2},    {0, Qt::Key_PageDown, 32, 2}, {99, Qt::Key_PageDown, 99, 2},
        {99, Qt::Key_PageUp, 0, 0},
    };
    for (const Case& c : cases) {
        grid->SetCurrent(0x41 + c.From, grid->FontName, c.From, false);
        EXPECT_TRUE(grid->MoveByKey(c.Key));
        EXPECT_EQ(grid->CurrentIndex, c.To) << c.From << " key " << c.Key;
        EXPECT_EQ(grid->TopRow, c.Top) << c.From << " key " << c.Key;
        EXPECT_EQ(grid->CurrentCode, 0x41 + c.To);
    }
    EXPECT_FALSE(grid->MoveByKey(Qt::Key_A));
}

TEST_F(CharMapTest, NearestCellBelowAShortLastRow) {
    auto grid = Grid(20); // row 1 holds 4 codes
    const int32_t w = grid->CellWidth(), h = grid->CellHeight();
    EXPECT_EQ(grid->CellAt({10 * w + 3, h + 3}, false), TCharMap::kNone);
    EXPECT_EQ(grid->CellAt({10 * w + 3, h + 3}, true), 10);  // one row up beats 7 columns
    EXPECT_EQ(grid->CellAt({2 * w + 3, 4 * h + 3}, true), 18); // below row 1, column 2
    EXPECT_EQ(grid->CellAt({-50, -50}, false), 0);           // clamped into the grid
    EXPECT_EQ(grid->CellAt({5 * w + 1, 3}, false), 5);
}

TEST_F(CharMapTest, WheelNotchesScrollLinesOrPages) {
    auto grid = Grid(16 * 40);
    const int32_t lines = QApplication::wheelScrollLines();
    const int32_t step = lines >= 4 || lines <= 0 ? 4 : lines;
    EXPECT_EQ(grid->WheelStep(false), step);
    EXPECT_EQ(grid->WheelStep(true), 4);
    grid->Wheel(-120, false);
    EXPECT_EQ(grid->TopRow, step);
    grid->Wheel(-60, true);
    EXPECT_EQ(grid->TopRow, step) << "half a notch waits for the other half";
    grid->Wheel(-60, true);
    EXPECT_EQ(grid->TopRow, step + 4);
    grid->Wheel(120 * 50, false);
    EXPECT_EQ(grid->TopRow, 0);
    EXPECT_EQ(grid->ScrollBar->value(), 0);
}

TEST_F(CharMapTest, SubsetsFollowTheCodesAndSpecialsComeLast) {
    // Latin, Greek, a code in no block, Greek again after Latin: each run is one entry.
    const std::vector<int32_t> codes{0x41, 0x42, 0x3B1, 0x3B2, 0xFFFF, 0x43};
    const auto subsets = TCharMap::SubsetsOf(codes);
    ASSERT_GE(subsets.size(), 4u);
    EXPECT_EQ(subsets.front().second, FindUnicodeRange(UnicodeBlocks, 0x41));
    EXPECT_EQ(subsets[1].second, FindUnicodeRange(UnicodeBlocks, 0x3B1));
    EXPECT_EQ(subsets.back().first, "Specials");
    EXPECT_EQ(subsets.back().second, TCharMap::kNone);

    // A pinned font with a character table offers its subsets; a restricted map reports them
    // too, and the current code selects its own.
    std::vector<std::pair<std::string, int32_t>> filled;
    int32_t selected = -1;
    Owner.FillSubsets = [&](const auto& s) { filled = s; };
    Owner.SelectSubset = [&](int32_t range) { selected = range; };
    auto grid = std::make_unique<TCharMap>(false, Owner);
    grid->FontName = "DejaVu Sans";
    grid->RecreateFonts();
    EXPECT_TRUE(grid->HasUnicodeTable);
    EXPECT_GT(filled.size(), 3u);
    EXPECT_GT(grid->Codes.size(), 1000u);
    EXPECT_EQ(std::count(grid->Codes.begin(), grid->Codes.end(), 173), 0);
    grid->SetCurrent(0x3B1, grid->FontName, TCharMap::kNone, false);
    EXPECT_EQ(selected, FindUnicodeRange(UnicodeBlocks, 0x3B1));
}

TEST_F(CharMapTest, AFontThatIsNotInstalledShowsTheDefaultFontsCharacters) {
    EXPECT_EQ(TCharMap::UsableFontName("DejaVu Sans"), "DejaVu Sans");
    const std::string fallback = TCharMap::UsableFontName("Symbol");
    EXPECT_FALSE(fallback.empty());
    auto grid = std::make_unique<TCharMap>(false, Owner);
    grid->FontName = "No Such Font At All";
    grid->RecreateFonts();
    EXPECT_FALSE(grid->Codes.empty()) << "never an empty grid";
}

TEST_F(CharMapTest, FavouritesKeepEachFontOnceAndTheCurrentCellsFont) {
    auto strip = std::make_unique<TCharMap>(true, Owner);
    ASSERT_EQ(strip->VisibleRows, 1);
    strip->SetFavourites({{0x3B1, "DejaVu Sans"}, {0x3B1, "DejaVu Serif"}, {0x41, "DejaVu Sans"}});
    strip->SetCurrent(0x3B1, "DejaVu Serif", TCharMap::kNone, false);
    EXPECT_EQ(strip->CurrentIndex, 1);
    EXPECT_EQ(strip->CurrentFontName, "DejaVu Serif");
    EXPECT_TRUE(strip->MoveByKey(Qt::Key_Right));
    EXPECT_EQ(strip->CurrentFontName, "DejaVu Sans");
    const int32_t before = strip->FontsMade();
    strip->resize(strip->size());
    strip->grab();
    strip->grab();
    EXPECT_LE(strip->FontsMade() - before, 2) << "one small font per name, made once";
}

// Held below the grid, each timer step scrolls one row until the last row shows; the pointer
// is neither hidden nor confined while the button is down.
TEST_F(CharMapTest, DraggingBelowTheGridScrollsOneRowPerStep) {
    auto grid = Grid(16 * 8); // 8 rows, 5 shown
    grid->show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), grid->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &press);
    ASSERT_TRUE(grid->Captured);
    EXPECT_TRUE(grid->AutoScrollTimer.isActive());
    EXPECT_EQ(grid->AutoScrollTimer.interval(), 150);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QCursor::setPos(grid->mapToGlobal(QPoint(5, grid->height() + 20)));
    if (grid->mapFromGlobal(QCursor::pos()).y() <= grid->height())
        GTEST_SKIP() << "the platform does not move the pointer";
    for (int32_t step = 1; step <= 5; ++step) {
        grid->AutoScrollStep();
        EXPECT_EQ(grid->TopRow, std::min(step, 3)) << step;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                        grid->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grid.get(), &release);
    EXPECT_FALSE(grid->Captured);
    EXPECT_FALSE(grid->AutoScrollTimer.isActive());
}

} // namespace
} // namespace vel
