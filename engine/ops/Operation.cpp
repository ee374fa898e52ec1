// TOperation and the document's undo list: committing, undoing and redoing whole
// operations (grouped as UndoGrouping.h decides), linked operations, and the saved,
// safe-copy and auto-save markers.

#include "engine/ops/Operation.h"

#include "core/ConstTables.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Perform.h"
#include "engine/ops/UndoGrouping.h"

#include <algorithm>
#include <cstdio>

namespace vel {

namespace {

// Shared by the operations of every document and raised before use, so the first serial is 1; 0
// stays free for "no such operation" in GetLastOperationSerial and GetNextRedoSerial.
uint32_t operationCounter = 0;

// The pattern must hold exactly one %s, which takes the undo name; a text longer than 159
// characters is cut off, not overrun.
std::string ProgressText(const char* pattern, uint8_t nameCode) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, UndoName(nameCode));
    return text;
}

void SetModifiedState(TDoc& doc, bool modified) {
    // Compared before SetModified overwrites the old state: a UI update is requested only when the
    // state flips, not on each further change.
    const bool changed = (doc.Modified != 0) != modified;
    doc.SetModified(modified);
    if (changed) EditorHost().RequestUIUpdate();
}

// Guards the following of a link: the partner may be undone only while it is the newest done
// operation of its own document. Once that document has gone on, or has already undone it, the
// partner stays as it is.
bool IsLastDone(const TDoc& doc, const TOperation* op) {
    return doc.UndoIndex >= 0 && doc.UndoIndex < static_cast<int32_t>(doc.UndoList.size()) &&
           doc.UndoList[static_cast<size_t>(doc.UndoIndex)].get() == op;
}

bool IsNextToRedo(const TDoc& doc, const TOperation* op) {
    // With everything undone UndoIndex is -1 and this gives 0, the first operation, so the cast
    // never sees a negative number.
    const size_t next = static_cast<size_t>(doc.UndoIndex + 1);
    return next < doc.UndoList.size() && doc.UndoList[next].get() == op;
}

} // namespace

const char* UndoName(int32_t code) {
    return code >= 0 && code < UNDO_NAME_COUNT ? UndoNames[code] : UndoNames[0];
}

bool IsAutoUpdatedFieldType(int32_t type) {
    switch (type) {
    case 10: // STYLEREF
    case 15: // TITLE
    case 16: // SUBJECT
    case 17: // AUTHOR
    case 18: // KEYWORDS
    case 19: // COMMENTS
    case 20: // LASTSAVEDBY
    case 21: // CREATEDATE
    case 22: // SAVEDATE
    case 23: // PRINTDATE
    case 26: // NUMPAGES
    case 27: // NUMWORDS
    case 28: // NUMCHARS
    case 29: // FILENAME
    case 31: // DATE
    case 32: // TIME
    case 33: // PAGE
    case 37: // PAGEREF
    case 65: // SECTION
    case 66: // SECTIONPAGES
    case 69: // FILESIZE
    case 72: // NOTEREF
        return true;
    default:
        return false;
    }
}

// Walks the run buffer of each paragraph, where a zero byte starts a control record of RECORD_SIZE
// bytes and any other byte starts a text run. The list stays empty when no header or footer is
// being edited.
void SnapshotFieldResults(TDoc& doc, std::vector<TFieldResult>& list) {
    list.clear();
    TDocRange range;
    if (!doc.GetEditedHeaderFooterRange(range)) return;
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        TPar* p = doc.GetParagraph(i);
        if (!p) break;
        // Has to come before Bytes(): the pointer and the offsets below belong to the buffer as
        // this call leaves it.
        p->NormalizeControls();
        const uint8_t* b = p->RunBuffer.Bytes();
        for (int32_t o = 0; o < p->RunBuffer.Size;) {
            if (b[o] != 0) {
                o += TextRunLength(b + o, p->RunBuffer.Size - o);
                continue;
            }
            if (RecordCode(b + o) == ccMarkStart) {
                TField* f =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc).Own();
                TDocRange r;
                if (f && f->Kind == fkField && IsAutoUpdatedFieldType(f->Type) &&
                    doc.GetFieldRange(f, r)) {
                    // The result as the text shows it, clipped to the field's first paragraph.
                    TPar* q = doc.GetParagraph(r.Start.Par);
                    q->BuildWideText();
                    const auto* w = reinterpret_cast<const char16_t*>(q->WideText.Bytes());
                    // A field from paragraph 4, offset 6, to paragraph 5, offset 2, yields the
                    // characters of paragraph 4 from 6 to its end. The max below turns an end
                    // before the start into an empty text instead of a reversed range.
                    const int32_t end = r.End.Par == r.Start.Par ? r.End.Offset : q->CharCount();
                    list.push_back(
                        {f, std::u16string(w + r.Start.Offset, w + std::max(r.Start.Offset, end))});
                }
            }
            o += RECORD_SIZE;
        }
    }
}

