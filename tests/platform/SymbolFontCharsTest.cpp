// The characters of the Symbol and Wingdings faces as Unicode: the private-use code and the
// byte alike, in any case of the face's name; codes the face has no character for, and other
// faces, give none.

#include "platform/text/SymbolFontChars.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(SymbolFontChars, SymbolAndWingdingsCharactersAsUnicode) {
    const struct {
        const char* Face;
        uint32_t Code;
        char16_t Unicode; // 0: none
    } cases[] = {
        {"Symbol", 0xF0B7, u'\u2022'},    // bullet
        {"Symbol", 0x33, u'3'},           // a digit is itself
        {"SYMBOL", 0xF061, u'\u03B1'},    // alpha
        {"Symbol", 0xF0EA, u'\u23A2'},    // a piece of a tall bracket
        {"Symbol", 0xF0FE, u'\u23AD'},    // and of a brace
        {"Symbol", 0xF0F0, 0},            // nothing there
        {"Wingdings", 0xF0EA, u'\u2B07'}, // down arrow
        {"wingdings", 0xF095, u'\u277F'}, // ten in a black circle
        {"Wingdings", 0xF081, u'\u2460'}, // one in a circle
        {"Wingdings", 0xF0A7, u'\u25AA'}, // small square
        {"Wingdings", 0x4A, u'\u263A'},   // smiling face
        {"Wingdings", 0xF033, 0},         // a page: none in the first plane
        {"Wingdings 2", 0xF097, 0},       // another face
        {"Arial", 0xF0B7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SymbolFaceCharToUnicode(c.Face, c.Code), c.Unicode) << c.Face << " " << c.Code;
    EXPECT_EQ(MapSymbolFaceText("Wingdings", u"\uF0EA \uF033"), u"\u2B07 \uF033");
}

} // namespace
} // namespace vel
