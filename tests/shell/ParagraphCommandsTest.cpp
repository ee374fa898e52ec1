// The paragraph format commands on a document: values set against the current ones (mixed
// indents, the toggled spacing and flags), nothing recorded when nothing changes, the Format
// Brush's cycles and restarting a list.

#include "shell/ParagraphCommands.h"

#include "engine/model/AutoList.h"
#include "engine/model/FormatBrush.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "tests/engine/EditFixture.h"

#include <vector>

namespace vel::test {
namespace {

// Runs paragraph commands by id through a command manager on a document of three paragraphs, then
// reads one format word back from each paragraph and compares it with the expected values. SetUp
// must push the document as the command document before a command runs, and TearDown pops it
// again. A test typically selects, executes, reads through Word, undoes and reads again, so both
// the change and its undo step are checked. With the format brush on, the result is read from the
// brush state instead.
class ParagraphCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterParagraphCommands(manager);
        PushCommandDocument(&doc);
        TParFormat indented = DefaultParFormat;
        // Only the middle paragraph gets 200, so a selection of all three has no common first-line
        // indent.
        indented[paFirstIndent] = 200;
        Para("one");
        Para("two", indented);
        Para("three");
        manager.Environment.ShowStatusMessage = [this](const std::string& t) {
            messages.push_back(t);
        };
    }
    void TearDown() override {
        PopCommandDocument();
        // The brush state lives outside the fixture, so a value left in it would reach the next
        // test.
        FormatBrushState() = TFormatBrushState();
        EditTest::TearDown();
    }
    // Offset 5 is the length of "three", so the selection runs to the end of the last paragraph.
    void SelectAll() { doc.SetSelection(0, 0, 2, 5, 0); }
    std::vector<int32_t> Word(int32_t word) const {
        std::vector<int32_t> values;
        for (int32_t p = 0; p < 3; ++p)
            values.push_back(doc.GetParagraph(p)->Format[word]);
        return values;
    }

    TCommandManager manager;
    std::vector<std::string> messages;
};

TEST_F(ParagraphCommandsTest, CommandsSetTheirValuesAgainstTheCurrentOnesAndUndoInOneStep) {
    struct TCase {
        const char* Name;
        int32_t Command, Word;
        std::vector<int32_t> After;
    };
    // The cases share one document; each is undone before the next, so every row starts from the
    // formats SetUp made.
    const TCase cases[] = {
        {"centred", 9081, paAlignment, {1, 1, 1}},
        {"mixed first-line indents become 720", 9170, paFirstIndent, {720, 720, 720}},
        {"double spacing", 9220, paLineSpacing, {480, 480, 480}},
        {"space before added", 9240, paSpaceBefore, {240, 240, 240}},
        {"keep with next", 9270, paKeepWithNext, {1, 1, 1}},
        {"page break before", 9272, paPageBreakBefore, {1, 1, 1}},
        {"left indent step", 9100, paLeftIndent, {360, 360, 360}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<int32_t> before = Word(c.Word);
        SelectAll();
        const int32_t steps = doc.UndoIndex;
        ASSERT_TRUE(manager.Execute(c.Command));
        EXPECT_EQ(Word(c.Word), c.After);
        EXPECT_EQ(doc.UndoIndex, steps + 1) << "one undo step";
        doc.Undo(true);
        // Undo has to bring back each paragraph's own value: after the 720 case the middle one is
        // 200 again.
        EXPECT_EQ(Word(c.Word), before);
    }
}

TEST_F(ParagraphCommandsTest, TogglesGoBackAndAValueAlreadyThereRecordsNothing) {
    SelectAll();
    ASSERT_TRUE(manager.Execute(9240));
    ASSERT_TRUE(manager.Execute(9240)); // 240 everywhere: taken away again
    EXPECT_EQ(Word(paSpaceBefore), (std::vector<int32_t>{0, 0, 0}));
    const size_t steps = doc.UndoList.size();
    // Execute still returns true here: the command ran but found nothing to change.
    ASSERT_TRUE(manager.Execute(9080)); // already left-aligned
    EXPECT_EQ(doc.UndoList.size(), steps);
}

TEST_F(ParagraphCommandsTest, WithTheFormatBrushOnTheCommandsCycleTheBrushAndLeaveTheDocument) {
    manager.MainFormMode = mmFormatBrush;
    // The brush starts with every word undefined, and the expected cycles below count from that
    // state.
    FormatBrushState().ParFormat = UndefinedParFormat;
    SelectAll();
    const size_t steps = doc.UndoList.size();
    std::vector<int32_t> keep, spacing;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager.Execute(9270));
        keep.push_back(FormatBrushState().ParFormat[paKeepWithNext]);
        ASSERT_TRUE(manager.Execute(9180));
        spacing.push_back(FormatBrushState().ParFormat[paLineSpacing]);
    }
    // Three presses pass through on, off and undefined, after which the brush no longer carries
    // the flag.
    EXPECT_EQ(keep, (std::vector<int32_t>{1, 0, UNDEFINED_VALUE}));
    // Single spacing while the brush carries it takes it out of the brush.
    EXPECT_EQ(spacing, (std::vector<int32_t>{240, UNDEFINED_VALUE, 240}));
    EXPECT_EQ(doc.UndoList.size(), steps);
}

TEST_F(ParagraphCommandsTest, StartNewListAtTheCaretRestartsFromThereToTheEnd) {
    auto list = std::make_unique<TAutoList>(&doc);
    // The document takes ownership of the list; paragraphs refer to it by this handle in their
    // paList word.
    const int32_t handle = static_cast<int32_t>(doc.AddList(std::move(list))->Handle());
    TParFormat listed = UndefinedParFormat;
    listed[paList] = handle;
    listed[paListLevel] = 0;
    const TDocRange all{{0, 0, 0, 0}, {2, 5, 0, 0}};
    doc.Perform(otFormatParagraphs, {nullptr, &all, &listed});
    doc.ClearSelection(0);
    doc.SetCaret(1, 0);
    doc.UpdateSelectionFormat();
    ASSERT_TRUE(manager.Execute(9350));
    const std::vector<int32_t> lists = Word(paList);
    EXPECT_EQ(lists[0], handle);
    // The paragraph before the caret keeps the old list, while the caret's paragraph and the one
    // after it share a new handle.
    EXPECT_NE(lists[1], handle);
    EXPECT_EQ(lists[1], lists[2]) << "one new list from the caret to the end";
    doc.Undo(true);
    EXPECT_EQ(Word(paList), (std::vector<int32_t>{handle, handle, handle}));
}

} // namespace
} // namespace vel::test
