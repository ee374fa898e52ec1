// Deletions whose ranges reach across a table's cells and rows or from one story into
// another: the document they leave is whole (every cell ends with its mark, every story
// keeps its paragraphs), it lays out to its end, and undo brings back what was there.

#include "engine/readers/rtf/RtfReader.h"
#include "tests/engine/EditFixture.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/TableTestSupport.h"

#include <fstream>
#include <sstream>

namespace vel::test {
namespace {

struct TDeleteCase {
    TDocPosition Start;
    TDocPosition End;
    uint16_t Flags;
};

class DeleteAcrossStructuresTest : public EditTest {
protected:
    void LoadFixture(const std::string& name) {
        std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(LoadRtfFromMemory(doc, text.str()).Ok());
    }
    // Every table paragraph belongs to a row whose cells each end with their mark.
    void ExpectWholeTables() {
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i) {
            const TPar* p = doc.GetParagraph(i);
            if (!p->Format[paInTable]) continue;
            TDocRange row;
            ASSERT_TRUE(doc.GetRowRange(i, row)) << "paragraph " << i;
            ASSERT_TRUE(doc.IsRowEndParagraph(row.End.Par)) << "paragraph " << i;
            const std::string_view text = p->Companion.View();
            if (i == row.End.Par) {
                EXPECT_EQ(text.size(), 1u) << "a row end holds only its mark: " << i;
            } else if (i + 1 == row.End.Par) {
                EXPECT_EQ(text.back(), static_cast<char>(scCellEnd)) << "paragraph " << i;
            }
        }
    }
    // Each story's paragraphs are its own: every note's text lies in the note stories,
    // every reference left has its note.
    void ExpectWholeStories() {
        int32_t total = 0;
        for (int32_t count : doc.StoryCounts)
            total += count;
        ASSERT_EQ(total, doc.ParagraphCount());
        doc.RebuildFieldIndex();
        for (TField* f : doc.FieldIndex.Fields) {
            TDocRange range;
            ASSERT_TRUE(doc.GetFieldRange(f, range));
            const int32_t story = doc.GetStoryOfParagraph(range.Start.Par);
            EXPECT_EQ(doc.GetStoryOfParagraph(range.End.Par), story)
                << "field " << f->Handle() << " from " << range.Start.Par << " to "
                << range.End.Par;
            if (f->Kind == fkNote) {
                EXPECT_EQ(story, f->Endnote ? 2 : 1);
            }
            if (f->Kind == fkNoteReference) {
                EXPECT_EQ(story, 0);
                ASSERT_NE(f->Note, nullptr);
                EXPECT_TRUE(doc.GetFieldRange(f->Note, range));
            }
        }
    }
    // The deletion, then a full layout; a refused one changes nothing.
    TPerformResult DeleteAndLayOut(const TDeleteCase& c) {
        const std::string before = ModelDump(doc);
        const TPerformResult result = Delete(c.Start, c.End, c.Flags);
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete);
        if (result != TPerformResult::Done) {
            EXPECT_TRUE(ModelDump(doc) == before);
        }
        return result;
    }
    // Undo gives back the model as it was, and it lays out again.
    void ExpectUndone(const std::string& before) {
        doc.Undo(true);
        EXPECT_TRUE(ModelDump(doc) == before);
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete);
    }
};

// table-borders.rtf: 0 "Before the table." | 1 a1 | 2 b1 | 3 row end | 4 a2 | 5 b2 |
// 6 row end | 7 "After the table." | 8 the open paragraph.
TEST_F(DeleteAcrossStructuresTest, RangesThatWouldBreakATableRowAreRefused) {
    const TDeleteCase cases[] = {
        {{1, 4, 0, 0}, {2, 3, 0, 0}, 0x1000}, // from past a cell's end to another cell's end
        {{1, 1, 0, 0}, {2, 1, 0, 0}, 0},      // from inside one cell into the next
        {{2, 1, 0, 0}, {4, 1, 0, 0}, 0},      // through a row end into the next row
        {{3, 0, 0, 0}, {4, 1, 0, 0}, 0},      // a row end joined to the next row's cell
        {{0, 0, 0, 0}, {2, 1, 0, 0}, 0},      // from before the table into its second cell
        {{5, 1, 0, 0}, {7, 3, 0, 0}, 0},      // from a cell out of the table
    };
    LoadFixture("libreoffice/table-borders.rtf");
    ASSERT_EQ(doc.StoryCounts[0], 9);
    for (const TDeleteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start.Par << ":" << c.Start.Offset << " to "
                                        << c.End.Par << ":" << c.End.Offset);
        EXPECT_EQ(DeleteAndLayOut(c), TPerformResult::Nothing);
    }
}

