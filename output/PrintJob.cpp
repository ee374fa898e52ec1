/*
 * Prints a document's pages to a printer or to files, with several pages a sheet, booklets,
 * two-sided passes and envelopes. Construction puts the document into its printing state and
 * destruction puts it back. Prepare settles the page list, the sheet grid, the order of events and
 * the margin scale; each PrintNext then works through events up to the next page, so a caller can
 * show progress or cancel between pages, while Run does it all in one call. A planned job is a
 * list of events, and cells_ counts the cells filled so far to know when a sheet is full. Failures
 * and cancellations end in Stop.
 */
#include "output/PrintJob.h"

#include "core/ConstTables.h"
#include "engine/layout/Box.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Section.h"
#include "output/EnvelopePrint.h"
#include "output/PrinterMargins.h"
#include "platform/print/Printers.h"
#include "ui/MessageBox.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace vel {

const char* const LandscapeBookletMessage =
    "Sorry but Landscape mode documents cannot be printed as booklets.\r\rTo print this "
    "document as a booklet, please change its orientation to Portrait.\rIf this document "
    "already has Portrait page orientation, please try to print again with a different number "
    "of pages per sheet side.";
// Used twice by Prepare: shown to the user and stored as the outcome's error.
const char* const NoPagesToPrintMessage = "There is no page to print in the chosen range.";

namespace {

// The jobs that exist (one at a time in the program; tests may make more).
int32_t runningJobs = 0;

// The papers the print system lists for a printer, in the units the paper choice works in.
TPrinterPaperList PrintSystemPapers(const std::string& printer) {
    TPrinterPaperList list;
    const std::optional<print::TPrinterPapers> papers = print::GetPrinterPapers(&printer);
    // No answer from the print system gives an empty list, not an error.
    if (!papers) return list;
    // Adding 5 before dividing by 10 rounds to the nearest unit: 2794 becomes 279 and 2795 becomes
    // 280.
    for (const print::TPaper& paper : papers->Papers)
        list.Papers.emplace_back((paper.Width + 5) / 10, (paper.Height + 5) / 10);
    list.CustomSizes = papers->CustomSizes;
    return list;
}

// The zoom pages are painted at: the painter's pixels are 480 to the inch, close to a
// printer's resolution, and the canvas maps them to points.
constexpr int32_t PrintZoom = 500;
// These index OptionalMessages and are also passed along when the message is shown, so text and
// index must stay a pair.
constexpr uint8_t MarginSectionMessage = 24;
constexpr uint8_t MarginOptionsMessage = 25;

// A point is 20 twips, so 1440 twips, one inch, give 72.
double Points(double twips) {
    return twips / 20.0;
}

// Looks through the sections from the first up to and including the given one, and one filled slot
// of the three kinds is enough. The answer decides which distance PageInfo takes as the page's top
// or bottom margin.
bool HasHeaderOrFooter(const TDoc& doc, const TSection* section, bool header) {
    const THeaderFooterSlot slots[3] = {header ? hfOddHeader : hfOddFooter,
                                        header ? hfEvenHeader : hfEvenFooter,
                                        header ? hfFirstHeader : hfFirstFooter};
    // A section without its own header or footer shows the one of the section before.
    for (const auto& s : doc.Sections) {
        for (THeaderFooterSlot slot : slots)
            if (s->HeaderFooter[static_cast<size_t>(slot)]) return true;
        if (s.get() == section) break;
    }
    return false;
}

} // namespace

// A host that does not override this agrees to every step, so a two-sided job runs on without a
// pause.
bool TPrintHost::ShowTwoSidedPrintStep(const std::string&, int32_t, uint8_t, uint8_t) {
    return true;
}

void TPrintHost::Progress(int32_t, int32_t) {}

bool TPrintHost::Spool(print::TPrintOutput& output, std::string& error) {
    // The flag stays false, so this default spooling cannot be interrupted.
    const std::atomic<bool> never{false};
    return output.Spool(never, error);
}

TPrinterPaperList TPrintHost::PrinterPapers(const std::string& printer) {
    return PrintSystemPapers(printer);
}

void TPrintHost::PrinterSheet(const TPrinterSheetRequest&) {}

