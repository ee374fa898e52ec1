// The spelling dialog over a checker of a tiny dictionary: how it is filled for a word and
// a doubled phrase, and what each button does to the checker and to the answer.

#include "dialogs/gui/SpellcheckForm.h"

#include "DialogGuiTools.h"
#include "language/Spellcheck.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "platform/system/Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace vel {
namespace {

namespace fs = std::filesystem;
// These tests drive the form in two ways: Fill and ButtonClick work on it without showing it,
// while ShowFor runs it as a modal dialog. What a button did is then read from ModalResult, Change
// and WholeDocumentRequested, and from the checker, which is asked about the word again. ShowFor
// and the message boxes wait for an answer, so the steps and answers have to be queued before the
// call that opens them. The tests at the end use no fixture and cover ConfirmWordCapitalization,
// which returns true at once or asks through its own dialog.
constexpr int32_t kEnglishUS = 0x0409;

class SpellcheckFormTest : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, so dictionaries created by one test are not seen
    // by another. The user folder is left empty on purpose: several tests depend on there being no
    // user dictionary at the start.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::string(VELMORAN_TEST_OUTPUT) + "/spell-form/" + info->name() + "/";
        // A user dictionary left by an earlier run would make words such as "zorp" correct from
        // the start, so the old folder goes first.
        fs::remove_all(root);
        fs::create_directories(root + "system");
        fs::create_directories(root + "user");
        WriteFileAtomic(root + "system/en_US.aff", "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
        // The first line of a .dic file is its word count, here 3 for the three words that follow.
        WriteFileAtomic(root + "system/en_US.dic", "3\nthe\ncat\nsat\n");
        manager = std::make_unique<TSpellcheckManager>(root + "user", root + "system");
        manager->ScanSpellcheckers();
        checker = manager->GetSpellchecker(kEnglishUS, true);
        ASSERT_NE(checker, nullptr);
    }
    // Only srCorrect counts: a word with a Change All pair answers srChangeAll and is not correct
    // here.
    bool Correct(const std::string& word) {
        return checker->CheckWord(word, false, nullptr) == srCorrect;
    }
    std::string root;
    std::unique_ptr<TSpellcheckManager> manager;
    // Obtained from the manager and not deleted here.
    TSpellchecker* checker = nullptr;
    TBoxScope boxes;
    // Built before SetUp runs, so it knows no checker until Fill or ShowFor hands it one. As the
    // last member it is destroyed first, before the manager.
    TSpellcheckForm form;
};

// The same form is filled three times, so each Fill also has to replace what the one before it
// left behind.
TEST_F(SpellcheckFormTest, IsFilledForAWordAndForADoubledPhrase) {
    form.Fill(*checker, "teh", false, {"the", "tea"}, "the", false);
    // A result of 0 from rfind with position 0 means that the title begins with this text; what
    // follows it is left open.
    EXPECT_EQ(form.windowTitle().toStdString().rfind("Spellcheck - ", 0), 0u);
    EXPECT_EQ(form.MisspeltWordLbl->text(), "&Missing from the dictionary:");
    EXPECT_EQ(form.MisspeltWordEdt->text(), "teh");
    EXPECT_EQ(form.RplcWithEdt->text(), "the");
    EXPECT_EQ(form.SuggestLstBx->currentRow(), 0);
    EXPECT_TRUE(form.IgnoreBtn->isEnabled());
    EXPECT_FALSE(form.LexCmbBx->isEnabled()) << "no user dictionary yet";
    EXPECT_EQ(form.ChangeBtn->toolTip(),
              "Replace current document occurrence of \"teh\" with \"the\"");

    // The third argument selects the wording for doubled words. The last one marks a single-word
    // check, in which Ignore is disabled.
    form.Fill(*checker, "cat cat", true, {"cat"}, "cat", true);
    EXPECT_EQ(form.MisspeltWordLbl->text(), "&Doubled words:");
    EXPECT_EQ(form.RplcWithEdt->text(), "cat");
    EXPECT_FALSE(form.IgnoreBtn->isEnabled()) << "a single-word check";

    // Without suggestions the list still holds one row, a placeholder, and is disabled so that the
    // placeholder can't be picked.
    form.Fill(*checker, "xqz", false, {}, "", false);
    EXPECT_FALSE(form.SuggestLstBx->isEnabled());
    // Fatal on failure, since item(0) of an empty list is null and the next line would dereference
    // it.
    ASSERT_EQ(form.SuggestLstBx->count(), 1);
    EXPECT_EQ(form.SuggestLstBx->item(0)->text(), "(no suggestions)");
}

