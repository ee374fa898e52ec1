// Index entries marked and the index generated, each as one undo step: cleaned and sorted
// texts, grouped pages and ranges, cross references, headings, the indented and run-in
// layouts, regeneration in place, and texts from files that stay text.

#include "tests/engine/StyledEditFixture.h"

#include "engine/model/FieldCodes.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/IndexCommands.h"
#include "engine/ops/InsDelOperation.h"
#include "platform/text/Locale.h"
#include "ui/Tabs.h"

namespace vel::test {
namespace {

// ---- the pieces that need no document ----

TEST(IndexTextTest, EntryTextsLoseDoubledAndOuterColons) {
    // Colons divide an entry into levels, so an empty level at either end or between two others is
    // dropped. "Fruit::::apple" keeps one colon, and a text of colons alone comes out empty.
    const struct {
        std::u16string In, Out;
    } cases[] = {
        {u"::Fruit:", u"Fruit"},
        {u"Fruit::apple", u"Fruit:apple"},
        {u"Fruit::::apple", u"Fruit:apple"},
        {u":::", u""},
        {u"Fruit:apple", u"Fruit:apple"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanIndexEntryText(c.In), c.Out) << WideToUtf8(c.In);
}

TEST(IndexTextTest, ReferenceTextsMergeEqualPagesAndListCrossReferencesLast) {
    // Pages count from zero in the group, so the stand-alone formatter adds one: the pair {3, 3}
    // prints as 4.
    const auto number = [](const TIndexPageRef& r) {
        return Utf8ToWide(std::to_string(r.StartPage + 1));
    };
    // Pages are pairs of first and last page, both included, so {3, 5} prints as "4-6". The pairs
    // and the references go in unsorted to show that the builder sorts each kind itself. After the
    // pages, references are set off by a full stop instead of a comma.
    const struct {
        const char* Name;
        std::vector<std::pair<int32_t, int32_t>> Pages;
        std::vector<std::u16string> References;
        std::u16string Out;
    } cases[] = {
        {"same page twice", {{3, 3}, {3, 3}}, {}, u"4"},
        {"two pages in any order", {{4, 4}, {3, 3}}, {}, u"4, 5"},
        {"a bookmarked range", {{3, 5}}, {}, u"4-6"},
        {"pages then references sorted", {{0, 0}}, {u"b", u"a"}, u"1. a. b"},
        {"references alone", {}, {u"See fruit"}, u"See fruit"},
    };
    for (const auto& c : cases) {
        TIndexGroup group;
        for (auto [from, to] : c.Pages)
            group.Pages.push_back({from, to, {}, false, false});
        group.CrossReferences = c.References;
        EXPECT_EQ(BuildIndexReferenceText(group, number), c.Out) << c.Name;
    }
}

TEST(IndexTextTest, IndentedAndRunInLayouts) {
    // Each pair holds the full path of an entry and its finished reference text. The list is
    // already in order, with a main word directly before its sub-entries.
    const std::vector<std::pair<std::u16string, std::u16string>> fruit = {
        {u"Fruit", u"1"}, {u"Fruit:apple", u"2"}, {u"Fruit:pear", u"3"}, {u"Nut", u"4"}};
    TIndexOptions indented;
    // The number of each expected paragraph is its level, counted from the colons in the path. The
    // paragraph shows the last part of the path alone: "Fruit:apple" becomes "apple, 2" at level
    // 2.
    EXPECT_EQ(LayoutIndexParagraphs(indented, fruit),
              (std::vector<TIndexParagraph>{
                  {1, u"Fruit, 1"}, {2, u"apple, 2"}, {2, u"pear, 3"}, {1, u"Nut, 4"}}));
    TIndexOptions runIn;
    runIn.RunIn = 1;
    // Run-in layout appends sub-entries to the paragraph of their main word after a semicolon. A
    // new main word starts a new paragraph, so four entries give two paragraphs here.
    EXPECT_EQ(LayoutIndexParagraphs(runIn, fruit),
              (std::vector<TIndexParagraph>{{1, u"Fruit, 1; apple, 2; pear, 3"}, {1, u"Nut, 4"}}));

    // A group without an entry of its own for the main word.
    const std::vector<std::pair<std::u16string, std::u16string>> subOnly = {{u"Fruit:apple", u"2"},
                                                                            {u"Fruit:pear", u"3"}};
    // With no reference of its own to print, the main word is followed by a colon where "Fruit, 1;
    // " stood before.
    EXPECT_EQ(LayoutIndexParagraphs(runIn, subOnly),
              (std::vector<TIndexParagraph>{{1, u"Fruit: apple, 2; pear, 3"}}));
    // The indented layout has to supply the missing parent as a paragraph of its own, without a
    // comma or number, or the sub-entries would hang under nothing.
    EXPECT_EQ(LayoutIndexParagraphs(indented, subOnly),
              (std::vector<TIndexParagraph>{{1, u"Fruit"}, {2, u"apple, 2"}, {2, u"pear, 3"}}));

    // A deep sub-entry under one that is already shown writes only its new levels.
    const std::vector<std::pair<std::u16string, std::u16string>> deep = {{u"A", u"1"},
                                                                         {u"A:b:c", u"2"}};
    // "A" is already on the page, so "A:b:c" adds b at level 2 without a reference, because no
    // entry ends there, and c at level 3 with its page.
    EXPECT_EQ(LayoutIndexParagraphs(indented, deep),
              (std::vector<TIndexParagraph>{{1, u"A, 1"}, {2, u"b"}, {3, u"c, 2"}}));

    TIndexOptions french;
    french.RunIn = 1;
    // 1036 is the language identifier of French, whose typography puts a space before the colon.
    // The same entries gave "Fruit: apple" above.
    french.Language = 1036;
    EXPECT_EQ(LayoutIndexParagraphs(french, subOnly),
              (std::vector<TIndexParagraph>{{1, u"Fruit : apple, 2; pear, 3"}}));

    TIndexOptions tabs;
    // The tab takes the place of the comma and space, so that a tab stop in the paragraph's style
    // can align the page numbers.
    tabs.TabSeparator = 1;
    EXPECT_EQ(LayoutIndexParagraphs(tabs, {{u"Fruit", u"12"}}),
              (std::vector<TIndexParagraph>{{1, u"Fruit\t12"}}));
}

TEST(IndexTextTest, HeadingsGroupAccentedLettersUnderTheirBaseLetter) {
    TIndexOptions options;
    options.HeadingLetters = 1;
    options.Language = 0x0409;
    // The accented word stands between "apple" and "egg", which is its place when E acute sorts as
    // E. Comparing raw character codes would put it after both.
    const std::vector<std::pair<std::u16string, std::u16string>> entries = {
        {u"apple", u"1"}, {u"\u00C9clair", u"2"}, {u"egg", u"3"}};
    // Level 0 marks a heading paragraph. One is written when the base letter changes, so the two
    // words under E share a single heading.
    EXPECT_EQ(LayoutIndexParagraphs(options, entries),
              (std::vector<TIndexParagraph>{
                  {0, u"A"}, {1, u"apple, 1"}, {0, u"E"}, {1, u"\u00C9clair, 2"}, {1, u"egg, 3"}}));
}

TEST(IndexTextTest, IndexInstructionsFromFilesFallBackToDefaults) {
    TIndexOptions options;
    // Each value here lies outside what its switch can hold. The stored level switch is one less
    // than the number written, so \y0 would give -1; 77777 does not fit a 16-bit language
    // identifier; and nine columns come out as four.
    ParseIndexField(u"INDEX \\y0 \\z \"77777\" \\c \"9\"", options);
    EXPECT_EQ(options.LevelSwitch, 1) << "\\y0 would be leader -1";
    EXPECT_EQ(options.Language, static_cast<int32_t>(UserDefaultLangId()));
    EXPECT_EQ(options.Columns, 4);
    // The same options object is parsed into again, so valid values must replace the fallbacks of
    // the first call. \y3 is stored as 2.
    ParseIndexField(u"INDEX \\z \"1036\" \\y3", options);
    EXPECT_EQ(options.Language, 1036);
    EXPECT_EQ(options.LevelSwitch, 2);
}

// ---- marking and generating in a document ----

class IndexCommandsTest : public StyledEditTest {
protected:
    // The tab manager is installed as a pointer to the fixture's own member, so tests can look up
    // through tabs_ the stops that generation writes into the index styles.
    void SetUp() override {
        EditTest::SetUp();
        SetTabManager(&tabs_);
        StyleManager()->EnsureNormalStyle(*doc.Styles);
    }
    // The pointer is cleared because tabs_ dies with the fixture and later code must not reach it.
    void TearDown() override {
        SetTabManager(nullptr);
        EditTest::TearDown();
    }

    // The selection is cleared first because marking puts an entry at each selected range; with
    // the caret alone there is exactly one place. Perform receives the address of the by-value
    // parameter, which lives until the call returns.
    TPerformResult Mark(int32_t paragraph, int32_t offset, std::u16string instruction) {
        doc.Selection->Clear();
        doc.SetCaret(paragraph, offset);
        return doc.Perform(otMarkIndexEntry, {&instruction});
    }
    // Generation works at the caret, so a test places it first. A caret inside an existing index
    // makes this a regeneration of that index.
    TPerformResult Generate(std::u16string instruction = u"INDEX") {
        return doc.Perform(otIndexGenerate, {&instruction});
    }
    // The list of fields is rebuilt before the search, since edits can leave it out of date. The
    // result is the first index field, or null when the document has none.
    TField* IndexField() {
        doc.RebuildFieldIndex();
        for (TField* f : doc.FieldIndex.Fields)
            if (f->Kind == fkField && f->Type == ftIndex) return f;
        return nullptr;
    }
    // The index's paragraphs, their texts (marks left out) after their style names.
    std::vector<std::string> IndexLines() {
        std::vector<std::string> lines;
        TDocRange range;
        TField* index = IndexField();
        if (!index || !doc.GetFieldRange(index, range)) return lines;
        // An end at offset 0 lies before the first character of its paragraph, so that paragraph
        // is not part of the index: a range ending at {4, 0} has paragraph 3 as its last.
        const int32_t last = range.End.Offset == 0 ? range.End.Par - 1 : range.End.Par;
        for (int32_t i = range.Start.Par; i <= last; ++i) {
            std::string text;
            for (uint8_t c : doc.GetParagraph(i)->Companion.View())
                if (c != scParagraphMark && c != scSectionBreak) text += static_cast<char>(c);
            const TStyle* style = doc.Styles->Get(doc.GetParagraph(i)->Format[paStyle]);
            lines.push_back((style ? style->Name : "?") + ": " + text);
        }
        return lines;
    }
    // Besides counting, this rebuilds the field list, so a test may walk doc.FieldIndex.Fields
    // directly after the call.
    int32_t CountXE() {
        doc.RebuildFieldIndex();
        return static_cast<int32_t>(std::count_if(doc.FieldIndex.Fields.begin(),
                                                  doc.FieldIndex.Fields.end(),
                                                  [](const TField* f) { return f->IsXE(); }));
    }
    // Three pages: "Fruit" on each, a pear on the second, then an empty last paragraph.
    void ThreePages() {
        // The section breaks place paragraphs 0, 1 and 2 on pages 1, 2 and 3. Paragraph 3 is the
        // empty one where tests generate the index, behind the marked text, so building it does
        // not move the entries.
        SectionBreakPara("Fruit one.");
        SectionBreakPara("Fruit pear.");
        Para("Fruit three.");
        Para("");
    }

    TTabManager tabs_;
};

TEST_F(IndexCommandsTest, MarkingPutsOneEmptyEntryAtEachSelectedRange) {
    Para("Apples and pears.");
    Para("Plums.");
    const std::string before = ModelDump(doc);
    doc.Selection->SetSingle(0, 0, 0, 6);
    // The second range runs from offset 0 to 5 of paragraph 1 and covers "Plums". Two ranges must
    // give two entries from one command.
    doc.Selection->Insert(doc.Selection->GetCount(), {{1, 0, 0, 0}, {1, 5, 0, 0}});
    std::u16string instruction = u"XE \"Apple\"";
    ASSERT_EQ(doc.Perform(otMarkIndexEntry, {&instruction}), TPerformResult::Done);
    EXPECT_EQ(CountXE(), 2);
    for (TField* f : doc.FieldIndex.Fields)
        if (f->IsXE()) {
            // An entry marks a place and does not enclose the selected words: its start and end
            // coincide at the beginning of the range. The visible text checked below is therefore
            // unchanged.
            EXPECT_EQ(ComparePositions(f->Start, f->End), 0);
            EXPECT_EQ(f->Start.Offset, 0);
        }
    EXPECT_TRUE(doc.HasSelection()) << "the selection is kept";
    EXPECT_EQ(Story(), "Apples and pears.|Plums.");
    const std::string after = ModelDump(doc);
    // One undo has to remove both entries, which shows that they were recorded as a single step.
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

TEST_F(IndexCommandsTest, MarkingAllTakesTheFirstWholeWordOfEachParagraphOnce) {
    Para("A pineapple, an apple and an apple.");
    Para("apple");
    Para("Apple pie."); // case counts
    Para("No fruit here.");
    // Texts and instructions are parallel lists: each text is searched for and marked with the
    // instruction at the same index. The command reports the number of new entries through the
    // third pointer.
    std::vector<std::u16string> texts = {u"apple"};
    std::vector<std::u16string> instructions = {u"XE \"apple\""};
    int32_t added = 0;
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otMarkAllIndexEntries, {&texts, &instructions, &added}),
              TPerformResult::Done);
    EXPECT_EQ(added, 2);
    std::vector<std::pair<int32_t, int32_t>> at;
    for (TField* f : doc.FieldIndex.Fields)
        if (f->IsXE()) at.emplace_back(f->Start.Par, f->Start.Offset);
    std::sort(at.begin(), at.end());
    // In the first paragraph the letters at offset 6 belong to "pineapple" and are passed over,
    // the whole word at 16 is marked, and the one at 29 is left because the paragraph has its
    // entry.
    EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{{0, 16}, {1, 0}}));