// Sizes and margins are in twips. Page is null for an index outside the document, and Section
// stays 0 when the page has no section.
struct TPrintJob::TPageInfo {
    TPage* Page = nullptr;
    int32_t Section = 0; // 1-based
    double Width = 0, Height = 0;
    bool Landscape = false;
    TPageGeometry Margins; // as the page itself lies
};

// Changes the document for as long as the job lives: view mode, output flag, zoom and pagination.
// The choices are clamped first because they are used as table indexes; paper choice 0 means the
// page's own size, and higher values count from 1 into PaperSizes.
TPrintJob::TPrintJob(TDoc& doc, TPrintChoices choices, TPrintTarget target, TPrintHost& host)
    : doc_(doc), choices_(std::move(choices)), target_(std::move(target)), host_(host) {
    choices_.Copies = std::clamp(choices_.Copies, 1, MaxCopies);
    choices_.PagesPerSheetIndex = std::clamp(choices_.PagesPerSheetIndex, 0, 5);
    choices_.PaperChoice = std::clamp(choices_.PaperChoice, 0, 35);
    // Saved before the first change below, as the destructor restores from these values.
    savedZoom_ = doc_.Zoom;
    savedViewMode_ = doc_.ViewMode;
    savedDirect_ = doc_.Paint.DirectPaint;
    // Pages are printed as the print layout shows them, at a zoom the document keeps as set.
    if (doc_.ViewMode != 0) doc_.SetViewMode(0);
    doc_.PushFlagOn(flOutput);
    ++pushedFlags_;
    doc_.SetZoom(PrintZoom);
    // Page indexes refer to this pagination, so it has to be done at the print zoom before Prepare
    // builds its page list.
    doc_.PaginateAll();
    ++runningJobs; // counted once made: a constructor that throws leaves no job behind
}

TPrintJob::~TPrintJob() {
    // A job dropped halfway counts as cancelled, and its unfinished output is aborted. One that
    // was not prepared has no output to abort.
    if (!ended_ && prepared_) Stop(std::string(), true);
    DeleteTemporaryPrinterForms();
    doc_.Paint.DirectPaint = savedDirect_;
    doc_.PopFlags(pushedFlags_);
    doc_.SetZoom(savedZoom_);
    if (doc_.ViewMode != savedViewMode_) doc_.SetViewMode(savedViewMode_);
    // Painting left pixel rectangles computed at the print zoom, so they are computed again once
    // zoom and view mode are back.
    for (TPage* page : doc_.Pages)
        page->ComputePixelRects();
    --runningJobs;
}

// True as long as a job object exists, even after its last page has been printed.
bool PrintJobRunning() {
    return runningJobs > 0;
}

TPrintJob::TPageInfo TPrintJob::PageInfo(int32_t page) const {
    TPageInfo info;
    if (page < 0 || page >= static_cast<int32_t>(doc_.Pages.size())) return info;
    info.Page = doc_.Pages[static_cast<size_t>(page)];
    const TSection* section = info.Page->GetSection();
    if (!section) return info;
    for (size_t i = 0; i < doc_.Sections.size(); ++i)
        if (doc_.Sections[i].get() == section) info.Section = static_cast<int32_t>(i) + 1;
    const TPageSetup& p = section->PageSetup;
    // At least 1, so that later scaling does not meet a page of zero size.
    info.Width = std::max(1, p[psWidth]);
    info.Height = std::max(1, p[psHeight]);
    info.Landscape = (p[psLandscape] & 0xFF) != 0;
    const bool header = HasHeaderOrFooter(doc_, section, true);
    const bool footer = HasHeaderOrFooter(doc_, section, false);
    // A header or footer lies nearer the edge than the text does, so its distance is what must
    // clear the printer's border. With a top margin of 1440 and a header distance of 720, the
    // check works with 720 if a header exists.
    info.Margins = {info.Width,
                    info.Height,
                    static_cast<double>(p[psLeft]),
                    static_cast<double>(header ? p[psHeaderDistance] : p[psTop]),
                    static_cast<double>(p[psRight]),
                    static_cast<double>(footer ? p[psFooterDistance] : p[psBottom])};
    return info;
}

