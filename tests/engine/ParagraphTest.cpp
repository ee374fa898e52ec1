/*
 * Checks the paragraph model on small hand-built documents, from pooled lines and line lookup to
 * word lists, sentence ranges and link detection. A test writes a run buffer with RunBuilder, and
 * the fixture puts it into a fresh paragraph of its document and rebuilds the companion text from
 * it. Nothing is laid out for real where a test needs lines of known length: SetLines makes them
 * from character counts. Offsets in the expectations count characters from 0, and the end of a
 * range is exclusive.
 */
#include "engine/model/Paragraph.h"

#include "core/CharTables.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Section.h"
#include "tests/engine/RunBuilder.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vel;
using test::RunBuilder;

namespace {

// GoogleTest makes a new fixture for each test, so the document, its paragraphs and its sections
// never carry over from one test to the next.
class Paragraph : public ::testing::Test {
protected:
    void SetUp() override {
        EngineUnitInit(0x0409);
        BuildCharacterTables();
        // With the initial paragraph gone, the first one added has index 0, which positions such
        // as {0, offset} in the sentence test rely on.
        doc.DeleteParagraph(0); // the paragraphs here are the ones each test adds
    }

    // The run buffer is assigned directly, so the companion, which is derived from it, has to be
    // rebuilt before text or character counts are read. Index -1 appends, so the new paragraph is
    // the last of the document.
    TPar* Add(const RunBuilder& content) {
        TPar* p = doc.InsertParagraph(-1);
        p->RunBuffer = content.Memory();
        p->RebuildCompanion();
        return p;
    }
    TPar* AddText(std::string_view text) { return Add(RunBuilder().Text(text).ParMark()); }

    // Lines of the given character counts, as line formatting would leave them.
    static void SetLines(TPar* p, std::initializer_list<int32_t> counts) {
        // Lines from an earlier call go back to the pool first, otherwise the new counts would be
        // added behind them.
        p->RecycleLines();
        for (int32_t count : counts) {
            TLine* line = TLine::Allocate(p);
            line->CharCount = count;
            // Taken before the line is pushed, so the first line gets index 0.
            line->Index = p->LineCount();
            p->Lines.push_back(line);
        }
    }

    TDoc doc;
};

} // namespace

TEST_F(Paragraph, RecyclingReturnsLinesAndKeepsTheParagraphForReuse) {
    TPar* p = AddText("some text");
    std::vector<int32_t> counts(1000, 1);
    for (int32_t i = 0; i < 1000; ++i) {
        TLine* line = TLine::Allocate(p);
        line->CharCount = 1;
        p->Lines.push_back(line);
    }
    // Counted after the thousand lines were taken out, so recycling the paragraph must raise the
    // pool by exactly 1000.
    size_t pooledLines = TObjectPool<TLine>::Instance().PooledCount();
    p->Flags = pfNormalized | pfLinesValid;
    p->EditStamp = 5;
    p->AddCheckedSpan(0, 9);
    p->AddSpellMark(0, 4, 0x0000FF);
    // The document must drop its pointer first, or its list would still name a paragraph that the
    // pool may hand out again.
    doc.Paragraphs.pop_back();
    TPar::Recycle(p);
    EXPECT_EQ(TObjectPool<TLine>::Instance().PooledCount(), pooledLines + 1000);
    EXPECT_EQ(p->LineCount(), 0);
    EXPECT_EQ(p->RunBuffer.Size, 0);
    EXPECT_EQ(p->Companion.Size, 0);

    // The pool gives back the paragraph that was just returned, so this looks at the same object
    // and shows which fields were reset.
    TPar* again = TPar::Allocate(&doc);
    EXPECT_EQ(again, p);
    EXPECT_EQ(again->Flags, 0);
    EXPECT_EQ(again->EditStamp, 0);
    EXPECT_EQ(again->Document, &doc);
    // Spelling state of the old text does not carry over to the new one.
    EXPECT_FALSE(again->IsSpellChecked(0, 4));
    EXPECT_TRUE(again->Marks.empty());
    EXPECT_EQ(again->HasDrawnMarks, 0);
    // This paragraph was allocated directly and is not in the document's list, so the test returns
    // it itself.
    TPar::Recycle(again);
}

