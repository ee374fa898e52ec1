/*
 * Puts a template's styles and page settings on the command document and can withdraw them, so
 * that candidates can be tried in turn. Apply remembers the document and the serial of the step it
 * made, and a later Apply or TakeBack undoes that step only while it is still the newest one.
 */
#include "shell/TemplateApplier.h"

#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "engine/ops/TemplateStyles.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"

namespace vel {

bool TDocumentTemplateApplier::LastApplicationIsNewest(TDoc& doc) const {
    const TOperation* newest = doc.GetNewestOperation();
    // Nothing undone may be waiting for redo: with 5 steps the index must be 4, and after one undo
    // it is 3 and the test fails.
    const bool newestIsDone = doc.UndoIndex + 1 == static_cast<int32_t>(doc.UndoList.size());
    return target_ == &doc && appliedSerial_ != 0 && newest && newestIsDone &&
           newest->Serial == appliedSerial_;
}

bool TDocumentTemplateApplier::Apply(const TTemplateCandidate& candidate, bool replacePrevious) {
    Message.clear();
    TDoc* doc = GetCommandDocument();
    if (!doc) {
        Message = "There is no document to apply the template to.";
        return false;
    }
    // Read before anything is undone: a template that cannot be read changes nothing.
    TTemplateDocument source = OpenTemplate(GetDocDispatcher(), candidate.OpenName);
    // A document cannot serve as its own template, so the target itself is refused too.
    if (!source.Document || source.Document == doc) {
        Message = "The styles and page settings of " + candidate.Caption +
                  " could not be read. Nothing was changed.";
        return false;
    }
    doc->BeginSensitiveOperation();
    const bool undone = replacePrevious && LastApplicationIsNewest(*doc);
    if (undone) doc->Undo(true);
    const TPerformResult result = ApplyTemplateStyles(*doc, *source.Document);
    if (result != TPerformResult::Done) {
        // The earlier application stays, as the dialog believes.
        if (undone) doc->Redo();
        doc->EndSensitiveOperation();
        Message = candidate.Caption + " has no styles or page settings to apply.";
        return false;
    }
    // Drops the replaced application, which a redo could otherwise bring back.
    if (undone) doc->ClearRedoHistory();
    target_ = doc;
    appliedSerial_ = doc->GetLastOperationSerial();
    doc->EndSensitiveOperation();
    return true;
}

void TDocumentTemplateApplier::TakeBack() {
    TDoc* doc = GetCommandDocument();
    // Only the step this applier made is taken back, never an unrelated edit.
    if (doc && LastApplicationIsNewest(*doc)) {
        doc->Undo(true);
        doc->ClearRedoHistory();
    }
    target_ = nullptr;
    appliedSerial_ = 0;
}

} // namespace vel
