// Inserting, typing, replacing and deleting text through operations: where field marks go,
// smart spacing at both junctions, plain-text control characters, font fallback, typing
// over a multiple selection, and deletions across tables, section breaks and notes. Each
// edit is undone and redone exactly.

#include "tests/engine/EditFixture.h"
#include "tests/engine/PunctuationRules.h"

#include "engine/model/FieldCodes.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/readers/rtf/RtfReader.h"
#include "ui/FontManager.h"

#include <tuple>

namespace vel::test {
namespace {

class TextEditingTest : public EditTest {
protected:
    // A field without a range fails the test but still gives back a default range, so the
    // comparisons after it run and report too.
    TDocRange RangeOf(const TField* field) {
        TDocRange r;
        EXPECT_TRUE(doc.GetFieldRange(field, r));
        return r;
    }
    // Types at a place as one operation, checking that undo and redo are exact.
    void TypeAt(int32_t paragraph, int32_t offset, std::string_view text) {
        // The caret is placed before the first dump, so the dumps differ only by what the
        // operation itself does. The ASSERT below leaves only this function when typing fails; the
        // calling test goes on.
        doc.SetCaret(paragraph, offset);
        const std::string before = ModelDump(doc);
        ASSERT_EQ(Type(text), TPerformResult::Done);
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after);
    }
    // A result other than Done comes back at once, without an undo: no step was made, and an undo
    // would take back an earlier edit. The result is returned rather than asserted, so a caller
    // that cares has to check it.
    TPerformResult DeleteExactly(TDocPosition s, TDocPosition e, uint16_t flags = 0) {
        const std::string before = ModelDump(doc);
        const TPerformResult result = Delete(s, e, flags);
        if (result != TPerformResult::Done) return result;
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after);
        return result;
    }
    // The companion holds one byte for each character and includes the closing mark: 02 ends a
    // paragraph and 04 a table cell, so "Z\x04" is a cell with one letter.
    static std::string Companion(const TPar* p) { return std::string(p->Companion.View()); }
};

// The link covers "cd", 2 to 4. Two characters typed at 2 push both of its ends on, to 4 and 6, so
// its length stays the same and the new text is no part of the link.
TEST_F(TextEditingTest, TextTypedAtAFieldStartGoesBeforeTheField) {
    Para("abcdef");
    TField* link = Hyperlink(0, 2, 4, u"HYPERLINK \"http://example.com\"");
    TypeAt(0, 2, "XY");
    EXPECT_EQ(Text(0), "abXYcdef\x02");
    const TDocRange r = RangeOf(link);
    EXPECT_EQ(r.Start.Offset, 4);
    EXPECT_EQ(r.End.Offset, 6);
}

// Unlike a hyperlink, a bookmark keeps its start when text is typed there: 2 to 4 becomes 2 to 6
// and takes in "XY".
TEST_F(TextEditingTest, TextTypedAtABookmarkStartGoesIntoTheBookmark) {
    Para("abcdef");
    TField* mark = Bookmark(0, 2, 4, u"place");
    TypeAt(0, 2, "XY");
    const TDocRange r = RangeOf(mark);
    EXPECT_EQ(r.Start.Offset, 2);
    EXPECT_EQ(r.End.Offset, 6);
    // Typing at the bookmark's end puts the text after it.
    TypeAt(0, 6, "Z");
    EXPECT_EQ(RangeOf(mark).End.Offset, 6);
    EXPECT_EQ(Text(0), "abXYcdZef\x02");
}

// The reference mark is one character at 5, after "Noted". "A" typed at 5 moves it to 6 to 7, and
// "B" typed at 7 must not stretch it.
TEST_F(TextEditingTest, TextTypedAtANoteReferenceStaysOutsideTheMark) {
    TField* reference = FootnotePara("Noted", "The note");
    TypeAt(0, 5, "A"); // before the reference mark
    TDocRange r = RangeOf(reference);
    EXPECT_EQ(r.Start.Offset, 6);
    EXPECT_EQ(r.End.Offset, 7);
    TypeAt(0, 7, "B"); // after it
    r = RangeOf(reference);
    EXPECT_EQ(r.Start.Offset, 6);
    EXPECT_EQ(r.End.Offset, 7);
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(Text(0), std::string("NotedA\x11"
                                   "B\x02"));
    EXPECT_EQ(doc.StoryCounts[1], 1);
}

