#pragma once
// "Factory Settings": start a test copy of the program with its factory settings, or switch
// this program to them (the dialog then closes with the result 6; the caller restarts).

#include "ui/gui/Forms.h"

#include <functional>

class QPushButton;

namespace vel {

inline constexpr int32_t FactorySettingsResult = 6;

class TFactSettingsForm : public TFormEx {
public:
    // launchTestCopy starts the test copy (or brings a running one forward);
    // otherInstancesRunning tells whether another instance of the program runs now.
    TFactSettingsForm(std::function<void()> launchTestCopy,
                      std::function<bool()> otherInstancesRunning);

    QPushButton* LaunchBtn = nullptr;
    QPushButton* SwitchBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void LaunchBtnClick();
    void SwitchBtnClick();

private:
    std::function<void()> launchTestCopy_;
    std::function<bool()> otherInstancesRunning_;
};

} // namespace vel
