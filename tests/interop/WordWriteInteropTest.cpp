// LibreOffice, a real peer, opens the Word 97-2003 files this program writes: one conversion
// of varied documents to text, compared paragraph by paragraph with the documents' own text.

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

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    int pid = 0;
    if (!StartProgram(program, arguments, {}, &pid)) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WordWriteInterop : public RtfReaderTest {};

} // namespace

TEST_F(WordWriteInterop, LibreOfficeReadsTheDocWeWrite) {
    if (!FindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("doc-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    std::map<std::string, std::string> expected;
    std::vector<std::string> arguments = {"-env:UserInstallation=file://" +
                                              (folder / "profile").string(),
                                          "--headless",
                                          "--convert-to",
                                          "txt:Text (encoded):UTF8",
                                          "--outdir",
                                          (folder / "out").string()};
    auto save = [&](TDoc& doc, const std::string& name) {
        doc.FileName = (folder / (name + ".doc")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfDOC;
        ASSERT_EQ(doc.Save(options), 0) << name;
        arguments.push_back(doc.FileName);
        expected[name] = DocumentText(doc);
    };
    for (const char* name : {"formatting", "tables", "sections"}) {
        TDoc doc(true);
        BuildSample(doc, name);
        save(doc, name);
    }
    // 8-bit text, UTF-16 text and text in fonts of other code pages; headers and footers,
    // which stay out of the main text; lists; fields; notes; pictures between the words
    for (const char* name : {"formatting", "unicode", "codepages", "sections", "lists", "fields",
                             "notes", "pictures"}) {
        const std::string path = std::string(VELMORAN_TEST_DATA) + "/rtf/" + name + ".rtf";
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions opening;
        opening.FileName = path;
        ASSERT_TRUE(doc->Load(opening)) << path;
        save(*doc, std::string("rtf-") + name);
    }
    ASSERT_EQ(RunProgram("soffice", arguments), 0);

    // LibreOffice writes a non-breaking space, a non-breaking hyphen and an optional hyphen
    // as characters of their own, our text as a space and nothing
    auto plain = [](std::string text) {
        text = std::regex_replace(text, std::regex("\xC2\xA0"), " ");
        return std::regex_replace(text, std::regex("\xC2\xAD|\xE2\x80\x91"), "");
    };
    for (const auto& [name, text] : expected) {
        std::string converted = ReadFileBytes(folder / "out" / (name + ".txt"));
        if (converted.rfind("\xEF\xBB\xBF", 0) == 0) converted.erase(0, 3);
        std::vector<std::string> theirs = Lines(plain(converted));
        std::vector<std::string> ours = Lines(plain(text));
        if (name == "rtf-lists") {
            // the lists reach LibreOffice: it puts their labels before the text
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(theirs.front(), "\xE2\x80\xA2 bullet");
            for (std::string& line : theirs)
                line = std::regex_replace(
                    line, std::regex("^\\s*(\xE2\x80\xA2|\\(?[0-9a-z]*[.)]|\\(\\)) "), "");
        }
        if (name == "rtf-fields") {
            // LibreOffice brings page counts and dates up to date: the fields reach it
            for (auto* lines : {&ours, &theirs})
                for (std::string& line : *lines)
                    line = std::regex_replace(
                        std::regex_replace(line, std::regex("^[0-9]+ [A-Z][a-z]+ [0-9]+$"), "#"),
                        std::regex("[0-9?]+"), "#");
        }
        if (name == "rtf-notes") {
            // the references stand where they were; LibreOffice numbers them itself
            // (endnotes in small roman numerals)
            for (auto* lines : {&ours, &theirs})
                for (std::string& line : *lines)
                    line = std::regex_replace(std::regex_replace(line, std::regex("[0-9]+"), "#"),
                                              std::regex("morei\\."), "more#.");
        }
        if (name == "rtf-sections") {
            // a paragraph holding only a section break is folded into the one before
            std::erase(ours, std::string());
            std::erase(theirs, std::string());
        }
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(theirs, ours) << name;
    }

    // Headers and footers, bookmarks and note texts reach it too: its HTML shows them
    std::filesystem::create_directories(folder / "html");
    ASSERT_EQ(
        RunProgram("soffice",
                   {arguments[0], "--headless", "--convert-to", "html", "--outdir",
                    (folder / "html").string(), (folder / "rtf-sections.doc").string(),
                    (folder / "rtf-fields.doc").string(), (folder / "rtf-notes.doc").string()}),
        0);
    auto html = [&](const char* name) {
        return std::regex_replace(ReadFileBytes(folder / "html" / name), std::regex("\\s+"), " ");
    };
    // its HTML holds the header and footer of the first section's pages
    const std::string sections = html("rtf-sections.html");
    for (const char* text : {"Odd header", "footer line two"})
        EXPECT_NE(sections.find(text), std::string::npos) << text;
    const std::string fields = html("rtf-fields.html");
    for (const char* anchor : {"<a name=\"mark\">", "<a name=\"across\">", "<a name=\"atend\">"})
        EXPECT_NE(fields.find(anchor), std::string::npos) << anchor;
    const std::string notes = html("rtf-notes.html");
    for (const char* text :
         {"Footnote text.", "Endnote text", "second paragraph", "Custom mark.", "Note in a cell."})
        EXPECT_NE(notes.find(text), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

// LibreOffice shows the pictures of a .doc we write at their size, picture bullets as list
// images, and a section's first-page header on its first page with the odd-page header after
// it.
TEST_F(WordWriteInterop, LibreOfficeShowsOurPicturesAndFirstPageHeaders) {
    if (!FindProgram("soffice") || !FindProgram("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("doc-pictures-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    const std::string profile = "-env:UserInstallation=file://" + (folder / "profile").string();
    auto save = [&](TDoc& doc, const std::string& name) {
        doc.FileName = (folder / (name + ".doc")).string();
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = dfDOC;
        EXPECT_EQ(doc.Save(options), 0) << name;
        return doc.FileName;
    };
    TDoc pictures(true);
    TDocOpeningOptions opening;
    opening.FileName = std::string(VELMORAN_TEST_DATA) + "/rtf/pictures.rtf";
    ASSERT_TRUE(pictures.Load(opening));
    TDoc headers(true);
    ASSERT_EQ(LoadRtfFromMemory(headers, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
                                         "\\sectd\\titlepg{\\header \\pard Odd header\\par}"
                                         "{\\headerf \\pard First header\\par}"
                                         "\\pard Page one\\par\\page Page two\\par}")
                  .Status,
              TLoadStatus::Ok);
    TDoc lists(true);
    opening.FileName = std::string(VELMORAN_TEST_DATA) + "/rtf/lists.rtf";
    ASSERT_TRUE(lists.Load(opening));
    const std::string picturesFile = save(pictures, "pictures");
    const std::string listsFile = save(lists, "lists");
    const std::string headersFile = save(headers, "headers");
    ASSERT_EQ(RunProgram("soffice", {profile, "--headless", "--convert-to", "odt", "--outdir",
                                     (folder / "out").string(), picturesFile, listsFile}),
              0);
    ASSERT_EQ(RunProgram("soffice", {profile, "--headless", "--convert-to", "pdf", "--outdir",
                                     (folder / "out").string(), headersFile}),
              0);

    // every picture with an image is in the package
    std::filesystem::create_directories(folder / "odt");
    ASSERT_EQ(RunProgram("unzip", {"-q", "-o", (folder / "out" / "pictures.odt").string(), "-d",
                                   (folder / "odt").string()}),
              0);
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "odt" / "Pictures"))
        if (entry.is_regular_file()) ++images;
    EXPECT_GE(images, 4);
    // the first picture at its goal size and scale: 480 x 320 twips at 50 % x 200 %
    const std::string content = ReadFileBytes(folder / "odt" / "content.xml");
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(
        content, frame,
        std::regex(
            "draw:name=\"Image1\"[^>]*svg:width=\"([0-9.]+)in\" svg:height=\"([0-9.]+)in\"")));
    EXPECT_NEAR(std::stod(frame[1]), 240.0 / 1440, 0.005);
    EXPECT_NEAR(std::stod(frame[2]), 640.0 / 1440, 0.005);
    // the horizontal line across 80 % of the 6-inch text width
    std::smatch line;
    ASSERT_TRUE(std::regex_search(content, line,
                                  std::regex("<draw:custom-shape[^>]*svg:width=\"([0-9.]+)in\"")));
    EXPECT_NEAR(std::stod(line[1]), 4.8, 0.01);

    // a picture bullet is a list's image, and its picture is not in the text
    std::filesystem::create_directories(folder / "lists");
    ASSERT_EQ(RunProgram("unzip", {"-q", "-o", (folder / "out" / "lists.odt").string(), "-d",
                                   (folder / "lists").string()}),
              0);
    EXPECT_NE(ReadFileBytes(folder / "lists" / "styles.xml").find("<text:list-level-style-image"),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder / "lists" / "content.xml").find("<draw:frame"),
              std::string::npos);

    // page one has the first-page header, page two the odd one
    auto page = [&](int number) {
        const std::string text = (folder / ("page" + std::to_string(number) + ".txt")).string();
        EXPECT_EQ(
            RunProgram("pdftotext", {"-f", std::to_string(number), "-l", std::to_string(number),
                                     (folder / "out" / "headers.pdf").string(), text}),
            0);
        return ReadFileBytes(text);
    };
    const std::string one = page(1), two = page(2);
    EXPECT_NE(one.find("First header"), std::string::npos) << one;
    EXPECT_EQ(one.find("Odd header"), std::string::npos) << one;
    EXPECT_NE(two.find("Odd header"), std::string::npos) << two;
    std::filesystem::remove_all(folder);
}
