// Looking a word up in the thesaurus: which phrase is looked up, the case and apostrophe of
// the replacement, and the replacement typed over the phrase as one undo step.

#include "shell/ThesaurusCommand.h"

#include "core/ConstTables.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

// Tests a thesaurus lookup from both ends: the plain text functions that prepare the phrase and
// adapt the answer, and the command that joins them on a document. The command finds the phrase at
// the caret or selection, hands it to a window function and types the returned word over it. Tests
// install their own window function, which has to be in place before LookUpThesaurus is called.
TEST(ThesaurusResult, TakesThePhrasesCaseAndApostrophe) {
    const struct {
        const char16_t *phrase, *result;
        char16_t apostrophe;
        const char16_t* expected;
    } cases[] = {
        {u"HAPPY", u"glad", 0, u"GLAD"},
        {u"Happy", u"glad", 0, u"Glad"},
        {u"Happy", u"McGlad", 0, u"McGlad"}, // a capital of its own is kept
        {u"happy", u"Glad", 0, u"Glad"},
        {u"don\u2019t", u"can't", u'\u2019', u"can\u2019t"},
        {u"ok", u"fine\r\nand\tgood", 0, u"fine  and good"}, // one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.phrase));
        EXPECT_EQ(AdaptThesaurusResult(c.phrase, c.result, c.apostrophe, 0x0409), c.expected);
    }
    char16_t apostrophe = 0;
    // The backquote and the curly apostrophe both become a straight one and the carriage return a
    // hyphen. The replaced character is handed back so that AdaptThesaurusResult can put it into
    // the answer.
    EXPECT_EQ(ThesaurusLookupText(u"rock`n\u2019roll\rband", apostrophe), u"rock'n'roll-band");
    EXPECT_EQ(apostrophe, u'\u2019') << "the last one replaced";
}

class ThesaurusCommandTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        Para("I am happy today.");
        Para("second");
    }
    void TearDown() override {
        // The installed functions capture a test's local variables by reference, so none may stay
        // registered after the test.
        SetThesaurusWindow(nullptr);
        EditTest::TearDown();
    }
    std::optional<std::string> Phrase() {
        const std::optional<TDocRange> range = ThesaurusPhraseRange(doc);
        if (!range) return std::nullopt;
        return WideToUtf8(doc.GetRangeTextW(*range, 0));
    }
};

TEST_F(ThesaurusCommandTest, ThePhraseIsTheCaretsWordOrASelectionOnWordBoundaries) {
    // "happy" covers offsets 5 to 10, so 7 is inside it. Offset 16 stops before the full stop, and
    // a selection from 6 starts within the word.
    doc.SetCaret(0, 7);
    EXPECT_EQ(Phrase(), "happy");
    Select(0, 5, 0, 16);
    EXPECT_EQ(Phrase(), "happy today");
    Select(0, 6, 0, 10);
    EXPECT_EQ(Phrase(), std::nullopt) << "inside a word";
    Select(0, 5, 1, 3);
    EXPECT_EQ(Phrase(), std::nullopt) << "two paragraphs";
}

TEST_F(ThesaurusCommandTest, TheReplacementIsTypedOverThePhraseAsOneUndoStep) {
    ASSERT_STREQ(UndoNames[61], "thesaurus");
    const std::string before = ModelDump(doc);
    std::u16string asked;
    SetThesaurusWindow([&](TThesaurusRequest& request) {
        asked = request.Phrase;
        EXPECT_TRUE(request.CanReplace);
        request.Replacement = u"glad";
        return true;
    });
    doc.SetCaret(0, 7);
    ASSERT_TRUE(LookUpThesaurus(doc));
    EXPECT_EQ(asked, u"happy");
    EXPECT_EQ(Story(), "I am glad today.|second");
    // The newest operation must carry the thesaurus name, whose index was checked at the start.
    EXPECT_EQ(doc.GetNewestOperation()->NameCode, 61);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    // Cancelled, or without a phrase: the document stays as it is.
    SetThesaurusWindow([&](TThesaurusRequest& request) {
        EXPECT_FALSE(request.CanReplace);
        EXPECT_TRUE(request.Phrase.empty());
        request.Replacement = u"anything";
        return true;
    });
    doc.SetCaret(0, 17);
    Select(0, 6, 0, 10);
    EXPECT_FALSE(LookUpThesaurus(doc));
    EXPECT_EQ(ModelDump(doc), before);
}

} // namespace
} // namespace vel::test
