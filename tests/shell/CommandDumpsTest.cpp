// Commands run through the command manager on a real document, checked on the model's dump:
// a character command changes the text's formats as one step that undo and redo exchange
// exactly; a view command changes how the document is shown and never its content or its
// undo list; a picture command acts on the pictures of the text; the keyboard-layout
// conversion takes its record, refuses any other, and retypes the selection on the pair.

#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/ops/ConvertText.h"
#include "platform/text/CodePage.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/FontCommands.h"
#include "shell/ObjectCommands.h"
#include "shell/ParamCommands.h"
#include "shell/ViewCommands.h"
#include "tests/engine/EditFixture.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <string>

namespace vel::test {
namespace {

// Everything but the document's settings line, which holds the zoom.
constexpr uint32_t kContent = dpAll & ~dpDocument;

class CommandDumpsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterFontCommands(manager);
        RegisterViewCommands(manager);
        RegisterObjectCommands(manager);
        RegisterParamCommands(manager);
        PushCommandDocument(&doc);
        SetMessageBoxService(&boxes);
        Para("one two");
        picture = Picture(1440);
        Para(In(Times())
                 .Text("a ")
                 .Rec(ccObject, static_cast<int32_t>(picture->Handle()))
                 .Text(" b")
                 .ParMark());
    }
    void TearDown() override {
        SetMessageBoxService(nullptr);
        PopCommandDocument();
        EditTest::TearDown();
    }
    int32_t WordAt(int32_t word, int32_t offset) const {
        TCharFormat format;
        doc.GetCharFormatAt({0, offset, 0, 0}, format);
        return format[word];
    }
    std::string Content() {
        ModelDump(doc);
        return DumpDocument(doc, kContent);
    }

    TCommandManager manager;
    TRecordingMessageBox boxes;
    TDocPicture* picture = nullptr;
};

TEST_F(CommandDumpsTest, CharacterCommandsChangeTheTextAsOneExactlyReversibleStep) {
    struct TCase {
        int32_t Command, Word, After;
    };
    const TCase cases[] = {
        {12120, cfBold, 1},         {12140, cfItalic, 1},  {12160, cfUnderline, 1},
        {12171, cfDoubleStrike, 1}, {12180, cfVertPos, 1}, {12200, cfVertPos, 2},
        {12210, cfSmallCaps, 1},    {12215, cfAllCaps, 1}, {12240, cfSize, 26},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        doc.SetSelection(0, 0, 0, 7, 0);
        const std::string before = ModelDump(doc);
        const int32_t steps = doc.UndoIndex;
        ASSERT_TRUE(manager.Execute(c.Command));
        EXPECT_EQ(WordAt(c.Word, 0), c.After);
        EXPECT_EQ(WordAt(c.Word, 6), c.After);
        EXPECT_EQ(doc.UndoIndex, steps + 1);
        const std::string after = ModelDump(doc);
        EXPECT_NE(after, before);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
        doc.Redo();
        EXPECT_EQ(ModelDump(doc), after);
        doc.Undo(true);
    }
}

TEST_F(CommandDumpsTest, ViewCommandsChangeTheViewAndNeverTheContentOrTheUndoList) {
    struct TCase {
        int32_t Command;
        std::function<int32_t(const TDoc&)> Read;
        int32_t After;
    };
    const TCase cases[] = {
        {8100, [](const TDoc& d) { return d.ViewMode; }, 1},
        {8102, [](const TDoc& d) { return d.ViewMode; }, 2},
        {8101, [](const TDoc& d) { return d.ViewMode; }, 0},
        {6196, [](const TDoc& d) { return d.Zoom; }, 110},
        {6195, [](const TDoc& d) { return d.Zoom; }, 100},
    };
    const std::string before = Content();
    const size_t steps = doc.UndoList.size();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        ASSERT_TRUE(manager.Execute(c.Command));
        EXPECT_EQ(c.Read(doc), c.After);
        EXPECT_EQ(Content(), before);
        EXPECT_EQ(doc.UndoList.size(), steps);
    }
    // The zoom of the parameterised command, clamped as the dialog clamps it.
    TZoomParam zoom;
    zoom.Percent = 900;
    ASSERT_TRUE(manager.ExecuteWithParam(206100, zoom));
    EXPECT_EQ(doc.Zoom, 500);
    EXPECT_EQ(Content(), before);
}

