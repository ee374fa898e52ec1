// Field results computed and written into the text: page numbers in a footer page by page,
// document properties, dates with a pinned clock, counts, the results kept for types the
// program does not compute, and the undo of an update.

#include "engine/ops/FieldUpdate.h"
#include "core/CharTables.h"
#include "core/Settings.h"
#include "engine/layout/Box.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocumentStatistics.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PageNumbers.h"
#include "engine/ops/Perform.h"
#include "engine/ops/TableOfContents.h"
#include "engine/writers/Save.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class FieldUpdate : public test::RtfReaderTest {
protected:
    void SetUp() override {
        BuildCharacterTables(); // the word delimiters the counts go by
        TDateTime noon = 0;
        EncodeDateTime(2026, 3, 14, 12, 30, 0, noon);
        FieldClock() = [noon] { return noon; };
    }
    void TearDown() override { FieldClock() = {}; }

    static std::string Field(std::string_view instruction, std::string_view result) {
        return "{\\field{\\*\\fldinst " + std::string(instruction) + "}{\\fldrslt " +
               std::string(result) + "}}";
    }
    static std::string Document(std::string_view body, std::string_view extra = "") {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}" +
               std::string(extra) + "\\paperw12240\\paperh15840\n" + std::string(body) + "}";
    }
    static std::string Text(const TDoc& doc, int32_t paragraph) {
        const TPar* p = doc.GetParagraph(paragraph);
        std::string out;
        if (!p) return out;
        for (uint8_t c : p->Companion.View())
            if (c >= 32) out += static_cast<char>(c);
        return out;
    }
    // The first paragraph whose text starts so.
    static std::string TextStarting(const TDoc& doc, std::string_view prefix) {
        for (int32_t i = 0; i < doc.ParagraphCount(); ++i)
            if (Text(doc, i).starts_with(prefix)) return Text(doc, i);
        return "<none>";
    }
    static void UpdateAll(TDoc& doc) {
        doc.SetFlag(flHidden, false);
        doc.ViewMode = 0;
        UpdateAutomaticFields(doc, nullptr, nullptr);
    }
};

TEST_F(FieldUpdate, FooterShowsItsPageNumberOnEachPage) {
    struct Case {
        std::string footer;
        std::string shown; // # stands for the page's number
    } cases[] = {
        {"Page " + Field("PAGE", "1") + " of " + Field("NUMPAGES", "1"), "Page # of 3"},
        // A number alone starts where its footer does, and where a bookmark around it does.
        {Field("PAGE", "?"), "#"},
        {"{\\*\\bkmkstart n}" + Field("PAGE", "?") + "{\\*\\bkmkend n}", "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footer);
        auto doc = Read(Document("{\\footer\\pard " + c.footer +
                                 "\\par}\\pard One\\page Two\\page Three\\par"));
        doc->ViewMode = 0;
        doc->PaginateAll();
        ASSERT_EQ(doc->Pages.size(), 3u);
        for (int32_t page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            TField* holder = doc->Pages[static_cast<size_t>(page)]->FooterObject;
            ASSERT_NE(holder, nullptr);
            TDocRange range;
            ASSERT_TRUE(doc->GetFieldRange(holder, range));
            EXPECT_TRUE(doc->UpdateHeaderFooterFields(holder, page, range));
            std::string shown = c.shown;
            shown.replace(shown.find('#'), 1, std::to_string(page + 1));
            EXPECT_EQ(Text(*doc, range.Start.Par), shown);
        }
        // Filling a footer for a page is no edit: nothing to undo, the document unchanged.
        EXPECT_FALSE(doc->CanUndo());
    }
}

// A footer's page number belongs to the page it shows on: laying the pages out, painting
// them and an edit undone leave the footer's text as the document holds it.
TEST_F(FieldUpdate, PagesLeaveTheFooterTextAsItWas) {
    auto doc = Read(Document("{\\footer\\pard Page " + Field("PAGE", "1") +
                             "\\par}\\pard One\\page Two\\page Three\\par"));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    auto dump = [&] {
        for (TPar* p : doc->Paragraphs)
            test::CanonicalizeParagraph(*p);
        return test::DumpDocument(*doc);
    };
    const std::string before = dump();
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 3u);
    EXPECT_EQ(dump(), before) << "laid out";
    auto canvas = gdi::TCanvas::CreateImage(200, 200);
    doc->Paint.DirectPaint = true;
    for (TPage* page : doc->Pages)
        page->Paint(*canvas, 0, 0, nullptr);
    EXPECT_EQ(dump(), before) << "painted";
    doc->SetCaret(0, 0, 0, 0);
    TMemory text;
    text.AppendString("More\x0C");
    int32_t flags = 0;
    ASSERT_EQ(doc->Perform(otTypeText, {&text, &flags}), TPerformResult::Done);
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 4u);
    doc->Undo(true);
    doc->PaginateAll();
    EXPECT_EQ(dump(), before) << "undone";
}

