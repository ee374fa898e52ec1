// Pagination of small documents: sections that start pages, balanced columns, headers,
// the re-layout of one paragraph, draft chunks, and models that must still end.

#include "core/StepProgress.h"
#include "engine/layout/DocView.h"
#include "engine/model/ObjectPool.h"
#include "tests/engine/PageFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vel;

namespace {

class Pagination : public test::PageTest {
public:
    // The first region of a page and its columns' line counts.
    static std::vector<int32_t> ColumnLines(const TBox& region) {
        std::vector<int32_t> lines;
        for (const TBox* column : region.Children)
            lines.push_back(column->CountLines(1 << akMain));
        return lines;
    }
    static std::vector<const TBox*> Regions(const TPage& page) {
        std::vector<const TBox*> regions;
        for (const TBox* child : page.Children)
            if (child->Flags & bfRegion) regions.push_back(child);
        return regions;
    }
};

} // namespace

TEST_F(Pagination, PlainParagraphsFillPagesInOrder) {
    for (int i = 0; i < 5; ++i)
        Para(4);
    doc.PaginateAll();
    EXPECT_TRUE(doc.Pagination.Complete);
    EXPECT_EQ(doc.Pagination.FinalPageCount, 2);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-3 1:0-3 2:0-1", "2:2-3 3:0-3 4:0-3"}));
}

