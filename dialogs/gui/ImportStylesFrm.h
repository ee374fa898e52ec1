#pragma once
// "Import Styles": the user picks an open document or a template and the styles to copy
// from it into the active document. A source that does not open says why under the list and
// another can be chosen; every source opened for the dialog is closed again unless it is
// handed to the caller on OK.

#include "engine/ops/StyleImport.h"
#include "ui/gui/Forms.h"

#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace vel {

class TStyleList;
struct TImportStylesInfo;

class TImportStylesForm : public TStdDlgForm {
public:
    TImportStylesForm(const TStyleList& destination, TImportStylesInfo& info);

    QListWidget* SrcStyleLstLstBx = nullptr;
    QListWidget* StylesToImportLstBx = nullptr;
    QLabel* SourceErrorLbl = nullptr; // why the chosen source shows no styles

    const TStyleList& Destination;
    TImportStylesInfo& Info;
    std::vector<std::string> Paths;
    TStyleImportSource Source; // the chosen source, while it is open
    std::string SourcePath;

    void ListSourceStyles();
    void DlgButtonClick(QObject* sender) override;
};

// True on OK, with the info's source sheet and selected indexes set and the source handed to
// the caller (a document opened for the dialog is then the caller's to close).
bool ChooseStylesToImport(const TStyleList& destination, TImportStylesInfo& info,
                          TStyleImportSource& source);

} // namespace vel
