// The HTML writer: pages that an HTML5 parser (html5lib, strict) reads without errors, texts
// that reach the page escaped whatever the document holds, and the pieces of formatting,
// links, notes, tables and pictures a page is made of.

#include "core/Languages.h"
#include "engine/writers/html/HtmlText.h"
#include "engine/writers/html/WebExport.h"
#include "platform/system/Process.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <sys/wait.h>

#include <algorithm>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* Python = "/usr/bin/python3";

bool HaveHtml5lib() {
    static const bool have = [] {
        int pid = 0;
        if (!StartProgram(Python, {"-c", "import html5lib"}, {}, &pid)) return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return have;
}

class HtmlWriter : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        Options().SaveAsWeb = TSaveAsWebOptions{};
        Options().SaveAsWeb.BkClr = NO_WEB_COLOR;
    }
    // The page of the document written to a file of the test's folder.
    std::string SavePage(TDoc& doc, const std::string& name) {
        const std::string file = (folder_ / name).string();
        EXPECT_EQ(SaveToFile(doc, file, 0, sfHtml), 0) << name;
        return ReadFileBytes(file);
    }
    // What the strict parser reports of a page (HtmlCheck.py): its lines.
    std::vector<std::string> Parse(const std::string& name) {
        const fs::path page = folder_ / name;
        const fs::path report = folder_ / (name + ".txt");
        int pid = 0;
        const std::string script = std::string(VELMORAN_TEST_DATA) + "/../engine/HtmlCheck.py";
        EXPECT_TRUE(StartProgram(Python, {script, page.string(), report.string()}, {}, &pid));
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> lines;
        std::istringstream text(ReadFileBytes(report));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    static std::vector<std::string> With(const std::vector<std::string>& lines,
                                         std::string_view prefix) {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

} // namespace

// ---- text forms ----

TEST(HtmlText, TextIsEscapedAndEncoded) {
    struct Case {
        std::u16string Text;
        std::string Html;
    } cases[] = {
        {u"a   b", "a&nbsp;&nbsp; b"},                 // all but the last space of a run
        {u"<&>", "&lt;&amp;&gt;"},                     //
        {u"\"it's\"", "&quot;it&#39;s&quot;"},         // both quotes, for any attribute
        {u"\u0416", "\xD0\x96"},                       // a Cyrillic letter: two UTF-8 bytes
        {u"\u201Cq\u201D", "&ldquo;q&rdquo;"},         // the entity table
        {u"a\u0001b\u0085c", "ab&hellip;c"},           // controls dropped, 0x85 by the table
        {u"x\xD800y\U0001F600", "xy\xF0\x9F\x98\x80"}, // a lone surrogate dropped, a pair kept
        {u"\uFFFE\uFDD0z", "z"},                       // non-characters dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeHtmlText(c.Text), c.Html) << WideToUtf8(c.Text);
    EXPECT_EQ(EncodeHtmlAttribute(std::u16string(u"a  \"b\"")), "a  &quot;b&quot;");
}

TEST(HtmlText, LengthsAddressesAndFontNames) {
    EXPECT_EQ(HtmlPoints(240), "12pt");
    EXPECT_EQ(HtmlPoints(10), "0.5pt");
    EXPECT_EQ(HtmlPoints(-360), "-18pt");
    EXPECT_EQ(HtmlNumber(1.5), "1.5");
    EXPECT_EQ(HtmlNumber(100.0 / 3), "33.33");
    EXPECT_EQ(CssFontName("Times New Roman"), "'Times New Roman'");
    EXPECT_EQ(CssFontName("x;}</style><script>\"'"), "'x/stylescript'");
    EXPECT_EQ(UrlForm(u"my docs\\a b.htm"), "my%20docs/a%20b.htm");
    EXPECT_EQ(UrlForm(u"\u00E9\"<>"), "%C3%A9%22%3C%3E");
    for (const char16_t* address : {u"javascript:alert(1)", u" JavaScript:x", u"java\tscript:x",
                                    u"vbscript:x", u"DATA:text/html,x"})
        EXPECT_TRUE(IsScriptAddress(address)) << WideToUtf8(address);
    for (const char16_t* address : {u"http://x/javascript:", u"javascript", u"#data:", u"file.htm"})
        EXPECT_FALSE(IsScriptAddress(address)) << WideToUtf8(address);
    const std::pair<const char*, bool> urls[] = {
        {"http://example.com/a%20b?q=1#top", true},
        {"https://user@[::1]:8080/", true},
        {"ftp://127.0.0.1/file", true},
        {"mailto:someone@example.com?subject=Hi", true},
        {"urn:isbn:0451450523", true},
        {"mailto:", false},
        {"mailto:@example.com", false},
        {"http://[::1", false},
        {"http://[::1]x/", false},
        {"http://", false},
        {"http:example.com", false},
        {"http://host:99999/", false},
        {"http://a/b%zz", false},
        {"http://a/#one#two", false},
        {"http://a/[x]", false},
        {"1http://a/", false},
        {"no scheme", false},
    };
    for (const auto& [url, wellFormed] : urls)
        EXPECT_EQ(IsWellFormedUrl(url), wellFormed) << url;
}

// ---- pages ----

TEST_F(HtmlWriter, EverySampleIsWellFormedHtml5) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    for (const char* name : SampleNames) {
        TDoc doc(true);
        BuildSample(doc, name);
        const std::string page = std::string(name) + ".htm";
        const std::string html = SavePage(doc, page);
        EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html>", 0), 0u) << name;
        const std::vector<std::string> lines = Parse(page);
        EXPECT_TRUE(With(lines, "error ").empty()) << name << ": " << With(lines, "error ")[0];
        for (const std::string& src : With(lines, "img ")) {
            EXPECT_EQ(src.rfind(std::string(name) + "_files/", 0), 0u) << src;
            EXPECT_TRUE(fs::exists(folder_ / src)) << src;
        }
    }
}

TEST_F(HtmlWriter, HostileNamesStayText) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    DocBuilder b(doc);
    const int32_t hostileFont = b.Font("x;}</style><script>alert(1)</script>");
    TField* mark = b.Field(fkBookmark, 0, u"\"><script>alert(1)</script>");
    TField* script = b.Field(fkField, ftHyperlink, u"HYPERLINK \"javascript:alert(1)\"");
    TField* tip =
        b.Field(fkField, ftHyperlink,
                u"HYPERLINK \"http://a.example/?x=1&y=2\" \\o \"say \\\"hi\\\" & 'bye'\"");
    b.Add(RunBuilder().Start(mark->Handle()).Text("Mark").End(mark->Handle()).ParMark());
    b.Add(RunBuilder().Attr(cfFont, hostileFont).Text("<script>x</script>").ParMark());
    b.Add(RunBuilder().Start(script->Handle()).Text("click").End(script->Handle()).ParMark());
    b.Add(RunBuilder().Start(tip->Handle()).Text("tip").End(tip->Handle()).ParMark());
    b.Finish();
    SavePage(doc, "hostile.htm");
    const std::vector<std::string> lines = Parse("hostile.htm");
    EXPECT_TRUE(With(lines, "error ").empty());
    EXPECT_FALSE(Has(lines, "script"));
    EXPECT_TRUE(With(lines, "event ").empty());
    EXPECT_TRUE(Has(lines, "id \"><script>alert(1)</script>"));
    EXPECT_TRUE(Has(lines, "p <script>x</script>"));
    EXPECT_TRUE(Has(lines, "p click"));
    // the script address is no link; the tooltip and the address arrive as they were
    const std::vector<std::string> links = With(lines, "a ");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], "http://a.example/?x=1&y=2");
    EXPECT_TRUE(Has(lines, "tip say \"hi\" & 'bye'"));
}