TEST_F(Paragraph, FindLineHintDecidesWhereAWrappedLineStarts) {
    // "aaaa bbbb " wraps after 5 characters; line 1 ends with a line break (7).
    TPar* p = Add(RunBuilder().Text("aaaa bbb").Special(scLineBreak).Text("cc").ParMark());
    SetLines(p, {5, 4, 3});
    EXPECT_EQ(p->FindLine(5, 0, false), p->Lines[0]) << "hint 0: end of the previous line";
    EXPECT_EQ(p->FindLine(5, INT_MAX, false), p->Lines[1]) << "hint MaxInt: the line itself";
    EXPECT_EQ(p->FindLine(9, 0, false), p->Lines[2]) << "after a line break: the new line";
    EXPECT_EQ(p->FindLine(9, 0, true), p->Lines[1]) << "unless the previous is preferred";
    EXPECT_EQ(p->FindLine(3, 0, false), p->Lines[0]);
    EXPECT_EQ(p->FindLine(0, 0, false), p->Lines[0]);
    EXPECT_EQ(p->FindLine(99, 0, false), p->Lines[2]) << "beyond the end: last line examined";
    EXPECT_TRUE(p->Lines[1]->EndsWithBreak());
    EXPECT_FALSE(p->Lines[0]->EndsWithBreak());
    // The counts of the lines before it: 5 + 4. SetLines does not fill in this field.
    EXPECT_EQ(p->Lines[2]->FirstChar, 9);
}

TEST_F(Paragraph, RebuildLinesWithoutRebuildMarksEverythingStale) {
    TPar* p = AddText("abc");
    SetLines(p, {4});
    p->Flags |= pfLinesValid | pfNormalized;
    p->RebuildLines(false, 0);
    EXPECT_EQ(p->LineCount(), 0);
    EXPECT_FALSE(p->HasFlag(pfLinesValid));
    EXPECT_FALSE(p->HasFlag(pfNormalized));

    p->Format[paRightIndent] = -1440;
    p->RebuildLines(true, 1440 * 6);
    EXPECT_TRUE(p->HasFlag(pfNormalized));
    // 8640 twips and the 1440 gained from the indent are 10080 twips, or 7 inches. At 96 * 8 = 768
    // layout units an inch that makes 5376; the draft view below gets 6 * 768 = 4608.
    EXPECT_EQ(p->LayoutWidth, 7 * 96 * 8) << "a negative right indent widens the print view";
    doc.ViewMode = 1;
    p->RebuildLines(true, 1440 * 6);
    EXPECT_EQ(p->LayoutWidth, 6 * 96 * 8) << "but counts as 0 in the draft views";
}

TEST_F(Paragraph, SaveAndRestoreLinesBringBackTheStoredText) {
    TPar* p = AddText("page 1");
    SetLines(p, {7});
    TLine* line = p->Lines[0];
    p->Flags |= pfLinesValid;
    TSavedLines saved;
    // Saving takes the lines out of the paragraph, which is why it has none and is no longer valid
    // until they are restored.
    p->SaveLines(saved);
    EXPECT_EQ(p->LineCount(), 0);
    EXPECT_FALSE(p->HasFlag(pfLinesValid));
    p->RunBuffer = RunBuilder().Text("page 12").ParMark().Memory();
    p->RebuildCompanion();
    p->RestoreLines(saved);
    EXPECT_EQ(p->RunBuffer.View(), RunBuilder().Text("page 1").ParMark().Memory().View());
    // The replacement text had 8 characters with its mark, so 7 shows that the saved text is back.
    EXPECT_EQ(p->CharCount(), 7);
    ASSERT_EQ(p->LineCount(), 1);
    // The very same line object returns; nothing is formatted anew.
    EXPECT_EQ(p->Lines[0], line);
    EXPECT_TRUE(p->HasFlag(pfLinesValid));
}

