/*
 * Checks the prompts for the password used in saving and the one used in opening, both by what
 * they return and by what they leave in PasswordMemory(). A step given to WhileModal types into
 * the open dialog and presses a button; a refusal shows a message, which TBoxScope records, and
 * the next step goes on in the same dialog. The remembered passwords are shared by the process, so
 * the fixture forgets them before and after a test. Within a test the order of the prompts
 * matters, as a later one shows what an earlier one remembered.
 */
#include "dialogs/gui/PasswordDlgs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "dialogs/Passwords.h"

#include <QCheckBox>
#include <QLineEdit>

namespace vel {
namespace {

class PasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // A program-wide setting: it is saved here and put back in TearDown, whatever a test does
        // in the dialogs.
        saved_ = Options().LoadSave.ReuseEncPass;
        PasswordMemory().Forget();
    }
    void TearDown() override {
        PasswordMemory().Forget();
        Options().LoadSave.ReuseEncPass = saved_;
    }
    static TEncPswdForSavingForm* Saving() { return ModalWindow<TEncPswdForSavingForm>(); }
    static void Type(const char* password, const char* retyped) {
        Saving()->PasswordEdt->setText(password);
        Saving()->RetypePasswordEdt->setText(retyped);
    }
    static void Ok() { Saving()->DlgButtons->Buttons[bkOK]->click(); }
    TBoxScope boxes;

private:
    uint8_t saved_ = 0;
};

