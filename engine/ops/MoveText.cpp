// TDoc::MoveOrCopyText (otMoveOrCopyText): dragging or duplicating text. The source is written as
// RTF into memory and pasted at the destination, so that everything the text carries comes
// along as a paste brings it; a move removes the source in between, with a hidden bookmark
// keeping the destination's place across the deletion. All of it is one undo step. The
// ranges of a multiple selection travel as a copy of them would: through a clip document
// that puts each range in a paragraph of its own.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Paste.h"
#include "engine/ops/UndoSteps.h"
#include "engine/writers/Save.h"

namespace vel {

namespace {

bool Inside(const TDocPosition& p, const TDocRange& range) {
    return ComparePositions(range.Start, p) <= 0 && ComparePositions(p, range.End) <= 0;
}

// The ranges as the clip document of a copy writes them: the document's selection is
// swapped for them meanwhile.
bool SaveRangesAsClip(TDoc& doc, const TCompoundFragment& ranges, TMemory& rtf) {
    TPasteClipboard* clipboard = PasteClipboard();
    if (!clipboard || !doc.Selection) return false;
    TCompoundFragment selection(*doc.Selection);
    doc.Selection->Assign(ranges);
    const bool saved = clipboard->SaveSelectionAsRtf(doc, rtf);
    doc.Selection->Assign(selection);
    return saved && rtf.Size > 0;
}

} // namespace

void TDoc::MoveOrCopyText(const TCompoundFragment* fragments, const TDocPosition& sourceStart,
                          const TDocPosition& sourceEnd, const TDocPosition& dest, uint16_t flags) {
    const bool move = (flags & 0x2000) != 0;
    TCompoundFragment ranges;
    if (fragments && fragments->GetCount() > 0) {
        ranges.Assign(*fragments);
        for (int32_t i = 0; i < ranges.GetCount(); ++i) {
            TDocRange& r = ranges.GetItem(i);
            if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
        }
        ranges.Normalize();
    } else {
        ranges.SetSingle(sourceStart.Par, sourceStart.Offset, sourceEnd.Par, sourceEnd.Offset);
        TDocRange& r = ranges.GetItem(0);
        if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
    }
    const bool several = ranges.GetCount() > 1;
    const TDocRange source = ranges.GetItem(0);
    if (!several && ComparePositions(source.Start, source.End) == 0) return;
    if (move)
        for (int32_t i = 0; i < ranges.GetCount(); ++i)
            if (Inside(dest, ranges.GetItem(i))) return;

    // A block of whole columns, rows or the whole table travels as one: the clip says which,
    // as a copy of it would, and a move takes those cells out of their table.
    uint8_t tableKind = 255;
    if (HasSelection() && IsCellBlockFragment(*Selection)) {
        TCompoundFragment selected(*Selection);
        selected.Normalize();
        if (selected.SameAs(ranges)) tableKind = static_cast<uint8_t>(GetTableSelectionKind());
    }
    TSaveEnvironment& saving = SaveEnvironment();
    const TSaveEnvironment savedEnvironment = saving;
    saving.Copying = true;
    saving.SavedTableSelectionKind = tableKind;
    struct TRestore {
        TSaveEnvironment& Env;
        const TSaveEnvironment& Saved;
        ~TRestore() { Env = Saved; }
    } restore{saving, savedEnvironment};

    TMemory rtf;
    if (several) {
        if (!SaveRangesAsClip(*this, ranges, rtf)) {
            EditorHost().ShowStatusMessage(MsgNothingPasted);
            return;
        }
    } else {
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &rtf;
        options.Range = source;
        options.Format = 0;
        if (Save(options) != 0 || rtf.Size == 0) return;
    }

    TPasteData request;
    request.Kind = pkMemory;
    request.Command = pmPaste;
    request.Data = &rtf;
    request.Flags = !several && IsWholeWordRange(source) ? 1 : 3;

    if (move) {
        // The destination's place survives the deletion inside a hidden bookmark.
        auto mark = std::make_unique<TField>(fkBookmark, 0, this);
        mark->Flags = FIELD_HIDDEN_BOOKMARK;
        mark->Instruction.assign(1, u'\001');
        TField* bookmark = AddField(std::move(mark));
        const TPar* destPar = GetParagraph(dest.Par);
        const TDocPosition destEnd{
            dest.Par, destPar ? std::max(dest.Offset, destPar->CharCount() - 1) : dest.Offset, 0,
            0};
        InsertFieldMarks(bookmark, dest, destEnd);
        if (tableKind >= 1 && tableKind <= 3) {
            DeleteTableCells(tableKind);
        } else {
            PushFlagOn(flDeleteCellBlocks);
            DeleteText(several ? &ranges : nullptr, source.Start, source.End, 0);
            PopFlag();
        }
        FieldIndex.Dirty = true;
        RebuildFieldIndex();
        TDocRange kept;
        const bool found = GetFieldRange(bookmark, kept);
        auto step = std::make_unique<TInsDelFieldOperation>(this, true, bookmark);
        step->Marks = 3;
        step->Start = found ? kept.Start : dest;
        step->End = found ? kept.End : dest;
        step->Redo();
        AddSubOperation(std::move(step));
        FieldIndex.Dirty = true;
        Caret = ClampPosition(found ? kept.Start : source.Start);
    } else {
        Caret = ClampPosition(dest);
    }
    saving = savedEnvironment; // the source is written and gone: the paste is an ordinary one
    if (Selection) Selection->Clear();
    TPasteEnvironment& env = PasteEnvironment();
    const bool dragDrop = env.DragDrop;
    env.DragDrop = (flags & 0x0002) != 0;
    Paste(request);
    env.DragDrop = dragDrop;
}

} // namespace vel
