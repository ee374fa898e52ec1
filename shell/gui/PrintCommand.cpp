#include "shell/gui/PrintCommand.h"

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/PrintDlg.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/FieldUpdate.h"
#include "output/PrintJob.h"
#include "panels/ClipDocuments.h"
#include "platform/print/PrintOutput.h"
#include "shell/Command.h"
#include "shell/SaveCommands.h"
#include "shell/Sounds.h"
#include "shell/ViewCommands.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/PrintingForm.h"
#include "ui/MessageBox.h"

#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace vel {

const char* const PrintCancelledMessage = "Printing was cancelled.";
const char* const CannotInitializePrinterMessage = "Cannot initialize printer.";

namespace {

constexpr int32_t PrintCommand = 280;
constexpr int32_t PrintSound = 2080;
constexpr uint8_t TwoSidedBit = 0x02;
constexpr uint8_t UpdateFieldsBit = 0x20; // general option "UpdFlds"
constexpr uint16_t HideWhiteSpaceFlag = 0x08;
constexpr int32_t HideWhiteSpaceCommand = 8110;
constexpr size_t PrintDateField = 23; // PRINTDATE

class TWindowPrintHost : public TPrintHost {
public:
    TWindowPrintHost(TMainForm* main, TPrintingForm& form) : main_(main), form_(form) {}

    bool ShowTwoSidedPrintStep(const std::string& printer, int32_t sheets, uint8_t step,
                               uint8_t flags) override {
        return vel::ShowTwoSidedPrintStep(printer, sheets, step, flags);
    }
    void Progress(int32_t done, int32_t total) override {
        form_.Status->setText(
            Q("Printing... " + std::to_string(done) + " / " + std::to_string(total)));
        if (main_) main_->SetProgress(done);
    }
    // A network printer can keep the print system waiting: the window's events flow
    // meanwhile, and Cancel reaches the spooler.
    bool Spool(print::TPrintOutput& output, std::string& error) override {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = output.Spool(form_.Cancelled, error);
            done = true;
        });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done) loop.quit();
        });
        poll.start(20);
        if (!done) loop.exec();
        worker.join();
        return ok;
    }

private:
    QPointer<TMainForm> main_;
    TPrintingForm& form_;
};

// Prints with the window's events flowing between pages; Cancel stops after the page.
TPrintOutcome RunJob(TDoc& doc, const TPrintDialogResult& what, TMainForm* main,
                     bool& userCancelled) {
    TPrintingForm form(what.Target.Title);
    TWindowPrintHost host(main, form);
    TPrintJob job(doc, what.Choices, what.Target, host);
    if (!job.Prepare()) return job.Outcome();
    if (main) main->BeginProgress(job.Total(), "Printing...");
    PrintPagesWithForm(job, form);
    userCancelled = form.Cancelled;
    if (main) main->EndProgress(job.Outcome().Printed);
    return job.Outcome();
}

struct TPrintRequest {
    TPrintDialogSetup Setup;
    TPrintDialogResult Result;
};

bool AskWhatToPrint(TDoc& doc, TPrintRequest& request) {
    TPrintDialogSetup& setup = request.Setup;
    setup.PageCount = std::max<int32_t>(1, static_cast<int32_t>(doc.Pages.size()));
    setup.CaretPage = std::clamp(doc.GetCurrentPage(), 0, setup.PageCount - 1);
    setup.EnvelopePages = doc.CountEnvelopePages();
    setup.HasSelection = doc.HasSelection();
    for (const print::TPrinterInfo& printer : print::ListPrinters())
        setup.Printers.push_back(printer.Name);
    const std::filesystem::path name(doc.FileName.empty() ? "Document" : doc.FileName);
    // A file printed to goes where the document would be saved.
    setup.DocumentName = SaveDialogFolder(doc) + name.stem().string() + ".pdf";
    if (!doc.Sections.empty()) {
        setup.FirstPageWidth = doc.Sections.front()->PageSetup[psWidth];
        setup.FirstPageHeight = doc.Sections.front()->PageSetup[psHeight];
    }
    if (HasCmdLineSwitch(clsPrintTo)) {
        // The printer named after the file, its own settings, one copy, one side.
        request.Result.Target.Printer = CmdLineArgs.size() > 2 ? CmdLineArgs[2] : std::string();
        request.Result.Target.Title = setup.DocumentName;
        request.Result.Choices.Collate = (Options().Print.PrintFlags & 1) != 0;
        return true;
    }
    setup.PressOkAtOnce = StartMode == 2 && HasCmdLineSwitch(clsNoPrintDialog);
    return RunPrintDialog(setup, request.Result);
}

bool UpdateFieldsBeforePrinting() {
    return (Options().General.GeneralFlags & UpdateFieldsBit) != 0;
}

void UpdateMainTextFields(TDoc& doc) {
    if (!UpdateFieldsBeforePrinting()) return;
    const TDocRange main = doc.GetMainTextRange();
    UpdateAutomaticFields(doc, nullptr, &main);
}

