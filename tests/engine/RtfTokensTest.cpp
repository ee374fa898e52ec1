/*
 * Checks the RTF tokenizer on literal bytes, with no document or shared manager set up. Control
 * words are followed from splitting, through their parameter, to their index in the word table.
 * The hex codecs and the functions that measure runs of plain or high bytes are called directly.
 */
#include "engine/readers/rtf/RtfTokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vel;

namespace {

// The span leaves out the terminating zero, so a word at the end of the text has to be ended by
// the length alone. The text starts after the backslash.
TRtfToken Split(std::string_view text) {
    TRtfToken token;
    RtfSplitControlWord(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                        token);
    return token;
}

} // namespace

TEST(RtfTokens, EveryWordOfTheTableFindsItsOwnIndex) {
    // A word listed twice would fail here, as one lookup cannot return both indexes.
    for (int32_t i = 0; i < RTF_WORD_COUNT; ++i)
        EXPECT_EQ(RtfFindControlWord(RtfControlWords[i]), i) << RtfControlWords[i];
    EXPECT_EQ(RtfFindControlWord("par"), rwPar);
    // The loop above never touches the rw constants, so these fixed numbers catch an entry that
    // shifts them.
    EXPECT_EQ(rwPar, 277);
    EXPECT_EQ(rwRow, 323);
    EXPECT_EQ(rwCell, 64);
    EXPECT_EQ(rwDavevuvode, 80);
    EXPECT_EQ(rwZoomtofitpage, 460);
}

// Only whole words may match: "parx" begins with the known "par". The empty word and one of 36
// letters must also give -1.
TEST(RtfTokens, UnknownWordsFindNothing) {
    // "clvevuvode" shares its first two letters with the cl... words and its tail with the
    // out-of-order davevuvode; "dalpadb" the other way round.
    for (const char* word : {"rtf", "bin", "p1x", "private", "clvevuvode", "dalpadb", "parx", "ab",
                             "z", "", "abcdefghijklmnopqrstuvwxyzabcdefghij"})
        EXPECT_EQ(RtfFindControlWord(word), -1) << word;
}

TEST(RtfTokens, SplittingReadsLettersSignDigitsAndOneSpace) {
    struct Case {
        const char* Text;
        const char* Word;
        int32_t Length;
        int32_t Param;
        int32_t ParamOr1;
        int32_t Index;
    };
    // Length covers all that is consumed: "fs-4 " is 2 letters, a sign, a digit and the space, so
    // 5. In "b0x" the x stays, giving 2.
    const Case cases[] = {
        {"B text", "b", 2, 0, 1, rwB},       // upper case, a trailing space counted
        {"b0x", "b", 2, 0, 0, rwB},          // the parameter 0 turns off
        {"fs-4 x", "fs", 5, -4, -4, rwFs},   // letters, sign, digit, space
        {"u8212?", "u", 5, 8212, 8212, rwU}, // the fallback is not part of the token
        {"par\\line", "par", 3, 0, 1, rwPar},
        {"li99999999999999999999 ", "li", 23, INT32_MAX, INT32_MAX, rwLi}, // saturates
        {"li-99999999999999999999", "li", 23, -INT32_MAX, -INT32_MAX, rwLi},
        {"uc", "uc", 2, 0, 1, rwUc}, // ends with the input
    };
    for (const Case& c : cases) {
        const TRtfToken t = Split(c.Text);
        EXPECT_EQ(t.Word(), c.Word) << c.Text;
        EXPECT_EQ(t.Length, c.Length) << c.Text;
        EXPECT_EQ(RtfGetControlParam(t), c.Param) << c.Text;
        EXPECT_EQ(RtfGetControlParamOr1(t), c.ParamOr1) << c.Text;
        EXPECT_EQ(RtfFindControlWord(t), c.Index) << c.Text;
    }
}

TEST(RtfTokens, HexEscapesDecodeInPlaceUpToTheFirstOtherByte) {
    char text[] = "\\'e9\\'E8x\\'41";
    // The length 12 cuts off the final "1" of the 13 characters. Two escapes use 8 bytes, which
    // leaves 4, and the incomplete last escape is not decoded.
    const int32_t rest = RtfDecodeHexEscapes(reinterpret_cast<uint8_t*>(text), 12);
    EXPECT_EQ(rest, 4); // "x\'4" stays
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xE9);
    EXPECT_EQ(static_cast<uint8_t>(text[1]), 0xE8);
    EXPECT_EQ(RtfHexEscapeValue(std::span(reinterpret_cast<const uint8_t*>("\\'4g"), 4)), -1);
}

TEST(RtfTokens, HexCodecsRoundTrip) {
    const uint8_t bytes[] = {0x00, 0x7F, 0xAB, 0xFF};
    std::string pairs, escapes;
    RtfEncodeHexPairs(bytes, pairs);
    RtfEncodeHexEscapes(bytes, escapes);
    EXPECT_EQ(pairs, "007fabff");
    EXPECT_EQ(escapes, "\\'00\\'7f\\'ab\\'ff");
    uint8_t back[8] = {};
    size_t cursor = 0;
    // The cursor is moved past the 8 digits read and stops at "Z", while the result counts bytes
    // written. Digits of either case are accepted, though the encoder writes lower case.
    EXPECT_EQ(RtfDecodeHexPairs("007FabffZ", cursor, back, sizeof back), 4u);
    EXPECT_EQ(cursor, 8u);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
}

TEST(RtfTokens, RunLengthsFollowTheCharacterClasses) {
    const std::string text = "plain text\\rest";
    // The space belongs to the run, which ends before the backslash.
    EXPECT_EQ(
        RtfPlainRunLength(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
        10);
    const uint8_t high[] = {0xE9, 0xFF, 'a'};
    EXPECT_EQ(RtfHighRunLength(high), 2);
}
