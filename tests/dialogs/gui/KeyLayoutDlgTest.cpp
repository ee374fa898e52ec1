// The keyboard-layout chooser: the two sides never end up on the same layout, and a double
// click confirms the pair.

#include "dialogs/gui/KeyLayoutDlg.h"

#include "DialogGuiTools.h"
#include "ui/LangManager.h"

#include <QListWidget>

namespace vel {
namespace {

// Drives the chooser with a pair of layouts and checks that picking the layout of the other side
// pushes that side to the first free one. From (0, 2) the pair goes to (2, 0), back to (0, 2) and
// then to (0, 1), which the double click confirms.
TEST(KeyLayoutChooser, ChoosingTheOtherSidesLayoutMovesThatSideAway) {
    // The names come from a function given by the test, so the rows do not depend on the layouts
    // of the machine.
    TLayoutManager layouts({[] { return std::vector<std::string>{"us", "ru", "de"}; }, {}});
    ASSERT_EQ(layouts.Layouts().size(), 3u);
    WhileModal({[] {
        auto* form = ModalWindow<TChooseKeyLayoutForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->SrcLayoutLstBx->currentRow(), 0);
        EXPECT_EQ(form->DestLayoutLstBx->currentRow(), 2);
        form->SrcLayoutLstBx->setCurrentRow(2); // the destination's layout
        EXPECT_EQ(form->Destination, 0) << "the first other layout";
        EXPECT_EQ(form->DestLayoutLstBx->currentRow(), 0);
        form->DestLayoutLstBx->setCurrentRow(2);
        EXPECT_EQ(form->Source, 0);
        form->DestLayoutLstBx->setCurrentRow(1);
        emit form->DestLayoutLstBx->itemDoubleClicked(form->DestLayoutLstBx->item(1));
    }});
    int32_t source = 0, destination = 2;
    ASSERT_TRUE(ChooseKeyLayouts(layouts, source, destination));
    EXPECT_EQ(source, 0);
    EXPECT_EQ(destination, 1);

    WhileModal({[] {
        auto* form = ModalWindow<TChooseKeyLayoutForm>();
        form->SrcLayoutLstBx->setCurrentRow(2);
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ChooseKeyLayouts(layouts, source, destination));
    // The source had moved to row 2 in the dialog, but Cancel must leave the caller's pair alone.
    EXPECT_EQ(source, 0);
    EXPECT_EQ(destination, 1);
}

} // namespace
} // namespace vel