TEST_F(Pagination, EvenAndOddSectionBreaksLeaveABlankPage) {
    const struct {
        const char* Name;
        int32_t LinesBefore; // a full page first when 10
        int32_t Break;
        std::vector<std::string> Pages;
    } cases[] = {
        {"even break on page 1: the next section starts on page 2", 0, 2, {"0:0-0", "1:0-0"}},
        {"even break on page 2: page 3 stays blank", 10, 2, {"0:0-9", "1:0-0", "", "2:0-0"}},
        {"odd break on page 1: page 2 stays blank", 0, 3, {"0:0-0", "", "1:0-0"}},
        {"odd break on page 2: the next section starts on page 3",
         10,
         3,
         {"0:0-9", "1:0-0", "2:0-0"}},
        {"next-page break", 0, 1, {"0:0-0", "1:0-0"}},
    };
    for (const auto& c : cases) {
        if (c.LinesBefore) Para(c.LinesBefore);
        HeaderFooter(doc.Sections.front().get(), hfOddHeader, 1);
        EndSection(1, c.Break);
        Para(1);
        FinishNotes();
        doc.PaginateAll();
        EXPECT_EQ(Pages(), c.Pages) << c.Name;
        // A blank page shows no header either.
        for (const TPage* page : doc.Pages)
            EXPECT_EQ(page->Children.empty(), page->CountLines(1 << akMain) == 0) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Pagination, ColumnsBeforeAContinuousBreakAreBalanced) {
    TPageSetup& setup = doc.Sections.front()->PageSetup;
    setup[psWidth] = 2 * kTextWidth + 720 + 2 * kMargin; // two columns of one word
    doc.UpdatePixelMetrics();
    // Seven lines (the break mark shares the last) in two columns, then a section of one
    // column, where two words share a line.
    EndSection(7, 0, 2);
    Para(2);
    doc.PaginateAll();
    ASSERT_EQ(doc.Pages.size(), 1u);
    const auto regions = Regions(*doc.Pages.front());
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(ColumnLines(*regions[0]), (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(regions[0]->Children[0]->HeightTwips(), regions[0]->Children[1]->HeightTwips());
    EXPECT_EQ(regions[1]->Bounds.Top, regions[0]->Bounds.Bottom);
    EXPECT_EQ(ColumnLines(*regions[1]), (std::vector<int32_t>{1}));
    // Without the continuous break the first column fills first and the section ends there.
    TearDown();
    SetUp();
    doc.Sections.front()->PageSetup[psWidth] = 2 * kTextWidth + 720 + 2 * kMargin;
    doc.UpdatePixelMetrics();
    EndSection(7, 1, 2);
    doc.PaginateAll();
    EXPECT_EQ(ColumnLines(*Regions(*doc.Pages.front())[0]), (std::vector<int32_t>{7}));
}

TEST_F(Pagination, FootnotesAtThePageFootEndTheSectionsPage) {
    // A continuous break after a section whose footnote shows at the page foot: the next
    // section starts on a new page, so that the note stays below the section's text.
    ParaWithFootnote(1);
    EndSection(1, 0);
    Para(1);
    FinishNotes();
    doc.PaginateAll();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-0 1:0-0", "2:0-0"}));
    EXPECT_EQ(Pages(1 << akFootnotes), (std::vector<std::string>{"3:0-0", ""}));
    EXPECT_TRUE(doc.Sections.front()->NewPageAfterBreak);

    // Notes placed beneath the text do not part the sections.
    TearDown();
    SetUp();
    doc.Sections.front()->Footnotes.Position = 2;
    ParaWithFootnote(1);
    EndSection(1, 0);
    Para(1);
    FinishNotes();
    doc.PaginateAll();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-0 1:0-0 2:0-0"}));
}

TEST_F(Pagination, EndnotesGoWhereTheirSectionSays) {
    const struct {
        const char* Name;
        int32_t Position; // 0 at the end of each section, 3 at the end of the document
        std::vector<std::string> Endnotes;
    } cases[] = {
        {"at the end of the section", 0, {"4:0-1", ""}},
        {"at the end of the document", 3, {"", "4:0-1"}},
    };
    for (const auto& c : cases) {
        for (const auto& s : doc.Sections)
            s->Endnotes.Position = c.Position;
        ParaWithFootnote(2, true);
        EndSection(1, 1);
        doc.Sections.back()->Endnotes.Position = c.Position;
        Para(1);
        Para(1);
        FinishNotes();
        doc.PaginateAll();
        EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-0 1:0-0", "2:0-0 3:0-0"})) << c.Name;
        EXPECT_EQ(Pages(1 << akEndnotes), c.Endnotes) << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Pagination, HeadersPushTheBodyDown) {
    const int32_t line = LineTwips();
    const TPageSetup& setup = doc.Sections.front()->PageSetup;
    // A header of four lines from 720 twips reaches below the 1440-twip top margin.
    HeaderFooter(doc.Sections.front().get(), hfOddHeader, 4);
    for (int i = 0; i < 4; ++i)
        Para(5);
    FinishNotes();
    doc.PaginateAll();
    const TPage& first = *doc.Pages.front();
    ASSERT_TRUE(first.HeaderBox);
    EXPECT_EQ(first.HeaderBox->Bounds.Top, 720);
    EXPECT_EQ(first.HeaderBox->Bounds.Bottom, 720 + 4 * line);
    EXPECT_EQ(Regions(first)[0]->Bounds.Top, 720 + 4 * line);
    const int32_t room = setup[psHeight] - kMargin - (720 + 4 * line);
    EXPECT_EQ(first.CountLines(1 << akMain), room / line);
    EXPECT_TRUE(first.HeaderBox->Children.empty()) << "laid out again when painted";

    // A header of one line leaves the body at the top margin.
    TearDown();
    SetUp();
    HeaderFooter(doc.Sections.front().get(), hfOddHeader, 1);
    Para(5);
    FinishNotes();
    doc.PaginateAll();
    EXPECT_EQ(Regions(*doc.Pages.front())[0]->Bounds.Top, kMargin);
    EXPECT_EQ(doc.Pages.front()->CountLines(1 << akMain), 5);
}

TEST_F(Pagination, EvenPagesAndFirstPagesTakeTheirOwnHeaders) {
    TSection* section = doc.Sections.front().get();
    section->PageSetup.SetFlagByte(1, true); // different odd and even pages
    section->PageSetup.SetFlagByte(2, true); // different first page
    TField* first = HeaderFooter(section, hfFirstHeader, 1);
    TField* odd = HeaderFooter(section, hfOddHeader, 1);
    TField* even = HeaderFooter(section, hfEvenHeader, 1);
    for (int i = 0; i < 4; ++i)
        Para(10);
    FinishNotes();
    doc.PaginateAll();
    ASSERT_EQ(doc.Pages.size(), 4u);
    const std::vector<TField*> expected{first, even, odd, even};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(doc.Pages[i]->HeaderObject, expected[i]) << "page " << i + 1;
}

TEST_F(Pagination, RelayoutParagraphReusesTheLinesPlacesWhenTheyStayTheSame) {
    for (int i = 0; i < 3; ++i)
        Para(4);
    doc.PaginateAll();
    const std::vector<TPage*> pages = doc.Pages;
    TPar* p = doc.GetParagraph(1);
    TBox* box = p->Lines.front()->Box;
    const int32_t top = p->Lines[2]->Top;

    // One letter for another: same widths, same lines.
    p->RunBuffer.Bytes()[p->RunBuffer.Size - 10] = 'u';
    p->RebuildCompanion();
    doc.RelayoutParagraph(1);
    EXPECT_EQ(doc.PostActions.FirstPageToLayOut, UNDEFINED_VALUE) << "no pagination";
    EXPECT_EQ(doc.Pages, pages);
    EXPECT_EQ(p->Lines.front()->Box, box);
    EXPECT_EQ(p->Lines[2]->Top, top);
    EXPECT_EQ(box->Lines[static_cast<size_t>(p->Lines[2]->BoxIndex)], p->Lines[2]);
    EXPECT_EQ(doc.PostActions.RepaintRange.Start.Par, 1);
    EXPECT_EQ(doc.PostActions.RepaintRange.End.Offset, p->CharCount());

    // One more word adds a line: pagination restarts from the page before the paragraph's.
    doc.PostActions.Reset();
    p->RunBuffer.Insert("nnnn ", 8, 5);
    p->RebuildCompanion();
    doc.RelayoutParagraph(1);
    EXPECT_EQ(doc.PostActions.FirstPageToLayOut, 0);
    EXPECT_FALSE(p->IsLaidOut());
    doc.Paginate(doc.PostActions.FirstPageToLayOut, INT32_MAX);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-3 1:0-4 2:0-0", "2:1-3"}));
}

TEST_F(Pagination, DraftChunksShrinkWhenTheyTakeTooLong) {
    doc.ViewMode = 1;
    for (int i = 0; i < 20; ++i)
        Para(10);
    int64_t now = 0;
    int64_t step = 30;
    doc.Pagination.Clock = [&] { return now += step; };
    doc.Paginate(0, 0);
    EXPECT_EQ(doc.ChunkHeight, 126720 - 15840) << "a chunk of 30 ms";
    EXPECT_EQ(doc.Pages.front()->HeightTwips(), 126720);
    step = 10;
    doc.Paginate(0, 0);
    EXPECT_EQ(doc.ChunkHeight, 126720 - 15840) << "a chunk of 10 ms";
    EXPECT_EQ(doc.Pages.front()->HeightTwips(), 126720 - 15840);
    // Chunks hold one column of text with no page breaks between.
    doc.PaginateAll();
    int32_t lines = 0;
    for (const TPage* page : doc.Pages)
        lines += page->CountLines(1 << akMain);
    EXPECT_EQ(lines, 200);
}

TEST_F(Pagination, LineFormatsGoWithTheLayout) {
    for (int i = 0; i < 3; ++i)
        Para(4);
    doc.PaginateAll();
    EXPECT_FALSE(doc.LineFormats.Formats.empty());
    doc.FreeLayout();
    EXPECT_TRUE(doc.LineFormats.Formats.empty());
    EXPECT_TRUE(doc.Pages.empty());
    for (const TPar* p : doc.Paragraphs)
        EXPECT_FALSE(p->IsLaidOut());
    // Laid out again, the table fills again.
    doc.PaginateAll();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"0:0-3 1:0-3 2:0-1", "2:2-3"}));
}

TEST_F(Pagination, EveryModelEnds) {
    const struct {
        const char* Name;
        std::function<void(Pagination&)> Build;
    } cases[] = {
        {"an exact row height taller than a page",
         [](Pagination& t) {
             t.Row({3})->Format.RowHeight = -100000;
             t.Para(1);
         }},
        {"a keep-with-next chain longer than a page",
         [](Pagination& t) {
             for (int i = 0; i < 4; ++i)
                 t.Para(8, With({{paKeepWithNext, 1}}));
             t.Para(1);
         }},
        {"a footnote taller than its page",
         [](Pagination& t) {
             t.Para(3);
             t.ParaWithFootnote(45);
             t.Para(3);
             t.FinishNotes();
         }},
        {"64 columns",
         [](Pagination& t) {
             t.Doc().Sections.front()->Format[sfColumnCount] = 64;
             for (int i = 0; i < 5; ++i)
                 t.Para(6);
         }},
        {"a row whose cells all continue merges",
         [](Pagination& t) {
             TTableRow* first = t.Row({2, 2});
             TTableRow* second = t.Row({1, 1});
             for (int c = 0; c < 2; ++c) {
                 first->Format.Cells[static_cast<size_t>(c)].MergeFirst = 1;
                 first->Format.Cells[static_cast<size_t>(c)].Merged = 1;
                 second->Format.Cells[static_cast<size_t>(c)].Merged = 1;
             }
             t.Para(1);
         }},
        {"paragraphs without characters, the last one too",
         [](Pagination& t) {
             t.Para(3);
             t.Doc().InsertParagraph(-1)->Index = t.Doc().ParagraphCount() - 1;
             t.Para(12);
             t.Doc().InsertParagraph(-1)->Index = t.Doc().ParagraphCount() - 1;
         }},
        {"a header that takes the whole page",
         [](Pagination& t) {
             t.HeaderFooter(t.Doc().Sections.front().get(), hfOddHeader, 60);
             t.Doc().Sections.front()->PageSetup[psHeaderDistance] = 0;
             t.Para(12);
             t.FinishNotes();
         }},
    };
    for (const auto& c : cases) {
        c.Build(*this);
        doc.PaginateAll();
        EXPECT_TRUE(doc.Pagination.Complete) << c.Name;
        EXPECT_GT(doc.Pages.size(), 0u) << c.Name;
        EXPECT_LT(doc.Pages.size(), 100u) << c.Name;
        // Every paragraph of the main text has its lines, and every line is placed.
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
            EXPECT_FALSE(doc.GetParagraph(i)->Lines.empty()) << c.Name << ": paragraph " << i;
            for (const TLine* line : doc.GetParagraph(i)->Lines)
                EXPECT_TRUE(line->Box) << c.Name << ": paragraph " << i;
        }
        EXPECT_GT(doc.Pages.back()->CountLines(0x07), 0) << c.Name << ": no blank page at the end";
        TearDown();
        SetUp();
    }
}

