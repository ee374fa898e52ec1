/*
 * Checks the helpers a reader calls while it fills a document: opening and closing fields,
 * normalizing language codes and path slashes, resetting table cells and repairing the style
 * sheet. Each test gets a fresh load state bound to its own document and an empty memory input,
 * and calls the helpers directly, so no file is parsed. Field and style tests see their results
 * through that state and document; the static helpers work on their arguments alone.
 */
#include "engine/readers/LoadState.h"

#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Formats.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"
#include "engine/readers/LoadInput.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class LoadState : public ::testing::Test {
protected:
    void SetUp() override { EngineUnitInit(0x0409); }
    // The load state takes both the document and the input, so it must stay declared after them:
    // members are built in this order.
    TMemoryLoadInput input_{std::string_view()};
    TDoc doc_{true};
    TDocLoadState state_{doc_, input_};
};

} // namespace

TEST_F(LoadState, FieldsOpenFromTheirInstruction) {
    struct Case {
        const char16_t* Instruction;
        int32_t Type; // -1: no field
        const char16_t* Stored;
    };
    // Outer blanks go and the keyword turns upper case, while "arabic" keeps its case. Arabe after
    // a switch becomes ARABIC, but the quoted "ARABE" is left alone.
    const Case cases[] = {
        {u"  page \\* arabic ", 33, u"PAGE \\* arabic"},
        {u"E \"entry\"", 4, u"XE \"entry\""}, // the aliases of XE
        {u"ex \"entry\"", 4, u"XE \"entry\""},
        {u"PAGE \\* ROMAIN \\* Arabe \"ARABE\"", 33, u"PAGE \\* ROMAIN \\* ARABIC \"ARABE\""},
        {u"SEITE \\* FORMATVERBINDEN", -1, nullptr}, // only switches are translated
        {u"HYPERLINK \"x\" \\* COMFORMATO", 88, u"HYPERLINK \"x\" \\* MERGEFORMAT"},
        {u"DATE \\@ \"d\" \\* ALFAB\u00C9TICO", 31, u"DATE \\@ \"d\" \\* ALPHABETIC"},
        {u"\r\n\t", -1, nullptr},
        {u"", -1, nullptr},
        {u"? x", -1, nullptr},
    };
    for (const Case& c : cases) {
        // No field is closed between cases, so the accepted ones pile up and the newest must be
        // last.
        TField* field = state_.StartField(c.Instruction, 255, false);
        if (c.Type < 0) {
            EXPECT_EQ(field, nullptr) << std::string(c.Instruction, c.Instruction + 2);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->Type, c.Type);
        EXPECT_EQ(field->Instruction, c.Stored);
        EXPECT_EQ(state_.OpenFields.back(), field);
    }
    // The start records stand in the paragraph; closing writes the ends, newest first.
    const size_t open = state_.OpenFields.size();
    state_.CloseOpenFields();
    EXPECT_TRUE(state_.OpenFields.empty());
    // Six fields opened, each with a start and an end, make 12 records; a record left by a refused
    // instruction would break the sum.
    EXPECT_EQ(state_.CurPar->RunBuffer.Size, static_cast<int32_t>(open * 2 * RECORD_SIZE));
}

TEST_F(LoadState, IndexAndContentsFieldsStayOutOfHeaders) {
    EXPECT_EQ(state_.StartField(u"TOC \\o", 255, true), nullptr);
    EXPECT_EQ(state_.StartField(u"XE \"a\"", 255, true), nullptr);
    EXPECT_NE(state_.StartField(u"PAGE", 255, true), nullptr);
    doc_.PushFlagOn(flReadIntoHeader);
    // The last argument is false here, so the document's flag alone causes the refusal.
    EXPECT_EQ(state_.StartField(u"TOC", 255, false), nullptr);
    doc_.PopFlag();
}

TEST_F(LoadState, LanguagesAndPathsAsFilesGiveThem) {
    EXPECT_EQ(TDocLoadState::NormalizeLanguage(0), DefaultCharFormat[cfLanguage]);
    EXPECT_EQ(TDocLoadState::NormalizeLanguage(7), 1031); // a bare primary language
    // 1024 is added to a bare code: 7 gives 1031 and 255 gives 1279.
    EXPECT_EQ(TDocLoadState::NormalizeLanguage(255), 1279);
    EXPECT_EQ(TDocLoadState::NormalizeLanguage(1036), 1036);
    // Pairs collapse once: two slashes leave one backslash, three backslashes leave two.
    EXPECT_EQ(TDocLoadState::NormalizePathSlashes("a/b//c\\\\\\d"), "a\\b\\c\\\\d");
}

TEST_F(LoadState, NewCellsStartUnset) {
    TCellRecord cell;
    // Values other than the expected ones show that the call itself resets them.
    cell.RightEdge = 100;
    cell.Merged = 1;
    TDocLoadState::AddTableCell(cell);
    EXPECT_EQ(cell.RightEdge, UNDEFINED_VALUE);
    EXPECT_EQ(cell.Padding[3], UNDEFINED_VALUE);
    EXPECT_EQ(cell.Borders[2].Color, AUTOMATIC_COLOR);
    EXPECT_EQ(cell.Shading, AUTOMATIC_COLOR);
    EXPECT_EQ(cell.Further[fwPatternColor], UNDEFINED_VALUE);
    EXPECT_EQ(cell.Further[fwColumnSpan], 1);
    EXPECT_EQ(cell.Merged, 0);
}

TEST_F(LoadState, StylesBasedOnEachOtherAreCutLoose) {
    TStyleList& styles = *doc_.Styles;
    styles.Clear();
    for (int i = 0; i < 5; ++i)
        styles.Add(std::make_unique<TStyle>(&styles));
    styles.Get(0)->BaseStyle = 2; // Normal in a loop: it loses its base
    styles.Get(1)->BaseStyle = 1; // itself
    styles.Get(2)->BaseStyle = 0;
    // A loop that misses style 0 is cut at one link: 3 keeps base 4, and 4 moves to 0.
    styles.Get(3)->BaseStyle = 4;
    styles.Get(4)->BaseStyle = 3;
    // 129 is resolved against the base: style 4 has 1, so 3 ends with 0.
    styles.Get(3)->CharFormat[cfItalic] = 129;
    styles.Get(4)->CharFormat[cfItalic] = 1;
    state_.FixStyleSheet();
    EXPECT_EQ(styles.Get(0)->BaseStyle, -1);
    EXPECT_EQ(styles.Get(1)->BaseStyle, -1);
    EXPECT_EQ(styles.Get(2)->BaseStyle, 0);
    EXPECT_EQ(styles.Get(3)->BaseStyle, 4);
    EXPECT_EQ(styles.Get(4)->BaseStyle, 0);
    EXPECT_EQ(styles.Get(3)->CharFormat[cfItalic], 0); // the opposite of what 4 gives
}
