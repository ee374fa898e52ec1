// The AutoCorrect options dialog on the offscreen platform: pairs added and replaced in the
// rule set, pair-list files loaded with and without a byte order mark, and Cancel giving
// back the rule set and the switches as they were.

#include "dialogs/gui/AutocorrectOptionsForm.h"

#include "dialogs/gui/AutocorrectRulesForm.h"
#include "ui/gui/ControlsW.h"
#include "ui/gui/DlgButtons.h"
#include "ui/gui/StrLstEdit.h"

#include "core/Settings.h"
#include "language/AutocorrectRules.h"
#include "platform/system/Files.h"
#include "tests/dialogs/gui/DialogGuiTools.h"
#include "tests/platform/FileSizeLimit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace vel {
namespace {

// The fixture object is built anew for each test, so the rule set, the recorded boxes and the
// folder start fresh. The switches live in the program-wide Options(), which outlasts the object;
// that is why they alone are saved in SetUp and put back in TearDown.
class AutocorrectOptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSwitches = Options().AutocorrectFlags;
        // A known switch word with bits 0x0001 and 0x0004 set, so that unchecking a box in the
        // tests below is a real change and the result can be compared with an exact number.
        Options().AutocorrectFlags = 0x1BFF;
        // Emptied first so that the counts checked later come from the two pairs below and not
        // from whatever the constructor put in.
        rules.Replacements.clear();
        rules.SetReplacement("teh", "the");
        rules.SetReplacement("adn", "and");
        // The test's own name makes the folder private to it. It is wiped before use because files
        // from an earlier run would upset the test that counts the entries of the folder.
        folder = std::string(VELMORAN_TEST_OUTPUT) + "/autocorrect-options/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { Options().AutocorrectFlags = savedSwitches; }
    // Looks the key up in the rule set itself, not in the dialog's list. A negative index means
    // the key is absent and gives the marker text, so a missing pair shows up as a plain mismatch;
    // the cast to size_t is reached only for an index of zero or more.
    std::u16string ValueOf(std::string_view key) const {
        const int32_t at = rules.FindReplacement(key);
        return at < 0 ? u"<none>" : rules.GetPair(static_cast<size_t>(at)).WideValue;
    }

    // Records the message boxes that the dialog raises and hands out the answers queued for them,
    // so no box waits for a user.
    TBoxScope boxes;
    TAutocorrectLangOptions rules{0x409};
    uint16_t savedSwitches = 0;
    std::string folder;
};

TEST_F(AutocorrectOptionsFormTest, AddReplaceAndDeletePairs) {
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    EXPECT_EQ(form.windowTitle(), "AutoCorrect Options: English");
    EXPECT_EQ(form.PairList->count(), 2);
    form.ReplaceEdit->setText("recieve");
    // The arrow lies outside Latin-1, so the comparison with WideValue also shows that the text
    // gets through the edit and the rule set without loss.
    form.WithEdit->setText(QString::fromUtf16(u"receive \u2192"));
    EXPECT_TRUE(form.AddBtn->isEnabled());
    EXPECT_FALSE(form.ReplaceBtn->isEnabled());
    form.AddBtn->click();
    EXPECT_EQ(ValueOf("recieve"), u"receive \u2192");
    EXPECT_EQ(form.PairList->count(), 3);
    // The same key with another value: Replace, not Add.
    form.ReplaceEdit->setText("teh");
    // "THE" differs from the stored "the" in case alone, so Replace being enabled also shows that
    // values are compared with case.
    form.WithEdit->setText("THE");
    EXPECT_FALSE(form.AddBtn->isEnabled());
    ASSERT_TRUE(form.ReplaceBtn->isEnabled());
    form.ReplaceBtn->click();
    EXPECT_EQ(ValueOf("teh"), u"THE");
    // The rule set has to stay in ascending order after an addition and a replacement made through
    // the dialog; the comparison is of the stored strings as a whole.
    EXPECT_TRUE(std::is_sorted(rules.Replacements.begin(), rules.Replacements.end()));
    // Delete works on the current row, so a row has to be selected first. Two pairs plus the added
    // one, less this one, leave two.
    form.PairList->setCurrentRow(0);
    form.DeleteBtn->click();
    EXPECT_EQ(rules.Replacements.size(), 2u);
}