TEST_F(Pagination, LocatingAPositionPaginatesOnlyAsFarAsItNeeds) {
    for (int i = 0; i < 40; ++i)
        Para(10); // a page each
    TDocPosition position{12, 7, 0, 0};
    doc.LocatePosition(position, false);
    EXPECT_EQ(position.Page, 12);
    EXPECT_EQ(position.Line, 1);
    EXPECT_FALSE(doc.Pagination.Complete);
    EXPECT_LT(doc.Pages.size(), 20u) << "pages 1, 2, 4, 8 ... more at a time";
    doc.EnsureParagraphLaidOut(39);
    EXPECT_TRUE(doc.GetParagraph(39)->Lines.back()->Box);
    EXPECT_EQ(doc.Pages.size(), 40u);
}

TEST_F(Pagination, RequestRelayoutStartsBeforeThePageOfTheChange) {
    const struct {
        const char* Name;
        std::function<void(Pagination&)> Build;
        int32_t Paragraph; // the one changed
        int32_t Page;      // where pagination restarts
    } cases[] = {
        {"one page back",
         [](Pagination& t) {
             for (int i = 0; i < 4; ++i)
                 t.Para(10);
         },
         2, 1},
        {"never before the first page", [](Pagination& t) { t.Para(10); }, 0, 0},
        {"back over paragraphs that keep with it",
         [](Pagination& t) {
             t.Para(10);
             t.Para(9, With({{paKeepWithNext, 1}}));
             t.Para(10);
         },
         2, 0},
        {"back over a page whose notes go on",
         [](Pagination& t) {
             t.Para(9);
             t.ParaWithFootnote(14); // its note fills page 2 and goes on to page 3
             t.Para(10);
             t.Para(10);
             t.FinishNotes();
         },
         3, 1},
    };
    for (const auto& c : cases) {
        c.Build(*this);
        doc.PaginateAll();
        doc.PostActions.Reset();
        doc.RequestRelayout(c.Paragraph);
        EXPECT_EQ(doc.PostActions.FirstPageToLayOut, c.Page) << c.Name;
        // A later request never moves the start forward.
        doc.RequestRelayout(doc.StoryCounts[0] - 1);
        EXPECT_EQ(doc.PostActions.FirstPageToLayOut, c.Page) << c.Name;
        TearDown();
        SetUp();
    }
    // Nothing is recorded for a paragraph that is not laid out, nor while header and footer
    // fields are being updated.
    Para(3);
    doc.RequestRelayout(0);
    EXPECT_EQ(doc.PostActions.FirstPageToLayOut, UNDEFINED_VALUE);
    doc.PaginateAll();
    doc.PushFlagOn(flHeaderFooterFields);
    doc.RequestRelayout(0);
    doc.PopFlag();
    EXPECT_EQ(doc.PostActions.FirstPageToLayOut, UNDEFINED_VALUE);
}

