/*
 * Checks automatic numbering lists: how typed text such as "1." or "(a)" is parsed into number
 * formats, how a list reports its kind, and how two lists compare. The parser returns parallel
 * vectors, one kind and one value per possible reading, plus a level text in which a zero
 * character marks the number's place. The comparison checks change the same objects step by step,
 * so their order matters.
 */
#include "engine/model/AutoList.h"

#include "engine/model/DocObject.h"

#include <gtest/gtest.h>

using namespace vel;

TEST(AutoList, TypedListNumbers) {
    struct Case {
        // Embedded zero characters need the explicit length, as a plain literal would end at the
        // first one; an empty levelText skips the text check.
        std::u16string typed;
        std::vector<int32_t> kinds, values;
        std::u16string levelText;
    } cases[] = {
        {u"1.", {0}, {1}, std::u16string(u"\0.", 2)},
        {u"(a)", {4}, {1}, std::u16string(u"(\0)", 3)},
        {u"iv)", {2}, {4}, {}}, // "iv" is no repeated letter: only the numeral
        {u"i.", {2, 4}, {1, 9}, std::u16string(u"\0.", 2)},
        {u"c.", {2, 4}, {100, 3}, {}},
        {u"(12)", {0, 22}, {12, 12}, std::u16string(u"(\0)", 3)},
        {u"05.", {22}, {5}, {}},
        {u"BB)", {3}, {28}, {}},
        {u"IV.", {1}, {4}, {}},
        {u"Iv)", {1}, {4}, {}}, // mixed case: a numeral of the upper-case kind, no letter kind
    };
    for (const Case& c : cases) {
        std::u16string text;
        // Fresh for each case, so no result can carry over from the one before.
        std::vector<int32_t> kinds, values;
        ASSERT_TRUE(ParseTypedListNumber(c.typed, text, kinds, values));
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(values, c.values);
        if (!c.levelText.empty()) {
            EXPECT_EQ(text, c.levelText);
        }
    }
    std::u16string text;
    std::vector<int32_t> kinds, values;
    for (std::u16string bad :
         {u"1", u"x", u"()", u"(1.", u"1:", u"a1.", u"\u00e9.", u"99999999999999999999."})
        EXPECT_FALSE(ParseTypedListNumber(bad, text, kinds, values));
}

TEST(AutoList, NewDefinitionsAndKinds) {
    EngineUnitInit(0x0407) /* the language the formats test expects, whichever runs first */;
    TAutoList list;
    EXPECT_EQ(list.Levels[4].StartNumber, 1);
    EXPECT_EQ(list.Levels[4].CharFormat, UndefinedCharFormat) << "changes nothing until set";
    EXPECT_EQ(list.Levels[4].ParFormat, UndefinedParFormat);
    EXPECT_EQ(list.GetKind(), 2);
    list.KindByte = 0x81; // single level; the high bit is not part of the kind
    list.Levels[0].NumberFormat = 23;
    EXPECT_TRUE(list.IsBulletLevel(5)) << "level 0 answers for every level";
    EXPECT_EQ(list.GetKind(), 0);
    EXPECT_TRUE(list.IsBulletList());
    list.Levels[0].NumberFormat = 255;
    EXPECT_EQ(list.GetKind(), 1) << "255, no number, counts as a number format";
}

TEST(AutoList, ComparisonFlags) {
    TAutoList a, b;
    b.Levels[3].StartNumber = 5;
    EXPECT_FALSE(a.SameAs(b, 0));
    EXPECT_TRUE(a.SameAs(b, lcIgnoreStart));
    // The start number still differs here, so each looser flag must also tolerate the earlier
    // changes.
    b.Levels[3].LevelText.assign(1, u'x');
    EXPECT_FALSE(a.SameAs(b, lcIgnoreStart));
    EXPECT_TRUE(a.SameAs(b, lcFormatsOnly));
    b.Levels[3].NumberFormat = 4;
    EXPECT_FALSE(a.SameAs(b, lcFormatsOnly));
    TDocObject p1, p2;
    p1.Image.StoreToTempFile(std::vector<uint8_t>{1, 2});
    p2.Image.StoreToTempFile(std::vector<uint8_t>{1, 2});
    TAutoList c, d;
    c.Levels[0].PictureBullet = &p1;
    d.Levels[0].PictureBullet = &p2;
    // Different objects holding equal bytes match, so pictures compare by content, not by address.
    EXPECT_TRUE(c.SameAs(d, 0));
    p2.Image.StoreToTempFile(std::vector<uint8_t>{3});
    EXPECT_FALSE(c.SameAs(d, 0));
    d.Assign(c);
    EXPECT_TRUE(c.SameAs(d, 0));
    // The result holds 1-based positions of the level placeholders: level 0 at 1, level 1 at 3.
    // The second zero, at position 5, adds no entry.
    EXPECT_EQ(LevelNumbersText(std::u16string(u"\0.\1.\0", 5)), std::string("\x01\x03", 2));
}
