// E-book export: books of varied documents that epubcheck passes and whose pages parse with
// an XML parser that reads no DTD; the splitting of a document into pages; the style sheet;
// the markup of hostile texts; and the small pieces (lengths in em, the author's sort form,
// dates, margins, borders).

#include "output/Epub.h"
#include "output/EpubKindleGen.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "core/Zip.h"
#include "engine/model/BorderRec.h"
#include "engine/model/DocumentFlags.h"
#include "engine/readers/Load.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "tests/engine/EngineManagersTest.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/platform/PinnedFonts.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

// Runs the command through popen's shell and gives back its output, with the error stream folded
// in by the appended 2>&1. The status is the raw value of pclose, not an exit code: on Linux an
// exit with 1 arrives as 256, so callers may compare it with 0 and nothing else. A shell that
// could not be started gives -1 and an empty string.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        // Reads to the end of the stream before pclose, so a command with much output is not cut
        // off by a closed pipe. Appending by count keeps zero bytes.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        status = pclose(pipe);
    } else {
        status = -1;
    }
    return out;
}

// epubcheck as Debian installs it: a jar that java runs.
constexpr const char* EpubcheckJar = "/usr/share/java/epubcheck.jar";

// The answer is found once per process, in the initialiser of a static, as several tests ask for
// it and each look starts a shell. Both java and the jar must be there; "command -v" ends with 0
// when the shell finds the program.
bool HaveEpubcheck() {
    static const bool have = [] {
        int status = 0;
        RunCommand("command -v java", status);
        return status == 0 && std::filesystem::exists(EpubcheckJar);
    }();
    return have;
}

// Java runs a program from its source (EpubCheckBooks.java) where it has its compiler.
bool HaveJavaSourceLauncher() {
    static const bool have = [] {
        int status = 0;
        // The list prints modules as name@version, so the "@" in the search makes the match end
        // where the module's name does. Where java cannot be run the status is not 0 and the
        // answer is false.
        const std::string modules = RunCommand("java --list-modules", status);
        return status == 0 && modules.find("jdk.compiler@") != std::string::npos;
    }();
    return have;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// must tell them apart checks for the file first.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives a test a folder of its own, book settings and metadata. Export writes a book into the
// folder and unpacks it; Check and CheckBooks then read the same file by its name, so Export has
// to come first. Tests change settings_ before an export, and the change holds for the later
// exports of that test.
class Epub : public EngineManagersTest {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs that run at the same time out of
        // each other's folders. Clearing the folder first removes what an earlier process with the
        // same id may have left, which matters to the tests that list the folder.
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) / "epub" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // With 1 the style sheet names font families without the tests needing embedded files;
        // StyleSheetCarriesTheFormats sets 0 and finds no font-family, and
        // FontsAreEmbeddedOnlyWhereTheirLicenceAllows sets 2 and finds @font-face rules.
        settings_.FontSave = 1;
        meta_.Title = u"A Book";
        meta_.Author = u"Jane Q. Writer";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A hidden document with the styles Normal and heading 1 to 3.
    std::unique_ptr<TDoc> NewDoc() {
        // The sheet's order matters: Normal is style 0 and heading 1 is style 1, and the cover
        // test uses these indices as plain numbers. Documents built here share that order, so a
        // paragraph format made for one also fits another.
        auto doc = std::make_unique<TDoc>(true);
        EXPECT_TRUE(LoadRtfFromMemory(*doc, "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
                                            "{\\s2 heading 2;}{\\s3 heading 3;}}x\\par}")
                        .Ok());
        // HeadingStyle looks a style up by its BuiltInId and not by its name, so the built-in
        // styles are identified before a test can ask for a heading.
        StyleManager()->IdentifyBuiltInStyles(*doc->Styles);
        return doc;
    }

    // The book of the document, unpacked: its entries by path.
    std::map<std::string, std::string> Export(TDoc& doc, const std::string& name,
                                              TEbookResult* out = nullptr) {
        const std::string file = (folder_ / name).string();
        const TEbookResult result = ExportEbook(doc, file, meta_, settings_);
        // An ASSERT macro needs a function that returns nothing, so a failed export is recorded
        // here and the code runs on. The caller then gets whatever entries the file yields, and
        // tests guard their first lookup with ASSERT_TRUE on count where a missing page would make
        // at() throw.
        EXPECT_TRUE(result.Written) << result.Message;
        if (out) *out = result;
        std::map<std::string, std::string> entries;
        // The archive's bytes stay in a named string until the loop below has read the entries, so
        // the reader may refer to them without a copy of its own.
        const std::string image = FileBytes(file);
        TUnpackedZip zip(image, "");
        for (int32_t i = 0; i < zip.Count(); ++i)
            entries[zip.Path(i)] = zip.ReadEntry(i);
        return entries;
    }
    // epubcheck's verdict on the book ("" when it passes or is not installed) and the
    // pages that an XML parser without DTDs refuses.
    std::string Check(const std::string& name) { return CheckBooks({name}); }
    // The same for several books at once: one run of the parser and one of epubcheck.
    std::string CheckBooks(const std::vector<std::string>& names) {
        // The result is the joined text of all complaints, and an empty string means the books
        // passed. The paths go to the shell in single quotes, which lets names hold spaces but not
        // a single quote.
        std::string files;
        for (const std::string& name : names)
            files += " '" + (folder_ / name).string() + "'";
        int status = 0;
        std::string problems;
        // ElementTree knows just the five entities XML predefines, so a page with &nbsp; fails
        // here although a browser would show it. The script catches the error, prints the entry's
        // name with it and goes on, so one run reports the broken pages of all the books given.
        const std::string script = "import sys,zipfile,xml.etree.ElementTree as E\n"
                                   "for f in sys.argv[1:]:\n"
                                   " z=zipfile.ZipFile(f)\n"
                                   " for n in z.namelist():\n"
                                   "  if n.endswith(('.html','.opf','.ncx','.xml')):\n"
                                   "    try: E.fromstring(z.read(n))\n"
                                   "    except Exception as e: print(n,e)\n";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before python3 reads it.
        std::ofstream(folder_ / "parse.py") << script;
        // What is printed counts here, not the status, since the script ends normally even after
        // it has found a broken page. If python3 cannot be started, the shell's own message lands
        // in the result and the check fails instead of passing unseen.
        problems += RunCommand("python3 " + (folder_ / "parse.py").string() + files, status);
        if (HaveEpubcheck()) {
            std::vector<std::string> runs;
            // Starting a Java machine is slow, so several books go through one run of
            // EpubCheckBooks.java where java can compile it. A single book, or a runtime without
            // the compiler, uses the jar directly, one run a book.
            if (names.size() > 1 && HaveJavaSourceLauncher())
                runs.push_back(std::string("java -cp ") + EpubcheckJar + " " + VELMORAN_TEST_DATA +
                               "/../output/EpubCheckBooks.java" + files);
            else
                for (const std::string& name : names)
                    runs.push_back(std::string("java -jar ") + EpubcheckJar + " -q '" +
                                   (folder_ / name).string() + "'");
            for (const std::string& run : runs) {
                const std::string report = RunCommand(run, status);
                // A report is kept only when the run failed, so remarks printed about a book that
                // passes do not make the result non-empty.
                if (status != 0) problems += report;
            }
        }
        return problems;
    }
    // The paths come out sorted because the map is, so tests can compare the list with a literal
    // one: "Ops/001.html" stands before "Ops/002.html", and "Ops/notes.html" after the numbered
    // pages. The length test keeps the subtraction from running below zero.
    static std::vector<std::string> Pages(const std::map<std::string, std::string>& book) {
        std::vector<std::string> pages;
        for (const auto& [path, bytes] : book)
            if (path.size() > 5 && path.substr(path.size() - 5) == ".html") pages.push_back(path);
        return pages;
    }
    // The document's "heading N" style.
    static int32_t HeadingStyle(TDoc& doc, int32_t level) {
        // Finds the style by BuiltInId, which for headings equals the level. A document without a
        // style sheet skips the loop.
        for (int32_t i = 0; doc.Styles && i < doc.Styles->Count(); ++i)
            if (doc.Styles->Get(i)->BuiltInId == level) return i;
        // The failure is recorded but the test goes on with style 0, so later expectations about
        // headings may fail as well; this message names the cause.
        ADD_FAILURE() << "no heading " << level;
        return 0;
    }
    static TParFormat Heading(TDoc& doc, int32_t level) {
        TParFormat f = DefaultParFormat;
        f[paStyle] = HeadingStyle(doc, level);
        return f;
    }

    fs::path folder_;
    TEpubSettings settings_;
    TSaveDocAsEbook_Options meta_;

private:
};

