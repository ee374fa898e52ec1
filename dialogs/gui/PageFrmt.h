#pragma once
// The "Page Settings" dialog: paper size and orientation, margins and header and footer
// distances, mirror margins, odd/even and first-page headers, suppressed endnotes, with a
// live page preview, the page-setup clipboard and "Default...". The checks made on OK live
// below the GUI line (dialogs/PageSettings.h).

#include "dialogs/DlgFormManager.h"
#include "dialogs/PageSettings.h"
#include "dialogs/gui/DialogBase.h"
#include "ui/gui/Forms.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vel {

class TDoc;

class TPageFormatForm : public TStdDlgForm {
public:
    TPageFormatForm(TDoc* document, const TPageSetup& setup, uint32_t commandFlags);

    TPageSetup Setup; // the working copy
    TDocRange Scope;  // first word kUndefinedWord unless a continuous run was chosen
    TDoc* Document;
    uint32_t CommandFlags;
    TDlgFormManager Manager;

    QTabWidget* Pages = nullptr;
    TValidationEdit* TopEdt = nullptr;
    TValidationEdit* BottomEdt = nullptr;
    TValidationEdit* LeftEdt = nullptr;
    TValidationEdit* RightEdt = nullptr;
    TValidationEdit* HeaderEdt = nullptr;
    TValidationEdit* FooterEdt = nullptr;
    TValidationEdit* WidthEdt = nullptr;
    TValidationEdit* HeightEdt = nullptr;
    QLabel* LeftLbl = nullptr;
    QLabel* RightLbl = nullptr;
    QCheckBox* MirrorChkBx = nullptr;
    QComboBox* PaperCmbBx = nullptr;
    QRadioButton* PortraitRadBtn = nullptr;
    QRadioButton* LandscapeRadBtn = nullptr;
    QLabel* OrientationImg = nullptr;
    QCheckBox* OddEvenChkBx = nullptr;
    QCheckBox* FirstPageChkBx = nullptr;
    QCheckBox* NoEndnotesChkBx = nullptr;
    QLabel* PreviewImg = nullptr;
    QComboBox* ApplyToCmbBx = nullptr;
    QPushButton* DefaultBtn = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* PasteBtn = nullptr;

    int32_t ApplyToCode() const;
    void DlgButtonClick(QObject* sender) override;

private:
    void SetDataToControls();
    void GetDataFromControls(const void* sender);
    void ShowEdit(TValidationEdit* edit, int32_t twips, int32_t maxTwips);
    void DrawPreview();
    void CopyClick();
    void PasteClick();
    void DefaultClick();

    std::array<TValidationEdit*, 8> edits_{};
    std::array<std::unique_ptr<TManagedValidationEdit>, 8> managed_;
};

// Runs the dialog on the page setup. commandFlags: the command manager's flags 0x400 (for
// one section from the Sections page: Apply to "This section" only) and 0x800 (no check of
// continuous sections); startPage: the tab to open, -1 for the one used last. On OK the
// setup, the Apply-to code and the scope range (first word kUndefinedWord when none) come
// back and the result is true.
bool ShowPageSettingsDialog(TDoc* document, TPageSetup& setup, uint8_t& applyTo, TDocRange& range,
                            uint32_t commandFlags = 0, int32_t startPage = -1);

} // namespace vel
