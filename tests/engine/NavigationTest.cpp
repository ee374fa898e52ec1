// Word moves, words, web addresses, file paths and sentences in a document's text.

#include "core/Settings.h"
#include "engine/model/ParagraphWords.h"
#include "tests/engine/TextFixture.h"

#include <algorithm>

using namespace vel;
using namespace vel::test;

namespace {

class Navigation : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        saved_ = Options().Edit.EditFlags;
        savedExtensions_ = Options().FileExts;
        Options().Edit.EditFlags &= ~0x100u;
    }
    void TearDown() override {
        Options().Edit.EditFlags = saved_;
        Options().FileExts = savedExtensions_;
    }
    static void TreatUrlsAsWords(bool on) {
        if (on)
            Options().Edit.EditFlags |= 0x100u;
        else
            Options().Edit.EditFlags &= ~0x100u;
    }
    std::string Text(const TSpan& span) const { return doc.GetSpanTextAnsi(span); }

private:
    uint32_t saved_ = 0;
    std::vector<std::string> savedExtensions_;
};

struct TMove {
    int32_t par, offset, toPar, toOffset;
};

TEST_F(Navigation, WordMoves) {
    Body("Don't stop, now!");                    // 0: length 17
    Body("second line");                         // 1
    Body("visit www.example.com/path/page now"); // 2: the address is 6..31, length 36
    const TMove previous[] = {
        {0, 0, 0, 0},   // the navigation range's first paragraph: stays
        {1, 0, 0, 16},  // the previous paragraph, before its end mark
        {0, 5, 0, 4},   // from the end of "Don't": the apostrophe ends the word run
        {0, 4, 0, 0},   // from its last letter: the word's start
        {0, 12, 0, 10}, // over the blank to the comma
        {0, 10, 0, 6},  // from the comma to "stop"
        {2, 32, 2, 27}, // the last part of an address
    };
    for (const TMove& m : previous) {
        const TDocPosition to = doc.FindPrevWordStart({m.par, m.offset});
        EXPECT_EQ(to.Par, m.toPar) << m.par << "." << m.offset;
        EXPECT_EQ(to.Offset, m.toOffset) << m.par << "." << m.offset;
    }
    const TMove next[] = {
        {0, 0, 0, 4},   // stops at the t of "Don't"
        {0, 4, 0, 6},   // over the blank
        {0, 9, 0, 10},  // the comma is a word of its own
        {0, 10, 0, 12}, // from the comma over the blank
        {0, 15, 0, 16}, // the last word before the end mark
        {0, 16, 1, 0},  // before the end mark: the next paragraph
        {2, 6, 2, 9},   // "www" then the dot
        {2, 35, 2, 36}, // the last paragraph: after its end mark
        {2, 36, 2, 36}, // and there it stays
    };
    for (const TMove& m : next) {
        const TDocPosition to = doc.FindNextWordStart({m.par, m.offset});
        EXPECT_EQ(to.Par, m.toPar) << m.par << "." << m.offset;
        EXPECT_EQ(to.Offset, m.toOffset) << m.par << "." << m.offset;
    }

    TreatUrlsAsWords(true);
    EXPECT_EQ(doc.FindNextWordStart({2, 6}).Offset, 32) << "the address is one word";
    EXPECT_EQ(doc.FindPrevWordStart({2, 32}).Offset, 6);
    EXPECT_EQ(Text(doc.GetWordAt({2, 12})), "www.example.com/path/page");
    TreatUrlsAsWords(false);
    EXPECT_EQ(Text(doc.GetWordAt({2, 12})), "example");

    EXPECT_EQ(Text(doc.GetWordAt({0, 1})), "Don't");
    EXPECT_EQ(Text(doc.GetWordAt({0, 5})), "Don't") << "right after the word";
    EXPECT_EQ(doc.GetWordAt({0, 11}).Length, 0) << "between two delimiters";
    EXPECT_EQ(doc.FindPrevWordStart({99, 3}).Par, 2) << "a stale position is clamped";
}

