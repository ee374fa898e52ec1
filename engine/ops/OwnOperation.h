#pragma once
// An undoable operation of several steps run by a caller of its own, committed as
// TDoc::Perform commits its own: an empty one is dropped; a committed one counts as a change,
// keeps its field results and applies its post actions. An exception takes the steps done so
// far back and goes on to the caller.

#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/ops/Operation.h"

#include <memory>

namespace vel {

// True when the operation was committed (it changed something).
template <class F> bool RunOwnOperation(TDoc& doc, uint8_t name, F&& body) {
    doc.BeginSensitiveOperation();
    auto operation = std::make_unique<TOperation>(&doc, name);
    doc.BeginOperation(operation.get());
    try {
        body();
    } catch (...) {
        doc.EndOperation();
        for (auto it = operation->Steps.rbegin(); it != operation->Steps.rend(); ++it) {
            try {
                (*it)->Undo();
            } catch (...) {
            }
        }
        doc.EndSensitiveOperation();
        throw;
    }
    doc.EndOperation();
    bool done = false;
    if (!operation->IsEmpty()) {
        ++doc.ChangeCounter;
        operation->SaveFieldResultsAfter();
        doc.ApplyPostActions();
        doc.CommitOperation(std::move(operation));
        doc.SetFlag(flCommitted, true);
        done = true;
    }
    doc.EndSensitiveOperation();
    return done;
}

} // namespace vel