// "word" goes between "a" and "b" with no spaces around it, and one is added on each side. The
// caret ends at 7, past the added space as well as the word.
TEST_F(TextEditingTest, SmartSpacingAddsSpacesAtBothJunctions) {
    Para("ab");
    TMemory word;
    word.AppendString("word");
    const std::string before = ModelDump(doc);
    // The insertion runs inside Perform so that it is recorded for undo. The lambda captures
    // nothing; the text reaches it as parameter 0. The previous command is put back straight after
    // use, so that the replacement does not outlast the test.
    const TOperationCommand previous =
        SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams& p) {
            d.ComputeInsertionFormat({0, 1, 0, 0}, true);
            d.InsertPlainText(*p.Get<TMemory>(0), {0, 1, 0, 0}, 0x0020);
        });
    doc.Perform(kStandInType, {&word});
    SetOperationCommand(kStandInType, previous);
    EXPECT_EQ(Story(), "a word b");
    EXPECT_EQ(doc.Caret.Offset, 7); // after "word ", before "b"
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

// In each case "16" goes in just before "x", behind a space that is already there. After "=" or
// "+" that space stays; after "(" it is taken out. A space is added before "x" every time.
TEST_F(TextEditingTest, SmartSpacingKeepsTheSpaceAfterAnOperatorButNotAfterABracket) {
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {{"= x", "= 16 x"}, {"1 + x", "1 + 16 x"}, {"( x", "(16 x"}};
    TMemory date;
    date.AppendString("16");
    const TOperationCommand previous =
        SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams& p) {
            // The count includes the paragraph mark, so two less is the offset of the last letter:
            // "= x" has 4 characters and gives 2.
            const int32_t at = d.GetParagraph(0)->CharCount() - 2; // before "x"
            d.ComputeInsertionFormat({0, at, 0, 0}, true);
            d.InsertPlainText(*p.Get<TMemory>(0), {0, at, 0, 0}, 0x0020);
        });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        // The steps recorded for the last case belong to paragraphs that are gone. An empty list
        // goes with the index -1.
        doc.UndoList.clear();
        doc.UndoIndex = -1;
        Para(c.Text);
        doc.Perform(kStandInType, {&date});
        EXPECT_EQ(Story(), c.Result);
    }
    SetOperationCommand(kStandInType, previous);
}

TEST_F(TextEditingTest, SmartSpacingLeavesTextAtMarksAlone) {
    Para("ab");
    // The bookmark is empty, with both ends at 1, exactly where the word goes in.
    Bookmark(0, 1, 1, u"here");
    TMemory word;
    word.AppendString("word");
    const TOperationCommand previous =
        SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams& p) {
            d.ComputeInsertionFormat({0, 1, 0, 0}, true);
            d.InsertPlainText(*p.Get<TMemory>(0), {0, 1, 0, 0}, 0x0020);
        });
    doc.Perform(kStandInType, {&word});
    SetOperationCommand(kStandInType, previous);
    // The start junction stands at the bookmark: no space there; the end junction has none.
    EXPECT_EQ(Story(), "aword b");
}

// The rule sets of every language list the program's default punctuation; the two-spaces
// option is the test's.
class TPunctuationRuleSets : public TAutocorrectLookup {
public:
    // Read each time settings are asked for, so a case can change it while the object stays
    // registered.
    bool TwoSpaces = false;
    // No word counts as an abbreviation, so the full stop in "End." is not taken for one.
    bool IsAbbreviation(int32_t, std::string_view) const override { return false; }
    TAutocorrectLanguageSettings LanguageSettings(int32_t) const override {
        TAutocorrectLanguageSettings s = DefaultPunctuationSettings();
        s.TwoSentenceSpaces = TwoSpaces;
        return s;
    }
};

// Text is the paragraph before the deletion, Start to End the range deleted from it, and Result
// the story afterwards. The positions name only paragraph and offset; their other members are
// zero.
struct TSpacingCase {
    const char* Text;
    TDocPosition Start, End;
    bool TwoSpaces;
    const char* Result;
};

