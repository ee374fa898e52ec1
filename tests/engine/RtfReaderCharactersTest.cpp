#include "tests/engine/RtfTestSupport.h"

#include "core/Languages.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <string>

using namespace vel;
using namespace vel::test;

namespace {

// A suite of its own: the font variants these tests register stay out of the font list of
// the other reader tests.
class RtfCharactersTest : public RtfReaderTest {};

// A paragraph's text as the user reads it, without its paragraph mark.
std::u16string Text(const TDoc& doc, int32_t paragraph = 0) {
    const TPar* p = doc.GetParagraph(paragraph);
    std::u16string text = doc.GetSpanTextW({{paragraph, 0}, p->CharCount()}, tmUnicodeNbsp);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.pop_back();
    return text;
}

constexpr const char* kJapaneseFont = "{\\fonttbl{\\f1\\fmodern\\fcharset128 MS Mincho;}}\\f1 ";
constexpr const char* kChineseFont = "{\\fonttbl{\\f1\\fnil\\fcharset134 SimSun;}}\\f1 ";

} // namespace

// In a double-byte code page a lead byte and the byte after it are one character, also when
// either is 0x96, 0x97 or 0xA0 (en dash, em dash and no-break space in the single-byte
// pages), and also when the pair is cut between a hex escape and a plain byte.
TEST_F(RtfCharactersTest, LeadBytesPairByTheFontsCodePage) {
    struct Case {
        std::string Rtf;
        std::u16string Text;
    };
    const std::string japanese = std::string("{\\rtf1") + kJapaneseFont;
    const std::string chinese = std::string("{\\rtf1") + kChineseFont;
    const Case cases[] = {
        {japanese + "\\'97\\'76\\'96\\'b3}", u"\u8981\u7121"},
        // the trail byte as a plain letter, and as an escaped backslash
        {japanese + "\\'97v\\'96\\'b3 \\'95\\\\}", u"\u8981\u7121 \u8868"},
        // 8-bit text written as it is
        {japanese + "\x97v\x96\xb3}", u"\u8981\u7121"},
        {chinese + "\\'96\\'97\\'97\\'a0\\'a0\\'96 \\'b2\\'e2}", u"\u679F\u68E4\u723E \u6D4B"},
        // a Macintosh file: its Japanese character set reads Shift-JIS, not Mac Roman
        {"{\\rtf1\\mac\\ansicpg10001{\\fonttbl{\\f1\\fnil\\fcharset78 Osaka;}}\\f1 "
         "\\'97\\'76\\'96\\'b3}",
         u"\u8981\u7121"},
        // in a single-byte page the three bytes stay the special characters
        {"{\\rtf1 \\'97\\'76\\'96\\'a0x}", u"\u2014v\u2013\u00A0x"},
    };
    for (const Case& c : cases) {
        auto doc = Read(c.Rtf);
        EXPECT_EQ(CheckRunBuffers(*doc), "") << c.Rtf;
        EXPECT_EQ(Text(*doc), c.Text) << c.Rtf;
    }
    // each pair is one character, no special record comes between its bytes
    EXPECT_EQ(Runs(japanese + "\\'97\\'76\\'96\\'b3}"),
              "<f=MS Mincho/0> <f=MS Mincho/128> [u+8981] [u+7121]\n");
    // the same in the text of a destination
    auto doc = Read(japanese + "{\\info{\\title \\'97\\'76\\'96\\'b3}}}");
    EXPECT_EQ(doc->Props.Title, u"\u8981\u7121");
    // and in an index entry, also when the pair is cut between an escape and a plain byte
    doc = Read(japanese + "{\\xe \\'97\\'76\\'96\\'b3 \\'97v}}");
    ASSERT_EQ(doc->Fields.size(), 1u);
    EXPECT_EQ(doc->Fields[0]->Instruction, u"XE \"\u8981\u7121 \u8981\"");
}

// A font that names no character set reads in the document's ANSI code page; one that names
// its set, or a file without the page, reads as before.
TEST_F(RtfCharactersTest, FontsWithoutACharacterSetReadInTheAnsiCodePage) {
    struct Case {
        std::string Rtf;
        std::u16string Text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'c6\\'e8}", u"\u0416\u0438"},
        {"{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1 \\'e1}",
         u"\u03B1"},
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'c6}", u"\u00C6"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\'c6}", u"\u00C6"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 \\'c6}", u"\u00C6"},
        {"{\\rtf1\\ansi\\ansicpg10000{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'8e}", u"caf\u00E9"},
        // a Mac Roman font reads Mac Roman in a Windows file too
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 Arial;}}\\f0 caf\\'8e}", u"caf\u00E9"},
    };
    for (const Case& c : cases) {
        auto doc = Read(c.Rtf);
        EXPECT_EQ(CheckRunBuffers(*doc), "") << c.Rtf;
        EXPECT_EQ(Text(*doc), c.Text) << c.Rtf;
    }
}

