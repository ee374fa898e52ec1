// The parameterised commands on a document: a style by its name (found, made from the
// selection, refused), cell shading, and pictures inserted from the picture dialog. Each
// change is one undo step that gives the document back as it was.

#include "shell/ParamCommands.h"

#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/FileCommandDialogs.h"
#include "tests/engine/EditFixture.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace vel::test {
namespace {

class ParamCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        RegisterParamCommands(manager);
        PushCommandDocument(&doc);
        SetMessageBoxService(&box);
        Para("one");
        Para("two");
        // The caret rests between "o" and "ne", which is where the pictures are expected later.
        doc.SetCaret(0, 1);
    }
    void TearDown() override {
        // The box is a member of the fixture, so the service must let go of it before the fixture
        // is destroyed.
        SetMessageBoxService(nullptr);
        // An answer left over here would be used up by the next test that opens a file dialog.
        DefaultFileDialogs().Answers.clear();
        DefaultFileDialogs().Asked.clear();
        PopCommandDocument();
        FormatBrushState() = TFormatBrushState();
        EditTest::TearDown();
    }
    int32_t AddStyle(const std::string& name, const std::string& shown) {
        auto style = std::make_unique<TStyle>(doc.Styles.get());
        style->Name = name;
        style->DisplayName = shown;
        // The count before adding is the position the new style will get: in a sheet of one style
        // it becomes 1. The style's own paStyle word has to name that same position.
        const int32_t index = doc.Styles->Count();
        style->ParFormat[paStyle] = index;
        doc.Styles->Add(std::move(style));
        return index;
    }
    int32_t StyleOf(int32_t paragraph) const {
        return doc.GetParagraph(paragraph)->Format[paStyle];
    }
    // Runs the command and checks the undo rule: after one Ctrl+Z the model is the one
    // before the command.
    void RunAndUndo(int32_t id, const std::any& param, const std::function<void()>& check) {
        // The whole model is dumped, so a leftover that the check does not look at still shows up
        // after the undo.
        const std::string before = ModelDump(doc);
        ASSERT_TRUE(manager.ExecuteWithParam(id, param));
        // A fatal assertion inside check leaves only the lambda; the undo and the comparison below
        // still run.
        check();
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }

    TCommandManager manager;
    TRecordingMessageBox box;
};

TEST_F(ParamCommandsTest, AStyleIsFoundByItsDisplayedNameThenByItsStoredName) {
    ASSERT_NE(doc.Styles, nullptr);
    const int32_t index = AddStyle("stored name", "Shown Name");
    for (const char* name : {"Shown Name", "stored name"}) {
        SCOPED_TRACE(name);
        // The undo between the two rounds takes the style off again, so the second name has a real
        // change to make.
        RunAndUndo(cmStyleByName, TStyleNameParam{name}, [&] { EXPECT_EQ(StyleOf(0), index); });
    }
    EXPECT_TRUE(box.Asked.empty());
}

TEST_F(ParamCommandsTest, WithoutASelectionAStyleGoesToTheCaretsParagraph) {
    // The collapsed selection rests at the story's start, wherever the caret went since.
    if (doc.Styles->Count() == 0) AddStyle("Normal", "Normal");
    const int32_t index = AddStyle("heading", "Heading");
    // Index 0 is what the other paragraph is expected to keep, so the applied style needs a
    // different one to tell them apart.
    ASSERT_GT(index, 0);
    // As a loaded sheet is, where another test left the style manager installed.
    if (StyleManager()) StyleManager()->IdentifyBuiltInStyles(*doc.Styles);
    // The collapsed selection stays in paragraph 0 while the caret moves to paragraph 1. A command
    // that took its target from the selection would style the wrong paragraph.
    doc.SetSelection(0, 0, 0, 0, 0);
    doc.SetCaret(1, 2);
    ASSERT_FALSE(doc.HasSelection());
    RunAndUndo(cmStyleByName, TStyleNameParam{"Heading"}, [&] {
        EXPECT_EQ(StyleOf(1), index);
        EXPECT_EQ(StyleOf(0), 0) << "the first paragraph is not the caret's";
    });
}

TEST_F(ParamCommandsTest, AnAbsentStyleIsMadeFromTheSelectionOnYesInOneStep) {
    const int32_t count = doc.Styles->Count();
    box.Answers.push_back(mrYes);
    RunAndUndo(cmStyleByName, TStyleNameParam{"Letter %s %d"}, [&] {
        ASSERT_EQ(doc.Styles->Count(), count + 1);
        const int32_t made = doc.Styles->IndexOfName("Letter %s %d");
        // A new style goes to the end of the sheet, so its index equals the old count.
        EXPECT_EQ(made, count);
        EXPECT_EQ(StyleOf(0), made);
        EXPECT_EQ(StyleOf(1), 0) << "only the caret's paragraph";
    });
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_NE(box.Asked[0].Text.find("\"Letter %s %d\" is absent"), std::string::npos)
        << "the name is text, not a format: " << box.Asked[0].Text;
    // The single undo step covers both the new style and its use: the sheet is back to its old
    // size.
    EXPECT_EQ(doc.Styles->Count(), count);
}