void RestoreFieldResults(TDoc& doc, const std::vector<TFieldResult>& list, TField* owner) {
    // Operations made outside a header or footer have no owner and an empty list, so undoing or
    // redoing them skips the field update altogether.
    if (list.empty() || !owner) return;
    // The header's page-dependent fields are computed again for its page, recording nothing.
    doc.PushFlagOn(flRestoringFieldResults);
    doc.BeginOperation(nullptr);
    TDocRange range;
    if (doc.GetFieldRange(owner, range)) doc.UpdateHeaderFooterFields(owner, doc.EditedPage, range);
    doc.EndOperation();
    doc.PopFlag();
}

// ---- TOperation ----

TOperation::TOperation(TDoc* document, uint8_t nameCode)
    : Serial(++operationCounter), Document(document), NameCode(nameCode) {
    SelectionBefore = TCompoundFragment::Allocate();
    SelectionAfter = TCompoundFragment::Allocate();
    SelectionBefore->Assign(*document->Selection);
    CaretBefore = document->Caret;
    // Outside a header or footer BeforeOwner stays null, which makes the refresh at the start of
    // Redo do nothing.
    if (document->EditedHeaderFooter) {
        BeforeOwner = document->EditedHeaderFooter;
        SnapshotFieldResults(*document, BeforeResults);
    }
}

TOperation::~TOperation() {
    // The partner may outlive this operation; without this its Undo or Redo would follow a pointer
    // to freed memory.
    if (Linked && Linked->Linked == this) Linked->Linked = nullptr;
    TCompoundFragment::Recycle(SelectionBefore);
    TCompoundFragment::Recycle(SelectionAfter);
    // Popped one by one because a vector does not promise the order in which it destroys its
    // elements.
    while (!Steps.empty())
        Steps.pop_back();
}

// To be called once the steps have run and before the commit, as RunOwnOperation does; Undo starts
// from this state.
void TOperation::SaveFieldResultsAfter() {
    if (!Document->EditedHeaderFooter) return;
    AfterOwner = Document->EditedHeaderFooter;
    SnapshotFieldResults(*Document, AfterResults);
}

// CommitOperation calls this, so whatever should come back on redo, such as the caret set by the
// post actions, must be in place before the commit.
void TOperation::TakeAfterState() {
    SelectionAfter->Assign(*Document->Selection);
    CaretAfter = Document->Caret;
}

void TOperation::Undo() {
    TDoc& doc = *Document;
    // Remembered because the field update below can move the caret; it is put back before the
    // first step is undone.
    const TDocPosition caret = doc.Caret;
    RestoreFieldResults(doc, AfterResults, AfterOwner);
    doc.Caret = caret;
    TEditorHost& host = EditorHost();
    // Only an operation of 50 steps or more shows progress, and only when none is running already,
    // so a linked undo does not start a second display inside the first.
    const bool progress = !host.ProgressRunning() && IsLarge();
    if (progress)
        host.BeginProgress(static_cast<int32_t>(Steps.size()),
                           ProgressText("Undoing %s ...", NameCode));
    int32_t done = 0;
    // Last to first, since each step finds its paragraphs by index and counts on the later steps
    // being gone.
    for (auto it = Steps.rbegin(); it != Steps.rend(); ++it) {
        // Cleared before every step so that a scroll request of one step does not carry over to
        // the next.
        doc.GetPostActions().ScrollX = UNDEFINED_VALUE;
        (*it)->Undo();
        if (progress) host.SetProgress(++done);
    }
    if (progress) host.EndProgress();
    // Only noted here, after the steps and over anything they left; the document applies it once
    // its whole group is undone, so the operation undone last decides the selection and caret.
    TPostActions& actions = doc.GetPostActions();
    actions.Selection->Assign(*SelectionBefore);
    actions.Caret = CaretBefore;
    if (Linked && !doc.Flag(flFollowingLink)) {
        TDoc& other = *Linked->Document;
        if (IsLastDone(other, Linked)) {
            // Keeps the partner from following its own link back. UndoIndex of this document drops
            // only after this method returns, so the partner would still find this operation last
            // done and undo it again without end.
            other.SetFlag(flFollowingLink, true);
            other.Undo(true);
            other.SetFlag(flFollowingLink, false);
            host.ActivateDocument(ActivateAfterUndo);
        }
    }
}