    // Marked already: a second pass adds nothing and records no operation.
    added = -1;
    EXPECT_EQ(doc.Perform(otMarkAllIndexEntries, {&texts, &instructions, &added}),
              TPerformResult::Nothing);
    // The counter was preset to -1, so a zero here proves that the command wrote it even though it
    // did nothing.
    EXPECT_EQ(added, 0);
    // A single undo returns to the start because the second pass left no step of its own on the
    // undo stack.
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(IndexCommandsTest, MarkingAllSkipsGeneratedIndexes) {
    Para("apple tart.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"apple\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    ASSERT_NE(IndexField(), nullptr);
    // The index's own "apple, 1" must not be marked: the next update would delete it.
    std::vector<std::u16string> texts = {u"apple"};
    // The added \b makes this differ from the entry already in the tart paragraph. With an equal
    // instruction that paragraph would be skipped as marked, and the count could not tell one new
    // entry from none.
    std::vector<std::u16string> instructions = {u"XE \"apple\" \\b"};
    int32_t added = 0;
    doc.Perform(otMarkAllIndexEntries, {&texts, &instructions, &added});
    EXPECT_EQ(added, 1) << "only the tart paragraph, which holds another instruction";
}

TEST_F(IndexCommandsTest, GeneratingBuildsSortedGroupsWithPagesAndUndoes) {
    ThreePages();
    // The entries are marked out of page order, and pear before apple, so the sorted result has to
    // come from generation and not from the order of marking.
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    ASSERT_EQ(Mark(1, 6, u"XE \"Fruit:pear\""), TPerformResult::Done);
    ASSERT_EQ(Mark(1, 0, u"XE \"Fruit\""), TPerformResult::Done);
    ASSERT_EQ(Mark(2, 0, u"XE \"Fruit:apple\" \\b"), TPerformResult::Done);
    ASSERT_EQ(Mark(2, 0, u"XE \"Fruit\""), TPerformResult::Done);
    // The extra colons are cleaned away, which leaves a second "Fruit" entry on page 1. It merges
    // with the first one, so the page is listed once.
    ASSERT_EQ(Mark(0, 0, u"XE \"::Fruit:\""), TPerformResult::Done);
    doc.SetCaret(3, 0);
    const std::string before = ModelDump(doc);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: Fruit, 1, 2, 3",
                                                      "Index 2: apple, 3", "Index 2: pear, 2"}));
    // Index 1 and Index 2 are the built-in styles 10 and 11. A negative index would mean that the
    // style sheet lacks the style.
    EXPECT_GE(doc.Styles->IndexOfBuiltIn(11), 0) << "Index 2 was added";
    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(IndexField(), nullptr);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

