// Footnotes and endnotes put in and converted as one undo step each: the reference in the
// text, its note text in the right story and style, the caret after the mark, the notes
// kept in the order of their references, and the refusals where a note cannot go.

#include "tests/engine/StyledEditFixture.h"

#include "engine/layout/DocView.h"
#include "engine/layout/Line.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/NoteCommands.h"

#include <cstdio>

namespace vel::test {
namespace {

class NoteCommandsTest : public StyledEditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        StyleManager()->EnsureNormalStyle(*doc.Styles);
        Para("Alpha beta gamma.");
        Para("Delta epsilon.");
    }

    TPerformResult Insert(uint8_t kind, std::u16string mark = {}, std::string font = {}) {
        TInsertNote_Options options;
        options.Kind = kind;
        options.CustomMark = std::move(mark);
        options.SymbolFont = std::move(font);
        return doc.Perform(otInsertNote, {&options});
    }
    std::vector<TField*> Notes(int32_t story) {
        std::vector<TField*> notes;
        doc.ListNotesOfStory(notes, static_cast<uint8_t>(story));
        return notes;
    }
    std::string StyleNameOf(int32_t paragraph) const {
        const TStyle* style = doc.Styles->Get(doc.GetParagraph(paragraph)->Format[paStyle]);
        return style ? style->Name : "<none>";
    }
};

TEST_F(NoteCommandsTest, AFootnoteGoesInWithItsTextAndUndoesAsOneStep) {
    ASSERT_LT(doc.Styles->IndexOfBuiltIn(kFootnoteTextStyleId), 0);
    doc.SetCaret(0, 5);
    const std::string before = ModelDump(doc);
    ASSERT_EQ(Insert(1), TPerformResult::Done);

    EXPECT_EQ(Story(), "Alpha^ beta gamma.|Delta epsilon.");
    ASSERT_EQ(doc.StoryCounts[1], 1);
    const int32_t note = doc.GetStoryFirstParagraph(1);
    EXPECT_EQ(Text(note), "\x11 \x02");
    EXPECT_EQ(StyleNameOf(note), "Footnote Text");
    // The caret waits after the mark and the space.
    EXPECT_EQ(doc.Caret.Par, note);
    EXPECT_EQ(doc.Caret.Offset, 2);
    const std::vector<TField*> notes = Notes(1);
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_NE(notes[0]->Reference, nullptr);
    EXPECT_EQ(notes[0]->Reference->Note, notes[0]);
    EXPECT_TRUE(notes[0]->Reference->IsAutoNumbered());
    EXPECT_EQ(notes[0]->Endnote, 0);

    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_LT(doc.Styles->IndexOfBuiltIn(kFootnoteTextStyleId), 0);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

TEST_F(NoteCommandsTest, ASelectionIsReplacedByTheReferenceAndACustomMarkIsKept) {
    Select(0, 6, 0, 11); // "beta "
    ASSERT_EQ(Insert(2, u"*"), TPerformResult::Done);
    EXPECT_EQ(Story(), "Alpha *gamma.|Delta epsilon.");
    const int32_t note = doc.GetStoryFirstParagraph(2);
    EXPECT_EQ(Text(note), "* \x02");
    EXPECT_EQ(StyleNameOf(note), "Endnote Text");
    const std::vector<TField*> notes = Notes(2);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(notes[0]->Reference->IsAutoNumbered());
    EXPECT_EQ(notes[0]->Endnote, 1);
    EXPECT_FALSE(doc.HasSelection());
}

TEST_F(NoteCommandsTest, ASymbolMarkIsASymbolFieldInBothPlaces) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1, u"\xF0A7", "Wingdings"), TPerformResult::Done);
    int32_t symbols = 0;
    for (const auto& f : doc.Fields)
        if (f->IsSymbolField()) {
            ++symbols;
            EXPECT_EQ(f->Instruction.rfind(u"SYMBOL ", 0), 0u);
        }
    EXPECT_EQ(symbols, 2);
    EXPECT_EQ(doc.Caret.Offset, 2);
}

TEST_F(NoteCommandsTest, NotesStayInTheOrderOfTheirReferences) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1, u"b"), TPerformResult::Done);
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(1, u"a"), TPerformResult::Done);
    const int32_t first = doc.GetStoryFirstParagraph(1);
    EXPECT_EQ(Text(first), "a \x02");
    EXPECT_EQ(Text(first + 1), "b \x02");
}

TEST_F(NoteCommandsTest, ConvertingMovesTheTextToTheOtherStoryInReferenceOrder) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(2, u"e"), TPerformResult::Done);
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(1, u"f"), TPerformResult::Done);
    ASSERT_EQ(Notes(1).size(), 1u);
    std::vector<TField*> notes = Notes(1);

    const std::string before = ModelDump(doc);
    ASSERT_EQ(doc.Perform(otConvertNotes, {&notes}), TPerformResult::Done);
    EXPECT_EQ(doc.StoryCounts[1], 0);
    ASSERT_EQ(doc.StoryCounts[2], 2);
    const int32_t first = doc.GetStoryFirstParagraph(2);
    // The converted note's reference comes first: it leads the endnotes.
    EXPECT_EQ(Text(first), "f \x02");
    EXPECT_EQ(Text(first + 1), "e \x02");
    EXPECT_EQ(notes[0]->Endnote, 1);
    EXPECT_EQ(StyleNameOf(first), "Endnote Text");

    const std::string after = ModelDump(doc);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    EXPECT_EQ(notes[0]->Endnote, 0);
    doc.Redo();
    EXPECT_EQ(ModelDump(doc), after);
}