TEST_F(Pagination, DraftViewsPlaceNotesAndTablesInChunks) {
    doc.ViewMode = 1;
    doc.Sections.front()->PageSetup[psWidth] = 2 * kTextWidth + 2 * kMargin;
    doc.UpdatePixelMetrics();
    Para(3);
    ParaWithFootnote(2);
    TTableRow* row = Row({2, 1});
    row->Format.Cells[1].Merged = row->Format.Cells[1].MergeFirst = 1;
    Row({1, 1})->Format.Cells[1].Merged = 1;
    Para(2);
    FinishNotes();
    doc.PaginateAll();
    EXPECT_TRUE(doc.Pagination.Complete);
    for (int32_t i = 0; i < doc.StoryCounts[0] + doc.StoryCounts[1]; ++i)
        for (const TLine* line : doc.GetParagraph(i)->Lines)
            EXPECT_TRUE(line->Box) << "paragraph " << i;
    // The text in one chunk, the whole footnote story after it.
    EXPECT_EQ(Pages(), (std::vector<std::string>{
                           "0:0-1 1:0-0 2:0-1 3:0-0 4:0-0 5:0-0 6:0-0 7:0-0 8:0-0", ""}));
    EXPECT_EQ(Pages(1 << akFootnotes), (std::vector<std::string>{"", "9:0-0"}));
}

