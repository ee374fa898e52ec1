// The Print dialog as a person uses it: what it opens with, the booklet and Collate rules,
// invalid page ranges and copies keeping it open, a printer never set up for two-sided
// printing asking for its settings, and the wizard's pages.

#include "dialogs/gui/PrintDlg.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "ui/gui/DlgButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace vel {
namespace {

// Works on a TPrintForm directly, without running it modally: Open builds the form, Pick and
// PressOk play the user, and two callbacks stand in for the file chooser and the two-sided wizard.
class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Options().Print;
        // Starts from default options, so that choices stored by an earlier dialog do not show.
        // The value 5 leaves bit 2 clear, the bit that the two-sided test finds set after OK.
        Options().Print = TPrintOptions{};
        Options().Print.PrintFlags = 5;
        Options().Print.BookletSize = UnlimitedBookletSize;
        // The envelopes count among the 10 pages, which leaves 8 to print. CaretPage counts from
        // 0, so the dialog calls it page 4.
        setup_.PageCount = 10;
        setup_.EnvelopePages = 2;
        setup_.CaretPage = 3;
        setup_.Printers = {"Office"};
        setup_.DocumentName = "Report.pdf";
    }
    void TearDown() override { Options().Print = saved_; }

    // The callbacks capture the fixture, so a form must not outlive the test that opened it.
    std::unique_ptr<TPrintForm> Open() {
        auto form = std::make_unique<TPrintForm>(setup_);
        form->ChooseFile = [this](std::string& file) {
            file = "/tmp/chosen.pdf";
            ++filesChosen_;
            return true;
        };
        form->EditTwoSided = [this](const std::string& printer, TTwoSidedSettings& s) {
            wizardFor_.push_back(printer);
            // Having no answer stands for a cancelled wizard. The printer is noted before that, so
            // wizardFor_ counts cancelled calls too.
            if (!wizardAnswer_) return false;
            s = *wizardAnswer_;
            return true;
        };
        return form;
    }
    // Qt sends activated when the user picks an entry, not on setCurrentIndex, so it is emitted by
    // hand. A text missing from the list gives index -1, which clears the choice.
    static void Pick(QComboBox* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    }
    // OK as the user presses it: true when the dialog accepted.
    static bool PressOk(TPrintForm& form) {
        // The result is set beforehand and DlgButtonClick takes it back when a check fails, so an
        // mrOK still in place afterwards means that the dialog accepted.
        form.SetModalResult(mrOK);
        form.DlgButtonClick(form.DlgButtons->Buttons[bkOK]);
        return form.ModalResult() == mrOK;
    }

    TPrintOptions saved_;
    TPrintDialogSetup setup_;
    TBoxScope boxes_;
    int filesChosen_ = 0;
    std::vector<std::string> wizardFor_;
    std::optional<TTwoSidedSettings> wizardAnswer_;
};

TEST_F(PrintDialog, OpensWithThePagesAndTheOptions) {
    auto form = Open();
    EXPECT_EQ(form->AllPagesRdBtn->text(), "&All pages (8)");
    EXPECT_EQ(form->CurrentPageRdBtn->text(), "Curr&ent page (4)");
    EXPECT_FALSE(form->SelectionRdBtn->isEnabled());
    EXPECT_EQ(form->CopiesEdt->text(), "1");
    EXPECT_TRUE(form->CollateChkBx->isChecked());
    // The option keeps its tick while disabled; it becomes available once booklets are turned on.
    EXPECT_TRUE(form->CutLinesChkBx->isChecked());
    EXPECT_FALSE(form->CutLinesChkBx->isEnabled());
    EXPECT_EQ(form->BookletSizeCmbBx->currentText(), "Max");
    EXPECT_EQ(form->PagesPerSheetCmbBx->count(), 6);
    EXPECT_EQ(form->PaperCmbBx->count(), 36);
    // OK prints every page but the envelopes to the printer.
    ASSERT_TRUE(PressOk(*form));
    // Ranges count from 0 and include both ends, so 0 to 7 are the 8 pages.
    EXPECT_EQ(form->Result().Choices.Ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 7}}));
    EXPECT_EQ(form->Result().Target.Printer, "Office");
    EXPECT_TRUE(form->Result().Target.File.empty());
}