TEST_F(ParamCommandsTest, RefusedStyleNamesChangeNothing) {
    struct TCase {
        const char* Name;
        std::string Style;
        uint16_t Answer;
        const char* Message; // the start of what the user is told
    };
    const TCase cases[] = {
        {"absent, answered No", "Nowhere", mrNo, "Style with name"},
        {"blank", "  ", 0, "Style name cannot be blank."},
        {"empty", "", 0, "Style name cannot be blank."},
        {"a control character", "Bad\tname", 0, "A style name cannot contain"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        box.Asked.clear();
        // Zero means that no answer is queued, as those cases only tell the user something.
        if (c.Answer) box.Answers.push_back(c.Answer);
        const std::string before = ModelDump(doc);
        const int32_t steps = doc.UndoIndex;
        manager.ExecuteWithParam(cmStyleByName, TStyleNameParam{c.Style});
        EXPECT_EQ(ModelDump(doc), before);
        EXPECT_EQ(doc.UndoIndex, steps);
        ASSERT_EQ(box.Asked.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(box.Asked[0].Text.rfind(c.Message, 0), 0u) << box.Asked[0].Text;
    }
}

TEST_F(ParamCommandsTest, WithTheFormatBrushOnAStyleNameLoadsTheBrush) {
    manager.MainFormMode = mmFormatBrush;
    AddStyle("quote", "Quote");
    const std::string before = ModelDump(doc);
    ASSERT_TRUE(manager.ExecuteWithParam(cmStyleByName, TStyleNameParam{"Quote"}));
    // The brush keeps the style's displayed name, not the stored "quote".
    EXPECT_EQ(FormatBrushState().StyleName, "Quote");
    EXPECT_EQ(ModelDump(doc), before) << "the document is left alone";
    manager.MainFormMode = mmNormal;
}

TEST_F(ParamCommandsTest, CellShadingColoursTheCaretsCellAndWaitsForATable) {
    // Both paragraphs are plain text at this point, so there is no cell to shade.
    EXPECT_FALSE(manager.IsEnabled(cmCellShading));
    EXPECT_EQ(manager.UnavailableReason[0], urNotInOneTable);

    int32_t rows = 2, columns = 2;
    doc.SetCaret(1, 0);
    ASSERT_EQ(doc.Perform(otInsertTable, {&rows, &columns}), TPerformResult::Done);
    TDocRange table;
    const std::vector<TTableRow*>* all = doc.GetCurrentTableRows(table);
    ASSERT_NE(all, nullptr);
    doc.SetCaret(table.Start.Par, 0);
    ASSERT_TRUE(manager.IsEnabled(cmCellShading));
    // The row is held by pointer across the command, so the check relies on the shading being set
    // in that same row object.
    const TTableRow* first = all->front();
    RunAndUndo(cmCellShading, TColorParam{0x00FF00}, [&] {
        EXPECT_EQ(first->Format.Cells[0].Shading, 0x00FF00);
        EXPECT_EQ(first->Format.Cells[1].Shading, AUTOMATIC_COLOR) << "only the caret's cell";
    });
}

TEST_F(ParamCommandsTest, InsertPictureAsksInTheGivenFolderAndInsertsEachFileInOneStep) {
    const std::string picture = std::string(VELMORAN_TEST_DATA) + "/pictures/seed-grey16.png";
    // The same file is listed twice on purpose: duplicates are not merged, and each entry gives
    // its own picture.
    std::vector<std::string> chosen{picture, picture};
    DefaultFileDialogs().Answers.push_back([&](TFileDialogRequest& r) {
        r.Files = chosen;
        return true;
    });
    RunAndUndo(cmInsertPictures, TPictureFolderParam{"/somewhere"},
               [&] { EXPECT_EQ(Story(), "o^^ne|two") << "two pictures at the caret's place"; });
    ASSERT_FALSE(DefaultFileDialogs().Asked.empty());
    EXPECT_EQ(DefaultFileDialogs().Asked.back().Kind, fdOpenPicture);
    // The folder was given without a closing slash; the request carries it with one.
    EXPECT_EQ(DefaultFileDialogs().Asked.back().InitialDir, "/somewhere/");

    // Cancelled: nothing happens; Insert Picture runs the same dialog.
    const std::string before = ModelDump(doc);
    // The only queued answer is used up, so this dialog counts as cancelled, yet the command still
    // reports success.
    EXPECT_TRUE(manager.Execute(3600));
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(DefaultFileDialogs().Asked.back().Kind, fdOpenPicture);
}

// Clipart Gallery: Insert Picture opens in the library's "Images" folder, made when missing;
// a library folder that cannot be made is reported and the dialog opens where it would anyway.
TEST_F(ParamCommandsTest, ClipartGalleryOpensInsertPictureInTheLibrarysImagesFolder) {
    const std::string saved = Options().ClipLib.ClipLibraryFolder;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::string library =
        (std::filesystem::temp_directory_path() / ("clipart-" + std::to_string(getpid()))).string();
    // The folder must be absent at first, or finding it afterwards would not show that the command
    // made it.
    std::filesystem::remove_all(library);
    Options().ClipLib.ClipLibraryFolder = library;
    EXPECT_TRUE(manager.Execute(3605));
    EXPECT_TRUE(std::filesystem::is_directory(library + "/Images"));
    ASSERT_FALSE(DefaultFileDialogs().Asked.empty());
    EXPECT_EQ(DefaultFileDialogs().Asked.back().InitialDir, library + "/Images/");
    EXPECT_TRUE(box.Asked.empty());

    // A file where the folder should be.
    std::filesystem::remove_all(library);
    { std::ofstream(library) << "x"; }
    // With a plain file at the library's path, no "Images" folder can be made below it.
    EXPECT_TRUE(manager.Execute(3605));
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_NE(box.Asked[0].Text.find("cannot be made"), std::string::npos);
    // The first request named this very folder, so a different last entry also shows that the
    // dialog was opened a second time.
    EXPECT_NE(DefaultFileDialogs().Asked.back().InitialDir, library + "/Images/");
    std::filesystem::remove_all(library);
    // The options are global, so the user's folder is put back for later tests.
    Options().ClipLib.ClipLibraryFolder = saved;
}

} // namespace
} // namespace vel::test
