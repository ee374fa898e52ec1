// Plain text files opened and saved without edits: the bytes come back as they were, in every
// encoding and with every kind of line end; and text of any encoding gives the document that
// the same text in UTF-8 gives.

#include "core/CharTables.h"
#include "engine/model/DocumentFile.h"
#include "engine/readers/Load.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <unicode/ucnv.h>

using namespace vel;
using namespace vel::test;

namespace {

class PlainTextFile : public SaveTest {
protected:
    static void SetUpTestSuite() {
        SaveTest::SetUpTestSuite();
        BuildCharacterTables();
    }

    // The file opened as a document has it (in a window, or hidden as previews and batch
    // jobs have it).
    std::unique_ptr<TDoc> Open(const std::string& path, bool window = true) {
        auto doc = std::make_unique<TDoc>(!window);
        if (window) doc->PushFlagOn(flHasWindow);
        TDocOpeningOptions options;
        options.FileName = path;
        options.Format = dfDetect;
        EXPECT_TRUE(doc->Load(options)) << path;
        EXPECT_EQ(options.Format, dfTXT) << path;
        return doc;
    }

    // Save, as the Save command writes the document over its own file.
    std::string SaveOver(TDoc& doc, int8_t encoding = -1) {
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfTXT;
        options.TextEncoding = encoding;
        EXPECT_EQ(doc.Save(options), 0);
        return ReadFileBytes(doc.FileName);
    }

    std::string File(const std::string& name, std::string_view bytes) {
        const std::string path = (folder_ / name).string();
        WriteFileBytes(path, bytes);
        return path;
    }

    // What the document holds, paragraph by paragraph.
    static std::string Runs(const TDoc& doc) {
        std::string out;
        for (int32_t p = 0; p < doc.ParagraphCount(); ++p)
            out += CanonicalRun(doc, *doc.GetParagraph(p)) + "\n";
        return out;
    }
};

std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// The bytes of UTF-8 text in an ICU converter's charset.
std::string Encode(const char* charset, std::string_view utf8) {
    std::string out(utf8.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_convert(charset, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                   utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << charset;
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

} // namespace

TEST_F(PlainTextFile, OpenedAndSavedUnchangedKeepsItsBytes) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"LF", "one\ntwo\n"},
        {"LF, no final line break", "one\ntwo"},
        {"CR LF", "one\r\n\r\ntwo\r\n"},
        {"CR LF, no final line break", "one\r\ntwo"},
        {"CR", "one\rtwo\r"},
        {"LF CR", "one\n\rtwo"},
        {"mixed line ends", "one\r\ntwo\nthree\rfour\n\rfive\r\n"},
        {"empty lines at the end", "one\n\n\n"},
        {"only a line break", "\n"},
        {"empty", ""},
        {"tab and form feed", "a\tb\fc\n"},
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF"
                                       "caf\xC3\xA9\r\nzwei\r\n"},
        {"UTF-8 no-break space and C1 character", "1\xC2\xA0km \xC2\x96\n"},
        {"UTF-16 LE", Utf16(u"caf\u00E9 \u20AC\U0001F600\nzwei\n", false)},
        {"UTF-16 BE", Utf16(u"caf\u00E9 \u20AC\U0001F600\r\nzwei", true)},
        {"UTF-16 with a lone surrogate", Utf16(u"a\xD83D"
                                               u"b\n",
                                               false)},
        {"UTF-16 with an odd last byte", Utf16(u"ab\n", false) + "c"},
        {"UTF-16 BE with an odd last byte", Utf16(u"ab", true) + "\xD8"},
        {"single bytes with no-break space", "100\xA0km, caf\xE9\n"},
        {"single bytes with dashes", "a\x96"
                                     "b\x97"
                                     "c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool window : {true, false}) {
            const std::string path = File("round.txt", c.Bytes);
            auto doc = Open(path, window);
            EXPECT_EQ(SaveOver(*doc), c.Bytes) << (window ? "in a window" : "hidden");
        }
    }
}

// An edited file keeps each line's own line end; a line made since takes the one most of
// the file's lines have.
TEST_F(PlainTextFile, EditedLinesKeepTheirOwnLineEnds) {
    auto doc = Open(File("mixed.txt", "one\r\ntwo\nthree\r\n"));
    EXPECT_EQ(doc->File.TextLineEnd, tlCrLf);
    TPar* added = doc->InsertParagraph(1);
    RunBuilder run;
    run.Text("new").ParMark();
    added->RunBuffer.SetData(run.Memory().Data, run.Memory().Size);
    added->RebuildCompanion();
    EXPECT_EQ(SaveOver(*doc), "one\r\nnew\r\ntwo\nthree\r\n");
    // the first line's end does not decide for the others
    EXPECT_EQ(Open(File("lf.txt", "a\r\nb\nc\nd"))->File.TextLineEnd, tlLf);
}