TEST_F(Paragraph, TransferBlockBuildsParagraphsWithTheirFormats) {
    TParFormat given = DefaultParFormat;
    given[paAlignment] = 1;
    TPar* receiver = AddText("x");
    receiver->Format[paSpaceAfter] = 120;
    TMemory block;
    AppendTransferParagraph(block, RunBuilder().Text("First").ParMark().Span(), true, &given);
    // Without a format of its own, this paragraph takes that of the receiver when it is read.
    AppendTransferParagraph(block, RunBuilder().Text("Second").ParMark().Span(), true, nullptr);

    TTransferCursor cursor{{block.Bytes(), static_cast<size_t>(block.Size)}};
    TPar* a = doc.InsertParagraph(-1);
    TPar* b = doc.InsertParagraph(-1);
    // Both reads share the cursor, and each leaves it behind the paragraph it read, so they must
    // follow the order of the appends.
    ASSERT_TRUE(ReadTransferParagraph(*a, receiver, cursor).Ok());
    ASSERT_TRUE(ReadTransferParagraph(*b, receiver, cursor).Ok());
    EXPECT_EQ(a->Format, given);
    EXPECT_EQ(b->Format, receiver->Format);
    // The companion holds the paragraph mark as byte 2, so "First" counts six characters.
    EXPECT_EQ(a->Companion.View(), std::string_view("First\x02", 6));
    EXPECT_EQ(b->CharCount(), 7);
    EXPECT_TRUE(cursor.AtEnd());

    // A damaged block leaves the paragraph as it was.
    std::string bad = RunBuilder().Text("ok").ParMark().Bytes().substr(0, 7);
    TTransferCursor badCursor{{reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}};
    TRunBufferError e = ReadTransferParagraph(*a, nullptr, badCursor);
    EXPECT_EQ(e.Status, TRunBufferStatus::TruncatedRecord);
    // Two letters are followed by only five bytes of the mark's record. The error names offset 2,
    // where the cut record begins, not 7, where the bytes run out.
    EXPECT_EQ(e.Offset, 2);
    EXPECT_EQ(a->CharCount(), 6);
}

TEST_F(Paragraph, CheckedSpansJoinWhenTheyTouch) {
    TPar* p = AddText("word");
    p->AddCheckedSpan(10, 20);
    p->AddCheckedSpan(20, 30);
    EXPECT_EQ(p->CheckedStart, 10);
    EXPECT_EQ(p->CheckedEnd, 30);
    p->AddCheckedSpan(40, 50);
    // A paragraph keeps a single checked range. 40 to 50 does not touch 10 to 30, so the range
    // stays as it is.
    EXPECT_EQ(p->CheckedEnd, 30);
    EXPECT_TRUE(p->IsSpellChecked(12, 30));
    // The whole stretch has to lie in the checked range; this one starts before 10.
    EXPECT_FALSE(p->IsSpellChecked(5, 12));

    p->AddSpellMark(1, 3, 0x0000FF);
    p->AddSpellMark(1, 3, 0x0000FF);
    p->AddSpellMark(4, 6, HIDDEN_SPELL_MARK);
    // The repeated mark is not stored twice, which leaves one drawn and one hidden mark.
    EXPECT_EQ(p->Marks.size(), 2u);
    EXPECT_EQ(p->HasDrawnMarks, 1);
    EXPECT_EQ(p->HasHiddenMarks, 1);
}

TEST_F(Paragraph, NoteReferencesTakeTheNextNumberOfTheirKind) {
    TSection* section = doc.Sections.back().get();
    section->Footnotes.NumberFormat = 4; // lower-case letters
    TField footNote(fkNote), endNote(fkNote);
    endNote.Endnote = 1;
    TField ref1(fkNoteReference), ref2(fkNoteReference), ref3(fkNoteReference);
    for (TField* r : {&ref1, &ref2, &ref3})
        r->Flags = FIELD_AUTO_NUMBERED;
    // The kind is read from the note, not from the reference, so ref2 draws on the endnote counter
    // although it stands between two footnotes.
    ref1.Note = &footNote;
    ref2.Note = &endNote;
    ref3.Note = &footNote;
    RunBuilder b;
    for (TField* r : {&ref1, &ref2, &ref3})
        b.Text("x").Start(r->Handle()).Special(scNoteNumber).End(r->Handle());
    TPar* p = Add(b.ParMark());
    SetLines(p, {p->CharCount()});
    int32_t nextFoot = 27, nextEnd = 1;
    EXPECT_TRUE(p->UpdateNoteNumbers(p->Lines[0], nextFoot, nextEnd));
    // Letters run out at 26, after which they are doubled: 27 is "aa" and 28 is "bb", not "ab".
    EXPECT_EQ(ref1.ResultText, "aa");
    EXPECT_EQ(ref2.ResultText, "i");
    EXPECT_EQ(ref3.ResultText, "bb");
    EXPECT_EQ(nextFoot, 29);
    EXPECT_EQ(nextEnd, 2);
    // The counters were advanced to 29 and 2. Starting over from the same values gives the same
    // texts, and the result is true only if a text changed.
    nextFoot = 27;
    nextEnd = 1;
    EXPECT_FALSE(p->UpdateNoteNumbers(p->Lines[0], nextFoot, nextEnd)) << "nothing changed";
    EXPECT_TRUE(p->HasNoteNumberChar());
}