TEST_F(HtmlWriter, ClipboardCopyCarriesFragmentMarkers) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("copied");
    b.Finish();
    const std::string file = SavePage(doc, "page.htm");
    EXPECT_EQ(file.find("Fragment"), std::string::npos);
    SaveEnvironment().Copying = true;
    const std::string copy = SaveToMemory(doc, 0, sfHtml | sfCopy);
    SaveEnvironment().Copying = false;
    EXPECT_NE(copy.find("<body>\r\n<!--StartFragment-->\r\n\r\n<p>copied</p>"), std::string::npos);
    EXPECT_NE(copy.find("\r\n<!--EndFragment-->\r\n</body>"), std::string::npos);
}

TEST_F(HtmlWriter, ParagraphAndCharacterFormats) {
    TDoc doc(true);
    DocBuilder b(doc);
    TParFormat half = DefaultParFormat, exact = DefaultParFormat;
    half[paLineSpacing] = 360;
    half[paLineSpacingMultiple] = 1;
    exact[paLineSpacing] = -240;
    exact[paLineSpacingMultiple] = 0;
    for (int i = 0; i < 3; ++i)
        b.Para("plain text that sets the page's default");
    b.Add(RunBuilder().Text("half").ParMark(), 0, &half);
    b.Add(RunBuilder().Text("exact").ParMark(), 0, &exact);
    b.Add(RunBuilder().Attr(cfShadow, 1).Text("shadow").Attr(cfShadow, 0).ParMark());
    b.Add(RunBuilder().Attr(cfVertPos, 1).Text("up").Attr(cfVertPos, 0).ParMark());
    b.Add(RunBuilder().ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "formats.htm");
    EXPECT_NE(html.find("<p style=\"line-height:1.5\">half</p>"), std::string::npos);
    EXPECT_NE(html.find("<p style=\"line-height:12pt\">exact</p>"), std::string::npos);
    EXPECT_NE(html.find("<b>shadow</b>"), std::string::npos);
    EXPECT_NE(html.find("<sup><span style=\"font-size:9.6pt;\">up</span></sup>"),
              std::string::npos);
    EXPECT_NE(html.find("<p>&nbsp;</p>"), std::string::npos) << "an empty paragraph";
    EXPECT_NE(html.find("<style>p{"), std::string::npos);
    EXPECT_NE(html.find("<style>p{font-family:'"), std::string::npos);
}

