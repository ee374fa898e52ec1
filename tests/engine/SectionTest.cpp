/*
 * Checks page and column arithmetic on bare structures first, then the way a document assigns its
 * paragraphs to sections. The document cases build a main text from a list of break codes, then
 * adjust sections, story counts or fields by hand and ask for the section of a paragraph, range or
 * selection. Paragraphs outside the main text, such as notes and headers, are resolved through the
 * field that holds them or through the page being edited. Where story counts are changed by hand,
 * the section ranges are marked stale before the next lookup.
 */
#include "engine/model/Section.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RunBuilder.h"

#include <gtest/gtest.h>

using namespace vel;
using test::RunBuilder;

// A page width of 1000 is raised to the minimum of 1440. When the margins leave too little room,
// the left one is kept and the right one gives way: 3000 - 2000 - 820 leaves 180 for text. The
// header distance is capped by itself, and the footer distance stays at 720.
TEST(Section, ClampingKeepsTextRoomAndLimitsHeaderDistances) {
    TPageSetup s;
    InitPageSetup(s);
    s[psWidth] = 1000;
    ClampPageSetup(s);
    EXPECT_EQ(s[psWidth], 1440);

    InitPageSetup(s);
    s[psWidth] = 3000;
    s[psLeft] = s[psRight] = 2000;
    s[psHeaderDistance] = 20000;
    ClampPageSetup(s);
    EXPECT_EQ(s[psLeft], 2000);
    EXPECT_EQ(s[psRight], 820);
    EXPECT_EQ(s[psHeaderDistance], 6336);
    EXPECT_EQ(s[psFooterDistance], 720);
}

// Two gaps of 720 leave 9360 - 1440 = 7920, so each column is 2640 wide and column 1 starts at
// 2640 + 720 = 3360. A boundary lies in the middle of a gap, 360 from the column on either side:
// 3000 and 6360.
TEST(Section, EqualColumnsSplitTheTextWidthWithBoundariesInTheGaps) {
    TSectionFormat f;
    TPageSetup p;
    InitPageSetup(p);
    p[psTextWidth] = 9360;
    f[sfColumnCount] = 3;
    f[sfEqualColumns] = 1;
    f[sfColumnGap] = 720;
    int32_t g[5];
    EXPECT_EQ(GetColumnGeometry(f, p, 1, g), 2640);
    EXPECT_EQ(g[clX], 3360);
    EXPECT_EQ(g[clGap], 720);
    EXPECT_EQ(g[clLeftBoundary], 3000);
    EXPECT_EQ(g[clRightBoundary], 6360);
    GetColumnGeometry(f, p, 2, g);
    EXPECT_EQ(g[clRightBoundary], 9360) << "the last column ends at its right edge";

    // The limit is 6552 / 2 = 3276 for each of the two gaps, so the requested 5000 is cut back
    // when the geometry is read.
    f[sfColumnGap] = 5000; // more than 70 % of the text width / (n - 1)
    GetColumnGeometry(f, p, 0, g);
    EXPECT_EQ(g[clGap], 9360 * 7 / 10 / 2);
}

// The gap keeps its 500 and the widths share the remaining 8140 in their ratio of 2 to 3, giving
// 3256 and 4884. Column 1 then starts at 3256 + 500 = 3756, and its left boundary is half a gap
// before that, at 3506.
TEST(Section, OwnColumnWidthsAreFittedToTheTextWidth) {
    TSectionFormat f;
    TPageSetup p;
    InitPageSetup(p); // text width 8640
    f[sfColumnCount] = 2;
    f[sfEqualColumns] = 0;
    f.Column(0, clWidth) = 2000;
    f.Column(0, clGap) = 500;
    f.Column(1, clWidth) = 3000;
    FitColumnWidths(f, p);
    EXPECT_EQ(f.Column(0, clWidth), 3256);
    EXPECT_EQ(f.Column(1, clWidth), 4884);
    int32_t g[5];
    GetColumnGeometry(f, p, 1, g);
    EXPECT_EQ(g[clX], 3756);
    EXPECT_EQ(g[clLeftBoundary], 3506);
}

TEST(Section, NewSectionDefaults) {
    TSection s;
    EXPECT_EQ(s.Counter, 1);
    EXPECT_EQ(s.Format[sfColumnCount], 0) << "nothing but the counter before SetDefaults";
    s.SetDefaults();
    EXPECT_EQ(s.Format[sfColumnCount], 1);
    EXPECT_EQ(s.BreakType(), 1);
    EXPECT_EQ(s.FirstPageNumber, -1);
    EXPECT_EQ(s.Footnotes, (TNoteSettings{1, 0, 1, 0}));
    EXPECT_EQ(s.Endnotes, (TNoteSettings{3, 2, 1, 0}));
    EXPECT_EQ(s.PageSetup[psTextWidth], 8640);
    TSection copy;
    // The cast address merely stands for a filled slot: it is compared with null and not followed
    // as a field.
    copy.HeaderFooter[0] = reinterpret_cast<TField*>(&copy);
    copy.AssignFormat(s);
    EXPECT_EQ(copy.PageSetup, s.PageSetup);
    EXPECT_NE(copy.HeaderFooter[0], nullptr) << "slots are not copied";
}

