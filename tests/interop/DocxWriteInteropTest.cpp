// LibreOffice, a real peer, opens the DOCX this program writes: one conversion of all varied
// documents to text, compared paragraph by paragraph with the documents' own text; every
// package passes unzip's test and every XML part xmllint's.

#include "core/CharTables.h"
#include "core/ConstTables.h"
#include "core/Languages.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"
#include "tests/interop/InteropText.h"

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

bool FindProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The exit code of a program run to its end; -1 when it could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    int pid = 0;
    if (!StartProgram(program, arguments, {}, &pid)) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// LibreOffice's arguments to convert files to text in the folder's "out", with a profile of
// its own; the files follow.
std::vector<std::string> TextConversion(const std::filesystem::path& folder) {
    return {"-env:UserInstallation=file://" + (folder / "profile").string(),
            "--headless",
            "--convert-to",
            "txt:Text (encoded):UTF8",
            "--outdir",
            (folder / "out").string()};
}

using TSavedFormats = std::vector<std::pair<const char*, int32_t>>;

// The document saved in each format as "<stem>-<ext>.<ext>" in the folder, converted by one
// LibreOffice run to flat ODT; the flat files, in the order of the formats (an empty text
// where LibreOffice gave none).
std::vector<std::string> SaveAndFlatten(TDoc& doc, const std::filesystem::path& folder,
                                        const std::string& stem, const TSavedFormats& formats) {
    std::vector<std::string> arguments = TextConversion(folder);
    arguments[3] = "fodt";
    for (const auto& [ext, format] : formats) {
        doc.FileName = (folder / (stem + "-" + ext + "." + ext)).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = format;
        EXPECT_EQ(doc.Save(options), 0) << ext;
        arguments.push_back(doc.FileName);
    }
    EXPECT_EQ(RunProgram("soffice", arguments), 0);
    std::vector<std::string> flats;
    for (const auto& [ext, format] : formats)
        flats.push_back(ReadFileBytes(folder / "out" / (stem + "-" + ext + ".fodt")));
    return flats;
}

class DocxWriteInterop : public RtfReaderTest {};

} // namespace