// Deleting "two" from "one two three" would leave two spaces, and one of them goes. Deleting
// "word" after "End." would leave three: two stay when the rules ask for two between sentences,
// otherwise one, so even a space outside the deleted range can go. Between brackets there is
// nothing to take out.
TEST_F(TextEditingTest, DeletingAWordWithSmartSpacingKeepsOneSpace) {
    const TSpacingCase cases[] = {
        {"one two three", {0, 4}, {0, 7}, false, "one three"},
        {"End.  word next", {0, 6}, {0, 10}, true, "End.  next"},
        {"End.  word next", {0, 6}, {0, 10}, false, "End. next"},
        {"(two) x", {0, 1}, {0, 4}, false, "() x"},
        // a space after an operator sign stays
        {"a = b c", {0, 4}, {0, 5}, false, "a = c"},
        {"a - b c", {0, 4}, {0, 5}, false, "a - c"},
    };
    TPunctuationRuleSets rules;
    // The registry is given the address of a local object, so it must be cleared before the test
    // returns. The loop has only EXPECT checks in it, so no failed check can skip that.
    RegisterAutocorrectLookup(&rules);
    for (const TSpacingCase& c : cases) {
        SCOPED_TRACE(c.Text);
        doc.UndoList.clear();
        doc.UndoIndex = -1;
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        Para(c.Text);
        rules.TwoSpaces = c.TwoSpaces;
        DeleteExactly(c.Start, c.End, 0x0020);
        EXPECT_EQ(Story(), c.Result);
    }
    RegisterAutocorrectLookup(nullptr);
}

// Paragraphs lists the expected companion bytes from the first paragraph on. Only the listed ones
// are compared; the table case leaves out the row end.
struct TPlainCase {
    const char* Name;
    std::string Input;
    bool InTable;
    std::vector<std::string> Paragraphs; // companion bytes
};

// Line ends in either order make one mark, but two of the same kind make two. The other accepted
// characters each become one internal byte, which can depend on the place: 0C gives 08 in body
// text but 07 in a cell, and 0F gives 06 in body text but also 07 in a cell.
TEST_F(TextEditingTest, PlainTextControlCharacters) {
    // Literals are broken after an escape wherever the next letter is a to f, since the compiler
    // would read that letter as one more hexadecimal digit.
    const TPlainCase cases[] = {
        {"CR LF is one mark", "a\r\nb", false, {"a\x02", "b\x02"}},
        {"LF CR is one mark", "a\n\rb", false, {"a\x02", "b\x02"}},
        {"two CR make an empty paragraph", "a\r\rb", false, {"a\x02", "\x02", "b\x02"}},
        {"specials",
         "a\tb\x0B"
         "c\x0C"
         "d\x0F"
         "e\x10"
         "f\x1F"
         "g\x96\x97\xA0",
         false,
         {"a\x09"
          "b\x07"
          "c\x08"
          "d\x06"
          "e\x0D"
          "f\x10"
          "g\x0F\x0E\x0C\x02"}},
        {"other controls are dropped",
         std::string("a\x01\x02\x1B"
                     "b",
                     5),
         false,
         {"ab\x02"}},
        {"page break in a cell",
         "a\x0C"
         "b\x0F",
         true,
         {"a\x07"
          "b\x07\x04"}},
    };
    for (const TPlainCase& c : cases) {
        SCOPED_TRACE(c.Name);
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        // Rows, undo steps and the undo position are held apart from the paragraphs and are reset
        // here too, so that each case starts from nothing.
        doc.Rows.clear();
        doc.UndoList.clear();
        doc.UndoIndex = -1;
        if (c.InTable)
            Row({""});
        else
            Para("");
        TypeAt(0, 0, c.Input);
        for (size_t i = 0; i < c.Paragraphs.size(); ++i)
            EXPECT_EQ(Companion(doc.GetParagraph(static_cast<int32_t>(i))), c.Paragraphs[i]) << i;
    }
}