// ---- small pieces ----

TEST_F(Epub, LengthsInEmAreRelativeToTheFontSize) {
    // A twip is a twentieth of a point and the size is in half points, so the length in em is
    // twips / (half points x 10): 240 / 240 is 1em and 156 / 220 is .709em. Fractions below one
    // drop the leading zero and keep three significant digits, as 1 / 240 gives .00417em; 33333 /
    // 220 keeps three decimals, 151.514em. Zero has no unit.
    const struct {
        int64_t Twips;
        int32_t HalfPoints;
        const char* Text;
    } cases[] = {
        {0, 24, "0"},        {240, 24, "1em"},         {120, 24, ".5em"},
        {-60, 24, "-.25em"}, {156, 22, ".709em"},      {1440, 24, "6em"},
        {100, 24, ".417em"}, {33333, 22, "151.514em"}, {1, 24, ".00417em"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwipsToEm(c.Twips, c.HalfPoints), c.Text) << c.Twips << " / " << c.HalfPoints;
}

// The last word is the surname, and one name alone stays as it is. A closing "Jr." or "III" is set
// aside first and put after the given names; just one is, so "Henry VIII III" is filed under
// "VIII". "La" belongs to the surname while "de" stays with the given names. Commas and spare
// blanks in the input count as separators, so "  Smith,, John " is read as two words in that
// order.
TEST_F(Epub, AuthorsAreFiledBySurname) {
    const struct {
        const char16_t* Author;
        const char16_t* FileAs;
    } cases[] = {
        {u"", u""},
        {u"Homer", u"Homer"},
        {u"John Ronald Reuel Tolkien", u"Tolkien, John Ronald Reuel"},
        {u"Martin Luther King Jr.", u"King, Martin Luther Jr."},
        {u"Jean de La Fontaine", u"La Fontaine, Jean de"},
        {u"  Smith,, John ", u"John, Smith"},
        {u"Henry VIII III", u"VIII, Henry III"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(AuthorFileAs(c.Author)), WideToUtf8(c.FileAs)) << WideToUtf8(c.Author);
}

// A year, a year and month, or a full date passes, in that order and with two digits for month and
// day. February shows the leap year rule: 1900 divides by 100 but not by 400 and has no 29th,
// while 2000 has one.
TEST_F(Epub, DatesMustBeDaysOfTheCalendar) {
    const struct {
        const char16_t* Date;
        bool Valid;
    } cases[] = {
        {u"2012", true},        {u"2012-02", true},     {u"2012-02-29", true},
        {u"2012-02-31", false}, {u"2013-02-29", false}, {u"1900-02-29", false},
        {u"2000-02-29", true},  {u"2012-13", false},    {u"2012-00-10", false},
        {u"12-02-2012", false}, {u"2012-2-3", false},   {u"", false},
        {u"2012-04-31", false}, {u"2012-12-31", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEbookDate(c.Date), c.Valid) << WideToUtf8(c.Date);
}

// The text goes into a style sheet, so it must be a number from end to end or it yields an empty
// string: "1;}body{x" would otherwise close the rule and open another. A comma counts as the
// decimal point, once; blanks around the number are dropped, and a minus sign is kept.
TEST_F(Epub, MarginsPassOnlyAsNumbers) {
    const struct {
        const char* Text;
        const char* Number;
    } cases[] = {{"0,5", "0.5"}, {"1.25", "1.25"}, {" 2 ", "2"}, {"1;}body{x", ""},
                 {"", ""},       {"1,2,3", ""},    {"-1", "-1"}, {"abc", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EpubMarginNumber(c.Text), c.Number) << c.Text;
}

// The second value picks the line style and the third the colour, with red in the lowest byte, so
// 0x0000FF comes out as red. The style 255 gives "none" whatever the colour. An automatic colour
// is left out of the rule, while 0 is a real colour and is written as black.
TEST_F(Epub, BordersNameTheirStyleAndColour) {
    EXPECT_EQ(BorderCss({10, 255, 0x0000FF}, "border"), "border:none;");
    EXPECT_EQ(BorderCss({10, 6, AUTOMATIC_COLOR}, "border-left"), "border-left:dotted;");
    EXPECT_EQ(BorderCss({10, 3, 0x0000FF}, "border"), "border:double red;");
    EXPECT_EQ(BorderCss({10, 1, 0}, "border-top"), "border-top:solid black;");
    EXPECT_EQ(BorderCss({10, 26, AUTOMATIC_COLOR}, "border"), "border:outset;");
}

// The primary language is the low ten bits of the identifier: 0x0409 and 0x0407 leave 9 and 7, and
// 0x041A leaves 26. An identifier whose primary part is unknown falls back to "en" instead of an
// empty tag, which the book could not carry.
TEST_F(Epub, LanguageTagsComeFromThePrimaryLanguage) {
    EXPECT_EQ(EpubLanguageTag(0x0409), "en");
    EXPECT_EQ(EpubLanguageTag(0x0407), "de");
    EXPECT_EQ(EpubLanguageTag(0x041A), "hr"); // 26 is found as "hr" before "sh"
    EXPECT_EQ(EpubLanguageTag(0x0477), "en"); // not in the table
}

// ---- whole books ----

TEST_F(Epub, BooksOfVariedDocumentsPassTheChecks) {
    // Logs and goes on where a skip would end the test, because the XML parse and the expectations
    // on the guide and the page break still have their use without epubcheck.
    if (!HaveEpubcheck()) GTEST_LOG_(INFO) << "epubcheck is not installed: only the XML parse runs";
    std::vector<std::string> books;
    for (const char* sample : SampleNames) {
        auto doc = NewDoc();
        BuildSample(*doc, sample);
        const std::string name = std::string(sample) + ".epub";
        const auto book = Export(*doc, name);
        books.push_back(name);
        // Asserted, as at() below would throw on a book without its entries.
        ASSERT_TRUE(book.count("Ops/content.opf")) << sample;
        EXPECT_EQ(book.at("mimetype"), "application/epub+zip");
        // the first entry is the stored "mimetype"
        const std::string raw = FileBytes(folder_ / name);
        // A zip entry begins with a header of 30 bytes and its name follows, so the eight letters
        // of "mimetype" stand at 30 to 37. Offset 8 of the header begins the compression method,
        // where 0 means stored. Readers of EPUB files recognise a book by these fixed places, so
        // the entry must stay first and uncompressed.
        EXPECT_EQ(raw.substr(30, 8), "mimetype") << sample;
        EXPECT_EQ(raw[8], 0) << sample;
    }
    // The books are checked together after the loop, so the parser starts once for all of them.
    EXPECT_EQ(CheckBooks(books), "");

    // A table of contents with no bookmark on it, whose first link goes to a heading's
    // bookmark, and a page break inside a paragraph.
    auto doc = NewDoc();
    DocBuilder b(*doc);
    // The document is put together from fields made first and runs that refer to them by handle.
    // The two links name the bookmarks _Toc1 and _Toc2, which are set on the chapter headings
    // further down.
    TField* contents = b.Field(fkField, ftTOC, u"TOC \\o \"1-3\" \\h");
    TField* link = b.Field(fkField, ftHyperlink, u"HYPERLINK \\l \"_Toc1\"");
    TField* second = b.Field(fkField, ftHyperlink, u"HYPERLINK \\l \"_Toc2\"");
    TField* one = b.Field(fkBookmark, 0, u"_Toc1");
    TField* two = b.Field(fkBookmark, 0, u"_Toc2");
    const TParFormat h1 = Heading(*doc, 1);
    // The start and end marks nest: both links open and close inside the contents field, and that
    // field closes before the paragraph ends. The contents carry no bookmark, so the export has to
    // find a target for the guide's "toc" entry itself.
    b.Add(RunBuilder()
              .Start(contents->Handle())
              .Start(link->Handle())
              .Text("Chapter one")
              .End(link->Handle())
              .Special(scTab)
              .Start(second->Handle())
              .Text("Chapter two")
              .End(second->Handle())
              .End(contents->Handle())
              .ParMark());
    b.Add(RunBuilder().Start(one->Handle()).Text("Chapter one").End(one->Handle()).ParMark(), 0,
          &h1);
    b.Add(RunBuilder()
              .Text("Before the break")
              .Special(scPageBreak)
              .Text("after the break")
              .ParMark());
    b.Add(RunBuilder().Start(two->Handle()).Text("Chapter two").End(two->Handle()).ParMark(), 0,
          &h1);
    b.Add(RunBuilder().Text("The end.").ParMark());
    b.Finish();
    // Counted after Finish and before Export, so the comparison at the end of the test sees what
    // the export changed and not what the builder did.
    const int32_t paragraphs = doc->ParagraphCount();
    const size_t fields = doc->Fields.size();
    const auto book = Export(*doc, "contents.epub");
    EXPECT_EQ(Check("contents.epub"), "");
    const std::string& opf = book.at("Ops/content.opf");
    // The searches below start at this position, so the same words in the manifest or the spine,
    // which come earlier in the package file, cannot satisfy them.
    const size_t guide = opf.find("<guide>");
    ASSERT_NE(guide, std::string::npos) << opf;
    EXPECT_NE(opf.find("type=\"toc\" title=\"Table of Contents\" href=\"", guide),
              std::string::npos);
    EXPECT_NE(opf.find("type=\"text\" title=\"Beginning\" href=\"", guide), std::string::npos);
    // The page the beginning names holds the first chapter's heading.
    const size_t href = opf.find("href=\"", opf.find("title=\"Beginning\"", guide)) + 6;
    const std::string target = opf.substr(href, opf.find('"', href) - href);
    // Addresses in the package file are relative to its own folder, so "Ops/" is put in front to
    // get the path inside the archive.
    const std::string page = "Ops/" + target.substr(0, target.find('#'));
    ASSERT_TRUE(book.count(page)) << target;
    EXPECT_NE(book.at(page).find("id=\"" + target.substr(target.find('#') + 1) + "\""),
              std::string::npos);
    // The break inside the paragraph cuts the page there.
    std::string before, after;
    for (const std::string& p : Pages(book)) {
        if (book.at(p).find("Before the break") != std::string::npos) before = p;
        if (book.at(p).find("after the break") != std::string::npos) after = p;
    }
    // Checked apart from the comparison below, which would also hold if just one of the two texts
    // had been found.
    EXPECT_FALSE(before.empty());
    EXPECT_FALSE(after.empty());
    EXPECT_NE(before, after);
    // All of it on the copy: the document keeps its paragraphs and has no new bookmark.
    EXPECT_EQ(doc->ParagraphCount(), paragraphs);
    EXPECT_EQ(doc->Fields.size(), fields);
}

// Texts that a document controls reach the markup by five ways here: the text itself, a font's
// name, a bookmark's name, and the addresses of links, proper and improper. The words must stay
// readable while none of them may act as markup, script or style rule.
TEST_F(Epub, HostileTextsLeaveNoScriptAndNoBrokenRule) {
    auto doc = NewDoc();
    DocBuilder b(*doc);
    // Copied as it stands between the quotes of a font-family, this name would close the string
    // and the rule and start a rule for body.
    const int32_t font = b.Font("x\"}body{color:red");
    // A bookmark's name can end up in an id attribute, where the quote and the angle bracket would
    // end the attribute and the tag.
    TField* mark = b.Field(fkBookmark, 0, u"\"><script>alert(1)</script>");
    TField* script = b.Field(fkField, ftHyperlink, u"HYPERLINK \"javascript:alert(1)\"");
    TField* mail = b.Field(fkField, ftHyperlink, u"HYPERLINK \"someone@example.com\"");
    TField* www = b.Field(fkField, ftHyperlink, u"HYPERLINK \"www.example.com\"");
    // An address with nothing after "mailto:" and, below, a host whose bracket is not closed: both
    // begin like links but name no target, so their words are expected as plain text.
    TField* empty = b.Field(fkField, ftHyperlink, u"HYPERLINK \"mailto:\"");
    TField* open = b.Field(fkField, ftHyperlink, u"HYPERLINK \"http://[::1\"");
    // The bytes 0x93 and 0x94 are the curly quotes of Windows code page 1252. They must arrive as
    // U+201C and U+201D, whose UTF-8 form the test looks for. The letter q is no hexadecimal
    // digit, so it ends the first escape.
    b.Add(RunBuilder()
              .Attr(cfFont, font)
              .Text("<script>alert(2)</script> & \x93quoted\x94")
              .Start(mark->Handle())
              .Text("marked")
              .End(mark->Handle())
              .Start(script->Handle())
              .Text("click")
              .End(script->Handle())
              .Start(mail->Handle())
              .Text("mail")
              .End(mail->Handle())
              .Start(www->Handle())
              .Text("web")
              .End(www->Handle())
              .Start(empty->Handle())
              .Text("nobody")
              .End(empty->Handle())
              .Start(open->Handle())
              .Text("unclosed")
              .End(open->Handle())
              .ParMark());
    b.Finish();
    const auto book = Export(*doc, "hostile.epub");
    EXPECT_EQ(Check("hostile.epub"), "");
    const std::string& page = book.at("Ops/001.html");
    // Only the raw tag is refused: the first text may and should appear with its bracket escaped,
    // as the words are part of the document.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("javascript:"), std::string::npos);
    // XML does not define this entity, so one use would make the page unreadable to a parser that
    // loads no DTD.
    EXPECT_EQ(page.find("&nbsp;"), std::string::npos);
    EXPECT_NE(page.find("href=\"mailto:someone@example.com\""), std::string::npos);
    EXPECT_NE(page.find("href=\"http://www.example.com\""), std::string::npos);
    // addresses that are no URLs stay text
    EXPECT_EQ(page.find("href=\"mailto:\""), std::string::npos);
    EXPECT_EQ(page.find("[::1"), std::string::npos);
    EXPECT_NE(page.find("nobody"), std::string::npos);
    EXPECT_NE(page.find("\xE2\x80\x9Cquoted\xE2\x80\x9D"), std::string::npos); // as UTF-8
    const std::string& css = book.at("Ops/style.css");
    EXPECT_EQ(css.find("body{color:red"), std::string::npos) << css;
}

// The "pictures" sample is used as its objects have to be carried over to the working copy. An
// unchanged UndoIndex shows that the export left no step to undo, and Modified at 0 that closing
// the document would not ask to save it.
TEST_F(Epub, ExportLeavesTheDocumentAsItWas) {
    auto doc = NewDoc();
    BuildSample(*doc, "pictures");
    const int32_t paragraphs = doc->ParagraphCount();
    const size_t fields = doc->Fields.size();
    const int32_t undo = doc->UndoIndex;
    Export(*doc, "same.epub");
    EXPECT_EQ(doc->ParagraphCount(), paragraphs);
    EXPECT_EQ(doc->Fields.size(), fields);
    EXPECT_EQ(doc->UndoIndex, undo);
    EXPECT_EQ(doc->Modified, 0);
}

TEST_F(Epub, FailureNamesTheFileAndLeavesNothing) {
    auto doc = NewDoc();
    BuildSample(*doc, "formatting");
    // The folder "missing" is not created, so the target cannot be opened for writing. The message
    // must hold the whole path, and neither the book nor a ".part" file beside it may exist
    // afterwards.
    const std::string target = (folder_ / "missing" / "book.epub").string();
    const TEbookResult result = ExportEbook(*doc, target, meta_, settings_);
    EXPECT_FALSE(result.Written);
    EXPECT_NE(result.Message.find(target), std::string::npos) << result.Message;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".part"));
}

// A book whose name is as long as a file name may be is written, and nothing is left beside it.
TEST_F(Epub, ABookOfTheLongestNameIsWritten) {
    auto doc = NewDoc();
    BuildSample(*doc, "formatting");
    // 250 letters and the five of ".epub" make 255 bytes, the longest name common Linux file
    // systems take. A temporary file named by adding to the book's own name would be too long, so
    // the export has to name it otherwise.
    const std::string name = std::string(250, 'b') + ".epub";
    TEbookResult result;
    Export(*doc, name, &result);
    EXPECT_TRUE(result.Written) << result.Message;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_))
        files.push_back(entry.path().filename().string());
    // Comparing the whole listing also catches a temporary file left under a name the test does
    // not know.
    EXPECT_EQ(files, std::vector<std::string>{name});
}