// Insert > Page Numbers in a document without footers: each page shows its own number,
// and the footer laid out last keeps a number, not the placeholder, for saving.
TEST_F(FieldUpdate, PageNumbersPutIntoNewFootersShowOnEachPage) {
    auto doc = Read(Document("\\pard One\\page Two\\page Three\\par"));
    doc->ViewMode = 0;
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    ASSERT_TRUE(InsertPageNumbers(*doc, TPageNumberPlacement{}));
    SetMessageBoxService(nullptr);
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 3u);
    TDocRange range;
    ASSERT_TRUE(doc->GetFieldRange(doc->Pages.back()->FooterObject, range));
    EXPECT_EQ(Text(*doc, range.Start.Par), "3");
    for (int32_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        TField* holder = doc->Pages[static_cast<size_t>(page)]->FooterObject;
        ASSERT_TRUE(doc->GetFieldRange(holder, range));
        doc->UpdateHeaderFooterFields(holder, page, range);
        EXPECT_EQ(Text(*doc, range.Start.Par), std::to_string(page + 1));
    }
}

// A footer of page counts that wraps once the count has two digits: the taller footer
// makes one more page, which the refresh counts again rather than showing the count of
// the layout before.
TEST_F(FieldUpdate, APageCountThatChangesTheLayoutIsCountedAgain) {
    std::string footer = "{\\footer\\pard\\fs40 ";
    for (int i = 0; i < 24; ++i)
        footer += Field("NUMPAGES", "1") + " ";
    std::string body;
    for (int i = 0; i < 483; ++i)
        body += "\\pard Line " + std::to_string(i) + "\\par\n";
    auto doc = Read(Document(footer + "\\par}" + body, "\\margb720\\footery180"));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->PaginateAll();
    const size_t before = doc->Pages.size();
    ASSERT_EQ(before, 10u) << "one-digit counts on the first nine pages";
    doc->SetFlag(flLayoutFieldsAllowed, true);
    doc->SetFlag(flRefreshLayoutFields, true);
    doc->SetFlag(flForceLayoutFieldRefresh, true);
    RefreshLayoutDependentFields(*doc);
    ASSERT_EQ(doc->Pages.size(), 11u) << "two-digit counts on every page";
    EXPECT_EQ(doc->FieldIndex.CachedPageCount, 11);
    for (size_t page = 0; page < doc->Pages.size(); ++page) {
        SCOPED_TRACE(page);
        TField* holder = doc->Pages[page]->FooterObject;
        TDocRange range;
        ASSERT_TRUE(doc->GetFieldRange(holder, range));
        doc->UpdateHeaderFooterFields(holder, static_cast<int32_t>(page), range);
        EXPECT_TRUE(Text(*doc, range.Start.Par).starts_with("11 11 "));
    }
}