TEST_F(HtmlWriter, NotesLinkBothWays) {
    TDoc doc(true);
    BuildSample(doc, "notes");
    const std::string html = SavePage(doc, "notes.htm");
    const std::regex reference("<a id=\"_([0-9]+)\"></a><a href=\"#_([0-9]+)\">");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, reference)) << html;
    const std::string own = m[1], note = m[2];
    // the note text, after the rule, has the anchor the reference links to and a link back
    const size_t rule = html.find("<hr align=left size=1 width=\"33%\">");
    ASSERT_NE(rule, std::string::npos);
    EXPECT_NE(html.find("<a id=\"_" + note + "\"></a>", rule), std::string::npos);
    EXPECT_NE(html.find("<a href=\"#_" + own + "\">", rule), std::string::npos);
}

// A note of a mark of its own shows that mark, at the reference and before the note's text.
TEST_F(HtmlWriter, NotesOfTheirOwnMarkShowIt) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    BuildSample(doc, "notes");
    for (const auto& field : doc.Fields) {
        if (field->Kind != fkNoteReference) continue;
        field->Flags &= ~FIELD_AUTO_NUMBERED;
        field->ResultText = "\xA7"; // a section sign
    }
    SavePage(doc, "marks.htm");
    const std::vector<std::string> paragraphs = With(Parse("marks.htm"), "p ");
    EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(),
                        "A sentence with a note\xC2\xA7 and more text."),
              paragraphs.end());
    EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), "\xC2\xA7 The footnote's text."),
              paragraphs.end());
}

TEST_F(HtmlWriter, LinkTargets) {
    TDoc doc(true);
    DocBuilder b(doc);
    TField* www = b.Field(fkField, ftHyperlink, u"HYPERLINK \"www.example.org\"");
    TField* local = b.Field(fkField, ftHyperlink, u"HYPERLINK \"sub\\\\my file.doc\"");
    Options().Edit.HLinkULine = 0; // the links' text is not underlined: no style of their own
    b.Add(RunBuilder().Start(www->Handle()).Text("web").End(www->Handle()).ParMark());
    b.Add(RunBuilder().Start(local->Handle()).Text("file").End(local->Handle()).ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "links.htm");
    EXPECT_NE(html.find("<a href=\"http://www.example.org\">web</a>"), std::string::npos);
    // the document lies beside the page: a file in a sub-folder is linked relative to it
    EXPECT_NE(html.find("<a href=\"sub/my%20file.doc\">file</a>"), std::string::npos) << html;
}

