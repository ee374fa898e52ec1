// The list commands that format a list directly: label sizes of bullets and numbers step
// and grey out at their bounds, "Remove bullets" takes the paragraphs out of their list, and
// both undo in one step.

#include "engine/model/AutoList.h"
#include "engine/model/Paragraph.h"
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

} // namespace
} // namespace vel::test
