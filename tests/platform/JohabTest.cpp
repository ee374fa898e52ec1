// Johab, the Korean code ICU has no converter for: syllables composed from their parts,
// letters alone, KS X 1001 symbols and Hanja by their rule, ASCII; characters cut between
// the pieces of a text; and characters Johab lacks.

#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

TEST(Johab, CharactersAndTheirCodes) {
    // codes as Python's "johab" codec gives them
    const struct {
        char16_t Character;
        const char* Bytes;
    } cases[] = {
        {u'가', "\x88\x61"}, {u'한', "\xD0\x65"}, {u'국', "\x8A\x82"}, // syllables
        {u'ㄱ', "\x88\x41"}, {u'ㄳ', "\x84\x44"}, {u'ㅏ', "\x84\x61"}, // letters alone
        {u'、', "\xD9\x32"}, {u'Ａ', "\xDA\x51"}, {u'①', "\xDC\xE7"},  // symbols
        {u'一', "\xF1\x79"},                                           // Hanja
        {u'A', "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Character));
        EXPECT_EQ(AnsiToWide(1361, c.Bytes), std::u16string(1, c.Character));
        bool lossy = true;
        EXPECT_EQ(WideToAnsi(1361, std::u16string(1, c.Character), &lossy), c.Bytes);
        EXPECT_FALSE(lossy);
    }
    EXPECT_TRUE(IsLeadByte(1361, 0x88));
    EXPECT_FALSE(IsLeadByte(1361, 0xD8));
    // a pair Johab does not have, and a character it lacks
    EXPECT_EQ(AnsiToWide(1361, "\x88\x20"), u"\uFFFD ");
    bool lossy = false;
    EXPECT_EQ(WideToAnsi(1361, u"\u2603", &lossy), "?"); // a snowman
    EXPECT_TRUE(lossy);
    // a syllable cut between two pieces is read whole
    TCodePageDecoder decoder(1361);
    EXPECT_EQ(decoder.Decode("A\x88", false), u"A");
    EXPECT_EQ(decoder.Decode("\x61", true), u"가");
}

} // namespace
} // namespace vel
