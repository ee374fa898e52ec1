#include "shell/gui/PageNumberCommands.h"

#include "dialogs/gui/DocDialogs.h"
#include "dialogs/gui/PageNumDlg.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "engine/ops/Operation.h"
#include "engine/ops/PageNumbers.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"

namespace vel {

namespace {

constexpr int32_t PageNumberFormatCommand = 15700;
constexpr int32_t PageNumbersCommand = 15750;

// The numbering of the section at the caret, or of the page whose header or footer is edited.
void RunPageNumberFormat() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TSection* section = doc->EditedHeaderFooter && doc->EditedPage >= 0
                            ? doc->GetSectionOfPage(doc->EditedPage)
                            : nullptr;
    if (!section) section = doc->GetSectionOfParagraph(doc->Caret.Par);
    if (!section) return;
    TPageNumbering record{section->PageNumberFormat, section->FirstPageNumber};
    if (!ShowPageNumberFormatDialog(record)) return;
    doc->Perform(otFormatPageNumbers, {&record.Format, &record.Start});
}

// The placement is remembered while the program runs.
void RunPageNumbers() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    static TPageNumberPlacement placement;
    if (!EditPageNumberPlacement(placement)) return;
    InsertPageNumbers(*doc, placement);
    RequestInterfaceUpdate();
}

} // namespace

void RegisterPageNumberCommands(TCommandManager& manager) {
    manager.RegisterHandler({PageNumberFormatCommand,
                             PageNumberFormatCommand,
                             [](int32_t) { RunPageNumberFormat(); },
                             {}});
    manager.RegisterHandler(
        {PageNumbersCommand, PageNumbersCommand, [](int32_t) { RunPageNumbers(); }, {}});
    // "Format..." of the Page Numbers dialog: whether it changed the document shows in the
    // operation serial.
    SetPageNumberFormatRunner([&manager] {
        TDoc* doc = GetCommandDocument();
        if (!doc) return false;
        const uint32_t serial = doc->GetLastOperationSerial();
        manager.Execute(PageNumberFormatCommand);
        return GetCommandDocument() == doc && doc->GetLastOperationSerial() != serial;
    });
}

} // namespace vel
