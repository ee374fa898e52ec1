// The statistics of a document or of its selection: which characters count, which
// paragraphs count, notes of the selection, multiple selections, and the two light modes.

#include "engine/model/DocumentStatistics.h"
#include "core/CharTables.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "tests/engine/RtfTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vel;

namespace {

// Wraps a body in a one-font document on a 12240 by 15840 twip page with 1440 margins, so the text
// area is 9360 wide and 12960 high. The line and page counts expected below depend on that size.
std::string StatisticsRtf(std::string_view body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n" +
           std::string(body) + "}";
}

class DocumentStatisticsTest : public test::RtfReaderTest {
protected:
    // A static of the same name hides the base class's suite setup, so it has to be called here or
    // the reader fixture would miss its own.
    static void SetUpTestSuite() {
        RtfReaderTest::SetUpTestSuite();
        BuildCharacterTables(); // the word delimiters
    }
    std::unique_ptr<TDoc> Doc(std::string_view body) {
        TLoadError error{};
        auto doc = Read(StatisticsRtf(body), &error);
        return doc;
    }
    static TDocStatistics Count(TDoc& doc) {
        TDocStatistics out;
        // Preset to an impossible count: if ComputeStatistics left Words unwritten, the empty
        // document's expected 0 would fail instead of passing by accident.
        out.Words = -1;
        doc.ComputeStatistics(out);
        return out;
    }
    // The ranges become the selection: {start paragraph, offset, end paragraph, offset}.
    static void Select(TDoc& doc, const std::vector<std::array<int32_t, 4>>& ranges) {
        TCompoundFragment& selection = *doc.Selection;
        // SetSingle takes the first range, so the list must not be empty; later ranges are
        // inserted at the current count, which keeps them in the order given. End offsets are
        // exclusive: {0, 6, 0, 10} over "alpha beta gamma" is "beta".
        selection.SetSingle(ranges[0][0], ranges[0][1], ranges[0][2], ranges[0][3]);
        for (size_t i = 1; i < ranges.size(); ++i)
            selection.Insert(selection.GetCount(), {{ranges[i][0], ranges[i][1], 0, 0},
                                                    {ranges[i][2], ranges[i][3], 0, 0}});
    }
};

TEST_F(DocumentStatisticsTest, CharactersAndWordsOfOneParagraph) {
    struct Case {
        const char* name;
        const char* rtf; // one paragraph's text
        int32_t words, without, with;
        int32_t lines = 1;
    };
    // The space after \tab, \emdash, \endash or \line ends the control word and is not text, so
    // "one\tab two" holds six letters and no space. "One two three" gives 3 + 3 + 5 = 11, and 13
    // with its two spaces. Tabs, dashes, no-break spaces and line breaks all part words; an
    // optional hyphen does not.
    const Case cases[] = {
        {"an empty document", "\\pard\\par", 0, 0, 0},
        {"plain words", "\\pard One two three\\par", 3, 11, 13},
        {"a tab is no character", "\\pard one\\tab two\\par", 2, 6, 6},
        {"an em dash is a character of both kinds", "\\pard one\\emdash two\\par", 2, 7, 7},
        {"an en dash likewise", "\\pard one\\endash two\\par", 2, 7, 7},
        {"a no-break space counts only with spaces", "\\pard one\\~two\\par", 2, 6, 7},
        {"a line break is no character", "\\pard one\\line two\\par", 2, 6, 6, 2},
        {"an optional hyphen is no character", "\\pard hy\\-phen\\par", 1, 6, 6},
        {"punctuation ends no word", "\\pard Well, it works.\\par", 3, 13, 15},
        {"a non-ASCII character", "\\pard caf\\'e9 au lait\\par", 3, 10, 12},
    };
    for (const Case& c : cases) {
        // The checks in the loop do not stop at a failure, so the trace tells which row a message
        // belongs to.
        SCOPED_TRACE(c.name);
        auto doc = Doc(c.rtf);
        const TDocStatistics s = Count(*doc);
        EXPECT_EQ(s.Words, c.words);
        EXPECT_EQ(s.CharsWithoutSpaces, c.without);
        EXPECT_EQ(s.CharsWithSpaces, c.with);
        EXPECT_EQ(s.Paragraphs, 1);
        EXPECT_EQ(s.Lines, c.lines);
        EXPECT_EQ(s.Pages, 1);
        EXPECT_EQ(s.Tables, 0);
    }
}

TEST_F(DocumentStatisticsTest, EmptyDocumentCountsOneParagraphAndNoSentence) {
    auto doc = Doc("\\pard\\par");
    const TDocStatistics s = Count(*doc);
    EXPECT_EQ(s.Sentences, 0);
    EXPECT_EQ(s.Paragraphs, 1);
    EXPECT_EQ(s.Footnotes + s.Endnotes + s.Pictures, 0);
}

TEST_F(DocumentStatisticsTest, SentencesLinesAndParagraphs) {
    // Forty sentences of five words each, long enough to wrap over several lines; they supply the
    // 40 and the 200 below.
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "Lorem ipsum dolor sit amet. ";
    auto doc = Doc("\\pard One two. Three four? Five!\\par\\pard " + longText + "\\par");
    const TDocStatistics s = Count(*doc);
    EXPECT_EQ(s.Paragraphs, 2);
    EXPECT_EQ(s.Sentences, 3 + 40);
    EXPECT_EQ(s.Words, 5 + 200);
    // The number of wrapped lines depends on font metrics, so it is taken from the paragraph
    // itself. The check for more than three makes sure the text really wrapped; the first
    // paragraph adds one line.
    const int32_t wrapped = doc->GetParagraph(1)->LineCount();
    EXPECT_GT(wrapped, 3);
    EXPECT_EQ(s.Lines, 1 + wrapped);
}

TEST_F(DocumentStatisticsTest, TableRowEndsAreNoParagraphs) {
    auto doc = Doc("\\pard Before\\par"
                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell\\pard\\intbl two "
                   "three\\cell\\row"
                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl four\\cell\\pard\\intbl "
                   "five\\cell\\row"
                   "\\pard After\\par");
    const TDocStatistics s = Count(*doc);
    // "Before" and "After" plus four cell paragraphs; counting the two row ends as well would give
    // 8.
    EXPECT_EQ(s.Paragraphs, 2 + 4) << "the row-end paragraphs are left out";
    EXPECT_EQ(s.Tables, 1);
    EXPECT_EQ(s.Words, 7);
    EXPECT_EQ(s.CharsWithoutSpaces, 6 + 3 + 8 + 4 + 4 + 5);
}

TEST_F(DocumentStatisticsTest, CellsContinuingAVerticalMergeAreNotCounted) {
    // \clvmgf starts a vertical merge and \clvmrg continues it, so the second row's first cell
    // belongs to the cell above. Three cell paragraphs and "After" remain; counting the continuing
    // cell would give 5.
    auto doc = Doc("\\trowd\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl one\\cell\\pard\\intbl "
                   "two\\cell\\row"
                   "\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl\\cell\\pard\\intbl "
                   "four\\cell\\row\\pard After\\par");
    const TDocStatistics s = Count(*doc);
    EXPECT_EQ(s.Paragraphs, 3 + 1);
    EXPECT_EQ(s.Words, 4);
    EXPECT_EQ(s.Tables, 1);
}

TEST_F(DocumentStatisticsTest, FootnoteReferenceInTheSelection) {
    auto doc = Doc("\\pard First words\\chftn{\\footnote\\pard\\plain\\chftn Note text here.}"
                   " end.\\par\\pard Second\\chftn{\\footnote\\ftnalt\\pard\\plain\\chftn "
                   "Endnote.}\\par");
    const TDocStatistics whole = Count(*doc);
    // \ftnalt turns the second note into an endnote, so each kind is expected once.
    EXPECT_EQ(whole.Footnotes, 1);
    EXPECT_EQ(whole.Endnotes, 1);
    EXPECT_EQ(whole.Words, 4 + 3 + 1) << "the notes' text is counted with the document";

    // The first paragraph only: its footnote reference, not the note's text.
    const int32_t length = doc->GetParagraph(0)->CharCount();
    Select(*doc, {{0, 0, 0, length - 1}});
    const TDocStatistics selected = Count(*doc);
    EXPECT_EQ(selected.Footnotes, 1);
    EXPECT_EQ(selected.Endnotes, 0);
    // "First", "words" and "end."; the note's own three words would make it 6.
    EXPECT_EQ(selected.Words, 3);
    EXPECT_EQ(selected.Paragraphs, 1);
    EXPECT_EQ(selected.Pages, 1);
}

TEST_F(DocumentStatisticsTest, ThreeRangesOfAMultipleSelection) {
    auto doc = Doc("\\pard alpha beta gamma\\par\\pard delta epsilon\\par\\pard zeta eta "
                   "theta iota\\par");
    // "beta", "delta epsilon" (whole paragraph but its mark), "eta theta".
    Select(*doc, {{0, 6, 0, 10}, {1, 0, 1, 13}, {2, 5, 2, 14}});
    const TDocStatistics s = Count(*doc);
    EXPECT_EQ(s.Words, 1 + 2 + 2);
    // Spaces inside a range count only in the second figure: "delta epsilon" is 12 and 13, "eta
    // theta" 8 and 9.
    EXPECT_EQ(s.CharsWithoutSpaces, 4 + 12 + 8);
    EXPECT_EQ(s.CharsWithSpaces, 4 + 13 + 9);
    EXPECT_EQ(s.Paragraphs, 3);
    EXPECT_EQ(s.Pages, 1) << "one page, counted once for the three ranges";
}

TEST_F(DocumentStatisticsTest, PartOfAWordCountsTheWord) {
    auto doc = Doc("\\pard alpha beta gamma\\par");
    Select(*doc, {{0, 8, 0, 13}}); // "ta ga"
    const TDocStatistics s = Count(*doc);
    // The range cuts both words, yet each piece counts as a word, while only the five characters
    // inside the range are counted.
    EXPECT_EQ(s.Words, 2);
    EXPECT_EQ(s.CharsWithSpaces, 5);
}

TEST_F(DocumentStatisticsTest, ARangeEndingAtAParagraphStartTakesNothingOfIt) {
    auto doc = Doc("\\pard alpha beta\\par\\pard gamma\\par");
    // The range ends at offset 0 of the second paragraph, so it reaches over the first paragraph's
    // mark but holds nothing of "gamma". Counting by paragraph index alone would give two
    // paragraphs.
    Select(*doc, {{0, 0, 1, 0}});
    const TDocStatistics s = Count(*doc);
    EXPECT_EQ(s.Paragraphs, 1);
    EXPECT_EQ(s.Words, 2);
    EXPECT_EQ(s.Lines, 1);
}

TEST_F(DocumentStatisticsTest, LightModesLeaveTheirWordsAtZero) {
    auto doc = Doc("\\pard One two. Three\\chftn{\\footnote\\pard\\plain\\chftn Note.}\\par"
                   "\\trowd\\cellx2000\\pard\\intbl cell\\cell\\row\\pard End\\par");
    const TDocStatistics full = Count(*doc);
    // The zeros expected below prove something only if the full count is not zero, hence the
    // asserts.
    ASSERT_GT(full.Sentences, 0);
    ASSERT_EQ(full.Tables, 1);

    // The flag is popped straight after the count, before any check, so the next mode is not
    // measured with this one still on.
    doc->PushFlagOn(flWordsOnlyStatistics);
    const TDocStatistics wordsOnly = Count(*doc);
    doc->PopFlag();
    EXPECT_EQ(wordsOnly.Words, full.Words);
    EXPECT_EQ(wordsOnly.CharsWithoutSpaces, full.CharsWithoutSpaces);
    EXPECT_EQ(wordsOnly.CharsWithSpaces, full.CharsWithSpaces);
    for (int32_t word :
         {wordsOnly.Pages, wordsOnly.Sentences, wordsOnly.Paragraphs, wordsOnly.Lines,
          wordsOnly.Footnotes, wordsOnly.Tables, wordsOnly.FormatCode})
        EXPECT_EQ(word, 0);

    // Unlike the words-only mode, this one still fills in footnotes and pages.
    doc->PushFlagOn(flRefreshingCountFields);
    const TDocStatistics forFields = Count(*doc);
    doc->PopFlag();
    EXPECT_EQ(forFields.Words, full.Words);
    EXPECT_EQ(forFields.Footnotes, 1);
    EXPECT_EQ(forFields.Pages, full.Pages);
    for (int32_t word :
         {forFields.Sentences, forFields.Paragraphs, forFields.Lines, forFields.Tables})
        EXPECT_EQ(word, 0);
}

TEST_F(DocumentStatisticsTest, PagesOfTheCountedRanges) {
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += "\\pard Line " + std::to_string(i) + "\\par";
    auto doc = Doc(body);
    const TDocStatistics whole = Count(*doc);
    // With at least three pages, the last check can tell counting the pages touched (2) from
    // counting the span between the first and last range (3 or more).
    ASSERT_GE(whole.Pages, 3);
    Select(*doc, {{0, 0, 0, 4}, {1, 0, 1, 4}});
    EXPECT_EQ(Count(*doc).Pages, 1);
    Select(*doc, {{0, 0, 0, 4}, {119, 0, 119, 4}});
    EXPECT_EQ(Count(*doc).Pages, 2) << "the first and the last page";
}

// The progress counts the paragraphs from the first one counted, wherever it lies.
TEST_F(DocumentStatisticsTest, ProgressRunsOverTheParagraphs) {
    auto doc = Doc("\\pard a\\par\\pard b\\par\\pard c\\par\\pard d\\par");
    // Paragraphs 1 to 3 are selected, so the maximum is 3 and the positions run 0, 1, 2 rather
    // than 1, 2, 3.
    Select(*doc, {{1, 0, 3, 1}});
    std::vector<std::string> log;
    TStatisticsProgress progress;
    progress.Begin = [&](int32_t maximum, const std::string& text) {
        log.push_back(text + " / " + std::to_string(maximum));
    };
    progress.Position = [&](int32_t p) { log.push_back(std::to_string(p)); };
    progress.End = [&] { log.push_back("end"); };
    TDocStatistics s;
    // Called directly because Count passes no progress object.
    doc->ComputeStatistics(s, &progress);
    // Comparing the whole log also fixes the order: Begin first, one position per paragraph, End
    // once at the close.
    EXPECT_EQ(log, (std::vector<std::string>{"Preparing statistics... / 3", "0", "1", "2", "end"}));
}

} // namespace
