#pragma once
// TUndoList: the document's undo list, oldest operation first. An operation is editing's
// record (engine/ops/Operation.h); the document only holds the list. Making, emptying and
// destroying the list need an operation as a complete type, so those are defined beside
// TOperation (engine/ops/Operation.cpp) and the model sees TOperation only as a name.

#include <memory>
#include <vector>

namespace vel {

class TOperation;

class TUndoList : public std::vector<std::unique_ptr<TOperation>> {
public:
    TUndoList();
    ~TUndoList();
    TUndoList(const TUndoList&) = delete;
    TUndoList& operator=(const TUndoList&) = delete;

    // Destroys the operations newest first: a step that holds deleted text gives its
    // pictures back to the document, whose lists must still exist then.
    void ClearNewestFirst();
};

} // namespace vel
