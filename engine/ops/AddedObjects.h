#pragma once
// TAddedObjectsStep: lists and pictures that a command added to the document's lists (an
// import bringing them from another document, a style given a list of its own). Undo takes
// them out and keeps them; redo gives them back.

#include "engine/ops/Operation.h"

#include <memory>
#include <vector>

namespace vel {

class TAutoList;
class TDocObject;

class TAddedObjectsStep : public TSubOperation {
public:
    explicit TAddedObjectsStep(TDoc* document);
    ~TAddedObjectsStep() override;
    void Undo() override;
    void Redo() override;
    bool Empty() const { return Lists.empty() && Objects.empty(); }

    // Added before the step is recorded: the step starts with them in the document.
    std::vector<TAutoList*> Lists;
    std::vector<TDocObject*> Objects;

private:
    bool present_ = true;
    std::vector<std::unique_ptr<TAutoList>> heldLists_;
    std::vector<std::unique_ptr<TDocObject>> heldObjects_;
};

} // namespace vel