TEST_F(Paragraph, ListLabelTextOfNumberedParagraphs) {
    TAutoList list;
    list.Levels[0].NumberFormat = 0;
    list.Levels[1].NumberFormat = 23; // a bullet
    list.Levels[2].Follow = 2;
    TPar* p = AddText("Item");
    p->Format[paList] = static_cast<int32_t>(list.Handle());
    p->Label = TPar::Allocate(&doc);
    p->Label->Flags |= pfListLabel;
    p->Label->RunBuffer =
        RunBuilder().Rec(ccWideChar, '1').Rec(ccWideChar, '.').Special(scTab).Memory();
    EXPECT_TRUE(p->IsNumbered());
    // The tab that ends the label is returned as a space at this level.
    EXPECT_EQ(p->GetListLabelText(), u"1. ");
    p->Format[paListLevel] = 2; // follow "nothing": the whole label
    EXPECT_EQ(p->GetListLabelText(), u"1.\t");
    p->Format[paListLevel] = 1;
    // A bullet does not count as numbering, so the label text is empty although the label
    // paragraph is still there.
    EXPECT_FALSE(p->IsNumbered());
    EXPECT_EQ(p->GetListLabelText(), u"");
    list.KindByte = 1; // single level: level 0 serves every level
    EXPECT_TRUE(p->IsNumbered());
}

namespace {

std::vector<std::string> Words(const TPar& p) {
    return {p.WordList.begin(), p.WordList.end()};
}

} // namespace

TEST_F(Paragraph, WordListKeepsNumbersWholeAndStopsPhrasesAtParentheses) {
    TPar* p = AddText("Costs 3.5 (euros) today.");
    p->BuildWordList(0);
    ASSERT_EQ(p->WordList.size(), p->WordRecords.size());
    // Gives the index of the first equal entry, or -1. The index also serves for WordRecords,
    // which runs parallel to the list.
    auto find = [&](const std::string& w) {
        for (size_t n = 0; n < p->WordList.size(); ++n)
            if (p->WordList[n] == w) return static_cast<int>(n);
        return -1;
    };
    int number = find("3.5");
    ASSERT_GE(number, 0);
    EXPECT_EQ(p->WordRecords[number].Numeric, 1);
    // "Costs " takes offsets 0 to 5, so the number covers 6 to 8 and ends at 9.
    EXPECT_EQ(p->WordRecords[number].Start, 6);
    EXPECT_EQ(p->WordRecords[number].End, 9);
    EXPECT_GE(find("Costs 3.5"), 0);
    EXPECT_EQ(find("3.5 (euros"), -1);
    EXPECT_EQ(find("3.5 euros"), -1);
    EXPECT_EQ(find("euros) today"), -1) << "nor after a closing one";
    EXPECT_GE(find("euros"), 0);
    int phrase = find("Costs 3.5");
    EXPECT_EQ(p->WordRecords[phrase].Phrase, 1);
    EXPECT_EQ(p->WordRecords[phrase].Numeric, 1);
    EXPECT_TRUE(p->HasFlag(pfWordListValid));

    // Records are ordered by start within a sentence; a rebuild refreshes only the index.
    for (size_t n = 1; n < p->WordRecords.size(); ++n)
        EXPECT_LE(p->WordRecords[n - 1].Start, p->WordRecords[n].Start);
    // Kept from before the rebuild, so that the checks below can tell whether the text was moved
    // to another buffer.
    const std::string_view text = p->WordText;
    p->BuildWordList(7);
    EXPECT_EQ(p->WordRecords[0].Paragraph, 7);
    // Words and phrases are stretches of the paragraph's one word text, kept by the rebuild.
    EXPECT_EQ(p->WordText.data(), text.data());
    for (const std::string_view entry : p->WordList)
        EXPECT_TRUE(entry.data() >= text.data() &&
                    entry.data() + entry.size() <= text.data() + text.size())
            << entry;
}

