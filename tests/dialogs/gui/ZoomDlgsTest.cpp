// The zoom dialogs: live changes put back unless OK, and the default zoom option.

#include "dialogs/gui/ZoomDlgs.h"

#include "DialogGuiTools.h"
#include "core/Settings.h"
#include "ui/gui/ValidCmp.h"

#include <QCheckBox>
#include <QRadioButton>

#include <vector>

namespace vel {
namespace {

// The zoom dialog reports each valid change through a callback while it is open, so the tests
// collect the calls in a list and compare its whole content and order. A choice is a percentage
// with a mode, where mode 0 means the percentage itself. Here the trace is {120, 4} for two pages,
// {75, 0} for the typed number, nothing for the 5, and {120, 0} when Cancel restores the start.
// The default zoom dialog has no callback and writes to the shared options instead.
TEST(ZoomDialog, ChangesApplyAtOnceAndCancelPutsTheZoomBack) {
    std::vector<TZoomChoice> applied;
    WhileModal({[] {
        auto* form = ModalWindow<TZoomForm>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Edt->text(), "120%");
        EXPECT_FALSE(form->Choices.Buttons[1]->isChecked());
        form->Choices.Buttons[6]->click(); // two pages
        form->Edt->setText("75");
        EXPECT_TRUE(form->Choices.Buttons[2]->isChecked()) << "75% in mode 0";
        form->Edt->setText("5"); // invalid: nothing applied
        form->DlgButtons->Buttons[bkCancel]->click();
    }});
    EXPECT_FALSE(ShowZoomDialog({120, 0}, 0, [&](TZoomChoice c) { applied.push_back(c); }));
    const std::vector<TZoomChoice> expected = {{120, 4}, {75, 0}, {120, 0}};
    EXPECT_EQ(applied, expected);
}

TEST(ZoomDialog, OkKeepsTheZoomAndDraftViewsOfferOnlyPercentages) {
    std::vector<TZoomChoice> applied;
    WhileModal({[] {
        auto* form = ModalWindow<TZoomForm>();
        // The view passed below as 2 leaves only the percentage choices; the page-based ones are
        // disabled.
        for (int i : {3, 4, 5, 6})
            EXPECT_FALSE(form->Choices.Buttons[i]->isEnabled()) << i;
        EXPECT_TRUE(form->Choices.Buttons[0]->isEnabled());
        form->Choices.Buttons[0]->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ShowZoomDialog({100, 0}, 2, [&](TZoomChoice c) { applied.push_back(c); }));
    // One entry only: OK reports nothing more, since the zoom is already applied.
    const std::vector<TZoomChoice> expected = {{200, 0}};
    EXPECT_EQ(applied, expected);
}

TEST(ZoomDialog, DefaultZoomOption) {
    const int32_t saved = Options().View.DefZoom;
    // Zero means that no default zoom is set, so the dialog opens with its box disabled.
    Options().View.DefZoom = 0;
    WhileModal({[] {
        auto* form = ModalWindow<TDefZoomForm>();
        EXPECT_FALSE(form->Edt->isEnabled());
        form->AlwaysChkBx->click();
        EXPECT_EQ(form->Edt->text(), "100%");
        form->Choices.Buttons[5]->click(); // whole pages
        EXPECT_TRUE(form->Edt->text().isEmpty());
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ShowDefaultZoomDialog());
    // A page mode is stored as a negative number, which keeps it apart from a percentage.
    EXPECT_EQ(Options().View.DefZoom, -3);
    WhileModal({[] {
        auto* form = ModalWindow<TDefZoomForm>();
        // The option is on now, so this click turns it off and OK stores 0 again.
        form->AlwaysChkBx->click();
        form->DlgButtons->Buttons[bkOK]->click();
    }});
    EXPECT_TRUE(ShowDefaultZoomDialog());
    EXPECT_EQ(Options().View.DefZoom, 0);
    // The options are shared by the whole program, so the old value is put back for other tests.
    Options().View.DefZoom = saved;
}

} // namespace
} // namespace vel