// Pages are turned only in a mixed list with several pages a sheet. When all pages are landscape
// none is turned. Needs perSheet_ and allLandscape_, which Prepare sets first.
bool TPrintJob::Rotated(const TPageInfo& page) const {
    return perSheet_ > 1 && page.Landscape && !allLandscape_;
}

// The sheet a page is printed on, upright as it is set up.
TSize2 TPrintJob::SheetForPage(const TPageInfo& page) const {
    // The first case that applies wins: the shared grid's sheet, the chosen paper, the envelope's
    // paper, the page's own size.
    if (perSheet_ > 1) return {grid_.SheetWidth, grid_.SheetHeight};
    if (choices_.PaperChoice > 0) {
        const TPaperSize& paper = PaperSizes[choices_.PaperChoice - 1];
        // The paper's sides are sorted by length, so the sheet follows the page's orientation
        // whichever way the table lists them: 12240 by 15840 becomes 15840 by 12240 for a
        // landscape page.
        const double s = std::min(paper.Width, paper.Height);
        const double l = std::max(paper.Width, paper.Height);
        return page.Landscape ? TSize2{l, s} : TSize2{s, l};
    }
    if (EnvelopesOnPrinter()) {
        const TPrinterSheetRequest envelope = EnvelopeSheet(page);
        return {envelope.Width, envelope.Height};
    }
    return {page.Width, page.Height};
}

// A negative feed means that no envelope feed was chosen. Output to a file ignores the feed and
// keeps the page's own placing.
bool TPrintJob::EnvelopesOnPrinter() const {
    return choices_.EnvelopeFeed >= 0 && target_.File.empty();
}

// An envelope goes on the printer's paper nearest its size. A paper of its own size takes it
// as it lies; a larger one lies as the feed method has it, with the envelope where the feed
// puts it.
TPrinterSheetRequest TPrintJob::EnvelopeSheet(const TPageInfo& page) const {
    const uint8_t feed = static_cast<uint8_t>(std::clamp(choices_.EnvelopeFeed, 0, 5));
    const int32_t w = static_cast<int32_t>(page.Width), h = static_cast<int32_t>(page.Height);
    const TPrinterPaperChoice paper = ConfigurePrinterForPage(papers_, w, h);
    TPrinterSheetRequest request;
    request.Media = paper.Media;
    request.Landscape = EnvelopeFeedsLandscape(feed);
    if (paper.Exact) {
        request.Width = page.Width;
        request.Height = page.Height;
        return request;
    }
    const int32_t shortSide = std::min(paper.Width, paper.Height);
    const int32_t longSide = std::max(paper.Width, paper.Height);
    // The feed method, not the envelope, decides how the larger paper lies: with landscape feed,
    // paper of 12240 by 15840 gives a sheet 15840 wide.
    const int32_t sheetW = request.Landscape ? longSide : shortSide;
    const int32_t sheetH = request.Landscape ? shortSide : longSide;
    const TFeedOffset offset =
        EnvelopeFeedOffset(feed, choices_.EnvelopeFaceUp, sheetW, sheetH, w, h);
    request.Width = sheetW;
    request.Height = sheetH;
    request.X = offset.X;
    request.Y = offset.Y;
    return request;
}

// A printer job has one paper: an envelope of another size ends the job so far and starts a
// new one on its own paper.
bool TPrintJob::SwitchEnvelopeMedia(int32_t page) {
    const std::string media = EnvelopeSheet(PageInfo(page)).Media;
    if (media == media_) return true;
    // Output without any sheet is simply replaced, so no empty job goes to the printer. When
    // EndJob fails it has already stopped the whole print, so the caller only has to return.
    if (output_->SheetCount() > 0 || output_->SheetOpen()) {
        if (!EndJob()) return false;
    }
    print::TPrinterJobOptions options;
    options.Title = target_.Title;
    options.Sides = SidesForJob(false, 0, false, false);
    options.Media = media;
    output_ = print::TPrintOutput::ToPrinter(target_.Printer, options);
    media_ = media;
    return true;
}

