/*
 * Shows a tab table as a list whose rows match the indexes of the working copy, so the selected
 * row says which stop a button acts on. Adding, moving or deleting a stop changes the copy first,
 * then rebuilds the list and selects a row again. A click on an alignment or leader button is
 * written straight into the selected stop, and the controls are then refreshed from it. Positions
 * are kept in twips and converted to the user's unit only for display and entry. The caller's data
 * changes only after OK.
 */
#include "dialogs/gui/TabsFrmt.h"

#include "core/Units.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/gui/ValidCmp.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vel {

const char* const TooManyTabsMessage =
    "The Number of Tab Positions in a Tab Table cannot exceed %d.";

namespace {

// In twips, 1440 to the inch: from 0.75 point up to 22 inches.
constexpr int32_t kMinTab = 15, kMaxTab = 31680;

// The limits are converted to the unit the box displays, so callers must pass values through
// TwipsToUnitValue on the way in and UnitValueToTwips on the way out.
TUpDownEdit* PositionBox(QWidget* parent) {
    auto* edit = new TUpDownEdit(parent);
    edit->SetNrOfDigitsAfterSeparator(2);
    edit->SetTailString(GetUnitSuffix());
    edit->Min = TwipsToUnitValue(kMinTab);
    edit->Max = TwipsToUnitValue(kMaxTab);
    return edit;
}

QString FormatMessage(const char* pattern, int32_t value) {
    return QString(pattern).replace("%d", QString::number(value));
}

} // namespace

