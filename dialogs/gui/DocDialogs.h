#pragma once
// "Document Properties", "Page Numbering Format", "Paste Special" and "Apply Document
// Template".

#include "dialogs/DocumentDialogs.h"
#include "ui/gui/Forms.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace vel {

struct TDocProps;
class TEditW;
class TMemoW;
class TUpDownEdit;

class TDocPropertiesForm : public TStdDlgForm {
public:
    explicit TDocPropertiesForm(const TDocProps& properties);
    TEditW* TitleEdt = nullptr;
    TEditW* SubjEdt = nullptr;
    TEditW* AuthorEdt = nullptr;
    TEditW* KeywordsEdt = nullptr;
    TMemoW* CommentMemo = nullptr;
    // The five texts into the record; its other fields stay.
    void GetProperties(TDocProps& properties) const;
};
bool EditDocumentProperties(TDocProps& properties);

class TPgnFmtForm : public TStdDlgForm {
public:
    explicit TPgnFmtForm(const TPageNumbering& record);
    TPageNumbering Numbering; // the working copy
    QComboBox* NumFmtCmbBx = nullptr;
    QRadioButton* ContRadBtn = nullptr;
    QRadioButton* RestartRadBtn = nullptr;
    TUpDownEdit* InitNumUpDnEdt = nullptr;
    void DlgButtonClick(QObject* sender) override;

private:
    void Show();
    bool showing_ = false;
};
// True when OK changed the record (only then is an operation due).
bool ShowPageNumberFormatDialog(TPageNumbering& record);

// The clipboard's formats as Qt offers them.
class TQtClipboardFormats : public TClipboardFormatSource {
public:
    bool HasFormat(int32_t code) const override;
    bool HasContent() const override;
};

class TPasteSpecialForm : public TStdDlgForm {
public:
    // Without a source the system clipboard is read.
    explicit TPasteSpecialForm(TClipboardFormatSource* source = nullptr);
    QListWidget* FmtLstBx = nullptr;
    TPasteSpecialList List;
    int32_t Rebuilds = 0;
    // Reads the clipboard again; runs on every change of the clipboard.
    void Rebuild();
    int32_t SelectedFormat() const;
    void DlgButtonClick(QObject* sender) override;

private:
    std::unique_ptr<TClipboardFormatSource> own_;
    TClipboardFormatSource* source_;
};
// True on OK with the chosen clipboard format code, which is remembered ("PasteSpec_Fmt").
bool ShowPasteSpecialDialog(int32_t& format);

class TApplyTemplateForm : public TStdDlgForm {
public:
    TApplyTemplateForm();
    ~TApplyTemplateForm() override;
    QListWidget* DocLstBx = nullptr;
    QCheckBox* PreviewChkBx = nullptr;
    QLabel* MessageLbl = nullptr; // says why a preview changed nothing
    std::unique_ptr<TApplyTemplateSession> Session;
    void Show();
    void DlgButtonClick(QObject* sender) override;
};

} // namespace vel
