// The list commands that format a list directly: label sizes of bullets and numbers step
// and grey out at their bounds, "Remove bullets" takes the paragraphs out of their list, and
// both undo in one step. Bullets, Numbering and Outline list toggle the gallery's default
// lists, and list labels turn into text.

#include "engine/model/AutoList.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditHelpers.h"
#include "engine/ops/ListGallery.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/ParagraphCommands.h"
#include "tests/engine/EditFixture.h"

namespace vel::test {
namespace {

class ListFormatCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterParagraphCommands(manager);
        rules.Install();
        PushCommandDocument(&doc);
        auto bullets = std::make_unique<TAutoList>(&doc);
        bullets->KindByte = 1;
        bullets->Levels[0].NumberFormat = 23;
        bullets->Levels[0].LevelText.assign(1, u'\x2022');
        bullets->Levels[0].CharFormat[cfSize] = 140; // 70 pt
        list = doc.AddList(std::move(bullets));
        TParFormat listed = DefaultParFormat;
        listed[paList] = static_cast<int32_t>(list->Handle());
        Para("Item", listed);
        Para("Plain");
        doc.SetCaret(0, 1);
        doc.UpdateSelectionFormat();
    }
    void TearDown() override {
        PopCommandDocument();
        EditTest::TearDown();
    }
    TCommandManager manager;
    TEnablingRules rules{manager};
    TAutoList* list = nullptr;
};

TEST_F(ListFormatCommandsTest, BulletSizeStepsToItsBoundAndUndoes) {
    EXPECT_FALSE(manager.IsEnabled(9373)) << "number sizes do not apply to bullets";
    ASSERT_TRUE(manager.IsEnabled(9371));
    ASSERT_TRUE(manager.Execute(9371));
    EXPECT_EQ(list->Levels[0].CharFormat[cfSize], 144);
    EXPECT_FALSE(manager.IsEnabled(9371)) << "72 pt is the largest label";
    EXPECT_TRUE(manager.IsEnabled(9370));
    doc.Undo(true);
    EXPECT_EQ(list->Levels[0].CharFormat[cfSize], 140);
}

TEST_F(ListFormatCommandsTest, RemoveBulletsTakesTheParagraphOutOfTheList) {
    ASSERT_TRUE(manager.Execute(9535));
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], 0);
    doc.Undo(true);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], static_cast<int32_t>(list->Handle()));
}

TEST_F(ListFormatCommandsTest, GalleryCommandsToggleTheirKindOfList) {
    doc.SetCaret(1, 1); // "Plain"
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9321));
    const TAutoList* numbers = ListOfFormat(doc, doc.GetParagraph(1)->Format);
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(numbers->IsSingleLevel());
    EXPECT_TRUE(numbers->IsNumberedLevel(0));
    const TAutoList* pattern = ListGalleryDefault(1);
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(numbers->SameAs(*pattern, 0));
    EXPECT_NE(numbers, pattern) << "the document has a list of its own";

    // Numbering again takes the paragraph out; Bullets switches the kind instead.
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9321));
    EXPECT_EQ(doc.GetParagraph(1)->Format[paList], 0);
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9322));
    const TAutoList* outline = ListOfFormat(doc, doc.GetParagraph(1)->Format);
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(outline->IsSingleLevel());
    EXPECT_TRUE(outline->IsNumberedLevel(0)) << "the default outline numbers 1), a), i)";
    // Bullets on a level that is no bullet switches the list, and Numbering back again.
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9320));
    const TAutoList* bullets = ListOfFormat(doc, doc.GetParagraph(1)->Format);
    ASSERT_NE(bullets, nullptr);
    EXPECT_TRUE(bullets->IsSingleLevel());
    EXPECT_TRUE(bullets->IsBulletLevel(0));
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9321));
    const TAutoList* renumbered = ListOfFormat(doc, doc.GetParagraph(1)->Format);
    ASSERT_NE(renumbered, nullptr);
    EXPECT_TRUE(renumbered->IsNumberedLevel(0));
    for (int i = 0; i < 5; ++i)
        doc.Undo(true);
    EXPECT_EQ(doc.GetParagraph(1)->Format[paList], 0);
    FreeListGallery();
}

TEST_F(ListFormatCommandsTest, ConvertingLabelsLeavesTextOutsideAnyList) {
    ASSERT_TRUE(manager.IsEnabled(9380));
    ASSERT_TRUE(manager.Execute(9380));
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], 0);
    EXPECT_GT(doc.GetParagraph(0)->CharCount(), 5) << "the bullet and its tab are text";
    doc.Undo(true);
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], static_cast<int32_t>(list->Handle()));
    EXPECT_EQ(doc.GetParagraph(0)->CharCount(), 5);
}

} // namespace
} // namespace vel::test