TEST_F(Pagination, AnEditKeepsThePagesWhereTheBreaksMeetAgain) {
    // Eight pages, each a paragraph that starts a new page: a line more on page 1 moves no
    // page break after it.
    const struct {
        const char* Name;
        bool OtherChange; // a paragraph on page 6 lost its lines as well
    } cases[] = {{"one paragraph changed: the later pages stay", false},
                 {"a change further on: the later pages are laid out again", true}};
    for (const auto& c : cases) {
        for (int i = 0; i < 8; ++i)
            Para(4, With({{paPageBreakBefore, i > 0 ? 1 : 0}}));
        doc.PaginateAll();
        ASSERT_EQ(doc.Pages.size(), 8u) << c.Name;
        const std::vector<TPage*> before = doc.Pages;
        if (c.OtherChange) doc.GetParagraph(5)->RebuildLines(false, 0);

        TPar* p = doc.GetParagraph(0);
        doc.PostActions.Reset();
        p->RunBuffer.Insert("nnnn ", 8, 5);
        p->RebuildCompanion();
        doc.RelayoutParagraph(0);
        ASSERT_EQ(doc.PostActions.FirstPageToLayOut, 0) << c.Name;
        doc.Paginate(0, 1);
        if (c.OtherChange) {
            EXPECT_FALSE(doc.Pagination.Complete) << c.Name;
            doc.PaginateAll();
            EXPECT_TRUE(doc.GetParagraph(5)->IsLaidOut()) << c.Name;
        } else {
            EXPECT_TRUE(doc.Pagination.Complete) << c.Name;
            ASSERT_EQ(doc.Pages.size(), 8u) << c.Name;
            for (size_t i = 2; i < 8; ++i)
                EXPECT_EQ(doc.Pages[i], before[i]) << c.Name << ": page " << i + 1;
        }
        const std::vector<std::string> kept = Pages();
        doc.InvalidateAllLines();
        doc.ClearPages();
        doc.Pagination.Complete = false;
        doc.PaginateAll();
        EXPECT_EQ(kept, Pages()) << c.Name << ": as laid out from scratch";
        EXPECT_EQ(kept.front(), "0:0-4") << c.Name;
        TearDown();
        SetUp();
    }
}

