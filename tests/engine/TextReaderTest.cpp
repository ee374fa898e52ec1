// The plain-text reader through the loading door: line ends, control characters, NUL bytes,
// the encodings Linux text comes in, and the open last paragraph.

#include "engine/readers/text/TextReader.h"
#include "core/Languages.h"
#include "engine/model/DocumentFile.h"
#include "tests/engine/LoadTestSupport.h"

#include <fstream>
#include <iterator>

using namespace vel;
using namespace vel::test;

namespace {

using PlainText = LoadTest;

TEST_F(PlainText, LineEndsAndControlCharacters) {
    struct Case {
        std::string_view Input;
        const char* Runs;
    };
    const Case cases[] = {
        // CR LF and LF alone give the same paragraphs, empty lines included
        {"one\r\n\r\ntwo\r\n", "\"one\" [par]\n[par]\n\"two\" [par]\n"},
        {"one\n\ntwo\n", "\"one\" [par]\n[par]\n\"two\" [par]\n"},
        // LF CR is one break, CR CR two
        {"a\n\rb\r\rc", "\"a\" [par]\n\"b\" [par]\n[par]\n\"c\"\n"},
        // tab, form feed, vertical tab, no-break space; other control bytes are dropped
        {"a\tb\fc\vd\xA0"
         "e\x01"
         "f",
         "\"a\" [tab] \"b\" [page] \"c\" [line] \"d\" [nbsp] \"ef\"\n"},
        // a NUL byte is dropped, the text after it stays
        {std::string_view("before\0after\nnext", 17), "\"beforeafter\" [par]\n\"next\"\n"},
    };
    for (const Case& c : cases) {
        TDocOpeningOptions options;
        bool ok = false;
        auto doc = LoadMemory(c.Input, dfDetect, &options, &ok);
        ASSERT_TRUE(ok) << c.Input;
        EXPECT_EQ(options.Format, dfDetect);
        EXPECT_EQ(Runs(*doc), c.Runs) << c.Input;
        EXPECT_EQ(CheckRunBuffers(*doc), "");
    }
}

TEST_F(PlainText, TheLastLineStaysOpenAndIsNotCounted) {
    TDocOpeningOptions options;
    auto doc = LoadMemory("first\nlast", dfTXT, &options);
    EXPECT_EQ(doc->ParagraphCount(), 2);
    EXPECT_EQ(options.ParCount, 1);
    doc = LoadMemory("first\nlast\n", dfTXT, &options);
    EXPECT_EQ(doc->ParagraphCount(), 2);
    EXPECT_EQ(options.ParCount, 2);
}

TEST_F(PlainText, EncodingsOfLinuxText) {
    struct Case {
        std::string_view Input;
        uint8_t Encoding;
        bool Bom;
        const char* Runs;
    };
    const Case cases[] = {
        {"plain", teAnsi, false, "\"plain\"\n"},
        // valid UTF-8 that is not ASCII: every non-ASCII character a UTF-16 record
        {"caf\xC3\xA9 \xE2\x82\xAC", teUtf8, false, "\"caf\" [u+00E9] \" \" [u+20AC]\n"},
        {"\xEF\xBB\xBFok", teUtf8, true, "\"ok\"\n"},
        // a character beyond the first plane becomes a surrogate pair
        {"\xF0\x9F\x98\x80", teUtf8, false, "[u+D83D] [u+DE00]\n"},
        // not UTF-8: single bytes of the code page
        {"caf\xE9", teAnsi, false, "\"caf\\xE9\"\n"},
        // UTF-16 with its mark: decoded as UTF-8 is, plain letters as text
        {std::string_view("\xFF\xFE"
                          "A\0\r\0\n\0\xAC\x20",
                          10),
         teUtf16LE, true, "\"A\" [par]\n[u+20AC]\n"},
        {std::string_view("\xFE\xFF\0A\0\r\0\n\x20\xAC", 10), teUtf16BE, true,
         "\"A\" [par]\n[u+20AC]\n"},
    };
    for (const Case& c : cases) {
        const std::span bytes(reinterpret_cast<const uint8_t*>(c.Input.data()), c.Input.size());
        const TTextEncodingChoice choice = ChooseTextEncoding(bytes);
        EXPECT_EQ(choice.Encoding, c.Encoding) << c.Input;
        EXPECT_EQ(choice.ByteOrderMark, c.Bom) << c.Input;
        auto doc = LoadMemory(c.Input, dfTXT);
        EXPECT_EQ(Runs(*doc), c.Runs) << c.Input;
        EXPECT_EQ(doc->File.TextEncoding, c.Encoding);
    }
}

// Text files in encodings the charset detector does not name, or names but the program did
// not read: each opens with its own text, asks nothing, and is saved back the same way.
TEST_F(PlainText, TextsOfEveryEncodingOpenWithTheirText) {
    auto fixture = [](const std::string& name) {
        std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/text/" + name, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    const struct {
        const char* File;
        uint32_t CodePage;
    } cases[] = {
        {"ja.euc-jp.txt", 20932},       {"ja.iso-2022-jp.txt", 50220},
        {"ko.iso-2022-kr.txt", 50225},  {"ko.johab.txt", 1361},
        {"ru.ibm855.txt", 855},         {"ru.ibm866.txt", 866},
        {"ru.mac-cyrillic.txt", 10007}, {"en.ebcdic-500.txt", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string name = c.File;
        const std::string bytes = fixture(name);
        ASSERT_FALSE(bytes.empty());
        box_.Asked.clear();
        bool ok = false;
        auto doc = LoadFile(Write(name, bytes), dfDetect, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_TRUE(box_.Asked.empty()) << Asked(); // not taken for binary data
        EXPECT_EQ(doc->File.TextCodePage, c.CodePage);
        // the last line's break ends the last paragraph
        EXPECT_EQ(WideToUtf8(DumpWideText(*doc)), fixture(name.substr(0, 2) + ".utf8.txt"));
    }
}

// A real Russian text in the PC's page 866, which the charset detector takes for Greek.
TEST_F(PlainText, RussianTextOfThePcPageOpensAsRussian) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    auto doc = OpenSample("tika-russian.cp866.txt", dfTXT);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->File.TextCodePage, 866u);
    const std::string text = WideToUtf8(DumpWideText(*doc));
    EXPECT_TRUE(text.starts_with("Однажды, в студеную зимнюю пору,\nЯ из лесу вышел; был "
                                 "сильный мороз.\n"))
        << text;
}

TEST_F(PlainText, TheEncodingScanSeesSequencesCutBetweenBlocks) {
    // "é" split across two pieces is still UTF-8; a bad byte at the end is not
    TTextEncodingScanner split;
    split.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("ab\xC3"), 3));
    split.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("\xA9z"), 2));
    EXPECT_EQ(split.Finish().Encoding, teUtf8);
    TTextEncodingScanner bad;
    bad.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("abc\xC3"), 4));
    EXPECT_EQ(bad.Finish().Encoding, teAnsi);
}

