// Lists and pictures added by a command, taken out by undo and given back by redo.

#include "engine/ops/AddedObjects.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"

#include <algorithm>

namespace vel {

namespace {

// Moves the ownership of the listed lists and pictures between the document's vectors and the
// step's held ones. present_ tells which side owns them, so each Undo call flips the side, and
// Redo acts just when they are out.
template <class T>
void TakeOut(std::vector<std::unique_ptr<T>>& list, T* object,
             std::vector<std::unique_ptr<T>>& held) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == object; });
    // An object that is no longer in the list is skipped, so nothing is held for it to give back.
    if (it == list.end()) return;
    held.push_back(std::move(*it));
    list.erase(it);
}

} // namespace

TAddedObjectsStep::TAddedObjectsStep(TDoc* document) : TSubOperation(document) {}

TAddedObjectsStep::~TAddedObjectsStep() = default;

void TAddedObjectsStep::Undo() {
    TDoc& doc = *Document;
    if (present_) {
        for (TAutoList* list : Lists)
            TakeOut(doc.Lists, list, heldLists_);
        for (TDocObject* object : Objects)
            TakeOut(doc.Objects, object, heldObjects_);
    } else {
        // They return at the end of the document's vectors, not at their old index.
        for (auto& list : heldLists_)
            doc.Lists.push_back(std::move(list));
        for (auto& object : heldObjects_)
            doc.Objects.push_back(std::move(object));
        heldLists_.clear();
        heldObjects_.clear();
    }
    present_ = !present_;
}

void TAddedObjectsStep::Redo() {
    if (!present_) Undo();
}

} // namespace vel
