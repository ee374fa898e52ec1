/*
 * Checks that SplitLines breaks at CR LF, a lone CR and a lone LF alike, and that a final break
 * opens no further empty line.
 */
#include "platform/text/Lines.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(Lines, SplitAtEveryKindOfLineBreak) {
    using V = std::vector<std::string_view>;
    const std::pair<std::string_view, V> cases[] = {
        {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
        {"x\n", {"x"}},
        {"x\r\n\r\n", {"x", ""}},
        {"", {}},
        {"\n", {""}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(SplitLines(text), lines) << text;
}

} // namespace
} // namespace vel