TEST_F(Pagination, PagesGivenBackAfterAnEditKeepTheirBoxesAndTheirLinesReadAsNotPlaced) {
    // A line more on page 1 moves every later page break: the later pages go back whole.
    for (int i = 0; i < 12; ++i)
        Para(4);
    doc.PaginateAll();
    const std::vector<std::string> before = Pages();
    ASSERT_GE(before.size(), 4u);
    TPar* last = doc.GetParagraph(11);
    TBox* lastBox = last->Lines.back()->Box;
    ASSERT_NE(lastBox, nullptr);

    TPar* p = doc.GetParagraph(0);
    doc.PostActions.Reset();
    p->RunBuffer.Insert("nnnn nnnn nnnn nnnn nnnn nnnn ", 8, 30);
    p->RebuildCompanion();
    doc.RelayoutParagraph(0);
    ASSERT_EQ(doc.PostActions.FirstPageToLayOut, 0);
    doc.Paginate(0, 0);
    ASSERT_FALSE(doc.Pagination.Complete);
    EXPECT_FALSE(last->IsLaidOut());
    EXPECT_EQ(last->Lines.back()->Box, nullptr);
    EXPECT_EQ(last->Lines.back()->Box.Raw(), lastBox) << "the page went back untouched";
    EXPECT_EQ(lastBox->Lines.back(), last->Lines.back());

    doc.PaginateAll();
    EXPECT_TRUE(doc.SparePages.empty()) << "every page built took one given back";
    const std::vector<std::string> again = Pages();
    EXPECT_NE(again, before);
    doc.InvalidateAllLines();
    doc.ClearPages();
    doc.Pagination.Complete = false;
    doc.PaginateAll();
    EXPECT_EQ(again, Pages()) << "as laid out from scratch";
}

TEST_F(Pagination, AContinuousBreakTypedIntoAParagraphKeepsTheNextSectionOnThePage) {
    // Typed in the middle of a paragraph of a one-page document, before and after its first
    // layout: the text after the break goes on below it, never on a page of its own.
    for (const bool laidOutFirst : {false, true}) {
        Para(2);
        Para(4);
        Para(2);
        if (laidOutFirst) doc.PaginateAll();
        TMemory text;
        text.AppendString(std::string_view("\x0c\0\0", 3));
        doc.InsertPlainText(text, {1, 10, 0, 0}, 0);
        doc.UpdateSectionRanges();
        ASSERT_EQ(doc.Sections.size(), 2u) << laidOutFirst;
        doc.Paginate(0, INT32_MAX);
        EXPECT_TRUE(doc.Pagination.Complete) << laidOutFirst;
        EXPECT_EQ(doc.Pages.size(), 1u) << laidOutFirst;
        EXPECT_EQ(doc.Pages.front()->CountLines(1 << akMain), 8) << laidOutFirst;
        TearDown();
        SetUp();
    }
}