// The mirror of Undo: it starts from the field results before the operation, runs the steps first
// to last and leaves the after-state in the post actions.
void TOperation::Redo() {
    TDoc& doc = *Document;
    const TDocPosition caret = doc.Caret;
    RestoreFieldResults(doc, BeforeResults, BeforeOwner);
    doc.Caret = caret;
    TEditorHost& host = EditorHost();
    const bool progress = !host.ProgressRunning() && IsLarge();
    if (progress)
        host.BeginProgress(static_cast<int32_t>(Steps.size()),
                           ProgressText("Redoing %s ...", NameCode));
    int32_t done = 0;
    for (auto& step : Steps) {
        doc.GetPostActions().ScrollX = UNDEFINED_VALUE;
        step->Redo();
        if (progress) host.SetProgress(++done);
    }
    if (progress) host.EndProgress();
    TPostActions& actions = doc.GetPostActions();
    actions.Selection->Assign(*SelectionAfter);
    actions.Caret = CaretAfter;
    if (Linked && !doc.Flag(flFollowingLink)) {
        TDoc& other = *Linked->Document;
        // The partner is redone only when it is next in its own document's list; the flag stops it
        // from coming back here, as in Undo.
        if (IsNextToRedo(other, Linked)) {
            other.SetFlag(flFollowingLink, true);
            other.Redo();
            other.SetFlag(flFollowingLink, false);
            host.ActivateDocument(ActivateAfterRedo);
        }
    }
}

// ---- the undo list of a document ----

void TDoc::CommitOperation(std::unique_ptr<TOperation> operation) {
    // An empty operation is freed here without touching the list, so a command that changed
    // nothing does not cost the user the redo history.
    if (!operation || operation->IsEmpty()) return;
    SetModifiedState(*this, true);
    operation->TakeAfterState();
    // Remembers whether the view was being kept; with 0, undoing or redoing this operation pushes
    // flKeepView while the post actions are applied.
    operation->RestoreView = Flag(flKeepView) ? 0 : 1;
    // A marker beyond UndoIndex names a state in the redo part that is dropped next and can't be
    // reached again. With UndoIndex 2, a SavedIndex of 4 is forgotten and one of 2 stays. This
    // must run before UndoIndex is raised.
    for (int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutoSaveIndex})
        if (*marker != UNDEFINED_VALUE && *marker > UndoIndex) *marker = UNDEFINED_VALUE;
    while (static_cast<int32_t>(UndoList.size()) > UndoIndex + 1)
        UndoList.pop_back();
    UndoList.push_back(std::move(operation));
    ++UndoIndex;
    SetFlag(flChangedSinceSafeCopy, true);
    SetFlag(flIgnoreSelectionLanguage, false);
    EditorHost().RequestUIUpdate();
}

