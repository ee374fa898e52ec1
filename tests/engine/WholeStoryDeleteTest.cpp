// Deleting the whole text of a story starts it over as a plain paragraph.

#include "engine/model/StyleSheet.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

class WholeStoryDeleteTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        doc.Styles->Clear();
        for (const char* name : {"Normal", "Heading 1"}) {
            auto style = std::make_unique<TStyle>(doc.Styles.get());
            style->Name = style->DisplayName = name;
            style->CharFormat = UndefinedCharFormat;
            style->ParFormat = UndefinedParFormat;
            style->NextStyle = 0;
            doc.Styles->Add(std::move(style));
        }
        doc.Styles->Get(1)->ParFormat[paSpaceBefore] = 240;
    }
    // Deletes the current story's whole text as the delete command does.
    void DeleteWholeStory() {
        TDocRange story;
        doc.GetCurrentStoryRange(story);
        doc.Selection->SetSingle(story.Start.Par, story.Start.Offset, story.End.Par,
                                 story.End.Offset);
        TCompoundFragment ranges(*doc.Selection);
        uint16_t flags = 0;
        doc.PushFlagOn(flWholeStorySelected);
        doc.Perform(otDeleteText, {&ranges, nullptr, nullptr, &flags});
        doc.PopFlag();
    }
    // The story of two paragraphs, deleted whole: the last one's mark stays, in Normal
    // without formats of its own, and one undo brings all back.
    void ExpectPlainParagraphLeft(const TParFormat& last) {
        Para("Title");
        Para("Body", last);
        const std::string before = ModelDump(doc);
        DeleteWholeStory();
        ASSERT_EQ(Story(), "");
        const TParFormat& left = doc.GetParagraph(0)->Format;
        EXPECT_EQ(left[paStyle], 0);
        EXPECT_EQ(left[paSpaceBefore], 0);
        EXPECT_EQ(left[paLeftIndent], 0);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }
};

TEST_F(WholeStoryDeleteTest, AHeadingLeftStartsTheTextOverInNormal) {
    TParFormat heading = DefaultParFormat;
    heading[paStyle] = 1;
    heading[paSpaceBefore] = 240;
    ExpectPlainParagraphLeft(heading);
}

TEST_F(WholeStoryDeleteTest, NormalTextLosesTheFormatOfItsOwn) {
    TParFormat indented = DefaultParFormat;
    indented[paLeftIndent] = 720;
    ExpectPlainParagraphLeft(indented);
}

TEST_F(WholeStoryDeleteTest, PartOfTheTextKeepsTheParagraphFormat) {
    TParFormat indented = DefaultParFormat;
    indented[paLeftIndent] = 720;
    Para("Title", indented);
    Para("Body", indented);
    Select(0, 0, 1, 2);
    TCompoundFragment ranges(*doc.Selection);
    uint16_t flags = 0;
    doc.Perform(otDeleteText, {&ranges, nullptr, nullptr, &flags});
    EXPECT_EQ(Story(), "dy");
    EXPECT_EQ(doc.GetParagraph(0)->Format[paLeftIndent], 720);
}

} // namespace
} // namespace vel::test