TEST_F(DeleteAcrossStructuresTest, WholeRowsAndTablesStillGo) {
    struct TRowCase {
        TDeleteCase Range;
        size_t RowsLeft;
        std::string Text;
    };
    const TRowCase cases[] = {
        {{{1, 0, 0, 0}, {4, 0, 0, 0}, 0}, 1, "Before the table.|a2^|b2^|^|After the table.|"},
        {{{0, 6, 0, 0}, {7, 6, 0, 0}, 0}, 0, "Beforethe table.|"},
        {{{1, 1, 0, 0}, {1, 2, 0, 0}, 0},
         2,
         "Before the table.|a^|b1^|^|a2^|b2^|^|After the table.|"},
    };
    LoadFixture("libreoffice/table-borders.rtf");
    const std::string before = ModelDump(doc);
    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DeleteAndLayOut(c.Range), TPerformResult::Done);
        ExpectWholeTables();
        EXPECT_EQ(doc.Rows.size(), c.RowsLeft);
        EXPECT_EQ(Story(), c.Text);
        ExpectUndone(before);
    }
}

// The flow of a table that is already damaged (a row end sharing a paragraph with a cell:
// a row with no cell at all) ends and goes on to the text after the table.
// tables.rtf: the first table's row 0 (paragraphs 1-5) begins a vertical merge that rows 1
// (6-10) and 2 (11-15) continue. Whole rows deleted or typed over from inside the table
// leave the merge beginning in the first row that is left.
TEST_F(DeleteAcrossStructuresTest, RowsTakenFromATableLeaveItsMergesWhole) {
    LoadFixture("rtf/tables.rtf");
    doc.SetFlag(flHidden, false);
    ASSERT_EQ(CheckTableInvariants(doc), "");
    const std::string before = ModelDump(doc);
    struct TCase {
        TDocPosition Start, End;
        bool Typed;
    };
    const TCase cases[] = {
        {{1, 0, 0, 0}, {6, 0, 0, 0}, false},  // the row where the merge begins
        {{1, 0, 0, 0}, {10, 1, 0, 0}, true},  // it and the next, typed over
        {{6, 0, 0, 0}, {11, 0, 0, 0}, false}, // a row the merge runs through
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Start.Par) + "-" + std::to_string(c.End.Par));
        if (c.Typed) {
            Select(c.Start.Par, c.Start.Offset, c.End.Par, c.End.Offset);
            ASSERT_EQ(Type("x"), TPerformResult::Done);
        } else {
            ASSERT_EQ(Delete(c.Start, c.End), TPerformResult::Done);
        }
        EXPECT_EQ(CheckTableInvariants(doc), "");
        ExpectUndone(before);
    }
}

TEST_F(DeleteAcrossStructuresTest, ATableWithACelllessRowIsLaidOutToTheEnd) {
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/libreoffice/table-borders.rtf",
                     std::ios::binary);
    std::ostringstream rtf;
    rtf << in.rdbuf();
    for (const int32_t cell : {1, 4}) {
        SCOPED_TRACE(cell == 1 ? "first row" : "second row");
        TDoc damaged(true);
        ASSERT_TRUE(LoadRtfFromMemory(damaged, rtf.str()).Ok());
        // The row's first cell takes its row's end record: the row has one paragraph, no cell.
        TTableRow* row = damaged.GetTableRow(cell + 2);
        ASSERT_NE(row, nullptr);
        for (int32_t gone : {cell + 2, cell + 1}) {
            TPar::Recycle(damaged.Paragraphs[static_cast<size_t>(gone)]);
            damaged.Paragraphs.erase(damaged.Paragraphs.begin() + gone);
            --damaged.StoryCounts[0];
        }
        TPar& joined = *damaged.GetParagraph(cell);
        joined.RunBuffer =
            In(Times()).Text("x").Rec(ccRowEnd, static_cast<int32_t>(row->Handle())).Memory();
        joined.RebuildCompanion();
        for (int32_t i = 0; i < damaged.ParagraphCount(); ++i)
            damaged.GetParagraph(i)->Index = i;
        damaged.SetFlag(flSectionRangesStale, true);
        damaged.ClearTableCache();
        damaged.PaginateAll();
        EXPECT_TRUE(damaged.Pagination.Complete);
        EXPECT_TRUE(damaged.GetParagraph(5)->IsLaidOut()); // "After the table."
    }
}

