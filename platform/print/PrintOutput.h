#pragma once
// The output of one print job: sheets drawn on a PDF canvas, each with its own size, that
// go to a file or to a printer of the print system (CUPS). A file is written beside its
// target and renamed; a printer job is spooled from a private temporary file, which can
// wait on a network printer and so runs where the caller chooses (a worker thread).

#include "platform/gdi/Canvas.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vel::print {

struct TPrinterInfo {
    std::string Name;
    std::string Description; // the printer's own description, or its name
    bool IsDefault = false;
};

// The print system's printers (the default first); empty without any or without CUPS.
std::vector<TPrinterInfo> ListPrinters();

// What a job asks of a printer.
struct TPrinterJobOptions {
    std::string Title;
    std::string Media; // a media name or "Custom.WxHmm"; empty for the printer's default
    std::string Sides; // "one-sided", "two-sided-long-edge", "two-sided-short-edge"
};

class TPrintOutput {
public:
    // A job written to a PDF file.
    static std::unique_ptr<TPrintOutput> ToFile(const std::string& path);
    // A job for a printer, kept in a private temporary file until Spool.
    static std::unique_ptr<TPrintOutput> ToPrinter(const std::string& printer,
                                                   const TPrinterJobOptions& options);
    ~TPrintOutput();
    TPrintOutput(const TPrintOutput&) = delete;
    TPrintOutput& operator=(const TPrintOutput&) = delete;

    // A new sheet of the given size in points; its canvas draws in points.
    gdi::TCanvas& BeginSheet(double widthPt, double heightPt);
    void EndSheet();
    bool SheetOpen() const { return sheetOpen_; }
    // The canvas of the open sheet (nullptr before the first).
    gdi::TCanvas* Canvas() { return canvas_.get(); }
    int32_t SheetCount() const { return sheets_; }

    // Closes the document: a file is in place afterwards; a printer job is ready to spool.
    // False with a message naming the file and the reason.
    bool Finish(std::string& error);
    // Hands a finished printer job to the print system; nothing for a file. May block;
    // cancel (set from another thread) stops it and cancels the job. False with a message.
    bool Spool(const std::atomic<bool>& cancel, std::string& error);
    // Drops whatever was written: nothing of the job is left behind.
    void Abort();

    bool IsFile() const { return printer_.empty(); }
    const std::string& Target() const { return IsFile() ? path_ : printer_; }

private:
    TPrintOutput() = default;
    std::string path_;    // the PDF being written
    std::string printer_; // empty for a file job
    TPrinterJobOptions options_;
    std::unique_ptr<gdi::TCanvas> canvas_;
    bool sheetOpen_ = false;
    bool finished_ = false;
    int32_t sheets_ = 0;
};

} // namespace vel::print
