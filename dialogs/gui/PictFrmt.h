#pragma once
// "Picture" sizes the selected pictures (scales, the aspect lock, fitting the page) and shows
// their kinds, file sizes and pixel sizes; "Horizontal Line" edits a line's width (percent of
// the available width or absolute), height, colour and alignment, and can make them the
// default; "Proportional Font Scaling" asks for a percentage.

#include "engine/model/ShapeProperties.h"
#include "ui/gui/Forms.h"

#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace vel {

class TColorPalComboBox;
class TDocObject;
class TUpDownEdit;

// A scale or fit flag that differs among the pictures.
inline constexpr int32_t kMixedValue = INT32_MIN;

class TObjectFormatForm : public TStdDlgForm {
public:
    TObjectFormatForm(const std::vector<TDocObject*>& objects,
                      const std::vector<TDocObjFormatParams>& formats);

    TUpDownEdit *WidthEdt = nullptr, *HeightEdt = nullptr;
    TUpDownEdit *ZoomWidthEdt = nullptr, *ZoomHeightEdt = nullptr;
    QCheckBox *LockChkBx = nullptr, *FitChkBx = nullptr;
    QLabel *FormatLbl = nullptr, *FileSizeLbl = nullptr, *PixelSizeLbl = nullptr;

    int32_t ScaleX = 0, ScaleY = 0; // thousandths of a percent, or kMixedValue
    bool Lock = false;
    int32_t Fit = 0; // or kMixedValue
    bool SameSize = true;
    int32_t GoalWidth = 0, GoalHeight = 0; // the first picture's

    void ControlChange(QObject* sender);
    void UpdateControls(QObject* changed);
    void DlgButtonClick(QObject* sender) override;

private:
    void Statistics(const std::vector<TDocObject*>& objects,
                    const std::vector<TDocObjFormatParams>& formats);
    bool writing_ = false;
};

class THRForm : public TStdDlgForm {
public:
    THRForm(TDocObjFormatParams& format, int32_t availableWidth);

    TUpDownEdit* WEdt = nullptr;
    QComboBox* WCmbBx = nullptr;
    TUpDownEdit* HEdt = nullptr;
    TColorPalComboBox* ColorBox = nullptr;
    std::array<QRadioButton*, 3> AlignBtns{}; // left, center, right
    QCheckBox* OmitBox = nullptr;
    QPushButton* DefaultBtn = nullptr;
    bool PercentMode = true;

    void ControlChange(QObject* sender);
    void UpdateControls(QObject* changed);
    void DlgButtonClick(QObject* sender) override;

private:
    void DefaultClick();
    TDocObjFormatParams& format_;
    int32_t available_;
    bool writing_ = false;
};

class TScaleFontForm : public TStdDlgForm {
public:
    TScaleFontForm();
    TUpDownEdit* PercentageUpDnEdt = nullptr;
    void DlgButtonClick(QObject* sender) override;
};

// On OK the defined values go into every format record; true on OK.
bool EditPictureFormat(const std::vector<TDocObject*>& objects,
                       std::vector<TDocObjFormatParams>& formats);
// Edits the record in place (callers pass a working copy); availableWidth in twips. True on OK.
bool EditHorizontalLine(TDocObjFormatParams& format, int32_t availableWidth);
// True with the percentage when closed with OK on a value other than 100; the value is
// remembered either way.
bool AskFontScale(int32_t& percent);

extern const char* const OmitHorizontalLineDialogMessage;
// Bit of the internal option flags: new horizontal lines take the defaults without a dialog.
inline constexpr int32_t kOmitHorizontalLineDialogBit = 1 << 3;

} // namespace vel
