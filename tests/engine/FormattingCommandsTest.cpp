// The formatting operations as commands run them through Perform: each changes what it
// should and undo and redo give back the models before and after; formatting at a caret,
// relative size changes over mixed text, list levels that turn a single-level list into a
// gallery list, and shrinking the page count.

#include "tests/engine/FormattingFixture.h"

#include "engine/model/AutoList.h"
#include "engine/ops/UndoSteps.h"

namespace vel::test {
namespace {

// Adds lists and list paragraphs to the formatting fixture, for the commands that move items
// between levels.
class FormattingCommandsTest : public FormattingTest {
protected:
    // KindByte 1 makes the list single-level. The document takes ownership, so the pointer
    // returned is only for looking at the list afterwards.
    TAutoList* AddList(bool bullets, bool singleLevel) {
        auto list = std::make_unique<TAutoList>(&doc);
        list->KindByte = singleLevel ? 1 : 0;
        for (TListLevel& level : list->Levels) {
            level.NumberFormat = bullets ? 23 : 0;
            level.LevelText = bullets ? u"\x2022" : u"\x0000.";
        }
        return doc.AddList(std::move(list));
    }
    // The hanging indent, 720 with a first line at -360, is the starting point for the indents
    // expected after a demotion.
    TParFormat InList(const TAutoList* list, int32_t level) {
        TParFormat f = DefaultParFormat;
        f[paList] = static_cast<int32_t>(list->Handle());
        f[paListLevel] = level;
        f[paLeftIndent] = 720;
        f[paFirstIndent] = -360;
        return f;
    }
};

TEST_F(FormattingCommandsTest, EveryCommandUndoesAndRedoesExactly) {
    PartlyBold();
    TParFormat indented = DefaultParFormat;
    indented[paLeftIndent] = 720;
    Para(In(Times(), 28).Text("Large ").Attr(cfSize, 20).Text("small").ParMark(), indented);
    Para("Third");
    const TAutoList* list = AddList(true, true);
    Para("Item", InList(list, 0));
    // Four paragraphs, the last being "Item" with four letters, so the range ends just before the
    // final mark.
    const TDocRange all{{0, 0, 0, 0}, {3, 4, 0, 0}};
    doc.SetCaret(0, 0);
    ModelDump(doc);

    TCharFormat italic = UndefinedCharFormat;
    italic[cfItalic] = 1;
    italic[cfSmallCaps] = 1;
    // Perform gets its arguments by address, so each value needs a variable of its own, in the
    // width the command expects: uint8_t for flags and kinds, int32_t for amounts.
    uint8_t noFlags = 0, character = 1, kindSpaceAfter = 5, kindDemote = 7;
    int32_t size = cfSize, plusTwo = 2, indent = 360, language = 1036;
    int32_t defaultTab = 360, tabs = UNDEFINED_VALUE, numberFormat = 3, firstNumber = 5;
    TParFormat centred = UndefinedParFormat;
    centred[paAlignment] = 1;
    TPageSetup landscape;
    landscape.W.fill(UNDEFINED_VALUE);
    const TDocRange first{{0, 0, 0, 0}, {0, 4, 0, 0}};
    const TDocRange list0{{3, 0, 0, 0}, {3, 4, 0, 0}};
    uint8_t kindIndent = 0;

    // Each round trip ends with its command applied, so the changes pile up on one document and
    // later checks rely on earlier commands.
    ExpectRoundTrip(otChangePageSettings, {&landscape, &all});
    ExpectRoundTrip(otFormatParagraphs, {nullptr, &all, &centred});
    ExpectRoundTrip(otFormatFont, {nullptr, &all, &noFlags, &italic});
    ExpectRoundTrip(otChangeCharAttribute, {nullptr, &all, &size, &plusTwo});
    ExpectRoundTrip(otFormatTabs, {&defaultTab, &tabs});
    EXPECT_EQ(doc.DefaultTab, 360);
    ExpectRoundTrip(otResetFormatToStyle, {nullptr, &all, &character});
    // The reset has taken the direct bold away from the first paragraph.
    EXPECT_EQ(At(0, 6)[cfBold], 0);
    ExpectRoundTrip(otChangeParagraphs, {nullptr, &first, &kindSpaceAfter, &plusTwo});
    ExpectRoundTrip(otChangeParagraphs, {nullptr, &all, &kindIndent, &indent});
    // The paragraph was created with 720, and the indent step adds 360.
    EXPECT_EQ(doc.GetParagraph(1)->Format[paLeftIndent], 1080);
    ExpectRoundTrip(otChangeDefaultLanguage, {&language});
    EXPECT_EQ(doc.Settings.DefaultLanguage, 1036);
    ExpectRoundTrip(otFormatPageNumbers, {&numberFormat, &firstNumber});
    EXPECT_EQ(doc.Sections.front()->FirstPageNumber, 5);

    // Demoting the single-level item adds nothing but a changed list definition, which
    // undo restores too.
    ExpectRoundTrip(otChangeParagraphs, {nullptr, &list0, &kindDemote, &plusTwo});
    // The amount passed is 2, but the item goes down by one level only.
    EXPECT_EQ(doc.GetParagraph(3)->Format[paListLevel], 1);

    // Requests that change nothing record nothing.
    EXPECT_EQ(doc.Perform(otChangeDefaultLanguage, {&language}), TPerformResult::Nothing);
    EXPECT_EQ(doc.Perform(otFormatParagraphs, {nullptr, &all, &UndefinedParFormat}),
              TPerformResult::Nothing);
}

// Bold spreads to the word only when the caret is strictly inside it and the option is on; at
// offset 5, the word's first edge, it does not. A language chosen from a menu spreads from the
// edge too, and without the option.
TEST_F(FormattingCommandsTest, FontFormatAtTheCaret) {
    // Caret offsets in "Some words here"; "words" spans 5..10.
    struct {
        const char* Name;
        int32_t Caret;
        bool WordOption;
        bool MenuLanguage;
        int Word; // the word set: cfBold, or cfLanguage
        bool Recorded;
        int32_t From, To; // the characters that take the format when recorded
    } cases[] = {
        {"inside a word", 7, true, false, cfBold, true, 5, 10},
        {"at a word's start", 5, true, false, cfBold, false, 0, 0},
        {"without the option", 7, false, false, cfBold, false, 0, 0},
        {"language at a word's edge from a menu", 10, false, true, cfLanguage, true, 5, 10},
        {"language at a word's edge otherwise", 10, true, false, cfLanguage, false, 0, 0},
    };
    Para("Some words here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Bit 0x80 of EditFlags is the word option. It is cleared for this case only and put back
        // at the end of the loop body.
        if (!c.WordOption) Options().Edit.EditFlags &= ~0x80u;
        doc.SetFlag(flMenuLanguage, c.MenuLanguage);
        doc.ClearSelection(0);
        doc.SetCaret(0, c.Caret);
        doc.UpdateSelectionFormat();
        TCharFormat request = UndefinedCharFormat;
        // The same field is used for both words, so the value follows from it: 1 for bold, 1031
        // for a language.
        request[c.Word] = c.Word == cfBold ? 1 : 1031;
        const size_t undoBefore = doc.UndoList.size();
        uint8_t flags = 0;
        const TPerformResult result =
            doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &request});
        EXPECT_EQ(result == TPerformResult::Done, c.Recorded);
        if (c.Recorded) {
            // To is exclusive: for 5 to 10 the characters 5 and 9 have the format, and their
            // neighbours 4 and 10 do not.
            EXPECT_EQ(At(0, c.From)[c.Word], request[c.Word]);
            EXPECT_EQ(At(0, c.To - 1)[c.Word], request[c.Word]);
            EXPECT_NE(At(0, c.From - 1)[c.Word], request[c.Word]);
            EXPECT_NE(At(0, c.To)[c.Word], request[c.Word]);
            // The paragraph is shared by the rows, so a recorded change must go before the next
            // one starts.
            doc.Undo(true);
        } else {
            // What is typed next takes it; the text is as it was.
            EXPECT_EQ(doc.UndoList.size(), undoBefore);
            // An unrecorded request lives only in the selection format, from which later typing
            // takes it; no undo step may appear for it.
            EXPECT_EQ(doc.SelectionCharFormat[c.Word], request[c.Word]);
            EXPECT_NE(At(0, 7)[c.Word], request[c.Word]);
        }
        Options().Edit.EditFlags = kDefaultEditFlags;
        doc.SetFlag(flMenuLanguage, false);
    }
}