// A long document's book reports its progress from the working copy to the archive; stopped
// at its first report or at any later one, it leaves the document as it was and writes
// nothing beside the target.
TEST_F(Epub, ALongBookStopsWhenAskedAndLeavesNothing) {
    auto doc = NewDoc();
    DocBuilder b(*doc);
    // So many paragraphs make the export long enough to report more than once, which the test
    // asserts at its end.
    for (int i = 0; i < 40000; ++i)
        b.Para("Line " + std::to_string(i) + " of a long plain text, as logs are.");
    b.Finish();
    const int32_t paragraphs = doc->ParagraphCount();
    const std::string target = (folder_ / "long.epub").string();
    int32_t reports = 0;
    bool written = false;
    // The stop is tried at the 1st, 2nd, 4th, 8th report and so on, until an export ends before
    // its stop comes. With 100 reports the tries up to 64 are stopped and the one at 128 writes
    // the book. The upper bound ends the loop if no try succeeds, and the expectation on written
    // then fails.
    for (int32_t stopAt = 1; !written && stopAt < (1 << 16); stopAt *= 2) {
        int32_t calls = 0;
        // The callback says whether to go on: with stopAt 4 it answers true three times and false
        // at the fourth. The scope lives for one turn of the loop, so the next try does not report
        // to this callback.
        TStepProgressScope progress([&](int64_t, int64_t) { return ++calls < stopAt; });
        try {
            written = ExportEbook(*doc, target, meta_, settings_).Written;
            reports = calls;
        } catch (const TStepStopped&) {
            // Equal counts show that the export asked nothing more after it was told to stop.
            EXPECT_EQ(calls, stopAt);
            EXPECT_TRUE(fs::is_empty(folder_)) << "stopped at report " << stopAt;
        }
        EXPECT_EQ(doc->ParagraphCount(), paragraphs);
        EXPECT_EQ(doc->Modified, 0);
        // Looked at after a stop as well as after a finished book, so the way out by an exception
        // has to reset the variable too.
        EXPECT_EQ(ZipMimeType, "") << "the book's MIME type stays with the book";
    }
    EXPECT_TRUE(written);
    EXPECT_GT(reports, 1);
    EXPECT_TRUE(fs::exists(target));
}

