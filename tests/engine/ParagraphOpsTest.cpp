// Joining, splitting, sorting and moving paragraphs, and converting letter case, each as one
// operation that one undo takes back and one redo carries out again.

#include "engine/ops/ParagraphOps.h"
#include "engine/ops/ConvertText.h"
#include "platform/text/CodePage.h"
#include "tests/engine/EditFixture.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

// Most tests run an operation by its number through PerformWithUndo: 19 joins, 20 splits, 21
// sorts, 22 moves and 24 converts. Parameters go in as a list of pointers whose order depends on
// the operation, so the compiler can't catch two that are swapped. A test builds its text with
// Paras, sets a selection or caret, performs, and compares Story().
class ParagraphOpsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // The service is handed a pointer to a member of this fixture, so TearDown has to take it
        // back before the fixture is destroyed.
        SetMessageBoxService(&boxes);
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }

    // Paragraphs of plain text; "\a" in a text is a line break.
    void Paras(std::initializer_list<std::string_view> texts) {
        // Each text is cut at its '\a' characters. For "one\a\atwo" the loop finds 3 and then 4,
        // giving "one", a break, an empty piece, a break, and the rest from 5, "two". Two
        // neighbouring breaks therefore stay two.
        for (std::string_view text : texts) {
            RunBuilder run = In(Times());
            size_t from = 0;
            for (size_t at = text.find('\a'); at != std::string_view::npos;
                 at = text.find('\a', from)) {
                run.Text(text.substr(from, at - from)).Special(scLineBreak);
                from = at + 1;
            }
            Para(run.Text(text.substr(from)).ParMark());
        }
        // Numbers the whole document, not just the new paragraphs, so rows put in by Row() between
        // two calls get their index here as well.
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            doc.GetParagraph(i)->Index = i;
    }
    void SelectAllParagraphs() {
        const int32_t last = doc.ParagraphCount() - 1;
        // The paragraph mark counts as the last character, so the selection stops just before it.
        Select(0, 0, last, doc.GetParagraph(last)->CharCount() - 1);
    }
    // Performs the operation; when it commits, checks that undo gives back the model as it
    // was and redo the model it made.
    TPerformResult PerformWithUndo(uint8_t type, const TOpParams& params) {
        // The dump is taken before anything runs. It serves both outcomes: an operation that isn't
        // Done must leave the model equal to it, and one that is Done must return to it on undo.
        const std::string before = ModelDump(doc);
        const TPerformResult result = doc.Perform(type, params);
        if (result != TPerformResult::Done) {
            EXPECT_EQ(ModelDump(doc), before) << "an operation that did nothing changed the text";
            return result;
        }
        const std::string story = Story();
        const std::string after = ModelDump(doc);
        EXPECT_EQ(CheckRunBuffers(doc), "");
        // Undo and redo run right here, so on return the document holds the redone result. The
        // Story() checks in the tests therefore look at the text after redo, not straight after
        // the operation.
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "undo";
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after) << "redo";
        EXPECT_EQ(Story(), story);
        return result;
    }
    TPerformResult Join() {
        TDocRange range = doc.Selection->GetItem(0);
        // Without a selection, both ends of the range become the caret, which is how a test asks
        // for a join that has nothing to join.
        if (!doc.HasSelection()) range = {doc.Caret, doc.Caret};
        return PerformWithUndo(19, {&range.Start, &range.End});
    }
    TPerformResult Convert(uint8_t kind) {
        // The null second entry keeps the kind and flags in their places. Tests that need a
        // TConvertTextRequest can't use this helper; they call PerformWithUndo themselves with the
        // request as a fifth entry.
        uint16_t flags = kConvertRestoreSelection;
        return PerformWithUndo(24, {doc.Selection, nullptr, &kind, &flags});
    }
    // Gives the next case of a table an empty document. The history and the recorded messages go
    // too, because tests count both: one undo step after a sort, one message after a refused
    // operation.
    void Reset() {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.ClearUndoHistory();
        doc.ClearSelection(0);
        boxes.Asked.clear();
    }

    TRecordingMessageBox boxes;
};