// There is no word around the caret here, yet the request is recorded instead of only being kept
// for typing, since the mark at offset 0 can hold it.
TEST_F(FormattingCommandsTest, FontFormatInAnEmptyParagraphFormatsItsMark) {
    Para("");
    doc.SetCaret(0, 0);
    TCharFormat request = UndefinedCharFormat;
    request[cfItalic] = 1;
    uint8_t flags = 0;
    ASSERT_EQ(doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &request}),
              TPerformResult::Done);
    EXPECT_EQ(At(0, 0)[cfItalic], 1);
}

TEST_F(FormattingCommandsTest, SwitchedOnEffectsClearTheirOpposites) {
    struct {
        int Had, Set, Cleared;
    } cases[] = {{cfSmallCaps, cfAllCaps, cfSmallCaps}, {cfAllCaps, cfSmallCaps, cfAllCaps},
                 {cfStrike, cfDoubleStrike, cfStrike},  {cfShadow, cfEmboss, cfShadow},
                 {cfEngrave, cfOutline, cfEngrave},     {cfEmboss, cfEngrave, cfEmboss}};
    // The request sets one word and leaves the others undefined, so a cleared opposite is the
    // command's own doing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        Para(In(Times()).Attr(c.Had, 1).Text("text").ParMark());
        // Each row appends its own paragraph, so the last one is the row's.
        const int32_t p = doc.ParagraphCount() - 1;
        const TDocRange range{{p, 0, 0, 0}, {p, 4, 0, 0}};
        TCharFormat request = UndefinedCharFormat;
        request[c.Set] = 1;
        uint8_t flags = 0;
        ASSERT_EQ(doc.Perform(otFormatFont, {nullptr, &range, &flags, &request}),
                  TPerformResult::Done);
        EXPECT_EQ(At(p, 1)[c.Set], 1);
        EXPECT_EQ(At(p, 1)[c.Cleared], 0);
    }
}