TEST_F(SpellcheckFormTest, ChangeAnswersTheChosenSuggestionAndCancelCancels) {
    // The replacement goes in as the proposal and comes out as the choice: "the" goes in, row 1 is
    // picked, "tea" comes out.
    std::string replacement = "the";
    WhileModal({[&] {
        form.SuggestLstBx->setCurrentRow(1);
        form.ChangeBtn->click();
    }});
    EXPECT_EQ(form.ShowFor(*checker, "teh", false, {"the", "tea"}, replacement, false),
              TSpellcheckForm::anChange);
    EXPECT_EQ(replacement, "tea");

    // The form is reused after Change, so the answer has to come from this showing and not from
    // the last one.
    WhileModal({[&] { form.IgnoreBtn->click(); }});
    EXPECT_EQ(form.ShowFor(*checker, "teh", false, {"the"}, replacement, false),
              TSpellcheckForm::anIgnore);
    WhileModal({[&] { form.CancelBtn->click(); }});
    EXPECT_EQ(form.ShowFor(*checker, "teh", false, {"the"}, replacement, false),
              TSpellcheckForm::anCancel);
}

TEST_F(SpellcheckFormTest, IgnoreAllAndAddMakeTheWordCorrect) {
    form.Fill(*checker, "qwon", false, {}, "", false);
    form.ButtonClick(TSpellcheckForm::tgIgnoreAll);
    EXPECT_EQ(form.ModalResult(), 1);
    EXPECT_TRUE(Correct("qwon"));

    // Without a user dictionary, No to the creation question adds nothing and stays open.
    form.Fill(*checker, "zorp", false, {}, "", false);
    // Ignore All left a 1 here. Without the reset, the check for 0 below couldn't show that No
    // keeps the dialog open.
    form.SetModalResult(0);
    boxes.Boxes.Answers = {mrNo};
    form.ButtonClick(TSpellcheckForm::tgAdd);
    EXPECT_NE(boxes.LastText().find("No custom dictionary"), std::string::npos);
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_FALSE(Correct("zorp"));

    // The form is not filled again: "zorp" is still its word, and Yes both creates the dictionary
    // and adds the word to it.
    boxes.Boxes.Answers = {mrYes};
    form.ButtonClick(TSpellcheckForm::tgAdd);
    EXPECT_EQ(form.ModalResult(), 1);
    // Adding a word leaves the document text alone, unlike adding a replacement, which sets Change
    // to 1.
    EXPECT_EQ(form.Change, 0);
    EXPECT_TRUE(Correct("zorp"));
    EXPECT_TRUE(form.LexCmbBx->isEnabled());
    EXPECT_EQ(form.LexCmbBx->count(), 1);
}

TEST_F(SpellcheckFormTest, AddReplacementNeedsAWordAndThenChanges) {
    // The proposed replacement is empty, so the first click has no word to add and ends in the
    // message.
    form.Fill(*checker, "zorp", false, {}, "", false);
    form.ButtonClick(TSpellcheckForm::tgAddReplacement);
    EXPECT_EQ(boxes.LastText(), "Please specify the word you want added to the dictionary.");
    EXPECT_EQ(form.ModalResult(), 0);

    form.RplcWithEdt->setText("zorpe");
    // The user folder is still empty, so Yes is queued for the question about creating a
    // dictionary.
    boxes.Boxes.Answers = {mrYes};
    form.ButtonClick(TSpellcheckForm::tgAddReplacement);
    EXPECT_EQ(form.Change, 1);
    EXPECT_EQ(form.ModalResult(), 1);
    // The word added is the one typed as the replacement, "zorpe", not the misspelt "zorp".
    EXPECT_TRUE(Correct("zorpe"));
}

