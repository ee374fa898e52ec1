// The text of spans, ranges and paragraphs, with special characters in each mode.

#include "engine/model/AutoList.h"
#include "tests/engine/TextFixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// Builds small paragraphs from text and special records and checks the string that doc's reading
// calls give for them. A span is a start and a character count, a range a start and an end; a tab,
// a picture or a paragraph mark counts as one character in both. The tests move from single spans
// in ANSI and in several modes, through breaks, table marks and ranges over two paragraphs, to the
// display text with its list label.
class TextExtraction : public TextTest {};

TEST_F(TextExtraction, AnsiTextOfSpecialCharacters) {
    const int32_t p = Para(In(Times())
                               .Text("a")
                               .Special(scTab)
                               .Special(scEmDash)
                               .Rec(ccObject, 0)
                               .Special(scNonBreakingHyphen)
                               .Special(scOptionalHyphen)
                               .Text("z"));
    EXPECT_EQ(doc.GetSpanTextAnsi({{p, 0}, Length(p)}), "a \x97-z")
        << "tab as a space, em dash as byte 151, picture, optional hyphen and end mark dropped";
    // The paragraph holds eight characters, so a count of 99 from offset 5 shrinks to three; the
    // optional hyphen and the end mark give nothing, which leaves "z".
    EXPECT_EQ(doc.GetSpanTextAnsi({{p, 5}, 99}), "z") << "clipped to the paragraph";
}