// The one-view walker of a paragraph's words answers as the caret commands do, at every
// offset, with web addresses as words and without.
TEST_F(Navigation, AParagraphsWordsReadInOneViewAreTheCaretCommandsWords) {
    Body("Don't stop, now!");
    Body("visit www.example.com/path/page now -- 1,000.50 \"quoted\" (x)");
    Body("");
    for (const bool urls : {false, true}) {
        TreatUrlsAsWords(urls);
        for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
            const TParagraphWords words(doc, p);
            for (int32_t o = 0; o <= doc.GetParagraph(p)->CharCount(); ++o) {
                const TSpan expected = doc.GetWordAt({p, o});
                const TSpan word = words.WordAt(o);
                EXPECT_EQ(word.Position.Offset, expected.Position.Offset)
                    << urls << " " << p << "." << o;
                EXPECT_EQ(word.Length, expected.Length) << urls << " " << p << "." << o;
                const TDocPosition next = doc.FindNextWordStart({p, o});
                const TDocPosition walked = words.NextWordStart(o);
                EXPECT_EQ(walked.Par, next.Par) << urls << " " << p << "." << o;
                EXPECT_EQ(walked.Offset, next.Offset) << urls << " " << p << "." << o;
            }
        }
    }
}

TEST_F(Navigation, WebAddressesInText) {
    struct Case {
        const char* text;
        int32_t at;
        const char* address;
    } cases[] = {
        {"see (www.example.com).", 8, "www.example.com"},
        {"go to http://x.org/a?b=1, then", 10, "http://x.org/a?b=1"},
        {"mail me@example.de now", 7, "me@example.de"},
        {"not.a.url here", 3, ""},
        {"plain words", 2, ""},
    };
    for (const Case& c : cases) {
        const int32_t p = Body(c.text);
        EXPECT_EQ(Text(doc.GetUrlAt({p, c.at})), c.address) << c.text;
        EXPECT_EQ(doc.GetUrlOrFilePathAt({p, c.at}).Length, doc.GetUrlAt({p, c.at}).Length);
    }
}

TEST_F(Navigation, FilePathsInText) {
    Options().FileExts = {"doc", "txt"};
    struct Case {
        const char* text;
        int32_t at;
        const char* path;
    } cases[] = {
        {"open C:\\docs\\x.zzz now", 8, "C:\\docs\\x.zzz"}, // a drive: any extension
        {"at \\\\server\\share\\a.b, end", 6, "\\\\server\\share\\a.b"},
        {"file (report.DOC) please", 8, "report.DOC"}, // a listed extension
        {"file report.xyz please", 8, ""},
        {"just words", 2, ""},
    };
    for (const Case& c : cases) {
        const int32_t p = Body(c.text);
        EXPECT_EQ(Text(doc.GetFilePathAt({p, c.at})), c.path) << c.text;
    }
    const int32_t p = Body("word");
    EXPECT_EQ(Text(doc.GetWordOrLinkAt({p, 1})), "word");
}

TEST_F(Navigation, LinkCandidatesMarkEveryPlaceALinkIsFoundAt) {
    Options().FileExts = {"doc", "txt"};
    const char* texts[] = {
        "see (www.example.com). go to http://x.org/a?b=1, then",
        "mail me@example.de now, or \"ftp:x.de\" and [a.b]",
        "open C:\\docs\\x.zzz now at \\\\server\\share\\a.b, end",
        "file (report.DOC) please: c:x 'q:' 1.5 e.g. x/y.txt|z",
        "plain words, no links here",
    };
    for (const char* text : texts) {
        const int32_t p = Body(text);
        const std::vector<uint8_t> marks = LinkCandidates(doc, p);
        const int32_t length = doc.GetParagraph(p)->CharCount();
        ASSERT_EQ(marks.size(), size_t(length) + 1) << text;
        for (int32_t o = 0; o <= length; ++o)
            if (doc.GetUrlOrFilePathAt({p, o}).Length > 0)
                EXPECT_TRUE(marks[size_t(o)]) << text << " at " << o;
    }
    const int32_t plain = doc.ParagraphCount() - 1;
    const std::vector<uint8_t> marks = LinkCandidates(doc, plain);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 0);
}

TEST_F(Navigation, SentenceStarts) {
    struct Case {
        const char* text;
        const char* word; // the word whose start is asked about
        bool start;
    } cases[] = {
        {"It ends. Then", "Then", true},
        {"Use e.g. this", "this", false},   // an abbreviation of letter pairs
        {"Wait... then", "then", false},    // an ellipsis
        {"Wait . . . then", "then", false}, // a spaced ellipsis in English
        {"He said \"Stop!\" Then", "Then", false},
        {"He said \"Stop.\" Then", "Then", true},
        {"a) First", "First", true}, // after an enumerator
        {"Ends here.  Two", "Two", true},
        {"\"Quoted\" text", "Quoted", true}, // only quotes before it
        {"no end here", "end", false},
        {"* Bullet", "Bullet", true}, // a typed bullet
    };
    for (const Case& c : cases) {
        const int32_t p = Body(c.text);
        const int32_t at = static_cast<int32_t>(std::string_view(c.text).rfind(c.word));
        EXPECT_EQ(doc.IsSentenceStart({p, at}), c.start) << c.text;
    }
}