// The three bytes 0C 00 02 are typed between "a" and "b" and act as one section break of type 2.
// The string is built with its length because the zero in the middle would otherwise end it.
TEST_F(TextEditingTest, FormFeedZeroTypeInsertsASectionBreak) {
    TField* header = doc.AddField(std::make_unique<TField>(fkHeaderFooter, 0, &doc));
    doc.Sections.front()->HeaderFooter[hfOddHeader] = header;
    Para("ab");
    TypeAt(0, 1, std::string("\x0C\x00\x02", 3));
    ASSERT_EQ(doc.Sections.size(), 2u);
    // The new section ends at the break, with an even-page break and the headers.
    TSection* ended = doc.GetParagraph(0)->GetSectionBreak();
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->BreakType(), 2);
    // The header pointer moves to the section that ends at the break, and the last section is left
    // without one. The undo below has to bring it back to the only section.
    EXPECT_EQ(ended->HeaderFooter[hfOddHeader], header);
    EXPECT_EQ(doc.Sections.back()->HeaderFooter[hfOddHeader], nullptr);
    EXPECT_EQ(doc.Sections.back().get(), doc.GetSectionOfParagraph(1));
    doc.Undo(true);
    EXPECT_EQ(doc.Sections.size(), 1u);
    EXPECT_EQ(doc.Sections.front()->HeaderFooter[hfOddHeader], header);
}

TEST_F(TextEditingTest, CharactersTheFontLacksKeepTheTypingFont) {
    // A face that has them draws them; the model keeps the user's font, so that what is
    // typed after them is neither typed nor saved in that face.
    Para("");
    TCharFormat format = DefaultCharFormat;
    format[cfFont] = Times();
    // The test means something only if some face can show the character, so that is checked before
    // anything is typed.
    ASSERT_FALSE(doc.FindFontForCharacter(0x4E2D, format).empty()) << "no font shows U+4E2D";
    TMemory text;
    text.AppendWideString(u"a\u4E2D\u6587\u2603");
    doc.SetCaret(0, 0);
    const int32_t flags = 0x0800;
    doc.Perform(otTypeText, {&text, &flags});
    Type("b");
    // Each of the three characters appears in the companion as the same byte, 12, between the two
    // letters.
    EXPECT_EQ(Companion(doc.GetParagraph(0)), "a\x12\x12\x12"
                                              "b\x02");
    // The format at an offset is that of the character before it, so 1 to 5 covers "a", the three
    // characters and the "b" typed after them.
    for (int32_t offset = 1; offset <= 5; ++offset) {
        TCharFormat at;
        doc.GetCharFormatAt({0, offset, 0, 0}, at);
        EXPECT_EQ(at[cfFont], Times()) << "character " << offset - 1;
    }
}

// The new paragraph takes the whole paragraph format. It is empty at first, so the character
// format can be seen only by typing: "d" must come out bold like "abc".
TEST_F(TextEditingTest, EnterAtAParagraphEndStartsOneInTheSameFormats) {
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para(In(Times()).Attr(cfBold, 1).Text("abc").ParMark(), centred);
    TypeAt(0, 3, "\r");
    ASSERT_EQ(doc.StoryCounts[0], 2);
    EXPECT_EQ(doc.GetParagraph(1)->Format, centred);
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 0);
    Type("d");
    TCharFormat at;
    doc.GetCharFormatAt({1, 1, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 1);
}

TEST_F(TextEditingTest, EnterAfterAHeadingStartsAParagraphInItsNextStyle) {
    doc.Styles->Clear();
    // Everything in a new style starts undefined, so it sets only what the test writes into it.
    // The order of adding gives the indexes used below: 0 for the body style, 1 for the heading.
    auto add = [&](const char* name, int32_t next) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->Name = style->DisplayName = name;
        style->CharFormat = UndefinedCharFormat;
        style->ParFormat = UndefinedParFormat;
        style->NextStyle = next;
        return doc.Styles->Add(std::move(style));
    };
    add("Normal", 0);
    TStyle* heading = add("Heading 1", 0);
    heading->CharFormat[cfBold] = 1;
    heading->ParFormat[paSpaceBefore] = 240;
    TParFormat headingFormat = DefaultParFormat;
    headingFormat[paStyle] = 1;
    // The paragraph carries the spacing value itself as well as the style index, so the test also
    // shows that Enter drops the value along with the style.
    headingFormat[paSpaceBefore] = 240;
    Para(In(Times()).Attr(cfBold, 1).Text("Title").ParMark(), headingFormat);
    Para(In(Times()).Attr(cfBold, 1).Text("Inside").ParMark(), headingFormat);
    TypeAt(0, 5, "\r");
    ASSERT_EQ(doc.StoryCounts[0], 3);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paStyle], 0);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paSpaceBefore], 0);
    Type("text");
    TCharFormat at;
    // Offset 2 reads the second letter of "text", typed at the caret that Enter left in the new
    // paragraph.
    doc.GetCharFormatAt({1, 2, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 0);
    // Enter inside the heading keeps its style for both halves.
    TypeAt(2, 3, "\r");
    EXPECT_EQ(doc.GetParagraph(3)->Format[paStyle], 1);
}

