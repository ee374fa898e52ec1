// The footnote and endnote commands on a document: quick insertion and the way back from a
// note to its reference, converting the selected notes, walking between notes, and deleting
// the selected notes through their references.

#include "shell/NoteCommands.h"

#include "engine/model/StyleSheet.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/NavigationCommands.h"
#include "tests/engine/StyledEditFixture.h"

namespace vel::test {
namespace {

class NoteShellCommandsTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("One two three.");
        Para("Four five six.");
        RegisterNoteCommands(manager);
        rules.Install();
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        EditTest::TearDown();
    }
    void Run(int32_t id) { ASSERT_TRUE(manager.Execute(id)) << id; }
    // Footnotes after "One" and "Four", the caret back in the main text.
    void TwoFootnotes() {
        doc.SetCaret(0, 3);
        Run(5051);
        doc.SetCaret(1, 4);
        Run(5051);
        doc.SetCaret(0, 0);
    }
    std::vector<TField*> Notes(uint8_t story) {
        std::vector<TField*> notes;
        doc.ListNotesOfStory(notes, story);
        return notes;
    }
    TCommandManager manager;
    TEnablingRules rules{manager};
};

TEST_F(NoteShellCommandsTest, QuickInsertGoesIntoTheNoteAndBackToItsReference) {
    doc.SetCaret(0, 3);
    Run(5051);
    const int32_t note = doc.GetStoryFirstParagraph(1);
    EXPECT_EQ(doc.Caret.Par, note);
    EXPECT_EQ(doc.Caret.Offset, 2);
    // The same command inside the note leads back after the reference.
    Run(5051);
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Caret.Offset, 4);
    doc.Undo(true);
    EXPECT_EQ(doc.StoryCounts[1], 0);
}

TEST_F(NoteShellCommandsTest, WalkingGoesBetweenReferencesAndTexts) {
    TwoFootnotes();
    const std::vector<TField*> notes = Notes(1);
    ASSERT_EQ(notes.size(), 2u);
    TDocRange first, second, text;
    ASSERT_TRUE(doc.GetFieldRange(notes[0]->Reference, first));
    ASSERT_TRUE(doc.GetFieldRange(notes[1]->Reference, second));
    Run(5068); // next footnote: its reference
    EXPECT_EQ(ComparePositions(doc.Caret, first.Start), 0);
    doc.SetCaret(first.End.Par, first.End.Offset);
    Run(5068);
    EXPECT_EQ(ComparePositions(doc.Caret, second.Start), 0);
    Run(5067);
    EXPECT_EQ(ComparePositions(doc.Caret, first.Start), 0);
    // Right after a reference, "current footnote" goes into that note's text...
    doc.SetCaret(second.End.Par, second.End.Offset);
    Run(5065);
    ASSERT_TRUE(doc.GetFieldRange(notes[1], text));
    EXPECT_EQ(ComparePositions(doc.Caret, text.Start), 0);
    // ... and from there the next one leads to the next text, back to the reference.
    Run(5067);
    ASSERT_TRUE(doc.GetFieldRange(notes[0], text));
    EXPECT_EQ(ComparePositions(doc.Caret, text.Start), 0);
    Run(5065);
    EXPECT_EQ(ComparePositions(doc.Caret, first.Start), 0);
}

// Browsing by footnote stops at footnote references only, by endnote at endnote ones.
TEST_F(NoteShellCommandsTest, BrowsingByNoteKindPassesTheOtherKindsReferences) {
    doc.SetCaret(0, 3);
    Run(5052); // an endnote after "One"
    doc.SetCaret(1, 4);
    Run(5051); // a footnote after "Four"
    doc.SetCaret(0, 0);
    TDocRange endnote, footnote;
    ASSERT_TRUE(doc.GetFieldRange(Notes(2).at(0)->Reference, endnote));
    ASSERT_TRUE(doc.GetFieldRange(Notes(1).at(0)->Reference, footnote));
    const struct {
        uint8_t Object;
        TDocRange Expected;
    } cases[] = {{boFootnote, footnote}, {boEndnote, endnote}};
    for (const auto& c : cases) {
        doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
        const std::optional<TDocRange> first = FindBrowseTarget(doc, c.Object, true);
        ASSERT_TRUE(first.has_value()) << int(c.Object);
        EXPECT_EQ(ComparePositions(first->Start, c.Expected.Start), 0) << int(c.Object);
        doc.SetCaret(c.Expected.End.Par, c.Expected.End.Offset, 0, TDoc::cpClearSelection);
        EXPECT_FALSE(FindBrowseTarget(doc, c.Object, true).has_value())
            << int(c.Object) << ": the other kind's reference is no stop";
    }
}

TEST_F(NoteShellCommandsTest, SelectedNotesAreConvertedAndDeleted) {
    TwoFootnotes();
    Select(0, 0, 1, 14);
    Run(5058); // footnotes to endnotes
    EXPECT_EQ(doc.StoryCounts[1], 0);
    EXPECT_EQ(doc.StoryCounts[2], 2);
    const std::string converted = ModelDump(doc);

    Select(1, 0, 1, 10);
    Run(5064); // delete the selected endnotes: the second one only
    EXPECT_EQ(doc.StoryCounts[2], 1);
    EXPECT_EQ(Text(1), std::string("Four five six.\x02"));
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), converted);
}

TEST_F(NoteShellCommandsTest, CommandsWithoutNotesAreGreyedWithTheirReason) {
    for (int32_t id : {5057, 5058, 5059, 5062, 5075}) {
        EXPECT_FALSE(manager.IsEnabled(id)) << id;
        EXPECT_TRUE(manager.HasHandler(id)) << id;
    }
    EXPECT_TRUE(manager.IsEnabled(5051));
}

} // namespace
} // namespace vel::test