TEST_F(Pagination, PagesOfARunOfContinuousSectionsTakeTheRunsFirstSection) {
    // Two runs of continuous sections, four lines each (ten lines a page), the first ended
    // by a next-page break; the second run's pages hold five lines.
    for (int i = 0; i < 6; ++i)
        EndSection(4, 0);
    EndSection(4, 1);
    TSection* second = doc.Sections.back().get();
    PageOfLines(second, 5);
    for (int i = 0; i < 4; ++i)
        EndSection(4, 0);
    Para(4);
    doc.PaginateAll();
    ASSERT_TRUE(doc.Pagination.Complete);
    ASSERT_EQ(doc.Pages.size(), 7u); // 28 lines on three pages, then 20 on four
    for (const TPage* page : doc.Pages)
        EXPECT_EQ(page->Section, page->PageIndex < 3 ? doc.Sections.front().get() : second)
            << "page " << page->PageIndex;
}

TEST_F(Pagination, AParagraphIsBrokenAgainForEveryColumnWidthItFlowsInto) {
    // Two columns of their own widths: one word a line in the first, two in the second. The
    // paragraph's lines, broken for one column, are broken again where the next differs, and
    // again when it comes back to the narrow one on the next page; then again where the
    // columns, grown to hold 12 lines, start at other lines.
    TSection& section = *doc.Sections.front();
    const TPar* p = Para(60);
    for (const int32_t linesPerColumn : {10, 12}) {
        SCOPED_TRACE(std::to_string(linesPerColumn) + " lines a column");
        PageOfLines(&section, linesPerColumn);
        section.PageSetup[psWidth] = 2 * kMargin + kTextWidth + 360 + 2 * kTextWidth;
        section.Format[sfColumnCount] = 2;
        section.Format[sfEqualColumns] = 0;
        section.Format.Column(0, clWidth) = kTextWidth;
        section.Format.Column(0, clGap) = 360;
        section.Format.Column(1, clWidth) = 2 * kTextWidth;
        doc.SetFlag(flFitColumnWidths, true);
        doc.UpdatePixelMetrics();
        // The lines stay as the first pagination broke them.
        doc.ClearPages();
        doc.Pagination.Complete = false;
        doc.PaginateAll();
        ASSERT_EQ(doc.Pages.size(), 2u);
        int32_t words = 0;
        for (const TLine* line : p->Lines) {
            const TBox* column = line->Box ? line->Box->FindColumn() : nullptr;
            ASSERT_NE(column, nullptr) << "line " << line->Index;
            const int32_t inLine = (line->CharCount + 1) / 5; // "nnnn " or, last, "nnnn" + mark
            EXPECT_EQ(inLine, column->ColumnIndex == 0 ? 1 : 2)
                << "line " << line->Index << " in column " << column->ColumnIndex;
            words += inLine;
        }
        EXPECT_EQ(words, 60);
    }
}

TEST_F(Pagination, AContinuousBreakToOtherColumnsGoesOnOnThePage) {
    // Per paragraph, "page.column" of its first line (column -1 in a section of one column).
    const auto where = [&] {
        std::vector<std::string> out(static_cast<size_t>(doc.StoryCounts[0]), "-");
        for (const TPage* page : doc.Pages)
            for (const TLine* line : page->CollectLines(1 << akMain)) {
                std::string& at = out[static_cast<size_t>(line->Paragraph->Index)];
                if (at != "-") continue;
                const TBox* box = line->Box;
                while (box && !(box->Flags & bfColumn))
                    box = box->Parent;
                at = std::to_string(page->PageIndex) + "." +
                     std::to_string(box ? box->ColumnIndex : -9);
            }
        return out;
    };
    const TParFormat breakBefore = With({{paPageBreakBefore, 1}});
    const struct {
        const char* Name;
        int32_t Before, After; // the columns of the sections before and after the break
        bool ColumnBreak;      // the second paragraph after the break ends with a column break
        bool PageBreakBefore;  // the third paragraph after it starts a page
        std::vector<std::string> Where;
        int32_t Notes = 0; // footnotes, set beneath the text, on the first paragraph's line
    } cases[] = {
        {"one column, then two", 1, 2, false, false, {"0.-1", "0.-1", "0.0", "0.0", "0.0"}},
        {"two columns, then one", 2, 1, false, false, {"0.0", "0.1", "0.-1", "0.-1", "0.-1"}},
        {"two columns, then three", 2, 3, false, false, {"0.0", "0.1", "0.0", "0.0", "0.0"}},
        {"a column break moves on to the next column",
         1,
         2,
         true,
         false,
         {"0.-1", "0.-1", "0.0", "0.0", "0.1"}},
        {"a page break before starts the next page",
         1,
         2,
         false,
         true,
         {"0.-1", "0.-1", "0.0", "0.0", "1.0"}},
        {"two footnotes on one line leave the page room for the rest",
         1,
         2,
         true,
         false,
         {"0.-1", "0.-1", "0.0", "0.0", "0.1"},
         2},
    };
    for (const auto& c : cases) {
        // Room for three columns of one-word lines.
        doc.Sections.front()->PageSetup[psWidth] = 3 * kTextWidth + 2 * 720 + 2 * kMargin;
        doc.UpdatePixelMetrics();
        doc.Sections.front()->Footnotes.Position = 2;
        if (c.Notes)
            ParaWithFootnote(1, false, c.Notes);
        else
            Para(3);
        EndSection(3, 0, c.Before)->Format[sfColumnGap] = 720;
        doc.Sections.back()->Format[sfColumnCount] = c.After;
        doc.Sections.back()->Format[sfColumnGap] = 720;
        Para(2);
        if (c.ColumnBreak)
            Add(Words(1).Special(scColumnBreak).ParMark());
        else
            Para(2);
        Para(2, c.PageBreakBefore ? breakBefore : DefaultParFormat);
        FinishNotes();
        doc.PaginateAll();
        EXPECT_EQ(where(), c.Where) << c.Name;
        TearDown();
        SetUp();
    }
}