TEST_F(HtmlWriter, TableWithMergesAndShading) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    DocBuilder b(doc);
    std::vector<TTableRow*> rows;
    for (int r = 0; r < 3; ++r) {
        TTableRow* row = b.Row({1440, 2880});
        TCellRecord& first = row->Format.Cells[0];
        first.Merged = 1;
        first.MergeFirst = r == 0;
        row->Format.Cells[1].Shading = 0x000080; // dark red
        b.Cells(row, {r == 0 ? "merged" : "", "cell"});
    }
    TTableRow* wide = b.Row({2880});
    b.Cells(wide, {"wide"});
    b.Finish();
    const std::string html = SavePage(doc, "table.htm");
    size_t spans = 0;
    for (size_t at = html.find("rowspan=\"3\""); at != std::string::npos;
         at = html.find("rowspan=\"3\"", at + 1))
        ++spans;
    EXPECT_EQ(spans, 1u);
    EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
    // automatic text on the dark cell is written in a colour that reads on it
    EXPECT_NE(html.find("<span style=\"color:white\">cell</span>"), std::string::npos) << html;
    EXPECT_TRUE(With(Parse("table.htm"), "error ").empty());
}

TEST_F(HtmlWriter, HorizontalLineInsideAParagraphIsWellFormed) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    DocBuilder b(doc);
    auto line = std::make_unique<TDocPicture>(&doc);
    SetHorizontalRuleDefaults(line->Params);
    line->SetProperty(spPctHR, 500);
    TDocObject* rule = line.get();
    doc.AddObject(std::move(line));
    b.Add(RunBuilder()
              .Text("before")
              .Rec(ccObject, static_cast<int32_t>(rule->Handle()))
              .Text("after")
              .ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "rule.htm");
    EXPECT_NE(html.find("<p>before</p>\r\n<hr style=\"width:50%;"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>after</p>"), std::string::npos);
    EXPECT_TRUE(With(Parse("rule.htm"), "error ").empty());
}

TEST_F(HtmlWriter, PicturesGoIntoThePictureFolderAndNeverOverFiles) {
    TDoc doc(true);
    BuildSample(doc, "pictures");
    Options().SaveAsWeb.SepFldr = true;
    const std::string first = SavePage(doc, "Report.htm");
    EXPECT_NE(first.find("src=\"Report_files/Img000001.png\""), std::string::npos) << first;
    const std::string bytes = ReadFileBytes(folder_ / "Report_files/Img000001.png");
    EXPECT_FALSE(bytes.empty());
    // a second export into the same folder takes the next free name
    const std::string second = SavePage(doc, "Report.htm");
    EXPECT_NE(second.find("src=\"Report_files/Img000002.png\""), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder_ / "Report_files/Img000001.png"), bytes);
    // without the folder option the pictures lie beside the page
    Options().SaveAsWeb.SepFldr = false;
    const std::string flat = SavePage(doc, "Flat.htm");
    EXPECT_NE(flat.find("src=\"Img000001.png\""), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "Img000001.png"));
}

TEST_F(HtmlWriter, SymbolFontCharactersBecomePictures) {
    TDoc doc(true);
    DocBuilder b(doc);
    const int32_t symbol = FontManager()->FindOrAddFont("Wingdings", 2, false);
    // a page of Wingdings, which has no character of its own in Unicode's first plane
    b.Add(RunBuilder().Text("x").Attr(cfFont, symbol).Text("22").ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "symbols.htm");
    const std::regex picture("<img border=\"0\" src=\"symbols_files/symbol([0-9]+)\\.png\">");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, picture)) << html;
    // the same character in the same format is drawn once
    EXPECT_NE(html.find(m.str(0) + m.str(0)), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / ("symbols_files/symbol" + m.str(1) + ".png")));
}

TEST_F(HtmlWriter, TabsBecomeFillsAsWideAsTheTab) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Add(RunBuilder().Special(scTab).Text("x").ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "tab.htm");
    const std::regex fills("<p>((&nbsp;)+)x</p>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, fills)) << html;
    // the default stop at 1.27 cm holds several no-break spaces of the default font
    EXPECT_GE(m.str(1).size() / 6, 3u);
}

TEST_F(HtmlWriter, ExportLeavesTheDocumentAsItWas) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("text");
    b.Finish();
    doc.FileName = (folder_ / "own.rtf").string();
    doc.SetModified(true);
    const int32_t format = doc.FormatCode;
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Flags = sfHtml;
    const std::string own = doc.FileName;
    doc.FileName = (folder_ / "page.htm").string();
    EXPECT_EQ(doc.Save(options), 0);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.FormatCode, format);
    EXPECT_TRUE(services_.RecentDocuments.empty());
}

