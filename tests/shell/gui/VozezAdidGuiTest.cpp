// Word completion as a user meets it in the whole program: words typed in a document are
// learned when a separator ends them, their prefix typed later lists them under the caret,
// and Enter completes the word as one undo step. The Vozez Adid list editor (863) applies
// its options on OK only, and 864 adds the selected text to the list.

#include "core/Languages.h"
#include "core/Settings.h"
#include "dialogs/gui/VozezAdidListDlg.h"
#include "docwindow/VozezAdidIdle.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/VozezAdidPopup.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/AutoCorrect.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/gui/VozezAdidCommands.h"
#include "tests/shell/gui/OpenDocumentFixture.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/StrLstEdit.h"
#include "ui/gui/ValidCmp.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

using namespace vel::test;

// A mask for one bit of Options().SpellcheckFlags2. The tests set it with |= and clear it with &=
// ~, so the other bits keep their values.
constexpr uint16_t kAsYouType = 0x80;

class VozezAdidGuiTest : public TOpenDocumentProgramTest {
protected:
    // The tests write straight into Options(), which is shared by the whole process. The copy is
    // taken before the program is prepared, so TearDown also takes back whatever the preparation
    // changes there.
    void SetUp() override {
        saved_ = Options();
        PrepareProgram("completion.rtf",
                       "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0 Liberation Serif;}}"
                       "\\pard\\lang1033 \\par}\n");
    }
    // The popup is hidden while the options are still as the test left them; the options go back
    // next, and the base class tears down last.
    void TearDown() override {
        HideVozezAdidPopup();
        Options() = saved_;
        TInProcessProgramTest::TearDown();
    }
    TOptions saved_;

    // Sends the three events of one keystroke straight to the view, so their effects are complete
    // on return and no event loop has to run. A new QKeyEvent counts as accepted, so the
    // ShortcutOverride is first set to ignored, and it comes out accepted if a receiver claims the
    // key.
    static void PressKey(QWidget* view, int key, const QString& text = {}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, text);
        override.ignore();
        QApplication::sendEvent(view, &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &release);
    }
    // Takes letters and spaces, nothing else: the key code is counted from Qt::Key_A, so 'p' gives
    // 'P' - 'A' = 15 and thus Qt::Key_P, while a digit or comma would get an unrelated code. The
    // text of the event keeps the letter's case.
    static void Type(QWidget* view, const QString& text) {
        for (QChar c : text) {
            if (c == ' ')
                PressKey(view, Qt::Key_Space, " ");
            else
                PressKey(view, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
        }
    }
    // What the program does between keystrokes: checkers started, queued counts applied and
    // the document's words counted.
    static void IdleTime(TDoc& doc) {
        // The word caches must be there before the idle steps run, or the outcome would depend on
        // how fast they load. The steps go on until one reports nothing left to do; the limit of
        // 100 keeps a test from hanging if that does not happen.
        TSpellcheckManager& manager = GetSpellcheckManager();
        for (const auto& checker : manager.Checkers())
            checker->WaitForWordCache();
        for (int step = 0; step < 100; ++step)
            if (!StepVozezAdidIdle(manager, &doc, {&doc}, Options().Edit.EditFlags)) break;
    }
    // Reads the first paragraph and drops the line ends behind it, so tests can compare plain
    // words. Trailing spaces stay, which lets a test see the separator it has just typed.
    static std::u16string Text(TDoc& doc) {
        std::u16string text = doc.GetSpanTextW({{0, 0, 0, 0}, doc.GetParagraph(0)->CharCount()}, 0);
        while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n'))
            text.pop_back();
        return text;
    }
};

