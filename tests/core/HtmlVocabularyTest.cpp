/*
 * Checks how colour values and reserved characters are turned into HTML text, including that the
 * character table stays in strictly rising code order without duplicates.
 */
#include "core/HtmlVocabulary.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(HtmlVocabularyTest, ColorsByNameOrHex) {
    // Red sits in the lowest byte, so 0x00A5FF reads as ff, a5, 00 and gives "#ffa500". The top
    // byte is ignored.
    struct Case {
        uint32_t Color;
        const char* Html;
    } cases[] = {
        {0x0000FF, "red"},       {0xFF0000, "blue"},      {0x000080, "maroon"},
        {0x00A5FF, "#ffa500"},   {0xFF000000, "#000000"}, {0x00123456, "#563412"},
        {0x01000000, "#000000"}, {0x000000, "black"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToHtml(c.Color), c.Html) << std::hex << c.Color;
}

TEST(HtmlVocabularyTest, EntitiesServeBothCodePageAndUnicode) {
    for (size_t i = 1; i < HTML_ReservedChars.size(); ++i)
        EXPECT_LT(HTML_ReservedChars[i - 1].Code, HTML_ReservedChars[i].Code);
    EXPECT_EQ(HtmlEntity('&'), "&amp;");
    EXPECT_EQ(HtmlEntity(0x93), HtmlEntity(0x201C));
    EXPECT_EQ(HtmlEntity(0xA0), "&nbsp;");
    EXPECT_EQ(HtmlEntity('a'), "");
    EXPECT_EQ(HtmlEntity('\''), "");
    EXPECT_EQ(HtmlEntity(0x20AC), "");
}

} // namespace
} // namespace vel
