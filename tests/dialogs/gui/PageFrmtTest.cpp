/*
 * Drives the Page Settings dialog through its widgets and checks what comes back in the caller's
 * page setup, scope and range. A test first hands WhileModal the steps to take inside the dialog,
 * then calls Run, which does not return until the dialog closes; the final checks follow. When OK
 * is refused, the dialog stays up and the next step carries on with it. The measurement unit and
 * the printer margins are shared by the whole process, so the fixture resets them after a test.
 */
#include "dialogs/gui/PageFrmt.h"

#include "DialogGuiTools.h"
#include "core/Units.h"
#include "engine/model/Document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace vel {
namespace {

// Lengths in points, so that the boxes show twips / 20.
class PageSettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        unit_ = MeasurementUnit();
        SetMeasurementUnit(muPoint);
        // Fills in the rest of the page, margins included; the size is then replaced, so the tests
        // start from A4 whatever the default paper is.
        InitPageSetup(setup);
        setup[psWidth] = 11905; // A4
        setup[psHeight] = 16838;
    }
    void TearDown() override {
        SetMeasurementUnit(unit_);
        // Drops the source a test may have set; left in place, it would go on answering in later
        // tests.
        SetPrinterMinMarginsSource({});
    }
    static TPageFormatForm* Form() { return ModalWindow<TPageFormatForm>(); }
    static void Ok() { Form()->DlgButtons->Buttons[bkOK]->click(); }
    bool Run(TDoc* document = nullptr, uint32_t flags = 0) {
        return ShowPageSettingsDialog(document, setup, applyTo, range, flags);
    }

    TPageSetup setup;
    // Starts at 255 so that the 0 expected after OK can only come from the dialog.
    uint8_t applyTo = 255;
    TDocRange range;
    TBoxScope boxes;

private:
    int32_t unit_ = 0;
};

TEST_F(PageSettingsDialog, LandscapeTurnsThePageAndThePaperListFollowsTypedSizes) {
    WhileModal({[&] {
        EXPECT_EQ(Form()->windowTitle(), "Page Settings");
        EXPECT_EQ(Form()->PaperCmbBx->currentIndex(), 9);
        EXPECT_EQ(Form()->PaperCmbBx->count(), 35);
        // Turning swaps the sides: 11905 x 16838 becomes 16838 x 11905, and 16838 / 20 is shown as
        // 841.9 pt. The paper list recognizes the turned sides too, so A4 stays chosen.
        Form()->LandscapeRadBtn->click();
        EXPECT_EQ(Form()->WidthEdt->text(), "841.9 pt");
        EXPECT_EQ(Form()->Setup[psWidth], 16838);
        EXPECT_EQ(Form()->PaperCmbBx->currentIndex(), 9) << "still A4";

        Form()->WidthEdt->setText("600"); // 12000 twips: no paper
        EXPECT_EQ(Form()->PaperCmbBx->count(), 36);
        EXPECT_EQ(Form()->PaperCmbBx->currentText(), "custom");
        EXPECT_EQ(Form()->WidthEdt->text(), "600") << "the box being typed in stays as typed";
        // 6 pt is 120 twips. The refused text stays in the box while Setup keeps the 12000 twips
        // of the last valid entry.
        Form()->WidthEdt->setText("6"); // below the smallest page: held, not taken
        EXPECT_EQ(Form()->Setup[psWidth], 12000);
        Form()->PaperCmbBx->setCurrentIndex(0); // US Letter, turned for landscape
        EXPECT_EQ(Form()->PaperCmbBx->count(), 35) << "custom goes again";
        EXPECT_EQ(Form()->WidthEdt->text(), "792 pt") << "the paper replaces the invalid text";
        Form()->MirrorChkBx->click();
        EXPECT_EQ(Form()->LeftLbl->text(), "I&nside:");
        Form()->TopEdt->setText("50");
        Ok();
    }});
    ASSERT_TRUE(Run());
    EXPECT_EQ(setup[psWidth], 15840);
    EXPECT_EQ(setup[psHeight], 12240);
    EXPECT_EQ(setup[psLandscape], 1);
    EXPECT_EQ(setup[psTop], 1000);
    EXPECT_TRUE(setup.MirrorMargins());
    EXPECT_EQ(applyTo, 0);
    EXPECT_EQ(range.Start.Par, kUndefinedWord);
}