TEST_F(VozezAdidGuiTest, TypedWordsAreOfferedAndEnterCompletesInOneStep) {
    RunWith([&](TMainForm&, TDoc& doc) {
        // The options must be set before IdleTime, which hands EditFlags on to the idle step.
        Options().Edit.EditFlags |= EDIT_VOZEZADID;
        Options().SpellcheckFlags2 |= kAsYouType;
        Options().AutocorrectFlags &= ~acsAsYouType; // "our" stays as typed
        auto* form = static_cast<TDocForm*>(doc.Window);
        ASSERT_NE(form, nullptr);
        QWidget* view = form->View();
        view->setFocus();
        doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
        IdleTime(doc); // the checker of the caret's language starts here, not on a key
        TSpellchecker* checker = GetSpellcheckManager().GetSpellchecker(1033, false);
        ASSERT_NE(checker, nullptr);
        ASSERT_TRUE(checker->Started());

        // The space after "sat" matters: without a separator the last word would still be open.
        Type(view, "our pachyderm sat ");
        IdleTime(doc);
        // A check on the set-up: if autocorrection had altered a word while it was typed, the
        // lists below would hold something else.
        ASSERT_EQ(Text(doc), u"our pachyderm sat ");
        Type(view, "pachyderm ");
        IdleTime(doc);
        // The space ended each word, checked it and fed the counts.
        EXPECT_GE(checker->LearnedWords().IndexOf("pachyderm"), 0);
        // Two neighbouring words are kept as one phrase, joined by a single space.
        EXPECT_GE(checker->TypedPhrases().IndexOf("our pachyderm"), 0);

        // No separator follows, so "pac" is the prefix of an unfinished word. The popup has to be
        // up as soon as the last key returns, with no IdleTime in between.
        Type(view, "pac");
        ASSERT_TRUE(IsVozezAdidPopupShown());
        TVozezAdidPopup* popup = VozezAdidPopup();
        // This has to stop the test on failure, since item(0) of an empty QListWidget is null and
        // the next line uses it.
        ASSERT_GE(popup->List->count(), 1);
        EXPECT_EQ(popup->List->item(0)->text(), "pachyderm");
        // Taken after "pac" was typed, so the difference measured below belongs to the completion
        // alone.
        const size_t operations = doc.UndoList.size();
        // Looks the word up again at each call, so the count is right even if its position in the
        // list has changed. The word must be present: an index of -1 cast to size_t would lie far
        // outside Counts.
        const auto learnedCount = [checker] {
            return checker->LearnedWords()
                .Counts[static_cast<size_t>(checker->LearnedWords().IndexOf("pachyderm"))];
        };
        const int32_t count = learnedCount();
        PressKey(view, Qt::Key_Return, QStringLiteral("\r")); // as the keyboard sends it
        EXPECT_FALSE(IsVozezAdidPopupShown());
        EXPECT_EQ(learnedCount(), count + 2) << "a chosen completion ranks higher next time";
        // The rest of the word is filled in after "pac" and no space is added behind it.
        EXPECT_EQ(Text(doc), u"our pachyderm sat pachyderm pachyderm");
        EXPECT_EQ(doc.UndoList.size(), operations + 1);
        // A single undo takes back the completion and leaves the three typed letters, so the
        // completion is not merged with the typing before it.
        doc.Undo(true);
        EXPECT_EQ(Text(doc), u"our pachyderm sat pachyderm pac");
    });
}

// Opens the editor twice from known settings, first leaving it with Cancel and then with OK. The
// answer is registered before command 863 is executed, because the handler has to work the dialog
// while that call is still running.
TEST_F(VozezAdidGuiTest, ListEditorAppliesItsOptionsOnOkOnly) {
    RunWith([&](TMainForm&, TDoc& doc) {
        // Both flags start switched on, so one click on the matching check box switches the option
        // off.
        Options().Edit.EditFlags |= EDIT_VOZEZADID | EDIT_VOZEZADID_EXCLUDE_ENCRYPTED;
        Options().Edit.VozezAdid_SuggAddedLength = 2;
        Options().SpellcheckFlags2 |= kAsYouType;
        doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
        TSpellchecker* checker = GetSpellcheckManager().GetSpellchecker(1033, true);
        ASSERT_NE(checker, nullptr);
        checker->WaitForWordCache();
        // A list of one known word lets the checks below compare the whole list, not just look for
        // an entry.
        checker->ReplaceLearnedWords({"giraffe"});
        // Kept for the second opening, where the check box must still show this state although the
        // cancelled dialog was changed.
        const bool collects = checker->CollectsWords();

        // Cancel after changing everything: nothing changes.
        std::string caption;
        AnswerNextModal<TStrLstEditForm>([&caption](TStrLstEditForm& editor) {
            caption = editor.windowTitle().toStdString();
            auto* controls = OpenVozezAdidOptions();
            ASSERT_NE(controls, nullptr);
            // Completion is on at this point, so the click turns it off, and the box for
            // collecting words is disabled along with it.
            controls->EnableChkBx->click();
            EXPECT_FALSE(controls->CollectChkBx->isEnabled());
            controls->LengthEdt->SetValue(5);
            editor.StrEdt->setText("zebra");
            editor.AddBtn->click();
            // Cancel has to drop three pending changes: the switched-off completion, the length of
            // 5 and the added word "zebra".
            editor.DlgButtons->Buttons[bkCancel]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(863));
        EXPECT_EQ(caption, "Vozez Adid - " + GetLocaleLangName(1033));
        EXPECT_TRUE(Options().Edit.EditFlags & EDIT_VOZEZADID);
        EXPECT_EQ(Options().Edit.VozezAdid_SuggAddedLength, 2);
        EXPECT_EQ(checker->LearnedWords().Items, std::vector<std::string>{"giraffe"});

        // OK applies the list and the options; an invalid number keeps the dialog open.
        AnswerNextModal<TStrLstEditForm>([collects](TStrLstEditForm& editor) {
            auto* controls = OpenVozezAdidOptions();
            ASSERT_NE(controls, nullptr);
            EXPECT_EQ(controls->CollectChkBx->isChecked(), collects);
            controls->ExcludeChkBx->click();
            // Set as text, the way a user would type it, so the number is judged when OK is
            // pressed.
            controls->LengthEdt->setText("25");
            editor.StrEdt->setText("zebra");
            editor.AddBtn->click();
            editor.DlgButtons->Buttons[bkOK]->click();
            EXPECT_TRUE(editor.isVisible()) << "25 is out of range";
            // The refused OK left the dialog open with its other edits in place. The second OK
            // therefore applies the cleared exclusion and "zebra" together with the length of 4,
            // and the word is in the list once.
            controls->LengthEdt->setText("4");
            editor.DlgButtons->Buttons[bkOK]->click();
        });
        ASSERT_TRUE(GetCommandManager().Execute(863));
        EXPECT_FALSE(Options().Edit.EditFlags & EDIT_VOZEZADID_EXCLUDE_ENCRYPTED);
        EXPECT_EQ(Options().Edit.VozezAdid_SuggAddedLength, 4);
        EXPECT_EQ(checker->LearnedWords().Items, (std::vector<std::string>{"giraffe", "zebra"}));
        // Learned words are held by the checker and not in Options(), so putting saved_ back would
        // not remove them.
        checker->ReplaceLearnedWords({});
    });
}

// Switching completion on while checking as you type is off brings up a question. No leaves the
// box unticked, Yes ticks it, and the two flags are then written together by OK or not at all by
// Cancel.
TEST_F(VozezAdidGuiTest, EnablingAsksForCheckingAsYouTypeWhichOkAlsoApplies) {
    RunWith([&](TMainForm&, TDoc& doc) {
        doc.SetCaret(0, 0, 0, TDoc::cpClearSelection);
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(ok ? "OK" : "Cancel");
            // Both flags are cleared at the start of each round, so neither round depends on what
            // the other left behind.
            Options().SpellcheckFlags2 &= ~kAsYouType;
            Options().Edit.EditFlags &= ~EDIT_VOZEZADID;
            // One answer for each click below: the first click meets mrNo, the second mrYes. The
            // list must be empty afterwards, which shows that both questions were asked.
            Box.Answers = {mrNo, mrYes};
            AnswerNextModal<TStrLstEditForm>([ok](TStrLstEditForm& editor) {
                TVozezAdidOptionsControls* controls = OpenVozezAdidOptions();
                ASSERT_NE(controls, nullptr);
                controls->EnableChkBx->click(); // No: completion stays off
                EXPECT_FALSE(controls->EnableChkBx->isChecked());
                controls->EnableChkBx->click(); // Yes
                EXPECT_TRUE(controls->EnableChkBx->isChecked());
                EXPECT_TRUE(controls->CollectChkBx->isEnabled());
                editor.DlgButtons->Buttons[ok ? bkOK : bkCancel]->click();
            });
            ASSERT_TRUE(GetCommandManager().Execute(863));
            EXPECT_EQ((Options().SpellcheckFlags2 & kAsYouType) != 0, ok);
            EXPECT_EQ((Options().Edit.EditFlags & EDIT_VOZEZADID) != 0, ok);
            EXPECT_TRUE(Box.Answers.empty());
        }
    });
}

