#pragma once
// The "Table Of Contents" dialog: the options the table of contents is generated with, the
// template whose TOC styles give the entries their look, and a live preview of a table made
// for nine sample headings in a scratch document.

#include "core/Settings.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vel {

class TDoc;
class TUpDownEdit;

// What the dialog asks of the shell about templates. Opening asks the user nothing: a
// template that would need a password or fails to load gives nullptr.
struct TTocTemplates {
    // The template files, relative to the templates folder.
    std::function<std::vector<std::string>()> List;
    // The document of a template by its relative name: an open document, or one loaded into
    // `owned` (freed by the caller); nullptr when it cannot be read.
    std::function<TDoc*(const std::string& name, std::unique_ptr<TDoc>& owned)> Open;
};

class TTOCForm : public TStdDlgForm {
public:
    TTOCForm(TGenerateTOC_Options& options, TTocTemplates templates);
    ~TTOCForm() override;
    QCheckBox* PageNumChkBx = nullptr;
    QCheckBox* RightAlignChkBx = nullptr;
    QComboBox* LeaderCmbBx = nullptr;
    TUpDownEdit* LevelUpDnEdt = nullptr;
    QCheckBox* ShowTitleChkBx = nullptr;
    QLineEdit* TitleEdt = nullptr;
    QComboBox* FormatCmbBx = nullptr;
    QLabel* PreviewImg = nullptr;
    const std::vector<std::string>& TemplateList() const { return templates_; }
    const TGenerateTOC_Options& Working() const { return working_; }
    int32_t PreviewBuilds = 0;
    // The entries of the last preview, one per line.
    std::u16string PreviewText;
    void DlgButtonClick(QObject* sender) override;

private:
    void ShowData();
    void ControlChanged(QObject* sender);
    void ChooseTemplate(int32_t index);
    void BuildPreview();
    void FreeTemplate();
    TGenerateTOC_Options& options_;
    TGenerateTOC_Options working_;
    TTocTemplates source_;
    std::vector<std::string> templates_;
    TDoc* template_ = nullptr;
    std::unique_ptr<TDoc> ownedTemplate_;
    std::string templateName_;
    bool writing_ = false;
};

// True on OK; the options then hold the dialog's choices.
bool ShowTOCDialog(TGenerateTOC_Options& options, TTocTemplates templates = {});

// The leader and right alignment a template's TOC styles imply: right-aligned unless some
// TOC style has no tab stop; the common leader of their last stops, -1 when they differ, the
// given one when no style has a stop.
void InferTocLayout(const TDoc& templateDoc, TGenerateTOC_Options& options);

// The engine's options for generating the table.
struct TTocOptions;
void ToTocOptions(const TGenerateTOC_Options& options, TTocOptions& out);

} // namespace vel