// Without a default language of the document's, the book's is the one most paragraphs begin
// in; of two as frequent, the one whose last paragraph comes first (the open paragraph the
// text ends with counts too, in the default format's English).
TEST_F(Epub, TheBooksLanguageIsTheOneMostParagraphsBeginIn) {
    struct TCase {
        std::vector<int32_t> Languages;
        const char* Tag;
    };
    // Counting the open English paragraph: the first case has two French, one German and one
    // English. The second has two German and two English; the last German paragraph is the second
    // and the last English one the open fourth, so German wins. The third has three English
    // against one German.
    const TCase cases[] = {
        {{0x040C, 0x040C, 0x0407}, "fr"},
        {{0x0407, 0x0407, 0x0409}, "de"},
        {{0x0407, 0x0409, 0x0409}, "en"},
    };
    for (const TCase& c : cases) {
        auto doc = NewDoc();
        DocBuilder b(*doc);
        // Zero means that no default language is set, which makes the export count paragraphs.
        doc->Settings.DefaultLanguage = 0;
        for (const int32_t language : c.Languages)
            b.Add(RunBuilder().Attr(cfLanguage, language).Text("Word").ParMark());
        b.Finish();
        const auto book = Export(*doc, std::string(c.Tag) + ".epub");
        EXPECT_EQ(EpubLanguageTag(doc->GetPredominantLanguage()), c.Tag);
        EXPECT_NE(book.at("Ops/content.opf").find(std::string(">") + c.Tag + "</dc:language>"),
                  std::string::npos)
            << c.Tag;
    }
}