TEST_F(PasswordDialogs, SavingRefusesShortAndMismatchedPasswordsThenRemembersTheConfirmedOne) {
    std::string password = "unchanged";
    WhileModal({[&] {
                    EXPECT_EQ(Saving()->windowTitle(), "Specify Password");
                    // Seven characters, one short of the minimum, and typed twice alike so that
                    // the length alone is at fault.
                    Type("seven77", "seven77");
                    Ok();
                },
                [&] {
                    ASSERT_TRUE(Saving()) << "a short password keeps the dialog open";
                    EXPECT_EQ(boxes.LastText(),
                              "The password cannot be shorter than 8 characters.");
                    EXPECT_EQ(Saving()->PasswordEdt->text(), "");
                    // The entries differ in the case of one letter, so this passes only if the
                    // comparison heeds case.
                    Type("Secret12", "secret12");
                    Ok();
                },
                [&] {
                    ASSERT_TRUE(Saving());
                    EXPECT_EQ(boxes.LastText(), "Both password entries must match.");
                    EXPECT_EQ(boxes.Boxes.Asked.back().MsgType, mtWarning);
                    EXPECT_FALSE(PasswordMemory().HasSavingPassword());
                    // An empty second box gets a message of its own, not the one for a mismatch.
                    // The first box keeps its text meanwhile: the next step fills in the second
                    // one alone and OK goes through.
                    Type("Secret12", "");
                    Ok();
                },
                [&] {
                    EXPECT_EQ(boxes.LastText(), "Please reenter password.");
                    Saving()->RetypePasswordEdt->setText("Secret12");
                    Ok();
                }});
    EXPECT_TRUE(AskPasswordForSaving(password));
    EXPECT_EQ(password, "Secret12");
    EXPECT_EQ(PasswordMemory().SavingPassword(), "Secret12");
    EXPECT_FALSE(PasswordMemory().SuggestSaving()) << "remembered, but not suggested";

    // The password is in memory, yet the next prompt opens blank, as keeping a password and
    // suggesting it are separate matters.
    WhileModal({[&] {
        EXPECT_EQ(Saving()->PasswordEdt->text(), "") << "not suggested while the option is off";
        Saving()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(AskPasswordForSaving(password));
    EXPECT_EQ(password, "Secret12") << "Cancel leaves the caller's string alone";
}

TEST_F(PasswordDialogs, SuggestionFillsTheFirstBoxOnlyAndCloseKeepsOnlyAConfirmedPassword) {
    std::string password;
    WhileModal({[&] {
        // Closing has a split effect here: the tick is kept, so SuggestSaving() turns true, while
        // the pair that does not match is dropped and the call returns false.
        Type("Mistyped1", "Mistypod1");
        Saving()->MemChkBx->click();
        EXPECT_EQ(Saving()->DlgButtons->Buttons[bkCancel]->text(), "Close");
        Saving()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(AskPasswordForSaving(password));
    EXPECT_TRUE(PasswordMemory().SuggestSaving());
    EXPECT_FALSE(PasswordMemory().HasSavingPassword()) << "an unconfirmed password is not kept";

    WhileModal({[&] {
        Type("Confirmed1", "Confirmed1");
        // The box opens ticked because of the first round, so a single click would leave it off.
        // This time the pair matches, and Close stores it.
        Saving()->MemChkBx->click(); // off, and on again: Cancel reads "Close"
        Saving()->MemChkBx->click();
        Saving()->DlgButtons->Buttons[bkCancel]->click();
    }});
    // The result is not looked at; what counts is what Close left in memory.
    AskPasswordForSaving(password);
    EXPECT_EQ(PasswordMemory().SavingPassword(), "Confirmed1");

    WhileModal({[&] {
                    EXPECT_EQ(Saving()->PasswordEdt->text(), "Confirmed1");
                    EXPECT_EQ(Saving()->RetypePasswordEdt->text(), "")
                        << "the user confirms a suggested password by typing it again";
                    EXPECT_TRUE(Saving()->MemChkBx->isChecked());
                    Ok();
                },
                [&] {
                    EXPECT_EQ(boxes.LastText(), "Please reenter password.");
                    Saving()->RetypePasswordEdt->setText("Confirmed1");
                    Ok();
                }});
    EXPECT_TRUE(AskPasswordForSaving(password));
    EXPECT_EQ(password, "Confirmed1");
}

TEST_F(PasswordDialogs, OpeningAsksForAnyNonBlankPasswordAndCanTryItOnAll) {
    auto opening = [] { return ModalWindow<TEncPswdForOpeningForm>(); };
    std::string password;
    WhileModal({[&] { opening()->DlgButtons->Buttons[bkOK]->click(); },
                [&] {
                    ASSERT_TRUE(opening());
                    EXPECT_EQ(boxes.LastText(), "Please specify a non-blank password.");
                    opening()->MemChkBx->click();
                    // Seven characters, one of them a space, pass here: the minimum of 8 that the
                    // saving prompt applies does not hold for opening.
                    opening()->PasswordEdt->setText("any one");
                    opening()->DlgButtons->Buttons[bkOK]->click();
                }});
    EXPECT_TRUE(AskPasswordForOpening(password));
    EXPECT_EQ(password, "any one");
    EXPECT_TRUE(PasswordMemory().TryOpeningOnAll());
    EXPECT_EQ(PasswordMemory().OpeningPassword(), "any one");
}

// The password box has the focus as the prompt opens: what the user types at once goes into
// it and Return confirms it (the button row, made first, used to take the keys).
TEST_F(PasswordDialogs, TheOpeningPromptTakesTypedKeysAtOnce) {
    std::string password;
    WhileModal({[&] {
        auto* form = ModalWindow<TEncPswdForOpeningForm>();
        ASSERT_TRUE(form);
        // If nothing has the focus the form stands in, so the test fails on the comparison below
        // and not on a null pointer.
        QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
        EXPECT_EQ(focus, form->PasswordEdt);
        // The keys go to the widget that has the focus, not to PasswordEdt by name, so a wrong
        // focus would leave the password empty. Key code 0 leaves the character itself to carry
        // the input.
        for (const QChar c : QString("typed at once")) PressKey(focus, 0, Qt::NoModifier, c);
        PressKey(focus, Qt::Key_Return);
    }});
    EXPECT_TRUE(AskPasswordForOpening(password));
    EXPECT_EQ(password, "typed at once");
}

} // namespace
} // namespace vel