TEST_F(IndexCommandsTest, RegeneratingWithTheCaretInsideReplacesTheIndexInPlace) {
    ThreePages();
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    doc.SetCaret(3, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    const int32_t paragraphs = doc.StoryCounts[0];
    ASSERT_EQ(Mark(2, 0, u"XE \"Plum\""), TPerformResult::Done);
    // Offset 2 lies within "Fruit, 1", so the caret is inside the index that must be replaced.
    doc.SetCaret(3, 2);
    ASSERT_EQ(Generate(u"INDEX \\r"), TPerformResult::Done);
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: Fruit, 1", "Index 1: Plum, 3"}));
    // Two entry paragraphs replace one, so the story grows by exactly one. An index inserted
    // beside the old one would add more.
    EXPECT_EQ(doc.StoryCounts[0], paragraphs + 1);
    int32_t indexes = 0;
    for (TField* f : doc.FieldIndex.Fields)
        indexes += f->Kind == fkField && f->Type == ftIndex;
    EXPECT_EQ(indexes, 1);
    EXPECT_EQ(Text(doc.StoryCounts[0] - 1), "\x02") << "the paragraph after the index stays";
}

TEST_F(IndexCommandsTest, AnIndexThatEndsTheTextIsReplacedToo) {
    Para("Fruit.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    // The empty paragraph after the index goes: the index ends the text.
    ASSERT_EQ(Delete({1, 8, 0, 0}, {2, 0, 0, 0}), TPerformResult::Done);
    // "Fruit, 1" has eight characters, so the deletion began at its paragraph mark and joined the
    // last empty paragraph to the index. That leaves the text and the index line.
    ASSERT_EQ(doc.StoryCounts[0], 2);
    ASSERT_NE(IndexField(), nullptr);
    doc.SetCaret(1, 2);
    ASSERT_EQ(Generate(u"INDEX \\r"), TPerformResult::Done);
    int32_t indexes = 0;
    for (TField* f : doc.FieldIndex.Fields)
        indexes += f->Kind == fkField && f->Type == ftIndex;
    EXPECT_EQ(indexes, 1);
    const std::string story = Story();
    ASSERT_NE(story.find("Fruit, 1"), std::string::npos) << story;
    // The first and the last occurrence are the same one, so no remains of the old index stand
    // beside the new.
    EXPECT_EQ(story.find("Fruit, 1"), story.rfind("Fruit, 1")) << story;
}

TEST_F(IndexCommandsTest, ABookmarkedRangeGivesItsPagesInOrderEvenBackwards) {
    ThreePages();
    // A damaged file: the bookmark ends on page 1 before it starts on page 3.
    TField* mark = doc.AddField(std::make_unique<TField>(fkBookmark, 0, &doc));
    mark->Instruction = u"Range";
    // The start record goes into paragraph 2 and the end record into paragraph 0, both carrying
    // the handle of the same bookmark field.
    for (const auto& [paragraph, code] : {std::pair{2, ccMarkStart}, std::pair{0, ccMarkEnd}}) {
        TPar& p = *doc.GetParagraph(paragraph);
        // Writing to the run buffer directly bypasses the editing operations. The normalized flag
        // and the field index must therefore be reset by hand, or later code would work from state
        // that predates the records.
        InsertControlRecord(p.RunBuffer, p.BufferOffset(0), code,
                            static_cast<int32_t>(mark->Handle()));
        p.Flags &= static_cast<uint16_t>(~pfNormalized);
    }
    doc.FieldIndex.Dirty = true;
    // The entry itself stands on page 2, but \r takes the pages from the bookmark, so the result
    // is the whole range with the smaller page first.
    ASSERT_EQ(Mark(1, 0, u"XE \"Fruit\" \\r \"Range\""), TPerformResult::Done);
    doc.SetCaret(3, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: Fruit, 1-3"}));
}

TEST_F(IndexCommandsTest, CrossReferencesAndFaultsShowAsText) {
    Para("Fruit.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Apple\" \\t \"See fruit\""), TPerformResult::Done);
    // The bookmark name does not exist and looks like printf conversions. It must appear in the
    // message character for character, which shows that it is not used as a format string.
    ASSERT_EQ(Mark(0, 0, u"XE \"Pear\" \\r \"%s%n%d\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(u"INDEX \\z \"1033\""), TPerformResult::Done);
    EXPECT_EQ(IndexLines(),
              (std::vector<std::string>{
                  "Index 1: Apple, See fruit",
                  "Index 1: Pear, Error: invalid bookmark \"%s%n%d\" in entry on page 1!"}));
    // "See " is italic in an English index: the record that switches it on comes first.
    const TPar* apple = doc.GetParagraph(1);
    const std::string runs = DumpRun(apple->RunBuffer.View());
    const size_t italic = runs.find("<3:1>See ");
    EXPECT_NE(italic, std::string::npos) << runs;

    doc.SetCaret(1, 0);
    // 1031 is German, where 1033 above was English. Paragraph 1 holds the Apple entry again, so
    // its runs can be compared with the earlier ones.
    ASSERT_EQ(Generate(u"INDEX \\z \"1031\""), TPerformResult::Done);
    EXPECT_EQ(DumpRun(doc.GetParagraph(1)->RunBuffer.View()).find("<3:1>"), std::string::npos)
        << "nothing is italic in a German index";
}

// The companion text has one byte per character, so omega appears there as the placeholder 0x12.
// The expected "\xC9" and "clair" are separate literals because the hex escape would otherwise
// take in the letter c.
TEST_F(IndexCommandsTest, EntriesKeepCharactersBeyondTheCodePage) {
    Para("Cake.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"\u00C9clair\""), TPerformResult::Done);
    ASSERT_EQ(Mark(0, 0, u"XE \"\u03A9mega\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    // E acute is a byte of the ANSI page; omega stays a UTF-16 character.
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: \xC9"
                                                      "clair, 1",
                                                      "Index 1: \x12mega, 1"}));
}