TEST_F(AutocorrectOptionsFormTest, LoadsPairFilesWithAndWithoutAByteOrderMark) {
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bom.size());
        const std::string file = folder + "pairs" + std::to_string(bom.size()) + ".txt";
        // Three kinds of line in one file: a normal pair, a line without a tab, which is skipped
        // and counted in the message, and a last pair whose value holds a space and which has no
        // line end. Two pairs must come out of it.
        WriteFileAtomic(file, bom + "abotu\tabout\r\nno pair here\r\nalot\ta lot");
        TAutocorrectOptionsForm form(nullptr, rules, "English");
        // Emptied so that the message read below belongs to this load and not to the one in the
        // previous turn.
        boxes.Boxes.Asked.clear();
        ASSERT_TRUE(form.LoadFrom(file));
        EXPECT_EQ(rules.Replacements.size(), 2u);
        EXPECT_EQ(ValueOf("abotu"), u"about");
        EXPECT_EQ(ValueOf("teh"), u"<none>") << "the file replaces the list";
        EXPECT_NE(boxes.LastText().find("1 line(s)"), std::string::npos) << boxes.LastText();
        // Rejecting the form brings the two original pairs back, which the next turn of the loop
        // needs as its starting point.
        form.reject();
        EXPECT_EQ(ValueOf("teh"), u"the");
    }
}

// Save To File writes the pairs; where the disk is full (a file-size limit here) it says so
// and the file that was there stays whole.
TEST_F(AutocorrectOptionsFormTest, SaveToFileKeepsTheOldFileWhenTheDiskIsFull) {
    const std::string file = folder + "pairs.txt";
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    // The first save, made without a limit, leaves the file that the failing save must not damage.
    // Its text is kept in memory for a comparison byte for byte.
    ASSERT_TRUE(form.SaveTo(file));
    const std::string saved = ReadWholeFile(file);
    EXPECT_NE(saved.find("teh\tthe"), std::string::npos) << saved;
    // Makes the output too large for the limit: a line has at least 29 characters ("key0", a tab
    // and 24 of value), so a thousand of them take over 29,000 bytes against the 4096 allowed.
    for (int i = 0; i < 1000; ++i)
        rules.SetReplacement("key" + std::to_string(i),
                             "a longer value of pair " + std::to_string(i));
    // The outcome travels back as one number in which each failed check has its own bit. A result
    // of 5, for instance, would mean that SaveTo reported success (1) and that the message was
    // wrong (4).
    const auto saveOnAFullDisk = [&] {
        int code = 0;
        if (form.SaveTo(file)) code |= 1;
        if (ReadWholeFile(file) != saved) code |= 2;
        if (boxes.LastText() != "The file \"" + file + "\" cannot be written.") code |= 4;
        // Counts the entries of the folder. Exactly one, the old file, may be there, so a
        // half-written temporary file left beside it sets this bit.
        if (std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()) != 1)
            code |= 8;
        return code;
    };
    EXPECT_EQ(test::WithFileSizeLimit(4096, saveOnAFullDisk), 0);
}

TEST_F(AutocorrectOptionsFormTest, CancelGivesBackTheRulesAndTheSwitches) {
    const std::vector<std::string> before = rules.Replacements;
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    form.SwitchBoxes[0]->setChecked(false); // "Autocorrect as you type"
    form.QuoteStyles[1]->setChecked(true);
    form.ReplaceEdit->setText("x1");
    form.WithEdit->setText("y1");
    form.AddBtn->click();
    form.PairList->setCurrentRow(0);
    form.DeleteBtn->click();
    // The quote style reaches the rule set on the click itself, unlike the switches. Cancel
    // therefore has to undo the one and merely drop the other.
    EXPECT_EQ(rules.Quotes, qsFrench);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF) << "the switches wait for OK";
    form.CancelBtn->click();
    // One pair added and one deleted leave the count at two as before, so the whole contents are
    // compared and not the size.
    EXPECT_EQ(rules.Replacements, before);
    EXPECT_EQ(rules.Quotes, qsEnglish);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF);
}

