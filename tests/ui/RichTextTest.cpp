#include "ui/RichText.h"

#include "core/CharTables.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

// Every character 10 pixels wide, bold ones 12, so lines break where the test says.
int32_t Measure(std::string_view run, const TRichStyle& style) {
    return static_cast<int32_t>(run.size()) * (style.Bold ? 12 : 10);
}

std::vector<std::string> Lines(std::string_view text, int32_t width) {
    BuildCharacterTables();
    std::vector<std::string> out;
    for (const TMessageLine& line : LayoutRichText(text, width, TRichStyle{}, Measure))
        out.emplace_back(
            text.substr(static_cast<size_t>(line.Start), static_cast<size_t>(line.Length)));
    return out;
}

TEST(RichText, WrapsAtWordsAndBreaks) {
    using V = std::vector<std::string>;
    // Three 4-letter words with spaces are 50 pixels each with its space.
    EXPECT_EQ(Lines("abcd efgh ijkl", 100), (V{"abcd efgh ", "ijkl"}));
    // ^p ends a line although the next word would fit; two in a row leave an empty line.
    EXPECT_EQ(Lines("ab^pcd", 1000), (V{"ab^p", "cd"}));
    EXPECT_EQ(Lines("ab^p^pcd", 1000), (V{"ab^p", "^p", "cd"}));
    // A word wider than the control stays on one line of its own.
    EXPECT_EQ(Lines("a longlonglongword b", 60), (V{"a ", "longlonglongword ", "b"}));
    // A lone dash between spaces stays at the end of its line even when it overflows.
    EXPECT_EQ(Lines("abcd - efgh", 50), (V{"abcd - ", "efgh"}));
    // A lone "^" at the end makes no extra line.
    EXPECT_EQ(Lines("abc^", 1000), (V{"abc^"}));
    EXPECT_TRUE(Lines("", 100).empty());
}

TEST(RichText, CodesStyleTheRunsAndCarryOver) {
    BuildCharacterTables();
    const std::string text = "^bYes^d or ^bNo^d^p^R^xred";
    const TRichStyle plain;
    const std::vector<TMessageLine> lines = LayoutRichText(text, 1000, plain, Measure);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<TRichRun> first = RichLineRuns(text, lines[0], plain);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].Text, "Yes");
    EXPECT_EQ(first[0].Style.Bold, 1);
    EXPECT_EQ(first[1].Text, " or ");
    EXPECT_EQ(first[1].Style, plain);
    EXPECT_EQ(first[2].Text, "No");
    EXPECT_EQ(first[2].Style.ColorIndex, 5) << "the automatic colour";
    // The red of ^R carries past the unknown pair ^x, which shows nothing.
    const std::vector<TRichRun> second = RichLineRuns(text, lines[1], plain);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Text, "red");
    EXPECT_EQ(second[0].Style.ColorIndex, 6);
    EXPECT_EQ(RichStyleColor(6, 0x123456), 0x0000FFu);
    EXPECT_EQ(RichStyleColor(5, 0x123456), 0x123456u);
    // The style in force at a line's start is that line's start style.
    const std::vector<TMessageLine> wrapped = LayoutRichText("^bab cd", 30, plain, Measure);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[1].StartStyle.Bold, 1);
}

} // namespace
} // namespace vel