TEST_F(IndexCommandsTest, NoEntriesGiveTheRedNotice) {
    Para("Nothing marked.");
    Para("");
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    // The notice is paragraph text in Normal, yet it lies inside an index field, since IndexLines
    // would return nothing without one.
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Normal: No index entries found."}));
    const std::string runs = DumpRun(doc.GetParagraph(1)->RunBuffer.View());
    EXPECT_NE(runs.find("<15:192>"), std::string::npos) << runs;
}

TEST_F(IndexCommandsTest, PageNumbersFollowSectionRestartsAndStyles) {
    TSection* first = SectionBreakPara("One.");
    TSection* second = SectionBreakPara("Two.");
    Para("Three.");
    Para("");
    // A first page number of -1 continues the count, any other value here restarts it. So "a" is
    // on 1, "b" is on the restarted 5, printed as V, and "c" continues with VI. Entries show these
    // numbers, not the position of the page in the document.
    first->FirstPageNumber = -1;
    second->FirstPageNumber = 5;
    second->PageNumberFormat = 4; // I II
    doc.Sections.back()->FirstPageNumber = -1;
    ASSERT_EQ(Mark(0, 0, u"XE \"a\""), TPerformResult::Done);
    ASSERT_EQ(Mark(1, 0, u"XE \"b\""), TPerformResult::Done);
    ASSERT_EQ(Mark(2, 0, u"XE \"c\" \\i"), TPerformResult::Done);
    doc.SetCaret(3, 0);
    ASSERT_EQ(Generate(), TPerformResult::Done);
    EXPECT_EQ(IndexLines(),
              (std::vector<std::string>{"Index 1: a, 1", "Index 1: b, V", "Index 1: c, VI"}));
}