// A result that grows by some lines (a long title, as a table of contents put at the start
// does) pushes the end of the text to a second page: the page numbers, the count and the
// reference after it are taken from the layout the new result makes.
TEST_F(FieldUpdate, ResultsThatAddAPageAreFollowedByThePagesTheyMake) {
    std::string title;
    for (int i = 0; i < 20; ++i)
        title += "A long title word ";
    std::string body = "\\pard " + Field("TITLE", "t") + "\\par\n";
    for (int i = 0; i < 43; ++i)
        body += "\\pard Line " + std::to_string(i) + "\\par\n";
    body += "\\pard {\\*\\bkmkstart end}End{\\*\\bkmkend end} " + Field("PAGE", "1") + " of " +
            Field("NUMPAGES", "1") + " see " + Field("PAGEREF end", "1") + "\\par";
    auto doc = Read(Document(body, "{\\info{\\title " + title + "}}"));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->PaginateAll();
    ASSERT_EQ(doc->Pages.size(), 1u);
    UpdateAll(*doc);
    ASSERT_EQ(doc->Pages.size(), 2u);
    EXPECT_EQ(TextStarting(*doc, "End"), "End 2 of 2 see 2");
}

TEST_F(FieldUpdate, PageNumbersFollowSectionRestartsAndStyles) {
    // The second section restarts at 5 in lower-case roman numbers.
    const std::string body = "\\pard A " + Field("PAGE", "x") + "\\par\\sect\\sectd\\pgnrestart" +
                             "\\pgnstarts5\\pgnlcrm\\pard B " + Field("PAGE", "x") + " C " +
                             Field("PAGEREF first", "x") + "\\par";
    auto doc = Read(Document("{\\*\\bkmkstart first}\\pard{\\*\\bkmkend first}" + body));
    UpdateAll(*doc);
    EXPECT_EQ(TextStarting(*doc, "A "), "A 1");
    EXPECT_EQ(TextStarting(*doc, "B "), "B v C 1");
}

TEST_F(FieldUpdate, PropertiesDatesAndCountsTakeTheirValues) {
    const std::string info = "{\\info{\\title Report}{\\author Ada}{\\subject Tests}}";
    struct Case {
        const char* Instruction;
        const char* Expected;
    } cases[] = {
        {"TITLE", "Report"},
        {"AUTHOR \\\\* Upper", "ADA"},
        {"SUBJECT \\\\* Lower", "tests"},
        {"DATE \\\\@ \"yyyy-MM-dd\"", "2026-03-14"},
        {"DATE \\\\@ \"d MMMM yyyy\"", "14 March 2026"},
        {"NUMWORDS", "4"},
        {"FILENAME", "(None)"},
        {"SECTION", "1"},
        {"SECTIONPAGES", "1"},
        {"PAGE \\\\* ROMAN", "I"},
        {"PAGE \\\\* alphabetic", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Instruction);
        auto doc = Read(
            Document("\\pard Three more words " + Field(c.Instruction, "old") + "\\par", info));
        UpdateAll(*doc);
        EXPECT_EQ(Text(*doc, 0), std::string("Three more words ") + c.Expected);
    }
}

TEST_F(FieldUpdate, AuthorShowsTheUserNameWhileTheDocumentAsksForIt) {
    const std::string saved = Options().General.UsrName;
    Options().General.UsrName = "Grace";
    const std::string info = "{\\info{\\author Ada}{\\operator Bob}}";
    auto doc = Read(Document(
        "\\pard " + Field("AUTHOR", "x") + " " + Field("LASTSAVEDBY", "x") + "\\par", info));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 0), "Ada Bob");
    doc->SetFlag(flUserNameFields, true);
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 0), "Grace Grace");
    Options().General.UsrName = saved;
}

TEST_F(FieldUpdate, TheIndexKeptUpToDateAlongTheUpdateMatchesAFreshOne) {
    // Results of other lengths in one paragraph, around a bookmark and inside a link: the
    // index is only rescanned paragraph by paragraph while the results go in.
    auto doc = Read(Document(
        "{\\*\\bkmkstart far}\\pard Far{\\*\\bkmkend far}\\page\\par\\pard A " +
        Field("PAGE", "1234") + " b {\\*\\bkmkstart mid}" + Field("PAGEREF far", "") +
        "{\\*\\bkmkend mid} " + Field("HYPERLINK \\\\l \"far\"", "see " + Field("PAGE", "")) + " " +
        Field("NUMPAGES", "77777") + "\\par"));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 1), "A 2 b 1 see 2 2");
    doc->RebuildFieldIndex();
    std::vector<std::pair<TDocPosition, TDocPosition>> kept;
    for (const TField* f : doc->FieldIndex.Fields)
        kept.emplace_back(f->Start, f->End);
    doc->FieldIndex.Dirty = true;
    doc->RebuildFieldIndex();
    ASSERT_EQ(doc->FieldIndex.Fields.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ComparePositions(doc->FieldIndex.Fields[i]->Start, kept[i].first), 0);
        EXPECT_EQ(ComparePositions(doc->FieldIndex.Fields[i]->End, kept[i].second), 0);
    }
}