// A page never links a picture that was not written: a picture folder that cannot be made
// fails the save with a message that names it; a save that fails leaves no pictures behind.
TEST_F(HtmlWriter, PicturesThatCannotBeWrittenFailTheSaveAndLeaveNothing) {
    TDoc doc(true);
    BuildSample(doc, "pictures");
    Options().SaveAsWeb.SepFldr = true;
    WriteFileBytes(folder_ / "Report_files", "a file of the user's");
    EXPECT_EQ(SaveToFile(doc, (folder_ / "Report.htm").string(), 0, sfHtml), 2);
    EXPECT_FALSE(fs::exists(folder_ / "Report.htm"));
    ASSERT_FALSE(box_.Asked.empty());
    EXPECT_EQ(box_.Asked.back().Text,
              "Cannot create folder \"" + (folder_ / "Report_files").string() + "\".");
    EXPECT_EQ(ReadFileBytes(folder_ / "Report_files"), "a file of the user's");

    // the page cannot take the place of a folder: its pictures go again
    fs::create_directories(folder_ / "Folder.htm");
    EXPECT_EQ(SaveToFile(doc, (folder_ / "Folder.htm").string(), 0, sfHtml), 2);
    EXPECT_TRUE(fs::is_directory(folder_ / "Folder.htm"));
    EXPECT_FALSE(fs::exists(folder_ / "Folder_files"));
}

// Paragraphs of the heading styles are headings; the deeper levels share the sixth.
TEST_F(HtmlWriter, HeadingStylesBecomeHeadings) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    DocBuilder b(doc);
    doc.Styles->Add(std::make_unique<TStyle>(doc.Styles.get())); // Normal
    for (const int32_t level : {1, 2, 8}) {
        auto heading = std::make_unique<TStyle>(doc.Styles.get());
        heading->BuiltInId = level;
        doc.Styles->Add(std::move(heading));
    }
    for (int32_t style = 0; style < 4; ++style) {
        TParFormat f = DefaultParFormat;
        f[paStyle] = style;
        b.Add(RunBuilder().Text("Style " + std::to_string(style)).ParMark(), 0, &f);
    }
    b.Finish();
    const std::string html = SavePage(doc, "headings.htm");
    const std::vector<std::string> lines = Parse("headings.htm");
    EXPECT_TRUE(With(lines, "error ").empty()) << With(lines, "error ")[0];
    EXPECT_EQ(With(lines, "p "), (std::vector<std::string>{"Style 0", "\xC2\xA0"}));
    EXPECT_EQ(With(lines, "h "),
              (std::vector<std::string>{"h1 Style 1", "h2 Style 2", "h6 Style 3"}));
    // a heading looks as it was formatted, not as a browser makes headings look
    EXPECT_NE(html.find("h1,h2,h3,h4,h5,h6{font-size:1em;font-weight:normal;margin:1em 0}"),
              std::string::npos);
}

// A bullet of a symbol face reads as the character it stands for, in a text face; a
// character of such a face without one is still drawn.
TEST_F(HtmlWriter, SymbolFaceBulletsAreTheirCharacters) {
    if (!HaveHtml5lib()) GTEST_SKIP() << "python3-html5lib is not installed";
    TDoc doc(true);
    DocBuilder b(doc);
    TAutoList* list = b.BulletList();
    list->Levels[0].LevelText.assign(1, u'\uF0B7');
    list->Levels[0].CharFormat[cfFont] =
        FontManager()->FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
    TParFormat f = DefaultParFormat;
    f[paList] = static_cast<int32_t>(list->Handle());
    b.Para("Point", &f);
    b.Finish();
    const std::string html = SavePage(doc, "bullets.htm");
    const std::vector<std::string> lines = Parse("bullets.htm");
    const std::vector<std::string> paragraphs = With(lines, "p ");
    ASSERT_FALSE(paragraphs.empty());
    EXPECT_EQ(paragraphs[0].rfind("\xE2\x80\xA2", 0), 0u) << html; // the bullet, then its tab
    EXPECT_EQ(paragraphs[0].substr(paragraphs[0].size() - 5), "Point");
    EXPECT_TRUE(With(lines, "img ").empty());
}

// The page carries the document's author; the author given for pages stands in when the
// document names none.
TEST_F(HtmlWriter, TheAuthorIsTheDocumentsAuthor) {
    Options().SaveAsWeb.Author = "login";
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("text");
    b.Finish();
    doc.Props.Author = u"Jane Author";
    EXPECT_NE(SavePage(doc, "author.htm").find("<meta name=\"Author\" content=\"Jane Author\">"),
              std::string::npos);
    doc.Props.Author.clear();
    EXPECT_NE(SavePage(doc, "author.htm").find("<meta name=\"Author\" content=\"login\">"),
              std::string::npos);
}

