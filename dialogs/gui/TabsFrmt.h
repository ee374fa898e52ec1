#pragma once
// "Tabs" edits one tab table (and, for a document, its default tab step) on a private copy;
// OK registers the result with the tab manager, which keeps every distinct table once, and
// hands back its index. "Tab position" asks for the one position that Add and Modify need.

#include "ui/Tabs.h"
#include "ui/gui/Forms.h"

#include <array>

class QListWidget;
class QPushButton;
class QRadioButton;
class QLabel;

namespace vel {

class TUpDownEdit;

struct TTabsDialogData {
    int32_t DefaultTab = 720; // twips
    int32_t TableIndex = -1;  // -1 none
    int32_t Extra = 0;        // carried through
};

// The mode without the default-step box (the paragraph and style dialogs).
inline constexpr uint8_t kTabsWithoutDefault = 1;
inline constexpr int32_t kNoPreselectedTab = static_cast<int32_t>(0x80000000u);

class TEditTabsForm : public TStdDlgForm {
public:
    TEditTabsForm(const TTabsDialogData& data, TTabManager& tabs, uint8_t mode);

    TTabsDialogData Data;
    TTabTable Table; // the working copy
    QListWidget* TabStopLstBx = nullptr;
    QLabel* DefTabStopLbl = nullptr;
    TUpDownEdit* DefTabStopUpDnEdt = nullptr;
    std::array<QRadioButton*, 5> AlignRadBtns{}; // left, centre, right, decimal, bar
    std::array<QRadioButton*, 4> LeaderRadBtns{};
    QPushButton* AddTabStopBtn = nullptr;
    QPushButton* EditTabStopBtn = nullptr;
    QPushButton* DelTabStopBtn = nullptr;

    void SelectStop(int32_t index);
    void AddTabStopBtnClick();
    void EditTabStopBtnClick();
    void DelTabStopBtnClick();
    void DlgButtonClick(QObject* sender) override;

private:
    void FillList();
    void UpdateControls();
    void StoreSelected();
    void SelectPosition(int32_t position);
    int32_t Selected() const;

    TTabManager& tabs_;
    uint8_t mode_;
    bool reacting_ = false; // false while the dialog sets its own controls
};

class TEditTabStopForm : public TStdDlgForm {
public:
    explicit TEditTabStopForm(int32_t stop);
    TUpDownEdit* TabStopUpDnEdt = nullptr;
    int32_t Stop;
    void DlgButtonClick(QObject* sender) override;
};

// True on OK; the data's three words come back.
bool EditTabStops(TTabsDialogData& data, TTabManager& tabs, int32_t preselected, uint8_t mode);
// A packed stop in and out (kNoPreselectedTab for a new one); on OK the entered position
// with alignment and leader 0.
bool EditTabPosition(int32_t& stop);

extern const char* const TooManyTabsMessage;

} // namespace vel