TEST_F(ParagraphOpsTest, JoinKeepsBlankParagraphsAsSeparatorsAndDoubleLineBreaks) {
    struct Case {
        std::initializer_list<std::string_view> paragraphs;
        const char* joined;
    };
    // Story(): paragraphs joined by '|', line breaks as '^'.
    const Case cases[] = {
        {{"one", "two", "three", "four", "five"}, "one two three four five"},
        {{"A", "", "B"}, "A||B"},
        {{"A", "B", "  ", "C", "D"}, "A B|  |C D"},
        {{"one\atwo", "three"}, "one two three"},
        {{"one\a\atwo", "x"}, "one^^two x"},
        {{"a\ab\a\ac\ad"}, "a b^^c d"},
    };
    // A single line break turns into a space, while a pair is kept: "a\ab\a\ac\ad" becomes "a b^^c
    // d". A paragraph of spaces separates just as an empty one does and keeps its spaces.
    for (const Case& c : cases) {
        Paras(c.paragraphs);
        SelectAllParagraphs();
        Join();
        EXPECT_EQ(Story(), c.joined);
        EXPECT_TRUE(boxes.Asked.empty());
        Reset();
    }
}

// The selection needn't cover whole lines. The breaks stand at 5, 12 and 18, and 7 to 14 runs from
// inside "second" to inside "third". The breaks at 5 and 18, around the touched lines, become
// paragraph marks, and the one at 12 between them becomes a space.
TEST_F(ParagraphOpsTest, JoinInsideOneParagraphMakesTheSelectedLinesAParagraph) {
    Paras({"first\asecond\athird\afourth"});
    // "second" and "third" are selected: their block becomes a paragraph, its lines joined.
    Select(0, 7, 0, 14);
    EXPECT_EQ(Join(), TPerformResult::Done);
    EXPECT_EQ(Story(), "first|second third|fourth");
    Reset();

    // A caret in one paragraph has nothing to join: the user is told.
    Paras({"alone"});
    doc.SetCaret(0, 2);
    EXPECT_EQ(Join(), TPerformResult::Nothing);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_NE(boxes.Asked[0].Text.find("\"join paragraphs\""), std::string::npos);
}

TEST_F(ParagraphOpsTest, SplitMakesEachDisplayedLineAParagraph) {
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    Paras({words});
    TPar* p = doc.GetParagraph(0);
    // Narrow lines: the paragraph shows on several lines.
    p->Format[paRightIndent] = 5760;
    // The indent was written straight into the format, so the old lines must be dropped and laid
    // out again before LineCount() means anything.
    doc.InvalidateAllLines();
    doc.EnsureParagraphLaidOut(0);
    const int32_t lines = doc.GetParagraph(0)->LineCount();
    ASSERT_GE(lines, 3);
    TPooledFragment selection;
    // An empty range at the start of the paragraph is enough: the whole paragraph is split, not
    // just the line holding the position.
    selection->SetSingle(0, 0, 0, 0);
    EXPECT_EQ(PerformWithUndo(20, {selection.get()}), TPerformResult::Done);
    EXPECT_EQ(doc.ParagraphCount(), lines);
    std::string joined;
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        joined += (i ? " " : "") + std::string(Text(i).substr(0, Text(i).size() - 1));
    // No text is lost; spaces at the ends of the lines may be dropped.
    std::string squeezed;
    // Runs of spaces shrink to one, since a line may keep its final space or lose it. "beta "
    // joined to "gamma" by a space has two, "beta" has one, and both must compare equal to the
    // original words.
    for (char c : joined)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    EXPECT_EQ(squeezed, words);
    Reset();

    Paras({"short"});
    selection->SetSingle(0, 0, 0, 0);
    EXPECT_EQ(doc.Perform(20, {selection.get()}), TPerformResult::Nothing);
    EXPECT_EQ(Story(), "short");
}

TEST_F(ParagraphOpsTest, SortOrdersByTheLocaleInOneUndoStep) {
    struct Case {
        uint8_t descending;
        const char* sorted;
    };
    for (const Case& c :
         {Case{0, "apple|Banana|cherry|pear"}, Case{1, "pear|cherry|Banana|apple"}}) {
        Paras({"pear", "apple", "cherry", "Banana"});
        // The range ends at 6 in the last paragraph, just after "Banana" and before its mark. The
        // capital B shows that the order isn't by character code, which would put "Banana" ahead
        // of "apple".
        TDocRange range{{0, 0, 0, 0}, {3, 6, 0, 0}};
        EXPECT_EQ(PerformWithUndo(21, {&range, &c.descending}), TPerformResult::Done);
        EXPECT_EQ(Story(), c.sorted);
        EXPECT_EQ(doc.UndoList.size(), 1u);
        Reset();
    }
    // Already in order: nothing is recorded.
    Paras({"a", "b"});
    EXPECT_FALSE(doc.SortParagraphs(0, 1, 0));
}

