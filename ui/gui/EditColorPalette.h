#pragma once
// "Customize Colors": the palette editor. The list shows the palette's colours by name; new
// colours come from the colour dialog; "&Restore Default" brings back the 72 built-in
// colours. On OK the palette takes the list's colours in order.

#include "ui/gui/FileDialogs.h"
#include "ui/gui/Forms.h"

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace vel {

class TEditColPalFrm : public TStdDlgForm {
public:
    explicit TEditColPalFrm(QWidget* parent = nullptr);

    QListWidget* LstBx = nullptr;
    QPushButton *NewBtn = nullptr, *ChangeBtn = nullptr, *DeleteBtn = nullptr;
    QPushButton *UpBtn = nullptr, *DownBtn = nullptr, *RestoreBtn = nullptr;
    TColorDialog ColorDlg;

    void SetColors(const std::vector<uint32_t>& colors);
    std::vector<uint32_t> Colors() const;

    void NewBtnClick();
    void ChangeBtnClick();
    void DeleteBtnClick();
    void MoveSelected(int32_t step);
    void RestoreBtnClick();
    void UpdateButtons();

private:
    void AddColorItem(uint32_t color, int32_t at = -1);
};

} // namespace vel
