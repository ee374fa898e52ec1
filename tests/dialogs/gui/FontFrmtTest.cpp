// The Font Format dialog's reading rules, driven through its real controls.

#include "dialogs/gui/FontFrmt.h"

#include "DialogGuiTools.h"
#include "engine/model/FormatBrush.h"
#include "ui/gui/ColorPal.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace vel {
namespace {

// A format in which the words are defined except the font, so the boxes open unchecked and not
// grey. Sizes are in half points: 24 is 12 pt. Tests that need a mixed value set that one word to
// undefined themselves.
TCharFormat PlainFormat() {
    TCharFormat f;
    f.W.fill(0);
    f[cfFont] = kUndefinedWord; // no font manager here: the font stays unset
    f[cfSize] = 24;
    f[cfUnderlineColor] = f[cfColor] = f[cfHighlight] = AUTOMATIC_COLOR;
    f[cfScale] = 100;
    f[cfLanguage] = 0x0409;
    return f;
}

TEST(FontFormatDialog, ExclusiveEffectsClearEachOther) {
    TFontFormatForm form(PlainFormat(), 0, 0);
    form.StrikeChkBx->click();
    // Each pair is switched both ways round: double strikeout clears strikeout, and strikeout then
    // clears double strikeout.
    form.DblStrikeChkBx->click();
    EXPECT_EQ(form.Format[cfDoubleStrike], 1);
    EXPECT_EQ(form.Format[cfStrike], 0) << "double strikeout clears strikeout";
    EXPECT_FALSE(form.StrikeChkBx->isChecked());
    form.StrikeChkBx->click();
    EXPECT_EQ(form.Format[cfDoubleStrike], 0);

    form.SupChkBx->click();
    EXPECT_EQ(form.Format[cfVertPos], 1);
    form.SubChkBx->click();
    // Superscript is 1 and subscript 2 in the same word, so choosing one necessarily replaces the
    // other.
    EXPECT_EQ(form.Format[cfVertPos], 2);
    EXPECT_FALSE(form.SupChkBx->isChecked()) << "one word holds both";

    // The three effects exclude each other, but the colour depends on the order. Embossing turns
    // automatic into white, engraving keeps that white, and shadow brings automatic back.
    form.EmbossChkBx->click();
    EXPECT_EQ(form.Format[cfColor], 0xFFFFFF) << "automatic colour becomes white";
    form.EngraveChkBx->click();
    EXPECT_EQ(form.Format[cfEmboss], 0);
    EXPECT_EQ(form.Format[cfColor], 0xFFFFFF);
    form.ShadChkBx->click();
    EXPECT_EQ(form.Format[cfEngrave], 0);
    EXPECT_EQ(form.Format[cfColor], AUTOMATIC_COLOR) << "shadow turns white back to automatic";
}

TEST(FontFormatDialog, CapsFollowTheUndefinedMode) {
    // Without the undefined mode the boxes have two states, and a click on one kind of capitals
    // sets the other to 0.
    TFontFormatForm strict(PlainFormat(), 0, 0);
    strict.AllCapsChkBx->click();
    strict.SmallCapsChkBx->click();
    EXPECT_EQ(strict.Format[cfAllCaps], 0);
    strict.SmallCapsChkBx->click(); // unchecked: the other is left alone
    EXPECT_EQ(strict.Format[cfSmallCaps], 0);
    EXPECT_FALSE(strict.SmallCapsChkBx->isTristate());

    // In this mode the boxes have three states and go from unchecked to checked to grey. Grey is
    // stored as the undefined word.
    TFontFormatForm loose(PlainFormat(), kFormatModeUndefined, 0);
    loose.SmallCapsChkBx->click();
    loose.SmallCapsChkBx->click(); // the second click of three: grey
    EXPECT_EQ(loose.Format[cfSmallCaps], kUndefinedWord);
    EXPECT_EQ(loose.Format[cfAllCaps], kUndefinedWord) << "both grey together";
    loose.SupChkBx->click();
    loose.SupChkBx->click();
    // As both boxes read the one word, making superscript undefined turns the subscript box grey
    // too.
    EXPECT_EQ(loose.Format[cfVertPos], kUndefinedWord);
    EXPECT_EQ(loose.SubChkBx->checkState(), Qt::PartiallyChecked);
}

TEST(FontFormatDialog, SpacingPositionAndKerning) {
    TFontFormatForm form(PlainFormat(), 0, 0);
    form.IntervalTypeCmbBx->setCurrentIndex(1); // Expanded
    // Spacing is held in twentieths of a point, so the 1 pt offered at first is 20, and -20 when
    // compressed.
    EXPECT_EQ(form.Format[cfSpacing], 20);
    EXPECT_EQ(form.IntervalValUpDnEdt->text(), "1 pt");
    form.IntervalTypeCmbBx->setCurrentIndex(2); // Compressed
    EXPECT_EQ(form.Format[cfSpacing], -20);
    // The number typed carries its own sign: "2" gives +40 even though Compressed was selected,
    // and the type box follows it to Expanded.
    form.IntervalValUpDnEdt->setText("2");
    EXPECT_EQ(form.Format[cfSpacing], 40) << "the sign as typed";
    EXPECT_EQ(form.IntervalTypeCmbBx->currentText(), "Expanded");

    form.LocatTypeCmbBx->setCurrentIndex(2); // Lower
    EXPECT_EQ(form.Format[cfPosition], -3);

    form.KernChkBx->click();
    EXPECT_EQ(form.Format[cfKerning], 24) << "the font size is the threshold";
    form.KernChkBx->click();
    EXPECT_EQ(form.Format[cfKerning], 0);
    // The threshold is typed in points and stored in half points, so 14 becomes 28.
    form.KernEdt->setText("14");
    EXPECT_EQ(form.Format[cfKerning], 28);
    EXPECT_TRUE(form.KernChkBx->isChecked()) << "typing a threshold turns kerning on";
}

TEST(FontFormatDialog, MixedSizeStaysUndefinedAndOkDropsTheLanguage) {
    TCharFormat format = PlainFormat();
    // An undefined size stands for text of mixed sizes. It shows as an empty edit with no row
    // selected, and OK must not turn that emptiness into a size.
    format[cfSize] = kUndefinedWord;
    TBoxScope boxes;
    WhileModal({[] {
        auto* form = ModalWindow<TFontFormatForm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->FontSizeEdt->text().isEmpty());
        EXPECT_EQ(form->FontSizeLstBx->currentRow(), -1);
        form->BChkBx->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    ASSERT_TRUE(EditFontFormat(format, 0));
    EXPECT_EQ(format[cfSize], kUndefinedWord);
    EXPECT_EQ(format[cfBold], 1);
    // PlainFormat set the language to 0x0409, so the undefined word here was written by the dialog
    // on OK.
    EXPECT_EQ(format[cfLanguage], kUndefinedWord);
}

TEST(FontFormatDialog, CancelAndInvalidNumbersLeaveTheRecord) {
    TCharFormat format = PlainFormat();
    const TCharFormat before = format;
    TBoxScope boxes;
    // The first step types 700, above the limit of 600%, so OK is refused with a message. The
    // second step then finds the dialog still open and cancels it.
    WhileModal({[] {
                    auto* form = ModalWindow<TFontFormatForm>();
                    form->CharScaleUpDnEdt->setText("700");
                    form->DlgButtons->Buttons[bkOK]->click(); // refused: stays open
                },
                [] {
                    auto* form = ModalWindow<TFontFormatForm>();
                    ASSERT_TRUE(form) << "the dialog stays open";
                    form->DlgButtons->Buttons[bkCancel]->click();
                }});
    EXPECT_FALSE(EditFontFormat(format, 0));
    EXPECT_EQ(format, before);
    EXPECT_EQ(boxes.LastText(), "The number must be between 1% and 600%.");
}

TEST(FontFormatDialog, CopyEnablesPasteWhichRestoresEveryBox) {
    // The copied format is shared by the whole process, so the mark is cleared here to start with
    // Paste disabled, and again at the end for the tests that follow.
    FormatBrushState().Copied.Font = false;
    TFontFormatForm form(PlainFormat(), 0, 0);
    EXPECT_FALSE(form.PasteBtn->isEnabled());
    form.BChkBx->click();
    form.CharScaleUpDnEdt->setText("150");
    // Copy takes bold and 150%. Both are then spoiled, one by a click and one by text that is no
    // number, so the paste has to restore the word and the edit alike.
    form.CopyBtn->click();
    EXPECT_TRUE(form.PasteBtn->isEnabled());
    form.BChkBx->click();
    form.CharScaleUpDnEdt->setText("abc"); // invalid text is replaced by the paste
    form.PasteBtn->click();
    EXPECT_EQ(form.Format[cfBold], 1);
    EXPECT_EQ(form.CharScaleUpDnEdt->text(), "150%");
    FormatBrushState().Copied.Font = false;
}

TEST(FontFormatDialog, PreviewFramesTheSampleAndCutsItLong) {
    FontPreviewSample() = u"  Sample  ";
    TFontFormatForm form(PlainFormat(), 0, 0);
    // The frame is seven underscores and three no-break spaces on each side, 20 characters in all.
    // The sample's own outer spaces are not counted in it: they are trimmed.
    EXPECT_EQ(form.PreviewText, u"_______\u00A0\u00A0\u00A0Sample\u00A0\u00A0\u00A0_______");
    FontPreviewSample() = std::u16string(500, u'x');
    // The click makes the form build its preview again from the changed sample. The 500 characters
    // are cut to 100, and the frame adds 20.
    form.BChkBx->click();
    EXPECT_EQ(form.PreviewText.size(), 100u + 20u);
    FontPreviewSample().clear();
    form.IChkBx->click();
    EXPECT_NE(form.PreviewText.find(u"Preview"), std::u16string::npos)
        << "no sample, no selection, no font: \"Preview\"";
}

} // namespace
} // namespace vel
