// The character format commands on a selection: the toggle rules (mixed text, underline
// kinds, exclusive partners), the vertical position, a size step, and the Format Brush,
// which the toggles change instead of the document.

#include "shell/FontCommands.h"

#include "engine/model/FormatBrush.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "tests/engine/EditFixture.h"

#include <vector>

namespace vel::test {
namespace {

class FontCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterFontCommands(manager);
        PushCommandDocument(&doc);
        Para("one two");
    }
    void TearDown() override {
        PopCommandDocument();
        FormatBrushState() = TFormatBrushState();
        EditTest::TearDown();
    }
    // Sets a word on "one " (0..4) or on the whole text, then selects all of it.
    void Format(int32_t word, int32_t value, bool firstWordOnly = false) {
        const TDocRange range{{0, 0, 0, 0}, {0, firstWordOnly ? 4 : 7, 0, 0}};
        TCharFormat format = UndefinedCharFormat;
        format[word] = value;
        uint8_t flags = 0;
        doc.Perform(otFormatFont, {nullptr, &range, &flags, &format});
    }
    void SelectAll() { doc.SetSelection(0, 0, 0, 7, 0); }
    // The word at the start and at the end of the text.
    std::vector<int32_t> Word(int32_t word) const {
        std::vector<int32_t> values;
        for (int32_t offset : {0, 6}) {
            TCharFormat format;
            doc.GetCharFormatAt({0, offset, 0, 0}, format);
            values.push_back(format[word]);
        }
        return values;
    }

    TCommandManager manager;
};

TEST_F(FontCommandsTest, TogglesFollowTheSelectionsCurrentValue) {
    struct TCase {
        const char* Name;
        int32_t Command, Word, Before;
        bool FirstWordOnly; // mixed: only "one " has the value
        std::vector<int32_t> After;
    };
    const TCase cases[] = {
        {"mixed bold becomes bold", 12120, cfBold, 1, true, {1, 1}},
        {"bold goes off", 12120, cfBold, 1, false, {0, 0}},
        {"italic comes on", 12140, cfItalic, 0, false, {1, 1}},
        {"dotted underline becomes single", 12160, cfUnderline, 4, false, {1, 1}},
        {"single underline goes off", 12160, cfUnderline, 1, false, {0, 0}},
        {"double underline over single", 12162, cfUnderline, 1, false, {3, 3}},
        {"superscript goes back to the baseline", 12180, cfVertPos, 1, false, {0, 0}},
        {"subscript replaces superscript", 12200, cfVertPos, 1, false, {2, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Format(c.Word, c.Before, c.FirstWordOnly);
        SelectAll();
        ASSERT_TRUE(manager.Execute(c.Command));
        EXPECT_EQ(Word(c.Word), c.After);
        Format(c.Word, 0); // the next case starts plain
    }
}

TEST_F(FontCommandsTest, SwitchingOnOneStrikeoutSwitchesTheOtherOffInOneStep) {
    Format(cfStrike, 1);
    SelectAll();
    const size_t steps = doc.UndoList.size();
    ASSERT_TRUE(manager.Execute(12171));
    EXPECT_EQ(Word(cfDoubleStrike), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Word(cfStrike), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(doc.UndoList.size(), steps + 1);
    doc.Undo(true);
    EXPECT_EQ(Word(cfStrike), (std::vector<int32_t>{1, 1}));
}

TEST_F(FontCommandsTest, GrowFontSizeStepsBySizeAndByPredefinedSize) {
    Format(cfSize, 22); // 11 pt
    SelectAll();
    ASSERT_TRUE(manager.Execute(12240)); // one point
    EXPECT_EQ(Word(cfSize), (std::vector<int32_t>{24, 24}));
    ASSERT_TRUE(manager.Execute(12280)); // 12 pt to the next predefined size, 14 pt
    EXPECT_EQ(Word(cfSize), (std::vector<int32_t>{28, 28}));
}

TEST_F(FontCommandsTest, WithTheFormatBrushOnItalicCyclesTheBrushAndLeavesTheDocument) {
    ASSERT_TRUE(IsFormatBrushCommand(12140));
    manager.MainFormMode = mmFormatBrush;
    FormatBrushState().CharFormat = UndefinedCharFormat;
    FormatBrushState().PaletteItemName = "Quote";
    SelectAll();
    const size_t steps = doc.UndoList.size();
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager.Execute(12140));
        seen.push_back(FormatBrushState().CharFormat[cfItalic]);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, UNDEFINED_VALUE}));
    EXPECT_EQ(FormatBrushState().PaletteItemName, "");
    EXPECT_EQ(doc.UndoList.size(), steps);
    EXPECT_EQ(Word(cfItalic), (std::vector<int32_t>{0, 0}));
}

} // namespace
} // namespace vel::test
