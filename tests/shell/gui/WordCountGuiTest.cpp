// Tools > Word Count as a person uses it: the real message box on the offscreen platform shows
// what the selection holds, under the selection's caption, and OK closes it.

#include "engine/model/CompoundFragment.h"
#include "engine/model/DocumentFlags.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/ModeCommands.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/MessageDlg.h"

#include <QLabel>

namespace vel::test {
namespace {

class WordCountGuiTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallGuiMessageBox();
        RegisterModeCommands(manager);
        PushCommandDocument(&doc);
    }
    void TearDown() override {
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        EditTest::TearDown();
    }
    // Runs Word Count, reads the box and closes it with OK.
    void WordCount() {
        WhileModal({[this] {
            auto* box = ModalWindow<TMessageDlgForm>();
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle().toStdString();
            EXPECT_EQ(box->Icon, nullptr) << "the report is a plain box";
            text = box->Message->text().toStdString();
            box->Button(mbOK)->click();
        }});
        ASSERT_TRUE(manager.Execute(600));
    }
    TShellScope scope;
    TCommandManager manager;
    std::string caption, text;
};

TEST_F(WordCountGuiTest, ASelectionOfThreeRangesIsCountedAlone) {
    Para("Alpha beta gamma.");
    Para("Delta epsilon zeta eta.");
    Para("Theta iota kappa.");
    // "beta", "epsilon zeta", "kappa"
    Select(0, 6, 0, 10);
    doc.Selection->Insert(1, {{1, 6, 0, 0}, {1, 18, 0, 0}});
    doc.Selection->Insert(2, {{2, 11, 0, 0}, {2, 16, 0, 0}});
    doc.ViewMode = 0;
    doc.SetFlag(flNeverSaved, true);
    WordCount();
    EXPECT_EQ(caption, "Selection Statistics");
    EXPECT_EQ(text.rfind("Selected fragments: 3\nPages: 1\nWords: 4\nSentences: 3\n"
                         "Char. (without spaces): 20\nChar. (with spaces): 21\n"
                         "Paragraphs: 3\nLines: 3\nFootnotes: 0\nEndnotes: 0\nTables: 0\n"
                         "Pictures: 0\n\n\nFile size: (unsaved document)\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n\nCreated: "), std::string::npos) << text;
    EXPECT_EQ(ModalWindow<TMessageDlgForm>(), nullptr) << "OK closed the box";
}

TEST_F(WordCountGuiTest, WithoutASelectionTheDocumentIsCounted) {
    Para("One two three.");
    Para("Four five.");
    doc.ViewMode = 1; // a draft view: no page count
    WordCount();
    EXPECT_EQ(caption, "Document Statistics");
    EXPECT_EQ(text.rfind("Words: 5\nSentences: 2\n", 0), 0u) << text;
    EXPECT_NE(text.find("Paragraphs: 2\n"), std::string::npos) << text;
}

} // namespace
} // namespace vel::test