// The order of steps matters: papers are needed for sheet sizes, the page list for the landscape
// test, that test for turning pages, the grid for the sheet order, and all of them for the margin
// check. On false the job has already been stopped, with its outcome filled in.
bool TPrintJob::Prepare() {
    prepared_ = true;
    if (target_.File.empty() && !target_.Printer.empty())
        papers_ = host_.PrinterPapers(target_.Printer);
    const int32_t count = static_cast<int32_t>(doc_.Pages.size());
    std::vector<std::pair<int32_t, int32_t>> ranges = choices_.Ranges;
    // "All pages" leaves out the envelopes attached at the end; they are offered afterwards.
    const int32_t envelopes = doc_.CountEnvelopePages();
    // With 12 pages of which 2 are envelopes, the range becomes 0 to 9.
    if (ranges.empty() && count > envelopes) ranges.emplace_back(0, count - envelopes - 1);
    // A range that runs past the document is cut at its last page.
    for (auto& [first, last] : ranges)
        last = std::min(last, count - 1);
    pages_ = BuildPageList(ranges, choices_.OddEven, choices_.Reverse);
    if (pages_.empty()) {
        ShowInfoMessage(NoPagesToPrintMessage);
        Stop(NoPagesToPrintMessage, false);
        return false;
    }
    perSheet_ = PagesPerSheetCounts[choices_.PagesPerSheetIndex];
    allLandscape_ =
        std::all_of(pages_.begin(), pages_.end(), [&](int32_t p) { return PageInfo(p).Landscape; });
    if (perSheet_ > 1) {
        // The widest and the tallest extent may come from different pages, so one cell size fits
        // them all. A turned landscape page of 15840 by 12240 counts as 12240 by 15840.
        TSize2 largest;
        for (int32_t p : pages_) {
            const TPageInfo info = PageInfo(p);
            const bool turned = Rotated(info);
            largest.Width = std::max(largest.Width, turned ? info.Height : info.Width);
            largest.Height = std::max(largest.Height, turned ? info.Width : info.Height);
        }
        // Without a chosen paper, the first listed page gives the sheet its size.
        TSize2 sheet{PageInfo(pages_.front()).Width, PageInfo(pages_.front()).Height};
        if (choices_.PaperChoice > 0) {
            const TPaperSize& paper = PaperSizes[choices_.PaperChoice - 1];
            sheet = {static_cast<double>(paper.Width), static_cast<double>(paper.Height)};
        }
        grid_ = ComputeSheetLayout(perSheet_, largest, sheet);
    }
    TSheetOrderInput in;
    in.Pages = static_cast<int32_t>(pages_.size());
    in.Copies = choices_.Copies;
    in.Collate = choices_.Collate;
    in.TwoSided = choices_.TwoSided;
    in.Booklets = choices_.Booklets;
    in.Duplex = choices_.Printer.Duplex;
    in.PrinterFlags = choices_.Printer.Flags;
    in.PerSheet = perSheet_;
    in.BookletSize = choices_.BookletSize;
    in.Columns = grid_.Columns;
    order_ = PlanSheetOrder(in);
    if (order_.LandscapeBooklet) {
        ShowInfoMessage(LandscapeBookletMessage);
        Stop(std::string(), true);
        return false;
    }
    if (!CheckMargins()) {
        Stop(std::string(), true);
        return false;
    }
    // Counts blank sheets and empty cells as well as pages, because PrintNext adds one to done_
    // for each event and both numbers go to Progress.
    total_ = 0;
    for (const TPlannedJob& job : order_.Jobs)
        total_ += static_cast<int32_t>(job.Events.size());
    return true;
}