// ---- splitting ----

TEST_F(Epub, PagesAreCutAtHeadingsAndTitled) {
    // Switched off so that the size of a page has no say, and the expected lists of pages depend
    // on the headings alone.
    settings_.SizePolicy = false;
    struct TCase {
        const char* Name;
        int32_t Language;
        std::function<void(DocBuilder&, TDoc&)> Build;
        std::vector<std::string> Pages;
        std::vector<std::string> InNcx;
    };
    // In each case the book is one file, and the contents tell the parts apart: text before the
    // first heading gets an entry of its own, titled in the document's language, and headings are
    // entered by their text. With no heading at all the entry takes the book's title. A heading
    // directly followed by a subheading keeps its anchor on the shared page.
    const std::vector<TCase> cases = {
        {"one page has the book's title",
         0x0409,
         [](DocBuilder& b, TDoc&) {
             b.Para("Just text.");
             b.Para("More text.");
         },
         {"Ops/001.html"},
         {"<text>A Book</text>", "src=\"001.html\""}},
        {"a title page in the document's language",
         0x0407,
         [](DocBuilder& b, TDoc& d) {
             b.Para("Vorwort.");
             const TParFormat h = Heading(d, 1);
             b.Para("Kapitel", &h);
             b.Para("Text.");
         },
         {"Ops/001.html"},
         {"<text>Titelblatt</text>", "<text>Kapitel</text>"}},
        {"a subheading joins its heading",
         0x0409,
         [](DocBuilder& b, TDoc& d) {
             const TParFormat h1 = Heading(d, 1), h2 = Heading(d, 2);
             b.Para("Chapter", &h1);
             b.Para("Section", &h2);
             b.Para("Text.");
         },
         {"Ops/001.html"},
         {"<text>Chapter</text>", "src=\"001.html#ncx1\""}},
    };
    for (const TCase& c : cases) {
        auto doc = NewDoc();
        DocBuilder b(*doc);
        doc->Settings.DefaultLanguage = c.Language;
        c.Build(b, *doc);
        b.Finish();
        // The case's index in the vector serves as the file's name, as the descriptions hold
        // blanks. This works because c refers into the vector and is not a copy.
        const std::string name = std::to_string(&c - cases.data()) + ".epub";
        const auto book = Export(*doc, name);
        EXPECT_EQ(Pages(book), c.Pages) << c.Name;
        for (const std::string& text : c.InNcx)
            EXPECT_NE(book.at("Ops/toc.ncx").find(text), std::string::npos)
                << c.Name << ": " << text;
        EXPECT_EQ(Check(name), "") << c.Name;
    }
}

TEST_F(Epub, NotesGoToNotesPagesWithTheirHeading) {
    settings_.SizePolicy = false;
    // A paragraph of text with a note of the given text.
    auto noted = [](DocBuilder& b, const std::string& note, bool endnote) {
        TField* reference = b.Note(note, endnote);
        b.Add(RunBuilder()
                  .Text("Noted")
                  .Start(reference->Handle())
                  .Attr(cfVertPos, 1)
                  .Special(scNoteNumber)
                  .Attr(cfVertPos, 0)
                  .End(reference->Handle())
                  .Text(" text.")
                  .ParMark());
    };
    auto doc = NewDoc();
    DocBuilder b(*doc);
    const TParFormat h1 = Heading(*doc, 1);
    b.Para("Chapter", &h1);
    // Two footnotes and, as the third, an endnote.
    for (int i = 0; i < 3; ++i)
        noted(b, "A note.", i == 2);
    // A last heading with no text under it: the export takes it as the heading of the notes page,
    // so the expectations below want it there and no longer on the page of the text.
    b.Para("Notes", &h1);
    b.Finish();
    const auto book = Export(*doc, "notes.epub");
    EXPECT_EQ(Check("notes.epub"), "");
    ASSERT_TRUE(book.count("Ops/notes.html"));
    EXPECT_NE(book.at("Ops/notes.html").find(">Notes</h1>"), std::string::npos);
    EXPECT_EQ(book.at("Ops/001.html").find(">Notes</h1>"), std::string::npos);
    EXPECT_NE(book.at("Ops/toc.ncx").find("src=\"notes.html\""), std::string::npos);
    // the reference links to the note, the note's number back to the reference
    EXPECT_NE(book.at("Ops/001.html").find("href=\"notes.html#a"), std::string::npos);
    // The anchors' numbers are left open, so the test holds for any numbering as long as the links
    // lead both ways.
    EXPECT_NE(book.at("Ops/notes.html").find("href=\"001.html#a"), std::string::npos);

    // with the size policy long notes spread over several pages
    settings_.SizePolicy = true;
    auto many = NewDoc();
    DocBuilder m(*many);
    // 200 notes of 1500 letters make 300,000 bytes of text, more than the 250,000 that the size
    // policy allows a page, so a second notes page has to follow.
    for (int i = 0; i < 200; ++i)
        noted(m, std::string(1500, 'n'), false);
    m.Finish();
    const auto big = Export(*many, "notes2.epub");
    EXPECT_TRUE(big.count("Ops/notes2.html"));
}

