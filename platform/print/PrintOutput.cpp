/*
 * Writes sheets as PDF pages, either to a named file or to a temporary one that is then sent to a
 * CUPS printer. The order is BeginSheet and EndSheet per page, then Finish to complete the PDF,
 * then Spool to send it. One canvas serves the whole job and is created with the first sheet. The
 * finished_ flag decides whether Spool may go on and whether the destructor keeps a file. Failures
 * come back as false with a message for the user.
 */
#include "platform/print/PrintOutput.h"

#include "platform/system/Files.h"
#include "platform/system/Folders.h"

#include <cairo-pdf.h>
#include <cups/cups.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace vel::print {

namespace {

// A destination of the print system with its details, freed when it goes.
struct TDestination {
    explicit TDestination(const std::string& name)
        : Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr)) {
        // Info stays null when the destination is unknown or its details cannot be fetched; Spool
        // treats either null as an unavailable printer.
        if (Dest) Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest);
    }
    ~TDestination() {
        if (Info) cupsFreeDestInfo(Info);
        if (Dest) cupsFreeDests(1, Dest);
    }
    TDestination(const TDestination&) = delete;
    TDestination& operator=(const TDestination&) = delete;
    cups_dest_t* Dest = nullptr;
    cups_dinfo_t* Info = nullptr;
};

std::string PrinterFailure(const std::string& printer, const std::string& reason) {
    return "The document could not be printed on \"" + printer + "\": " + reason;
}

// Reads the last error CUPS recorded, so it must be called before another CUPS request replaces
// that error.
std::string CupsReason() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "the print system did not answer";
}

// A new empty file in the private temporary folder; empty when none can be made.
std::string NewTemporaryPdf() {
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    std::string pattern = folder + "/print-XXXXXX";
    // mkostemp replaces the X characters in pattern with a unique ending and creates the file,
    // which reserves the name. The descriptor is not needed, as the name is what the caller uses.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

// Streams the file to the print system as the single document of a job that already exists. On
// false the job is still there, and Spool cancels it.
bool SendFile(const TDestination& dest, const std::string& file, const std::atomic<bool>& cancel,
              int job, std::string& reason) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reason = "the job's file cannot be read";
        return false;
    }
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, job, "document",
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        reason = CupsReason();
        return false;
    }
    char buffer[65536];
    // The last, short read ends the loop but its bytes are still sent: 100000 bytes go out as
    // 65536 and then 34464. The cancel flag is looked at between blocks.
    while (in && !cancel) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        if (n > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(n)) !=
                         HTTP_STATUS_CONTINUE) {
            reason = CupsReason();
            return false;
        }
    }
    // Must come before the document is finished, since finishing would hand over a truncated file
    // as complete.
    if (cancel) {
        reason = "printing was cancelled";
        return false;
    }
    // IPP success codes run up to IPP_STATUS_OK_CONFLICTING, so a job accepted with substituted
    // options still counts as sent.
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info) >
        IPP_STATUS_OK_CONFLICTING) {
        reason = CupsReason();
        return false;
    }
    return true;
}

} // namespace

std::vector<TPrinterInfo> ListPrinters() {
    std::vector<TPrinterInfo> out;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        // Instances are saved option sets of a printer that is listed anyway, so they are left
        // out.
        if (d.instance || !d.name) continue;
        const char* info = cupsGetOption("printer-info", d.num_options, d.options);
        // The description is shown when there is one, otherwise the queue's name. The default
        // printer is put first in the list.
        TPrinterInfo printer{d.name, info && *info ? info : d.name, d.is_default != 0};
        if (printer.IsDefault)
            out.insert(out.begin(), printer);
        else
            out.push_back(printer);
    }
    cupsFreeDests(count, dests);
    return out;
}

std::unique_ptr<TPrintOutput> TPrintOutput::ToFile(const std::string& path) {
    std::unique_ptr<TPrintOutput> out(new TPrintOutput());
    out->path_ = path;
    return out;
}

std::unique_ptr<TPrintOutput> TPrintOutput::ToPrinter(const std::string& printer,
                                                      const TPrinterJobOptions& options) {
    std::unique_ptr<TPrintOutput> out(new TPrintOutput());
    out->printer_ = printer;
    out->options_ = options;
    return out;
}