TEST_F(Paragraph, WordListSplitsByLanguageRules) {
    struct Case {
        int32_t language;
        const char* text;
        std::vector<std::string> words; // single words, in order
    } cases[] = {
        {0x040C, "l'homme", {"l", "homme"}},
        {0x0409, "don't go", {"don't", "go"}},
        {0x0409, "John\x92s car", {"John", "car"}},
        {0x0409, "see www.example.com now", {"see", "now"}},
        {1024, "no spelling here", {}},
    };
    // The paragraphs pile up in the document, so the one just added is always at ParagraphCount()
    // - 1.
    for (const Case& c : cases) {
        TPar* p = Add(RunBuilder().Attr(cfLanguage, c.language).Text(c.text).ParMark());
        p->BuildWordList(doc.ParagraphCount() - 1);
        std::vector<std::string> singles;
        for (size_t n = 0; n < p->WordList.size(); ++n)
            if (!p->WordRecords[n].Phrase) singles.emplace_back(p->WordList[n]);
        EXPECT_EQ(singles, c.words) << c.text;
    }
}

TEST_F(Paragraph, WordListNumbersSentences) {
    TPar* p = AddText("One two. Three four.");
    p->BuildWordList(0);
    std::vector<std::string> expected = {"One", "One two", "two", "Three", "Three four", "four"};
    EXPECT_EQ(Words(*p), expected);
    // One sentence number for each entry of the word list. No phrase joins "two" and "Three",
    // since they stand in different sentences.
    EXPECT_EQ(p->Sentences, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
    // Entry 4 is "Three four": "One two. " is 9 characters long, and 9 + 10 = 19.
    EXPECT_EQ(p->WordRecords[4].Start, 9);
    EXPECT_EQ(p->WordRecords[4].End, 19);
}

TEST_F(Paragraph, IsWordDelimiterTreatsApostrophesByLanguage) {
    TPar* french = Add(RunBuilder().Attr(cfLanguage, 0x040C).Text("l'a").ParMark());
    TPar* english = AddText("it's");
    EXPECT_TRUE(french->IsWordDelimiter('\'', 1));
    EXPECT_TRUE(french->IsWordDelimiter('\x92', 1));
    EXPECT_FALSE(english->IsWordDelimiter('\'', 2));
    EXPECT_TRUE(english->IsWordDelimiter(' ', 2));
    // The character to judge is the one passed in, not the one in the text, where offset 2 holds
    // the apostrophe.
    EXPECT_FALSE(english->IsWordDelimiter('a', 2));
}

TEST_F(Paragraph, SentenceRangeSkipsAbbreviationsAndEllipses) {
    TPar* p = AddText("See e.g. this one. Next... still here. Last");
    (void)p;
    struct Case {
        int32_t offset, start, end;
    } cases[] = {
        {0, 0, 18},   // "See e.g. this one."
        {10, 0, 18},  // inside it
        {20, 19, 38}, // "Next... still here."
        {40, 39, 43}, // "Last"
    };
    for (const Case& c : cases) {
        TDocRange r;
        // The space between two sentences belongs to neither range: the first ends at 18 and the
        // next starts at 19. The last one ends at 43, before the paragraph mark.
        doc.GetSentenceRange({0, c.offset}, r);
        EXPECT_EQ(r.Start.Offset, c.start) << c.offset;
        EXPECT_EQ(r.End.Offset, c.end) << c.offset;
    }
}

TEST_F(Paragraph, LinksByTheirLook) {
    EXPECT_TRUE(LooksLikeUrl("www.example.org"));
    EXPECT_TRUE(LooksLikeUrl("someone@mail.xyz"));
    EXPECT_FALSE(LooksLikeUrl("version1.5"));
    EXPECT_FALSE(LooksLikeUrl("report.Com"));
    EXPECT_TRUE(LooksLikeUrl("example.com"));
    EXPECT_TRUE(LooksLikeFilePath("C:\\docs\\a.txt"));
    // With the escapes resolved this is \\server\share\x, a network path without a drive letter.
    EXPECT_TRUE(LooksLikeFilePath("\\\\server\\share\\x"));
    EXPECT_FALSE(LooksLikeFilePath("notes.txt"));
}
