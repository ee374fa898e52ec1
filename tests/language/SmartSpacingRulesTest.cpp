// Smart cut and paste spaces the junctions by the AutoCorrect rules of the text's language:
// French wants a space before ":" where English wants none, two spaces after a sentence stay
// when the language's rules keep them, and a sign the user took out of a list is spaced as
// a word is.

#include "core/Memory.h"
#include "engine/model/AutocorrectLookup.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"
#include "tests/engine/EditFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

constexpr int32_t kEnglish = 0x0409, kFrench = 0x040C;
constexpr uint16_t kSmartSpacing = 0x0020;

class SmartSpacingRulesTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterAutocorrectLookup(&lookup);
    }
    void TearDown() override {
        RegisterAutocorrectLookup(nullptr);
        EditTest::TearDown();
    }
    void Start(int32_t language, std::string_view text) {
        while (doc.ParagraphCount() > 0)
            doc.DeleteParagraph(0);
        doc.UndoList.clear();
        doc.UndoIndex = -1;
        Para(In(Times()).Attr(cfLanguage, language).Text(text).ParMark());
    }

    TAutocorrectManager manager;
    TAutocorrectRuleSets lookup{manager};
};

TEST_F(SmartSpacingRulesTest, ADeletionSpacesItsJunctionByTheLanguagesRules) {
    struct TCase {
        int32_t Language;
        const char* Text;
        int32_t Start, End;
        const char* Result;
    } cases[] = {
        {kEnglish, "Hello word: next", 6, 10, "Hello: next"},
        {kFrench, "Hello word: next", 6, 10, "Hello : next"},
        // Both languages keep two spaces after a sentence unless the user turned it off.
        {kEnglish, "End.  word next", 6, 10, "End.  next"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text + std::string(" in ") + std::to_string(c.Language));
        Start(c.Language, c.Text);
        ASSERT_EQ(Delete({0, c.Start, 0, 0}, {0, c.End, 0, 0}, kSmartSpacing),
                  TPerformResult::Done);
        EXPECT_EQ(Story(), c.Result);
    }
}

TEST_F(SmartSpacingRulesTest, APasteSpacesItsJunctionsByTheLanguagesRules) {
    struct TCase {
        int32_t Language;
        bool ColonTakesSpace; // the user took ":" out of English's "Space BEFORE" signs
        const char* Result;
    } cases[] = {
        {kEnglish, false, "Hello word: next"},
        {kFrench, false, "Hello word : next"},
        {kEnglish, true, "Hello word : next"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Result);
        manager.GetLangOptions(kEnglish).SepR[':'] = !c.ColonTakesSpace;
        Start(c.Language, "Hello: next");
        TMemory word;
        word.AppendString("word");
        const TOperationCommand previous =
            SetOperationCommand(kStandInType, [](TDoc& d, const TOpParams& p) {
                d.ComputeInsertionFormat({0, 5, 0, 0}, true);
                d.InsertPlainText(*p.Get<TMemory>(0), {0, 5, 0, 0}, kSmartSpacing);
            });
        doc.Perform(kStandInType, {&word});
        SetOperationCommand(kStandInType, previous);
        EXPECT_EQ(Story(), c.Result);
    }
}

} // namespace
} // namespace vel::test