TEST_F(ParagraphOpsTest, SortKeepsTablesAndSortsAroundAndInsideThem) {
    Paras({"d", "c"});
    Row({"z", "y"});
    Paras({"b", "a"});
    const int32_t last = doc.ParagraphCount() - 1;
    // The row adds three paragraphs, two cells and the row end, so the range covers 0 to 6. The
    // text on each side is sorted by itself: "a" and "b" stay below the table although they sort
    // before "c".
    TDocRange range{{0, 0, 0, 0}, {last, 1, 0, 0}};
    uint8_t ascending = 0;
    EXPECT_EQ(PerformWithUndo(21, {&range, &ascending}), TPerformResult::Done);
    // Cells of one paragraph each, and the row end, stay where they are.
    EXPECT_EQ(Story(), "c|d|z^|y^|^|a|b");
}

TEST_F(ParagraphOpsTest, MoveUpAndDown) {
    struct Case {
        int32_t caret, direction;
        const char* moved;
    };
    const Case cases[] = {
        {1, -1, "B|A|C|D"},
        {1, 1, "A|C|B|D"},
        {0, -1, "A|B|C|D"},
        {3, 1, "A|B|C|D"},
    };
    for (const Case& c : cases) {
        Paras({"A", "B", "C", "D"});
        doc.SetCaret(c.caret, 0);
        // The result isn't checked because the first paragraph can't go up nor the last one down.
        // PerformWithUndo covers both outcomes, and the Story() comparison shows whether anything
        // moved.
        PerformWithUndo(22, {&c.direction});
        EXPECT_EQ(Story(), c.moved) << c.caret << " " << c.direction;
        Reset();
    }
    // A selection of two paragraphs moves as a block and stays selected.
    Paras({"A", "B", "C", "D"});
    Select(1, 0, 2, 1);
    int32_t down = 1;
    PerformWithUndo(22, {&down});
    EXPECT_EQ(Story(), "A|D|B|C");
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Par, 2);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Par, 3);
}

// The row is three paragraphs, "x", "y" and the row end, and a single step down carries "A" past
// all of them, from index 0 to 3. Stopping earlier would leave it inside the table.
TEST_F(ParagraphOpsTest, MoveDownPassesATableRowWhole) {
    Paras({"A"});
    Row({"x", "y"});
    Paras({"B", "C"});
    doc.SetCaret(0, 0);
    int32_t down = 1;
    PerformWithUndo(22, {&down});
    EXPECT_EQ(Story(), "x^|y^|^|A|B|C");
}

TEST_F(ParagraphOpsTest, CaseModes) {
    struct Case {
        uint8_t kind;
        // Some literals are cut in two after a \x escape because such an escape takes in all the
        // hex digits that follow. In "\xDF" "e" or "\xF1" "and" the next letter would otherwise
        // become part of the number.
        const char* text;
        const char* converted;
    };
    // Code page 1252: \xE9 é, \xC9 É, \xF1 ñ, \xD1 Ñ, \xDF ß (whose capital is two letters).
    const Case cases[] = {
        {ckUpperCase,
         "stra\xDF"
         "e \xE9lan",
         "STRA\xDF"
         "E \xC9LAN"},
        {ckLowerCase, "\xC9LAN Vital", "\xE9lan vital"},
        {ckInvertCase, "Hello W\xF6rld 42", "hELLO w\xD6RLD 42"},
        {ckSentenceCase, "HELLO THERE WORLD.", "Hello there world."},
        {ckSentenceCase, "the NASA rover is HERE. it wORKS.", "The NASA rover is HERE. It works."},
        {ckSentenceCase,
         "\"\xF1"
         "and\xFA runs.\"",
         "\"\xD1"
         "and\xFA runs.\""},
        {ckHeadingCase, "the NASA rover lands", "The NASA Rover Lands"},
        {ckHeadingCase, "THE BIG DAY", "The Big Day"},
        {ckHeadingCase,
         "\xF1"
         "and\xFA gRANDE",
         "\xD1"
         "and\xFA Grande"},
    };
    // In sentence case a word in capitals survives when its text is mixed, as NASA does, but
    // "HELLO THERE WORLD.", all in capitals, is lowered. Mixed words such as "wORKS" are put right
    // either way. The ß stays as it is, so the length doesn't change.
    for (const Case& c : cases) {
        Paras({c.text});
        Select(0, 0, 0, static_cast<int32_t>(std::string_view(c.text).size()));
        EXPECT_EQ(Convert(c.kind), TPerformResult::Done) << c.text;
        // The kind is an uint8_t, which a stream would print as a character, hence the int.
        EXPECT_EQ(Story(), c.converted) << int(c.kind) << " " << c.text;
        // The selection is restored.
        EXPECT_TRUE(doc.HasSelection());
        Reset();
    }
}