// The string-list editor open now: the item typed and added, then OK.
void AddToOpenList(const char* item) {
    // Meant to run as a WhileModal step, when the click that opened the editor is still waiting
    // inside the editor's own loop.
    auto* list = ModalWindow<TStrLstEditForm>();
    ASSERT_TRUE(list);
    list->StrEdt->setText(item);
    // A disabled button ignores click(), so an item the editor refuses would otherwise show up
    // only later, as a wrong count.
    ASSERT_TRUE(list->AddBtn->isEnabled()) << item;
    list->AddBtn->click();
    list->DlgButtons->Buttons[bkOK]->click();
}

TEST_F(AutocorrectOptionsFormTest, CancelAfterTheSubDialogsGivesBackEverything) {
    rules.CapSentExceptions = {"approx."};
    rules.OtherExceptions = {"iPhone"};
    rules.OrdinalsEditable = true;
    // Taken after the lists above are set, so it is the state that Cancel must return to. The file
    // extensions belong to Options() and not to the rule set, hence the separate copy.
    const TAutocorrectLangOptions before = rules;
    const std::vector<std::string> extensions = Options().FileExts;
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    // The step is queued before the click because the click does not return until the sub-dialog
    // has closed. The same order holds for the four pairs of calls that follow.
    WhileModal({[] { AddToOpenList("etc."); }});
    form.ExceptionsBtn->click();
    WhileModal({[] { AddToOpenList("macOS"); }});
    form.OtherExBtn->click();
    WhileModal({[] { AddToOpenList("12zz"); }});
    form.OrdinalsBtn->click();
    WhileModal({[] { AddToOpenList("velx"); }});
    form.FileExtBtn->click();
    WhileModal({[] {
        auto* smart = ModalWindow<TAutocorrectRulesForm>();
        ASSERT_TRUE(smart);
        smart->BeforeEdit->clear();
        // Toggled, not set, so that TwoSentSpcs changes whatever value it started with.
        smart->DoubleSpaceBox->toggle();
        smart->OkBtn->click();
    }});
    form.RulesBtn->click();
    // Each sub-dialog's OK reached the rule set (or the options) at once.
    EXPECT_EQ(rules.CapSentExceptions.size(), 2u);
    EXPECT_EQ(rules.OtherExceptions.size(), 2u);
    EXPECT_EQ(rules.Ordinals.size(), before.Ordinals.size() + 1);
    EXPECT_EQ(Options().FileExts.size(), extensions.size() + 1);
    EXPECT_NE(rules.SepR, before.SepR);
    EXPECT_NE(rules.TwoSentSpcs, before.TwoSentSpcs);
    form.CancelBtn->click();
    EXPECT_EQ(rules.CapSentExceptions, before.CapSentExceptions);
    EXPECT_EQ(rules.OtherExceptions, before.OtherExceptions);
    EXPECT_EQ(rules.Ordinals, before.Ordinals);
    EXPECT_EQ(rules.SepR, before.SepR);
    EXPECT_EQ(rules.TwoSentSpcs, before.TwoSentSpcs);
    EXPECT_EQ(Options().FileExts, extensions);
}