// Finds the smallest scale any listed page needs to clear the printer's border, asks the user
// once, and leaves the result in extraScale_ for every page placed later. Returns false only when
// the user cancels.
bool TPrintJob::CheckMargins() {
    extraScale_ = 1.0;
    if (target_.Printer.empty()) return true; // a file has no border it cannot print on
    // An envelope is placed on its paper as the printer feeds it, border or not.
    if (EnvelopesOnPrinter()) return true;
    int32_t reported = 0;
    // Walks backwards so that the section reported at the end is that of the earliest page in the
    // list that does not fit.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
        const TPageInfo page = PageInfo(*it);
        const TSize2 sheet = SheetForPage(page);
        const uint8_t orientation = sheet.Width > sheet.Height ? 1 : 0;
        const TPrinterMinMargins min =
            GetPrinterMinMargins(&target_.Printer, nullptr, static_cast<int32_t>(sheet.Width),
                                 static_cast<int32_t>(sheet.Height), orientation);
        TSheetGrid grid =
            perSheet_ > 1 ? grid_ : TSheetGrid{1, 1, false, sheet.Width, sheet.Height, 1};
        TPageGeometry g = page.Margins;
        // A page 15840 wide with a top margin of 720 is checked as one 15840 high with a left
        // margin of 720; the old right margin becomes the top one.
        if (Rotated(page))
            // Turned to the left: the top lies along the sheet's left edge.
            g = {page.Height, page.Width, g.Top, g.Right, g.Bottom, g.Left};
        const double s = NeededPageScale(g, grid, min.Left, min.Top, min.Right, min.Bottom);
        if (s < 1) {
            reported = page.Section;
            extraScale_ = std::min(extraScale_, s);
        }
    }
    if (extraScale_ >= 1) return true;
    std::string text;
    uint8_t index = MarginOptionsMessage;
    // Naming a section only makes sense when each page has a sheet of its own at its own size;
    // otherwise the general text is used.
    if (choices_.PaperChoice > 0 || perSheet_ > 1) {
        text = OptionalMessages[MarginOptionsMessage].Text;
    } else {
        index = MarginSectionMessage;
        text = OptionalMessages[MarginSectionMessage].Text;
        // The section message must contain "%d": if it did not, replace would throw.
        text.replace(text.find("%d"), 2, std::to_string(std::max(1, reported)));
    }
    const uint16_t answer = ShowOptionalMessage(text, mtConfirmation, index);
    if (answer == mrCancel) return false;
    // Yes keeps the smaller scale; any other answer except cancel prints at full size.
    if (answer != mrYes) extraScale_ = 1.0;
    return true;
}

std::string TPrintJob::FileForJob(size_t job) const {
    if (job == 0) return target_.File;
    // Later jobs (the second pass of two-sided printing, a copy of its own) go beside it.
    const std::string& f = target_.File;
    const size_t slash = f.rfind('/');
    const size_t dot = f.rfind('.');
    // A dot counts as the start of an extension only after the last slash. For the second job
    // "docs/report.pdf" becomes "docs/report (2).pdf", and "docs.old/report" becomes
    // "docs.old/report (2)".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? f.substr(0, dot) : f;
    return stem + " (" + std::to_string(job + 1) + ")" + (hasExt ? f.substr(dot) : "");
}

bool TPrintJob::StartJob() {
    const TPlannedJob& job = order_.Jobs[job_];
    // Asked before any output is opened, so a refusal leaves nothing to abort for this job.
    if (job.AsksStep &&
        !host_.ShowTwoSidedPrintStep(target_.File.empty() ? target_.Printer : target_.File,
                                     job.StepSheets, job.Step, choices_.Printer.Flags)) {
        Stop(std::string(), true);
        return false;
    }
    if (!target_.File.empty()) {
        output_ = print::TPrintOutput::ToFile(FileForJob(job_));
    } else {
        // One printer job has one paper, so the first listed page decides it. Envelopes of another
        // size are handled later by SwitchEnvelopeMedia, which compares with media_.
        const TPageInfo first = PageInfo(pages_.front());
        const TSize2 sheet = SheetForPage(first);
        print::TPrinterJobOptions options;
        options.Title = target_.Title;
        options.Media = EnvelopesOnPrinter()
                            ? EnvelopeSheet(first).Media
                            : ConfigurePrinterForPage(papers_, static_cast<int32_t>(sheet.Width),
                                                      static_cast<int32_t>(sheet.Height))
                                  .Media;
        options.Sides = SidesForJob(choices_.Printer.Duplex != 0, choices_.Printer.Binding,
                                    sheet.Width > sheet.Height, choices_.TwoSided);
        media_ = options.Media;
        output_ = print::TPrintOutput::ToPrinter(target_.Printer, options);
    }
    // Each job starts on a fresh sheet with its first cell.
    cells_ = 0;
    return true;
}

// Closes a sheet that is only partly filled, then finishes the output before handing it to the
// host. Sheets and files are added to the outcome only after both have worked. Clearing output_ is
// what makes PrintNext start the next job.
bool TPrintJob::EndJob() {
    if (output_->SheetOpen()) EndSheet();
    std::string error;
    if (!output_->Finish(error) || !host_.Spool(*output_, error)) {
        Stop(error, false);
        return false;
    }
    outcome_.Sheets += output_->SheetCount();
    if (output_->IsFile()) outcome_.Files.push_back(output_->Target());
    output_.reset();
    return true;
}