// Undoes operations from UndoIndex downwards for as long as the grouping rules join them, then
// applies the post actions once. With updateView false the post actions, the modified state and
// the UI update are left to the caller.
void TDoc::Undo(bool updateView) {
    BeginSensitiveOperation();
    SetFlag(flUndoing, true);
    SetFlag(flUndoingOrRedoing, true);
    uint8_t restoreView = 0;
    TUndoGroupWalk walk = BeginUndoGroupWalk(false);
    while (UndoIndex >= 0) {
        TOperation& x = *UndoList[static_cast<size_t>(UndoIndex)];
        x.Undo();
        ++ChangeCounter;
        restoreView = x.RestoreView;
        --UndoIndex;
        CountIntoWalk(walk, x);
        if (UndoIndex < 0) break;
        // The grouping rule takes the earlier operation first and the later one second; Redo keeps
        // the same order although it walks the other way.
        if (!UndoGroupGoesOn(walk, *UndoList[static_cast<size_t>(UndoIndex)], x)) break;
    }
    // UndoIndex has already dropped, so the operation just undone is at UndoIndex + 1. The flag
    // must be set before ApplyPostActions and is cleared after it.
    if (walk.Count == 1 && IsTypingStep(*UndoList[static_cast<size_t>(UndoIndex + 1)]))
        SetFlag(flScrollMode3, true);
    const bool keep = restoreView != 1;
    if (keep) PushFlagOn(flKeepView);
    if (updateView) ApplyPostActions();
    if (keep) PopFlag();
    SetFlag(flUndoing, false);
    SetFlag(flUndoingOrRedoing, false);
    SetFlag(flScrollMode3, false);
    if (updateView) {
        // With SavedIndex 3, undoing from 4 to 3 makes the document unmodified, and undoing on to
        // 2 makes it modified again.
        SetModifiedState(*this, UndoIndex != SavedIndex);
        if (!Flag(flFollowingLink)) EditorHost().UpdateUI();
    }
    SetFlag(flChangedSinceSafeCopy, UndoIndex != SafeCopyIndex);
    SetFlag(flIgnoreSelectionLanguage, false);
    EndSensitiveOperation();
}

void TDoc::Redo() {
    BeginSensitiveOperation();
    SetFlag(flUndoingOrRedoing, true);
    uint8_t restoreView = 0;
    TUndoGroupWalk walk = BeginUndoGroupWalk(true);
    // Can be taken once, since redoing moves UndoIndex but adds and removes no operations.
    const int32_t lastIndex = static_cast<int32_t>(UndoList.size()) - 1;
    while (UndoIndex < lastIndex) {
        TOperation& x = *UndoList[static_cast<size_t>(UndoIndex + 1)];
        x.Redo();
        ++ChangeCounter;
        restoreView = x.RestoreView;
        ++UndoIndex;
        CountIntoWalk(walk, x);
        if (UndoIndex >= lastIndex) break;
        if (!UndoGroupGoesOn(walk, x, *UndoList[static_cast<size_t>(UndoIndex + 1)])) break;
    }
    if (walk.Count == 1 && IsTypingStep(*UndoList[static_cast<size_t>(UndoIndex)]))
        SetFlag(flScrollMode3, true);
    const bool keep = restoreView != 1;
    if (keep) PushFlagOn(flKeepView);
    ApplyPostActions();
    if (keep) PopFlag();
    SetFlag(flUndoingOrRedoing, false);
    SetFlag(flScrollMode3, false);
    SetModifiedState(*this, UndoIndex != SavedIndex);
    if (!Flag(flFollowingLink)) EditorHost().UpdateUI();
    SetFlag(flChangedSinceSafeCopy, UndoIndex != SafeCopyIndex);
    SetFlag(flIgnoreSelectionLanguage, false);
    EndSensitiveOperation();
}

// Ignores the undo groups and applies the post actions only once at the end, so the selection and
// caret that come back are those from before the first operation.
void TDoc::UndoAll() {
    BeginSensitiveOperation();
    SetFlag(flUndoing, true);
    SetFlag(flUndoingOrRedoing, true);
    const TOperation* lastUndone = nullptr;
    while (UndoIndex >= 0) {
        TOperation& x = *UndoList[static_cast<size_t>(UndoIndex)];
        x.Undo();
        ++ChangeCounter;
        lastUndone = &x;
        --UndoIndex;
    }
    // When there was nothing to undo, the view is kept as well.
    const bool keep = !lastUndone || lastUndone->RestoreView == 0;
    if (keep) PushFlagOn(flKeepView);
    ApplyPostActions();
    if (keep) PopFlag();
    SetFlag(flUndoing, false);
    SetFlag(flUndoingOrRedoing, false);
    SetModifiedState(*this, UndoIndex != SavedIndex);
    SetFlag(flChangedSinceSafeCopy, UndoIndex != SafeCopyIndex);
    SetFlag(flIgnoreSelectionLanguage, false);
    EditorHost().UpdateUI();
    EndSensitiveOperation();
}

