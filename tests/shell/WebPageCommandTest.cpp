// Save As Web Page (230) through the command manager: the page is written where the user
// chose, with the texts of the dialog, and the document stays as it was.

#include "shell/WebPageCommand.h"

#include "dialogs/SaveAsWeb.h"
#include "engine/ops/Operation.h"
#include "shell/FileCommands.h"
#include "tests/shell/SaveFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vel {
namespace {

using namespace vel::test;

class WebPageCommandTest : public SaveFixture {
protected:
    WebPageCommandTest() {
        InstallFileCommands(Manager);
        InstallWebPageCommand(Manager);
        SetSaveAsWebUi(&Ui);
    }
    ~WebPageCommandTest() override { SetSaveAsWebUi(nullptr); }
    TCommandManager Manager;
    TSaveAsWebUi Ui; // scripted answers
};

TEST_F(WebPageCommandTest, SaveAsWebPageWritesThePageAndLeavesTheDocument) {
    ASSERT_TRUE(Manager.Execute(100));
    TDoc* doc = D().GetDocument(0);
    SetActiveDocument(doc);
    doc->SetFlag(flHidden, false); // as its window would have it
    doc->SetCaret(0, 0);
    TMemory typed;
    typed.AppendString("Minutes & notes");
    ASSERT_EQ(doc->Perform(otTypeText, {&typed}), TPerformResult::Done);
    const std::string page = Folder + "minutes.htm";
    Ui.TargetAnswers = {[&](std::string& file) {
        EXPECT_EQ(std::filesystem::path(file).extension(), ".htm");
        file = Folder + "minutes"; // the default extension is added
        return true;
    }};
    Ui.FormAnswers = {[](TSaveAsWebSession& session) {
        EXPECT_EQ(session.Title, u"Minutes & notes");
        session.Title = u"The minutes";
        return true;
    }};
    ASSERT_TRUE(Manager.Execute(230));
    std::ifstream in(page, std::ios::binary);
    std::ostringstream html;
    html << in.rdbuf();
    EXPECT_NE(html.str().find("<title>The minutes</title>"), std::string::npos);
    EXPECT_NE(html.str().find("Minutes &amp; notes"), std::string::npos);
    EXPECT_TRUE(doc->Modified);
    EXPECT_NE(doc->FileName, page);

    // cancelled in the dialog: nothing is written
    std::filesystem::remove(page);
    Ui.TargetAnswers = {[&](std::string& file) {
        file = page;
        return true;
    }};
    ASSERT_TRUE(Manager.Execute(230));
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_EQ(Ui.FormsShown, 2);
}

// The page is proposed beside the document's file, even with a document folder set, as Save
// As proposes it; the title is the document's own where it has one.
TEST_F(WebPageCommandTest, ThePageIsProposedBesideTheFileWithTheDocumentsTitle) {
    ASSERT_TRUE(Options().LoadSave.LoadSaveFlags & 0x80) << "a document folder is set";
    const std::string beside = Home.Root + "reports/";
    std::filesystem::create_directories(beside);
    Touch(beside + "q3.rtf", "{\\rtf1\\ansi {\\info{\\title Third quarter}}First line\\par}");
    ASSERT_TRUE(D().OpenDocument(beside + "q3.rtf", DETECT_FORMAT, 0));
    TDoc* doc = D().GetDocument(D().DocumentCount() - 1);
    SetActiveDocument(doc);
    std::string proposed;
    Ui.TargetAnswers = {[&](std::string& file) {
        proposed = file;
        return true;
    }};
    std::u16string title;
    Ui.FormAnswers = {[&](TSaveAsWebSession& session) {
        title = session.Title;
        return false;
    }};
    ASSERT_TRUE(Manager.Execute(230));
    EXPECT_EQ(proposed, beside + "q3.htm");
    EXPECT_EQ(title, u"Third quarter");
}

} // namespace
} // namespace vel
