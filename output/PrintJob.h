#pragma once
// One print job of a document: the chosen pages in the chosen order, laid out on sheets
// (several pages per sheet, booklets, turned pages, an extra shrink for the printer's
// border) and drawn by the page painter on the output's sheets. The job advances one page
// at a time, so that a window can keep its events flowing and stop it between pages.

#include "output/PrintLayout.h"
#include "platform/print/PrintOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;

// What the user chose in the Print dialog.
struct TPrintChoices {
    // Page pairs (0-based); empty: every page.
    std::vector<std::pair<int32_t, int32_t>> Ranges;
    TOddEven OddEven = oeAll;
    bool Reverse = false;
    bool TwoSided = false;
    bool Booklets = false;
    int32_t BookletSize = UnlimitedBookletSize;
    bool CutLines = true;
    bool Collate = true;
    int32_t Copies = 1;
    int32_t PagesPerSheetIndex = 0;
    int32_t PaperChoice = 0;   // 0 the document's page size, n entry n - 1 of PaperSizes
    TTwoSidedSettings Printer; // the printer's two-sided settings
    // Envelopes on a printer: the feed method 0-5 (-1: not envelopes) and whether they go in
    // face up. Each page's own size is then the job's paper, lying as the feed method has it.
    int32_t EnvelopeFeed = -1;
    bool EnvelopeFaceUp = false;
};

// What a sheet of a printer job asks of the printer: the paper (the job's media), the way it
// lies, the sheet's size as it lies (twips) and where the page's top left corner sits on it.
struct TPrinterSheetRequest {
    std::string Media;
    bool Landscape = false;
    double Width = 0, Height = 0;
    double X = 0, Y = 0;
    bool operator==(const TPrinterSheetRequest&) const = default;
};

// Where the job goes: a printer of the print system, or a PDF file (File not empty; Printer
// may still name the printer whose border applies).
struct TPrintTarget {
    std::string Printer;
    std::string File;
    std::string Title;
};

// What a job asks of the one who runs it.
class TPrintHost {
public:
    virtual ~TPrintHost() = default;
    // A step of manual two-sided printing; false cancels the job.
    virtual bool ShowTwoSidedPrintStep(const std::string& printer, int32_t sheets, uint8_t step,
                                       uint8_t printerFlags);
    virtual void Progress(int32_t done, int32_t total);
    // Hands a finished output to the print system (a window runs it off its thread).
    virtual bool Spool(print::TPrintOutput& output, std::string& error);
    // The papers a printer takes (the print system's list).
    virtual TPrinterPaperList PrinterPapers(const std::string& printer);
    // An envelope is about to be printed on a sheet of a printer job.
    virtual void PrinterSheet(const TPrinterSheetRequest& request);
};

struct TPrintOutcome {
    bool Printed = false;           // every job went out
    bool Cancelled = false;         // the user stopped it (a question, a step or Cancel)
    std::string Error;              // why it failed, naming the printer or file
    std::vector<std::string> Files; // the PDF files written
    int32_t Sheets = 0;
};

class TPrintJob {
public:
    TPrintJob(TDoc& doc, TPrintChoices choices, TPrintTarget target, TPrintHost& host);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // Lays the pages out and asks about the printer's border; false when there is nothing to
    // print (cancelled, or a booklet of a landscape grid: the outcome says).
    bool Prepare();
    // Prints the next page; false once the job has ended.
    bool PrintNext();
    // Stops after the current page; whatever is unfinished is dropped.
    void Cancel() { cancelRequested_ = true; }
    // Prepare and every page.
    const TPrintOutcome& Run();
    const TPrintOutcome& Outcome() const { return outcome_; }

    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
    int32_t Total() const { return total_; }

private:
    struct TPageInfo;
    TPageInfo PageInfo(int32_t page) const;
    bool Rotated(const TPageInfo& page) const;
    TSize2 SheetForPage(const TPageInfo& page) const;
    bool EnvelopesOnPrinter() const;
    TPrinterSheetRequest EnvelopeSheet(const TPageInfo& page) const;
    bool SwitchEnvelopeMedia(int32_t page);
    bool CheckMargins();
    bool StartJob();
    bool EndJob();
    void PrintEvent(const TPrintEvent& event);
    void PrintCell(int32_t position);
    void PrintPageOnSheet(int32_t page);
    void CountCell();
    void OpenSheet(TSize2 sheet);
    void EndSheet();
    void BlankSheet();
    void DrawCutLines();
    void Stop(const std::string& error, bool cancelled);
    std::string FileForJob(size_t job) const;

    TDoc& doc_;
    TPrintChoices choices_;
    TPrintTarget target_;
    TPrintHost& host_;
    TPrintOutcome outcome_;

    std::vector<int32_t> pages_; // the page list
    int32_t perSheet_ = 1;
    bool allLandscape_ = false;
    TSheetGrid grid_;
    double extraScale_ = 1.0;
    TSheetOrder order_;
    size_t job_ = 0, event_ = 0;
    int32_t done_ = 0, total_ = 0;
    int32_t cells_ = 0;
    bool cutLinesWanted_ = false;
    TSize2 lastSheet_;
    TCellPlacement content_;
    std::unique_ptr<print::TPrintOutput> output_;
    TPrinterPaperList papers_; // the printer's papers, read once
    std::string media_;        // the media of the printer output being written
    bool prepared_ = false, ended_ = false, cancelRequested_ = false;
    // The document's state while it is printed.
    int32_t savedZoom_ = 100, savedViewMode_ = 0;
    bool savedDirect_ = false;
    int32_t pushedFlags_ = 0;
};

// A print job exists: its document is laid out for the printer until the job is gone, so
// the main window's idle work does not bring the interface up to date from it meanwhile.
bool PrintJobRunning();

} // namespace vel
