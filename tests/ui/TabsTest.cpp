/*
 * Checks tab stops packed into single integers, the tables that hold them, and the manager that
 * shares tables between paragraphs. A table registered with the manager is known by an index.
 * PrepareTabStops turns that index, a default spacing and a right indent into the working table,
 * which the tests read straight after each call because the next call rebuilds it.
 */
#include "ui/Tabs.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// Keeps the order of the table, so the tests can check order as well as content.
std::vector<int32_t> Positions(const TTabTable& table) {
    std::vector<int32_t> positions;
    for (int32_t stop : table.Stops())
        positions.push_back(TabPosition(stop));
    return positions;
}

TEST(TabStops, PackingKeepsPositionsAtLeast15) {
    int32_t position = 0, alignment = 0, leader = 0;
    UnpackTabStop(PackTabStop(0, taRight, tlDots), position, alignment, leader);
    EXPECT_EQ(position, 15);
    EXPECT_EQ(alignment, taRight);
    EXPECT_EQ(leader, tlDots);
    UnpackTabStop(PackTabStop(1440, taBar, tlUnderline), position, alignment, leader);
    EXPECT_EQ(position, 1440);
    EXPECT_EQ(alignment, taBar);
    EXPECT_EQ(leader, tlUnderline);
    // The position keeps its low 24 bits and the alignment its low 4, placed just above: 0x1234567
    // becomes 0x234567 and 0x13 becomes 3, so an oversized value cannot spill into its neighbour.
    EXPECT_EQ(PackTabStop(0x1234567, 0x13, 0), 0x03234567);
}

TEST(TabStops, TablesFindAddAndRefuse) {
    TTabTable table;
    table.AddTab(PackTabStop(720, taLeft, tlNone));
    table.AddTab(PackTabStop(720, taLeft, tlNone)); // identical: ignored
    table.AddTab(PackTabStop(1440, taBar, tlNone));
    table.AddTab(PackTabStop(2160, taCenter, tlNone));
    EXPECT_EQ(table.Count(), 3);
    // Inclusive only finds a stop exactly at the position; bars are never found.
    EXPECT_EQ(TabPosition(table.FindNextTab(720, true)), 720);
    EXPECT_EQ(TabPosition(table.FindNextTab(720, false)), 2160);
    EXPECT_EQ(TabPosition(table.FindNextTab(1440, true)), 2160);
    // With no stop left the search returns a left-aligned stop at kNoTabPosition, so callers get a
    // stop value either way.
    EXPECT_EQ(table.FindNextTab(2160, false), PackTabStop(kNoTabPosition, taLeft, tlNone));
    table.DeleteTabAt(1440);
    EXPECT_FALSE(table.HasTabAt(1440));
    EXPECT_EQ(table.IndexOfPosition(2160), 1);

    TTabTable full;
    // One stop more than the table takes; the last is dropped silently and the count stays at the
    // maximum.
    for (int32_t i = 1; i <= kMaxTabStops + 1; ++i)
        full.AddTab(PackTabStop(i * 100, 0, 0));
    EXPECT_EQ(full.Count(), kMaxTabStops);
    EXPECT_FALSE(full.HasTabAt((kMaxTabStops + 1) * 100));
}

TEST(TabStops, SharedTablesAreRegisteredOnce) {
    TTabManager manager;
    TTabTable a, b;
    a.AddTab(PackTabStop(720, 0, 0));
    a.AddTab(PackTabStop(1440, 0, 0));
    b.AddTab(PackTabStop(1440, 0, 0));
    b.AddTab(PackTabStop(720, 0, 0));
    // An empty table gets no entry, just index -1, and Table(-1) answers null.
    EXPECT_EQ(manager.RegisterTable(TTabTable()), -1);
    const int32_t ia = manager.RegisterTable(a);
    EXPECT_EQ(manager.RegisterTable(a), ia);
    // Tables are compared stop by stop in order, so b matches a only once it is sorted.
    EXPECT_NE(manager.RegisterTable(b), ia); // same stops, another order
    b.Sort();
    EXPECT_EQ(manager.RegisterTable(b), ia);
    EXPECT_EQ(manager.Table(-1), nullptr);
}

TEST(TabStops, WorkingTableAddsDefaultStopsUpToTheLimit) {
    TTabManager manager;
    TTabTable own;
    own.AddTab(PackTabStop(1000, taLeft, tlNone));
    own.AddTab(PackTabStop(2000, taBar, tlNone));
    own.AddTab(PackTabStop(3000, taRight, tlDots));
    const int32_t index = manager.RegisterTable(own);

    // Default stops are multiples of 720 that follow the last own stop: after 3000 comes 5 x 720 =
    // 3600.
    manager.PrepareTabStops(index, 720, 0);
    auto positions = Positions(manager.WorkingTable());
    ASSERT_GE(positions.size(), 4u);
    EXPECT_EQ(positions[0], 1000);
    EXPECT_EQ(positions[1], 3000); // the bar stop is left out
    EXPECT_EQ(positions[2], 3600);
    EXPECT_EQ(positions[3], 4320);
    EXPECT_EQ(positions.back(), 31680); // 44 x 720
    // The working table is not held to the 50-stop limit.
    manager.PrepareTabStops(-1, 360, 0);
    EXPECT_EQ(manager.WorkingTable().Count(), 88);

    manager.PrepareTabStops(-1, 720, 0);
    positions = Positions(manager.WorkingTable());
    EXPECT_EQ(positions.front(), 720);
    EXPECT_EQ(positions.back(), 31680);
    EXPECT_EQ(positions.size(), 44u);

    // The right indent lowers the limit; a paragraph indented past it still gets one stop.
    manager.PrepareTabStops(-1, 720, 31680 - 1500);
    EXPECT_EQ(Positions(manager.WorkingTable()), (std::vector<int32_t>{720, 1440}));
    manager.PrepareTabStops(-1, 720, 40000);
    EXPECT_EQ(Positions(manager.WorkingTable()), (std::vector<int32_t>{720}));
}

} // namespace
} // namespace vel