TEST_F(TextEditingTest, BodyTextTypedAfterAHeadingTakesTheNextStylesLook) {
    // As a new user does it: the heading style chosen on an empty paragraph, the title typed
    // key by key, Enter, and the body text.
    const std::string rtf =
        R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0 Arial;}}{\stylesheet{\s0\snext0\f0\fs22 )"
        R"(Normal;}{\s1\sbasedon0\snext0\fs28\b\keepn\sb240\sa60 Heading 1;}}\plain\pard\f0\fs22\par})";
    ASSERT_TRUE(LoadRtfFromMemory(doc, rtf).Ok());
    doc.SetCaret(0, 0);
    const TDocRange here{doc.Caret, doc.Caret};
    int32_t heading = 1;
    ASSERT_EQ(doc.Perform(otApplyStyle, {nullptr, &here, &heading}), TPerformResult::Done);
    // Each character is an operation of its own, so the format has to carry over from one key to
    // the next and change at Enter.
    for (char c : std::string("Title\rbody"))
        Type(std::string(1, c));
    ASSERT_EQ(Text(1), "body\x02");
    EXPECT_EQ(doc.GetParagraph(1)->Format[paStyle], 0);
    // The title must have the heading's size 28 and bold, the body the size 22 and no bold, as in
    // the style sheet above.
    for (const auto& [paragraph, size, bold] : {std::tuple{0, 28, 1}, {1, 22, 0}}) {
        TCharFormat at;
        doc.GetCharFormatAt({paragraph, 2, 0, 0}, at);
        EXPECT_EQ(at[cfSize], size) << "paragraph " << paragraph;
        EXPECT_EQ(at[cfBold], bold) << "paragraph " << paragraph;
    }
    EXPECT_EQ(doc.SelectionCharFormat[cfSize], 22);
}

