// The paste commands of the Edit menu and the paste options.

#include "shell/PasteCommands.h"

#include "core/HookSlots.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "panels/ClipboardManager.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/Events.h"
#include "shell/Sounds.h"

namespace vel {

namespace {

THookSlot<TPasteSpecialChooser> pasteSpecialChooser("SetPasteSpecialChooser");

THookSlot<TPasteSpecialChooser>& Chooser() {
    return pasteSpecialChooser;
}

void PasteFromClipboard(int32_t command, int32_t format) {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TPasteData request;
    // A clipboard-history entry chosen from the Paste button's menu is pasted instead.
    const TClipboardManager* clipboard = ClipboardManager();
    request.Kind = clipboard && clipboard->PastingHistoryItem ? pkHistoryEntry : pkClipboard;
    request.Command = command;
    request.Format = format;
    doc->Perform(otPaste, {&request});
    PlaySoundEvent(evPaste);
}

void RunPasteCommand(int32_t id) {
    if (TDoc* doc = GetCommandDocument()) doc->TickEditingTime(); // pasting is editing time
    if (id == 3400) {
        int32_t code = 0;
        if (!Chooser()) {
            EditorHost().ShowStatusMessage(MsgNothingPasted);
            return;
        }
        if (!Chooser()(code)) return;
        PasteFromClipboard(pmPaste, PasteFormatOfDialogCode(code));
        return;
    }
    PasteFromClipboard(id, pfAuto);
}

} // namespace

int32_t PasteFormatOfDialogCode(int32_t code) {
    switch (code) {
    case 0:
        return pfRtf;
    case 1:
        return pfText;
    case 2:
        return pfBitmap;
    case 13:
        return pfUnicodeText;
    case 14:
        return pfEnhMetafile;
    case 15:
        return pfFiles;
    default:
        return pfAuto;
    }
}

void SetPasteSpecialChooser(TPasteSpecialChooser chooser) {
    Chooser() = std::move(chooser);
}

void RegisterPasteCommands(TCommandManager& manager) {
    // Files copied in a file manager reach a paste as a file list: each is inserted at the
    // caret, as files dropped into the text are.
    PasteEnvironment().HandleDroppedFiles = [](TDoc& doc, const std::vector<std::string>& files) {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        if (!dispatcher) return;
        const TCommandDocumentScope scope(&doc);
        dispatcher->HandleDroppedFiles(files, 1);
    };
    manager.RegisterHandler({3360, 3360, RunPasteCommand, {}});
    manager.RegisterHandler({3380, 3384, RunPasteCommand, {}});
    manager.RegisterHandler({3400, 3400, RunPasteCommand, {}});
    // "Clear Clipboard History".
    manager.RegisterHandler({355,
                             355,
                             [](int32_t) {
                                 if (TClipboardManager* clipboard = ClipboardManager())
                                     clipboard->History.clear();
                             },
                             {}});
}

} // namespace vel