TEST_F(ParagraphOpsTest, CaseWithoutASelectionTakesTheWordOrTheSentenceAtTheCaret) {
    struct Case {
        uint8_t kind;
        int32_t caret;
        const char* converted;
    };
    const Case cases[] = {
        {ckUpperCase, 8, "one two THREE. four five"},
        {ckSentenceCase, 16, "one two three. Four five"},
    };
    // Caret 8 stands right before "three", so a caret at the edge of a word still takes that word.
    // Caret 16 is inside "four", and only the second sentence changes: the "one" that opens the
    // first stays small.
    for (const Case& c : cases) {
        Paras({"one two three. four five"});
        doc.SetCaret(0, c.caret);
        EXPECT_EQ(Convert(c.kind), TPerformResult::Done);
        EXPECT_EQ(Story(), c.converted);
        Reset();
    }
}

TEST_F(ParagraphOpsTest, CaseKeepsFormatsMarksAndTheParagraphMark) {
    // Bold in the middle of a word, a bookmark around it, and a selection that ends after
    // the paragraph mark.
    Para(In(Times()).Text("ab").Attr(cfBold, 1).Text("cd").Attr(cfBold, 0).Text("ef").ParMark());
    Paras({"next"});
    Bookmark(0, 1, 5, u"mark");
    // The end at the start of paragraph 1 takes in the first paragraph's mark but no text of the
    // second, so "next" must stay in small letters.
    Select(0, 0, 1, 0);
    EXPECT_EQ(Convert(ckUpperCase), TPerformResult::Done);
    EXPECT_EQ(Story(), "ABCDEF|next");
    EXPECT_EQ(DumpRunBuffer(doc, *doc.GetParagraph(0)),
              "<f=Times New Roman/0> \"A\" [start #0] \"B\" <b=1> \"CD\" <b=0> \"E\" [end #0] "
              "\"F\" [par]");
}

TEST_F(ParagraphOpsTest, FrenchElisionsAreTwoWordsInHeadingCase) {
    Para(In(Times()).Attr(cfLanguage, 0x040C).Text("l'\xE9t\xE9 indien").ParMark());
    Paras({"l'autre"});
    Select(0, 0, 1, 7);
    // With the French language, the letter after the apostrophe starts a word of its own and is
    // raised too.
    Convert(ckHeadingCase);
    // English keeps the apostrophe inside the word.
    EXPECT_EQ(Story(), "L'\xC9t\xE9 Indien|L'autre");
}

TEST_F(ParagraphOpsTest, CharacterSetConversionChangesOnlyTheFontsOfTheRange) {
    Para(In(Times()).Text("abc").Attr(cfFont, Arial()).Text("de").ParMark());
    // Characters 1 to 3, "bcd", lie across two fonts. Each part keeps its own font name and takes
    // the new character set, so new font changes appear at both ends of the range, before "b" and
    // before "e".
    Select(0, 1, 0, 4);
    uint8_t kind = ckCharacterSet;
    uint16_t flags = kConvertRestoreSelection;
    TConvertTextRequest request;
    request.CharacterSet = -1251; // the Cyrillic code page
    EXPECT_EQ(PerformWithUndo(24, {doc.Selection, nullptr, &kind, &flags, &request}),
              TPerformResult::Done);
    EXPECT_EQ(Story(), "abcde");
    EXPECT_EQ(DumpRunBuffer(doc, *doc.GetParagraph(0)),
              "<f=Times New Roman/0> \"a\" <f=Times New Roman/204> \"bc\" <f=Arial/204> \"d\" "
              "<f=Arial/0> \"e\" [par]");
}