// The long parts of a step that a user may stop (a batch conversion's huge file) report how
// far they are, so that Esc is answered while they run; a huge document goes a slice at a
// time.
namespace {

using vel::test::PageTest;

class LongStep : public PageTest {
protected:
    static void AddParagraphs(TDoc& document, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            AddTo(document, In(Times()).Text("nnnn").ParMark(), DefaultParFormat);
    }
};

TEST_F(LongStep, EachLongPartStopsWhenTheUserAsks) {
    AddParagraphs(doc, 2000); // more than a loop's stride between reports
    const struct {
        const char* Part;
        std::function<void()> Run;
    } parts[] = {
        {"numbering the lists", [&] { doc.RenumberLists(); }},
        {"indexing the fields",
         [&] {
             doc.FieldIndex.Dirty = true;
             doc.RebuildFieldIndex();
         }},
        {"laying out the pages", [&] { doc.PaginateAll(); }},
    };
    for (const auto& part : parts) {
        int asked = 0;
        TStepProgressScope stop([&](int64_t position, int64_t maximum) {
            ++asked;
            EXPECT_LE(position, maximum) << part.Part;
            return false;
        });
        EXPECT_THROW(part.Run(), TStepStopped) << part.Part;
        EXPECT_EQ(asked, 1) << part.Part;
    }
    EXPECT_EQ(SensitiveDocument(), nullptr) << "a stopped layout leaves no operation open";
    // Without a hook the same parts run to their end.
    doc.RenumberLists();
    doc.PaginateAll();
    EXPECT_TRUE(doc.Pagination.Complete);
}

TEST_F(LongStep, AHugeDocumentIsFreedASliceAtATimeAfterAStopToo) {
    constexpr int32_t Count = 10000;
    auto huge = std::make_unique<TDoc>(true);
    AddParagraphs(*huge, Count);
    huge->PaginateAll();
    ASSERT_GT(huge->Pages.size(), 1u);
    const size_t pooled = TObjectPool<TPar>::Instance().PooledCount();
    int asked = 0;
    {
        TStepProgressScope stop([&](int64_t position, int64_t maximum) {
            ++asked;
            EXPECT_GT(position, 0);
            EXPECT_LE(position, maximum);
            return false;
        });
        EXPECT_NO_THROW(DiscardInSlices(std::move(huge)));
    }
    EXPECT_EQ(huge, nullptr);
    EXPECT_GE(asked, 1) << "the window is answered while the document goes";
    EXPECT_GE(TObjectPool<TPar>::Instance().PooledCount(), pooled + Count)
        << "every paragraph is back in the pool";
}

} // namespace
