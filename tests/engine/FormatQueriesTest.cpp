// Formats at positions and over selections, the formats prepared for typing, and the ranges
// of the stories.

#include "core/Languages.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/TypingContext.h"
#include "tests/engine/TextFixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// Fixture for questions put to a document about its formats. TypeAt prepares typing at a caret,
// and Raw reads a word without the adjustment made next to fields.
class FormatQueries : public TextTest {
protected:
    void TearDown() override {
        // The pending tool and the keyboard language live outside doc. A highlighter left set
        // would go on colouring what later tests prepare for typing.
        PendingMouseTool() = {};
        SetKeyboardLanguage(0);
    }
    // Puts the caret at the position with nothing selected and prepares typing there.
    void TypeAt(int32_t par, int32_t offset) {
        // The order counts: the old selection goes first, then the caret moves, and only then are
        // the formats worked out from the new place.
        doc.ClearSelection(0);
        doc.Caret = {par, offset};
        doc.UpdateSelectionFormat();
        doc.ComputeInsertionFormat(doc.Caret, false);
    }
    int32_t Raw(int32_t par, int32_t offset, int32_t word) {
        // flRawFormats holds for this one query only; the pop lets later queries adjust the words
        // at field edges again.
        doc.PushFlagOn(flRawFormats);
        TCharFormat f;
        doc.GetCharFormatAt({par, offset}, f);
        doc.PopFlag();
        return f[word];
    }
};

TEST_F(FormatQueries, FormatIsThatOfTheCharacterBefore) {
    const int32_t p = Para(In(Times()).Text("a").Attr(cfBold, 1).Text("b"));
    TCharFormat f;
    // Offset 1 lies between a and b and answers with a, which is not bold; offset 2 answers with
    // b. Offset 0 has nothing before it and still gets a format, and 99, far past the end, gets
    // that of the end.
    for (auto [offset, bold] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {99, 1}}) {
        doc.GetCharFormatAt({p, offset}, f);
        EXPECT_EQ(f[cfBold], bold) << offset;
    }
    EXPECT_EQ(doc.GetLanguageAt(p, 1), DefaultCharFormat[cfLanguage]);
}

