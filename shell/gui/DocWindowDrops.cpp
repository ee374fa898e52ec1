// What a drop onto a document window runs: the paste, the clip library's insert and the
// dispatcher's dropped files, each on the window's document as the command document; and
// the deletion of text that a drag moved out of a window.

#include "shell/gui/DocWindowHost.h"

#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "engine/ops/Paste.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"

namespace vel {

namespace {

// The command manager's drag-paste flag: the pasted text becomes the selection.
class TDragPasteScope {
public:
    TDragPasteScope() : before_(PasteEnvironment().DragDrop) { PasteEnvironment().DragDrop = true; }
    ~TDragPasteScope() { PasteEnvironment().DragDrop = before_; }
    TDragPasteScope(const TDragPasteScope&) = delete;
    TDragPasteScope& operator=(const TDragPasteScope&) = delete;

private:
    bool before_;
};

bool ExecuteOn(TDoc& document, int32_t id) {
    const TCommandDocumentScope scope(&document);
    return GetCommandManager().Execute(id);
}

} // namespace

void TDocAreaHost::ShowStatusMessage(const std::string& text) {
    EditorHost().ShowStatusMessage(text);
}

void TDocAreaHost::ClearStatusMessage() {
    EditorHost().ShowStatusMessage({});
}

bool TDocAreaHost::PasteDroppedData(TDoc& document) {
    const TDragPasteScope dragPaste;
    return ExecuteOn(document, pmPaste);
}

bool TDocAreaHost::InsertDroppedClip(TDoc& document) {
    return ExecuteOn(document, 5200);
}

bool TDocAreaHost::HandleDroppedFiles(TDoc& document, const std::vector<std::string>& files,
                                      int32_t mode) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher || files.empty()) return false;
    const uint32_t before = document.GetLastOperationSerial();
    {
        const TCommandDocumentScope scope(&document);
        dispatcher->HandleDroppedFiles(files, mode);
    }
    return document.GetLastOperationSerial() != before;
}

bool TDocAreaHost::DeleteDraggedText(TDoc& document) {
    document.UndoNameOverride = unDragDrop;
    const bool ran = ExecuteOn(document, 3200);
    document.UndoNameOverride = 255;
    return ran;
}

} // namespace vel