// The ranges are "one", "three" and "four". The words between them and all the spaces stay, which
// leaves " two  ".
TEST_F(TextEditingTest, TypingOverAMultipleSelectionIsUndoneInOneStep) {
    Para("one two three four");
    const std::string before = ModelDump(doc);
    doc.Selection->SetSingle(0, 0, 0, 3);
    doc.Selection->Insert(1, {{0, 8, 0, 0}, {0, 13, 0, 0}});
    doc.Selection->Insert(2, {{0, 14, 0, 0}, {0, 18, 0, 0}});
    doc.UndoNameOverride = unTextInput;
    ASSERT_EQ(doc.Perform(otBeginOvertype), TPerformResult::Done);
    EXPECT_EQ(Story(), " two  ");
    // The index is rebuilt before it is read, so that it shows the fields as they now stand. The
    // offsets expected below allow for the text removed in front: 8 less 3 is 5, and 14 less 3 and
    // 5 is 6.
    doc.RebuildFieldIndex();
    std::vector<int32_t> marks;
    for (const TField* f : doc.FieldIndex.Fields)
        marks.push_back(f->Start.Offset);
    EXPECT_EQ(marks, (std::vector<int32_t>{0, 5, 6})); // one overtype mark per fragment
    EXPECT_EQ(doc.UndoList.size(), 1u);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

// "X" typed at 1 replaces "b". At 2 only the paragraph mark follows, so "Y" is inserted instead.
TEST_F(TextEditingTest, OvertypeReplacesCharactersButNeverTheParagraphMark) {
    Para("ab");
    host.Overtype = true;
    TypeAt(0, 1, "X");
    EXPECT_EQ(Story(), "aX");
    TypeAt(0, 2, "Y");
    EXPECT_EQ(Story(), "aXY");
}

// Offset 4 takes in the cell mark after "abc". The count of 3 shows that both cells and the row
// end are still there.
TEST_F(TextEditingTest, ReplacingOneWholeCellKeepsItsCellMark) {
    Row({"abc", "d"});
    Select(0, 0, 0, 4); // the cell with its mark
    Type("Z");
    EXPECT_EQ(Companion(doc.GetParagraph(0)), "Z\x04");
    EXPECT_EQ(doc.StoryCounts[0], 3);
}

TEST_F(TextEditingTest, AHyperlinkShowingItsAddressFollowsEditsOfIt) {
    Para("see www.a.com now");
    TField* follows = Hyperlink(0, 4, 13, u"HYPERLINK \"www.a.com\"");
    Para("see here now");
    TField* named = Hyperlink(1, 4, 8, u"HYPERLINK \"www.b.com\"");
    TypeAt(0, 10, "b");
    THyperlinkInfo info;
    ParseHyperlinkField(follows->Instruction, info);
    EXPECT_EQ(info.Address, u"www.a.bcom");
    TypeAt(1, 6, "x");
    ParseHyperlinkField(named->Instruction, info);
    EXPECT_EQ(info.Address, u"www.b.com");
}

// The cells are paragraphs 1 and 2, the row end is 3 and "after" is 4. The range leaves "be" and
// "er", which join into a paragraph outside any table, and the row's record goes as well.
TEST_F(TextEditingTest, DeletingAcrossATableRemovesItsRows) {
    Para("before");
    Row({"a", "b"});
    Para("after");
    EXPECT_EQ(DeleteExactly({0, 2, 0, 0}, {4, 3, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "beer");
    EXPECT_TRUE(doc.Rows.empty());
    EXPECT_FALSE(doc.GetParagraph(0)->Format[paInTable]);
}

TEST_F(TextEditingTest, TabInTheLastCellAddsARowThatUndoTakesOut) {
    Para("before");
    TTableRow* first = Row({"a", "b"});
    Para("after");
    // Tab in the first cell only moves on: the second cell's text is selected.
    doc.SetCaret(1, 0);
    doc.Perform(otMoveToNextCell);
    EXPECT_EQ(doc.StoryCounts[0], 5);
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Par, 2);

    // The first Tab left the second cell selected; the selection is dropped so that the next Tab
    // starts from a plain caret.
    doc.ClearSelection(0);
    doc.SetCaret(2, 1);
    const std::string before = ModelDump(doc);
    EXPECT_EQ(doc.Perform(otMoveToNextCell), TPerformResult::Done);
    const std::string after = ModelDump(doc);
    ASSERT_EQ(doc.Rows.size(), 2u);
    // The story shows each cell or row end as "^" and puts a bar between paragraphs. The new row
    // is paragraphs 4 to 6, and its record, found at 6, must be a separate one with the same
    // number of cells.
    EXPECT_EQ(Story(), "before|a^|b^|^|^|^|^|after");
    ASSERT_NE(doc.GetTableRow(6), nullptr);
    EXPECT_NE(doc.GetTableRow(6), first);
    EXPECT_EQ(doc.GetTableRow(6)->Format.CellCount, first->Format.CellCount);
    EXPECT_EQ(doc.Caret.Par, 4);
    EXPECT_EQ(doc.Caret.Offset, 0);
    EXPECT_FALSE(doc.HasSelection());

    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(doc.Rows.size(), 1u);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

// A range that starts in body text and ends inside a cell is refused as a whole, and so is one
// that holds only the mark between two cells.
TEST_F(TextEditingTest, TextBeforeATableIsNotDeletedWithPartOfIt) {
    Para("before");
    Row({"a", "b"});
    EXPECT_EQ(Delete({0, 2, 0, 0}, {1, 1, 0, 0}), TPerformResult::Nothing);
    EXPECT_EQ(Delete({1, 1, 0, 0}, {2, 0, 0, 0}), TPerformResult::Nothing); // a cell mark
}

// The range runs from the start of the first cell past the mark of the second. The text goes, but
// the marks and the row stay.
TEST_F(TextEditingTest, DeletingACellBlockEmptiesTheCells) {
    Row({"abc", "de"});
    EXPECT_EQ(DeleteExactly({0, 0, 0, 0}, {1, 3, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Companion(doc.GetParagraph(0)), "\x04");
    EXPECT_EQ(Companion(doc.GetParagraph(1)), "\x04");
    EXPECT_EQ(doc.Rows.size(), 1u);
}

// Only the section that ends at the break has the header. When the break goes and the two
// paragraphs join as "on" and "wo", the one section left must hold it.
TEST_F(TextEditingTest, DeletingASectionBreakHandsItsHeadersOn) {
    TField* header = doc.AddField(std::make_unique<TField>(fkHeaderFooter, 0, &doc));
    TSection* first = SectionBreakPara("one");
    first->HeaderFooter[hfOddHeader] = header;
    Para("two");
    EXPECT_EQ(DeleteExactly({0, 2, 0, 0}, {1, 1, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "onwo");
    ASSERT_EQ(doc.Sections.size(), 1u);
    EXPECT_EQ(doc.Sections.front()->HeaderFooter[hfOddHeader], header);
}

// The sections have different left margins, 2000 and 1000, so the values checked at the end show
// which section's settings were kept.
TEST_F(TextEditingTest, DeletingToTheEndFromTheFirstSectionKeepsItsSettings) {
    TSection* first = SectionBreakPara("one two");
    Para("three");
    first->PageSetup[psLeft] = 2000;
    first->Format[sfColumnCount] = 2;
    doc.Sections.back()->PageSetup[psLeft] = 1000;
    doc.UpdatePixelMetrics();
    EXPECT_EQ(DeleteExactly({0, 3, 0, 0}, {1, 5, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "one");
    ASSERT_EQ(doc.Sections.size(), 1u);
    EXPECT_EQ(doc.Sections.front()->PageSetup[psLeft], 2000);
    EXPECT_EQ(doc.Sections.front()->Format[sfColumnCount], 2);
}

// The range covers "d" and the reference mark after it. Removing the mark also empties the note
// story and takes the note's fields out of the document.
TEST_F(TextEditingTest, DeletingANoteReferenceDeletesTheNote) {
    Para("first");
    FootnotePara("Noted", "The note");
    ASSERT_EQ(doc.StoryCounts[1], 1);
    EXPECT_EQ(DeleteExactly({1, 4, 0, 0}, {1, 6, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "first|Note");
    EXPECT_EQ(doc.StoryCounts[1], 0);
    EXPECT_TRUE(std::none_of(doc.Fields.begin(), doc.Fields.end(),
                             [](const auto& f) { return f->IsNoteKind(); }));
}

TEST_F(TextEditingTest, DeletingToTheStoryEndKeepsItsLastMark) {
    Para("one");
    TParFormat indented = DefaultParFormat;
    indented[paLeftIndent] = 720;
    Para("two", indented);
    Para("three");
    // Joined paragraphs take the first one's format.
    EXPECT_EQ(DeleteExactly({0, 1, 0, 0}, {1, 1, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "owo|three");
    EXPECT_EQ(doc.GetParagraph(0)->Format[paLeftIndent], 0);
    doc.Undo(true);
    // The range includes the story's last mark, at offset 5 of "three", yet one empty paragraph
    // has to remain. DeleteExactly ends with a redo, so the undo before this line is what restores
    // the three paragraphs.
    EXPECT_EQ(DeleteExactly({0, 0, 0, 0}, {2, 6, 0, 0}), TPerformResult::Done);
    EXPECT_EQ(Story(), "");
    EXPECT_EQ(doc.StoryCounts[0], 1);
    doc.Undo(true);
    // With whole-paragraph handling the paragraphs at the end go with their marks.
    EXPECT_EQ(DeleteExactly({1, 0, 0, 0}, {2, 6, 0, 0}, 0x0080), TPerformResult::Done);
    EXPECT_EQ(Story(), "one");
    EXPECT_EQ(doc.StoryCounts[0], 1);
}

// The ranges are "one " and "three", both given in offsets of the unchanged text. Removing the
// first one first would move the second from 8 to 4.
TEST_F(TextEditingTest, AMultipleSelectionIsDeletedLastRangeFirst) {
    Para("one two three");
    TCompoundFragment ranges;
    ranges.SetSingle(0, 0, 0, 4);
    ranges.Insert(1, {{0, 8, 0, 0}, {0, 13, 0, 0}});
    uint16_t flags = 0;
    const std::string before = ModelDump(doc);
    doc.Perform(otDeleteText, {&ranges, nullptr, nullptr, &flags});
    EXPECT_EQ(Story(), "two ");
    EXPECT_EQ(doc.Caret.Offset, 0);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(TextEditingTest, DeletedTextKeepsTheFormatsAtBothEnds) {
    // "ab" plain, "cd" bold, "ef" bold: deleting "cd" leaves "ef" bold.
    Para(In(Times()).Text("ab").Attr(cfBold, 1).Text("cdef").ParMark());
    DeleteExactly({0, 2, 0, 0}, {0, 4, 0, 0});
    TCharFormat at;
    doc.GetCharFormatAt({0, 3, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 1);
    doc.GetCharFormatAt({0, 2, 0, 0}, at);
    // Offset 3 read the "e" that followed the deleted text; offset 2 reads the "b" before it,
    // which must stay plain.
    EXPECT_EQ(at[cfBold], 0);
    // Deleting from the start of a paragraph that begins bold: undo begins bold again.
    DeleteExactly({0, 0, 0, 0}, {0, 3, 0, 0});
    doc.Undo(true);
    // The deletion took "abe" and left only the bold "f", so the undo has to bring back the plain
    // format at the start along with the text.
    doc.GetCharFormatAt({0, 1, 0, 0}, at);
    EXPECT_EQ(at[cfBold], 0);
}

// The first two bytes filled in are the classes of the characters before and after the offset. In
// these cases 0 is a space, 1 the paragraph start, an opening bracket or quote, or the colon in
// 12:30, 2 a closing bracket or the paragraph end, and 3 a letter or digit. At offset 4, between
// "b" and ")", they are 3 and 2.
TEST_F(TextEditingTest, SpacingContextClassifiesBothNeighbours) {
    Para("a (b) \"c\" 12:30 x");
    uint8_t c[5];
    struct {
        int32_t Offset;
        uint8_t Before, After;
    } cases[] = {{0, 1, 3}, {2, 0, 1}, {3, 1, 3}, {4, 3, 2}, {7, 1, 3}, {13, 1, 3}, {17, 3, 2}};
    for (const auto& k : cases) {
        doc.GetSpacingContext(0, k.Offset, c);
        EXPECT_EQ(c[0], k.Before) << k.Offset;
        EXPECT_EQ(c[1], k.After) << k.Offset;
    }
}

TEST_F(TextEditingTest, InsertedTextGivesTheParagraphItWouldHaveWithEveryRecordKept) {
    // Text arrives with a whole record set before and after it; the paragraph must end up as
    // if all of it had gone in and the paragraph had then been normalised.
    const int32_t offsets[] = {0, 1, 2, 3, 4, 6};
    for (size_t i = 0; i < std::size(offsets); ++i)
        Para(
            In(Times()).Text("ab").Attr(cfBold, 1).Text("cd").Attr(cfBold, 0).Text("ef").ParMark());
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(offsets)); ++i) {
        const int32_t offset = offsets[i];
        TPar& p = *doc.GetParagraph(i);
        // Normalising comes first because the byte positions below are taken from this buffer and
        // would no longer fit if it changed afterwards.
        p.NormalizeControls();
        // This is the byte right after the preceding character, in front of any format records
        // that stand before the next one. At offset 2 the format here is therefore still plain,
        // while the format at the next character is bold.
        const int32_t byte = ByteAfterCharBefore(p, offset);
        TCharFormat typed, after;
        FormatAtByte(p, byte, typed);
        FormatAtByte(p, ByteOfChar(p, offset), after);
        typed[cfItalic] = 1;
        typed[cfBold] = 1 - typed[cfBold]; // against the text around it
        TMemory held;
        // Every format word is written before "XY" and again after it, the second time with the
        // values of the text that follows, so that this text keeps its look whatever the insertion
        // changed.
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            AppendControlRecord(held, static_cast<uint8_t>(w), typed[w]);
        held.AppendString("XY");
        for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
            AppendControlRecord(held, static_cast<uint8_t>(w), after[w]);

        // The expected buffer is copied before the operation changes the paragraph. The same bytes
        // are inserted into it directly and it is normalised once.
        TMemory expected = p.RunBuffer;
        expected.Insert(held.Data, byte, held.Size);
        uint16_t flags = 0;
        NormalizeRunBuffer(expected, flags);

        // The step is filled in by hand, with the held bytes and their place, so that Redo alone
        // does the insertion.
        TInsDelOperation step(&doc, 0);
        step.Held = held;
        step.StartPar = i;
        step.StartOffset = offset;
        step.Redo();
        p.NormalizeControls();
        EXPECT_EQ(DumpRun(p.RunBuffer.View()), DumpRun(expected.View())) << "at offset " << offset;
    }
}

} // namespace
} // namespace vel::test