TEST_F(FieldUpdate, TypesNotComputedKeepTheirResults) {
    // A REF, an INCLUDETEXT of a file and an unknown keyword keep what the file brought:
    // nothing is read from disk and nothing becomes "(None)".
    auto doc = Read(Document("\\pard " + Field("REF other", "kept") + " " +
                             Field("INCLUDETEXT \"/etc/passwd\"", "stays") + " " +
                             Field("MERGEFIELD Name", "Name") + "\\par"));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 0), "kept stays Name");
}

TEST_F(FieldUpdate, AnUpdateIsOneUndoableOperation) {
    auto doc = Read(Document("\\pard " + Field("TITLE", "Old title") + " and " +
                                 Field("NUMPAGES", "9") + "\\par",
                             "{\\info{\\title New}}"));
    doc->SetFlag(flHidden, false);
    const std::string before = Text(*doc, 0);
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 0), "New and 1");
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo(true);
    EXPECT_EQ(Text(*doc, 0), before);
    doc->Redo();
    EXPECT_EQ(Text(*doc, 0), "New and 1");
    // The fields survived: a second update finds nothing to change.
    doc->RebuildFieldIndex();
    EXPECT_EQ(doc->FieldIndex.Fields.size(), 2u);
}

// A link whose text is a field alone stays a link when the field gets its new result.
TEST_F(FieldUpdate, ALinkAroundAFieldStaysWhenTheFieldIsUpdated) {
    auto doc = Read(Document("\\pard Go " +
                             Field("HYPERLINK \"https://example.com\"",
                                   Field("DATE \\\\@ \"yyyy-MM-dd\"", "2000-01-01")) +
                             "\\par"));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 0), "Go 2026-03-14");
    doc->RebuildFieldIndex();
    int32_t links = 0;
    for (const TField* f : doc->FieldIndex.Fields)
        links += f->Type == ftHyperlink;
    EXPECT_EQ(links, 1);
}

TEST_F(FieldUpdate, PageRefShowsWhereTheBookmarkIs) {
    const std::string mark = "{\\*\\bkmkstart target}Target{\\*\\bkmkend target}";
    auto doc =
        Read(Document("\\pard " + mark + "\\par\\pard " + Field("PAGEREF target \\\\p", "x") + " " +
                      Field("PAGEREF missing", "x") + "\\par\\pard\\page " +
                      Field("PAGEREF target \\\\p", "x") + "\\par"));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 1), "above ?");
    EXPECT_EQ(TextStarting(*doc, "on"), "on page 1");
}

