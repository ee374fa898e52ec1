// The Tabs dialog on a private copy of a table, registered on OK.

#include "dialogs/gui/TabsFrmt.h"

#include "DialogGuiTools.h"
#include "core/Units.h"
#include "ui/gui/ValidCmp.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace vel {
namespace {

// Each test registers tab tables in its own manager and gives the dialog an index to one of them.
// The dialog edits its member Table, and OK registers the result and puts the index into its data.
// Positions are stored in twentieths of a point, while the boxes show them in the current unit,
// which SetUp sets to points. The position box and the whole dialog are modal, so their answers
// are queued before the click or call that opens them.
class TabsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit is shared by the whole program, so it is kept here and put back in TearDown.
        unit_ = MeasurementUnit();
        SetMeasurementUnit(muPoint);
    }
    void TearDown() override { SetMeasurementUnit(unit_); }
    int32_t Register(std::initializer_list<int32_t> stops) {
        TTabTable table;
        for (int32_t stop : stops)
            table.AddTab(stop);
        return tabs.RegisterTable(table);
    }
    // Answers the "Tab position" box that the next click opens.
    static void EnterPosition(const char* text) {
        // The text is captured by value because the step runs later, after this function has
        // returned.
        WhileModal({[text] {
            auto* form = ModalWindow<TEditTabStopForm>();
            ASSERT_TRUE(form);
            form->TabStopUpDnEdt->setText(text);
            form->DlgButtons->Buttons[bkOK]->click();
        }});
    }
    TTabManager tabs;

private:
    int32_t unit_ = 0;
};

TEST_F(TabsDialog, AddSelectsAnExistingStopAndMoveMerges) {
    TTabsDialogData data;
    data.TableIndex =
        Register({PackTabStop(720, taLeft, tlNone), PackTabStop(1440, taRight, tlDots)});
    TEditTabsForm form(data, tabs, 0);
    ASSERT_EQ(form.TabStopLstBx->count(), 2);
    // 720 twentieths of a point are 36 pt.
    EXPECT_EQ(form.TabStopLstBx->item(0)->text(), "36 pt");

    // The second row is selected first, so that the move to row 0 below proves that Add selected
    // the existing stop.
    form.TabStopLstBx->setCurrentRow(1);
    EnterPosition("36");
    form.AddTabStopBtnClick();
    EXPECT_EQ(form.Table.Count(), 2) << "an existing position is only selected";
    EXPECT_EQ(form.TabStopLstBx->currentRow(), 0);

    EnterPosition("72"); // the stop at 36 pt moves onto the right tab
    // The selected stop moves from 720 to 1440, where one already stands. That one survives with
    // its right alignment and dots.
    form.EditTabStopBtnClick();
    ASSERT_EQ(form.Table.Count(), 1);
    EXPECT_EQ(form.Table[0], PackTabStop(1440, taRight, tlDots));
}

TEST_F(TabsDialog, ABarTabKeepsItsLeader) {
    TTabsDialogData data;
    data.TableIndex = Register({PackTabStop(720, taLeft, tlHyphens)});
    TEditTabsForm form(data, tabs, 0);
    // The leader buttons are disabled and unchecked for a bar tab, but the table still holds the
    // hyphens, which return with the left alignment.
    form.AlignRadBtns[taBar]->click();
    EXPECT_FALSE(form.LeaderRadBtns[tlNone]->isEnabled());
    EXPECT_FALSE(form.LeaderRadBtns[tlHyphens]->isChecked());
    form.AlignRadBtns[taLeft]->click();
    EXPECT_TRUE(form.LeaderRadBtns[tlHyphens]->isChecked());
    EXPECT_EQ(form.Table[0], PackTabStop(720, taLeft, tlHyphens));
}

TEST_F(TabsDialog, FiftyStopsAtMostAndAnEmptyTableIsNone) {
    TTabTable full;
    // The positions run from 100 to 5000 in steps of 100, so all differ and none merge.
    for (int32_t i = 1; i <= kMaxTabStops; ++i)
        full.AddTab(PackTabStop(i * 100, taLeft, tlNone));
    TTabsDialogData data;
    data.TableIndex = tabs.RegisterTable(full);
    TBoxScope boxes;
    TEditTabsForm form(data, tabs, 0);
    // No position is queued here: the full table is refused before the box for it would open.
    form.AddTabStopBtnClick();
    EXPECT_EQ(boxes.LastText(), "The Number of Tab Positions in a Tab Table cannot exceed 50.");
    // This ends only because each deletion leaves another stop selected for the next click.
    while (form.Table.Count() > 0)
        form.DelTabStopBtnClick();
    EXPECT_FALSE(form.DelTabStopBtn->isEnabled());
    EXPECT_FALSE(form.AlignRadBtns[taLeft]->isEnabled());
    form.DlgButtons->Buttons[bkOK]->click();
    EXPECT_EQ(form.Data.TableIndex, -1);
}

TEST_F(TabsDialog, EqualTablesShareOneIndexAndTheStepIsValidated) {
    // Registered before the dialog runs, so that OK finds an equal table and returns its index.
    const int32_t existing = Register({PackTabStop(720, taCenter, tlNone)});
    TTabsDialogData data;
    data.DefaultTab = 720;
    WhileModal({[] {
                    auto* form = ModalWindow<TEditTabsForm>();
                    form->DefTabStopUpDnEdt->setText("0");
                    form->DlgButtons->Buttons[bkOK]->click(); // refused
                },
                [] {
                    auto* form = ModalWindow<TEditTabsForm>();
                    ASSERT_TRUE(form);
                    // 18 pt are stored as 18 * 20 = 360.
                    form->DefTabStopUpDnEdt->setText("18");
                    form->Table.AddTab(PackTabStop(720, taCenter, tlNone));
                    form->DlgButtons->Buttons[bkOK]->click();
                }});
    TBoxScope boxes;
    ASSERT_TRUE(EditTabStops(data, tabs, kNoPreselectedTab, 0));
    EXPECT_EQ(data.TableIndex, existing);
    EXPECT_EQ(data.DefaultTab, 360);

    TTabsDialogData withoutStep;
    withoutStep.DefaultTab = 3; // never shown nor checked
    WhileModal({[] { ModalWindow<TEditTabsForm>()->DlgButtons->Buttons[bkOK]->click(); }});
    // With this flag the default step is left out of the dialog, so even a value of 3 passes
    // through OK unchanged.
    ASSERT_TRUE(EditTabStops(withoutStep, tabs, kNoPreselectedTab, kTabsWithoutDefault));
    EXPECT_EQ(withoutStep.DefaultTab, 3);
}

} // namespace
} // namespace vel