TEST_F(AutocorrectOptionsFormTest, ListEditorsRefuseEntriesThatAreNoExceptionsOrExtensions) {
    rules.CapSentExceptions.clear();
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    std::vector<std::pair<std::string, bool>> offered;
    // Builds a modal step that types the entries one after another and notes whether Add is
    // offered. The entries are captured by copy because the step runs after this function has
    // returned; the results go by reference into one list shared by both editors.
    auto tryEntries = [&offered](std::vector<const char*> entries) {
        return [&offered, entries] {
            auto* list = ModalWindow<TStrLstEditForm>();
            ASSERT_TRUE(list);
            for (const char* entry : entries) {
                list->StrEdt->setText(entry);
                offered.emplace_back(entry, list->AddBtn->isEnabled());
            }
            list->DlgButtons->Buttons[bkCancel]->click();
        };
    };
    WhileModal({tryEntries({"approx.", "e.g.", "x", "a,b.", "etc"})});
    form.ExceptionsBtn->click();
    WhileModal({tryEntries({"velx", ".velx"})});
    form.FileExtBtn->click();
    // An exception needs its closing period, which "x" and "etc" lack, and "a,b." fails although
    // it has one. An extension is entered without its leading dot. The order is that of the two
    // runs, as the vectors are compared element by element.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"approx.", true}, {"e.g.", true}, {"x", false},    {"a,b.", false},
        {"etc", false},    {"velx", true}, {".velx", false}};
    EXPECT_EQ(offered, expected);
    EXPECT_TRUE(rules.CapSentExceptions.empty()) << "Cancel of the list keeps it";
}

TEST_F(AutocorrectOptionsFormTest, SmartSpaceRulesListTheSignsThatTakeASpace) {
    // In both masks true means that the sign takes no space. With all others true, the two cleared
    // entries are what BeforeEdit lists, and AfterEdit has nothing to show.
    rules.SepR.fill(true);
    rules.SepR['!'] = rules.SepR['?'] = false; // a space before "!" and "?"
    rules.SepL.fill(true);
    TAutocorrectRulesForm smart(nullptr, rules);
    EXPECT_EQ(smart.BeforeEdit->text(), "! ?");
    EXPECT_EQ(smart.AfterEdit->text(), "");
    // A sign typed twice counts once; one removed no longer takes a space; the others of the
    // mask take none.
    smart.BeforeEdit->setText("! ! ;");
    smart.AfterEdit->setText(QString::fromUtf16(u"\u00AB"));
    smart.NonBreakingBox->setChecked(false);
    // The edits are applied to a copy, so the rule set still has its first masks when Cancel is
    // tested at the end.
    TAutocorrectLangOptions edited = rules;
    smart.ApplyTo(edited);
    EXPECT_FALSE(edited.SepR['!']);
    EXPECT_FALSE(edited.SepR[';']);
    EXPECT_TRUE(edited.SepR['?']);
    // The masks are indexed by character code: U+00AB, typed above, clears entry 0xAB.
    EXPECT_FALSE(edited.SepL[0xAB]);
    EXPECT_TRUE(edited.SepL['(']);
    EXPECT_FALSE(edited.NonbrSpcs);
    // A sign picked from the character map joins the edit once.
    int32_t at = -1;
    // The third argument receives the sign's index in the returned text, whether it was added or
    // already there: the new ';' stands at 4 in "! ? ;", while the '?' is found at 2 and the text
    // stays as it was.
    EXPECT_EQ(AddSmartSpaceSign(u"! ?", u';', at), u"! ? ;");
    EXPECT_EQ(at, 4);
    EXPECT_EQ(AddSmartSpaceSign(u"! ?", u'?', at), u"! ?");
    EXPECT_EQ(at, 2);
    EXPECT_EQ(AddSmartSpaceSign(u"", u'!', at), u"!");
    EXPECT_EQ(at, 0);
    // Cancel changes nothing.
    WhileModal({[] { ModalWindow<TAutocorrectRulesForm>()->CancelBtn->click(); }});
    EXPECT_FALSE(EditSmartSpaceRules(nullptr, rules));
    EXPECT_TRUE(rules.SepR['('] && !rules.SepR['!']);
}

