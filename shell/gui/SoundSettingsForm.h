#pragma once
// "Sounds": the sound scheme, each event switched on or off or given a sound file of the
// user's own, and Play to hear an event. The dialog edits the sound manager's settings in
// place, so every change is heard at once; Cancel puts back what was there when it opened.

#include "shell/Sounds.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QCheckBox;

namespace vel {

inline constexpr int32_t cmSoundSettings = 641;

// The glyph of the shared strip that shows an event's state in the list, or -1 for none.
int SoundEventStateGlyph(const TSoundSettings& settings, const TSoundScheme* scheme,
                         int32_t eventId);

class TSoundSettingsForm : public TStdDlgForm {
public:
    explicit TSoundSettingsForm(TSoundManager& manager);

    QLineEdit* SchemeEdt = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* RmvBtn = nullptr;
    QListWidget* EventLstBx = nullptr;
    QLineEdit* CustSndEdt = nullptr;
    QPushButton* CustSndBrowseBtn = nullptr;
    QPushButton* CustSndClearBtn = nullptr;
    QPushButton* PlayBtn = nullptr;
    QCheckBox* EnableChkBx = nullptr;
    QPushButton* EnableAllBtn = nullptr;
    QPushButton* DisableAllBtn = nullptr;

    // Asks for a file: kind 0 a sound scheme, 1 a sound file; "" when the user cancels.
    // The open dialogs by default; tests answer for them.
    std::function<std::string(int kind)> ChooseFile;

    TSoundSettings SavedSettings;
    bool ControlsReady = false;

    int32_t SelectedEvent() const;
    void UpdateSchemeControls();
    void UpdateEventControls();
    void BrowseBtnClick();
    void RmvBtnClick();
    void CustSndBrowseBtnClick();
    void CustSndClearBtnClick();
    void PlayBtnClick();
    void EnableControlClick(QObject* sender);
    void DlgButtonClick(QObject* sender) override;

private:
    void Refresh();
    TSoundManager& manager_;
};

// Runs the dialog on the program's sound manager; nothing without one.
void ShowSoundSettings();

} // namespace vel