namespace {

// A main text of paragraphs; breaks[i] > 0 ends paragraph i with a break of a new section
// whose break type is breaks[i] - 1.
class Sections : public ::testing::Test {
protected:
    void SetUp() override { EngineUnitInit(0x0407); }

    // Codes are one higher than the break type so that 0 can mean a plain paragraph mark. A list
    // with n breaks gives n + 1 sections, because the text after the last break belongs to the
    // section added last.
    void Build(std::initializer_list<int> breaks) {
        doc = std::make_unique<TDoc>();
        doc->DeleteParagraph(0);
        std::vector<TSection*> ended;
        for (int b : breaks) {
            TPar* p = doc->InsertParagraph(-1);
            RunBuilder r;
            r.Text("text");
            if (b > 0) {
                // The section that the break ends is the last one so far, so it has to be fetched
                // before AddSection puts the next one behind it.
                TSection* s = doc->Sections.back().get();
                s->Format[sfBreakType] = b - 1;
                r.Rec(ccSectionBreak, static_cast<int32_t>(s->Handle()));
                doc->AddSection();
            } else {
                r.ParMark();
            }
            p->RunBuffer = r.Memory();
            p->RebuildCompanion();
        }
    }
    std::unique_ptr<TDoc> doc;
};

} // namespace

// The breaks in paragraphs 1 and 3 give the sections paragraphs 0-1, 2-3 and 4.
TEST_F(Sections, RangesAndLookupAcrossBreaks) {
    Build({0, 1, 0, 2, 0});
    ASSERT_EQ(doc->Sections.size(), 3u);
    TSection* s0 = doc->Sections[0].get();
    TSection* s1 = doc->Sections[1].get();
    TSection* s2 = doc->Sections[2].get();
    EXPECT_EQ(doc->GetSectionOfParagraph(0), s0);
    EXPECT_EQ(doc->GetSectionOfParagraph(1), s0);
    EXPECT_EQ(doc->GetSectionOfParagraph(2), s1);
    EXPECT_EQ(doc->GetSectionOfParagraph(4), s2);
    EXPECT_EQ(s1->FirstParagraph, 2);
    EXPECT_EQ(s1->LastParagraph, 3);
    EXPECT_EQ(s2->Ordinal, 2);
    EXPECT_EQ(doc->GetSectionOfParagraph(99), s2) << "beyond every range: the last section";
    EXPECT_EQ(doc->GetSectionsOfRange(1, 4).size(), 3u);
    // A section ends in a range that covers its break. "text" fills offsets 0 to 4 and the break
    // lies between 4 and 5, so an end at 3.1 falls short of it and one at 3.5 takes it in.
    EXPECT_TRUE(s0->EndsInRange({{0, 0}, {2, 0}}));
    EXPECT_FALSE(s1->EndsInRange({{0, 0}, {3, 1}}));
    EXPECT_TRUE(s1->EndsInRange({{0, 0}, {3, 5}}));
}

TEST_F(Sections, ContinuousBreaksJoinSectionsIntoGroups) {
    // Sections 0 and 1 end with continuous breaks; section 2 follows them.
    Build({1, 1, 2, 0});
    TSection* first = doc->Sections[0].get();
    EXPECT_EQ(doc->GetSectionGroupStart(2), first);
    EXPECT_EQ(doc->GetSectionGroupStart(3), doc->Sections[3].get())
        << "a next-page break starts a new group";
    // The width is set on section 0 and the column count on section 2, so 2140 can result only if
    // the page comes from the group's start and the columns from the section itself.
    doc->Sections[0]->PageSetup[psTextWidth] = 5000;
    int32_t g[5];
    doc->Sections[2]->Format[sfColumnCount] = 2;
    doc->Sections[2]->GetColumnGeometry(1, g);
    EXPECT_EQ(g[clWidth], (5000 - 720) / 2) << "columns use the group start's page";
    TDocRange expanded;
    doc->ExpandRangeToSectionGroups({{1, 2}, {1, 3}}, expanded);
    EXPECT_EQ(expanded.Start.Par, 0);
    EXPECT_EQ(expanded.End.Par, 2) << "on through the continuous break to the group's end";
}