TPrintOutput::~TPrintOutput() {
    // A finished PDF file is the one result that stays; an unfinished job or a printer's temporary
    // file is cleaned up.
    if (!finished_ || !IsFile()) Abort();
}

gdi::TCanvas& TPrintOutput::BeginSheet(double widthPt, double heightPt) {
    // A sheet left open is closed first, so callers may go from one BeginSheet to the next.
    if (sheetOpen_) EndSheet();
    if (!canvas_) {
        if (!IsFile() && path_.empty()) path_ = NewTemporaryPdf();
        canvas_ = gdi::TCanvas::CreatePdf(path_, widthPt, heightPt);
    } else {
        // Cairo requires the new size before anything is drawn on the page, which holds here
        // because the previous page has just been shown.
        cairo_pdf_surface_set_size(cairo_get_target(canvas_->Native()), widthPt, heightPt);
    }
    // Placement and clip outlast a page on the shared canvas, so they are reset to keep one
    // sheet's settings from shifting or cutting the next.
    canvas_->SetPlacement({1, 0, 0, 1, 0, 0});
    canvas_->SetClipRegion(nullptr);
    sheetOpen_ = true;
    return *canvas_;
}

void TPrintOutput::EndSheet() {
    if (!sheetOpen_) return;
    canvas_->SetPlacement({1, 0, 0, 1, 0, 0});
    canvas_->SetClipRegion(nullptr);
    canvas_->ShowPage();
    sheetOpen_ = false;
    ++sheets_;
}

bool TPrintOutput::Finish(std::string& error) {
    if (sheetOpen_) EndSheet();
    // A temporary file that could not be made in BeginSheet is reported here, through the path
    // that stayed empty.
    if (!canvas_ || path_.empty()) {
        error = IsFile() ? "Nothing was written to \"" + path_ + "\"."
                         : PrinterFailure(printer_, "no temporary file could be made");
        return false;
    }
    try {
        canvas_->Finish();
    } catch (const std::exception& e) {
        error = IsFile() ? std::string(e.what())
                         : PrinterFailure(printer_, "the job could not be written");
        // finished_ stays false on this path, so Spool refuses the job and the destructor discards
        // it.
        canvas_.reset();
        return false;
    }
    canvas_.reset();
    finished_ = true;
    return true;
}

// For a file there is nothing to send, so the answer is whether Finish succeeded. For a printer it
// creates the job, sends the PDF, cancels the job if sending failed, and deletes the temporary
// file either way.
bool TPrintOutput::Spool(const std::atomic<bool>& cancel, std::string& error) {
    if (IsFile()) return finished_;
    if (!finished_) {
        error = PrinterFailure(printer_, "the job was not finished");
        return false;
    }
    TDestination dest(printer_);
    if (!dest.Dest || !dest.Info) {
        error = PrinterFailure(printer_, "the printer is not available");
        return false;
    }
    cups_option_t* options = nullptr;
    int count = 0;
    if (!options_.Media.empty())
        count = cupsAddOption(CUPS_MEDIA, options_.Media.c_str(), count, &options);
    if (!options_.Sides.empty())
        count = cupsAddOption(CUPS_SIDES, options_.Sides.c_str(), count, &options);
    int job = 0;
    const ipp_status_t status = cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.Dest, dest.Info, &job,
                                                  options_.Title.c_str(), count, options);
    cupsFreeOptions(count, options);
    std::string reason;
    bool ok = status <= IPP_STATUS_OK_CONFLICTING && job > 0;
    // Taken before the cancel request below, which could replace the error text.
    if (!ok) reason = CupsReason();
    if (ok) ok = SendFile(dest, path_, cancel, job, reason);
    if (!ok && job > 0) cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.Dest, job);
    std::remove(path_.c_str());
    if (!ok) error = PrinterFailure(printer_, reason);
    return ok;
}

void TPrintOutput::Abort() {
    canvas_.reset(); // nothing of an unfinished canvas reaches the disk
    sheetOpen_ = false;
    if (!IsFile() && !path_.empty()) std::remove(path_.c_str());
    // Read before finished_ is cleared: a completed file is deleted as well when the caller aborts
    // after Finish.
    if (IsFile() && finished_) std::remove(path_.c_str());
    finished_ = false;
}

} // namespace vel::print