TEST_F(PlainText, UnicodeClipboardTextIsReadAsUtf16) {
    auto doc = std::make_unique<TDoc>(true);
    doc->PushFlagOn(flUtf16Input);
    const std::string_view units("H\0i\0", 4);
    TDocOpeningOptions options;
    options.Source = 1;
    options.Format = dfTXT;
    options.Data = std::span(reinterpret_cast<const uint8_t*>(units.data()), units.size());
    ASSERT_TRUE(doc->Load(options));
    EXPECT_EQ(Runs(*doc), "[u+0048] [u+0069]\n");
}

TEST_F(PlainText, AFileTakesTheFormatOfThePlainTextTemplate) {
    // Long lines cross the block edges of the work block; the template's font comes with
    // every paragraph.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of a text long enough to fill blocks\r\n";
    bool ok = false;
    TDocOpeningOptions options;
    auto doc = LoadFile(Write("long.txt", text), dfDetect, &ok, &options);
    ASSERT_TRUE(ok);
    EXPECT_EQ(options.Format, dfTXT);
    EXPECT_EQ(options.ParCount, 3000);
    ASSERT_EQ(doc->ParagraphCount(), 3000);
    EXPECT_EQ(DumpRunBuffer(*doc, *doc->GetParagraph(2999)),
              "<f=Courier New/0> <fs=22> \"line 2999 of a text long enough to fill blocks\" "
              "[par]");
    EXPECT_EQ(CheckRunBuffers(*doc), "");
}

} // namespace