TEST_F(FormattingCommandsTest, SizeStepsFromEachRunsOwnSize) {
    // Sizes in half-points before and after; the predefined sizes include 20, 22, 24 and 72.
    struct {
        // Small amounts are added in half-points, 2000 and -2000 step through the predefined
        // sizes, and 2110 scales: 20 * 110 / 100 = 22 and 40 * 110 / 100 = 44. With -3 the size 4
        // would become 1 and is held at 2, while 20 becomes 17.
        int32_t Delta;
        int32_t Before[2];
        int32_t After[2];
    } cases[] = {
        {2, {20, 28}, {22, 30}},            // 10 and 14 points by a point
        {2000, {23, 23}, {24, 24}},         // between two predefined sizes: the larger
        {-2000, {23, 23}, {22, 22}},        // and the smaller
        {2110, {20, 40}, {22, 44}},         // 110 %
        {-3, {4, 20}, {2, 17}},             // never below 1 point
        {2000, {1900, 1900}, {1900, 1900}}, // above every predefined size it stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Delta);
        Para(In(Times(), c.Before[0]).Text("one ").Attr(cfSize, c.Before[1]).Text("two").ParMark());
        const int32_t p = doc.ParagraphCount() - 1;
        // "one " fills offsets 0 to 3, so the checks at 0 and 5 look into different runs.
        const TDocRange range{{p, 0, 0, 0}, {p, 7, 0, 0}};
        int32_t attribute = cfSize, delta = c.Delta;
        const std::string before = ModelDump(doc);
        const TPerformResult result =
            doc.Perform(otChangeCharAttribute, {nullptr, &range, &attribute, &delta});
        EXPECT_EQ(At(p, 0)[cfSize], c.After[0]);
        EXPECT_EQ(At(p, 5)[cfSize], c.After[1]);
        // A row whose sizes stay as they are may record nothing, and then there is no step of its
        // own to undo.
        if (result == TPerformResult::Done) {
            doc.Undo(true);
            EXPECT_EQ(ModelDump(doc), before);
        }
    }
}

