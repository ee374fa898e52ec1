// What AutoFormat made while typing reaches other programs: a document typed a character at a
// time with AutoCorrect after each separator and Enter (a numbered and a bulleted list, an
// address, a border line and dashes), saved as DOCX and opened by LibreOffice, a real peer,
// which converts it to its flat XML format. The lists, the link's target, the table row and
// the line are looked for there.

#include "tests/engine/EditFixture.h"

#include "core/ConstTables.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/readers/Load.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vel::test {
namespace {

bool AcE2eFindProgram(const char* name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

int AcE2eRun(const std::string& program, const std::vector<std::string>& arguments) {
    int pid = 0;
    if (!StartProgram(program, arguments, {}, &pid)) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AutoCorrectDocxEndToEnd : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        savedSwitches_ = Options().AutocorrectFlags;
        savedProps_ = Options().Internal.HRProps;
        // The formatting is what is looked for; the words keep the case they were typed in.
        Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES & ~acsCapitalizeSentences;
        Options().Internal.HRProps = DefaultHorizontalLineSetting;
        Para("");
        doc.SetCaret(0, 0);
    }
    void TearDown() override {
        Options().AutocorrectFlags = savedSwitches_;
        Options().Internal.HRProps = savedProps_;
        EditTest::TearDown();
    }
    // Each character as the window types it, with op 26 after the separators.
    void Type(std::u16string_view text) {
        for (char16_t ch : text) {
            TMemory memory;
            memory.AppendWideString(std::u16string(1, ch));
            int32_t flags = 0x0800;
            doc.Perform(otTypeText, {&memory, &flags});
            if (ch == u' ' || ch == u'\t') {
                TDocPosition at = doc.Caret;
                uint8_t code = static_cast<uint8_t>(ch);
                doc.Perform(otAutoCorrectAfterTyping, {&code, &at});
            }
        }
    }
    // Enter as the break command does it: op 26 with the position where it was typed.
    void Enter() {
        TDocPosition at = doc.Caret;
        TMemory enter;
        enter.AppendByte(13);
        doc.Perform(otTypeText, {&enter});
        doc.Perform(otAutoCorrectAfterTyping, {&at});
    }
    uint16_t savedSwitches_ = 0;
    std::string savedProps_;
};

TEST_F(AutoCorrectDocxEndToEnd, LibreOfficeFindsTheListsTheLinkTheRowAndTheLine) {
    Type(u"1. one");
    Enter();
    Type(u"two");
    Enter();
    doc.Perform(otRemoveListFormat); // numbering off, as its button does
    Type(u"* first");
    Enter();
    Type(u"second");
    Enter();
    doc.Perform(otRemoveListFormat);
    Type(u"see www.example.com now");
    Enter();
    Type(u"|\t|\t\t|");
    Enter();
    // The caret is in the row's first cell.
    ASSERT_NE(doc.GetTableRow(doc.Caret.Par), nullptr);
    Type(u"cell");
    int32_t after = doc.Caret.Par;
    while (doc.GetParagraph(after) && doc.GetParagraph(after)->Format[paInTable])
        ++after;
    ASSERT_NE(doc.GetParagraph(after), nullptr);
    doc.SetCaret(after, 0);
    Type(u"---");
    Enter();
    Type(u"end");
    ASSERT_EQ(doc.Objects.size(), 1u);
    ASSERT_TRUE(doc.Objects[0]->IsHorizontalLine());

    if (!AcE2eFindProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("autocorrect-e2e-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    doc.FileName = (folder / "typed.docx").string();
    TDocSavingOptions options;
    options.Range = doc.GetMainTextRange();
    options.Format = dfDOCX;
    ASSERT_EQ(doc.Save(options), 0);
    ASSERT_EQ(AcE2eRun("soffice", {"-env:UserInstallation=file://" + (folder / "profile").string(),
                                   "--headless", "--convert-to", "fodt", "--outdir",
                                   (folder / "out").string(), doc.FileName}),
              0);
    std::ifstream in(folder / "out" / "typed.fodt", std::ios::binary);
    ASSERT_TRUE(in) << "LibreOffice wrote nothing";
    std::ostringstream read;
    read << in.rdbuf();
    const std::string xml = read.str();
    auto has = [&xml](const std::string& what) { return xml.find(what) != std::string::npos; };
    // A numbered and a bulleted list with their items.
    EXPECT_TRUE(has("<text:list-level-style-number")) << "no numbered list";
    EXPECT_TRUE(has("<text:list-level-style-bullet")) << "no bulleted list";
    EXPECT_TRUE(has(">one<") && has(">two<") && has(">first<") && has(">second<"));
    size_t lists = 0;
    for (size_t at = xml.find("<text:list "); at != std::string::npos;
         at = xml.find("<text:list ", at + 1))
        ++lists;
    EXPECT_GE(lists, 2u);
    // The link with its completed target.
    EXPECT_TRUE(has("xlink:href=\"http://www.example.com\"")) << "no link target";
    // One row of two cells.
    EXPECT_TRUE(has("<table:table-row")) << "no table row";
    EXPECT_TRUE(has(">cell<"));
    // The line: a drawn rectangle where the dashes were.
    EXPECT_FALSE(has(">---<"));
    EXPECT_TRUE(has("<draw:rect")) << "no line";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vel::test
