#pragma once
// The Print dialog: the printer (or a PDF file), the pages, the copies and the program's
// own options (odd or even pages, reverse order, two-sided printing, booklets, cut lines,
// pages per sheet, the paper actually loaded). Its rules keep the options consistent; OK
// checks the page ranges and the printer's two-sided settings before anything prints.
// Also the two-sided wizard and the step dialogs of manual two-sided printing.

#include "output/PrintJob.h"
#include "ui/gui/Forms.h"

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace vel {

// What the dialog opens with.
struct TPrintDialogSetup {
    int32_t PageCount = 1;     // every page of the document
    int32_t EnvelopePages = 0; // attached at the end, not among "All pages"
    int32_t CaretPage = 0;     // 0-based
    bool HasSelection = false;
    std::vector<std::string> Printers; // the print system's printers, the default first
    bool PressOkAtOnce = false;        // printing from the command line without a dialog
    std::string DocumentName;          // proposes the PDF file's name
    int32_t FirstPageWidth = 11906, FirstPageHeight = 16838; // the first section's, twips
};

// What it gives back on OK.
struct TPrintDialogResult {
    TPrintChoices Choices;
    bool Selection = false;
    TPrintTarget Target;
};

extern const char* const PageRangeInvalidMessage;
extern const char* const CopiesRangeMessage;
extern const char* const TwoSidedUnknownMessage;
extern const char* const NoPrinterText;

class TPrintForm : public TStdDlgForm {
public:
    explicit TPrintForm(const TPrintDialogSetup& setup);

    // Printer
    QComboBox* PrinterCmbBx = nullptr;
    QPushButton* PropertiesBtn = nullptr;
    QCheckBox* PrintToFileChkBx = nullptr;
    // Print range
    QRadioButton* AllPagesRdBtn = nullptr;
    QRadioButton* CurrentPageRdBtn = nullptr;
    QRadioButton* SelectionRdBtn = nullptr;
    QRadioButton* PagesRdBtn = nullptr;
    QLineEdit* PagesEdt = nullptr;
    QCheckBox* ReverseChkBx = nullptr;
    QComboBox* OddEvenCmbBx = nullptr;
    QCheckBox* TwoSidedChkBx = nullptr;
    QPushButton* TwoSidedOptionsBtn = nullptr;
    QCheckBox* BookletsChkBx = nullptr;
    QComboBox* BookletSizeCmbBx = nullptr;
    QCheckBox* CutLinesChkBx = nullptr;
    // Copies
    QLineEdit* CopiesEdt = nullptr;
    QCheckBox* CollateChkBx = nullptr;
    // Zoom
    QLabel* PagesPerSheetLbl = nullptr;
    QComboBox* PagesPerSheetCmbBx = nullptr;
    QComboBox* PaperCmbBx = nullptr;

    // The file the job goes to with "Print to file"; the wizard of a printer's two-sided
    // settings. Tests script them; the defaults are the program's own dialogs.
    std::function<bool(std::string& file)> ChooseFile;
    std::function<bool(const std::string& printer, TTwoSidedSettings& settings)> EditTwoSided;

    const TPrintDialogResult& Result() const { return result_; }
    // Leaves only the printer, the copies and collation, and shrinks the dialog to them.
    void ReduceToPrinterAndCopies();
    // The pages-per-sheet index (0-5) of the list's selection.
    int32_t PagesPerSheetIndex() const;
    void DlgButtonClick(QObject* sender) override;

private:
    void FillPagesPerSheetList(bool booklets);
    void SelectPagesPerSheet(int32_t index);
    void UpdatePagesPerSheetLabel();
    void UpdateCollateForPagesPerSheet();
    void BookletsClicked();
    std::string ReadSelectedPrinterName() const;
    bool EditSelectedPrinterTwoSidedOptions();
    bool EnsureTwoSidedOptionsKnown();
    bool ConfirmTwoSidedPaperSize();
    bool ReadCopies(int32_t& copies);
    bool Commit();

    TPrintDialogSetup setup_;
    TPrintDialogResult result_;
    TTwoSidedPrinterList printers_;
    bool ready_ = false;
    bool savedCollate_ = true;
    bool savedTwoSided_ = false;
    int32_t savedPagesPerSheet_ = 0;
};

// Runs the dialog; true with the result on OK.
bool RunPrintDialog(const TPrintDialogSetup& setup, TPrintDialogResult& result);

// The wizard of a printer's two-sided settings ("Two-sided Printing Options for ...").
class TTwoSidePrnOptFrm : public TFormEx {
public:
    TTwoSidePrnOptFrm(const std::string& printer, const TTwoSidedSettings& settings);
    TTwoSidedSettings Settings;
    QStackedWidget* Pages = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* Heading = nullptr;
    // Radio buttons by page: main (no duplex, duplex), feed side (front, reverse), output
    // side (up, down), binding (book, tablet).
    QRadioButton* Choices[4][2] = {};
    void Next();
    void Back();
    void UpdateControls();
};
bool EditTwoSidedOptions(TTwoSidedSettings& settings, const std::string& printer);

// A step of manual two-sided printing ("Two-Sided Printing (...)"); true on OK.
bool ShowTwoSidedPrintStep(const std::string& printer, int32_t sheets, uint8_t step,
                           uint8_t printerFlags);

// The pictures of the wizard and the steps, drawn by code for a 7-bit picture code.
QImage ComposeDuplexPicture(int32_t code);

} // namespace vel