// The page's title is the document's title; a document without one gives the page none.
TEST_F(HtmlWriter, TheTitleIsTheDocumentsTitle) {
    TDoc doc(true);
    DocBuilder b(doc);
    b.Para("A heading that is not the title");
    b.Finish();
    doc.Props.Title = u"Annual <report>";
    EXPECT_NE(SavePage(doc, "title.htm").find("<title>Annual &lt;report&gt;</title>"),
              std::string::npos);
    doc.Props.Title.clear();
    EXPECT_EQ(SavePage(doc, "title.htm").find("<title>"), std::string::npos);
}

// Each kind of underline keeps its look on the page: the line's style rides on its <u>.
TEST_F(HtmlWriter, UnderlineKindsKeepTheirLook) {
    const std::pair<int32_t, const char*> kinds[] = {
        {1, "<u>single</u>"},
        {2, "<u style=\"text-decoration-skip:spaces\">words</u>"},
        {3, "<u style=\"text-decoration-style:double\">double</u>"},
        {4, "<u style=\"text-decoration-style:dotted\">dotted</u>"},
        {6, "<u style=\"text-decoration-thickness:2px\">thick</u>"},
        {7, "<u style=\"text-decoration-style:dashed\">dash</u>"},
        {11, "<u style=\"text-decoration-style:wavy\">wave</u>"},
        {27, "<u style=\"text-decoration-style:wavy;text-decoration-thickness:2px\">heavy</u>"},
    };
    TDoc doc(true);
    DocBuilder b(doc);
    for (int i = 0; i < 3; ++i)
        b.Para("plain text that sets the page's default");
    for (const auto& [kind, expected] : kinds) {
        const std::string tagged = expected;
        const size_t open = tagged.find('>') + 1;
        const std::string word = tagged.substr(open, tagged.find("</u>") - open);
        b.Add(RunBuilder().Attr(cfUnderline, kind).Text(word).Attr(cfUnderline, 0).ParMark());
    }
    b.Finish();
    const std::string html = SavePage(doc, "underlines.htm");
    for (const auto& [kind, expected] : kinds)
        EXPECT_NE(html.find(expected), std::string::npos) << "kind " << kind;
}

// A contents line's tab reaches across the page: on a web page a space parts the entry from
// its page number.
TEST_F(HtmlWriter, ContentsLinesAreNotPaddedAcrossThePage) {
    TDoc doc(true);
    DocBuilder b(doc);
    TField* toc = b.Field(fkField, ftTOC, u"TOC \\o \"1-3\" \\h");
    b.Add(
        RunBuilder().Start(toc->Handle()).Text("Introduction").Special(scTab).Text("3").ParMark());
    b.Add(RunBuilder().Text("Details").Special(scTab).Text("4").End(toc->Handle()).ParMark());
    b.Add(RunBuilder().Text("After").Special(scTab).Text("x").ParMark());
    b.Finish();
    const std::string html = SavePage(doc, "contents.htm");
    EXPECT_NE(html.find("<p>Introduction 3</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Details 4</p>"), std::string::npos);
    EXPECT_NE(html.find("<p>After&nbsp;"), std::string::npos) << "other tabs keep their fill";
}

// Lengths at the ends of the model's range are written as they are, with their sign: none
// wraps round on the way to points.
TEST_F(HtmlWriter, HugeLengthsKeepTheirSize) {
    TDoc doc(true);
    DocBuilder b(doc);
    TParFormat f = DefaultParFormat;
    f[paLeftIndent] = INT32_MAX;
    f[paLineSpacing] = INT32_MIN + 1; // INT32_MIN: not set
    f[paLineSpacingMultiple] = 0;
    for (int i = 0; i < 2; ++i)
        b.Para("plain");
    b.Para("far", &f);
    TTableRow* row = b.Row({INT32_MAX});
    row->Format.LeftEdge = INT32_MIN + 1;
    b.Cells(row, {"wide"});
    b.Finish();
    const std::string html = SavePage(doc, "huge.htm");
    EXPECT_NE(html.find("margin-left:107374182.4pt"), std::string::npos) << html;
    EXPECT_NE(html.find("line-height:107374182.4pt"), std::string::npos);
    EXPECT_NE(html.find("width:214748364.7pt"), std::string::npos);
}