// 120 paragraphs of main text, a footnote on every tenth and an endnote on every fifteenth:
// 0..120 main text, 121..132 footnotes, 133..140 endnotes.
void BuildNotesDocument(TDoc& doc) {
    DocBuilder b(doc);
    const int32_t times = b.Font("Times New Roman");
    for (int32_t i = 0; i < 120; ++i) {
        RunBuilder run;
        run.Attr(cfFont, times)
            .Text("Paragraph " + std::to_string(i) +
                  " of the main text, long enough to fill a line or two of the page");
        for (const bool endnote : {false, true}) {
            if (i % (endnote ? 15 : 10) != 0) continue;
            TField* reference = b.Note("The " + std::string(endnote ? "endnote" : "footnote") +
                                           " of paragraph " + std::to_string(i) + ".",
                                       endnote);
            run.Start(reference->Handle())
                .Attr(cfVertPos, 1)
                .Special(scNoteNumber)
                .Attr(cfVertPos, 0)
                .End(reference->Handle());
        }
        b.Add(run.Text(".").ParMark());
    }
    b.Finish();
    for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
        doc.GetParagraph(i)->Index = i;
}

TEST_F(DeleteAcrossStructuresTest, ARangeAcrossStoriesStopsAtTheEndOfItsFirstStory) {
    struct TStoryCase {
        TDeleteCase Range;
        std::array<int32_t, 3> Counts; // paragraphs left in the main text and note stories
    };
    const TStoryCase cases[] = {
        // Paragraphs 2..119 go with the notes they refer to; the open paragraph stays.
        {{{2, 60, 0, 0}, {120, 0, 0, 0}, 0xA0}, {3, 1, 1}},
        {{{2, 60, 0, 0}, {129, 0, 0, 0}, 0xA0}, {3, 1, 1}},
        {{{129, 0, 0, 0}, {2, 60, 0, 0}, 0xA0}, {3, 1, 1}},
        {{{120, 6, 0, 0}, {135, 29, 0, 0}, 0x1000}, {121, 12, 8}},
        {{{119, 5, 0, 0}, {200, 0, 0, 0}, 0}, {120, 12, 8}},
        // From a note on into the notes after it or the endnotes: the rest of that note only.
        {{{125, 4, 0, 0}, {136, 3, 0, 0}, 0}, {121, 12, 8}},
        {{{130, 4, 0, 0}, {137, 0, 0, 0}, 0x0080}, {121, 12, 8}},
        {{{134, 4, 0, 0}, {136, 3, 0, 0}, 0}, {121, 12, 8}},
    };
    for (const TStoryCase& c : cases) {
        const TDeleteCase& r = c.Range;
        SCOPED_TRACE(testing::Message() << r.Start.Par << ":" << r.Start.Offset << " to "
                                        << r.End.Par << ":" << r.End.Offset);
        doc.ClearUndoHistory();
        doc.Fields.clear();
        BuildNotesDocument(doc);
        ASSERT_EQ(doc.StoryCounts[0], 121);
        ASSERT_EQ(doc.StoryCounts[1], 12);
        ASSERT_EQ(doc.StoryCounts[2], 8);
        DeleteAndLayOut(r);
        ExpectWholeStories();
        EXPECT_EQ(doc.StoryCounts[0], c.Counts[0]);
        EXPECT_EQ(doc.StoryCounts[1], c.Counts[1]);
        EXPECT_EQ(doc.StoryCounts[2], c.Counts[2]);
    }
}

} // namespace
} // namespace vel::test
