#include "ui/MenuResource.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace vel {
namespace {

// "_MENU" bytes of entries given as (caption, command), with the bytes 0xFE and 0xFF as
// markers between them.
struct Item {
    const char* Caption;
    int32_t Command;
};
constexpr Item Open{nullptr, -1}, Close{nullptr, -2};

std::vector<uint8_t> Menu(std::initializer_list<Item> items) {
    std::vector<uint8_t> out;
    for (const Item& item : items) {
        if (item.Caption == nullptr) {
            out.push_back(item.Command == -1 ? 0xFE : 0xFF);
            continue;
        }
        const std::string caption = item.Caption;
        out.push_back(static_cast<uint8_t>(caption.size()));
        out.insert(out.end(), caption.begin(), caption.end());
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(uint32_t(item.Command) >> (8 * k)));
    }
    return out;
}

TEST(MenuResource, ReadsEntriesLevelsAndCutData) {
    // The "HR" menu: one head with two children.
    auto hr = ParseMenuResource(
        Menu({{"?", 150201}, Open, {"&Format...", 15110}, {"&Select", 15115}, Close}));
    ASSERT_EQ(hr.size(), 1u);
    EXPECT_EQ(hr[0].Command, 150201);
    ASSERT_EQ(hr[0].Children.size(), 2u);
    EXPECT_EQ(hr[0].Children[1].Caption, "&Select");
    EXPECT_EQ(hr[0].Children[1].Command, 15115);

    // An empty caption; children without their closing byte end with the data.
    auto open = ParseMenuResource(Menu({{"", 7}, {"a", 1}, Open, {"b", 2}, {"-", 0}}));
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].Caption, "");
    EXPECT_EQ(open[0].Command, 7);
    ASSERT_EQ(open[1].Children.size(), 2u);
    EXPECT_TRUE(open[1].Children[1].IsSeparator());

    // An entry cut short keeps what came before it.
    std::vector<uint8_t> cut = Menu({{"a", 1}, {"bcd", 2}});
    cut.resize(cut.size() - 2);
    auto partial = ParseMenuResource(cut);
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0].Caption, "a");

    // Captions are Windows-1252.
    auto ansi = ParseMenuResource(Menu({{"Trademark (\x99)", 3006}}));
    EXPECT_EQ(ansi[0].Caption, "Trademark (\u2122)");
}

TEST(MenuResource, SubMenusOfTheirOwn) {
    // The paste options and cell alignment items take their children from their resources
    // and lose whatever the entries give them.
    auto items =
        ParseMenuResource(Menu({{"x", 3370}, Open, {"dropped", 1}, Close, {"y", 16119}, {"z", 0}}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, "Pa&ste Options");
    EXPECT_EQ(items[0].Children.size(), LoadMenuEntries("PASTEOPTIONS").size());
    ASSERT_FALSE(items[0].Children.empty());
    EXPECT_EQ(items[0].Children.front().Command, 3380);
    EXPECT_EQ(items[1].Caption, "Cell Alignment");
    ASSERT_EQ(items[1].Children.size(), 9u);
    EXPECT_EQ(items[1].Children[8].Command, 16128);
    EXPECT_EQ(items[2].Caption, "z");
}

TEST(MenuResource, PageSizeNames) {
    EXPECT_EQ(GetPageSizeName(9, false), "A4 Sheet, 210 x 297 mm");
    EXPECT_EQ(GetPageSizeName(9, true), "A4 Sheet, 297 x 210 mm");
    EXPECT_EQ(GetPageSizeName(0, true), "US Letter, 11 x 8 1/2 in");
    EXPECT_EQ(GetPageSizeName(35, true), "custom");
    EXPECT_EQ(GetPageSizeName(36, false), "");
    for (int32_t i = 0; i < 35; ++i)
        EXPECT_EQ(GetPageSizeName(i, false).find('^'), std::string::npos) << i;
}

} // namespace
} // namespace vel