TEST_F(FormattingCommandsTest, LetterSpacingStepsFromAnEvenValueAndPositionIsClamped) {
    Para(In(Times()).Attr(cfSpacing, 3).Attr(cfPosition, 990).Text("text").ParMark());
    const TDocRange range{{0, 0, 0, 0}, {0, 4, 0, 0}};
    int32_t spacing = cfSpacing, position = cfPosition, delta = 20;
    doc.Perform(otChangeCharAttribute, {nullptr, &range, &spacing, &delta});
    doc.Perform(otChangeCharAttribute, {nullptr, &range, &position, &delta});
    // The odd 3 is first made even: 4 + 20 = 24, not 23.
    EXPECT_EQ(At(0, 1)[cfSpacing], 24);
    // 990 + 20 would be 1010; the position stops at 1000.
    EXPECT_EQ(At(0, 1)[cfPosition], 1000);
}

TEST_F(FormattingCommandsTest, SpacingAndIndentSteps) {
    TParFormat automatic = DefaultParFormat;
    // Both spacings start at -20, so a row shows which of the two its kind changes and which it
    // leaves.
    automatic[paSpaceBefore] = automatic[paSpaceAfter] = -20;
    Para("auto", automatic);
    TParFormat hanging = DefaultParFormat;
    hanging[paLeftIndent] = 720;
    hanging[paFirstIndent] = -360;
    Para("hanging", hanging);
    // The rows act on the same two paragraphs in turn, so each meets the results of those before
    // it. Taking 1440 from the left indent of 720 would give -720; it stops at 360, where the
    // first line, hanging by 360, reaches 0. In the last row 360 deepens the hang from -360 to
    // -720.
    struct {
        int32_t Paragraph;
        uint8_t Kind;
        int32_t Delta;
        int Word;
        int32_t Result;
    } cases[] = {
        {0, 3, 0, paSpaceBefore, 340},    {0, 2, 0, paSpaceAfter, -20}, // kind 2 is space before
        {0, 4, 0, paSpaceAfter, 0},       {1, 0, -1440, paLeftIndent, 360}, // not left of the page
        {1, 1, 360, paFirstIndent, -720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Delta);
        // An empty range at the start is enough, as paragraph commands act on the whole paragraph
        // it touches.
        const TDocRange range{{c.Paragraph, 0, 0, 0}, {c.Paragraph, 0, 0, 0}};
        uint8_t kind = c.Kind;
        int32_t delta = c.Delta;
        doc.Perform(otChangeParagraphs, {nullptr, &range, &kind, &delta});
        EXPECT_EQ(doc.GetParagraph(c.Paragraph)->Format[c.Word], c.Result);
    }
}