// Breaks typed at the start of a bookmarked heading stay before the bookmark: the heading
// goes to the new page or column with its mark, and a reference to it follows.
TEST_F(FieldUpdate, ABreakTypedWhereABookmarkStartsStaysBeforeIt) {
    // A column break on a page of one column goes to the next page too.
    const struct {
        const char* Name;
        std::string Typed;
        std::string Heading;
    } cases[] = {
        {"page break", "\x0C", "{\\*\\bkmkstart h}Heading{\\*\\bkmkend h}"},
        {"page break after a paragraph mark", "\r\x0C",
         "{\\*\\bkmkstart h}Heading{\\*\\bkmkend h}"},
        {"column break", "\x0F", "{\\*\\bkmkstart h}Heading{\\*\\bkmkend h}"},
        {"page break, a formatted heading", "\x0C",
         "{\\*\\bkmkstart h}{\\b\\fs32 Heading}{\\*\\bkmkend h}"},
        {"page break, a heading style", "\x0C", "\\s1\\b{\\*\\bkmkstart h}Heading{\\*\\bkmkend h}"},
    };
    BuildCharacterTables(); // typed control characters become breaks through them
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string& typed = c.Typed;
        auto doc = Read(Document("\\pard Intro\\par\\pard " + c.Heading +
                                     "\\par\\pard\\plain See " + Field("PAGEREF h", "x") + "\\par",
                                 "{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}}"));
        doc->SetFlag(flHidden, false);
        doc->SetCaret(1, 0, 0, 0);
        TMemory text;
        text.AppendString(typed);
        int32_t flags = 0;
        ASSERT_EQ(doc->Perform(otTypeText, {&text, &flags}), TPerformResult::Done);
        TDocRange mark;
        ASSERT_TRUE(doc->GetFieldRange(doc->FindBookmark(u"h"), mark));
        EXPECT_TRUE(doc->GetRangeTextW(mark, 0) == u"Heading") << "the break is not marked";
        // Undo puts the mark back at the heading's start, redo before the break again.
        doc->Undo(true);
        ASSERT_TRUE(doc->GetFieldRange(doc->FindBookmark(u"h"), mark));
        EXPECT_EQ(mark.Start.Par, 1);
        EXPECT_EQ(mark.Start.Offset, 0);
        EXPECT_TRUE(doc->GetRangeTextW(mark, 0) == u"Heading");
        doc->Redo();
        ASSERT_TRUE(doc->GetFieldRange(doc->FindBookmark(u"h"), mark));
        EXPECT_TRUE(doc->GetRangeTextW(mark, 0) == u"Heading");
        UpdateAll(*doc);
        EXPECT_EQ(TextStarting(*doc, "See"), "See 2");
    }
}

TEST_F(FieldUpdate, StyleRefFindsTheNearestHeading) {
    const std::string sheet = "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}";
    auto doc = Read(Document("\\pard\\s1 Intro\\par\\pard\\s0 Text " +
                                 Field("STYLEREF \"heading 1\"", "x") + " " +
                                 Field("STYLEREF \"Nope\"", "x") + "\\par",
                             sheet));
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 1), "Text Intro No paragraph with style \"Nope\" could be found!");
}

TEST_F(FieldUpdate, TableOfContentsIsBuiltUpdatedAndRemoved) {
    const std::string sheet =
        "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}{\\s3 heading 3;}}";
    const std::string foot = "{\\footnote\\pard note\\par}";
    auto doc = Read(Document("\\pard Body\\par\\pard\\s1 Intro" + foot +
                                 "\\par\\pard\\s0 Text\\page\\par\\pard\\s2 Part\\tab two\\par"
                                 "\\pard\\s3 Too deep\\par",
                             sheet));
    doc->SetFlag(flHidden, false);
    doc->ViewMode = 0;
    doc->Caret = {1, 0, 0, 0};
    const std::string before = Text(*doc, 0) + "|" + Text(*doc, 1);
    const size_t fieldsBefore = doc->Fields.size();
    TTocOptions options;
    options.Levels = 2;
    ASSERT_EQ(PerformTableOfContents(*doc, options, false), 2);
    EXPECT_EQ(Text(*doc, 1), "Intro 1");
    EXPECT_EQ(Text(*doc, 2), "Part two 2");
    EXPECT_EQ(Text(*doc, 3), "") << "the empty paragraph after the table";
    EXPECT_EQ(Text(*doc, 4), "Intro") << "the footnote's mark stays with its heading";

    // Regenerating with the caret in the table gives the same table, not a second one.
    doc->Caret = {2, 2, 0, 0};
    const std::string table = Text(*doc, 1) + "|" + Text(*doc, 2) + "|" + Text(*doc, 3);
    ASSERT_EQ(PerformTableOfContents(*doc, options, true), 2);
    EXPECT_EQ(Text(*doc, 1) + "|" + Text(*doc, 2) + "|" + Text(*doc, 3), table);
    doc->RebuildFieldIndex();
    EXPECT_EQ(std::count_if(doc->FieldIndex.Fields.begin(), doc->FieldIndex.Fields.end(),
                            [](const TField* f) { return f->Type == ftTOC && f->Kind == fkField; }),
              1);

    // Removing keeps the text; undo brings the fields back.
    doc->Caret = {1, 1, 0, 0};
    ASSERT_EQ(doc->Perform(otRemoveTableOfContents), TPerformResult::Done);
    doc->RebuildFieldIndex();
    for (const TField* f : doc->FieldIndex.Fields)
        EXPECT_FALSE(f->Kind == fkField && (f->Type == ftTOC || f->Type == ftPageRef));
    EXPECT_EQ(Text(*doc, 1), "Intro 1");
    doc->Undo(true);
    doc->Undo(true);
    doc->Undo(true);
    EXPECT_EQ(Text(*doc, 0) + "|" + Text(*doc, 1), before);
    EXPECT_EQ(doc->Fields.size(), fieldsBefore);
}

