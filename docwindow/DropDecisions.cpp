/*
 * Reads what a drag carries through the clipboard manager into a TDropOffer, then turns that
 * record, the keys held and the effects the source allows into a verdict, an effect and an action.
 * ExamineDrop borrows the shared manager for the length of the call and puts its state back.
 * LinkMovedText belongs at the end of a move between documents, once both the paste and the
 * deletion are recorded.
 */
#include "docwindow/DropDecisions.h"

#include "core/InterfaceTexts.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/Operation.h"
#include "panels/ClipboardManager.h"
#include "panels/PasteClipboard.h"

namespace vel {

TDropOffer ExamineDrop(TClipboardManager& manager, const TClipboardSource& data) {
    TDropOffer offer;
    const TClipboardSource* before = manager.DraggedData;
    const bool wasOpen = manager.IsOpen();
    // An open manager would still be reading its earlier data, so it is closed before DraggedData
    // changes and opened again once that is restored.
    if (wasOpen) manager.Close();
    manager.DraggedData = &data;
    // When Open fails the offer keeps its defaults, and AcceptsDrop turns the drag down.
    if (manager.Open(0)) {
        const TClipContentKind kind = manager.GetContentKind();
        offer.CanPaste = kind == ckText || kind == ckRtf || kind == ckPicture;
        if (kind == ckFileList) {
            TManagerPasteClipboard files(manager);
            offer.Files = files.FileList();
            // a list of addresses without a local file gives nothing to insert
            offer.HasFiles = !offer.Files.empty();
        }
        offer.FromClipLibrary = manager.HasFormat(ClipLibraryDragFormat());
        manager.Close();
    }
    // The data belongs to the caller, so the manager must not keep its address after this call.
    manager.DraggedData = before;
    if (wasOpen) manager.Open(0);
    return offer;
}

bool DragDropEditingOn() {
    return (Options().Edit.EditFlags & kDragDropEditFlag) != 0;
}

bool AcceptsDrop(const TDropOffer& offer, uint8_t allowed, bool dragDropEditing) {
    if (!dragDropEditing) return false;
    return (offer.CanPaste || offer.HasFiles || offer.FromClipLibrary) &&
           (allowed & (kAllowCopy | kAllowMove)) != 0;
}

TDropEffect ChooseDropEffect(bool accepted, uint8_t allowed, bool ctrl, bool shift) {
    if (!accepted) return deNone;
    // With only kAllowCopy set, a plain drag copies; with only kAllowMove set, even Ctrl gives a
    // move.
    const bool copyWanted = (ctrl && !shift) || !(allowed & kAllowMove);
    if (copyWanted && (allowed & kAllowCopy)) return deCopy;
    // a source that only lets its data move is never told that it was copied
    return (allowed & kAllowMove) ? deMove : deNone;
}

TDropAction ChooseDropAction(const TDropOffer& offer, bool ctrl) {
    // Content that can be pasted wins, so a clip library item that also offers text is pasted.
    if (offer.CanPaste) return daPaste;
    if (offer.FromClipLibrary) return daInsertClip;
    if (offer.HasFiles) return ctrl ? daLinkFiles : daInsertFiles;
    return daNone;
}

int32_t DroppedFilesMode(TDropAction action) {
    return action == daInsertFiles ? 1 : action == daLinkFiles ? 2 : 0;
}

std::string DragStatusText(bool systemDrag, bool copies, bool fromClipLibrary) {
    if (systemDrag && fromClipLibrary) return DragDropPrompts[2];
    return DragDropPrompts[copies ? 1 : 0];
}

std::vector<std::string> DragFormats(bool oneObjectSelected) {
    if (oneObjectSelected)
        return {std::string(CF_RTF), std::string(CF_ENHMETAFILE), std::string(CF_BITMAP)};
    return {std::string(CF_RTF), std::string(CF_UNICODETEXT), std::string(CF_TEXT)};
}

bool LinkMovedText(TDoc& source, TOperation* deletion, TDoc& target, TOperation* paste,
                   uint32_t pasteSerial) {
    // The null tests come first because Serial is read through paste.
    if (!deletion || !paste || &source == &target || deletion != source.GetNewestOperation() ||
        paste != target.GetNewestOperation() || paste->Serial != pasteSerial)
        return false;
    deletion->Linked = paste;
    paste->Linked = deletion;
    // undoing brings the source back into view, redoing the target
    deletion->ActivateAfterRedo = &target;
    paste->ActivateAfterUndo = &source;
    return true;
}

} // namespace vel