// Reduced to the printer and the copies (as envelopes print), the dialog shrinks to what is
// left: no empty room where the other groups stood, the buttons right under the copies.
TEST_F(PrintDialog, ReducedItShrinksToItsControls) {
    // Opened for comparison: sizes depend on style and font, so the limits below are set against
    // the height of the full dialog and that of a button, not in fixed pixels.
    auto full = Open();
    full->show();
    auto form = Open();
    form->ReduceToPrinterAndCopies();
    form->show();
    EXPECT_FALSE(form->AllPagesRdBtn->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PagesPerSheetCmbBx->isVisibleTo(form.get()));
    EXPECT_FALSE(form->TwoSidedChkBx->isVisibleTo(form.get()));
    EXPECT_LT(form->height(), full->height() * 2 / 3);
    // The widget around CopiesEdt may be nested, so its corner is mapped to the form's coordinates
    // before it is compared with the form's own area.
    QWidget* copies = form->CopiesEdt->parentWidget();
    const QRect copiesBox(copies->mapTo(form.get(), QPoint(0, 0)), copies->size());
    const QRect okBox = form->DlgButtons->Buttons[bkOK]->geometry();
    EXPECT_TRUE(form->rect().contains(okBox));
    EXPECT_TRUE(form->rect().contains(copiesBox));
    EXPECT_GE(okBox.top(), copiesBox.bottom());
    EXPECT_LT(okBox.top() - copiesBox.bottom(), okBox.height() * 2);
    EXPECT_TRUE(form->rect().contains(
        QRect(form->PrinterCmbBx->mapTo(form.get(), QPoint(0, 0)), form->PrinterCmbBx->size())));
    ASSERT_TRUE(PressOk(*form));
    EXPECT_EQ(form->Result().Target.Printer, "Office");
}

TEST_F(PrintDialog, BookletsOfferTheirPagesPerSheetAndForceTwoSided) {
    auto form = Open();
    // Picks an entry that the booklet list does not start with: turning booklets on swaps the 6
    // entries for 4 others and selects 2 pages.
    Pick(form->PagesPerSheetCmbBx, "6 pages");
    form->BookletsChkBx->click();
    EXPECT_EQ(form->PagesPerSheetCmbBx->count(), 4);
    EXPECT_EQ(form->PagesPerSheetCmbBx->currentText(), "2 pages");
    EXPECT_TRUE(form->TwoSidedChkBx->isChecked());
    EXPECT_FALSE(form->TwoSidedChkBx->isEnabled());
    EXPECT_TRUE(form->CutLinesChkBx->isEnabled());
    // Leaving booklets brings back what was chosen before, 6 pages and one-sided, so both have to
    // be remembered when booklets are turned on.
    form->BookletsChkBx->click();
    EXPECT_EQ(form->PagesPerSheetCmbBx->currentText(), "6 pages");
    EXPECT_FALSE(form->TwoSidedChkBx->isChecked());
    EXPECT_TRUE(form->TwoSidedChkBx->isEnabled());
}

TEST_F(PrintDialog, SeveralPagesPerSheetForceCollateAndRememberIt) {
    auto form = Open();
    // Unticked first, so that both the forced tick and the return to the user's own choice can be
    // seen.
    form->CollateChkBx->setChecked(false);
    Pick(form->PagesPerSheetCmbBx, "2 pages");
    EXPECT_TRUE(form->CollateChkBx->isChecked());
    EXPECT_FALSE(form->CollateChkBx->isEnabled());
    Pick(form->PagesPerSheetCmbBx, "1 page");
    EXPECT_FALSE(form->CollateChkBx->isChecked());
    EXPECT_TRUE(form->CollateChkBx->isEnabled());
    // 2, then 4, then 1: the second choice remembered the forced state.
    Pick(form->PagesPerSheetCmbBx, "2 pages");
    Pick(form->PagesPerSheetCmbBx, "4 pages");
    Pick(form->PagesPerSheetCmbBx, "1 page");
    EXPECT_TRUE(form->CollateChkBx->isChecked());
}

TEST_F(PrintDialog, InvalidRangesAndCopiesKeepItOpen) {
    auto form = Open();
    // The page texts are a range running backwards, an empty piece between commas and a page past
    // the last; the copies are 0, 1000 and no number at all. The other field is valid in each
    // case, so the message shows which check refused.
    const struct {
        const char* pages;
        const char* copies;
        const char* message;
    } cases[] = {
        {"3-2", "1", PageRangeInvalidMessage}, {"1,,3", "1", PageRangeInvalidMessage},
        {"11", "1", PageRangeInvalidMessage},  {"1-3", "0", CopiesRangeMessage},
        {"1-3", "1000", CopiesRangeMessage},   {"1-3", "x", CopiesRangeMessage},
    };
    for (const auto& c : cases) {
        form->PagesEdt->setText(c.pages);
        form->PagesRdBtn->setChecked(true);
        form->CopiesEdt->setText(c.copies);
        EXPECT_FALSE(PressOk(*form)) << c.pages << " " << c.copies;
        EXPECT_EQ(boxes_.LastText(), c.message);
    }
    // Blanks and a comma at the end are let through, unlike the empty piece in the middle. Counted
    // from 0, 1-3 becomes {0, 2} and 5 becomes {4, 4}. PagesRdBtn is still on from the loop.
    form->PagesEdt->setText(" 1 - 3 ,5,");
    form->CopiesEdt->setText("2");
    ASSERT_TRUE(PressOk(*form));
    EXPECT_EQ(form->Result().Choices.Ranges,
              (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {4, 4}}));
    EXPECT_EQ(form->Result().Choices.Copies, 2);
}

