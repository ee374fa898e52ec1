// The Windows Write reader through the loading door, on files made here.

#include "engine/readers/write/WriteReader.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/WordFileBuilder.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"
#include "ui/Tabs.h"

namespace vel::test {
namespace {

// A run of properties: the text offset after it and the property bytes laid over the
// defaults (empty: the defaults).
struct TWriRun {
    uint32_t Limit;
    std::vector<uint8_t> Prop;
};

// Page 0 the header, then the text, the character pages (runsPerPage FODs each), one
// paragraph page and the font table.
std::string BuildWrite(const std::string& text, const std::vector<TWriRun>& chars,
                       const std::vector<TWriRun>& pars, const std::vector<std::string>& fonts,
                       size_t runsPerPage = 20) {
    std::vector<uint8_t> f(128, 0);
    Put16(f, 0, 0xBE31);
    Put16(f, 4, 0xAB00);
    f.insert(f.end(), text.begin(), text.end());
    const uint32_t fcMac = static_cast<uint32_t>(f.size());
    Put32(f, 0x0E, fcMac);
    f.resize((f.size() + 127) / 128 * 128, 0);
    auto pagesOf = [&](const std::vector<TWriRun>& runs, size_t perPage) {
        for (size_t first = 0; first < runs.size(); first += perPage) {
            std::vector<uint8_t> page(128, 0);
            size_t propAt = 123; // properties grow down from the end of the FODs' room
            const size_t count = std::min(perPage, runs.size() - first);
            for (size_t i = 0; i < count; ++i) {
                const TWriRun& r = runs[first + i];
                Put32(page, 4 + 6 * i, r.Limit);
                if (r.Prop.empty()) {
                    Put16(page, 8 + 6 * i, 0xFFFF);
                    continue;
                }
                propAt -= r.Prop.size() + 1;
                page[propAt] = static_cast<uint8_t>(r.Prop.size());
                std::copy(r.Prop.begin(), r.Prop.end(),
                          page.begin() + static_cast<ptrdiff_t>(propAt + 1));
                Put16(page, 8 + 6 * i, static_cast<uint32_t>(propAt - 4));
            }
            page[127] = static_cast<uint8_t>(count);
            f.insert(f.end(), page.begin(), page.end());
        }
    };
    pagesOf(chars, runsPerPage);
    Put16(f, 0x12, static_cast<uint32_t>(f.size() / 128));
    pagesOf(pars, 20);
    Put16(f, 0x1C, static_cast<uint32_t>(f.size() / 128));
    std::vector<uint8_t> table(2, 0);
    Put16(table, 0, static_cast<uint32_t>(fonts.size()));
    for (const std::string& name : fonts) {
        const size_t at = table.size();
        Put16(table, at, static_cast<uint32_t>(name.size() + 2));
        table.push_back(0); // family
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
    }
    Put16(table, table.size(), 0);
    table.resize((table.size() + 127) / 128 * 128, 0);
    f.insert(f.end(), table.begin(), table.end());
    Put16(f, 0x60, static_cast<uint32_t>(f.size() / 128));
    return {f.begin(), f.end()};
}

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

} // namespace
} // namespace vel::test