// Paragraph 3 becomes the single footnote paragraph through the hand-set story counts. Its holder
// field points to the reference in paragraph 0, so the note belongs to section 0 although section
// 1 is nearer in paragraph order.
TEST_F(Sections, NotesMapToTheSectionOfTheirReference) {
    Build({0, 2, 0});
    TPar* note = doc->InsertParagraph(-1);
    (void)note;
    doc->StoryCounts[0] = 3;
    doc->StoryCounts[1] = 1;
    doc->SetFlag(flSectionRangesStale, true);
    auto holder = std::make_unique<TField>(fkNote);
    auto reference = std::make_unique<TField>(fkNoteReference);
    holder->Start = {3, 0};
    holder->End = {3, 1};
    // The raw pointer is taken before the reference is moved into Fields; the move hands over
    // ownership and leaves the object where it is.
    holder->Reference = reference.get();
    reference->Start = {0, 2};
    doc->Fields.push_back(std::move(holder));
    doc->Fields.push_back(std::move(reference));
    EXPECT_EQ(doc->GetStoryOfParagraph(3), 1);
    EXPECT_EQ(doc->GetSectionOfParagraph(3), doc->Sections[0].get());
    doc->ViewMode = 1;
    EXPECT_EQ(doc->GetSectionOfParagraph(3), doc->Sections[1].get())
        << "draft views: the last main-text paragraph";
}

TEST_F(Sections, SelectionSectionFormatMixesWhereTouchedSectionsDiffer) {
    Build({0, 1, 0, 2, 0});
    TSection* s0 = doc->Sections[0].get();
    TSection* s1 = doc->Sections[1].get();
    s1->Format[sfColumnCount] = 2;
    s1->Format[sfLineBetween] = 1;
    TSectionFormat f;
    doc->Caret = {3, 0};
    doc->GetSelectionSectionFormat(f);
    EXPECT_EQ(f, s1->Format) << "no selection: the caret's section";

    // The column words are blanked together: sfEqualColumns becomes undefined though just the
    // count and the line between were changed. The break types differ too, 0 and 1, yet that word
    // takes the first section's value.
    doc->Selection->SetSingle(0, 1, 3, 2); // from section 0 into section 1
    doc->GetSelectionSectionFormat(f);
    EXPECT_EQ(f[sfColumnCount], UNDEFINED_VALUE);
    EXPECT_EQ(f[sfEqualColumns], UNDEFINED_VALUE);
    EXPECT_EQ(f[sfLineBetween], UNDEFINED_VALUE);
    EXPECT_EQ(f[sfBreakType], s0->Format[sfBreakType]) << "other words: the first section's";
    EXPECT_EQ(f[sfColumnGap], 720);

    // Copying the whole format also makes the break types equal, so no difference is left to mix.
    s1->Format = s0->Format;
    doc->GetSelectionSectionFormat(f);
    EXPECT_EQ(f, s0->Format);

    doc->Selection->Insert(1, {{4, 0}, {4, 1}});
    std::vector<TSection*> touched = doc->GetSectionsOfFragment(*doc->Selection);
    EXPECT_EQ(touched, (std::vector<TSection*>{s0, s1, doc->Sections[2].get()}));
}

// Paragraph 2 is a header paragraph outside the main text. With no header being edited it falls to
// the last section; during editing, EditedPage picks the entry of PageSections, and a page past
// its two entries falls back to the last section again.
TEST_F(Sections, EditedHeaderFollowsTheSectionOfItsPage) {
    Build({2, 0});
    TPar* header = doc->InsertParagraph(-1);
    (void)header;
    doc->StoryCounts[0] = 2;
    doc->StoryCounts[3] = 1;
    doc->SetFlag(flSectionRangesStale, true);
    TField holder(fkHeaderFooter);
    holder.Start = {2, 0};
    holder.End = {2, 1};
    EXPECT_EQ(doc->GetSectionOfParagraph(2), doc->Sections[1].get());
    doc->PageSections = {doc->Sections[0].get(), doc->Sections[1].get()};
    doc->EditedHeaderFooter = &holder;
    doc->EditedPage = 0;
    EXPECT_EQ(doc->GetSectionOfParagraph(2), doc->Sections[0].get());
    doc->EditedPage = 5; // a page that does not exist
    EXPECT_EQ(doc->GetSectionOfParagraph(2), doc->Sections[1].get());
    // The holder is a local that dies before the fixture's document, so the document must let go
    // of it here.
    doc->EditedHeaderFooter = nullptr;
}

// Own widths count once the columns are unequal, while a different sfColumnGap still makes the
// layouts differ even then.
TEST(Section, ColumnLayoutsCompareOwnWidthsOnlyWhenUnequal) {
    TSection a, b;
    a.SetDefaults();
    b.SetDefaults();
    a.Format[sfColumnCount] = b.Format[sfColumnCount] = 2;
    a.Format.Column(0, clWidth) = 100; // ignored while the columns are equal
    EXPECT_TRUE(ColumnLayoutsEqual(a.Format, b.Format));
    a.Format[sfEqualColumns] = b.Format[sfEqualColumns] = 0;
    EXPECT_FALSE(ColumnLayoutsEqual(a.Format, b.Format));
    b.Format.Column(0, clWidth) = 100;
    EXPECT_TRUE(ColumnLayoutsEqual(a.Format, b.Format));
    b.Format[sfColumnGap] = 360;
    EXPECT_FALSE(ColumnLayoutsEqual(a.Format, b.Format));
}