// A printout carries the date it was printed; headers and footers that show it are laid out
// again with the new value.
void StampPrintDate(TDoc& doc) {
    doc.Props.LastPrinted = DocumentTimeNow();
    UpdateMainTextFields(doc);
    TFieldTypeSet printDate;
    printDate.set(PrintDateField);
    if (HeaderFooterHasFieldOfTypes(doc, printDate)) {
        doc.SetFlag(flRefreshLayoutFields, true);
        doc.SetFlag(flForceLayoutFieldRefresh, true);
        RefreshLayoutDependentFields(doc);
        doc.SetFlag(flForceLayoutFieldRefresh, false);
    }
}

// Pages without their white space are a screen convenience: the printer gets whole pages.
class TWholePagesForPrinting {
public:
    TWholePagesForPrinting() {
        if ((Options().View.ViewFlags & HideWhiteSpaceFlag) == 0) return;
        GetCommandManager().Execute(HideWhiteSpaceCommand);
        toggled_ = true;
    }
    ~TWholePagesForPrinting() {
        if (toggled_) GetCommandManager().Execute(HideWhiteSpaceCommand);
    }
    TWholePagesForPrinting(const TWholePagesForPrinting&) = delete;
    TWholePagesForPrinting& operator=(const TWholePagesForPrinting&) = delete;

private:
    bool toggled_ = false;
};

constexpr uint8_t PrintEnvelopesQuestion = 18;
constexpr int32_t EnvelopesCommand = 1200;

// After the pages, the envelopes attached at the end of the document are offered: they are
// selected and handed to the Envelopes dialog, which opens on the envelopes it finds
// selected and prints them.
void OfferEnvelopes(TDoc& doc, int32_t envelopes) {
    if (envelopes <= 0 || static_cast<int32_t>(doc.Pages.size()) <= envelopes) return;
    const TOptionalMessage& question = OptionalMessages[PrintEnvelopesQuestion];
    const TDocumentWatch watch(doc);
    if (ShowOptionalMessage(question.Text, mtConfirmation, PrintEnvelopesQuestion) != mrYes) return;
    if (!watch.Unchanged()) return;
    const TDocRange main = doc.GetMainTextRange();
    const TPage& first = *doc.Pages[doc.Pages.size() - static_cast<size_t>(envelopes)];
    for (const TLine* line : first.CollectLines(0xFF)) {
        if (!line->Paragraph || doc.GetStoryOfParagraph(line->Paragraph->Index) != 0) continue;
        doc.SetSelection(line->Paragraph->Index, line->FirstChar, main.End.Par, main.End.Offset, 0);
        break;
    }
    GetCommandManager().Execute(EnvelopesCommand);
    doc.SetCaret(main.End.Par, std::max(0, main.End.Offset - 1));
    doc.Repaint();
}

void PrintDocument(TDoc& source, TMainForm* main) {
    PlaySoundEvent(PrintSound);
    UpdateMainTextFields(source);
    const int32_t viewMode = source.ViewMode;
    if (viewMode != 0) source.SetViewMode(0);
    TWholePagesForPrinting wholePages;
    source.PaginateAll();
    RefreshLayoutDependentFields(source);
    TPrintRequest request;
    const TDocumentWatch watch(source);
    const bool asked = AskWhatToPrint(source, request);
    // What ran while the dialog was open may have closed the document or changed it: a
    // closed one is gone, a changed one is not printed from what the dialog was shown.
    if (!watch.Open()) return;
    const bool go = asked && watch.Unchanged();
    if (go && request.Result.Target.Printer.empty() && request.Result.Target.File.empty()) {
        ShowErrorMessage(CannotInitializePrinterMessage);
    } else if (go) {
        // A selection prints from a document of its own, which copies its styles and lists.
        std::unique_ptr<TDavevuVode> clip;
        TDoc* printed = &source;
        if (request.Result.Selection) {
            clip = std::make_unique<TDavevuVode>(source);
            clip->AppendSelection(source);
            printed = clip->ClipDoc.get();
            UpdateMainTextFields(*printed);
        } else {
            StampPrintDate(source);
        }
        const QImage snapshot = main ? main->grab().toImage() : QImage();
        if (main) {
            SetFrozenMainWindowImage(&snapshot, main->mapToGlobal(QPoint(0, 0)));
            main->setEnabled(false);
        }
        bool userCancelled = false;
        const TPrintOutcome outcome = RunJob(*printed, request.Result, main, userCancelled);
        if (main) {
            main->setEnabled(true);
            SetFrozenMainWindowImage(nullptr, QPoint());
        }
        if (!outcome.Error.empty())
            ShowErrorMessage(outcome.Error);
        else if (userCancelled)
            ShowInfoMessage(PrintCancelledMessage);
        else if (outcome.Printed && !request.Result.Selection)
            OfferEnvelopes(source, request.Setup.EnvelopePages);
        if (!watch.Open()) return;
    }
    if (source.ViewMode != viewMode) source.SetViewMode(viewMode);
    RearrangeDocumentView(source);
}

} // namespace

void RegisterPrintCommand(TCommandManager& manager, TMainForm& main) {
    QPointer<TMainForm> window(&main);
    TCommandHandler handler;
    handler.First = handler.Last = PrintCommand;
    handler.Execute = [window](int32_t) {
        if (TDoc* doc = GetCommandDocument()) PrintDocument(*doc, window.data());
    };
    manager.RegisterHandler(std::move(handler));
}

} // namespace vel