// Notes as documents write them, one form a paragraph: a superscript reference in a group of
// its own, Word's character style, a reference that starts its paragraph, two notes in one
// paragraph, an endnote, a mark of the author's own, a reference without superscript and a
// note reference field linking to a note; with and without curly brackets.
TEST_F(Epub, EveryFormOfNoteReferenceGivesWellFormedPages) {
    // The text passes through two readers of backslashes. The doubled pairs in the NOTEREF field
    // reach the RTF reader as an escaped backslash, so the field's instruction holds the plain
    // switches \f and \h.
    const std::string body =
        "\\pard Text{\\super\\chftn{\\footnote \\pard\\plain {\\super\\chftn} Note.}} more.\\par "
        "Word{\\cs16\\super\\chftn}{\\footnote \\pard\\plain\\s15 {\\cs16\\super\\chftn} "
        "Note.}\\par "
        "{\\super\\chftn{\\footnote \\pard\\plain {\\super\\chftn} Note.}} begins.\\par "
        "One{\\super\\chftn{\\footnote \\pard\\plain {\\super\\chftn} First.}} "
        "two{\\cs16\\super\\chftn}{\\footnote \\pard\\plain {\\cs16\\super\\chftn} Second.}.\\par "
        "End{\\super\\chftn}{\\footnote\\ftnalt \\pard\\plain {\\super\\chftn} End.\\par "
        "second}.\\par "
        "Custom{\\super *}{\\footnote \\pard\\plain {\\super *} Own.}\\par "
        "Plain\\chftn{\\footnote \\pard\\plain \\chftn Note.}\\par "
        "Marked{\\super\\chftn{\\footnote \\pard\\plain {\\super\\chftn} "
        "{\\*\\bkmkstart n1}Note.{\\*\\bkmkend n1}}} see {\\field{\\*\\fldinst "
        "{NOTEREF n1 \\\\f \\\\h}}{\\fldrslt {\\super 1}}}.\\par";
    settings_.SizePolicy = false;
    for (const bool enclose : {false, true}) {
        SCOPED_TRACE(enclose ? "in brackets" : "bare");
        settings_.EncloseNoteRef = enclose;
        // Built here and not by NewDoc, because the notes refer to styles 15 and 16, which the
        // sheet has to define.
        auto doc = std::make_unique<TDoc>(true);
        ASSERT_TRUE(LoadRtfFromMemory(*doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                            "{\\stylesheet{\\s0 Normal;}{\\s15 footnote text;}"
                                            "{\\*\\cs16 \\super footnote reference;}}" +
                                                body + "}")
                        .Ok());
        StyleManager()->IdentifyBuiltInStyles(*doc->Styles);
        const std::string name = enclose ? "brackets.epub" : "notes.epub";
        const auto book = Export(*doc, name);
        ASSERT_TRUE(book.count("Ops/001.html"));
        const std::string& page = book.at("Ops/001.html");
        size_t links = 0;
        // Stepping one letter past a match keeps the search from finding the same link again
        // without end.
        for (size_t at = 0; (at = page.find("href=\"notes.html#a", at)) != std::string::npos; ++at)
            ++links;
        // The body holds nine notes, and the NOTEREF field may add a link of its own, so nine is
        // the least and not the exact number.
        EXPECT_GE(links, 9u) << page;
    }
    EXPECT_EQ(CheckBooks({"notes.epub", "brackets.epub"}), "");
}

// The documents the interop tests read, each made a book: every page parses and epubcheck
// passes them all.
TEST_F(Epub, TheInteropDocumentsMakeCleanBooks) {
    std::vector<std::string> books;
    for (const char* folder : {"rtf", "word", "libreoffice"}) {
        std::vector<fs::path> files;
        // Files ending in .dump and .fodt lie in the same folders and are passed over, so they are
        // neither loaded nor counted.
        for (const auto& entry : fs::directory_iterator(fs::path(VELMORAN_TEST_DATA) / folder))
            if (entry.path().extension() != ".dump" && entry.path().extension() != ".fodt")
                files.push_back(entry.path());
        // A directory is listed in no fixed order; sorting makes the runs, and the order of their
        // failures, the same everywhere.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            TDoc doc(true);
            doc.PushFlagOn(flNoQuestions);
            TDocOpeningOptions opening;
            opening.FileName = file.string();
            ASSERT_TRUE(doc.Load(opening));
            doc.CloseFileHandle();
            doc.RenumberLists();
            doc.PaginateAll();
            // The folder and the full file name, extension included, go into the book's name, so
            // two sources that differ in just one of them do not overwrite each other's book
            // before the check at the end.
            const std::string name = std::string(folder) + "-" + file.filename().string() + ".epub";
            Export(doc, name);
            books.push_back(name);
        }
    }
    // Guards against an empty or misplaced data folder, with which the loop would do nothing and
    // the check would pass.
    EXPECT_GE(books.size(), 20u);
    EXPECT_EQ(CheckBooks(books), "");
}

TEST_F(Epub, PicturesFitToThePageGetPagesOfTheirOwn) {
    settings_.SizePolicy = false;
    auto doc = NewDoc();
    DocBuilder b(*doc);
    TDocObject* cover = b.Picture(SamplePicturePath(), 4320, 5760);
    // FitToPage is what sets these pictures apart: the first one, at the start of the document,
    // becomes the cover, and the later one just a page of its own.
    cover->Params.FitToPage = true;
    TDocObject* inner = b.Picture(SamplePicturePath(), 2880, 2880);
    inner->Params.FitToPage = true;
    b.Add(RunBuilder().Rec(ccObject, static_cast<int32_t>(cover->Handle())).ParMark());
    b.Para("Text after the cover.");
    b.Add(RunBuilder().Rec(ccObject, static_cast<int32_t>(inner->Handle())).ParMark());
    b.Para("Text after the picture.");
    b.Finish();
    const auto book = Export(*doc, "pictures.epub");
    EXPECT_EQ(Check("pictures.epub"), "");
    // Cover, text, picture, text: the text after a picture starts a new page and does not share
    // the picture's.
    EXPECT_EQ(Pages(book), (std::vector<std::string>{"Ops/001.html", "Ops/002.html", "Ops/003.html",
                                                     "Ops/004.html"}));
    EXPECT_TRUE(book.count("Ops/images/cover.jpg"));
    EXPECT_TRUE(book.count("Ops/cover.css"));
    const std::string& opf = book.at("Ops/content.opf");
    // The content names the manifest item with the id "cover". The page itself is marked
    // linear="no" in the spine, which takes it out of the normal reading order, and the guide
    // still leads to it.
    EXPECT_NE(opf.find("<meta name=\"cover\" content=\"cover\"/>"), std::string::npos);
    EXPECT_NE(opf.find("<itemref idref=\"id001\" linear=\"no\"/>"), std::string::npos);
    EXPECT_NE(opf.find("<reference type=\"cover\" title=\"Cover\" href=\"001.html\"/>"),
              std::string::npos);
    EXPECT_NE(book.at("Ops/001.html").find("href=\"cover.css\""), std::string::npos);
}