TEST_F(FieldUpdate, NoHeadingsNoTable) {
    auto doc = Read(Document("\\pard Only text\\par"));
    doc->SetFlag(flHidden, false);
    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    EXPECT_EQ(PerformTableOfContents(*doc, TTocOptions(), false), 0);
    SetMessageBoxService(nullptr);
    EXPECT_FALSE(doc->CanUndo());
    ASSERT_EQ(box.Asked.size(), 1u);
    EXPECT_NE(box.Asked[0].Text.find("found no paragraph associated with"), std::string::npos);
}

} // namespace

namespace {

// The words and characters with spaces of the main text as the statistics command counts them.
std::pair<int32_t, int32_t> MainTextCounts(TDoc& doc) {
    const TDocRange main = doc.GetMainTextRange();
    TPooledFragment kept;
    *kept = *doc.Selection;
    doc.Selection->SetSingle(main.Start.Par, main.Start.Offset, main.End.Par, main.End.Offset);
    TDocStatistics statistics;
    doc.ComputeStatistics(statistics);
    *doc.Selection = *kept;
    return {statistics.Words, statistics.CharsWithSpaces};
}

// Word and character counts in the text and in a footer count the main text as the statistics
// command does (a tab is no character, an em dash and a no-break space are; a note's text is
// not main text), whatever is selected, and leave the document's modes as they were.
TEST_F(FieldUpdate, WordAndCharacterCountsAreTheStatisticsOfTheMainText) {
    const std::string text = "\\pard One\\tab two\\emdash three\\~four{\\chftn{\\footnote\\pard "
                             "\\chftn five six seven}}\\par\\pard ";
    auto doc = Read(Document(text + Field("NUMWORDS", "") + Field("NUMCHARS", "") + "\\par"));
    doc->Selection->SetSingle(0, 0, 0, 3);
    const auto [words, chars] = MainTextCounts(*doc);
    ASSERT_GT(words, 0);
    UpdateAll(*doc);
    EXPECT_EQ(Text(*doc, 1), std::to_string(words) + std::to_string(chars));

    auto footer = Read(Document("{\\footer\\pard " + Field("NUMWORDS", "1") + " " +
                                Field("NUMCHARS", "1") + "\\par}" + text + "\\par"));
    footer->SetFlag(flHidden, false);
    footer->ViewMode = 0;
    footer->PaginateAll();
    const auto [footerWords, footerChars] = MainTextCounts(*footer);
    footer->SetFlag(flLayoutFieldsAllowed, true);
    footer->SetFlag(flRefreshLayoutFields, true);
    footer->SetFlag(flForceLayoutFieldRefresh, true);
    RefreshLayoutDependentFields(*footer);
    EXPECT_EQ(footer->FieldIndex.CachedWords, footerWords);
    EXPECT_EQ(footer->FieldIndex.CachedChars, footerChars);
    for (const TDoc* d : {doc.get(), footer.get()}) {
        EXPECT_FALSE(d->Flag(flWordsOnlyStatistics));
        EXPECT_FALSE(d->Flag(flRefreshingCountFields));
    }
}

} // namespace
