// The format record tests and the paragraph-format clipboard that Copy Paragraph Format fills.

#include "engine/model/FormatBrush.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

// One set word separates the two checks: with only cfBold set the record is no longer wholly
// undefined, yet it still has undefined fields.
TEST(FormatRecords, UndefinedAndCompleteAreDifferentQuestions) {
    TCharFormat all;
    all.W.fill(UNDEFINED_VALUE);
    EXPECT_TRUE(IsCharFormatUndefined(all));
    EXPECT_TRUE(HasUndefinedCharField(all));
    TCharFormat one = all;
    one[cfBold] = 1;
    EXPECT_FALSE(IsCharFormatUndefined(one));
    EXPECT_TRUE(HasUndefinedCharField(one));
    // Value-initialised, so the words are 0, and 0 counts as a set value.
    TCharFormat none{};
    EXPECT_FALSE(HasUndefinedCharField(none));

    TParFormat par;
    par.W.fill(UNDEFINED_VALUE);
    EXPECT_TRUE(IsParFormatUndefined(par));
    TParFormat other = par;
    other[paLeftIndent] = 720;
    EXPECT_FALSE(IsParFormatUndefined(other));
    EXPECT_FALSE(ParFormatsEqual(par, other));
    EXPECT_TRUE(ParFormatsEqual(other, other));
}

TEST(ParFormatClipboard, CopyLeavesStructureOutAndEmptiesTheRows) {
    // The state is shared and reached by reference; the two rows put in here stand for an earlier
    // copy that the new one must drop.
    TFormatBrushState& brush = FormatBrushState();
    brush.Rows.resize(2);
    TParFormat format{};
    format[paLeftIndent] = 360;
    format[paStyle] = 3;
    format[paOutlineLevel] = 2;
    format[paList] = 1;
    format[paListLevel] = 4;
    format[paInTable] = 1;
    SetParFormatClipboard(format, "Heading 2");
    EXPECT_TRUE(brush.Copied.Paragraph);
    EXPECT_EQ(brush.StyleName, "Heading 2");
    EXPECT_TRUE(brush.Rows.empty()) << "rows of an earlier copy are gone";
    EXPECT_EQ(brush.ParFormat[paLeftIndent], 360);
    // These words were given 3, 2, 1, 4 and 1 above, so the copy must reset them, while the indent
    // of 360 comes through.
    for (int32_t word : {paStyle, paOutlineLevel, paList, paListLevel, paInTable})
        EXPECT_EQ(brush.ParFormat[word], UNDEFINED_VALUE) << word;
    // The state outlives the test, so it is put back to its initial values.
    brush = TFormatBrushState();
}

} // namespace
} // namespace vel
