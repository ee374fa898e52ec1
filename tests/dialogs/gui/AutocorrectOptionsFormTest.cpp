// The AutoCorrect options dialog on the offscreen platform: pairs added and replaced in the
// rule set, pair-list files loaded with and without a byte order mark, and Cancel giving
// back the rule set and the switches as they were.

#include "dialogs/gui/AutocorrectOptionsForm.h"

#include "core/Settings.h"
#include "language/AutocorrectRules.h"
#include "platform/system/Files.h"
#include "tests/dialogs/gui/DialogGuiTools.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace vel {
namespace {

class AutocorrectOptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSwitches = Options().AutocorrectFlags;
        Options().AutocorrectFlags = 0x1BFF;
        rules.Replacements.clear();
        rules.SetReplacement("teh", "the");
        rules.SetReplacement("adn", "and");
        folder = std::string(VELMORAN_TEST_OUTPUT) + "/autocorrect-options/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { Options().AutocorrectFlags = savedSwitches; }
    std::u16string ValueOf(std::string_view key) const {
        const int32_t at = rules.FindReplacement(key);
        return at < 0 ? u"<none>" : rules.GetPair(static_cast<size_t>(at)).WideValue;
    }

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
    form.WithEdit->setText(QString::fromUtf16(u"receive \u2192"));
    EXPECT_TRUE(form.AddBtn->isEnabled());
    EXPECT_FALSE(form.ReplaceBtn->isEnabled());
    form.AddBtn->click();
    EXPECT_EQ(ValueOf("recieve"), u"receive \u2192");
    EXPECT_EQ(form.PairList->count(), 3);
    // The same key with another value: Replace, not Add.
    form.ReplaceEdit->setText("teh");
    form.WithEdit->setText("THE");
    EXPECT_FALSE(form.AddBtn->isEnabled());
    ASSERT_TRUE(form.ReplaceBtn->isEnabled());
    form.ReplaceBtn->click();
    EXPECT_EQ(ValueOf("teh"), u"THE");
    EXPECT_TRUE(std::is_sorted(rules.Replacements.begin(), rules.Replacements.end()));
    form.PairList->setCurrentRow(0);
    form.DeleteBtn->click();
    EXPECT_EQ(rules.Replacements.size(), 2u);
}

TEST_F(AutocorrectOptionsFormTest, LoadsPairFilesWithAndWithoutAByteOrderMark) {
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bom.size());
        const std::string file = folder + "pairs" + std::to_string(bom.size()) + ".txt";
        WriteFileAtomic(file, bom + "abotu\tabout\r\nno pair here\r\nalot\ta lot");
        TAutocorrectOptionsForm form(nullptr, rules, "English");
        boxes.Boxes.Asked.clear();
        ASSERT_TRUE(form.LoadFrom(file));
        EXPECT_EQ(rules.Replacements.size(), 2u);
        EXPECT_EQ(ValueOf("abotu"), u"about");
        EXPECT_EQ(ValueOf("teh"), u"<none>") << "the file replaces the list";
        EXPECT_NE(boxes.LastText().find("1 line(s)"), std::string::npos) << boxes.LastText();
        form.reject();
        EXPECT_EQ(ValueOf("teh"), u"the");
    }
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
    EXPECT_EQ(rules.Quotes, qsFrench);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF) << "the switches wait for OK";
    form.CancelBtn->click();
    EXPECT_EQ(rules.Replacements, before);
    EXPECT_EQ(rules.Quotes, qsEnglish);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF);
}

TEST_F(AutocorrectOptionsFormTest, OkAppliesTheSwitchesAndAsksAboutAnUnaddedPair) {
    TAutocorrectOptionsForm form(nullptr, rules, "English");
    form.SwitchBoxes[2]->setChecked(false); // "Capitalize first letter of sentences"
    form.ReplaceEdit->setText("pending");
    boxes.Boxes.Answers = {mrNo};
    form.OkBtn->click();
    EXPECT_NE(boxes.LastText().find("without adding \"pending\""), std::string::npos);
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF) << "No keeps the dialog open";
    form.ReplaceEdit->clear();
    form.OkBtn->click();
    EXPECT_EQ(Options().AutocorrectFlags, 0x1BFF & ~0x0004);
}

} // namespace
} // namespace vel
