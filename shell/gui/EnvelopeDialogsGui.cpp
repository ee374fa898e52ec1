/*
 * Runs the Envelopes dialog on the command document and then prints envelopes or inserts them,
 * depending on the action the dialog leaves behind. Printing takes either a page range found in
 * the document before the dialog opened, or a temporary document built from the dialog's
 * addresses. Both routes pass through a cut-down Print dialog and the same job function, which
 * shows progress in its own window.
 */
#include "shell/gui/EnvelopeDialogsGui.h"

#include "core/Settings.h"
#include "dialogs/gui/AddressBookDlgs.h"
#include "dialogs/gui/DialogBase.h"
#include "dialogs/gui/EnvelopeForm.h"
#include "dialogs/gui/PrintDlg.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/Envelope.h"
#include "output/EnvelopePrint.h"
#include "platform/print/PrintOutput.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/EnvelopeCommands.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/PrintingForm.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>
#include <memory>

namespace vel {

namespace {

constexpr int32_t NewDocumentCommand = 100;

// Holds a reference to the progress form, so the form must outlive it; RunEnvelopeJob ensures this
// by declaring the form first.
class TEnvelopePrintHost : public TPrintHost {
public:
    explicit TEnvelopePrintHost(TPrintingForm& form) : form_(form) {}
    void Progress(int32_t done, int32_t total) override {
        form_.Status->setText(
            Q("Printing... " + std::to_string(done) + " / " + std::to_string(total)));
    }

private:
    TPrintingForm& form_;
};

// The Print dialog reduced to the printer, the copies and collation.
bool RunPrintEnvelopesDialog(int32_t pages, TPrintDialogResult& result) {
    TPrintDialogSetup setup;
    setup.PageCount = std::max(1, pages);
    for (const print::TPrinterInfo& printer : print::ListPrinters())
        setup.Printers.push_back(printer.Name);
    setup.DocumentName = "Envelopes.pdf";
    TPrintForm form(setup);
    form.setWindowTitle("Print Envelopes");
    form.SetHelpTopic(36000);
    form.ReduceToPrinterAndCopies();
    form.CopiesEdt->setText("1");
    // On cancel the result is left untouched, so callers must use it only after true.
    if (form.ShowModal() != mrOK) return false;
    result = form.Result();
    return true;
}

// Prints with the window's events flowing between pages; the live document's zoom and layout
// are restored by the job.
void RunEnvelopeJob(TDoc& doc, int32_t first, int32_t last, const TPrintDialogResult& what) {
    TPrintingForm form("Velmoran - Envelopes");
    TEnvelopePrintHost host(form);
    TPrintChoices choices;
    // Both ends are included: a temporary document of three pages is passed as 0 to 2.
    choices.Ranges = {{first, last}};
    choices.Copies = what.Choices.Copies;
    choices.Collate = what.Choices.Collate;
    const TEnvelopeOptions& envelopes = Options().Internal.Envelopes;
    // Feed methods above 5 are capped, so 7 becomes 5 while 3 stays 3.
    choices.EnvelopeFeed = std::min<int32_t>(envelopes.FeedMethod, 5);
    choices.EnvelopeFaceUp = envelopes.FeedFace;
    TPrintTarget target = what.Target;
    target.Title = "Velmoran - Envelopes";
    TPrintJob job(doc, choices, target, host);
    // A failed preparation ends the job before any page is printed, with a message only if the job
    // gives an error text.
    if (!job.Prepare()) {
        if (!job.Outcome().Error.empty()) ShowErrorMessage(job.Outcome().Error);
        return;
    }
    PrintPagesWithForm(job, form);
    // A cancelled job stays silent even if it carries an error text.
    if (!job.Outcome().Printed && !job.Outcome().Cancelled && !job.Outcome().Error.empty())
        ShowErrorMessage(job.Outcome().Error);
}

void PrintEnvelopes(TEnvelopeForm& form, TDoc* active, const TSelectedEnvelopes& selected) {
    // Envelopes already in the document are printed from it directly. With FirstPage 2 and
    // LastPage 4 the dialog is told of 4 - 2 + 1 = 3 pages.
    if (form.Kind() == TEnvelopeForm::ekSelected) {
        if (!active) return;
        TPrintDialogResult what;
        if (!RunPrintEnvelopesDialog(selected.LastPage - selected.FirstPage + 1, what)) return;
        RunEnvelopeJob(*active, selected.FirstPage, selected.LastPage, what);
        return;
    }
    // The job works on this document by reference, so it has to live until RunEnvelopeJob returns;
    // it is freed on leaving the function.
    const std::unique_ptr<TDoc> scratch =
        MakeEnvelopeDocument(form.EnvelopeAddresses(), form.ReturnText());
    const int32_t pages = static_cast<int32_t>(scratch->Pages.size());
    if (pages == 0) return;
    TPrintDialogResult what;
    if (!RunPrintEnvelopesDialog(pages, what)) return;
    RunEnvelopeJob(*scratch, 0, pages - 1, what);
    if (form.Kind() == TEnvelopeForm::ekSingle) OfferToSaveDeliveryAddress(form.DeliveryText());
}

void AddToDocument(TEnvelopeForm& form, TDoc* doc) {
    // The new document is fetched through the command document again, because the command does not
    // hand it back. If there is still none, nothing is inserted.
    if (!doc) {
        GetCommandManager().Execute(NewDocumentCommand);
        doc = GetCommandDocument();
        if (!doc) return;
    }
    // Header or footer editing is ended first, so that the insertion does not run in that mode.
    if (doc->EditedHeaderFooter) doc->ToggleHeaderFooterMode(nullptr, -1, nullptr);
    InsertEnvelopes(*doc, form.EnvelopeAddresses(), form.ReturnText(), false);
    RequestInterfaceUpdate();
    if (form.Kind() == TEnvelopeForm::ekSingle) OfferToSaveDeliveryAddress(form.DeliveryText());
}

} // namespace

void ShowEnvelopesDialog(TMainForm*) {
    TDoc* doc = GetCommandDocument();
    // Detection comes before the dialog because its result shapes the form, and the same range is
    // later used for printing.
    const TSelectedEnvelopes selected = doc ? DetectSelectedEnvelopes(*doc) : TSelectedEnvelopes{};
    TEnvelopeForm form(selected.Found, doc != nullptr);
    form.ShowModal();
    switch (form.Action) {
    case TEnvelopeForm::eaPrint:
        PrintEnvelopes(form, doc, selected);
        break;
    case TEnvelopeForm::eaAdd:
        AddToDocument(form, doc);
        break;
    default:
        break;
    }
}

void InstallEnvelopeDialogs(TCommandManager& manager, TMainForm* main) {
    InstallAddressBookDialogs();
    // The registered command may outlive the main window; the guarded pointer then yields null
    // instead of a dangling address.
    QPointer<TMainForm> owner(main);
    RegisterEnvelopeCommands(manager, [owner] { ShowEnvelopesDialog(owner.data()); });
}

} // namespace vel
