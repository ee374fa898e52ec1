// F7 through the command manager: the real spelling dialog, answered by the test, walks a
// document of a tiny dictionary; the changes of one run undo as one step.

#include "shell/gui/SpellDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/gui/SpellcheckForm.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "shell/InteractiveSpellcheck.h"
#include "shell/Main.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

class SpellDialogCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A folder per test: the tests run side by side in separate processes.
        root = std::string(VELMORAN_TEST_OUTPUT) + "/spell-command/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(root);
        fs::create_directories(root + "system");
        fs::create_directories(root + "user");
        WriteFileAtomic(root + "system/en_US.aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
        WriteFileAtomic(root + "system/en_US.dic", "5\nthe\ncat\nsat\non\nmat\n");
        saved = Options().SpellcheckFlags2;
        Options().SpellcheckFlags2 = soCaseCompatible;
        spelling = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
        spelling->ScanSpellcheckers();
        RegisterSpellDialogCommands(commands, nullptr, spelling.get());
        PushCommandDocument(&doc);
        DefaultMessageBox().Asked.clear();
    }
    void TearDown() override {
        answering.stop();
        PopCommandDocument();
        FreeSpellcheckDialog();
        // The dialogs registering installed for the spelling tools ask nothing in other tests.
        SetLexiconWordsEditor(nullptr);
        SetWordCapitalizationConfirmer(nullptr);
        SetSpellLanguageChooser(nullptr);
        spelling.reset();
        Options().SpellcheckFlags2 = saved;
        EditTest::TearDown();
    }
    // Answers each showing of the dialog in turn: a replacement is typed and Change clicked,
    // nullptr clicks Cancel. The words shown are kept.
    void Answer(std::vector<const char*> answers) {
        script = std::move(answers);
        answering.setInterval(0);
        QObject::connect(&answering, &QTimer::timeout, [this] {
            auto* form = ModalWindow<TSpellcheckForm>();
            if (!form || !form->InModalLoop() || form->ModalResult() != 0) return;
            words.push_back(form->MisspeltWordEdt->text().toStdString());
            const char* replacement =
                words.size() <= script.size() ? script[words.size() - 1] : nullptr;
            if (replacement) {
                form->RplcWithEdt->setText(replacement);
                form->ChangeBtn->click();
            } else {
                form->CancelBtn->click();
            }
        });
        answering.start();
    }
    QTimer answering;
    std::vector<const char*> script;
    std::vector<std::string> words;
    std::string root;
    uint16_t saved = 0;
    std::unique_ptr<TSpellcheckManager> spelling;
    TCommandManager commands;
};

TEST_F(SpellDialogCommandsTest, F7WithTwoChangesThenCancelUndoesAsOneStep) {
    Add(In(Times()).Attr(cfLanguage, 0x0409).Text("teh cat sta on teh mat").ParMark());
    doc.SetCaret(0, 0);
    const std::string before = Story();
    Answer({"the", "sat", nullptr});
    EXPECT_TRUE(commands.Execute(SpellcheckCommand));
    EXPECT_EQ(words, (std::vector<std::string>{"teh", "sta", "teh"}));
    EXPECT_EQ(Story(), "the cat sat on teh mat");
    doc.Undo(true);
    EXPECT_EQ(Story(), before);
}

TEST_F(SpellDialogCommandsTest, TheWordCheckAsksAboutTheCaretWordAlone) {
    Add(In(Times()).Attr(cfLanguage, 0x0409).Text("teh cat sta on teh mat").ParMark());
    doc.SetCaret(0, 9);
    Answer({"sat"});
    EXPECT_TRUE(commands.Execute(SpellcheckWordCommand));
    EXPECT_EQ(words, (std::vector<std::string>{"sta"}));
    EXPECT_EQ(Story(), "teh cat sat on teh mat");
    EXPECT_TRUE(DefaultMessageBox().Asked.empty()) << "no summary after one word";
}

// 845 leaves a request that the main window's idle work takes once the check had time to go
// on: the caret moves to the next misspelling; while the background check runs and has
// found none yet, the request waits for the next step; a finished check ends it.
TEST_F(SpellDialogCommandsTest, ShowNextMisspellingWaitsForTheBackgroundCheck) {
    StartupFlag = false;
    TMainForm form;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    SetActiveDocument(&doc);
    TIdleWork& idle = form.Background().Idle;
    idle.Environment().IdleTime = [] { return int64_t{1000}; };
    struct Case {
        const char* Text;
        uint8_t State;
        int32_t Caret;
        bool Waits;
    } cases[] = {
        {"the cat teh mat", bsMisspellings, 11, false},
        {"the cat teh mat", bsInProgress, 11, false},
        {"the cat sat on the mat", bsInProgress, 0, true},
        {"the cat sat on the mat", bsComplete, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + ", state " + std::to_string(c.State));
        for (int32_t i = doc.ParagraphCount() - 1; i >= 0; --i)
            doc.DeleteParagraph(i);
        Add(In(Times()).Attr(cfLanguage, 0x0409).Text(c.Text).ParMark());
        doc.SetCaret(0, 0);
        doc.Paint.BackgroundSpelling = c.State;
        EXPECT_TRUE(commands.Execute(ShowNextMisspellingCommand));
        EXPECT_TRUE(idle.Requests.ShowNextSpellingProblem);
        EXPECT_EQ(doc.Caret.Offset, 0) << "not before the idle step";
        idle.Run();
        EXPECT_EQ(doc.Caret.Offset, c.Caret);
        EXPECT_EQ(idle.Requests.ShowNextSpellingProblem, c.Waits);
        idle.Requests.ShowNextSpellingProblem = false;
    }
    SetActiveDocument(nullptr);
    doc.Paint.BackgroundSpelling = bsOff;
}

} // namespace
} // namespace vel::test