TEST_F(NoteCommandsTest, UndoingAConversionLaysOutTheRenumberedMarksAgain) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    std::vector<TField*> notes = Notes(1);
    ASSERT_EQ(notes.size(), 2u);
    notes.resize(1);
    ASSERT_EQ(doc.Perform(otConvertNotes, {&notes}), TPerformResult::Done);
    // Both main-text paragraphs hold a reference whose number the undo changes.
    for (int32_t par : {0, 1})
        doc.GetParagraph(par)->RebuildLines(true, 9000);
    doc.Undo(true);
    for (int32_t par : {0, 1})
        EXPECT_FALSE(doc.GetParagraph(par)->Flags & pfLinesValid) << par;
}

// Laid out, each note's number mark shows its own reference's number, also after a note
// that goes in before it has renumbered the reference.
TEST_F(NoteCommandsTest, LaidOutNumberMarksShowTheirReferencesNumbers) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    doc.PaginateAll();
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    doc.ClearPages();
    doc.PaginateAll();
    const std::vector<TField*> notes = Notes(1);
    ASSERT_EQ(notes.size(), 2u);
    std::vector<std::string> shown;
    for (const TField* note : notes) {
        TDocRange range{};
        ASSERT_TRUE(doc.GetFieldRange(note, range));
        for (const auto& field : doc.Fields) {
            TDocRange mark{};
            if (field->Kind == fkNoteNumberMark && doc.GetFieldRange(field.get(), mark) &&
                PosInFragment(mark.Start, range))
                EXPECT_EQ(field->ResultText, note->Reference->ResultText);
        }
        shown.push_back(note->Reference->ResultText);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2"}));
}

TEST_F(NoteCommandsTest, NotesAreRefusedOutsideTheMainText) {
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    const std::string before = ModelDump(doc);
    // The caret is in the new note now.
    EXPECT_EQ(Insert(1), TPerformResult::Nothing);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(NoteCommandsTest, DeletingTheReferenceTakesTheNoteTextWithIt) {
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1, u"b"), TPerformResult::Done);
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(1, u"a"), TPerformResult::Done);
    const std::string withNote = ModelDump(doc);
    ASSERT_EQ(Delete({1, 5, 0, 0}, {1, 6, 0, 0}), TPerformResult::Done);
    ASSERT_EQ(doc.StoryCounts[1], 1);
    EXPECT_EQ(Text(doc.GetStoryFirstParagraph(1)), "a \x02");
    EXPECT_EQ(Story(), "Alphaa beta gamma.|Delta epsilon.");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), withNote);
}