TEST_F(Epub, ACoverFromAFileStandsInAParagraphOfTheFirstStyle) {
    auto doc = NewDoc();
    // Only the style is given a value, so the call asks for no other change. Style 1 is heading 1
    // in the sheet NewDoc loads.
    TParFormat heading = UndefinedParFormat;
    heading[paStyle] = 1;
    // A range that starts and ends at the same place in the document's first paragraph.
    const TDocRange first{{0, 0, 0, 0}, {0, 0, 0, 0}};
    doc->FormatParagraphs(nullptr, &first, heading);
    ASSERT_EQ(doc->GetParagraph(0)->Format[paStyle], 1);
    const int32_t paragraphs = doc->ParagraphCount();
    ASSERT_TRUE(InsertCoverPicture(*doc, SamplePicturePath()));
    ASSERT_EQ(doc->ParagraphCount(), paragraphs + 1);
    // Had the new paragraph taken over the heading's style, the book would get a heading that
    // holds a picture and no words, and its contents an entry without a title.
    EXPECT_EQ(doc->GetParagraph(0)->Format[paStyle], 0) << "no heading without text";
    EXPECT_EQ(doc->GetParagraph(0)->Format[paAlignment], 1);
    EXPECT_EQ(doc->GetParagraph(1)->Format[paStyle], 1) << "the heading stays with its text";
}

TEST_F(Epub, TheSizePolicySplitsLargeBooks) {
    auto doc = NewDoc();
    DocBuilder b(*doc);
    const TParFormat h1 = Heading(*doc, 1);
    // Sixty paragraphs of 2000 letters make 120,000 bytes a chapter and 480,000 for the book, so
    // the text cannot fit one page of at most 250,000.
    const std::string text(2000, 'x');
    for (int chapter = 0; chapter < 4; ++chapter) {
        b.Para("Chapter", &h1);
        for (int i = 0; i < 60; ++i)
            b.Para(text);
    }
    b.Finish();
    TEbookResult result;
    const auto book = Export(*doc, "large.epub", &result);
    EXPECT_LE(result.Last.LargestPage, 250000);
    EXPECT_GE(Pages(book).size(), 4u);
    EXPECT_EQ(Check("large.epub"), "");

    // a small book with two joinable chunks is written again without a limit
    auto small = NewDoc();
    DocBuilder s(*small);
    // The format comes from the other document. It holds a style's index, and both documents were
    // made with the same style sheet, so it names heading 1 here as well.
    s.Para("Chapter", &h1);
    s.Para("Text.");
    s.Para("Chapter", &h1);
    s.Para("Text.");
    s.Para("Chapter", &h1);
    s.Finish();
    TEbookResult twice;
    const auto one = Export(*small, "small.epub", &twice);
    // The first run finds that the book is small enough to need no limit, and the second writes it
    // as one page. The result has to count both.
    EXPECT_EQ(twice.Runs, 2);
    EXPECT_EQ(Pages(one), std::vector<std::string>{"Ops/001.html"});
}

// ---- the style sheet and markup ----

TEST_F(Epub, StyleSheetCarriesTheFormats) {
    settings_.SaveMargins = true;
    // The unit 2 comes out as "cm" in the @page rule.
    settings_.MarginUnit = 2;
    // The first margin becomes 0.5cm on the left. The second is no number and would close the rule
    // if it were copied, so nothing of it may appear in the sheet.
    settings_.Margins[0] = "0,5";
    settings_.Margins[1] = "1;}x{";
    auto doc = NewDoc();
    DocBuilder b(*doc);
    const int32_t times = b.Font("Times New Roman");
    // Most of the text has size 22, that is 11 points, and this becomes the 100% of the p rule.
    // The raised run has size 24, 12 points; the expected .709em is 7.8 points against 11, or 65 %
    // of the run's own size, as superscripts are set smaller.
    b.Add(RunBuilder()
              .Attr(cfFont, times)
              .Attr(cfSize, 22)
              .Text("Plain body text that is long.")
              .Attr(cfVertPos, 1)
              .Attr(cfSize, 24)
              .Text("sup")
              .ParMark());
    const TParFormat h1 = Heading(*doc, 1);
    b.Add(RunBuilder().Attr(cfFont, times).Attr(cfSize, 32).Text("Heading").ParMark(), 0, &h1);
    b.Finish();
    const auto book = Export(*doc, "styles.epub");
    const std::string& css = book.at("Ops/style.css");
    EXPECT_NE(css.find("@page{margin-left:0.5cm"), std::string::npos) << css;
    EXPECT_EQ(css.find("x{"), std::string::npos) << css;
    EXPECT_NE(css.find("p{font-family:\"Times New Roman\",serif;font-size:100%"), std::string::npos)
        << css;
    EXPECT_NE(css.find("font-size:.709em;"), std::string::npos) << css;
    EXPECT_NE(css.find("vertical-align:super"), std::string::npos) << css;
    EXPECT_NE(css.find("h1{"), std::string::npos) << css;
    EXPECT_EQ(Check("styles.epub"), "");

    // The same document is exported again with one setting changed, so a missing font-family can
    // only come from that setting.
    settings_.FontSave = 0;
    const auto plain = Export(*doc, "nofonts.epub");
    EXPECT_EQ(plain.at("Ops/style.css").find("font-family"), std::string::npos);
}

TEST_F(Epub, TablesKeepTheirColumnsWhenDamaged) {
    settings_.SizePolicy = false;
    auto doc = NewDoc();
    DocBuilder b(*doc);
    // a continuation with no start above it
    TTableRow* row = b.Row({1800, 3600, 5400});
    row->Format.Cells[0].Merged = 1;
    b.Cells(row, {"lost", "second", "third"});
    TTableRow* wide = b.Row({5400});
    b.Cells(wide, {"wide"});
    b.Finish();
    const auto book = Export(*doc, "table.epub");
    EXPECT_EQ(Check("table.epub"), "");
    const std::string& page = book.at("Ops/001.html");
    // The text of the cell that continues nothing must still be shown, or a damaged table would
    // lose words without notice.
    EXPECT_NE(page.find(">lost<"), std::string::npos);
    EXPECT_NE(page.find("colspan=\"3\""), std::string::npos);
    EXPECT_NE(book.at("Ops/style.css").find("border:none"), std::string::npos);
}

TEST_F(Epub, FontsAreEmbeddedOnlyWhereTheirLicenceAllows) {
    // With 2 the font files go into the book, under Ops/fonts, and the sheet refers to them by
    // @font-face rules.
    settings_.FontSave = 2;
    auto doc = NewDoc();
    DocBuilder b(*doc);
    const int32_t sans = b.Font("Liberation Sans");
    b.Add(RunBuilder().Attr(cfFont, sans).Text("Embedded text.").ParMark());
    b.Finish();
    const auto book = Export(*doc, "fonts.epub");
    EXPECT_EQ(Check("fonts.epub"), "");
    bool font = false;
    // rfind with the position 0 tests whether the path begins with the given text.
    for (const auto& [path, bytes] : book)
        if (path.rfind("Ops/fonts/font", 0) == 0) font = true;
    EXPECT_TRUE(font);
    EXPECT_NE(book.at("Ops/style.css").find("@font-face{font-family:\"Liberation Sans\""),
              std::string::npos);

    // A font named in the exceptions is left out of the embedding although the setting still asks
    // for it.
    settings_.FontExceptions = "Liberation Sans";
    const auto excepted = Export(*doc, "excepted.epub");
    EXPECT_EQ(excepted.at("Ops/style.css").find("@font-face"), std::string::npos);
}

} // namespace
} // namespace vel