// Unlike UndoAll it does not set flUndoing, only the flag that undo and redo share.
void TDoc::RedoAll() {
    BeginSensitiveOperation();
    SetFlag(flUndoingOrRedoing, true);
    const TOperation* lastRedone = nullptr;
    while (UndoIndex + 1 < static_cast<int32_t>(UndoList.size())) {
        TOperation& x = *UndoList[static_cast<size_t>(UndoIndex + 1)];
        x.Redo();
        ++ChangeCounter;
        lastRedone = &x;
        ++UndoIndex;
    }
    const bool keep = !lastRedone || lastRedone->RestoreView == 0;
    if (keep) PushFlagOn(flKeepView);
    ApplyPostActions();
    if (keep) PopFlag();
    SetFlag(flUndoingOrRedoing, false);
    SetModifiedState(*this, UndoIndex != SavedIndex);
    SetFlag(flChangedSinceSafeCopy, UndoIndex != SafeCopyIndex);
    SetFlag(flIgnoreSelectionLanguage, false);
    EditorHost().UpdateUI();
    EndSensitiveOperation();
}

bool TDoc::CanUndo() const {
    return UndoIndex >= 0;
}

bool TDoc::CanRedo() const {
    // The size is cast before subtracting: for an empty list this compares -1 with -1 and gives
    // false, where an unsigned size would wrap round.
    return UndoIndex < static_cast<int32_t>(UndoList.size()) - 1;
}

// The end of the list, whether that operation is done or waiting to be redone.
TOperation* TDoc::GetNewestOperation() const {
    return UndoList.empty() ? nullptr : UndoList.back().get();
}

uint32_t TDoc::GetLastOperationSerial() const {
    return UndoList.empty() ? 0 : UndoList.back()->Serial;
}

uint32_t TDoc::GetNextRedoSerial() const {
    return CanRedo() ? UndoList[static_cast<size_t>(UndoIndex + 1)]->Serial : 0;
}

// Drops the done operations and keeps those that can be redone, whose indexes move down by
// UndoIndex + 1. With UndoIndex 2, operation 4 becomes 1 and so does a marker on it. The markers
// are shifted first, while UndoIndex still has its old value.
void TDoc::ClearUndoHistory() {
    for (int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutoSaveIndex}) {
        if (*marker == UNDEFINED_VALUE) continue;
        *marker = *marker > UndoIndex ? *marker - UndoIndex - 1 : UNDEFINED_VALUE;
    }
    UndoList.erase(UndoList.begin(), UndoList.begin() + (UndoIndex + 1));
    UndoIndex = -1;
    EditorHost().RequestUIUpdate();
}

// Cuts the list after UndoIndex as a commit does, first forgetting markers that point into the
// part removed.
void TDoc::ClearRedoHistory() {
    for (int32_t* marker : {&SavedIndex, &SafeCopyIndex, &AutoSaveIndex})
        if (*marker != UNDEFINED_VALUE && *marker > UndoIndex) *marker = UNDEFINED_VALUE;
    while (static_cast<int32_t>(UndoList.size()) > UndoIndex + 1)
        UndoList.pop_back();
    EditorHost().RequestUIUpdate();
}

void MarkSavedState(TDoc& doc, bool keepUndoHistory) {
    // Clearing comes first because it sets UndoIndex to -1; SavedIndex then takes that value and
    // the document counts as saved with an empty list.
    if (!keepUndoHistory) doc.ClearUndoHistory();
    doc.SavedIndex = doc.UndoIndex;
}

void ResetEngineState(TDoc& doc) {
    // The operations were freed by their owners while the failure travelled out.
    doc.OpenOperations.clear();
    // The whole flag stack is unwound before the single flags are cleared, so that no pop can
    // bring one of them back.
    doc.PopFlags(doc.FlagStackDepth());
    for (int32_t flag : {flPerforming, flPaintRequested, flDeferPainting, flUndoing,
                         flUndoingOrRedoing, flFollowingLink, flScrollMode3})
        doc.SetFlag(flag, false);
    // 255 stands for no override; a name left over from the failed command would otherwise go to
    // the next operation.
    doc.UndoNameOverride = 255;
}

// ---- the undo list ----

TUndoList::TUndoList() = default;

// Defined here, where TOperation is a complete type, as deleting one requires.
TUndoList::~TUndoList() = default;

// Frees later operations before the earlier ones they build on, an order that clear() does not
// promise.
void TUndoList::ClearNewestFirst() {
    while (!empty())
        pop_back();
}

} // namespace vel
