// TDoc: the range the Spotlight view lights, and instance highlighting as far as a
// selection change ends it.

#include "core/Settings.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"

#include <algorithm>

namespace vel {

namespace {
constexpr uint16_t SPOTLIGHT_PARAGRAPH = 0x20; // the Spotlight covers the current paragraph
} // namespace

void TDoc::GetSpotlightRange(TDocRange& out) const {
    const bool wholeParagraph = (Options().View.Spotlight & SPOTLIGHT_PARAGRAPH) != 0;
    if (HasSelection()) {
        Selection->GetBounds(out);
        if (wholeParagraph) {
            out.Start.Offset = 0;
            out.End.Offset = ParLength(*this, out.End.Par);
        }
        const bool startInTable = ParInTable(*this, out.Start.Par);
        const bool endInTable = ParInTable(*this, out.End.Par);
        TDocRange startCell, endCell, row;
        const bool oneCell = startInTable && endInTable && GetCellRange(out.Start.Par, startCell) &&
                             GetCellRange(out.End.Par, endCell) &&
                             startCell.Start.Par == endCell.Start.Par;
        if ((startInTable || endInTable) && !oneCell) {
            if (startInTable && GetRowRange(out.Start.Par, row)) out.Start = row.Start;
            if (endInTable && GetRowRange(out.End.Par, row)) out.End = row.End;
        }
        return;
    }
    const TDocPosition caret = ClampPosition(Caret);
    const TPar* par = GetParagraph(caret.Par);
    const int32_t length = par ? par->CharCount() : 0;
    MakeFragment(caret.Par, 0, caret.Par, length, out);
    if (wholeParagraph || !par || par->Lines.empty()) return;
    const TLine* first = par->Lines.front();
    const TLine* last = par->Lines.back();
    if (caret.Offset < first->FirstChar || caret.Offset > last->FirstChar + last->CharCount) return;
    if (const TLine* line = par->FindLine(caret.Offset, caret.Line, false))
        MakeFragment(caret.Par, line->FirstChar, caret.Par, line->FirstChar + line->CharCount, out);
}

void TDoc::ClearInstanceHighlighting() {
    if (Flags[flHighlightChanging]) return;
    // The instances found are painted by the view painter; with none built there is
    // nothing to paint away.
    InstanceState = -1;
    InstanceCount = 0;
}

} // namespace vel