TEST_F(FormattingCommandsTest, ListLevelsOfSingleLevelLists) {
    // Kind 7 demotes and kind 6 promotes. Only a demotion needs levels that a single-level list
    // lacks, so promoting leaves the list as it is, and an item at level 0 stays there.
    struct {
        const char* Name;
        bool Bullets;
        int32_t Level;
        uint8_t Kind;
        int32_t NewLevel;
        bool BecomesMultiLevel;
    } cases[] = {
        {"demoted bullets", true, 0, 7, 1, true},
        {"demoted numbers", false, 0, 7, 1, true},
        {"promoted at the top level", true, 0, 6, 0, false},
        {"promoted from level 1", false, 1, 6, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutoList* list = AddList(c.Bullets, true);
        Para("item", InList(list, c.Level));
        const int32_t p = doc.ParagraphCount() - 1;
        const TDocRange range{{p, 0, 0, 0}, {p, 0, 0, 0}};
        uint8_t kind = c.Kind;
        // The amount does not matter for level changes: even 0 moves the item by one level.
        int32_t delta = 0;
        doc.Perform(otChangeParagraphs, {nullptr, &range, &kind, &delta});
        const TParFormat& f = doc.GetParagraph(p)->Format;
        EXPECT_EQ(f[paListLevel], c.NewLevel);
        EXPECT_EQ(!list->IsSingleLevel(), c.BecomesMultiLevel);
        if (c.BecomesMultiLevel) {
            // A gallery list of the same kind, indented from the paragraph.
            for (int32_t l = 0; l < TAutoList::LEVEL_COUNT; ++l)
                EXPECT_EQ(list->IsBulletLevel(l), c.Bullets) << l;
            // The list's new level 1 and the paragraph agree: 720 from the paragraph plus 360 for
            // one level gives 1080.
            EXPECT_EQ(list->Levels[1].ParFormat[paLeftIndent], 720 + 360);
            EXPECT_EQ(f[paLeftIndent], 1080);
            EXPECT_EQ(f[paFirstIndent], -360);
        }
    }
}

// The list is multi-level from the start and each style is tied to one of its levels, so moving
// the item has to exchange the style as well as the level word.
TEST_F(FormattingCommandsTest, ListLevelOfAStyleListMovesToTheStyleOfThatLevel) {
    TAutoList* list = AddList(false, false);
    int32_t styles[2];
    for (int32_t level = 0; level < 2; ++level) {
        // The style sets only the list and its level; the rest stays undefined.
        TParFormat own = UndefinedParFormat;
        own[paList] = static_cast<int32_t>(list->Handle());
        own[paListLevel] = level;
        styles[level] = AddStyle(level ? "List 2" : "List 1", UndefinedCharFormat, -1, own);
    }
    TParFormat f = InList(list, 0);
    f[paStyle] = styles[0];
    Para("item", f);
    const TDocRange range{{0, 0, 0, 0}, {0, 0, 0, 0}};
    uint8_t kind = 7;
    int32_t delta = 0;
    ASSERT_EQ(doc.Perform(otChangeParagraphs, {nullptr, &range, &kind, &delta}),
              TPerformResult::Done);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paStyle], styles[1]);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paListLevel], 1);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "Lists");
}

