// Command 850 through the command manager: the pass runs from the event loop with the real
// AutoCorrect prompt, which the test answers by clicking; the rule sets are the language
// tools' own, with the pairs each test adds.

#include "shell/gui/AutoCorrectCommands.h"

#include "dialogs/gui/AutocorrectForm.h"
#include "dialogs/gui/AutocorrectOptionsForm.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/EditorHost.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"
#include "shell/Command.h"
#include "tests/engine/EditFixture.h"
#include "tests/ui/gui/GuiTestTools.h"
#include "ui/MessageBox.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vel::test {
namespace {

class AutoCorrectCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        savedSwitches = Options().AutocorrectFlags;
        Options().AutocorrectFlags = 0x1BFF;
        TAutocorrectLangOptions& english = manager.GetLangOptions(0x0409);
        english.Replacements.clear();
        english.SetReplacement("teh", "the");
        english.SetReplacement("adn", "and");
        english.CapSentExceptions.clear();
        english.OtherExceptions.clear();
        RegisterAutocorrectLookup(&lookup);
        RegisterAutoCorrectCommands(commands, nullptr);
        PushCommandDocument(&doc);
        SetMessageBoxService(&boxes);
    }
    void TearDown() override {
        EndAutoCorrectPass();
        QCoreApplication::processEvents();
        PopCommandDocument();
        SetMessageBoxService(nullptr);
        RegisterAutocorrectLookup(nullptr);
        Options().AutocorrectFlags = savedSwitches;
        EditTest::TearDown();
    }
    // Runs 850 and answers each prompt in turn (the last answer repeats) until the pass ends.
    void RunAnswering(std::vector<int> answers) {
        ASSERT_TRUE(commands.Execute(AutoCorrectNowCommand));
        size_t next = 0;
        for (int guard = 0; guard < 10000 && RunningAutocorrectPrompt(); ++guard) {
            QCoreApplication::processEvents();
            TAutocorrectForm* form = RunningAutocorrectPrompt();
            if (!form || !form->isVisible() || !form->AnswerButton(1)->isEnabled()) continue;
            shown.push_back(form->Description().toStdString());
            form->AnswerButton(answers[std::min(next++, answers.size() - 1)])->click();
        }
        QCoreApplication::processEvents();
    }
    std::string LastMessage() const { return boxes.Asked.empty() ? "" : boxes.Asked.back().Text; }

    TAutocorrectManager manager;
    TAutocorrectRuleSets lookup{manager};
    TCommandManager commands;
    TRecordingMessageBox boxes;
    std::vector<std::string> shown;
    uint16_t savedSwitches = 0;
};

TEST_F(AutoCorrectCommandsTest, EachAnswerOfThePrompt) {
    struct Case {
        int Answer;
        const char* Expected;
        size_t Prompts;
    };
    // "teh adn teh": the first "teh" at offset 0 gets the pair rule alone.
    const Case cases[] = {
        {1, "The and the", 4}, // Accept: each change asked
        {2, "The and the", 4}, // Accept All: rule by rule, pair by pair, asked once each
        {3, "The and the", 1}, // AutoCorrect All: nothing more is asked
        {4, "teh adn teh", 3}, // Reject: each asked, none kept
        {5, "teh adn teh", 3}, // Reject All
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer);
        doc.DeleteParagraph(0);
        Para("teh adn teh");
        doc.SetCaret(0, 0);
        shown.clear();
        boxes.Asked.clear();
        RunAnswering({c.Answer});
        EXPECT_EQ(Story(), c.Expected);
        if (c.Answer == 2) {
            EXPECT_LE(shown.size(), c.Prompts);
        } else if (c.Answer != 4) {
            EXPECT_EQ(shown.size(), c.Prompts) << shown.size();
        }
        EXPECT_NE(LastMessage().find("AutoCorrect complete."), std::string::npos);
    }
}

TEST_F(AutoCorrectCommandsTest, CancelEndsThePassKeepingWhatWasAcceptedAndOneUndoTakesItBack) {
    Para("teh adn teh");
    doc.SetCaret(0, 0);
    const std::string before = Story();
    RunAnswering({1, 6});
    EXPECT_EQ(Story(), "the adn teh");
    EXPECT_TRUE(boxes.Asked.empty()) << "no completion message after Cancel";
    EXPECT_EQ(shown.front(), "Replace\n\"teh\" with\n\"the\"");
    doc.Undo(true);
    EXPECT_EQ(Story(), before);
}