TEST_F(ParagraphOpsTest, LayoutConversionNeedsTwoKnownLayouts) {
    TLayoutManager one({[] { return std::vector<std::string>{"us"}; }, {}});
    SetConversionLayoutManager(&one);
    Paras({"text"});
    Select(0, 0, 0, 4);
    EXPECT_EQ(Convert(ckKeyboardLayout), TPerformResult::Nothing);
    // The manager is a local object, so it is unregistered before the ASSERT below, which would
    // leave the function at once on failure and keep a pointer to it registered.
    SetConversionLayoutManager(nullptr);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_NE(boxes.Asked[0].Text.find("\"convert between keyboard layouts\""), std::string::npos);
    EXPECT_EQ(Story(), "text");
}

// The us and ru layouts of xkb-data: text typed on one, retyped on the other.
TEST_F(ParagraphOpsTest, LayoutConversionRetypesTheKeysInTheTargetLanguage) {
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru"}; }, [] { return 0; }});
    SetConversionLayoutManager(&layouts);
    auto in1251 = [](const char16_t* text) { return WideToAnsi(1251, text); };
    const struct {
        const char* Text;
        uint8_t Mode;
        int32_t Source, Target;
        std::string Expected;
        int32_t Language;
    } cases[] = {
        {"ghbdtn", 0, -1, -1, in1251(u"\u043F\u0440\u0438\u0432\u0435\u0442"), 0x0419}, // привет
        {"Ntcn 1", 2, 0, 1, in1251(u"\u0422\u0435\u0441\u0442 1"), 0x0419}, // Тест 1
        {"", 2, 1, 0, "ghbdtn", 0x0409},
    };
    // Layouts are named by their place in the list, us 0 and ru 1; the first case passes -1 for
    // both and still gets Russian. The keys g, h, b, d, t, n give "привет", while the space and
    // digit of "Ntcn 1" come through unchanged.
    for (const auto& c : cases) {
        Reset();
        const std::string text = *c.Text ? c.Text : in1251(u"\u043F\u0440\u0438\u0432\u0435\u0442");
        Paras({text});
        Select(0, 0, 0, static_cast<int32_t>(text.size()));
        TConvertTextRequest request;
        request.LayoutMode = c.Mode;
        request.SourceLayout = c.Source;
        request.TargetLayout = c.Target;
        uint8_t kind = ckKeyboardLayout;
        uint16_t flags = kConvertRestoreSelection;
        EXPECT_EQ(PerformWithUndo(24, {doc.Selection, nullptr, &kind, &flags, &request}),
                  TPerformResult::Done);
        EXPECT_EQ(Story(), c.Expected) << c.Text;
        TCharFormat format;
        // Retyping must also mark the text with the target's language, 0x0419 for Russian or
        // 0x0409 for English. It is read at position 1, inside the converted word.
        doc.GetCharFormatAt({0, 1, 0, 0}, format);
        EXPECT_EQ(format[cfLanguage], c.Language) << c.Text;
    }
    SetConversionLayoutManager(nullptr);
}

TEST_F(ParagraphOpsTest, FastReplaceAndMoveStepsUndoExactly) {
    Paras({"a\ab", "c", "d"});
    // The line break at position 1 of "a\ab" is exchanged in place, so the text around it doesn't
    // shift.
    ExpectExactUndo([](TDoc& d) { d.AddFastReplaceStep(0, 1, scColumnBreak); });
    EXPECT_EQ(Text(0)[1], scColumnBreak);
    // Paragraphs 1 and 2 go in front of paragraph 0 as a block and keep their order.
    ExpectExactUndo([](TDoc& d) { d.AddMoveParsStep(1, 2, 0, 0); });
    EXPECT_EQ(Story(), "c|d|a^b");
    // Steps that make no sense are refused, not carried out.
    const std::string before = ModelDump(doc);
    // The target, paragraph 1, lies inside the block 0 to 1 that is to move. The replacement after
    // it names paragraph 7 in a document of three.
    doc.AddMoveParsStep(0, 1, 1, 0);
    doc.AddFastReplaceStep(7, 0, scLineBreak);
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
