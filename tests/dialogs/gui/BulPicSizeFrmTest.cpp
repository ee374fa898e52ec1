// The bullet picture size dialog: the size it proposes, the range it accepts, and the level's
// size word written only on OK.

#include "dialogs/gui/BulPicSizeFrm.h"

#include "DialogGuiTools.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/ops/ListBulletSize.h"
#include "ui/gui/ValidCmp.h"

#include <QRadioButton>

namespace vel {
namespace {

// The smallest size whose 85 % font reaches the picture's height on screen (96 dpi).
TEST(BulletPictureSize, ProposalReachesThePictureHeight) {
    // Heights are in twips: at 96 dpi a pixel is 1440 / 96 = 15 of them, so 24 pixels are 360. The
    // proposals are held between 2 and 2000 points, so the zero, negative and one-pixel heights
    // all end at 2.
    struct Case {
        const char* What;
        int32_t Twips;
        int32_t Points;
    } cases[] = {
        // 21 pt: 85 % of 42 half-points is 36, a font of 24 pixels; 20 pt gives 23.
        {"24 pixels", 24 * 15, 21},
        {"no height", 0, 2},
        {"a negative height", -300, 2},
        {"one pixel", 15, 2},
        // 2000 pt at 85 % is a font of 2267 pixels.
        {"2267 pixels", 2267 * 15, 2000},
        {"taller than any proposal", 3000 * 15, 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposePictureBulletSize(nullptr, c.Twips), c.Points) << c.What;
}

class BulPicSizeFrmTest : public ::testing::Test {
protected:
    BulPicSizeFrmTest() {
        List.KindByte = 1;
        List.Levels[0].NumberFormat = 23;
        List.Levels[0].LevelText = u"\u2022";
        // An undefined size is what makes the dialog open with the variable size chosen.
        List.Levels[0].CharFormat[cfSize] = UNDEFINED_VALUE;
        // The same 24 pixels as in the first case of the table above, so the dialog must propose
        // 21 points.
        Picture.Params.GoalWidth = 24 * 15;
        Picture.Params.GoalHeight = 24 * 15;
        // The level keeps a pointer to the fixture's picture. Picture is declared before List and
        // so is destroyed after it.
        List.Levels[0].PictureBullet = &Picture;
    }
    TBoxScope Boxes;
    TDocPicture Picture{nullptr};
    TAutoList List;
};

TEST_F(BulPicSizeFrmTest, VariableSizeProposesAFixedOneAndOkWritesTheChoice) {
    WhileModal({[] {
        auto* form = ModalWindow<TBulPicSizeFrm>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->VarSizeRadBtn->isChecked());
        EXPECT_FALSE(form->SizeUpDnEdt->isEnabled());
        // The proposal is already in the edit while the edit is still disabled, ready for a switch
        // to the fixed size.
        EXPECT_EQ(form->SizeUpDnEdt->Value(), 21);
        form->FixedSizeRadBtn->click();
        EXPECT_TRUE(form->SizeUpDnEdt->isEnabled());
        form->SizeUpDnEdt->setText("12");
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(EditPictureBulletSize(List, 0, nullptr, nullptr, 0));
    // The size word counts half-points, so the 12 points typed are stored as 24.
    EXPECT_EQ(List.Levels[0].CharFormat[cfSize], 24);
}

TEST_F(BulPicSizeFrmTest, OutOfRangeKeepsTheDialogOpenAndCancelChangesNothing) {
    List.Levels[0].CharFormat[cfSize] = 40;
    // The values just outside the accepted range of 2 to 2000 points.
    for (const char* typed : {"1", "2001"}) {
        SCOPED_TRACE(typed);
        const size_t asked = Boxes.Boxes.Asked.size();
        // Two steps for one dialog: after the refused OK the second has to find it still open, and
        // Cancel then ends the call. The stored 40 half-points appear as 20 points.
        WhileModal({[typed] {
                        auto* form = ModalWindow<TBulPicSizeFrm>();
                        ASSERT_TRUE(form);
                        EXPECT_TRUE(form->FixedSizeRadBtn->isChecked());
                        EXPECT_EQ(form->SizeUpDnEdt->Value(), 20);
                        form->SizeUpDnEdt->setText(typed);
                        form->DlgButtons->Buttons[bkOK]->click();
                    },
                    [] {
                        auto* form = ModalWindow<TBulPicSizeFrm>();
                        ASSERT_TRUE(form) << "the dialog stays open";
                        form->DlgButtons->Buttons[bkCancel]->click();
                    }});
        EXPECT_FALSE(EditPictureBulletSize(List, 0, nullptr, nullptr, 0));
        EXPECT_EQ(Boxes.Boxes.Asked.size(), asked + 1) << "the range is reported";
        EXPECT_EQ(List.Levels[0].CharFormat[cfSize], 40);
    }
}

} // namespace
} // namespace vel
