#pragma once
// "Batch Conversion": the document types, the source folder (with or without its
// sub-folders), the target format and the target folder of a batch. The form is made on first
// use and kept, so its choices stay for the rest of the run; OK checks the choices and lists
// the files to convert.

#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vel {

class TBatConvForm : public TStdDlgForm {
public:
    TBatConvForm();

    QCheckBox* TypeChkBx[6] = {}; // RTF, DOC, DOCX, ODT, COD, TXT
    QLineEdit* SrcPathEdt = nullptr;
    QPushButton* SrcBrowseBtn = nullptr;
    QCheckBox* SubFoldChkBx = nullptr;
    QComboBox* DestFmtCmbBx = nullptr;
    QLineEdit* DestPathEdt = nullptr;
    QPushButton* DestBrowseBtn = nullptr;

    // The files to convert, sorted; built by the OK check.
    std::vector<std::string> Files;
    // The folder chooser (ChooseFolderDialog; tests answer it): title, folder in and out.
    std::function<bool(const std::string& title, std::string& folder)> ChooseFolder;

    // The OK check: a type chosen, usable folders, documents found.
    void DlgButtonClick(QObject* sender) override;
    void BrowseClick(bool source);
};

// The form, made on first use with the current folder, the default document folder and the
// remembered target format; later uses keep its state but replace folders that are gone.
TBatConvForm& BatConvForm();
void FreeBatConvForm();

// The LoadSave option flag that keeps "include subfolders" between runs.
inline constexpr uint16_t BatConvInclSubFldrsFlag = 0x2000;

// The messages of the OK check.
inline constexpr const char* MsgBatchNoType = "Please choose at least one document type to convert.";
inline constexpr const char* MsgBatchNoFiles =
    "The specified source folder does not contain document files of the requested type.";

} // namespace vel
