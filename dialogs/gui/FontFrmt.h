#pragma once
// The "Font Format" dialog: the one editor of a character format. Every caller (the Font
// command, styles, the brush, list levels, find formats) opens it on its own record and
// decides what to do with the result; the dialog itself changes no document, except that
// "&Default..." changes the default template.

#include "dialogs/DlgFormManager.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Formats.h"
#include "ui/gui/Forms.h"

#include <QCheckBox>
#include <QPixmap>

#include <array>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace vel {

class TColorPalComboBox;

// Mode bits of the format dialogs.
inline constexpr uint8_t kFormatModeUndefined = 1;   // any value may be left undefined
inline constexpr uint8_t kFormatModeNoHighlight = 4; // highlight not editable
inline constexpr uint8_t kFormatModeAnyHighlight = 8;
inline constexpr int32_t kAnyHighlight = static_cast<int32_t>(0xFE000000u);

// The underline kinds the dialog offers, in the order shown.
inline constexpr std::array<int32_t, 18> kUnderlineKinds = {0,  2,  1, 3,  6,  4,  20, 7,  23,
                                                            39, 55, 9, 25, 10, 26, 11, 27, 43};

// A check box whose grey state follows the single "undefined" value: a click goes from
// unchecked to checked, then to grey when grey is allowed, then back to unchecked.
class TTriStateCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

// A text that the preview shows instead of the selection (a note's reference mark, a list
// level's number); callers set it before opening the dialog and clear it afterwards.
std::u16string& FontPreviewSample();
// An underline kind's sample, a black line on white across the picture (none for kind 0).
QPixmap UnderlinePixmap(int32_t kind, int width, int height);

class TFontFormatForm : public TStdDlgForm {
public:
    TFontFormatForm(const TCharFormat& format, uint8_t mode, int32_t helpTopic);

    TCharFormat Format; // the working copy
    std::string FontName;
    uint8_t Mode;
    TDlgFormManager Manager;

    QTabWidget* Pages = nullptr;
    QLineEdit* FontEdt = nullptr;
    QListWidget* FontLstBx = nullptr;
    TValidationEdit* FontSizeEdt = nullptr;
    QListWidget* FontSizeLstBx = nullptr;
    TTriStateCheckBox* BChkBx = nullptr;
    TTriStateCheckBox* IChkBx = nullptr;
    TTriStateCheckBox* StrikeChkBx = nullptr;
    TTriStateCheckBox* DblStrikeChkBx = nullptr;
    TTriStateCheckBox* SupChkBx = nullptr;
    TTriStateCheckBox* SubChkBx = nullptr;
    TTriStateCheckBox* SmallCapsChkBx = nullptr;
    TTriStateCheckBox* AllCapsChkBx = nullptr;
    TTriStateCheckBox* ShadChkBx = nullptr;
    TTriStateCheckBox* OutlChkBx = nullptr;
    TTriStateCheckBox* EmbossChkBx = nullptr;
    TTriStateCheckBox* EngraveChkBx = nullptr;
    TColorPalComboBox* ColorCmbBx = nullptr;
    TColorPalComboBox* HiliteCmbBx = nullptr;
    TColorPalComboBox* UColorCmbBx = nullptr;
    QComboBox* UStyleCmbBx = nullptr;
    TUpDownEdit* CharScaleUpDnEdt = nullptr;
    QComboBox* IntervalTypeCmbBx = nullptr;
    TUpDownEdit* IntervalValUpDnEdt = nullptr;
    QComboBox* LocatTypeCmbBx = nullptr;
    TUpDownEdit* LocatValUpDnEdt = nullptr;
    TTriStateCheckBox* KernChkBx = nullptr;
    TValidationEdit* KernEdt = nullptr;
    QLabel* PreviewImg = nullptr;
    QPushButton* DefaultBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* PasteBtn = nullptr;
    // The framed text the preview showed last.
    std::u16string PreviewText;

    bool Validate();
    void DlgButtonClick(QObject* sender) override;

private:
    void BuildFontPage(QWidget* page);
    void BuildSpacingPage(QWidget* page);
    void BuildPreviewAndButtons(QWidget* body);
    void Wire();
    void SetUpColorBoxes();

    void GetDataFromControls(const void* sender);
    void ReadFont(const void* sender);
    void ReadSize(const void* sender);
    void ReadEffects(const void* sender);
    void ReadSpacing(const void* sender);
    void ReadEdit(TValidationEdit* edit, int32_t word, int32_t value);
    void SetDataToControls();
    void ShowFont();
    void ShowEffects();
    void ShowSpacing();
    void ShowEdit(TValidationEdit* edit, int32_t word, bool empty, int32_t value);
    void SetUndefined(int32_t tag);
    void PaintPreview();
    void DefaultClick();
    void CopyClick();
    void PasteClick();

    bool Undefinable() const { return (Mode & kFormatModeUndefined) != 0; }
    TManagedValidationEdit* Managed(const void* control) const;

    std::array<std::unique_ptr<TManagedValidationEdit>, 5> managed_;
};

// Runs the dialog on the format (mode: the bits above). On OK the result is copied back,
// with the language word undefined so that applying it never changes the language.
bool EditFontFormat(TCharFormat& format, uint8_t mode, int32_t helpTopic = 0);

} // namespace vel