TEST_F(IndexCommandsTest, TabSeparatedIndexesGiveTheStylesARightAlignedStop) {
    Para("Fruit.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    // The C++ escape puts a real tab character between the quotes of \e. \y3 asks for the leader
    // that is stored as 2.
    ASSERT_EQ(Generate(u"INDEX \\e \"\t\" \\y3"), TPerformResult::Done);
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: Fruit\t1"}));
    const TStyle* index1 = doc.Styles->Get(doc.Styles->IndexOfBuiltIn(10));
    ASSERT_NE(index1, nullptr);
    const TTabTable* table = tabs_.Table(index1->ParFormat[paTabs]);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), 1);
    int32_t position = 0, alignment = 0, leader = 0;
    UnpackTabStop((*table)[0], position, alignment, leader);
    const TPageSetup& page = doc.Sections.front()->PageSetup;
    // The stop lies at the width between the page margins, so right-aligned page numbers end at
    // the right edge of the text.
    EXPECT_EQ(position, page[psWidth] - page[psLeft] - page[psRight]);
    EXPECT_EQ(alignment, taRight);
    EXPECT_EQ(leader, 2);
}

TEST_F(IndexCommandsTest, AnIndexInACellStaysInItAndTabsToTheCellsWidth) {
    Para("Fruit.");
    Row({"a", "b"});
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    doc.SetCaret(2, 0); // the second cell
    const size_t sections = doc.Sections.size();
    // Two columns are requested on purpose. In body text this would wrap the index in sections of
    // its own, but a section break cannot stand inside a cell, so the switch has no effect on the
    // section count.
    ASSERT_EQ(Generate(u"INDEX \\e \"\t\" \\c \"2\""), TPerformResult::Done);
    EXPECT_EQ(doc.Sections.size(), sections) << "no column sections in a table";
    EXPECT_EQ(IndexLines(), (std::vector<std::string>{"Index 1: Fruit\t1"}));
    EXPECT_EQ(doc.GetParagraph(2)->Format[paInTable], 1);
    EXPECT_NE(doc.GetTableRow(2), nullptr);
    const TStyle* index1 = doc.Styles->Get(doc.Styles->IndexOfBuiltIn(10));
    const TTabTable* table = tabs_.Table(index1->ParFormat[paTabs]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TabPosition((*table)[0]), 1440) << "the cell from 1440 to 2880 twips";
}

