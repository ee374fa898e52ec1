// The Windows Write reader through the loading door, on files made here.

#include "engine/readers/write/WriteReader.h"
#include "engine/model/DocObject.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/WriteFileBuilder.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"
#include "ui/Tabs.h"

#include <fstream>
#include <iterator>

namespace vel::test {
namespace {

class WriteReader : public LoadTest {};

TEST_F(WriteReader, TextFontsRunsTabsAndRunningHeads) {
    // Paragraphs: a running head (skipped), "Plain Bold" with a run change on the second
    // page of character runs, a tabbed and centred paragraph with a superscript.
    const std::string head = "Head\r\n";
    const std::string first = "Plain Bold\r\n";
    const std::string second = "a\tb2\r\n";
    const uint32_t h = 128 + static_cast<uint32_t>(head.size());
    const uint32_t p1 = h + static_cast<uint32_t>(first.size());
    const uint32_t end = p1 + static_cast<uint32_t>(second.size());
    // font 1 (Arial), bold, 12 points: bold bit 0, font bits 2-7 of byte 1
    const std::vector<TWriRun> chars = {
        {h + 6, {}}, {p1, {0, 1 | 1 << 2, 24}}, {end - 3, {}}, {end, {0, 0, 24, 0, 0, 5}}};
    std::vector<uint8_t> headPap(17, 0), tabbed(27, 0);
    headPap[16] = 0x06; // a header paragraph
    tabbed[1] = 1;      // centred
    Put16(tabbed, 22, 1440);
    tabbed[24] = 0;
    const std::vector<TWriRun> pars = {{h, headPap}, {p1, {}}, {end, tabbed}};
    bool ok = false;
    auto doc =
        LoadMemory(BuildWrite(head + first + second, chars, pars, {"Times New Roman", "Arial"}, 1),
                   dfWRI, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "Plain Bold\na[tab]b2\n");
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    TCharFormat f;
    doc->GetParagraphCharFormat(*doc->GetParagraph(0), 7, f);
    EXPECT_EQ(f[cfBold], 1);
    EXPECT_EQ(f[cfSize], 24);
    EXPECT_EQ(FontManager()->GetRegFont(f[cfFont])->Name, "Arial");
    doc->GetParagraphCharFormat(*doc->GetParagraph(0), 1, f);
    EXPECT_EQ(f[cfBold], 0);
    doc->GetParagraphCharFormat(*doc->GetParagraph(1), 4, f); // after the "2"
    EXPECT_EQ(f[cfVertPos], 1);
    const TPar& tabs = *doc->GetParagraph(1);
    EXPECT_EQ(tabs.Format[paAlignment], 1);
    const TTabTable* table = TabManager()->Table(tabs.Format[paTabs]);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ((*table)[0] & 0xFFFFFF, 1440);
}

TEST_F(WriteReader, DamagedFilesEndWithAMessage) {
    const std::string text = "Some text\r\n";
    const uint32_t end = 128 + static_cast<uint32_t>(text.size());
    const std::string good = BuildWrite(text, {{end, {}}}, {{end, {}}}, {"Arial"});
    auto damaged = [&](auto change) {
        std::string f = good;
        change(f);
        return f;
    };
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"fcMac past the file", damaged([](std::string& f) { f[0x11] = 0x7F; })},
        {"paragraph runs past the file",
         damaged([](std::string& f) { f[0x12] = static_cast<char>(0xF0), f[0x13] = 0x7F; })},
        {"property offset past the page",
         damaged([](std::string& f) { f[256 + 8] = 124, f[256 + 9] = 0; })},
        {"run count past the page", damaged([](std::string& f) { f[256 + 127] = 100; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box_.Asked.clear();
        bool ok = true;
        LoadMemory(c.file, dfWRI, nullptr, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(Asked().find("Error opening document"), std::string::npos) << Asked();
    }
    bool ok = false;
    auto doc = LoadMemory(good, dfWRI, nullptr, &ok);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(DumpText(*doc), "Some text\n");
}

// A picture paragraph: the 40-byte picture header, then the metafile records (without the
// placeable header a .wmf file starts with).
std::string PictureParagraph(uint16_t mode) {
    std::ifstream in(std::string(VELMORAN_TEST_DATA) + "/metafiles/scene.wmf", std::ios::binary);
    const std::string wmf{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> header(40, 0);
    Put16(header, 0, mode);
    Put16(header, 2, 1000), Put16(header, 4, 500);   // extents
    Put16(header, 10, 1440), Put16(header, 12, 720); // goal size
    Put32(header, 32, static_cast<uint32_t>(wmf.size() - 22));
    Put16(header, 36, 500), Put16(header, 38, 2000); // 50 % and 200 %
    return std::string(header.begin(), header.end()) + wmf.substr(22) + "\r\n";
}

TEST_F(WriteReader, PictureParagraphsBecomePicturesOfTheirOwn) {
    for (const uint16_t mode : {8, 228}) {
        SCOPED_TRACE(mode);
        const std::string text = "Before\r\n" + PictureParagraph(mode) + "After\r\n";
        const uint32_t p0 = 128 + 8;
        const uint32_t p1 = 128 + static_cast<uint32_t>(text.size()) - 7;
        const uint32_t end = 128 + static_cast<uint32_t>(text.size());
        std::vector<uint8_t> picture(17, 0);
        picture[16] = 0x10;
        bool ok = false;
        auto doc = LoadMemory(
            BuildWrite(text, {{end, {}}}, {{p0, {}}, {p1, picture}, {end, {}}}, {"Arial"}), dfWRI,
            nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(CheckRunBuffers(*doc), "");
        if (mode == 228) {
            // an object Write cannot show: nothing of its bytes reaches the text
            EXPECT_EQ(DumpText(*doc), "Before\nAfter\n");
            EXPECT_TRUE(doc->Objects.empty());
            continue;
        }
        EXPECT_EQ(DumpText(*doc), "Before\n[10]\nAfter\n");
        // the picture's stored spacing of 0 is the default spacing, not a zero-height line
        EXPECT_EQ(doc->GetParagraph(1)->Format[paLineSpacing], DefaultParFormat[paLineSpacing]);
        ASSERT_EQ(doc->Objects.size(), 1u);
        const TDocObject& object = *doc->Objects.front();
        EXPECT_EQ(object.Params.GoalWidth, 1440);
        EXPECT_EQ(object.Params.ScaleX, 50);
        EXPECT_EQ(object.Params.ScaleY, 200);
        EXPECT_EQ(object.Image.Kind, ikMetafile);
        EXPECT_TRUE(object.Image.HasData());
    }
}

// Word for DOS wrote Write's format but without the page count, with a style sheet's name
// and the PC's code page; its fonts are its printer's, named nowhere, it has no pictures, its
// automatic line spacing is a negative one, and it keeps the space after a paragraph.
TEST_F(WriteReader, WordForDosFilesOpenInThePcsCodePage) {
    // box corners and a line, e acute, a no-break space, a new line (11)
    const std::string first = "\xDA\xC4\xBF caf\x82\xFFok\x0Bnext\r\n";
    const std::string diagram = "\xC0\xC4\xD9\r\n";
    const uint32_t p0 = 128 + static_cast<uint32_t>(first.size());
    const uint32_t end = p0 + static_cast<uint32_t>(diagram.size());
    std::vector<uint8_t> bit4(17, 0); // a picture paragraph in Write
    bit4[16] = 0x10;
    std::vector<uint8_t> spaced(16, 0);
    Put16(spaced, 10, static_cast<uint16_t>(-80)); // automatic
    Put16(spaced, 14, 240);                        // 12 points after
    std::string file = BuildWrite(first + diagram, {{end, {0, 1 << 2, 24}}},
                                  {{p0, spaced}, {end, bit4}}, {"Arial", "Arial Black"});
    file[0x60] = file[0x61] = 0;
    file.replace(0x1E, 10, "NORMAL.STY");
    bool ok = false;
    TDocOpeningOptions options;
    auto doc = LoadFile(Write("dos.doc", file), dfDetect, &ok, &options);
    ASSERT_TRUE(ok) << Asked();
    EXPECT_EQ(options.Format, dfWRI);
    EXPECT_EQ(CheckRunBuffers(*doc), "");
    EXPECT_EQ(WideToUtf8(DumpWideText(*doc)),
              "\u250C\u2500\u2510 caf\u00E9[nbsp]ok[line]next\n\u2514\u2500\u2518\n");
    TCharFormat f;
    doc->GetParagraphCharFormat(*doc->GetParagraph(0), 5, f);
    EXPECT_EQ(FontManager()->GetRegFont(f[cfFont])->Name, "Courier New");
    const TParFormat& format = doc->GetParagraph(0)->Format;
    EXPECT_EQ(format[paLineSpacing], DefaultParFormat[paLineSpacing]);
    EXPECT_EQ(format[paSpaceAfter], 240);
}

// Files of public test suites that Word for DOS wrote: they open with their text, the
// running heads left out.
TEST_F(WriteReader, RealFilesOfWordForDosOpenWithTheirText) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    const struct {
        const char* File;
        const char* First; // the first paragraph
        const char* Holds; // text further on
    } cases[] = {
        {"poi-MSWriteOld.wri", "ETSI/TC GSM",
         "[line]\u2502 MS  \u2502      \u2502 Radiopath        \u2502        \u2502 "
         "BS/MSC/VLR \u2502[line]"},
        {"tika-testMSWriteFile.wri", "ISO/IEC JTC1/SC18/WG8 N",
         "\nISO/IEC JTC1/SC18/WG8 Document Register, N588\u2592588\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        auto doc = OpenSample(c.File, dfWRI);
        ASSERT_TRUE(doc);
        const std::string text = WideToUtf8(DumpWideText(*doc));
        EXPECT_EQ(text.substr(0, text.find('\n')), c.First);
        EXPECT_NE(text.find(c.Holds), std::string::npos);
    }
}

} // namespace
} // namespace vel::test