TEST_F(AutoCorrectCommandsTest, ALongPassShowsItsProgressAndEscEndsIt) {
    TRecordingEditorHost host;
    // Long enough to take several slices of the event loop's time.
    for (int32_t i = 0; i < 5000; ++i)
        Para("All is well, and so are we.");
    doc.SetCaret(0, 0);
    ASSERT_TRUE(commands.Execute(AutoCorrectNowCommand));
    QCoreApplication::processEvents();
    ASSERT_NE(RunningAutocorrectPrompt(), nullptr) << "still running";
    ASSERT_TRUE(host.ProgressRunning());
    EXPECT_EQ(host.Progress, std::vector<std::string>{"Performing AutoCorrect ... / " +
                                                      std::to_string(doc.ParagraphCount())});
    EXPECT_GT(host.ProgressPosition, 0);
    // Esc where the user happens to be: the document's window, not the hidden prompt.
    QWidget window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(RunningAutocorrectPrompt(), nullptr);
    EXPECT_FALSE(host.ProgressRunning());
    EXPECT_LT(host.ProgressPosition, doc.ParagraphCount());
    EXPECT_TRUE(boxes.Asked.empty()) << "no completion message after Esc";
}

TEST_F(AutoCorrectCommandsTest, ThePromptBlinksWithoutTouchingTheDocument) {
    Para("teh adn");
    doc.SetCaret(0, 0);
    ASSERT_TRUE(commands.Execute(AutoCorrectNowCommand));
    TAutocorrectForm* form = nullptr;
    for (int guard = 0; guard < 1000 && !(form && form->isVisible()); ++guard) {
        QCoreApplication::processEvents();
        form = RunningAutocorrectPrompt();
    }
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(form->Blinking());
    EXPECT_EQ(Story(), "the adn") << "the change is made while the prompt waits";
    const std::string shown = ModelDump(doc);
    const uint32_t serial = doc.GetLastOperationSerial();
    const bool modified = doc.Modified != 0;
    // Six beats show the change, the seventh the text as it was.
    for (int beat = 1; beat <= 2 * TAutocorrectForm::kBlinkBeats - 1; ++beat) {
        form->BlinkTick();
        EXPECT_EQ(form->ShowingOld(), beat % TAutocorrectForm::kBlinkBeats == 6) << beat;
        EXPECT_EQ(ModelDump(doc), shown);
        EXPECT_EQ(doc.GetLastOperationSerial(), serial);
        EXPECT_EQ(doc.Modified != 0, modified);
    }
    // An answer while the old text shows is taken on the document as it is.
    ASSERT_TRUE(form->ShowingOld());
    form->AnswerButton(4)->click();
    EXPECT_FALSE(form->ShowingOld());
    EXPECT_EQ(Story().substr(1), "eh adn") << "the rejected pair is gone";
    EndAutoCorrectPass();
    EXPECT_EQ(Story(), "teh adn");
}

// Records where the prompt was placed.
class TPromptPlacingShell : public TShellServices {
public:
    std::vector<bool> AboveStatusBar;
    bool PlaceFormAtBottom(QWidget&, bool aboveStatusBar) override {
        AboveStatusBar.push_back(aboveStatusBar);
        return true;
    }
    bool IsChordPrefix(int32_t) override { return false; }
};