TEST_F(IndexCommandsTest, ColumnsPutTheIndexInAContinuousSectionOfItsOwn) {
    Para("Fruit.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    const size_t sections = doc.Sections.size();
    const std::string before = ModelDump(doc);
    ASSERT_EQ(Generate(u"INDEX \\c \"2\""), TPerformResult::Done);
    // The empty Normal paragraphs around the entry come from the section breaks before and after
    // it, and both belong to the index field.
    EXPECT_EQ(IndexLines(),
              (std::vector<std::string>{"Normal: ", "Index 1: Fruit, 1", "Normal: "}));
    // One section becomes three: the text before, the index in columns and the text after.
    ASSERT_EQ(doc.Sections.size(), sections + 2);
    const TSection* columns = doc.GetSectionOfParagraph(2);
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->Format[sfColumnCount], 2);
    // Break type 0 is continuous, so neither the index nor its lead-in section starts a new page.
    EXPECT_EQ(columns->BreakType(), 0);
    EXPECT_EQ(doc.GetSectionOfParagraph(1)->BreakType(), 0);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(doc.Sections.size(), sections);
}

TEST_F(IndexCommandsTest, AnIndexInColumnsWithHeadingsIsLaidOutBelowTheTextBeforeIt) {
    // The letter headings keep with their entries; the index paragraphs are no table rows.
    Para("Apple and berry.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Apple\""), TPerformResult::Done);
    ASSERT_EQ(Mark(0, 10, u"XE \"Berry\""), TPerformResult::Done);
    doc.SetCaret(1, 0);
    ASSERT_EQ(Generate(u"INDEX \\h \"A\" \\c \"2\""), TPerformResult::Done);
    // Headings use a style of their own and come before the first entry of each letter. The
    // section break paragraphs frame the whole list, as in the test above.
    ASSERT_EQ(IndexLines(), (std::vector<std::string>{"Normal: ", "Index Heading: A",
                                                      "Index 1: Apple, 1", "Index Heading: B",
                                                      "Index 1: Berry, 1", "Normal: "}));
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        EXPECT_EQ(doc.GetParagraph(i)->Format[paInTable], 0) << i;
    // The layout left over from generation is dropped so that the checks below judge a complete
    // pass from the first paragraph.
    doc.ResetPageLayout();
    doc.PaginateAll();
    // All the breaks are continuous, so the text and the index share one page, and each paragraph
    // must have received lines on it.
    EXPECT_EQ(doc.Pages.size(), 1u);
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        EXPECT_GT(doc.GetParagraph(i)->LineCount(), 0) << i;
}

