/*
 * Offers two actions and carries out neither itself: starting a test copy is left to a callback,
 * and switching to factory settings is only reported to the caller through the modal result.
 * Launching leaves the dialog open. Switching first makes sure that no other instance runs, then
 * asks for confirmation, and only then closes the dialog.
 */
#include "dialogs/gui/FactSettingsForm.h"

#include "ui/MessageBox.h"
#include "ui/gui/DlgButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vel {

TFactSettingsForm::TFactSettingsForm(std::function<void()> launchTestCopy,
                                     std::function<bool()> otherInstancesRunning)
    : launchTestCopy_(std::move(launchTestCopy)),
      otherInstancesRunning_(std::move(otherInstancesRunning)) {
    setWindowTitle("Factory Settings");
    SetHelpTopic(233000);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* checkText = new QLabel("If Velmoran is malfunctioning on your system,\nit might be "
                                 "linked to your current Velmoran settings.\n\nTo check up on "
                                 "this, you can launch a test copy of Velmoran with its default "
                                 "factory settings.",
                                 this);
    checkText->setWordWrap(true);
    LaunchBtn = new QPushButton("Launch a test copy of Velmoran\nwith factory settings", this);
    auto* switchText = new QLabel("If Velmoran works correctly under its default factory "
                                  "settings, you might want to restore them.",
                                  this);
    switchText->setWordWrap(true);
    SwitchBtn = new QPushButton("Switch to factory settings", this);
    grid->addWidget(checkText, 0, 0);
    grid->addWidget(LaunchBtn, 0, 1);
    grid->addWidget(switchText, 1, 0);
    grid->addWidget(SwitchBtn, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setVerticalSpacing(16);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* close = new TModalButton(this);
    close->setText("Close");
    // Differs from FactorySettingsResult (6), so the caller can tell a plain close from a request
    // to switch.
    close->ModalResult = 1;
    close->Cancel = true;
    CloseBtn = close;
    row->addWidget(CloseBtn);
    layout->addLayout(row);
    connect(LaunchBtn, &QPushButton::clicked, this, [this] { LaunchBtnClick(); });
    connect(SwitchBtn, &QPushButton::clicked, this, [this] { SwitchBtnClick(); });
    resize(520, sizeHint().height());
}

void TFactSettingsForm::LaunchBtnClick() {
    // Calling an empty std::function throws, so without a callback the button does nothing.
    if (launchTestCopy_) launchTestCopy_();
}

void TFactSettingsForm::SwitchBtnClick() {
    // Asked again at each click, so the user can close the other instances and press the button
    // again. Without a callback the check is passed over.
    if (otherInstancesRunning_ && otherInstancesRunning_()) {
        ShowInfoMessage("Please close other running instances of Velmoran.");
        return;
    }
    // Any answer but Yes leaves the dialog open with no result set.
    if (ShowMessageBox("Are you sure that you want to switch to factory settings of Velmoran?",
                       mtConfirmation, ButtonBit(mbYes) | ButtonBit(mbNo)) != mrYes)
        return;
    SetModalResult(FactorySettingsResult);
}

} // namespace vel