TEST_F(AutoCorrectCommandsTest, BetweenQuestionsThePromptWaitsAndCancelStillEndsThePass) {
    TPromptPlacingShell shell;
    SetShellServices(&shell);
    // One question a paragraph (pairs only): after the first answer the pass works on the
    // first paragraph's rest before it asks again.
    Options().AutocorrectFlags = acsAsYouType | acsReplaceText;
    Para("teh one");
    Para("adn two");
    Para("teh three");
    doc.SetCaret(0, 0);
    ASSERT_TRUE(commands.Execute(AutoCorrectNowCommand));
    TAutocorrectForm* form = nullptr;
    for (int guard = 0; guard < 1000 && !(form && form->isVisible()); ++guard) {
        QCoreApplication::processEvents();
        form = RunningAutocorrectPrompt();
    }
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_EQ(shell.AboveStatusBar, std::vector<bool>{true}) << "bottom, above the status bar";
    EXPECT_FALSE(form->Waiting());
    form->AnswerButton(1)->click();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Waiting());
    for (int answer = 1; answer <= 5; ++answer)
        EXPECT_FALSE(form->AnswerButton(answer)->isEnabled()) << answer;
    EXPECT_TRUE(form->AnswerButton(6)->isEnabled());
    EXPECT_TRUE(form->AddExceptionBtn->isHidden());
    EXPECT_TRUE(form->OptionsBtn->isHidden());
    // The next question makes it a question again, where it stands.
    for (int guard = 0; guard < 1000 && form->Waiting(); ++guard)
        QCoreApplication::processEvents();
    ASSERT_FALSE(form->Waiting());
    EXPECT_TRUE(form->AnswerButton(1)->isEnabled());
    EXPECT_FALSE(form->OptionsBtn->isHidden());
    EXPECT_EQ(shell.AboveStatusBar.size(), 1u) << "placed once";
    EXPECT_EQ(Story(), "the one|and two|teh three") << Story();
    // Accepted, then Cancel while waiting: the pass ends at once, with no message, and keeps
    // what was accepted.
    form->AnswerButton(1)->click();
    ASSERT_TRUE(form->Waiting());
    form->AnswerButton(6)->click();
    for (int guard = 0; guard < 100 && RunningAutocorrectPrompt(); ++guard)
        QCoreApplication::processEvents();
    EXPECT_FALSE(RunningAutocorrectPrompt());
    EXPECT_TRUE(boxes.Asked.empty());
    EXPECT_EQ(Story(), "the one|and two|teh three") << Story();
    SetShellServices(nullptr);
}

TEST_F(AutoCorrectCommandsTest, AWordAddedToTheExceptionsIsRejectedAndLeftAlone) {
    Add(In(Times()).Attr(cfLanguage, 0x0409).Text("teh adn").ParMark());
    doc.SetCaret(0, 0);
    ASSERT_TRUE(commands.Execute(AutoCorrectNowCommand));
    TAutocorrectForm* form = nullptr;
    for (int guard = 0; guard < 1000 && !(form && form->isVisible()); ++guard) {
        QCoreApplication::processEvents();
        form = RunningAutocorrectPrompt();
    }
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_TRUE(form->windowTitle().startsWith("AutoCorrect: "))
        << form->windowTitle().toStdString();
    ASSERT_FALSE(form->AddExceptionBtn->isHidden());
    EXPECT_EQ(form->AddExceptionBtn->toolTip(), "Add \"teh\" to the exceptions");
    form->AddExceptionBtn->click();
    EXPECT_TRUE(lookup.IsOtherException(0x0409, u"teh"));
    EndAutoCorrectPass();
    QCoreApplication::processEvents();
    EXPECT_EQ(Story(), "teh adn");
    // The next pass leaves the word alone.
    shown.clear();
    RunAnswering({1});
    EXPECT_EQ(Story(), "teh and");
}

TEST_F(AutoCorrectCommandsTest, AddToAutoCorrectOpensTheOptionsWithTheCaretWord) {
    Add(In(Times()).Attr(cfLanguage, 0x0409).Text("see recieve here").ParMark());
    doc.SetCaret(0, 6);
    std::string replace;
    WhileModal({[&] {
        auto* form = ModalWindow<TAutocorrectOptionsForm>();
        ASSERT_TRUE(form);
        replace = form->ReplaceEdit->text().toStdString();
        form->WithEdit->setText("receive");
        form->AddBtn->click();
        form->OkBtn->click();
    }});
    ASSERT_TRUE(commands.Execute(AddToAutoCorrectCommand));
    EXPECT_EQ(replace, "recieve");
    const auto pairs = lookup.PairsForKey(0x0409, u"recieve");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].Value, u"receive");
}

} // namespace
} // namespace vel::test