TEST_F(SpellcheckFormTest, ChangeAllInASingleWordCheckOnlyOffersTheWholeDocument) {
    // The last argument makes this a single-word check, where Change All can't act by itself and
    // asks first.
    form.Fill(*checker, "teh", false, {"the"}, "the", true);
    boxes.Boxes.Answers = {mrNo};
    form.ButtonClick(TSpellcheckForm::tgChangeAll);
    EXPECT_EQ(form.ModalResult(), 0) << "No leaves the dialog open";
    EXPECT_NE(boxes.LastText().find("requires spellchecking of the entire document"),
              std::string::npos);
    boxes.Boxes.Answers = {mrYes};
    form.ButtonClick(TSpellcheckForm::tgChangeAll);
    EXPECT_TRUE(form.WholeDocumentRequested);
    // The result is 2 here, where the other buttons give 1, so a caller can tell a request for the
    // whole document from an ordinary answer.
    EXPECT_EQ(form.ModalResult(), 2);
    // This has to be checked before the next part, which registers the pair and changes the
    // checker's answer for "teh".
    EXPECT_EQ(checker->CheckWord("teh", false, nullptr), srMisspelt) << "no Change All pair";

    form.Fill(*checker, "teh", false, {"the"}, "the", false);
    form.SetModalResult(0);
    form.ButtonClick(TSpellcheckForm::tgChangeAll);
    EXPECT_EQ(form.Change, 1);
    EXPECT_EQ(checker->CheckWord("teh", false, nullptr), srChangeAll);
}

// The first four words are accepted unasked: capitals in irregular places, no leading capital, or
// a single letter. The others open the dialog, whose first pattern is all lower case, the second
// capitalized and the third all upper case.
TEST(AdjustWordCase, AsksOnlyForRegularCapitalsAndStoresTheChosenPattern) {
    constexpr int32_t kFrench = 0x040C;
    struct TCase {
        const char* Word;
        int32_t Language;
        bool Asks;
        // The capitalized pattern may differ from the word given: "O'brien" is offered as
        // "O'Brien", and "NASA" as "Nasa".
        const char* Capitalized;
        // The pattern closest to the word as typed: 3 for the all-capital "NASA", 2 for the rest.
        int Preselected; // 2 or 3
    };
    const TCase cases[] = {
        {"McDonald", kEnglishUS, false, "", 0},      {"iPod", kEnglishUS, false, "", 0},
        {"o'brien", kEnglishUS, false, "", 0},       {"a", kEnglishUS, false, "", 0},
        {"Paris", kEnglishUS, true, "Paris", 2},     {"NASA", kEnglishUS, true, "Nasa", 3},
        {"O'brien", kEnglishUS, true, "O'Brien", 2}, {"Jean-luc", kFrench, true, "Jean-Luc", 2},
        {"L'homme", kFrench, true, "L'Homme", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        std::string word = c.Word;
        if (!c.Asks) {
            bool opened = false;
            // The timer fires inside the dialog's own event loop if one opens by mistake, and
            // cancels it, so the test fails instead of hanging.
            QTimer::singleShot(0, [&opened] {
                if (auto* form = ModalWindow<TAdjustWordCaseFrm>()) {
                    opened = true;
                    form->DlgButtons->Buttons[1]->click();
                }
            });
            EXPECT_TRUE(ConfirmWordCapitalization(word, c.Language));
            // Runs the timer when no dialog opened. It has to fire before the scope ends, because
            // it holds a reference to opened.
            QCoreApplication::processEvents();
            EXPECT_FALSE(opened);
            EXPECT_EQ(word, c.Word);
            continue;
        }
        int preselected = 0;
        std::string l2;
        WhileModal({[&] {
            auto* form = ModalWindow<TAdjustWordCaseFrm>();
            ASSERT_NE(form, nullptr);
            // Read before the click below changes the choice; 0 stands for neither button.
            preselected = form->RadBtn2->isChecked() ? 2 : form->RadBtn3->isChecked() ? 3 : 0;
            l2 = form->L2->text().toStdString();
            form->L1->OnClick(); // a click on the label chooses its pattern
            // A double click on a radio button accepts the dialog, so OK needs no click of its
            // own.
            form->RadBtnDblClick();
        }});
        EXPECT_TRUE(ConfirmWordCapitalization(word, c.Language));
        EXPECT_EQ(preselected, c.Preselected);
        // The label shows two patterns on two lines, for example "Nasa" above "NASA".
        EXPECT_EQ(l2, std::string(c.Capitalized) + "\n" + ToUpperCase(c.Language, c.Word));
        EXPECT_EQ(word, ToLowerCase(c.Language, c.Word)) << "the first pattern was chosen";
    }
}

TEST(AdjustWordCase, CancelKeepsTheWordAndRefuses) {
    std::string word = "Paris";
    WhileModal({[&] { ModalWindow<TAdjustWordCaseFrm>()->DlgButtons->Buttons[1]->click(); }});
    // False comes only from a refused dialog; words that need no question return true.
    EXPECT_FALSE(ConfirmWordCapitalization(word, kEnglishUS));
    EXPECT_EQ(word, "Paris");
}

} // namespace
} // namespace vel