// An index that pushes its own entries to another page on every pass is built again only a
// bounded number of times.
TEST_F(IndexCommandsTest, RepeatedGenerationStopsWhenPagesKeepMoving) {
    Para("Fruit.");
    Para("");
    ASSERT_EQ(Mark(0, 0, u"XE \"Fruit\""), TPerformResult::Done);
    // Static storage lets the lambda count without capturing anything. The separate reset matters
    // when the test runs more than once in one process.
    static int32_t passes = 0;
    passes = 0;
    // The wrapper runs the real command and then shifts the text by a page, so the page numbers
    // just written are out of date after each pass. The previous command is kept for restoring.
    const TOperationCommand previous =
        SetOperationCommand(otIndexGenerate, [](TDoc& d, const TOpParams& p) {
            ++passes;
            GenerateIndexCommand(d, p);
            // A next-page section before everything comes and goes: the entry's page
            // oscillates between 1 and 2.
            // The caret stays after the index, where the next pass looks for it.
            TDocPosition after = d.GetPostActions().Caret;
            // A first paragraph made of a section break alone is the one an earlier pass inserted.
            // Removing it brings the entry back to page 1, and the caret moves up by one paragraph
            // with the text.
            if (d.GetParagraph(0)->Companion.View() == std::string_view("\x03")) {
                d.DeleteText(nullptr, {0, 0, 0, 0}, {1, 0, 0, 0}, 0);
                --after.Par;
                d.GetPostActions().Caret = after;
                return;
            }
            auto section = std::make_unique<TSection>(&d);
            section->SetDefaults();
            section->AssignFormat(*d.Sections.front());
            section->Format[sfBreakType] = 1;
            TMemory runs;
            // The record refers to its section by handle, which has to be read before the pointer
            // is moved into held, as section is null afterwards.
            AppendControlRecord(runs, ccSectionBreak, static_cast<int32_t>(section->Handle()));
            THeldObjects held;
            held.Sections.emplace_back(-1, std::move(section));
            d.InsertRunBuffer(runs, {0, 0, 0, 0}, 1, 0, 0x0001, &held);
            // The inserted paragraph pushes everything down by one. Without this correction the
            // next pass would not find the old index before the caret and would add a second one.
            ++after.Par;
            d.GetPostActions().Caret = after;
        });
    doc.SetCaret(1, 0);
    const TPerformResult result = Generate();
    // The real command is put back before any assertion can leave the test, so a failure does not
    // carry the wrapper into other tests.
    SetOperationCommand(otIndexGenerate, previous);
    ASSERT_EQ(result, TPerformResult::Done);
    // The pages never settle, so the count must stop exactly at the limit.
    EXPECT_EQ(passes, kMaxIndexBuilds);
    EXPECT_EQ(
        std::count_if(doc.FieldIndex.Fields.begin(), doc.FieldIndex.Fields.end(),
                      [](const TField* f) { return f->Kind == fkField && f->Type == ftIndex; }),
        1)
        << "each pass replaced the index of the one before";
}

} // namespace
} // namespace vel::test