// A deletion taking several references takes their notes, and its undo gives every note its
// own reference and place back, with numbered marks and with marks of plain text.
TEST_F(NoteCommandsTest, UndoingADeletionOfSeveralReferencesPutsEveryNoteBack) {
    struct Case {
        const char* name;
        uint8_t kind;
        std::u16string marks[3];
        TDocPosition from, to;
        uint8_t middle = 0; // the middle reference's kind, when it differs
    } cases[] = {
        {"numbered, two in one paragraph", 1, {}, {0, 0, 0, 0}, {0, 14, 0, 0}},
        {"plain marks, two in one paragraph", 1, {u"x", u"y", u"z"}, {0, 0, 0, 0}, {0, 14, 0, 0}},
        {"numbered, all three across paragraphs", 1, {}, {0, 3, 0, 0}, {1, 8, 0, 0}},
        {"plain marks, all three", 1, {u"x", u"y", u"z"}, {0, 3, 0, 0}, {1, 8, 0, 0}},
        {"endnotes, the last two", 2, {}, {0, 8, 0, 0}, {1, 8, 0, 0}},
        {"from the first reference to just after the second", 1, {}, {0, 5, 0, 0}, {0, 12, 0, 0}},
        {"plain marks, the references alone", 1, {u"x", u"y", u"z"}, {0, 5, 0, 0}, {0, 12, 0, 0}},
        {"the whole text", 1, {}, {0, 0, 0, 0}, {1, 17, 0, 0}},
        {"the whole text, plain marks", 1, {u"x", u"y", u"z"}, {0, 0, 0, 0}, {1, 17, 0, 0}},
        {"endnotes with plain marks, all three", 2, {u"x", u"y", u"z"}, {0, 0, 0, 0}, {1, 8, 0, 0}},
        // Footnotes and endnotes mixed, numbered in their own stories.
        {"an endnote between footnotes, all three", 1, {}, {0, 3, 0, 0}, {1, 8, 0, 0}, 2},
        {"a footnote between endnotes, the first two", 2, {}, {0, 0, 0, 0}, {0, 14, 0, 0}, 1},
        {"mixed plain marks, the whole text",
         1,
         {u"x", u"y", u"z"},
         {0, 0, 0, 0},
         {1, 17, 0, 0},
         2},
        {"mixed, from inside the first paragraph to the last reference",
         2,
         {},
         {0, 8, 0, 0},
         {1, 8, 0, 0},
         1},
    };
    const std::string plain = ModelDump(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // References after "Alpha", "beta" and "Delta", put in from the last.
        const TDocPosition at[3] = {{0, 5, 0, 0}, {0, 10, 0, 0}, {1, 5, 0, 0}};
        for (int i = 2; i >= 0; --i) {
            doc.SetCaret(at[i].Par, at[i].Offset);
            const uint8_t kind = i == 1 && c.middle ? c.middle : c.kind;
            ASSERT_EQ(Insert(kind, c.marks[i]), TPerformResult::Done);
            Type("note " + std::to_string(i + 1));
        }
        const std::string before = ModelDump(doc);
        ASSERT_EQ(Delete(c.from, c.to), TPerformResult::Done);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "deleted";
        {
            // The first and the last reference selected apart, the middle one kept.
            TPooledFragment two;
            two->SetSingle(0, 4, 0, 7);
            two->Insert(1, {{1, 4, 0, 0}, {1, 7, 0, 0}});
            uint16_t flags = 0;
            ASSERT_EQ(doc.Perform(otDeleteText, {two.get(), nullptr, nullptr, &flags}),
                      TPerformResult::Done);
            EXPECT_EQ(Notes(1).size() + Notes(2).size(), 1u) << "the middle note stays";
            doc.Undo(true);
            EXPECT_EQ(ModelDump(doc), before) << "two ranges";
        }
        // Plain text typed over the range takes the references the same way.
        Select(c.from.Par, c.from.Offset, c.to.Par, c.to.Offset);
        ASSERT_EQ(Type("new"), TPerformResult::Done);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "typed over";
        // And formatted text pasted over it.
        Select(c.from.Par, c.from.Offset, c.to.Par, c.to.Offset);
        TMemory runs;
        runs.AppendString("new");
        int32_t noMarks = 0, noFlags = 0;
        ASSERT_EQ(doc.Perform(otTypeRuns, {&runs, &noMarks, &noFlags}), TPerformResult::Done);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before) << "pasted over";
        while (doc.CanUndo())
            doc.Undo(true);
        ASSERT_EQ(ModelDump(doc), plain);
    }
}

// The page's foot, where the last footnote stood with its separator, is painted again when the
// note goes, though the view scrolls up to the reference meanwhile and the endnotes drawn after
// the text lie between the two.
TEST_F(NoteCommandsTest, DeletingThePagesLastFootnotePaintsItsPlaceAgain) {
    doc.SetCaret(0, 5);
    ASSERT_EQ(Insert(2), TPerformResult::Done); // an endnote, laid out right after the text
    doc.SetCaret(1, 5);
    ASSERT_EQ(Insert(1), TPerformResult::Done);
    TRecordingDocView view{1000, 2000};
    doc.View = &view;
    doc.PaginateAll();
    const TPar& note = *doc.GetParagraph(doc.GetStoryFirstParagraph(1));
    ASSERT_EQ(note.LineCount(), 1);
    const int32_t noteTop = LineOrigin(doc, *note.Lines.front()).Y;
    const int32_t noteBottom = noteTop + note.Lines.front()->PixelHeight();
    // A view that shows the page's foot and, after a short scroll, the reference's line too.
    const int32_t referenceTop = LineOrigin(doc, *doc.GetParagraph(1)->Lines.front()).Y;
    const int32_t height = noteBottom - referenceTop - 30;
    view.Height = height;
    doc.ClientSize[1] = height;
    doc.ArrangePages();
    doc.ScrollTo(0, noteBottom + 5 - height);

    // As the note's context menu deletes it: its reference selected, then deleted.
    view.Log.clear();
    Select(1, 5, 1, 6);
    TCompoundFragment fragments(*doc.Selection);
    const TDocPosition none;
    uint16_t flags = 0;
    ASSERT_EQ(doc.Perform(otDeleteText, {&fragments, &none, &none, &flags}), TPerformResult::Done);
    ASSERT_EQ(doc.StoryCounts[1], 0);
    // The note's rows where the view now shows them (a scroll moves the pixels with it).
    const int32_t top = noteTop - 20 - doc.ScrollPos[1], bottom = noteBottom - doc.ScrollPos[1];
    bool painted = bottom <= 0 || top >= height;
    for (const std::string& entry : view.Log) {
        int32_t left = 0, from = 0, right = 0, to = 0;
        if (entry == "invalidate all" || entry.rfind("present", 0) == 0 ||
            (std::sscanf(entry.c_str(), "invalidate %d,%d,%d,%d", &left, &from, &right, &to) == 4 &&
             from <= std::max(top, 0) && to >= std::min(bottom, height)))
            painted = true;
    }
    EXPECT_TRUE(painted) << "the note's rows " << top << ".." << bottom << " stay stale";
    doc.View = nullptr;
}

} // namespace
} // namespace vel::test