namespace vel {
namespace {

// ---- KindleGen ----

class KindleGen : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(VELMORAN_TEST_OUTPUT) /
                  ("kindlegen-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // A stand-in converter that records its arguments, one a line, and ends with the code.
    std::string StandIn(int exitCode) {
        // The path is the same at every call, so a second call replaces the script, and a test can
        // change the exit code while it keeps the converter's path. The shell's ">" empties
        // args.txt at each run, so the file tells of the last run alone.
        const std::string path = (folder_ / "kindlegen").string();
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                            << (folder_ / "args.txt").string() << "\"\necho converting\nexit "
                            << exitCode << "\n";
        // The file is created without the right to execute, which a script needs to be started by
        // its path.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    std::string Recorded() {
        std::ifstream in(folder_ / "args.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder_;
};

TEST_F(KindleGen, TheTemplateIsSplitBeforeThePathGoesIn) {
    // Holds blanks, quotes and a "%1" of its own. The template is split first and the path put in
    // afterwards, so nothing in the path is split, unquoted or replaced a second time. A template
    // without "%1" passes no path at all.
    const std::string book = "/tmp/my \"best\" book %1.epub";
    EXPECT_EQ(KindleGenArguments("\"%1\"", book), std::vector<std::string>{book});
    EXPECT_EQ(KindleGenArguments("-c2 %1 -o out.mobi", book),
              (std::vector<std::string>{"-c2", book, "-o", "out.mobi"}));
    EXPECT_EQ(KindleGenArguments("-verbose", book), std::vector<std::string>{"-verbose"});
    EXPECT_EQ(KindleGenArguments("", book), std::vector<std::string>{});
}

TEST_F(KindleGen, ThePathArrivesAsOneArgumentAndTheStatusComesBack) {
    const std::string converter = StandIn(0);
    EXPECT_EQ(FindKindleGen({folder_.string()}), converter);
    // A shell would split this name at the blanks and the semicolon and run what stands in the
    // parentheses. The recorded arguments equal the name letter for letter, which shows that no
    // shell read it.
    const std::string book = (folder_ / "a book; $(rm -rf x) \"q\" %1.epub").string();
    const TKindleGenResult done = ConvertWithKindleGen(converter, book, "\"%1\"");
    EXPECT_EQ(done.Status, TKindleGenResult::Converted);
    EXPECT_EQ(Recorded(), book + "\n");
    EXPECT_EQ(done.Output, "converting\n");

    // Written over the first script at the same path, so converter stays valid. A failure must
    // carry both the exit status and what the converter printed, since the user sees only the
    // message.
    StandIn(3);
    const TKindleGenResult failed = ConvertWithKindleGen(converter, book, "-c1 %1");
    EXPECT_EQ(failed.Status, TKindleGenResult::Failed);
    EXPECT_EQ(failed.ExitCode, 3);
    EXPECT_NE(failed.Message.find("exit status 3"), std::string::npos);
    EXPECT_NE(failed.Message.find("converting"), std::string::npos);
    EXPECT_EQ(Recorded(), "-c1\n" + book + "\n");

    // An empty path stands for a converter that was not found; the result says so and nothing is
    // started.
    const TKindleGenResult missing = ConvertWithKindleGen({}, book, "%1");
    EXPECT_EQ(missing.Status, TKindleGenResult::Missing);
    EXPECT_NE(missing.Message.find("was not found"), std::string::npos);
}

// A converter past its time is killed and the result says so; a cancelled one does not run;
// none inherits a descriptor of the program's (57 here, left open to children on purpose).
TEST_F(KindleGen, ASlowConverterIsStoppedAndNoneInheritsOurDescriptors) {
    const int ours = open("/dev/null", O_RDONLY);
    // A descriptor made by dup2 does not have the close-on-exec flag, so a child gets it unless
    // whoever starts the child closes it.
    dup2(ours, 57);
    close(ours);
    const std::string converter = (folder_ / "kindlegen").string();
    // The script looks for descriptor 57 among its own and prints a word if it is there. For
    // "slow" it replaces itself with sleep by exec, so the process that is killed is the one that
    // waits, and no second one stays behind.
    std::ofstream(converter) << "#!/bin/sh\n[ -e /proc/$$/fd/57 ] && echo inherited\n"
                                "[ \"$1\" = slow ] && exec sleep 600\necho converted\n";
    fs::permissions(converter, fs::perms::owner_all);

    const TKindleGenResult quick = ConvertWithKindleGen(converter, "quick", "%1");
    EXPECT_EQ(quick.Status, TKindleGenResult::Converted);
    // The exact comparison is the test for the descriptor: "inherited" would stand in front.
    EXPECT_EQ(quick.Output, "converted\n");

    TKindleGenLimits limits;
    // 300 milliseconds against a sleep of 600 seconds, so the test ends quickly and the converter
    // cannot finish by itself.
    limits.TimeLimitMs = 300;
    const TKindleGenResult slow = ConvertWithKindleGen(converter, "slow", "%1", limits);
    EXPECT_EQ(slow.Status, TKindleGenResult::TimedOut);
    EXPECT_NE(slow.Message.find("did not finish converting \"slow\""), std::string::npos)
        << slow.Message;

    // The flag is set before the call, and the time limit still holds, so the status must be
    // Cancelled and not TimedOut.
    limits.Cancel = std::make_shared<std::atomic<bool>>(true);
    const TKindleGenResult cancelled = ConvertWithKindleGen(converter, "slow", "%1", limits);
    EXPECT_EQ(cancelled.Status, TKindleGenResult::Cancelled);
    EXPECT_NE(cancelled.Message.find("was not made"), std::string::npos);
    close(57);
}

TEST_F(KindleGen, ConversionsRunOnAWorker) {
    StandIn(0);
    // The value is copied before setenv, which may invalidate the pointer getenv gave. A missing
    // variable is taken as empty, as a string cannot be made from a null pointer.
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (folder_.string() + ":" + savedPath).c_str(), 1);
    std::vector<TKindleGenResult> results;
    std::mutex lock;
    // The callbacks may run on another thread, so they take the lock before they touch results.
    // They hold references to locals of this test, which must not end before the wait below has
    // returned.
    for (int i = 0; i < 2; ++i)
        RunKindleGen((folder_ / ("b" + std::to_string(i) + ".epub")).string(),
                     [&](const TKindleGenResult& r) {
                         std::lock_guard<std::mutex> guard(lock);
                         results.push_back(r);
                     });
    WaitForKindleGen();
    // Put back before the first assertion, which could leave the function early and hand the
    // changed PATH on to later tests.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(results.size(), 2u);
    for (const TKindleGenResult& r : results)
        EXPECT_EQ(r.Status, TKindleGenResult::Converted);
}

} // namespace
} // namespace vel