// A bullet typed by hand is "*" or a private-use character; a UTF-16 letter is text.
TEST_F(Navigation, OnlyBulletCharactersStartASentenceAfterThem) {
    struct Case {
        int32_t unit;
        uint8_t blank;
        bool start;
    } cases[] = {
        {0xF0B7, scTab, true},  // a picture-font bullet
        {0x03A9, ' ', false},   // Omega, a letter without its own code page
        {'*', scEnSpace, true}, // a star and an en space
    };
    for (const Case& c : cases) {
        RunBuilder run = In(Times());
        if (c.unit == '*')
            run.Text("*");
        else
            run.Rec(ccWideChar, c.unit);
        if (c.blank == ' ')
            run.Text(" ");
        else
            run.Special(c.blank);
        const int32_t p = Para(run.Text("text"));
        doc.GetParagraph(p)->NormalizeControls(); // as editing leaves it: UTF-16 flagged
        EXPECT_EQ(doc.IsSentenceStart({p, 2}), c.start) << std::hex << c.unit;
    }
}

TEST_F(Navigation, SentenceRanges) {
    const int32_t p = Body("First one. Second one here. Third");
    TDocRange r;
    doc.GetSentenceRange({p, 14}, r);
    EXPECT_EQ(Text({r.Start, r.End.Offset - r.Start.Offset}), "Second one here.");
    doc.GetSentenceRange({p, 2}, r);
    EXPECT_EQ(Text({r.Start, r.End.Offset - r.Start.Offset}), "First one.");

    // In Spanish a question opens with its inverted mark.
    const int32_t s = Para(In(Times()).Attr(cfLanguage, 0x0C0A).Text("Hola. \xBFQu\xE9 tal?"));
    EXPECT_TRUE(doc.IsSentenceStart({s, 7}));
    doc.GetSentenceRange({s, 8}, r);
    EXPECT_EQ(r.Start.Offset, 6);
    EXPECT_EQ(r.End.Offset, 15);
    const int32_t e = Body("Hola. \xBFQu\xE9 tal?");
    EXPECT_FALSE(doc.IsSentenceStart({e, 7})) << "the mark is not skipped in English";
}

TEST_F(Navigation, AParagraphsSentencesReadInOneViewAreTheSentenceRanges) {
    Body("First one. Second one here. Third");
    Body("a) Item one.  Use e.g. this... then \"Stop!\" Then www.x.org/a. End");
    Body("* Bullet text. Wait . . . then? Yes!");
    Para(In(Times()).Attr(cfLanguage, 0x0C0A).Text("Hola. \xBFQu\xE9 tal? Bien."));
    Body("");
    for (const bool urls : {false, true}) {
        TreatUrlsAsWords(urls);
        for (int32_t p = 0; p < doc.ParagraphCount(); ++p) {
            const int32_t length = doc.GetParagraph(p)->CharCount();
            const TParagraphSentences sentences(doc, p);
            // Backwards too: a place decided for one sentence is read again for another.
            for (const bool forward : {true, false})
                for (int32_t k = 0; k <= length; ++k) {
                    const int32_t o = forward ? k : length - k;
                    TDocRange expected;
                    doc.GetSentenceRange({p, o}, expected);
                    EXPECT_EQ(sentences.EndAt(o), expected.End.Offset)
                        << urls << " " << p << "." << o;
                }
        }
    }
}

TEST_F(Navigation, Enumerators) {
    struct Case {
        const char* text;
        int32_t length;
        bool enumerator;
    } cases[] = {
        {"a) item", 1, true},   {"12. item", 2, true}, {"iv. item", 2, true},
        {"ab) item", 2, false}, {"a item", 1, false},  {"xq. item", 2, false},
    };
    for (const Case& c : cases) {
        const int32_t p = Body(c.text);
        const TSpan span{{p, 0}, c.length};
        EXPECT_EQ(doc.IsEnumeratorAt(span, Text(span)), c.enumerator) << c.text;
    }
    const int32_t p = Body("x a) item");
    EXPECT_FALSE(doc.IsEnumeratorAt({{p, 2}, 1}, "a")) << "not at a paragraph or line start";
}

} // namespace