TEST_F(AutocorrectOptionsFormTest, MoreOptionsSetsTheListedBitsOnly) {
    TAutocorrectLangOptions french(0x40C);
    ASSERT_GE(french.LanguageOptionsEntry, 0);
    french.Flags = 0x7FFFFFFD; // "Separate thousands with spaces" off
    TAutocorrectOptionsForm form(nullptr, french, "French");
    EXPECT_FALSE(form.MoreOptBtn->isHidden());
    WhileModal({[] {
        auto* flags = ModalWindow<TLangSpecificFlagsForm>();
        ASSERT_TRUE(flags);
        ASSERT_EQ(flags->FlagList->count(), 3);
        EXPECT_EQ(flags->windowTitle(), "AutoCorrect - Additional Options");
        EXPECT_EQ(flags->FlagList->item(1)->checkState(), Qt::Unchecked);
        // Item n of the list stands for bit n of Flags. Clearing bit 0 and setting bit 1 turns the
        // last hex digit from D (1101) into E (1110), which gives the 0x7FFFFFFE expected after
        // the click.
        flags->FlagList->item(0)->setCheckState(Qt::Unchecked);
        flags->FlagList->item(1)->setCheckState(Qt::Checked);
        flags->OkBtn->click();
    }});
    form.MoreOptBtn->click();
    EXPECT_EQ(french.Flags, 0x7FFFFFFEu) << "bits beyond the three listed are kept";
    form.CancelBtn->click();
    EXPECT_EQ(french.Flags, 0x7FFFFFFDu);
    TAutocorrectOptionsForm english(nullptr, rules, "English");
    EXPECT_TRUE(english.MoreOptBtn->isHidden()) << "English has no options of its own";
}

TEST_F(AutocorrectOptionsFormTest, OkAppliesTheSwitchesAndAsksAboutAnUnaddedPair) {
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    // Box 2 stands for bit 2, value 0x0004, so 0x1BFF must become 0x1BFB once OK goes through.
    form.SwitchBoxes[2]->setChecked(false); // "Capitalize first letter of sentences"
    form.ReplaceEdit->setText("pending");
    boxes.Boxes.Answers = {mrNo};
    form.OkBtn->click();
    EXPECT_NE(boxes.LastText().find("without adding \"pending\""), std::string::npos);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF) << "No keeps the dialog open";
    ASSERT_FALSE(boxes.Boxes.Asked.empty());
    EXPECT_EQ(boxes.Boxes.Asked.back().OptionalIndex, 42) << "an optional message";
    // With the Replace edit empty no pair is pending, so the second OK has nothing to ask and
    // writes the switches.
    form.ReplaceEdit->clear();
    form.OkBtn->click();
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF & ~0x0004);
}

TEST_F(AutocorrectOptionsFormTest, TheUnaddedPairQuestionCanBeSilenced) {
    const std::string savedAnswers = Options().Internal.OptMsgs;
    // "Don't ask again" with Yes: OK closes with nothing asked; with No it stays open.
    for (const uint8_t answer : {uint8_t(mbYes), uint8_t(mbNo)}) {
        SCOPED_TRACE(answer);
        Options().Internal.OptMsgs.assign(54, '\0');
        // The stored reply sits at the message's own number, 42, the same as its OptionalIndex:
        // the answer's button value with bit 0x80 added. The string is first given 54 characters
        // so that this index exists.
        Options().Internal.OptMsgs[42] = static_cast<char>(answer | 0x80);
        boxes.Boxes.Asked.clear();
        TAutocorrectOptionsForm form(nullptr, rules, "English");
        // Shown without a modal loop, so the test keeps control after the click and can ask
        // whether the form is still visible.
        form.show();
        form.ReplaceEdit->setText("pending");
        form.OkBtn->click();
        EXPECT_TRUE(boxes.Boxes.Asked.empty());
        EXPECT_EQ(form.isVisible(), answer == mbNo);
        // A QDialog that has not finished also reports Rejected, so in the No case this line alone
        // would not prove that the dialog stayed open; the visibility check above does.
        EXPECT_EQ(form.result(), answer == mbYes ? QDialog::Accepted : QDialog::Rejected);
        if (form.isVisible()) form.reject();
    }
    Options().Internal.OptMsgs = savedAnswers;
}

} // namespace
} // namespace vel
