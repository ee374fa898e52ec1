// Stand-ins of the selection model's services that painting and the caret call, until the
// selection model itself lands in engine/layout; they do the least that keeps the answers
// right for one selected range.

#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/TableRow.h"

#include <algorithm>

namespace vel {

// Answers questions about the document's selection and changes it, working on three holders: the
// current selection, the locked one and the instances. Either swap exchanges whole holders, so
// afterwards the methods here that read the selection see the other one, and a second swap
// restores the first. Positions from callers or the caret go through ClampPosition before they are
// used to look up text.
bool TDoc::HasSelection() const {
    return Selection && !Selection->IsEmpty();
}

bool TDoc::HasLockedSelection() const {
    return LockedSelection && !LockedSelection->IsEmpty() && !Flags[flOutput] && !PrintPreview;
}

void TDoc::SwapSelectionWithLocked() {
    std::swap(Selection, LockedSelection);
}

// The output is reset first, so it is a default range when no header or footer is being edited.
bool TDoc::GetEditedHeaderFooterRange(TDocRange& out) const {
    out = {};
    return EditedHeaderFooter && GetFieldRange(EditedHeaderFooter, out);
}

// A kind or type of 255 matches every field. Matches are appended without clearing the list, and a
// field already in it is not added twice.
void TDoc::CollectFieldsInFragments(const TCompoundFragment& fragment, int32_t kind,
                                    std::vector<TField*>& list, int32_t type) const {
    for (const auto& field : Fields) {
        if (kind != 255 && field->Kind != kind) continue;
        if (type != 255 && field->Type != type) continue;
        TDocRange range;
        if (!GetFieldRange(field.get(), range)) continue;
        for (int32_t i = 0; i < fragment.GetCount(); ++i)
            if (IntersectFragments(nullptr, range, fragment.GetItem(i))) {
                if (std::find(list.begin(), list.end(), field.get()) == list.end())
                    list.push_back(field.get());
                // One overlapping fragment is enough.
                break;
            }
    }
}

void TDoc::GetSpotlightRange(TDocRange& out) const {
    const bool wholeParagraph = (Options().View.Spotlight & 0x20) != 0;
    if (HasSelection()) {
        Selection->GetBounds(out);
        return;
    }
    const TDocPosition caret = ClampPosition(Caret);
    const TPar* par = GetParagraph(caret.Par);
    const int32_t length = par ? par->CharCount() : 0;
    // The whole paragraph is the fallback, narrowed below when the caret's line is found: a line
    // with FirstChar 40 and CharCount 25 gives 40 to 65.
    MakeFragment(caret.Par, 0, caret.Par, length, out);
    if (wholeParagraph || !par || par->Lines.empty()) return;
    if (const TLine* line = par->FindLine(caret.Offset, caret.Line, false))
        MakeFragment(caret.Par, line->FirstChar, caret.Par, line->FirstChar + line->CharCount, out);
}

void TDoc::GetCharFormatAt(const TDocPosition& position, TCharFormat& out) const {
    const TDocPosition at = ClampPosition(position);
    if (const TPar* p = GetParagraph(at.Par))
        GetParagraphCharFormat(*p, at.Offset, out);
    else
        out = DefaultCharFormat;
}

void TDoc::ClearSelection(uint8_t) {
    if (Selection) Selection->Clear();
}

void TDoc::SetSelection(int32_t startPar, int32_t startOff, int32_t endPar, int32_t endOff,
                        uint8_t) {
    if (!Selection) return;
    TDocPosition a{startPar, startOff}, b{endPar, endOff};
    // The ends may come in either order.
    if (ComparePositions(a, b) > 0) std::swap(a, b);
    a = ClampPosition(a);
    b = ClampPosition(b);
    Selection->SetSingle(a.Par, a.Offset, b.Par, b.Offset);
}

// True only for a cell that continues a merge; the merge's first cell answers false.
bool TDoc::IsInMergedCell(int32_t paragraph) const {
    const TTableRow* row = GetTableRow(paragraph);
    const int32_t cell = GetCellIndex(paragraph);
    if (!row || cell < 0 || cell >= row->CellCountClamped()) return false;
    const TCellRecord& record = row->Format.Cells[static_cast<size_t>(cell)];
    return record.Merged && !record.MergeFirst;
}

TDocPosition TDoc::ClampPosition(const TDocPosition& position) const {
    TDocPosition out = position;
    // The paragraph is settled first because the offset's limit depends on it. The inner max keeps
    // the upper bound at 0 in a document without paragraphs, as std::clamp needs.
    out.Par = std::clamp(out.Par, 0, std::max(0, ParagraphCount() - 1));
    const TPar* p = GetParagraph(out.Par);
    // The offset may equal CharCount, the position after the last character.
    out.Offset = std::clamp(out.Offset, 0, p ? p->CharCount() : 0);
    return out;
}

bool TDoc::HasInstanceHighlights() const {
    return InstanceState == -2 && !PrintPreview && Instances && Instances->GetCount() >= 2 &&
           HasSelection() && Selection->GetCount() == 1;
}

void TDoc::SwapSelectionWithInstances() {
    std::swap(Selection, Instances);
}

// HasInstanceHighlights requires -2, so it answers false while the state stays at -1.
void TDoc::StartInstanceHighlighting() {
    InstanceState = -1;
}

} // namespace vel
