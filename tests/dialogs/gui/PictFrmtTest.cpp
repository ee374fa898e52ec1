// The picture, horizontal line and font scaling dialogs: scales of mixed pictures, the aspect
// lock, fitting the page, sizes that would overflow or divide by zero, the line's percent and
// unit widths, its defaults and the scaling percentage that is remembered.

#include "dialogs/gui/PictFrmt.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

namespace vel {
namespace {

class PictureDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        unit_ = MeasurementUnit();
        SetMeasurementUnit(muPoint);
        // Saved as a whole, because the tests change its flags, the default line format and the
        // last font scale.
        internal_ = Options().Internal;
    }
    void TearDown() override {
        SetMeasurementUnit(unit_);
        Options().Internal = internal_;
    }
    // Sizes are in twips and scales in percent; a size box shows goal size * scale / 100, turned
    // into points.
    static TDocObjFormatParams Picture(int32_t width, int32_t height, int32_t scale = 100) {
        TDocObjFormatParams f;
        f.GoalWidth = width;
        f.GoalHeight = height;
        f.ScaleX = f.ScaleY = scale;
        return f;
    }

private:
    int32_t unit_ = 0;
    TInternalOptions internal_;
};

TEST_F(PictureDialogs, PicturesOfDifferentSizesAreScaledByPercentOnly) {
    std::vector<TDocObjFormatParams> formats = {Picture(1440, 720), Picture(2880, 720)};
    // 2880 at 50 % comes out as wide as 1440 at 100 %, yet the width box stays empty and disabled:
    // with different goal sizes, one typed width would need a different scale for each picture.
    formats[1].ScaleX = 50;
    // With the lock on, a new width percentage would carry the height along and ScaleY could not
    // stay at 100.
    for (TDocObjFormatParams& f : formats)
        f.SetProperty(spFLockAspectRatio, 0);
    WhileModal({[] {
        auto* form = ModalWindow<TObjectFormatForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), "Pictures (2)");
        EXPECT_TRUE(form->WidthEdt->text().isEmpty());
        EXPECT_FALSE(form->WidthEdt->isEnabled());
        EXPECT_FALSE(form->HeightEdt->isEnabled());
        EXPECT_TRUE(form->ZoomWidthEdt->text().isEmpty()) << "the scales differ";
        EXPECT_EQ(form->ZoomHeightEdt->text(), "100%");
        form->ZoomWidthEdt->setText("80");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(EditPictureFormat({}, formats));
    for (const TDocObjFormatParams& f : formats) {
        EXPECT_EQ(f.ScaleX, 80);
        EXPECT_EQ(f.ScaleY, 100);
    }
}

TEST_F(PictureDialogs, LockFitAndSizesThatMustNotOverflowOrDivideByZero) {
    struct TCase {
        const char* Name;
        TDocObjFormatParams Format;
        bool Lock;
    };
    // 30000 twips: typing its own width in would overflow 32 bits in the scale's product.
    const TCase cases[] = {{"large", Picture(30000, 15000), true},
                           {"no goal width", Picture(0, 720), false}};
    for (const TCase& c : cases) {
        std::vector<TDocObjFormatParams> formats = {c.Format};
        formats[0].SetProperty(spFLockAspectRatio, c.Lock ? 1 : 0);
        WhileModal({[&c] {
            auto* form = ModalWindow<TObjectFormatForm>();
            ASSERT_TRUE(form) << c.Name;
            // A typed size becomes a scale by division by the goal size. A goal width of 0 rules
            // that out, so both size boxes are disabled and the percent boxes remain for scaling.
            if (c.Format.GoalWidth == 0) {
                EXPECT_TRUE(form->WidthEdt->text().isEmpty()) << c.Name;
                EXPECT_FALSE(form->WidthEdt->isEnabled()) << c.Name;
                EXPECT_FALSE(form->HeightEdt->isEnabled()) << c.Name;
                form->ZoomHeightEdt->setText("50");
            } else {
                EXPECT_EQ(form->WidthEdt->text(), "1500 pt") << c.Name;
                // 3000 pt is 60000 twips, and 60000 / 30000 gives 200 %. The lock passes that on
                // to the height: 15000 * 200 % = 30000 twips, shown as 1500 pt.
                form->WidthEdt->setText("3000"); // twice the width
                EXPECT_EQ(form->ZoomWidthEdt->text(), "200%") << c.Name;
                EXPECT_EQ(form->ZoomHeightEdt->text(), "200%") << "locked: " << c.Name;
                EXPECT_EQ(form->HeightEdt->text(), "1500 pt") << c.Name;
            }
            // Fitting takes over the size, so the size, percent and lock controls are disabled.
            // The scales entered before are not lost: they come back next to FitToPage.
            form->FitChkBx->click();
            for (QWidget* w : std::initializer_list<QWidget*>{form->WidthEdt, form->HeightEdt,
                                                              form->ZoomWidthEdt,
                                                              form->ZoomHeightEdt, form->LockChkBx})
                EXPECT_FALSE(w->isEnabled()) << c.Name;
            form->DlgButtons->Buttons[bkOK]->click();
        }});
        ASSERT_TRUE(EditPictureFormat({}, formats)) << c.Name;
        EXPECT_EQ(formats[0].FitToPage, 1) << c.Name;
        if (c.Format.GoalWidth == 0) {
            EXPECT_EQ(formats[0].ScaleY, 50);
        } else {
            EXPECT_EQ(formats[0].ScaleX, 200);
            EXPECT_EQ(formats[0].ScaleY, 200);
        }
    }
}

TEST_F(PictureDialogs, LineWidthSwitchesBetweenPercentAndTheUnit) {
    TDocObjFormatParams line;
    // The property counts tenths of a percent.
    line.SetProperty(spPctHR, 500); // 50 %
    WhileModal({[] {
        auto* form = ModalWindow<THRForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->WEdt->text(), "50%");
        EXPECT_EQ(form->HEdt->text(), "1.5 pt") << "no height stored";
        // 8640 * 50 % = 4320 twips, or 216 pt. Switching to the unit and back must end at exactly
        // 50 %, so that the stored 500 does not drift through rounding.
        form->WCmbBx->setCurrentIndex(1);
        EXPECT_EQ(form->WEdt->text(), "216 pt") << "half of 8640 twips";
        form->WCmbBx->setCurrentIndex(0);
        EXPECT_EQ(form->WEdt->text(), "50%");
        form->AlignBtns[2]->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(EditHorizontalLine(line, 8640));
    EXPECT_EQ(line.GetProperty(spPctHR), 500);
    EXPECT_EQ(line.GetProperty(spAlignHR), 2);
}

TEST_F(PictureDialogs, ADamagedLineOpensAtFullWidthAndItsFormatBecomesTheDefault) {
    TDocObjFormatParams line;
    line.SetProperty(spPctHR, 5);         // not a percentage
    line.SetProperty(spDxWidthHR, 90000); // nor a width
    line.SetProperty(spDxHeightHR, 60);
    TBoxScope boxes;
    // Used up in this order: OK for the note about omitting the dialog, Yes for the question
    // behind the Default button.
    boxes.Boxes.Answers = {mrOK, mrYes};
    // Cleared first, so that the bit found set afterwards must come from the click on OmitBox.
    Options().Internal.InternalFlags &= ~kOmitHorizontalLineDialogBit;
    WhileModal({[] {
        auto* form = ModalWindow<THRForm>();
        // The stored 5 would be half a percent and is replaced by 100 %, while the height of 60
        // twips is usable and shows as 3 pt.
        EXPECT_EQ(form->WEdt->text(), "100%");
        EXPECT_EQ(form->HEdt->text(), "3 pt");
        form->OmitBox->click();
        form->DefaultBtn->click();
        EXPECT_TRUE(form->isVisible()) << "Default... keeps the dialog open";
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    // Cancel gives false, yet the flag and the new default hold: both are taken when their
    // controls are used and do not wait for OK.
    EXPECT_FALSE(EditHorizontalLine(line, 0));
    EXPECT_NE(Options().Internal.InternalFlags & kOmitHorizontalLineDialogBit, 0);
    ASSERT_EQ(boxes.Boxes.Asked.size(), 2u);
    EXPECT_EQ(boxes.Boxes.Asked[0].Text, OmitHorizontalLineDialogMessage);
    // The default is kept as RTF shape properties. It carries the corrected percentage, 1000
    // tenths for 100 %, but the width of 90000 just as it was stored.
    EXPECT_EQ(Options().Internal.HRProps,
              "{\\sp{\\sn pctHR}{\\sv 1000}}{\\sp{\\sn dxHeightHR}{\\sv 60}}"
              "{\\sp{\\sn dxWidthHR}{\\sv 90000}}");
}

TEST_F(PictureDialogs, FontScaleOfOneHundredIsRememberedButReturnsNothing) {
    // None of the cases types 0, so the factor read back has to come from the dialog.
    Options().Internal.LastFntScaleFactor = 0;
    const struct {
        const char* Typed;
        bool Result;
    } cases[] = {{"100", false}, {"150", true}};
    // Scaling by 100 % changes nothing, so the call returns false as it does on Cancel. The
    // percentage is stored all the same, and the dialog opened after the loop offers the last one,
    // 150.
    for (const auto& c : cases) {
        WhileModal({[&c] {
            auto* form = ModalWindow<TScaleFontForm>();
            form->PercentageUpDnEdt->setText(c.Typed);
            form->DlgButtons->Buttons[bkOK]->click();
        }});
        int32_t percent = 0;
        EXPECT_EQ(AskFontScale(percent), c.Result) << c.Typed;
        EXPECT_EQ(Options().Internal.LastFntScaleFactor, std::atoi(c.Typed));
    }
    TBoxScope boxes;
    WhileModal({[] {
        auto* form = ModalWindow<TScaleFontForm>();
        EXPECT_EQ(form->PercentageUpDnEdt->text(), "150%");
        // One past the upper limit: OK shows the range and leaves the dialog open, so it takes
        // Cancel to end it.
        form->PercentageUpDnEdt->setText("1001");
        form->DlgButtons->Buttons[bkOK]->click();
        EXPECT_TRUE(form->isVisible());
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    int32_t percent = 0;
    EXPECT_FALSE(AskFontScale(percent));
    EXPECT_EQ(boxes.LastText(), "The number must be between 1% and 1000%.");
}

} // namespace
} // namespace vel