TEST_F(PageSettingsDialog, CancelLeavesThePageAloneAndPasteWaitsForCopy) {
    const TPageSetup before = setup;
    // This memory outlives a dialog, so a copy made earlier would leave Paste enabled from the
    // start.
    PageSettingsMemory().ClipboardFilled = false;
    WhileModal({[&] {
        EXPECT_FALSE(Form()->PasteBtn->isEnabled());
        Form()->LeftEdt->setText("100");
        Form()->CopyBtn->click();
        EXPECT_TRUE(Form()->PasteBtn->isEnabled());
        // Both boxes are changed after the copy, one of them to invalid text. The copy holds 100
        // pt for Left and the 90 pt that Right had from InitPageSetup, so the paste has to bring
        // back both.
        Form()->LeftEdt->setText("oops");
        Form()->RightEdt->setText("30");
        Form()->PasteBtn->click();
        EXPECT_EQ(Form()->LeftEdt->text(), "100 pt") << "a paste replaces invalid text too";
        EXPECT_EQ(Form()->RightEdt->text(), "90 pt");
        Form()->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(Run());
    EXPECT_EQ(setup, before);
    // Cancel discards the page but not the copy: 100 pt * 20 = 2000 twips.
    EXPECT_EQ(PageSettingsMemory().Clipboard[psLeft], 2000);
}

TEST_F(PageSettingsDialog, OkChecksMarginsAgainstThePageAndThePrinter) {
    // Reports 250 twips (12.5 pt) for the four sides whatever printer is asked about, so no real
    // one is needed.
    SetPrinterMinMarginsSource([](const std::string*, const void*, int32_t, int32_t, uint8_t) {
        return TPrinterMinMargins{250, 250, 250, 250};
    });
    WhileModal({[&] {
                    // 300 + 300 pt is 12000 twips, more than the page width of 11905.
                    Form()->LeftEdt->setText("300");
                    Form()->RightEdt->setText("300");
                    Ok();
                },
                [&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(boxes.LastText(),
                              "The left/right margins are too large for the page width.");
                    Form()->RightEdt->setText("72");
                    Form()->LeftEdt->setText("5"); // 100 twips, inside the printer's border
                    // Puts another page in front, so that the next step can see the dialog bring
                    // the Margins page back. The answer must be in place before OK asks its
                    // question.
                    Form()->Pages->setCurrentIndex(2);
                    boxes.Boxes.Answers = {mrYes};
                    Ok();
                },
                [&] {
                    ASSERT_TRUE(Form()) << "Yes raises the margins and returns to the dialog";
                    EXPECT_EQ(boxes.Boxes.Asked.back().OptionalIndex, 23);
                    EXPECT_EQ(Form()->Pages->currentIndex(), 0) << "the Margins page comes up";
                    EXPECT_EQ(Form()->LeftEdt->text(), "12.5 pt");
                    Form()->TopEdt->setText("9999"); // beyond the page
                    Ok();
                },
                [&] {
                    ASSERT_TRUE(Form());
                    EXPECT_EQ(boxes.LastText().rfind("The number must be between", 0), 0u);
                    Form()->TopEdt->setText("72");
                    Ok();
                }});
    ASSERT_TRUE(Run());
    EXPECT_EQ(setup[psLeft], 250);
    EXPECT_EQ(PageSettingsMemory().PageIndex, 0);
}

TEST_F(PageSettingsDialog, OneSectionFromTheSectionsPageHasAFixedScope) {
    TDoc document;
    WhileModal({[&] {
        EXPECT_EQ(Form()->ApplyToCmbBx->count(), 1);
        EXPECT_EQ(Form()->ApplyToCmbBx->currentText(), "This section");
        EXPECT_FALSE(Form()->ApplyToCmbBx->isEnabled());
        Ok();
    }});
    // The flag for this section leaves a single, disabled entry; OK still has to report its scope,
    // although nobody touched the box.
    ASSERT_TRUE(Run(&document, cfApplyToThisSectionOnly | cfNoContinuousSectionCheck));
    EXPECT_EQ(applyTo, asThisSection);
}

} // namespace
} // namespace vel