TEST_F(TextExtraction, UnicodeTextInEveryMode) {
    const int32_t p = Para(In(Times())
                               .Text("a")
                               .Special(scTab)
                               .Text("b")
                               .Special(scEmDash)
                               .Special(scNonBreakingSpace)
                               .Special(scLineBreak)
                               .Special(scEnSpace)
                               .Rec(ccObject, 0)
                               .Rec(ccWideChar, 0x263A));
    // Combined flags have an order of precedence. With tmFindCodes and tmDescriptive the tab takes
    // its description, while the line break, the picture and the paragraph mark take their codes.
    // With tmDescriptive and tmOneLine the paragraph mark gives nothing after text.
    struct Case {
        int32_t mode;
        std::u16string text;
    } cases[] = {
        {0, u"a\tb\u2014 \r\n\u2002 \u263A\r\n"},
        {tmOneLine, u"a b\u2014    \u263A "},
        {tmFindCodes, u"a^tb^+ ^l\u2002^g\u263A^p"},
        {tmUnicodeNbsp, u"a\tb\u2014\u00A0\r\n\u2002 \u263A\r\n"},
        {tmDescriptive, u"a<tab character>b\u2014 <line break>\u2002<picture>\u263A\r\n"},
        {tmDescriptive | tmOneLine, u"a<tab character>b\u2014 <line break>\u2002<picture>\u263A"},
        {tmFindCodes | tmDescriptive, u"a<tab character>b^+ ^l\u2002^g\u263A^p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.GetSpanTextW({{p, 0}, Length(p)}, c.mode), c.text) << c.mode;

    // With the end mark alone in the paragraph, the same two flags do name the mark.
    const int32_t empty = Para(In(Times()));
    EXPECT_EQ(doc.GetSpanTextW({{empty, 0}, 1}, tmDescriptive | tmOneLine),
              u"<paragraph end mark>");
    EXPECT_EQ(doc.GetSpanTextW({{empty, 0}, 1}, tmFindCodes), u"^p");
}

TEST_F(TextExtraction, BreaksAndTableMarks) {
    TSection* section = doc.AddSection();
    const int32_t p =
        Para(In(Times()).Text("x").Special(scPageBreak).Special(scColumnBreak).Text("y"));
    // Add is used instead of Para because the section break itself ends this paragraph: the count
    // of 2 below is "s" and the break.
    Add(In(Times()).Text("s").Rec(ccSectionBreak, static_cast<int32_t>(section->Handle())));
    const int32_t s = doc.ParagraphCount() - 1;
    EXPECT_EQ(doc.GetSpanTextW({{p, 0}, 4}, 0), u"x\f\r\ny");
    EXPECT_EQ(doc.GetSpanTextW({{p, 0}, 4}, tmFindCodes), u"x^m^ny");
    EXPECT_EQ(doc.GetSpanTextW({{s, 0}, 2}, tmFindCodes), u"s^b");
    EXPECT_EQ(doc.GetSpanTextW({{s, 0}, 2}, tmDescriptive), u"s<section break>");
    EXPECT_EQ(doc.GetSpanTextW({{s, 0}, 2}, tmOneLine | tmFindCodes), u"s ");

    const int32_t row = Row({"a", "b"});
    // Two cell paragraphs and the row-end paragraph; the end offset 1 takes in the row-end mark,
    // the source of the last line break in mode 0.
    const TDocRange wholeRow{{row, 0}, {row + 2, 1}};
    EXPECT_EQ(doc.GetMultiParagraphTextW(wholeRow, 0), u"a\r\nb\r\n\r\n");
    doc.PushFlagOn(flPlainTextCells);
    EXPECT_EQ(doc.GetMultiParagraphTextW(wholeRow, 0), u"a\tb\r\n")
        << "the plain-text writer's cells: tabs, and nothing for the row end";
    doc.PopFlag();
}

TEST_F(TextExtraction, RangesAndParagraphs) {
    const int32_t a = Body("first");
    const int32_t b = Body("second");
    EXPECT_EQ(doc.GetRangeTextAnsi({{a, 1}, {b, 3}}), "irst") << "the first paragraph only";
    EXPECT_EQ(doc.GetRangeTextW({{a, 1}, {a, 3}}, 0), u"ir");
    EXPECT_EQ(doc.GetMultiParagraphTextW({{a, 3}, {b, 3}}, 0), u"st\r\nsec");
    // Stale ranges (offsets and paragraphs outside the document) are read where they land.
    EXPECT_EQ(doc.GetRangeTextAnsi({{a, -2}, {a, 3}}), "fir");
    EXPECT_EQ(doc.GetRangeTextW({{a, -2}, {a, 3}}, 0), u"fir");
    EXPECT_EQ(doc.GetMultiParagraphTextW({{a, -2}, {a, 3}}, 0), u"fir");
    EXPECT_EQ(doc.GetMultiParagraphTextW({{b, 3}, {99, 99}}, 0), u"ond\r\n");

    // Converted with the code page of the font's character set.
    const int32_t cyrillic = FontManager()->GetCharsetVariant(
        FontManager()->GetRegFont(Times())->FontId, 204); // RUSSIAN_CHARSET
    // The same byte 0xE9 stands under two character sets. The font attribute between them takes up
    // no offset, so the second byte is at offset 1.
    const int32_t c = Para(In(Times()).Text("\xE9").Attr(cfFont, cyrillic).Text("\xE9"));
    EXPECT_EQ(doc.GetSpanTextW({{c, 0}, 2}, 0), u"\u00E9\u0439");
    EXPECT_EQ(doc.GetCharAt(c, 1), u'\u0439');
    EXPECT_EQ(doc.GetCharAt(c, 0), u'\u00E9');
}

TEST_F(TextExtraction, DisplayTextHasTheLabelAndTheCapitals) {
    TAutoList list;
    list.Levels[0].NumberFormat = 0;
    const int32_t p =
        Para(In(Times()).Attr(cfAllCaps, 1).Text("  item ").Special(scEmDash).Text(" one  "));
    TPar* par = doc.GetParagraph(p);
    par->Format[paList] = static_cast<int32_t>(list.Handle());
    par->Label = TPar::Allocate(&doc);
    par->Label->Flags |= pfListLabel;
    par->Label->RunBuffer =
        RunBuilder().Rec(ccWideChar, '1').Rec(ccWideChar, '.').Special(scTab).Memory();
    // Of the three spaces after "1." one is the label's tab and two are the paragraph's own
    // leading spaces, which are inside the string here and so are not trimmed.
    EXPECT_EQ(doc.GetParagraphDisplayText(p), u"1.   ITEM - ONE");
    // par->Label stays set, yet the label is no longer shown: the list in the format decides. The
    // paragraph also stops naming a local list that is gone when the test ends.
    par->Format[paList] = 0;
    EXPECT_EQ(doc.GetParagraphDisplayText(p), u"ITEM - ONE") << "trimmed at both ends";
}

} // namespace
