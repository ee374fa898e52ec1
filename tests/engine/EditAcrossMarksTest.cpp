// Deleting and typing over text that holds field, bookmark and note marks: whatever range
// is taken, undo gives back the document exactly as it was (every mark once, in its place,
// every note at its reference) and redo the document the edit made.

#include "engine/readers/rtf/RtfReader.h"
#include "tests/engine/EditFixture.h"

#include <fstream>
#include <sstream>

namespace vel::test {
namespace {

class EditAcrossMarksTest : public EditTest {
protected:
    void LoadFixture(const std::string& name) {
        std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/rtf/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(LoadRtfFromMemory(doc, text.str()).Ok());
        doc.SetFlag(flHidden, false);
    }
    // Positions of the main text worth cutting at: each paragraph's start, a middle
    // character, its last character and its end.
    std::vector<TDocPosition> Cuts() const {
        std::vector<TDocPosition> cuts;
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            const int32_t chars = doc.GetParagraph(i)->CharCount();
            for (int32_t o : {0, chars / 2, chars - 1, chars})
                if (o >= 0 && (cuts.empty() || cuts.back().Par != i || cuts.back().Offset < o))
                    cuts.push_back({i, o, 0, 0});
        }
        return cuts;
    }
    // Runs the edit; when it made a step, undo must give back `before` and redo the model
    // the edit made. False at the first difference.
    bool ExpectExact(const std::string& what, const std::function<void()>& edit) {
        const std::string before = ModelDump(doc);
        const uint32_t serial = doc.GetLastOperationSerial();
        edit();
        if (doc.GetLastOperationSerial() == serial) return ModelDump(doc) == before;
        const std::string after = ModelDump(doc);
        doc.Undo(true);
        const std::string undone = ModelDump(doc);
        EXPECT_EQ(undone, before) << what << ": undo";
        if (undone != before) return false;
        doc.Redo();
        const std::string redone = ModelDump(doc);
        EXPECT_EQ(redone, after) << what << ": redo";
        if (redone != after) return false;
        doc.Undo(true);
        return ModelDump(doc) == before;
    }
    std::string Describe(const char* verb, const TDocPosition& s, const TDocPosition& e) const {
        return std::string(verb) + " " + std::to_string(s.Par) + ":" + std::to_string(s.Offset) +
               "-" + std::to_string(e.Par) + ":" + std::to_string(e.Offset);
    }
    // Every range between two cuts, deleted and typed over.
    void SweepRanges() {
        const std::vector<TDocPosition> cuts = Cuts();
        for (size_t a = 0; a < cuts.size(); ++a)
            for (size_t b = a + 1; b < cuts.size(); ++b) {
                const TDocPosition s = cuts[a], e = cuts[b];
                if (!ExpectExact(Describe("delete", s, e), [&] { Delete(s, e); })) return;
                // Typed text of one paragraph, and of two.
                for (const char* typed : {"xy", "x\ry"})
                    if (!ExpectExact(Describe("type over", s, e), [&] {
                            Select(s.Par, s.Offset, e.Par, e.Offset);
                            Type(typed);
                        }))
                        return;
            }
    }
};

TEST_F(EditAcrossMarksTest, EveryRangeOfFieldsAndBookmarksUndoesExactly) {
    LoadFixture("fields.rtf");
    SweepRanges();
}

TEST_F(EditAcrossMarksTest, EveryRangeOfNoteReferencesUndoesExactly) {
    LoadFixture("notes.rtf");
    SweepRanges();
}

// A range from text into a table cannot go; what is typed over it goes in before it, and
// the text after keeps its own format even when the last deletion was of note text in
// another font.
TEST_F(EditAcrossMarksTest, TypingOverARangeThatStaysLeavesTheTextAfterItAlone) {
    LoadFixture("notes.rtf");
    // "Custom*" | a cell with a note | the row end: the range runs into the table.
    ASSERT_EQ(Text(2).substr(0, 7), "Custom*");
    const int32_t note = doc.GetStoryFirstParagraph(1) + 1;
    ASSERT_EQ(Delete({note, 2, 0, 0}, {note, 4, 0, 0}), TPerformResult::Done);
    ASSERT_TRUE(ExpectExact("type over 2:4-4:1", [&] {
        Select(2, 4, 4, 1);
        Type("x");
    }));
    Select(2, 4, 4, 1);
    Type("x");
    TCharFormat typed, after;
    doc.GetCharFormatAt({2, 5, 0, 0}, typed);
    doc.GetCharFormatAt({2, 6, 0, 0}, after);
    EXPECT_EQ(Text(2).substr(0, 8), "Custxom*");
    EXPECT_EQ(typed[cfFont], after[cfFont]);
}

// A custom note mark opens a paragraph and raised text follows it. Text typed before the
// mark takes the raised format of the text outside the reference, and the mark itself stays
// as it was.
TEST_F(EditAcrossMarksTest, TypingBeforeANoteReferenceThatOpensAParagraphLeavesTheMarkAlone) {
    TField* holder = doc.AddField(std::make_unique<TField>(fkNote, 0, &doc));
    TField* reference = doc.AddField(std::make_unique<TField>(fkNoteReference, 0, &doc));
    reference->Note = holder;
    holder->Reference = reference;
    Para(RunBuilder()
             .Start(reference->Handle())
             .Attr(cfFont, Times())
             .Text("*")
             .End(reference->Handle())
             .Attr(cfVertPos, 1)
             .Text("raised")
             .ParMark());
    TPar* note =
        Para(In(Times()).Start(holder->Handle()).Text("* note").ParMark().End(holder->Handle()));
    doc.Paragraphs.pop_back();
    doc.Paragraphs.push_back(note);
    --doc.StoryCounts[0];
    ++doc.StoryCounts[1];
    doc.FieldIndex.Dirty = true;
    ASSERT_TRUE(ExpectExact("type at 0:0", [&] {
        doc.SetCaret(0, 0);
        Type("x");
        TCharFormat mark;
        doc.PushFlagOn(flRawFormats);
        doc.GetCharFormatAt({0, 2, 0, 0}, mark);
        doc.PopFlag();
        EXPECT_EQ(Text(0).substr(0, 2), "x*");
        EXPECT_EQ(mark[cfVertPos], 0);
    }));
}

// Each of 120 paragraphs carries a footnote. Deletions that take one reference with notes
// after it, or twenty references at once, bring every note back in its place on undo.
TEST_F(EditAcrossMarksTest, DeletedNoteReferencesComeBackWithTheirNotesInOrder) {
    for (int32_t i = 0; i < 120; ++i)
        FootnotePara("Paragraph " + std::to_string(i), "Note " + std::to_string(i));
    struct TCase {
        TDocPosition Start, End;
        int32_t NotesLeft;
    };
    const TCase cases[] = {
        {{0, 9, 0, 0}, {0, 13, 0, 0}, 119},  // the first reference, 119 notes after it
        {{5, 0, 0, 0}, {25, 0, 0, 0}, 100},  // twenty whole paragraphs
        {{40, 4, 0, 0}, {43, 6, 0, 0}, 117}, // from inside one paragraph into another
    };
    for (const TCase& c : cases) {
        const std::string what = Describe("delete", c.Start, c.End);
        ASSERT_TRUE(ExpectExact(what, [&] {
            Delete(c.Start, c.End);
            EXPECT_EQ(doc.StoryCounts[1], c.NotesLeft) << what;
        }));
    }
    // The notes stand in the order of their references.
    doc.RebuildFieldIndex();
    for (int32_t i = 0; i < 120; ++i)
        EXPECT_EQ(Text(doc.GetStoryFirstParagraph(1) + i), "Note " + std::to_string(i) + "\x02");
}

} // namespace
} // namespace vel::test