TEST_F(PrintDialog, TwoSidedOnAnUnknownPrinterRunsTheWizardFirst) {
    auto form = Open();
    form->TwoSidedChkBx->click();
    EXPECT_EQ(form->PagesPerSheetLbl->text(), "Pages per s&heet side:");
    // Cancelling the wizard keeps the dialog open.
    EXPECT_FALSE(PressOk(*form));
    EXPECT_NE(boxes_.LastText().find("not been defined for \"Office\""), std::string::npos);
    EXPECT_EQ(wizardFor_, (std::vector<std::string>{"Office"}));
    // The dialog is still open, so the same form goes through on the second OK once the wizard
    // returns settings.
    wizardAnswer_ = TTwoSidedSettings{0, 0, 3};
    ASSERT_TRUE(PressOk(*form));
    EXPECT_EQ(form->Result().Choices.Printer, (TTwoSidedSettings{0, 0, 3}));
    // An entry holds the printer's name, two bars and the three settings as digits. The next
    // dialog reads it from the options and so has no need to ask.
    EXPECT_EQ(Options().Print.PrnDuplexInfoEx, "Office||003");
    EXPECT_TRUE(Options().Print.PrintFlags & 2);
    // Known now: no question the next time.
    auto again = Open();
    again->TwoSidedChkBx->setChecked(true);
    ASSERT_TRUE(PressOk(*again));
    // The two calls are the cancelled one and the answered one; the OK in the new dialog added
    // none.
    EXPECT_EQ(wizardFor_.size(), 2u);
}

TEST_F(PrintDialog, WithoutPrintersItPrintsToAFile) {
    // Has to come before Open, which builds the form from this setup.
    setup_.Printers.clear();
    auto form = Open();
    EXPECT_TRUE(form->PrintToFileChkBx->isChecked());
    EXPECT_FALSE(form->PrintToFileChkBx->isEnabled());
    ASSERT_TRUE(PressOk(*form));
    // With printing to a file forced on, OK asks for the name once and leaves the printer empty.
    EXPECT_EQ(filesChosen_, 1);
    EXPECT_EQ(form->Result().Target.File, "/tmp/chosen.pdf");
    EXPECT_TRUE(form->Result().Target.Printer.empty());
}

TEST_F(PrintDialog, TheWizardWalksItsPages) {
    // The first page decides the route: choice 0 leads through pages 1 and 2, choice 1 straight to
    // page 3.
    TTwoSidePrnOptFrm wizard("Office", {});
    EXPECT_EQ(wizard.windowTitle(), "Two-sided Printing Options for \"Office\"");
    EXPECT_TRUE(wizard.Choices[0][0]->isChecked());
    EXPECT_FALSE(wizard.BackBtn->isEnabled());
    wizard.Next();
    EXPECT_EQ(wizard.Pages->currentIndex(), 1);
    wizard.Choices[1][0]->click(); // prints on the front side
    wizard.Next();
    EXPECT_EQ(wizard.Pages->currentIndex(), 2);
    // Page 2 ends its route, so Next reads OK there. The test does not press it but goes back to
    // page 0 to take the other route.
    EXPECT_EQ(wizard.NextBtn->text(), "OK");
    wizard.Choices[2][0]->click(); // face up
    wizard.Back();
    EXPECT_EQ(wizard.Pages->currentIndex(), 1);
    wizard.Back();
    wizard.Choices[0][1]->click(); // a duplex printer goes to the binding
    wizard.Next();
    EXPECT_EQ(wizard.Pages->currentIndex(), 3);
    // Page 3 ends this route: Next sets mrOK there instead of moving on.
    wizard.Choices[3][1]->click();
    wizard.Next();
    EXPECT_EQ(wizard.ModalResult(), mrOK);
    EXPECT_EQ(wizard.Settings, (TTwoSidedSettings{1, 1, 3}));
}

} // namespace
} // namespace vel