TEST_F(PlainTextFile, Utf16GivesTheDocumentOfTheSameTextInUtf8) {
    const std::u16string text = u"Plain ASCII, caf\u00E9, 100\u00A0km, \u20AC and "
                                u"\U0001F600\r\n\ttabbed\fnext page\r\n";
    const std::string utf8 = "Plain ASCII, caf\xC3\xA9, 100\xC2\xA0km, \xE2\x82\xAC and "
                             "\xF0\x9F\x98\x80\r\n\ttabbed\fnext page\r\n";
    const std::string expected = Runs(*Open(File("utf8.txt", utf8)));
    EXPECT_NE(expected.find("\"Plain ASCII, caf\"[24:233]"), std::string::npos) << expected;
    EXPECT_EQ(Runs(*Open(File("le.txt", Utf16(text, false)))), expected);
    EXPECT_EQ(Runs(*Open(File("be.txt", Utf16(text, true)))), expected);
}

// Text that is not UTF-8 is read in the code page it is in, and saved back in it.
TEST_F(PlainTextFile, LegacyCodePagesAreRecognisedAndKept) {
    struct Case {
        const char* Charset; // as ICU names it
        uint32_t CodePage;
        const char* Text; // UTF-8
    };
    const Case cases[] = {
        {"KOI8-R", 20866,
         "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая "
         "электрификация южных губерний даст мощный толчок подъёму сельского хозяйства."},
        {"windows-1251", 1251,
         "Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая "
         "электрификация южных губерний даст мощный толчок подъёму сельского хозяйства."},
        {"ISO-8859-7", 28597,
         "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Η γρήγορη καφέ αλεπού πηδάει πάνω από τον "
         "τεμπέλη σκύλο, και όλοι γελούν μαζί της στο χωριό."},
        {"windows-950-2000", 950,
         "我能吞下玻璃而不傷身體。這是一個用來測試字元編碼偵測的句子，我們希望偵測器能夠正確地辨認"
         "出正體中文的編碼方式。"},
        {"EUC-KR", 949,
         "나는 유리를 먹을 수 있어요. 그래도 아프지 않아요. 이 문장은 문자 인코딩 감지를 시험하기 "
         "위한 한국어 문장입니다."},
        {"Shift_JIS", 932,
         "私はガラスを食べられます。それは私を傷つけません。この文章は文字コードの判定を試すため"
         "の日本語の文章です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Charset);
        const std::string text = std::string(c.Text) + "\n" + c.Text + "\n";
        const std::string bytes = Encode(c.Charset, text);
        auto doc = Open(File("legacy.txt", bytes));
        EXPECT_EQ(doc->File.TextEncoding, teAnsi);
        EXPECT_EQ(doc->File.TextCodePage, c.CodePage);
        // the document holds the same characters as the UTF-8 text
        EXPECT_EQ(Runs(*doc), Runs(*Open(File("utf8.txt", text))));
        std::string losses;
        EXPECT_FALSE(doc->CollectFormatLosses(nullptr, dfTXT, losses)) << losses;
        EXPECT_EQ(SaveOver(*doc), bytes);
    }
    // Double-byte characters cut by the edge of a block of the input are read whole: one
    // ASCII letter first puts every lead byte at an odd offset.
    std::string longText = "x";
    while (longText.size() < 100000)
        longText += std::string(cases[5].Text) + "\n";
    const std::string longBytes = Encode("Shift_JIS", longText);
    auto longDoc = Open(File("long.txt", longBytes));
    EXPECT_EQ(longDoc->File.TextCodePage, 932u);
    EXPECT_EQ(Runs(*longDoc).find("[24:65533]"), std::string::npos);
    EXPECT_EQ(SaveOver(*longDoc), longBytes);
    // A short Western text the detector cannot place stays Windows-1252.
    auto doc = Open(File("short.txt", "caf\xE9\n"));
    EXPECT_EQ(doc->File.TextCodePage, 1252u);
    EXPECT_EQ(SaveOver(*doc), "caf\xE9\n");
}

// Control bytes other than tab, vertical tab and form feed break nothing: the shift bytes
// are dropped, the form feed is the one page break.
TEST_F(PlainTextFile, OnlyTheFormFeedStartsAPage) {
    for (const std::string& text : {std::string("a\x0F"
                                                "b\x0E"
                                                "c\fd"),
                                    Utf16(u"a\x0F"
                                          u"b\x0E"
                                          u"c\fd",
                                          false)}) {
        auto doc = Open(File("controls.txt", text));
        const std::string runs = Runs(*doc);
        EXPECT_NE(runs.find("\"abc\"[23:8]\"d\"[23:2]\n"), std::string::npos) << runs;
        EXPECT_EQ(runs.find("[23:6]"), std::string::npos) << runs;
    }
}