// The Macintosh Cyrillic, Greek, Central European, Turkish, Hebrew, Arabic and Thai sets read
// their bytes in their own pages, as the Windows set of the same script.
TEST_F(RtfCharactersTest, MacintoshCharacterSetsReadAsTheirScripts) {
    struct Case {
        int Charset;
        const char* Bytes;
        std::u16string Text;
        int32_t WindowsCharset;
    };
    const Case cases[] = {
        {89, "\\'80\\'e0", u"\u0410\u0430", RUSSIAN_CHARSET},
        {85, "\\'e1", u"\u03B1", GREEK_CHARSET},
        {88, "\\'89", u"\u010C", EASTEUROPE_CHARSET},
        {86, "\\'db", u"\u011F", TURKISH_CHARSET},
        {83, "\\'a6\\'e0", u"\u20AA\u05D0", HEBREW_CHARSET},
        {84, "\\'c7\\'f3", u"\u0627\u067E", ARABIC_CHARSET},
        {87, "\\'a1\\'d1\\'88", u"\u0E01\u0E31\u0E48", THAI_CHARSET},
    };
    for (const Case& c : cases) {
        const std::string rtf = "{\\rtf1\\mac{\\fonttbl{\\f1\\fcharset" +
                                std::to_string(c.Charset) + " Mac Face;}}\\f1 " + c.Bytes + "}";
        auto doc = Read(rtf);
        EXPECT_EQ(CheckRunBuffers(*doc), "") << rtf;
        EXPECT_EQ(Text(*doc), c.Text) << rtf;
        const TPar& p = *doc->GetParagraph(0);
        int32_t font = -1;
        for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size && p.RunBuffer.Bytes()[o] == 0;
             o += RECORD_SIZE)
            if (RecordCode(p.RunBuffer.Bytes() + o) == cfFont)
                font = RecordValue(p.RunBuffer.Bytes() + o);
        EXPECT_EQ(FontManager()->GetFontCharset(font), c.WindowsCharset) << rtf;
    }
}

// \lquote, \rquote, \ldblquote, \rdblquote and \bullet are characters: in a font whose page
// has no such byte (0x93 is a lead byte in GBK) they are still the quotes and the bullet.
TEST_F(RtfCharactersTest, SymbolWordsAreTheirCharactersInAnyFont) {
    auto doc = Read(std::string("{\\rtf1") + kChineseFont +
                    "\\ldblquote\\'b2\\'e2\\rdblquote\\lquote\\rquote\\bullet}");
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(Text(*doc), u"\u201C\u6D4B\u201D\u2018\u2019\u2022");
    // in a 1252 font they stay the font's own bytes
    EXPECT_EQ(Runs("{\\rtf1 \\ldblquote x\\rdblquote\\bullet}"), "\"\\x93x\\x94\\x95\"\n");
}

// A symbol face's private-use character in a font the file does not give reads as the
// Symbol face's character; in a font the file gives it stays as it is, and so does a
// character after \\plain.
TEST_F(RtfCharactersTest, SymbolCharactersOfAFontNotGivenReadAsSymbols) {
    auto doc = Read("{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
                    "{\\f7\\u61623?\\u61537?}{\\f1\\u61623?}{\\f7\\plain\\u61623?}\\u61623?}");
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(Text(*doc), u"\u2022\u03B1\uF0B7\uF0B7\uF0B7");
}

// A Macintosh file's text is Mac Roman: every high byte, as a hex escape or as it is, reads
// as the character Apple's table gives it (ICU's "macintosh" converter is the reference).
TEST_F(RtfCharactersTest, MacintoshTextReadsAsMacRoman) {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    const std::u16string expected = AnsiToWide(10000, bytes);
    std::string escaped;
    for (unsigned char b : bytes) {
        static const char digits[] = "0123456789abcdef";
        escaped += {'\\', '\'', digits[b >> 4], digits[b & 15]};
    }
    for (const std::string& text : {escaped, bytes}) {
        auto doc = Read("{\\rtf1\\mac " + text + "}");
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        const std::u16string read = Text(*doc);
        ASSERT_EQ(read.size(), expected.size());
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], expected[i]) << "byte " << std::hex << 0x80 + i;
    }
    auto doc = Read("{\\rtf1\\mac \\'d2x\\'d3 \\'d4\\'d5 \\'d0\\'d1\\'c9\\'a5}");
    EXPECT_EQ(Text(*doc), u"\u201Cx\u201D \u2018\u2019 \u2013\u2014\u2026\u2022");
    // a symbol font's bytes are its glyphs, not Mac Roman
    EXPECT_EQ(Runs("{\\rtf1\\mac{\\fonttbl{\\f0\\ftech\\fcharset2 Symbol;}}\\'d0}"),
              "<f=Symbol/2> \"\\xD0\"\n");
}
