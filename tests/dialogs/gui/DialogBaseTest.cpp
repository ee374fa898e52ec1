/*
 * Binds a real number box and a check box to one record value and follows it both ways. The set
 * callback writes the value to the controls; a change in a control runs the get callback and then
 * the set callback once more. The read count and the value carry over from step to step, so the
 * order of the steps matters.
 */
#include "dialogs/gui/DialogBase.h"

#include "DialogGuiTools.h"
#include "ui/gui/ValidCmp.h"

#include <QAction>
#include <QCheckBox>

namespace vel {
namespace {

// The manager on real controls: Qt announces programmatic changes too, and the manager must
// take only the user's.
TEST(DialogBase, RealControlsRunOneChangeCycleAndOfferTheUndefinedState) {
    TDlgFormManager manager;
    TValidationEdit edit;
    edit.Max = 100000;
    QCheckBox box;
    TManagedValidationEdit managed(&edit);
    manager.AddEdit(&managed);
    ManageChanges(manager, &edit);
    ManageChanges(manager, &box);
    int32_t word = 250, flag = 0, reads = 0, undefinedTag = -1;
    manager.OnGetDataFromControls = [&](const void*) {
        ++reads;
        // Collecting comes first, so that HasValue can turn down text that is no number; the old
        // value then stays.
        manager.CollectInvalidEdits();
        if (manager.HasValue(&managed)) word = edit.Value();
        flag = box.isChecked() ? 1 : 0;
    };
    manager.OnSetDataToControls = [&](const void*) {
        if (word == kUndefinedWord)
            edit.SetEmpty(true);
        else if (manager.MayRefresh(&edit))
            edit.SetValue(word);
        box.setChecked(word > 1000); // a dependent control, set by the program
    };
    manager.OnSetUndefined = [&](int32_t tag) {
        undefinedTag = tag;
        word = kUndefinedWord;
    };
    manager.SetDataToControls(nullptr);
    // The box shows the value divided by 100: 250 gives 2.5, and typing 20.5 reads back as 2050.
    EXPECT_EQ(edit.text(), "2.5");
    EXPECT_EQ(reads, 0);

    edit.setText("20.5");
    EXPECT_EQ(reads, 1) << "setting the box in the write-back started no second cycle";
    EXPECT_EQ(word, 2050);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(flag, 0) << "read before the write-back checked it";
    edit.setText("2.5.");
    EXPECT_EQ(word, 2050) << "a partial number stays out of the record";
    EXPECT_EQ(edit.text(), "2.5.");

    AddUndefinedStateMenu(manager, &edit, 7);
    ASSERT_EQ(edit.actions().size(), 1);
    EXPECT_EQ(edit.actions()[0]->text(), "Set &Undefined State");
    edit.actions()[0]->trigger();
    EXPECT_EQ(undefinedTag, 7);
    EXPECT_EQ(edit.text(), "");
    // The two reads come from "20.5" and "2.5."; the menu action adds none.
    EXPECT_EQ(reads, 2) << "emptying the box is no change by the user";
}

} // namespace
} // namespace vel
