// A document formatted through the command manager, as a user formats it from the menus and
// hot keys, saved as RTF: LibreOffice, a real peer, converts it to flat OpenDocument, whose
// automatic styles must show each character and paragraph format the commands gave.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/writers/Save.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "shell/Command.h"
#include "shell/FontCommands.h"
#include "shell/ParagraphCommands.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {
namespace {

bool HasProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The properties of every automatic style of a flat ODT: name -> its properties' attributes.
std::map<std::string, std::string> AutomaticStyles(const std::string& xml) {
    std::map<std::string, std::string> styles;
    const std::regex style(
        R"re(<style:style style:name="([^"]+)"[^>]*>([\s\S]*?)</style:style>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), style), end; it != end; ++it)
        styles[(*it)[1]] = (*it)[2];
    return styles;
}

// The properties of the span that holds the word, or of the paragraph that starts with it.
std::string PropertiesOf(const std::string& xml, const std::string& word, bool paragraph) {
    const std::string pattern =
        paragraph ? R"re(<text:p text:style-name="([^"]+)"[^>]*>(?:<text:span[^>]*>)?)re" + word
                  : R"re(<text:span text:style-name="([^"]+)"[^>]*>)re" + word + "</text:span>";
    std::smatch match;
    if (!std::regex_search(xml, match, std::regex(pattern))) return "(" + word + " not found)";
    const auto styles = AutomaticStyles(xml);
    const auto it = styles.find(match[1]);
    return it == styles.end() ? "(no style " + match[1].str() + ")" : it->second;
}

class CommandFormattingInterop : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        RegisterFontCommands(manager);
        RegisterParagraphCommands(manager);
        PushCommandDocument(&doc);
        doc.SetFlag(flHidden, false);
    }
    void TearDown() override { PopCommandDocument(); }

    void Paragraph(const char* text) { Add(In(Times()).Text(text).ParMark()); }
    // Selects the word at the start of the paragraph and runs the command on it.
    void OnWord(int32_t paragraph, int32_t from, int32_t to, int32_t command) {
        doc.SetSelection(paragraph, from, paragraph, to, 0);
        ASSERT_TRUE(manager.Execute(command)) << command;
    }
    void OnParagraph(int32_t paragraph, int32_t command) {
        doc.ClearSelection(0);
        doc.SetCaret(paragraph, 1);
        ASSERT_TRUE(manager.Execute(command)) << command;
    }

    TCommandManager manager;
};

TEST_F(CommandFormattingInterop, LibreOfficeShowsTheFormatsTheCommandsGave) {
    if (!HasProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    Paragraph("plain bold italic under strike high low caps upper");
    Paragraph("centred text");
    Paragraph("right text");
    Paragraph("justified text");
    Paragraph("indented text");
    Paragraph("double spaced text");
    // Offsets in "plain bold italic under strike high low caps upper".
    OnWord(0, 6, 10, 12120);  // bold
    OnWord(0, 11, 17, 12140); // italic
    OnWord(0, 18, 23, 12160); // underline
    OnWord(0, 24, 30, 12170); // strikeout
    OnWord(0, 31, 35, 12180); // superscript
    OnWord(0, 36, 39, 12200); // subscript
    OnWord(0, 40, 44, 12210); // small caps
    OnWord(0, 45, 50, 12215); // all caps
    OnParagraph(1, 9081);
    OnParagraph(2, 9082);
    OnParagraph(3, 9083);
    OnParagraph(4, 9100);
    OnParagraph(5, 9220);

    const std::filesystem::path folder = std::filesystem::path(VELMORAN_TEST_OUTPUT) /
                                         ("commands-interop-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    doc.FileName = (folder / "formatted.rtf").string();
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    ASSERT_EQ(doc.Save(options), 0);
    int pid = 0;
    ASSERT_TRUE(
        StartProgram("soffice",
                     {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                      "--convert-to", "fodt", "--outdir", folder.string(), doc.FileName},
                     {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string xml = ReadWholeFile((folder / "formatted.fodt").string());
    ASSERT_FALSE(xml.empty());

    struct TCase {
        const char* Word;
        bool Paragraph;
        const char* Property; // a regular expression over the style's properties
    };
    const TCase cases[] = {
        {"bold", false, R"(fo:font-weight="bold")"},
        {"italic", false, R"(fo:font-style="italic")"},
        {"under", false, R"(style:text-underline-style="solid")"},
        {"strike", false, R"(style:text-line-through-style="solid")"},
        {"high", false, R"(style:text-position="super)"},
        {"low", false, R"(style:text-position="sub)"},
        {"caps", false, R"(fo:font-variant="small-caps")"},
        {"upper", false, R"(fo:text-transform="uppercase")"},
        {"centred", true, R"(fo:text-align="center")"},
        {"right", true, R"(fo:text-align="end")"},
        {"justified", true, R"(fo:text-align="justify")"},
        {"indented", true, R"(fo:margin-left="0\.25in")"},
        {"double", true, R"(fo:line-height="200%")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        const std::string properties = PropertiesOf(xml, c.Word, c.Paragraph);
        EXPECT_TRUE(std::regex_search(properties, std::regex(c.Property))) << properties;
    }
    if (!HasFailure()) std::filesystem::remove_all(folder); // kept to look into
}

} // namespace
} // namespace vel::test