// Typing right after a hyperlink, a SYMBOL field or a note reference does not continue the
// words the field sets; the raw format still has them.
TEST_F(FormatQueries, TypingAfterAFieldTakesItsWordsFromOutside) {
    struct Case {
        const char* name;
        uint8_t kind, type;
        // -1 in inside stands for the Arial index, which is known only once the fonts are
        // registered.
        int32_t word, inside;
    } cases[] = {
        {"hyperlink colour", fkField, ftHyperlink, cfColor, 0x0000FF},
        {"hyperlink underline", fkField, ftHyperlink, cfUnderline, 1},
        {"symbol font", fkField, ftSymbol, cfFont, -1},
        {"note reference", fkNoteReference, 0, cfVertPos, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t inside = c.inside == -1 ? Arial() : c.inside;
        TField* field = NewField(c.kind, c.type);
        RunBuilder run = In(Times());
        // Bold is switched on inside the field and never off again, so it tells apart the words
        // the field sets from those that merely happen to change there.
        run.Text("ab").Start(field->Handle()).Attr(c.word, inside).Attr(cfBold, 1);
        if (c.kind == fkNoteReference)
            run.Special(scNoteNumber);
        else
            run.Text("xy");
        // After the field only the tested word returns to its outside value, so "cd" differs from
        // the field's text in that word but shares its bold.
        run.End(field->Handle())
            .Attr(c.word, c.word == cfFont ? Times() : DefaultCharFormat[c.word]);
        run.Text("cd");
        const int32_t p = Para(run);
        // Start and End take up no offset: two letters before the field plus "xy" make 4, or plus
        // the single note character 3.
        const int32_t end = c.kind == fkNoteReference ? 3 : 4; // after the field's text
        const int32_t outside = c.word == cfFont ? Times() : DefaultCharFormat[c.word];

        // The raw query shows that the field's value really is stored there, so the outside value
        // below comes from the adjustment and not from the text.
        EXPECT_EQ(Raw(p, end, c.word), inside);
        TCharFormat f;
        doc.GetCharFormatAt({p, end}, f);
        EXPECT_EQ(f[c.word], outside);
        EXPECT_EQ(f[cfBold], 1) << "words the field does not set stay";

        // At the caret the adjustment reaches all three records, FormatBefore included, although
        // the character before the caret belongs to the field.
        TypeAt(p, end);
        EXPECT_EQ(doc.TypingFormat[c.word], outside);
        EXPECT_EQ(doc.FormatBefore[c.word], outside);
        EXPECT_EQ(doc.FormatAfter[c.word], outside);

        // Right before the field: the text after the caret is the field's.
        TypeAt(p, 2);
        EXPECT_EQ(doc.TypingFormat[c.word], outside);
        EXPECT_EQ(doc.FormatAfter[c.word], inside);

        // Elsewhere than at the caret the formats are raw.
        doc.ComputeInsertionFormat({p, end}, true);
        // The caret is still at offset 2 from the TypeAt above, so {p, end} is a different
        // position and FormatBefore keeps the field's value here.
        EXPECT_EQ(doc.FormatBefore[c.word], inside);
        EXPECT_EQ(doc.TypingFormat[c.word], outside);
    }
}

TEST_F(FormatQueries, HighlightGoesOnOnlyIntoHighlightedText) {
    constexpr int32_t yellow = 0x00FFFF, green = 0x00FF00;
    const int32_t p = Para(In(Times())
                               .Attr(cfHighlight, yellow)
                               .Text("marked")
                               .Attr(cfHighlight, AUTOMATIC_COLOR)
                               .Text(" plain"));
    const int32_t q = Para(In(Times()).Attr(cfHighlight, yellow).Text("all"));
    struct Case {
        int32_t par, offset, highlight;
    } cases[] = {
        {p, 3, yellow},          // inside the highlighted word
        {p, 6, AUTOMATIC_COLOR}, // at its end, plain text after it
        {q, 3, AUTOMATIC_COLOR}, // at the paragraph's end mark
    };
    for (const Case& c : cases) {
        // The character before the caret is yellow in all three rows; what follows the caret
        // decides whether the highlight goes on.
        TypeAt(c.par, c.offset);
        EXPECT_EQ(doc.TypingFormat[cfHighlight], c.highlight) << c.offset;
    }
    PendingMouseTool().Tool = mtHighlighter;
    PendingMouseTool().Color = green;
    // Without the pen this very position gave AUTOMATIC_COLOR in the table above, so green can
    // come only from the pending tool.
    TypeAt(p, 6);
    EXPECT_EQ(doc.TypingFormat[cfHighlight], green) << "the highlighter pen wins";
    PendingMouseTool().Tool = mtFontColorPen;
    TypeAt(p, 6);
    EXPECT_EQ(doc.TypingFormat[cfColor], green);
}

TEST_F(FormatQueries, TypingOverASelectionTakesTheFirstRangesFormats) {
    const int32_t p = Para(In(Times())
                               .Text("ab")
                               .Attr(cfItalic, 1)
                               .Text("cd")
                               .Attr(cfItalic, 0)
                               .Attr(cfHighlight, 0x00FF00)
                               .Text("ef"));
    // In "abcdef" the range 3 to 5 covers the italic d and the highlighted e, so its two
    // characters disagree in both words; f follows it.
    doc.SetSelection(p, 3, p, 5, 0);
    doc.ComputeInsertionFormat(doc.Caret, false);
    EXPECT_EQ(doc.TypingFormat[cfItalic], 1) << "the format at the start";
    EXPECT_EQ(doc.FormatBefore[cfItalic], 1);
    EXPECT_EQ(doc.FormatAfter[cfItalic], 0) << "the character after the range";
    // The expectation is worked out from SelectionCharFormat: a highlight that varies over the
    // selection becomes automatic for typing, and a common one is taken over.
    EXPECT_EQ(doc.TypingFormat[cfHighlight], UNDEFINED_VALUE == doc.SelectionCharFormat[cfHighlight]
                                                 ? AUTOMATIC_COLOR
                                                 : doc.SelectionCharFormat[cfHighlight]);
    doc.SetSelection(p, 0, p, 2, 0);
    doc.ComputeInsertionFormat(doc.Caret, false);
    EXPECT_EQ(doc.FormatBefore, DefaultCharFormat) << "nothing before offset 0";

    // The range covers "cd". The green at its end is that of e, the character at offset 4, since d
    // has no highlight.
    doc.StoreRangeEdgeFormats({{p, 2}, {p, 4}});
    EXPECT_EQ(doc.RangeStartFormat[cfItalic], 1);
    EXPECT_EQ(doc.RangeEndFormat[cfHighlight], 0x00FF00);
}

TEST_F(FormatQueries, CommonFormats) {
    const int32_t p = Para(In(Times()).Text("plain ").Attr(cfBold, 1).Text("bold"));
    TCharFormat f;
    // "plain " takes offsets 0 to 6 and "bold" 6 to 10, so the whole range disagrees about bold.
    // The second range starts at 6 and, unlike a query at a position, does not look at the space
    // before it.
    doc.GetCommonCharFormat(nullptr, {{p, 0}, {p, 10}}, f);
    EXPECT_EQ(f[cfBold], UNDEFINED_VALUE);
    EXPECT_EQ(f[cfFont], Times());
    doc.GetCommonCharFormat(nullptr, {{p, 6}, {p, 10}}, f);
    EXPECT_EQ(f[cfBold], 1);

    // A character-set variant of the same face is the same font.
    const int32_t greek = FontManager()->GetCharsetVariant(
        FontManager()->GetRegFont(Times())->FontId, 161); // GREEK_CHARSET
    const int32_t q = Para(In(Times()).Text("ab").Attr(cfFont, greek).Text("cd"));
    doc.GetCommonCharFormat(nullptr, {{q, 0}, {q, 4}}, f);
    EXPECT_EQ(f[cfFont], Times()) << "the first font met";
    // The counterpart of the case above: Times and Arial are different faces, so no common font is
    // left.
    const int32_t r = Para(In(Times()).Text("ab").Attr(cfFont, Arial()).Text("cd"));
    doc.GetCommonCharFormat(nullptr, {{r, 0}, {r, 4}}, f);
    EXPECT_EQ(f[cfFont], UNDEFINED_VALUE);

    // A table row: the row-end paragraph is left out.
    const int32_t row = Row({"a", "b"});
    // Two cells make the paragraphs row and row + 1, and the row end is row + 2. If its alignment
    // of 2 were counted, the common value would be undefined instead of 0.
    doc.GetParagraph(row + 2)->Format[paAlignment] = 2;
    TParFormat pf;
    doc.GetCommonParFormat(nullptr, {{row, 0}, {row + 2, 1}}, pf);
    EXPECT_EQ(pf[paAlignment], 0);
    EXPECT_EQ(pf[paInTable], 1);
    // Now the cells themselves disagree, 0 against 1.
    doc.GetParagraph(row + 1)->Format[paAlignment] = 1;
    doc.GetCommonParFormat(nullptr, {{row, 0}, {row + 2, 1}}, pf);
    EXPECT_EQ(pf[paAlignment], UNDEFINED_VALUE);
}

TEST_F(FormatQueries, TypingLanguageFollowsTheKeyboardUnlessTheTextIsWestern) {
    constexpr int32_t german = 0x0407, english = 0x0409, russian = 0x0419;
    // The text's language is set directly in the selection format, so no paragraph is needed.
    doc.SelectionCharFormat[cfLanguage] = german;
    struct Case {
        int32_t keyboard, forced, language;
        bool cyrillicFont;
    } cases[] = {
        {english, 0, german, false},        // same script: the text's language stays
        {russian, 0, russian, true},        // another script: the keyboard's, in its font variant
        {english, english, english, false}, // a forced language wins
    };
    for (const Case& c : cases) {
        SetKeyboardLanguage(c.keyboard);
        doc.ForcedLanguage = c.forced;
        // Neither start value is an expected answer, so the checks notice a result that is not
        // written.
        int32_t language = 0, font = -1;
        doc.ChooseTypingLanguage(Times(), language, font);
        EXPECT_EQ(language, c.language) << c.keyboard;
        EXPECT_EQ(FontManager()->GetFontCharset(font) == 204, c.cyrillicFont) << c.keyboard;
    }
    doc.ForcedLanguage = 0;
    // With the flag the language passed in stays, here the marker 1234, and the font comes back as
    // given. ForcedLanguage is cleared first so that it cannot decide the result.
    doc.PushFlagOn(flKeepTypingLanguage);
    int32_t language = 1234, font = -1;
    doc.ChooseTypingLanguage(Times(), language, font);
    EXPECT_EQ(language, 1234);
    EXPECT_EQ(font, Times());
    doc.PopFlag();
}

TEST_F(FormatQueries, StoryRanges) {
    Body("main");
    Body("text");
    Body("footnote");
    Body("endnote");
    // Both last paragraphs become footnotes, then the counts hand one of them on to the next
    // story. No paragraph moves: the stories lie one after another, and StoryCounts says where
    // each begins.
    MoveToFootnotes(2);
    doc.StoryCounts[1] -= 1;
    doc.StoryCounts[2] += 1;
    TDocRange r;
    doc.GetMainTextRange(r);
    // Dump takes a compound fragment, so the single range is wrapped in one.
    EXPECT_EQ(Dump([&] {
                  TCompoundFragment f;
                  f.GetItem(0) = r;
                  return f;
              }()),
              "0.0-1.5");
    TCompoundFragment stories;
    doc.GetTextStoriesFragment(stories);
    // A story ends behind its last paragraph mark: "footnote" has 8 letters, so its end offset is
    // 9, and "endnote" with 7 gives 8.
    EXPECT_EQ(Dump(stories), "0.0-1.5 2.0-2.9 3.0-3.8");
    doc.Caret = {2, 3};
    doc.GetCurrentStoryRange(r);
    EXPECT_EQ(r.Start.Par, 2);
    EXPECT_EQ(r.End.Offset, 9);
    doc.Caret = {99, 99}; // a stale caret is clamped
    doc.GetCurrentStoryRange(r);
    EXPECT_EQ(r.Start.Par, 3);
    EXPECT_EQ(doc.GetFirstSelectedParagraph(), 3);
    // With nothing selected the result is an empty range at the start of the caret's paragraph,
    // and it too uses the clamped caret.
    TPooledFragment scope(doc.CopySelectionOrCaretParagraph());
    EXPECT_EQ(Dump(*scope), "3.0-3.0");
}

} // namespace