TEST_F(DocxWriteInterop, LibreOfficeReadsTheDocxWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("docx-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::map<std::string, std::string> expected;
    std::vector<std::string> arguments = TextConversion(folder);
    for (const char* name : SampleNames) {
        TDoc doc(true);
        BuildSample(doc, name);
        doc.FileName = (folder / (std::string(name) + ".docx")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfDOCX;
        ASSERT_EQ(doc.Save(options), 0) << name;
        arguments.push_back(doc.FileName);
        expected[name] = DocumentText(doc);

        if (!FindProgram("unzip") || !FindProgram("xmllint")) continue;
        EXPECT_EQ(RunProgram("unzip", {"-tqq", doc.FileName}), 0) << name;
        {
            const std::filesystem::path parts = folder / (std::string(name) + "-parts");
            ASSERT_EQ(RunProgram("unzip", {"-q", "-o", doc.FileName, "-d", parts.string()}), 0);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(parts))
                if (entry.path().extension() == ".xml" || entry.path().extension() == ".rels") {
                    EXPECT_EQ(RunProgram("xmllint", {"--noout", entry.path().string()}), 0)
                        << entry.path();
                }
        }
    }
    {
        // a locked date keeps the result it holds: LibreOffice does not take today's
        auto doc = Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Written {\\field\\fldlock"
                        "{\\*\\fldinst DATE \\\\@ \"d MMMM yyyy\"}{\\fldrslt 1 May 1999}}\\par}");
        doc->FileName = (folder / "locked-date.docx").string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = dfDOCX;
        ASSERT_EQ(doc->Save(options), 0);
        arguments.push_back(doc->FileName);
        expected["locked-date"] = DocumentText(*doc);
        ASSERT_NE(expected["locked-date"].find("1 May 1999"), std::string::npos);
    }
    ASSERT_EQ(RunProgram("soffice", arguments), 0);

    for (const auto& [name, text] : expected) {
        std::string converted = ReadFileBytes(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        if (name == "lists") {
            // LibreOffice writes the labels of the list items: the lists were read as lists
            EXPECT_EQ(theirs[1], "1. Bread");
            EXPECT_EQ(theirs[3], "3. Apples");
            EXPECT_EQ(theirs[4], "\u2022 First point");
            for (std::string& line : theirs)
                line = std::regex_replace(line, std::regex("^([0-9]+\\.|\u2022) "), "");
        }
        std::vector<std::string> ours = Lines(text);
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(theirs, ours) << name;
    }
    std::filesystem::remove_all(folder);
}

// What LibreOffice shows of the formats of a DOCX we wrote: underlines of runs and links, and
// the spacing of a list item. Judged by the flat OpenDocument it converts the file to: the
// automatic style of the span or paragraph that holds each text.
TEST_F(DocxWriteInterop, LibreOfficeShowsTheFormatsOfTheDocxWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("docx-formats-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    auto doc = Read(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
        "{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc0\\leveljc0"
        "\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid200}}"
        "{\\*\\listoverridetable{\\listoverride\\listid200\\listoverridecount0\\ls1}}"
        "\\pard plain {\\ul under} text\\par"
        "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt {\\ul link}}}"
        "\\par"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720\\sb240\\sa480 spaced item\\par"
        "\\pard sym{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt }}bol\\par"
        // columns of no width of their own share the text width
        "\\sect\\sectd\\sbknone\\cols3\\colsx360\\colsr200 columns\\par}");
    doc->FileName = (folder / "formats.docx").string();
    TDocSavingOptions options;
    options.Range = doc->GetMainTextRange();
    options.Format = dfDOCX;
    ASSERT_EQ(doc->Save(options), 0);
    ASSERT_EQ(
        RunProgram("soffice",
                   {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                    "--convert-to", "fodt", "--outdir", (folder / "out").string(), doc->FileName}),
        0);
    const std::string flat = ReadFileBytes(folder / "out" / "formats.fodt");
    // The properties of the automatic style the element around the text names.
    auto styleOf = [&](const std::string& element, const std::string& text) {
        std::smatch m;
        const std::regex around("<text:" + element + " text:style-name=\"([^\"]+)\"[^>]*>" +
                                "(<[^>]*>)*" + text);
        if (!std::regex_search(flat, m, around)) return std::string("no " + element);
        const std::regex style("<style:style style:name=\"" + m[1].str() +
                               "\"[^>]*>([\\s\\S]*?)</style:style>");
        return std::regex_search(flat, m, style) ? m[1].str() : std::string("no style");
    };
    for (const char* text : {"under", "link"})
        EXPECT_NE(styleOf("span", text).find("style:text-underline-style=\"solid\""),
                  std::string::npos)
            << text << ": " << styleOf("span", text);
    const std::string item = styleOf("p", "spaced item");
    EXPECT_NE(item.find("fo:margin-top=\"0.1665in\""), std::string::npos) << item;
    EXPECT_NE(item.find("fo:margin-bottom=\"0.3335in\""), std::string::npos) << item;
    // a symbol field shows its symbol once
    const std::string text = std::regex_replace(flat, std::regex("<[^>]*>"), "");
    EXPECT_NE(text.find("sym\u00B7bol"), std::string::npos) << text;
    EXPECT_NE(flat.find("fo:column-count=\"3\""), std::string::npos) << flat;
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

// Arabic and Hebrew paragraphs saved as DOCX, RTF and Word 97-2003: LibreOffice must lay them out
// from the right, as this program does, keep them on the side of the page where this program
// shows them, and show their letters at the size the model gives them, not at a size of its own
// for complex scripts; one aligned to its end keeps to the left. A Latin paragraph stays left
// to right.
TEST_F(DocxWriteInterop, LibreOfficeShowsRightToLeftParagraphsAsWeDo) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("docx-rtl-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    auto doc = Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs40"
                    "\\pard\\rtlpar \\u1605?\\u1585?\\u1581?\\u1576?\\u1575?\\par"
                    "\\pard\\rtlpar \\u1513?\\u1500?\\u1493?\\u1501?\\par"
                    "\\pard\\rtlpar\\ql \\u1488?\\u1489?\\u1490?\\par"
                    "\\pard Latin\\par}");
    const TSavedFormats files = {{"docx", dfDOCX}, {"rtf", dfRTF}, {"doc", dfDOC}};
    const std::vector<std::string> flats = SaveAndFlatten(*doc, folder, "saved", files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first);
        const std::string& flat = flats[i];
        // The properties of the automatic styles of the paragraph that starts with the text
        // and of a span around the text.
        auto stylesOf = [&](const std::string& text) {
            std::string out;
            for (const char* element : {"p", "span"}) {
                std::smatch m;
                const std::regex around(std::string("<text:") + element +
                                        " text:style-name=\"([^\"]+)\"[^>]*>(<[^>]*>)*" + text);
                if (!std::regex_search(flat, m, around)) continue;
                const std::regex style("<style:style style:name=\"" + m[1].str() +
                                       "\"[^>]*>([\\s\\S]*?)</style:style>");
                if (std::regex_search(flat, m, style)) out += m[1].str();
            }
            return out;
        };
        for (const char* text : {"\u0645\u0631\u062D", "\u05E9\u05DC\u05D5\u05DD"}) {
            const std::string styles = stylesOf(text);
            EXPECT_NE(styles.find("style:writing-mode=\"rl-tb\""), std::string::npos) << styles;
            EXPECT_NE(styles.find("style:font-size-complex=\"20pt\""), std::string::npos) << styles;
        }
        // Its flat file names the sides of the page, whichever way the paragraph reads: the
        // paragraph that starts at the right keeps to the right ("end"), the one aligned to
        // its end to the left ("start").
        EXPECT_NE(stylesOf("\u05E9\u05DC\u05D5\u05DD").find("fo:text-align=\"end\""),
                  std::string::npos);
        const std::string ending = stylesOf("\u05D0\u05D1\u05D2");
        EXPECT_NE(ending.find("fo:text-align=\"start\""), std::string::npos) << ending;
        const std::string latin = stylesOf("Latin");
        EXPECT_EQ(latin.find("rl-tb"), std::string::npos) << latin;
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

// The page colour of a document we write as DOCX and as RTF is the colour of LibreOffice's
// page.
TEST_F(DocxWriteInterop, LibreOfficeShowsThePageColourWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("page-colour-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    auto doc = Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard text\\par}");
    doc->Settings.PageColor = 0xCCEEFF; // #FFEECC
    const TSavedFormats files = {{"docx", dfDOCX}, {"rtf", dfRTF}};
    const std::vector<std::string> flats = SaveAndFlatten(*doc, folder, "page", files);
    for (size_t i = 0; i < files.size(); ++i) {
        std::smatch m;
        // The page layout of the page style (not of the notes' page).
        const std::regex layout("<style:page-layout-properties [^>]*fo:page-width[^>]*>");
        ASSERT_TRUE(std::regex_search(flats[i], m, layout)) << files[i].first;
        EXPECT_NE(m[0].str().find("fo:background-color=\"#ffeecc\""), std::string::npos)
            << files[i].first << ": " << m[0].str();
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

// RTF documents opened through the loading door and saved as DOCX: LibreOffice must show the
// labels the RTF gives its paragraphs (for the older numbering, what its \pntext shows), and
// a symbol field's symbol once.
TEST_F(DocxWriteInterop, LibreOfficeShowsTheLabelsOfRtfListsThroughOurDocx) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("docx-labels-" + std::to_string(getpid()));
    BuildCharacterTables();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    const std::string head =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}";
    // list 10: "1." on one level; list 20: "1." and "a)" on two; list 30: a literal "(c)"
    const std::string lists =
        "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc0\\leveljc0"
        "\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
        "\\fi-360\\li720}\\listid10}"
        "{\\list\\listtemplateid2\\listhybrid{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0"
        "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'01);}"
        "{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid20}"
        "{\\list\\listtemplateid3\\listsimple{\\listlevel\\levelnfc4\\leveljc0"
        "\\levelfollow0\\levelstartat3{\\leveltext\\'03(c);}{\\levelnumbers;}"
        "\\fi-360\\li720}\\listid30}}";
    const std::string restart = "{\\listoverridecount1{\\lfolevel\\listoverridestartat"
                                "\\levelstartat1}";
    struct TCase {
        const char* Name;
        std::string Rtf;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        // the override that restarts comes first in the table, its paragraphs last
        {"restart",
         head + lists + "{\\*\\listoverridetable{\\listoverride\\listid10" + restart.substr(1) +
             "\\ls1}{\\listoverride\\listid10\\listoverridecount0\\ls2}"
             "{\\listoverride\\listid10\\listoverridecount0\\ls3}}"
             "\\pard\\ls2 one\\par\\pard\\ls2 two\\par\\pard\\ls3 three\\par"
             "\\pard\\ls1 again\\par\\pard\\ls1 more\\par\\pard\\par}",
         {"1. one", "2. two", "3. three", "1. again", "2. more"}},
        {"restart-levels",
         head + lists + "{\\*\\listoverridetable{\\listoverride\\listid20" + restart.substr(1) +
             "{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls1}"
             "{\\listoverride\\listid20\\listoverridecount0\\ls2}}"
             "\\pard\\ls2 one\\par\\pard\\ls2\\ilvl1 sub\\par\\pard\\ls2 two\\par"
             "\\pard\\ls1 again\\par\\pard\\ls1\\ilvl1 sub\\par\\pard\\ls1 more\\par\\pard\\par}",
         {"1. one", "a) sub", "2. two", "1. again", "a) sub", "2. more"}},
        // a paragraph of a list no override gives shows no label
        {"literal",
         head + lists +
             "{\\*\\listoverridetable{\\listoverride\\listid30\\listoverridecount0\\ls3}}"
             "\\pard\\ls3 lettered\\par\\pard\\ls3 again\\par\\pard\\ls9 unknown\\par"
             "\\pard\\par}",
         {"(c) lettered", "(c) again", "unknown"}},
        {"older-numbering",
         head + "{\\pntext 1.\\tab}\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360"
                "{\\pntxta .}}\\fi-360\\li720 first\\par"
                "{\\pntext 2.\\tab}\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360"
                "{\\pntxta .}}\\fi-360\\li720 second\\par\\pard plain\\par"
                "{\\pntext (a)\\tab}\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1\\pnindent360"
                "{\\pntxtb (}{\\pntxta )}}\\fi-360\\li720 letter\\par"
                "{\\pntext (b)\\tab}\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1\\pnindent360"
                "{\\pntxtb (}{\\pntxta )}}\\fi-360\\li720 letter\\par\\pard plain\\par"
                "{\\pntext IV)\\tab}\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4\\pnindent360"
                "{\\pntxta )}}\\fi-360\\li720 roman\\par\\pard plain\\par}",
         {"1. first", "2. second", "plain", "(a) letter", "(b) letter", "plain", "IV) roman",
          "plain"}},
        {"symbol",
         head + "\\pard sym{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 12}"
                "{\\fldrslt\\f1\\'b7}}bol\\par}",
         {"sym\u00B7bol"}},
    };
    std::vector<std::string> arguments = TextConversion(folder);
    for (const TCase& c : cases) {
        const std::filesystem::path source = folder / (std::string(c.Name) + ".rtf");
        WriteFileBytes(source, c.Rtf);
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions opening;
        opening.FileName = source.string();
        ASSERT_TRUE(doc->Load(opening)) << c.Name;
        doc->FileName = (folder / (std::string(c.Name) + ".docx")).string();
        TDocSavingOptions options;
        options.Range = doc->GetMainTextRange();
        options.Format = dfDOCX;
        ASSERT_EQ(doc->Save(options), 0) << c.Name;
        arguments.push_back(doc->FileName);
    }
    ASSERT_EQ(RunProgram("soffice", arguments), 0);
    for (const TCase& c : cases) {
        std::string converted = ReadFileBytes(folder / "out" / (std::string(c.Name) + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(converted);
        std::erase(theirs, "");
        EXPECT_EQ(theirs, c.Lines) << c.Name;
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}
