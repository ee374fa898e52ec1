/*
 * Drives a check list box, a combo box and the combo's hint window through synthetic mouse and key
 * events, then compares widget state with counters that the widgets' callbacks raise. The fixtures
 * build a shown widget with known items, so rows and indexes in the tests refer to those lists.
 * Keys go to the combo while its list is closed and to the list's view once it is open. Where
 * closing the list matters, pending events are processed before the results are read.
 */
#include "GuiTestTools.h"
#include "ui/gui/AdvComboBox.h"
#include "ui/gui/CheckListBox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace vel {
namespace {

void Click(QWidget* target, QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // buttons() describes the state after the event, so the release carries NoButton although
        // button() still names the left one.
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        // Returning false lets the paint go on to the widget.
        return false;
    }
};

class CheckList : public ::testing::Test {
protected:
    void SetUp() override {
        box.addItems({"Standard", "Formatting", "Tables"});
        box.resize(200, 120);
        box.show();
        box.OnClickCheck = [this](TCheckListBox*) { ++clicks; };
    }
    QPoint TextOf(int row) const {
        const QRect r = box.visualItemRect(box.item(row));
        // visualItemRect uses viewport coordinates, so these points must be sent to
        // box.viewport(), not to the box itself.
        return {r.left() + box.CheckWidth + 20, r.center().y()};
    }
    QPoint BoxOf(int row) const {
        const QRect r = box.visualItemRect(box.item(row));
        return {r.left() + box.CheckWidth / 2, r.center().y()};
    }
    TCheckListBox box;
    int clicks = 0;
};

TEST_F(CheckList, TextClickSelectsBoxClickToggles) {
    EXPECT_EQ(box.GetState(40), 0) << "an item never set";
    Click(box.viewport(), TextOf(1));
    EXPECT_EQ(box.currentRow(), 1);
    EXPECT_EQ(box.GetState(1), 0);
    EXPECT_EQ(clicks, 0);
    Click(box.viewport(), BoxOf(2));
    EXPECT_EQ(box.GetState(2), 1);
    EXPECT_EQ(clicks, 1);
    Click(box.viewport(), BoxOf(2));
    EXPECT_EQ(box.GetState(2), 0);
    EXPECT_EQ(clicks, 2);
}

// Space takes state 2 to 0 and then 0 to 1. The count of 2 also shows that SetState does not call
// OnClickCheck; only the two key presses do.
TEST_F(CheckList, SpaceTogglesAndGreyedBecomesUnchecked) {
    box.SetState(0, 2);
    box.setCurrentRow(0);
    box.setFocus();
    PressKey(&box, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(box.GetState(0), 0) << "greyed becomes unchecked";
    PressKey(&box, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(box.GetState(0), 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CheckList, SameStateTwiceRepaintsOnce) {
    // Delivers the paints still pending from show(), which the counter would otherwise include.
    QApplication::processEvents();
    TPaintCounter counter;
    box.viewport()->installEventFilter(&counter);
    box.SetState(1, 1);
    box.SetState(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    box.viewport()->removeEventFilter(&counter);
}

class AdvCombo : public ::testing::Test {
protected:
    void SetUp() override {
        combo.addItems({"Arial", "Courier New", "Times New Roman", "Verdana"});
        // Selected before the callbacks are attached, so changes starts at 0 in each test.
        combo.setCurrentIndex(1);
        combo.OnChange = [this] { ++changes; };
        combo.OnCloseUp = [this] { ++closeUps; };
        combo.show();
        combo.setFocus();
    }
    QAbstractItemView* List() { return combo.view(); }
    // Declared before the combo, so it is constructed first and destroyed last.
    TShellScope shell;
    TAdvComboBox combo;
    int changes = 0, closeUps = 0;
};

TEST_F(AdvCombo, DownOpensTheClosedListWithoutChanging) {
    PressKey(&combo, Qt::Key_Down);
    EXPECT_TRUE(combo.DroppedDown());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shell.Shell.Sounds, std::vector<int32_t>{SOUND_TOOLBAR_LIST_DROP});
    combo.hidePopup();
}

TEST_F(AdvCombo, EscAbandonsTheHighlightedItem) {
    PressKey(&combo, Qt::Key_Down);
    PressKey(List(), Qt::Key_Down);
    PressKey(List(), Qt::Key_Down);
    // The highlight starts at the current index 1 and two steps down bring it to 3, while
    // currentIndex stays at 1 until a choice is confirmed.
    EXPECT_EQ(combo.HighlightedIndex(), 3);
    EXPECT_EQ(changes, 0) << "moving in the open list is no change";
    PressKey(List(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(combo.SelectionCancelled);
    EXPECT_EQ(closeUps, 1);
}

TEST_F(AdvCombo, EnterInTheOpenListIsOneChange) {
    // Up opens the closed list as Down does and does not move: the highlight is still 1, so one
    // Down and Return choose index 2.
    PressKey(&combo, Qt::Key_Up);
    PressKey(List(), Qt::Key_Down);
    PressKey(List(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(combo.SelectionCancelled);
    EXPECT_EQ(closeUps, 1);
}

// The hint starts at the combo's left plus the list width, level with the combo's bottom: 100 +
// 200 = 300 and 50 + 20 = 70. At 800 it would end at 1120, past 1000, so it moves to 800 - 120 =
// 680.
TEST(ComboHint, PlacementBesideTheList) {
    const QRect monitor(0, 0, 1000, 800);
    // room on the right: beside the list
    EXPECT_EQ(ComboHintRect({100, 50, 150, 20}, 200, 120, 40, monitor), QRect(300, 70, 120, 40));
    // near the right edge: left of the combo
    EXPECT_EQ(ComboHintRect({800, 50, 150, 20}, 200, 120, 40, monitor), QRect(680, 70, 120, 40));
    // passing the edge from the left half stays on the right
    EXPECT_EQ(ComboHintRect({300, 50, 100, 20}, 600, 120, 40, monitor).left(), 900);
}

TEST(ComboHint, FollowsTheHighlightAndUnhooksWhenDestroyedOpen) {
    TShellScope shell;
    TAdvComboBox combo;
    combo.addItems({"one", "two", "three"});
    combo.show();
    std::vector<int32_t> painted;
    auto* hint = new TComboBoxHint(
        combo, [&](QPainter&, const QRect&, int32_t index) { painted.push_back(index); }, 30, 80);
    combo.setFocus();
    PressKey(&combo, Qt::Key_Down);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->Hooked());
    PressKey(combo.view(), Qt::Key_Down);
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // Emitting the signal by hand makes the hint look at the highlight now, without waiting for a
    // real idle moment.
    emit dispatcher->aboutToBlock(); // the event loop falls idle
    EXPECT_EQ(hint->LastIndex, 1);
    delete hint; // while the list is open
    // Both this signal and the closing of the list would reach a deleted object if the hint had
    // left a connection or callback behind.
    emit dispatcher->aboutToBlock();
    combo.hidePopup(); // the combo no longer calls the hint
    EXPECT_FALSE(combo.DroppedDown());
}

} // namespace
} // namespace vel
