// The Paragraph Format dialog in points, so that boxes show twips / 20.

#include "dialogs/gui/ParFrmt.h"

#include "DialogGuiTools.h"
#include "core/Units.h"
#include "dialogs/gui/FontFrmt.h"
#include "engine/model/FormatBrush.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace vel {
namespace {

class ParagraphFormatDialog : public ::testing::Test {
protected:
    void SetUp() override {
        unit_ = MeasurementUnit();
        SetMeasurementUnit(muPoint);
        // The words are zeroed first, then a plain paragraph is set up: 240 with the multiple word
        // at 1 is one line, as typing 1 under Multiple confirms further down.
        format.W.fill(0);
        format[paLineSpacing] = 240;
        format[paLineSpacingMultiple] = 1;
        format[paOutlineLevel] = 9;
        format[paTabs] = -1;
        setup[psWidth] = 12240;
        setup[psHeight] = 15840;
        // 9360 twips are 468 pt, the bound that the range message quotes for an indent.
        setup[psTextWidth] = 9360;
    }
    void TearDown() override { SetMeasurementUnit(unit_); }
    TParFormat format;
    TPageSetup setup;

private:
    int32_t unit_ = 0;
};

// With an outdent the Left box shows where the first line starts: 1440 - 720 = 720 twips, 36 pt.
// Typing there moves that edge and keeps the outdent, so 45 pt (900 twips) is stored as 900 + 720
// = 1620.
TEST_F(ParagraphFormatDialog, AnOutdentShowsItsFirstLineAsLeft) {
    format[paLeftIndent] = 1440;
    format[paFirstIndent] = -720;
    TParFormatForm form(format, setup, 0, 0);
    EXPECT_EQ(form.LIUpDnEdt->text(), "36 pt");
    EXPECT_EQ(form.FICmbBx->currentText(), "Outdent");
    EXPECT_EQ(form.FIUpDnEdt->text(), "36 pt");
    form.LIUpDnEdt->setText("45");
    EXPECT_EQ(form.Format[paLeftIndent], 1620);

    // Changing the kind of first line keeps the Left box still and works out the stored indent
    // anew: 900 without an outdent, and further down 900 + 360 = 1260 once an outdent of 18 pt is
    // chosen.
    form.FICmbBx->setCurrentIndex(0); // (none): the shown Left stays
    EXPECT_EQ(form.Format[paFirstIndent], 0);
    EXPECT_EQ(form.Format[paLeftIndent], 900);
    EXPECT_EQ(form.LIUpDnEdt->text(), "45");

    form.FICmbBx->setCurrentIndex(1); // Indent with an empty box: half an inch
    EXPECT_EQ(form.Format[paFirstIndent], 720);
    form.FIUpDnEdt->setText("18");
    EXPECT_EQ(form.Format[paFirstIndent], 360);
    form.FICmbBx->setCurrentIndex(2);
    EXPECT_EQ(form.Format[paFirstIndent], -360);
    EXPECT_EQ(form.Format[paLeftIndent], 1260);
    EXPECT_EQ(form.LIUpDnEdt->text(), "45");
}

TEST_F(ParagraphFormatDialog, AutomaticSpacing) {
    TParFormatForm form(format, setup, 0, 0);
    // A hundred steps down from 0 stop at Auto instead of running on into negative lengths.
    form.SpaceBeforeUpDnEdt->Step(-100);
    EXPECT_EQ(form.SpaceBeforeUpDnEdt->text(), "Auto");
    EXPECT_EQ(form.Format[paSpaceBefore], kAutoSpacing);
    form.SpaceAfterUpDnEdt->setText("auto");
    EXPECT_EQ(form.Format[paSpaceAfter], kAutoSpacing);
    form.SpaceAfterUpDnEdt->setText("-0.5");
    EXPECT_EQ(form.Format[paSpaceAfter], kAutoSpacing) << "-10 twips is automatic";
    form.SpaceAfterUpDnEdt->setText("6");
    EXPECT_EQ(form.Format[paSpaceAfter], 120);
}

TEST_F(ParagraphFormatDialog, LineSpacingChoices) {
    // 276 / 240 = 1.15 lines.
    format[paLineSpacing] = 276;
    TParFormatForm form(format, setup, 0, 0);
    EXPECT_EQ(form.LineSpacingCmbBx->currentText(), "Multiple");
    EXPECT_EQ(form.LineSpacingValUpDnEdt->text(), "1.15");
    // Moves away first, so that picking Multiple is a change again and sets its starting value, 3
    // * 240 = 720.
    form.LineSpacingCmbBx->setCurrentIndex(0);
    form.LineSpacingCmbBx->setCurrentIndex(5); // Multiple: three lines
    EXPECT_EQ(form.Format[paLineSpacing], 720);
    form.LineSpacingValUpDnEdt->setText("1");
    EXPECT_EQ(form.Format[paLineSpacing], 240);
    EXPECT_EQ(form.LineSpacingCmbBx->currentText(), "Multiple") << "not switched to Single";

    // The sign tells the two fixed kinds apart: 12 pt is stored as -240 for Exactly and as 240 for
    // At least.
    form.LineSpacingCmbBx->setCurrentIndex(4); // Exactly 12 pt
    EXPECT_EQ(form.Format[paLineSpacing], -240);
    EXPECT_EQ(form.Format[paLineSpacingMultiple], 0);
    EXPECT_EQ(form.LineSpacingValUpDnEdt->text(), "12 pt");
    form.LineSpacingCmbBx->setCurrentIndex(3); // At least
    EXPECT_EQ(form.Format[paLineSpacing], 240);
}

TEST_F(ParagraphFormatDialog, FixedOutlineLevelAndPasteKeepTheirWords) {
    format[paOutlineLevel] = 2;
    format[paStyle] = 3;
    TParFormat copied = format;
    copied[paLeftIndent] = 500;
    copied[paOutlineLevel] = 9;
    copied[paStyle] = 7;
    FormatBrushState().ParFormat = copied;
    FormatBrushState().Copied.Paragraph = true;
    // With the outline level fixed, its box is disabled and Paste must not get round that: the
    // indent of 500 comes over, while level 2 and style 3 stay.
    TParFormatForm form(format, setup, kParModeOutlineFixed, 0);
    EXPECT_FALSE(form.OutlineLvlCmbBx->isEnabled());
    form.PasteBtn->click();
    EXPECT_EQ(form.Format[paLeftIndent], 500);
    EXPECT_EQ(form.Format[paStyle], 3);
    EXPECT_EQ(form.Format[paOutlineLevel], 2);
    // The brush state is shared by the process; the flag is cleared so that later tests do not
    // start with a copied paragraph.
    FormatBrushState().Copied.Paragraph = false;
}

// A mixed value is stored as kUndefinedWord. The clicks lead from grey to off, on and grey again,
// unlike Qt's own three-state cycle, where on follows grey. The third click thus gives the user
// the mixed state back.
TEST_F(ParagraphFormatDialog, MixedBreaksCycleThroughGrey) {
    format[paKeepWithNext] = kUndefinedWord;
    TParFormatForm form(format, setup, 0, 0);
    EXPECT_EQ(form.KeepWithNextChkBx->checkState(), Qt::PartiallyChecked);
    form.KeepWithNextChkBx->click();
    EXPECT_EQ(form.Format[paKeepWithNext], 0);
    form.KeepWithNextChkBx->click();
    EXPECT_EQ(form.Format[paKeepWithNext], 1);
    form.KeepWithNextChkBx->click();
    EXPECT_EQ(form.Format[paKeepWithNext], kUndefinedWord) << "back to mixed";
}

TEST_F(ParagraphFormatDialog, OutOfRangeValuesOpenAndOkReportsThem) {
    // 20000 twips are 1000 pt, past the limit of 468 pt. The dialog shows the value as it is and
    // refuses it when OK is pressed, so the second step still finds the form and has to cancel.
    format[paRightIndent] = 20000; // beyond the text width
    TBoxScope boxes;
    WhileModal({[] {
                    auto* form = ModalWindow<TParFormatForm>();
                    EXPECT_EQ(form->RIUpDnEdt->text(), "1000 pt");
                    form->DlgButtons->Buttons[bkOK]->click();
                },
                [] {
                    auto* form = ModalWindow<TParFormatForm>();
                    ASSERT_TRUE(form);
                    form->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(EditParagraphFormat(format, setup, 0));
    EXPECT_EQ(boxes.LastText(), "The number must be between -468 pt and 468 pt.");
}

TEST_F(ParagraphFormatDialog, ADamagedTextWidthStillAllowsOk) {
    // Taken as a limit, a text width of 3 twips would refuse the indent of 720 twips and OK could
    // not close the dialog. The indent has to come back unchanged.
    setup[psTextWidth] = 3;
    format[paLeftIndent] = 720;
    WhileModal({[] { ModalWindow<TParFormatForm>()->DlgButtons->Buttons[bkOK]->click(); }});
    EXPECT_TRUE(EditParagraphFormat(format, setup, 0));
    EXPECT_EQ(format[paLeftIndent], 720);
}

} // namespace
} // namespace vel