// Does the work up to the next page and returns true while the caller should call again. The first
// call prepares the job if Run has not. False means the end, and the outcome tells whether it was
// success, cancellation or an error.
bool TPrintJob::PrintNext() {
    if (ended_) return false;
    if (!prepared_ && !Prepare()) return false;
    if (cancelRequested_) {
        Stop(std::string(), true);
        return false;
    }
    // Reached one call after the last job was sent, so Printed is set only when every job has gone
    // through.
    if (job_ >= order_.Jobs.size()) {
        outcome_.Printed = true;
        ended_ = true;
        return false;
    }
    if (!output_ && !StartJob()) return false;
    const std::vector<TPrintEvent>& events = order_.Jobs[job_].Events;
    const int32_t n = static_cast<int32_t>(pages_.size());
    // Empty cells and blank sheets cost nothing: they go with the next page.
    while (event_ < events.size()) {
        const TPrintEvent& e = events[event_++];
        // The paper has to be changed before the event is printed, since the change may end the
        // current output and replace it.
        if (EnvelopesOnPrinter() && e.Kind == TPrintEvent::Cell && e.Position >= 0 &&
            e.Position < n && !SwitchEnvelopeMedia(pages_[static_cast<size_t>(e.Position)]))
            return false;
        PrintEvent(e);
        ++done_;
        if (e.Kind == TPrintEvent::Cell && e.Position < n) break;
    }
    host_.Progress(done_, total_);
    // The job's last event also ends its output, so an error in spooling stops the print here,
    // before the next job begins.
    if (event_ >= events.size()) {
        if (!EndJob()) return false;
        ++job_;
        event_ = 0;
    }
    return true;
}

const TPrintOutcome& TPrintJob::Run() {
    if (Prepare())
        while (PrintNext()) {
        }
    return outcome_;
}

void TPrintJob::PrintEvent(const TPrintEvent& e) {
    switch (e.Kind) {
    case TPrintEvent::Blank:
        // A sheet still being filled must be closed first, so that the blank one comes out after
        // it.
        if (output_->SheetOpen()) EndSheet();
        BlankSheet();
        return;
    case TPrintEvent::SkipCell:
        // Moves the place of the next page on without closing a sheet, unlike an empty cell that
        // goes through CountCell.
        ++cells_;
        return;
    case TPrintEvent::Cell:
        break;
    }
    // Set before the cell is printed, because printing the sheet's last cell closes it and
    // EndSheet reads this flag.
    cutLinesWanted_ = e.CutLines;
    PrintCell(e.Position);
}

// The page at a position of the page list goes into the next cell of the sheet; a position
// past the list is an empty cell that still counts towards ending the sheet.
void TPrintJob::PrintCell(int32_t position) {
    if (position >= 0 && position < static_cast<int32_t>(pages_.size()))
        PrintPageOnSheet(pages_[static_cast<size_t>(position)]);
    else
        CountCell();
}

void TPrintJob::OpenSheet(TSize2 sheet) {
    output_->BeginSheet(Points(sheet.Width), Points(sheet.Height));
    // Remembered so that a blank sheet has the same size as the one before it.
    lastSheet_ = sheet;
}

void TPrintJob::BlankSheet() {
    TSize2 sheet = lastSheet_;
    if (sheet.Width <= 0) sheet = SheetForPage(PageInfo(pages_.front()));
    OpenSheet(sheet);
    // Ends the sheet on the output directly, so no cut lines are drawn on a blank sheet.
    output_->EndSheet();
}

void TPrintJob::CountCell() {
    ++cells_;
    // With 4 cells a sheet, the side ends when the count reaches 4, 8, 12 and so on.
    if (cells_ % perSheet_ != 0) return;
    // A side whose cells are all empty still comes out, so the sheets keep their order.
    if (output_->SheetOpen())
        EndSheet();
    else
        BlankSheet();
}