// The tab manager is held by reference until OK registers the table, so it must outlive the form.
TEditTabsForm::TEditTabsForm(const TTabsDialogData& data, TTabManager& tabs, uint8_t mode)
    : TStdDlgForm(370, 247), Data(data), tabs_(tabs), mode_(mode) {
    setWindowTitle("Tabs");
    SetHelpTopic(11000);
    // An index without a table leaves the working copy empty, and the dialog opens with no stops.
    if (const TTabTable* table = tabs.Table(data.TableIndex)) Table.Assign(*table);
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    TabStopLstBx = new QListWidget(body);
    left->addWidget(BuddyLabel("&Tab positions:", TabStopLstBx, body));
    left->addWidget(TabStopLstBx, 1);
    DefTabStopUpDnEdt = PositionBox(body);
    DefTabStopLbl = BuddyLabel("Default tab &positions:", DefTabStopUpDnEdt, body);
    left->addWidget(DefTabStopLbl);
    left->addWidget(DefTabStopUpDnEdt);
    // In the other modes the box is hidden but still created, because FillList formats the list's
    // positions with it.
    DefTabStopLbl->setVisible(mode == 0);
    DefTabStopUpDnEdt->setVisible(mode == 0);
    // The range check is off while the stored step is put in, since that step may lie outside the
    // limits for typed values; the earlier setting is then restored.
    const bool check = DefTabStopUpDnEdt->RangeCheck;
    DefTabStopUpDnEdt->RangeCheck = false;
    DefTabStopUpDnEdt->SetValue(TwipsToUnitValue(data.DefaultTab));
    DefTabStopUpDnEdt->RangeCheck = check;
    layout->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    auto* alignment = new QGroupBox("Alignment", body);
    auto* alignLayout = new QVBoxLayout(alignment);
    // The order matters: a button's index is the alignment number packed into the stop. The leader
    // buttons below work the same way.
    const char* alignCaptions[] = {"&left", "&center", "&right", "d&ecimal", "&bar"};
    for (size_t i = 0; i < AlignRadBtns.size(); ++i) {
        AlignRadBtns[i] = new QRadioButton(alignCaptions[i], alignment);
        alignLayout->addWidget(AlignRadBtns[i]);
    }
    auto* leader = new QGroupBox("Leader", body);
    auto* leaderLayout = new QVBoxLayout(leader);
    const char* leaderCaptions[] = {"&1 none", "&2 ..........", "&3 ----------", "&4 _____"};
    for (size_t i = 0; i < LeaderRadBtns.size(); ++i) {
        LeaderRadBtns[i] = new QRadioButton(leaderCaptions[i], leader);
        leaderLayout->addWidget(LeaderRadBtns[i]);
    }
    middle->addWidget(alignment);
    middle->addWidget(leader);
    layout->addLayout(middle);

    auto* right = new QVBoxLayout;
    AddTabStopBtn = new QPushButton("&Add...", body);
    EditTabStopBtn = new QPushButton("&Modify...", body);
    DelTabStopBtn = new QPushButton("&Delete", body);
    right->addWidget(AddTabStopBtn);
    right->addWidget(EditTabStopBtn);
    right->addWidget(DelTabStopBtn);
    right->addStretch();
    layout->addLayout(right);

    // This also runs for row changes that FillList causes, so UpdateControls must only display the
    // table and never write to it.
    connect(TabStopLstBx, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(TabStopLstBx, &QListWidget::itemDoubleClicked, this, [this] { EditTabStopBtnClick(); });
    for (QRadioButton* button : AlignRadBtns)
        connect(button, &QRadioButton::clicked, this, [this] {
            if (!reacting_) return;
            StoreSelected();
            UpdateControls();
        });
    for (QRadioButton* button : LeaderRadBtns)
        connect(button, &QRadioButton::clicked, this, [this] {
            if (!reacting_) return;
            StoreSelected();
            UpdateControls();
        });
    connect(AddTabStopBtn, &QPushButton::clicked, this, [this] { AddTabStopBtnClick(); });
    connect(EditTabStopBtn, &QPushButton::clicked, this, [this] { EditTabStopBtnClick(); });
    connect(DelTabStopBtn, &QPushButton::clicked, this, [this] { DelTabStopBtnClick(); });
    FillList();
    // Needed even after FillList: with an empty table no row change is signalled, and this call is
    // what disables the buttons and sets reacting_ again.
    UpdateControls();
}

// The table is changed before the list is rebuilt, so a row may briefly point past its end; such a
// row counts as no selection.
int32_t TEditTabsForm::Selected() const {
    const int row = TabStopLstBx->currentRow();
    return row >= 0 && row < Table.Count() ? row : -1;
}

// Rebuilds the rows in table order and selects the first one. Callers that want another row select
// it afterwards, and UpdateControls must follow to turn reacting_ back on.
void TEditTabsForm::FillList() {
    reacting_ = false;
    TabStopLstBx->clear();
    for (int32_t stop : Table.Stops())
        TabStopLstBx->addItem(
            Q(DefTabStopUpDnEdt->FormatValue(TwipsToUnitValue(TabPosition(stop)))));
    if (Table.Count() > 0) TabStopLstBx->setCurrentRow(0);
}

// An index outside the table leaves the current row as it is, but the controls are refreshed in
// either case.
void TEditTabsForm::SelectStop(int32_t index) {
    if (index >= 0 && index < Table.Count()) TabStopLstBx->setCurrentRow(index);
    UpdateControls();
}

void TEditTabsForm::SelectPosition(int32_t position) {
    SelectStop(Table.IndexOfPosition(position));
}

void TEditTabsForm::UpdateControls() {
    reacting_ = false;
    const int32_t selected = Selected();
    const bool any = Table.Count() > 0 && selected >= 0;
    int32_t position = 0, alignment = 0, leader = 0;
    if (any) UnpackTabStop(Table[selected], position, alignment, leader);
    const bool bar = any && alignment == taBar;
    for (size_t i = 0; i < AlignRadBtns.size(); ++i) {
        AlignRadBtns[i]->setEnabled(Table.Count() > 0);
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for the moment; otherwise an old mark would remain when nothing is selected or a
        // bar tab hides its leader.
        AlignRadBtns[i]->setAutoExclusive(false);
        AlignRadBtns[i]->setChecked(any && alignment == static_cast<int32_t>(i));
        AlignRadBtns[i]->setAutoExclusive(true);
    }
    for (size_t i = 0; i < LeaderRadBtns.size(); ++i) {
        LeaderRadBtns[i]->setEnabled(Table.Count() > 0 && !bar);
        LeaderRadBtns[i]->setAutoExclusive(false);
        LeaderRadBtns[i]->setChecked(any && !bar && leader == static_cast<int32_t>(i));
        LeaderRadBtns[i]->setAutoExclusive(true);
    }
    EditTabStopBtn->setEnabled(Table.Count() > 0);
    DelTabStopBtn->setEnabled(Table.Count() > 0);
    reacting_ = true;
}

// A bar tab keeps its stored leader: the leader buttons are not its own.
void TEditTabsForm::StoreSelected() {
    const int32_t selected = Selected();
    if (selected < 0) return;
    int32_t position = 0, alignment = 0, leader = 0;
    UnpackTabStop(Table[selected], position, alignment, leader);
    // Taken before the new alignment is read. If a right tab with leader 2 becomes a bar, leader 2
    // is stored with it and the leader buttons are then cleared; when it is made a left tab again,
    // those blank buttons are not read and leader 2 comes back.
    const bool wasBar = alignment == taBar;
    for (size_t i = 0; i < AlignRadBtns.size(); ++i)
        if (AlignRadBtns[i]->isChecked()) alignment = static_cast<int32_t>(i);
    if (!wasBar)
        for (size_t i = 0; i < LeaderRadBtns.size(); ++i)
            if (LeaderRadBtns[i]->isChecked()) leader = static_cast<int32_t>(i);
    // One entry is replaced and the table refilled in the same order. The position does not
    // change, so the list's rows and texts still fit and need no rebuilding.
    std::vector<int32_t> stops = Table.Stops();
    stops[static_cast<size_t>(selected)] = PackTabStop(position, alignment, leader);
    Table.Clear();
    for (int32_t stop : stops)
        Table.AddTab(stop);
}

void TEditTabsForm::AddTabStopBtnClick() {
    // Checked before the position is asked for, so the user does not enter one that cannot be
    // added.
    if (Table.Count() >= kMaxTabStops) {
        ShowInfoMessage(S(FormatMessage(TooManyTabsMessage, kMaxTabStops)));
        return;
    }
    int32_t stop = kNoPreselectedTab;
    if (!EditTabPosition(stop)) return;
    const int32_t position = TabPosition(stop);
    // A position that already has a stop adds nothing; the existing stop is selected and keeps its
    // alignment and leader.
    if (!Table.HasTabAt(position)) {
        Table.AddTab(PackTabStop(position, taLeft, tlNone));
        Table.Sort();
        FillList();
    }
    SelectPosition(position);
}

void TEditTabsForm::EditTabStopBtnClick() {
    const int32_t selected = Selected();
    if (selected < 0) return;
    const int32_t old = Table[selected];
    int32_t stop = old;
    // Only the position of the returned stop is used, as its alignment and leader come back as 0;
    // the old kind is unpacked from the saved stop below.
    if (!EditTabPosition(stop)) return;
    int32_t position = 0, alignment = 0, leader = 0;
    UnpackTabStop(old, position, alignment, leader);
    // Removed before the check for a stop at the new position. Otherwise OK on an unchanged 720
    // would find the stop itself, take it for another one and not put it back.
    Table.DeleteTabAt(position);
    const int32_t moved = TabPosition(stop);
    // Onto another stop: the two merge and the other keeps its kind.
    if (!Table.HasTabAt(moved)) {
        Table.AddTab(PackTabStop(moved, alignment, leader));
        Table.Sort();
    }
    FillList();
    SelectPosition(moved);
}

void TEditTabsForm::DelTabStopBtnClick() {
    const int32_t selected = Selected();
    if (selected < 0) return;
    Table.DeleteTabAt(TabPosition(Table[selected]));
    FillList();
    // Deleting the last stop leaves no row to select, so the buttons are disabled from here.
    UpdateControls();
}

void TEditTabsForm::DlgButtonClick(QObject* sender) {
    // Cancel leaves before anything is stored or registered, so Data keeps its opening values.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    if (mode_ == 0) {
        if (!DefTabStopUpDnEdt->IsValueValid()) {
            // Clearing the modal result keeps the dialog open for a correction. This happens
            // before the table is registered, so a refused step leaves the tab manager unchanged.
            SetModalResult(0);
            DefTabStopUpDnEdt->ReportInvalidValue();
            return;
        }
        Data.DefaultTab = UnitValueToTwips(DefTabStopUpDnEdt->Value());
    }
    Data.TableIndex = tabs_.RegisterTable(Table);
    TStdDlgForm::DlgButtonClick(sender);
}