// After a switch of view mode the caret stands on its line as the new mode lays it out, not
// where the old mode had it.
TEST_F(CommandDumpsTest, TheCaretFollowsItsLineThroughAViewModeSwitch) {
    TRecordingDocView view{1000, 800};
    view.Focused = true;
    doc.View = &view;
    doc.PaginateAll();
    doc.SetCaret(0, 0);
    for (const int32_t command : {8100, 8101}) {
        ASSERT_TRUE(manager.Execute(command)) << command;
        doc.PaginateAll();
        const TLine& line = *doc.GetParagraph(0)->Lines.front();
        const int32_t top = LineOrigin(doc, line).Y;
        // The caret's area reaches two pixels above and below the caret itself.
        const gdi::TRect area = doc.GetCaretArea();
        EXPECT_GE(area.Top + 2, top) << command;
        EXPECT_LE(area.Bottom - 2, top + line.PixelHeight()) << command;
    }
    doc.View = nullptr;
}

TEST_F(CommandDumpsTest, PictureCommandsSelectAndDeleteThePicturesOfTheText) {
    doc.SetSelection(1, 0, 1, 5, 0);
    const std::string before = ModelDump(doc);
    ASSERT_TRUE(manager.Execute(15045));
    ASSERT_TRUE(doc.HasSelection());
    const TDocRange selected = doc.Selection->GetItem(0);
    EXPECT_EQ(selected.Start.Offset, 2);
    EXPECT_EQ(selected.End.Offset, 3);
    EXPECT_EQ(ModelDump(doc), before);

    ASSERT_TRUE(manager.Execute(15047));
    EXPECT_EQ(Text(1).substr(0, 4), "a  b");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    // No horizontal line in the text: deleting one changes nothing.
    const size_t steps = doc.UndoList.size();
    manager.Execute(15120);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(doc.UndoList.size(), steps);
}

TEST_F(CommandDumpsTest, KeyboardLayoutConversionTakesItsRecordAndRefusesAnyOther) {
    doc.SetSelection(0, 0, 0, 7, 0);
    const std::string before = ModelDump(doc);
    // A bare number is not the conversion's record: refused before anything runs.
    EXPECT_FALSE(manager.ExecuteWithParam(204000, int32_t{0x0100}));
    EXPECT_TRUE(boxes.Asked.empty());
    EXPECT_EQ(ModelDump(doc), before);

    // With one layout there is nothing to convert between: it says so and changes nothing.
    TLayoutManager one({[] { return std::vector<std::string>{"us"}; }, {}});
    SetConversionLayoutManager(&one);
    TLayoutConversionParam param;
    param.Source = 0;
    param.Target = 1;
    manager.ExecuteWithParam(204000, param);
    SetConversionLayoutManager(nullptr);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_NE(boxes.Asked[0].Text.find("convert between keyboard layouts"), std::string::npos);
    EXPECT_EQ(ModelDump(doc), before);
}

// The pair chosen in the keyboard layouts' drop-down: the keys that typed the selection on
// the source layout, as the target layout types them, in one undo step of that name.
TEST_F(CommandDumpsTest, KeyboardLayoutConversionRetypesTheSelectionOnTheChosenPair) {
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru"}; }, [] { return 0; }});
    SetConversionLayoutManager(&layouts);
    Para("ghbdtn");
    const int32_t last = doc.ParagraphCount() - 1;
    doc.SetSelection(last, 0, last, 6, 0);
    const std::string before = ModelDump(doc);
    TLayoutConversionParam param;
    param.Source = 0;
    param.Target = 1;
    EXPECT_TRUE(manager.ExecuteWithParam(204000, param));
    SetConversionLayoutManager(nullptr);
    EXPECT_TRUE(boxes.Asked.empty());
    const std::string privet = WideToAnsi(1251, u"\u043F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(Text(last).substr(0, 6), privet);
    TCharFormat format;
    doc.GetCharFormatAt({last, 1, 0, 0}, format);
    EXPECT_EQ(format[cfLanguage], 0x0419);
    ASSERT_NE(doc.GetNewestOperation(), nullptr);
    EXPECT_STREQ(UndoName(doc.GetNewestOperation()->NameCode), "convert between keyboard layouts");
    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

} // namespace
} // namespace vel::test
