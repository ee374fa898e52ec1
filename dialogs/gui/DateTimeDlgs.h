#pragma once
// "Date & Time" picks the format that Insert Date & Time writes and maintains the date/time
// catalogue: default date and time formats per language, the user's own versions of the
// pictures, the case style and whether the date is inserted as an updating field. It works on
// a copy of the catalogue, which replaces the program's only on OK. "Edit Date/Time Format"
// edits one picture with a live preview.

#include "core/DateFormats.h"
#include "core/DateTime.h"
#include "ui/gui/Forms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vel {

class TDateTimeForm : public TStdDlgForm {
public:
    TDateTimeForm();

    QListWidget* FmtLstBx = nullptr;
    QComboBox* LangCmbBx = nullptr;
    QListWidget* CaseLstBx = nullptr;
    QCheckBox* AutoUpdateChkBx = nullptr;
    QPushButton *DefDateBtn = nullptr, *DefTimeBtn = nullptr, *EditBtn = nullptr,
                *RestoreBtn = nullptr;

    TDateTimeFormatInfo Catalogue; // the working copy
    TDateTime SampleTime = 0;
    bool TimeSelected = false;

    uint32_t Language() const;
    TLangDateTimeFormatInfo& LangInfo();
    // The format index of the selected row, -1 for none.
    int32_t SelectedIndex() const;
    void Refresh();
    void SelectFormat(int32_t index);
    // The hint over a point of the list's viewport; empty for none.
    std::string HintAt(int32_t x, int32_t y);

    void DlgButtonClick(QObject* sender) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void EditClick();
    void RestoreClick();
    // The list grows to its longest row, within the screen.
    void FitListToRows();
    int32_t timeRows_ = 0;
};

class TEditDateFmtForm : public TStdDlgForm {
public:
    TEditDateFmtForm(const std::string& picture, bool timeOnly, uint32_t language);

    QLineEdit* FormatEdt = nullptr;
    QLineEdit* PreviewEdt = nullptr;
    QPlainTextEdit* LegendMemo = nullptr;
    void DlgButtonClick(QObject* sender) override;

private:
    void UpdatePreview();
    uint32_t language_;
    TDateTime time_;
};

// Runs "Date & Time"; true on OK, with the language selected in the dialog. On OK the
// program's catalogue holds the language's last-used format, the case style and the
// update choice.
bool ShowDateTimeDialog(uint32_t& language);
// Runs "Edit Date/Time Format"; true on OK with the edited picture.
bool EditDateTimeFormat(std::string& picture, bool timeOnly, uint32_t language);

} // namespace vel