TEST_F(VozezAdidGuiTest, AddToVozezAdidTakesTheSelectionOrRefusesAnOverlongOne) {
    // Takes the place of the document prepared in SetUp, so it must come before RunWith. In RTF
    // the first space after \lang1033 ends the control word, so the paragraph itself begins with
    // two spaces.
    PrepareProgram("add.rtf",
                   "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0 Liberation Serif;}}"
                   "\\pard\\lang1033   Okapi herds\\par\\pard\\lang1033 "
                   "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm\\par}\n");
    RunWith([&](TMainForm&, TDoc& doc) {
        TSpellchecker* checker = GetSpellcheckManager().GetSpellchecker(1033, true);
        ASSERT_NE(checker, nullptr);
        checker->WaitForWordCache();
        checker->ReplaceLearnedWords({});
        doc.SetSelection(0, 0, 0, 7, 0); // "  Okapi": leading spaces go
        ASSERT_TRUE(GetCommandManager().Execute(864));
        // The word is stored in lower case although the document has "Okapi".
        EXPECT_EQ(checker->LearnedWords().Items, std::vector<std::string>{"okapi"});
        doc.SetSelection(0, 0, 0, 7, 0);
        ASSERT_TRUE(GetCommandManager().Execute(864));
        // Adding the same word again neither makes a second entry nor raises its count.
        EXPECT_EQ(checker->LearnedWords().Counts, std::vector<int32_t>{1});
        // Emptied so that the message found below must come from the overlong selection.
        Box.Asked.clear();
        // The paragraph is the alphabet twice and then a to m, 26 + 26 + 13 = 65 characters, two
        // more than allowed.
        doc.SetSelection(1, 0, 1, 65, 0); // 65 characters
        // Execute returns true here as well: the command did run, and the refusal shows in the
        // message and in the unchanged list.
        ASSERT_TRUE(GetCommandManager().Execute(864));
        ASSERT_FALSE(Box.Asked.empty());
        EXPECT_NE(Box.Asked.back().Text.find("The maximum allowed is 63 characters."),
                  std::string::npos);
        EXPECT_EQ(checker->LearnedWords().Size(), 1u);
        checker->ReplaceLearnedWords({});
    });
}

} // namespace
} // namespace vel