TEST_F(FormattingCommandsTest, ShrinkingDropsAPageAndUndoesAsOne) {
    // Eleven lines of 12-point text on pages that hold ten.
    doc.ViewMode = 0;
    TPageSetup& page = doc.Sections.front()->PageSetup;
    TPar* probe = Para("n");
    // The line height depends on the font, so it is measured from a laid-out paragraph rather than
    // assumed.
    probe->RebuildLines(true, 7200);
    const int32_t line = probe->Lines.front()->HeightTwips;
    // Margins plus ten and a half lines: the half line leaves room for rounding but none for an
    // eleventh line.
    page[psHeight] = page[psTop] + page[psBottom] + 10 * line + line / 2;
    // The page setup was changed directly and not by a command, so the pixel measures have to be
    // brought up to date before paginating.
    doc.UpdatePixelMetrics();
    // Counting starts at 1 because the probe is the first of the eleven lines.
    for (int32_t i = 1; i < 11; ++i)
        Para("line");
    doc.SetCaret(0, 0);
    doc.PaginateAll();
    ASSERT_EQ(doc.Pages.size(), 2u);
    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otShrinkPageCount), TPerformResult::Done);
    EXPECT_EQ(doc.Pages.size(), 1u);
    EXPECT_LT(At(0, 0)[cfSize], 24);
    // The first and the last line are shrunk alike.
    EXPECT_EQ(At(0, 0)[cfSize], At(10, 0)[cfSize]);
    EXPECT_TRUE(box.Asked.empty());
    // However many sizes are tried on the way, the user gets a single undo step.
    EXPECT_EQ(doc.UndoList.size(), 1u);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(FormattingCommandsTest, ShrinkingThatCannotDropAPageChangesNothing) {
    // Size 2, one point, is the lower limit and leaves nothing to shrink. At 24 the text could
    // shrink, but a single page cannot be dropped.
    struct {
        const char* Name;
        int32_t Size;
    } cases[] = {{"text at the smallest size", 2}, {"text that shrinks on one page", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Para(In(Times(), c.Size).Text("tiny").ParMark());
        doc.SetCaret(0, 0);
        // The box collects messages over all rows, so it is emptied for the row to count its own.
        box.Asked.clear();
        const std::string before = ModelDump(doc);
        EXPECT_EQ(doc.Perform(otShrinkPageCount), TPerformResult::Nothing);
        // The dump must match even where sizes could be reduced, so no trial change may stay
        // behind.
        EXPECT_EQ(ModelDump(doc), before);
        ASSERT_EQ(box.Asked.size(), 1u);
        EXPECT_EQ(box.Asked[0].Text, "Cannot shrink page count.");
        // Removed so that the next row's text is again alone in the document.
        doc.DeleteParagraph(0);
    }
}

TEST_F(FormattingCommandsTest, ResetToStyleTakesEachPartsStyle) {
    TCharFormat large = UndefinedCharFormat;
    large[cfSize] = 32;
    TParFormat spaced = UndefinedParFormat;
    spaced[paSpaceBefore] = 240;
    // The first paragraph gets a style with its own size and spacing; its alignment of 2 is set
    // directly and has to go in the paragraph reset.
    TParFormat headed = Styled(AddStyle("Heading 1", large, 1, spaced));
    headed[paAlignment] = 2;
    Para(In(Times()).Attr(cfBold, 1).Text("Title").ParMark(), headed);
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para(In(Times()).Attr(cfItalic, 1).Text("Body").ParMark(), centred);
    // The range starts inside "Title", at offset 2, which shows the difference in reach: the
    // character reset leaves the two letters before it bold, while the paragraph reset changes the
    // whole paragraph.
    const TDocRange both{{0, 2, 0, 0}, {1, 4, 0, 0}};
    // The flag chooses what is reset, 1 for characters and 0 for paragraphs, and the name of the
    // undo step follows it.
    uint8_t character = 1, paragraph = 0;
    ASSERT_EQ(doc.Perform(otResetFormatToStyle, {nullptr, &both, &character}),
              TPerformResult::Done);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "font format");
    EXPECT_EQ(At(0, 0)[cfBold], 1); // before the range
    EXPECT_EQ(At(0, 3)[cfBold], 0);
    // The size comes from the style, 32, while the second paragraph, without that style, goes back
    // to the default size.
    EXPECT_EQ(At(0, 3)[cfSize], 32);
    EXPECT_EQ(At(1, 2)[cfItalic], 0);
    EXPECT_EQ(At(1, 2)[cfSize], DefaultCharFormat[cfSize]);
    ASSERT_EQ(doc.Perform(otResetFormatToStyle, {nullptr, &both, &paragraph}),
              TPerformResult::Done);
    EXPECT_STREQ(UndoName(doc.UndoList.back()->NameCode), "format paragraph");
    EXPECT_EQ(doc.GetParagraph(0)->Format[paAlignment], 0);
    // The reset takes the spacing from the style and does not fall back to the plain defaults.
    EXPECT_EQ(doc.GetParagraph(0)->Format[paSpaceBefore], 240);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paAlignment], 0);
}

} // namespace
} // namespace vel::test