TEditTabStopForm::TEditTabStopForm(int32_t stop) : TStdDlgForm(199, 80), Stop(stop) {
    setWindowTitle("Tab position");
    QWidget* body = DialogBody(*this);
    auto* layout = new QHBoxLayout(body);
    TabStopUpDnEdt = PositionBox(body);
    layout->addWidget(BuddyLabel("&Tab position:", TabStopUpDnEdt, body));
    layout->addWidget(TabStopUpDnEdt);
    // Leaves room for the up and down arrows, which the layout does not place itself.
    layout->addSpacing(TabStopUpDnEdt->UpDown->width() + 2);
    // A new stop starts with an empty box instead of a number, as the marker value is not a
    // position.
    if (stop == kNoPreselectedTab) {
        TabStopUpDnEdt->SetEmpty(true);
    } else {
        TabStopUpDnEdt->RangeCheck = false;
        TabStopUpDnEdt->SetValue(TwipsToUnitValue(TabPosition(stop)));
        TabStopUpDnEdt->RangeCheck = true;
    }
}

void TEditTabStopForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    // An empty box is tested separately because it has no value to report and gets its own
    // message.
    if (TabStopUpDnEdt->Empty() || !TabStopUpDnEdt->IsValueValid()) {
        SetModalResult(0);
        if (TabStopUpDnEdt->Empty())
            ShowErrorMessage("The specified number is invalid.");
        else
            TabStopUpDnEdt->ReportInvalidValue();
        return;
    }
    // Alignment and leader are dropped here even when an existing stop was passed in; the caller
    // has to put them back.
    Stop = PackTabStop(UnitValueToTwips(TabStopUpDnEdt->Value()), taLeft, tlNone);
    TStdDlgForm::DlgButtonClick(sender);
}

// The preselected value is an index into the table, not a position; without one the first stop
// stays selected. The data is written only on OK.
bool EditTabStops(TTabsDialogData& data, TTabManager& tabs, int32_t preselected, uint8_t mode) {
    TEditTabsForm form(data, tabs, mode);
    if (preselected != kNoPreselectedTab) form.SelectStop(preselected);
    if (form.ShowModal() != mrOK) return false;
    data = form.Data;
    return true;
}

bool EditTabPosition(int32_t& stop) {
    TEditTabStopForm form(stop);
    if (form.ShowModal() != mrOK) return false;
    stop = form.Stop;
    return true;
}

} // namespace vel