void TPrintJob::PrintPageOnSheet(int32_t index) {
    const TPageInfo page = PageInfo(index);
    if (!page.Page) {
        CountCell();
        return;
    }
    const TSize2 sheet = SheetForPage(page);
    // The first page on a sheet opens it; the following pages go onto the same one until its cells
    // are used up.
    if (!output_->SheetOpen()) OpenSheet(sheet);
    const bool turned = Rotated(page);
    const TSheetGrid grid =
        perSheet_ > 1 ? grid_ : TSheetGrid{1, 1, false, sheet.Width, sheet.Height, 1};
    const TSize2 onSheet =
        turned ? TSize2{page.Height, page.Width} : TSize2{page.Width, page.Height};
    content_ = PlacePageInCell(grid, cells_ % perSheet_, onSheet, extraScale_);
    if (EnvelopesOnPrinter()) {
        const TPrinterSheetRequest request = EnvelopeSheet(page);
        // An envelope takes its place from the feed method at full size, so neither the cell
        // placement nor the margin scale applies.
        content_ = TCellPlacement{request.X, request.Y, 1.0};
        host_.PrinterSheet(request);
    }
    const double k = content_.Scale, x = Points(content_.X), y = Points(content_.Y);
    gdi::TCanvas& canvas = *output_->Canvas();
    canvas.SetClipRegion(nullptr);
    // The turned page's top left corner lands at the bottom left of its place, at y plus the
    // scaled page width, and its top right corner lands at x, y.
    if (turned)
        // A quarter turn to the left through the canvas: text stays text.
        canvas.SetPlacement({0, -k, k, 0, x, y + k * Points(page.Width)});
    else
        canvas.SetPlacement({k, 0, 0, k, x, y});
    // The painter's pixels to the page's points.
    canvas.SetScale(1440.0 / 20.0 / doc_.ZoomedResolutionX, 1440.0 / 20.0 / doc_.ZoomedResolutionY);
    doc_.Paint.DirectPaint = true;
    // The rectangles must match the print zoom at the moment of painting.
    page.Page->ComputePixelRects();
    page.Page->Paint(canvas, 0, 0, nullptr);
    canvas.SetClipRegion(nullptr);
    // Puts the canvas back to plain sheet points, so the next page on the sheet does not inherit
    // this placement.
    canvas.SetPlacement({1, 0, 0, 1, 0, 0});
    ++cells_;
    if (cells_ % perSheet_ == 0) EndSheet();
}

void TPrintJob::EndSheet() {
    // Drawn last, over the finished pages, and only with more than two pages a sheet. The flag is
    // cleared so that the next sheet needs an event of its own asking for lines.
    if (choices_.CutLines && cutLinesWanted_ && perSheet_ > 2) {
        DrawCutLines();
        cutLinesWanted_ = false;
    }
    output_->EndSheet();
}

void TPrintJob::DrawCutLines() {
    gdi::TCanvas& canvas = *output_->Canvas();
    canvas.SetClipRegion(nullptr);
    canvas.SetPlacement({1, 0, 0, 1, 0, 0});
    cairo_t* cr = canvas.Native();
    cairo_save(cr);
    // With the identity matrix, widths and dashes are in the output's own units and do not depend
    // on a page's scale: a dot of 0.12 followed by a gap of 0.24.
    cairo_identity_matrix(cr);
    // Dotted as a 600 dpi printer draws them: one dot in three.
    const double dot = 72.0 / 600.0;
    const double dashes[2] = {dot, 2 * dot};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, dot);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const bool frame = choices_.PaperChoice > 0 || extraScale_ < 1;
    // Uses the placement of the last page put on the sheet, so it has to run before another page
    // changes content_.
    for (const TSegment& s : CutLineSegments(grid_, content_, frame)) {
        cairo_move_to(cr, Points(s.X1), Points(s.Y1));
        cairo_line_to(cr, Points(s.X2), Points(s.Y2));
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The one way out for errors and cancellations. Unfinished output is aborted, and ended_ makes
// later PrintNext calls return false at once. Sheets and files of jobs already finished stay in
// the outcome.
void TPrintJob::Stop(const std::string& error, bool cancelled) {
    if (output_) {
        output_->Abort();
        output_.reset();
    }
    ended_ = true;
    outcome_.Printed = false;
    outcome_.Cancelled = cancelled;
    outcome_.Error = error;
}

} // namespace vel
