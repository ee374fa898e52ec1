// TDoc: the range the Spotlight view lights, and instance highlighting as far as a
// selection change ends it.

#include "core/CharTables.h"
#include "core/Settings.h"
#include "engine/layout/DocLayout.h"
#include "engine/layout/Line.h"
#include "engine/layout/SelectionSupport.h"
#include "engine/layout/ViewLook.h"

#include <algorithm>

namespace vel {

namespace {
constexpr uint16_t SPOTLIGHT_PARAGRAPH = 0x20; // the Spotlight covers the current paragraph

// Below 128 only ASCII letters and digits pass. From 0xC0 up every code unit passes except 0xD7
// and 0xF7, the multiplication and division signs, so 0xE9 (é) counts while 0xA0, the no-break
// space, does not.
bool IsWordLetterOrDigit(char16_t c) {
    if (c < 128)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}
} // namespace

// With a selection, its bounds are lit, widened to whole paragraphs or table rows where needed;
// without one, the caret's line or paragraph is.
void TDocLayout::GetSpotlightRange(TDocRange& out) const {
    const bool wholeParagraph = (SpotlightSettings(Doc) & SPOTLIGHT_PARAGRAPH) != 0;
    if (Doc.HasSelection()) {
        Doc.Selection->GetBounds(out);
        if (wholeParagraph) {
            out.Start.Offset = 0;
            out.End.Offset = ParLength(Doc, out.End.Par);
        }
        const bool startInTable = ParInTable(Doc, out.Start.Par);
        const bool endInTable = ParInTable(Doc, out.End.Par);
        TDocRange startCell, endCell, row;
        // Two positions share a cell when their cell ranges start at the same paragraph; if either
        // range can't be had, they count as different cells.
        const bool oneCell =
            startInTable && endInTable && Doc.GetCellRange(out.Start.Par, startCell) &&
            Doc.GetCellRange(out.End.Par, endCell) && startCell.Start.Par == endCell.Start.Par;
        // Each end is widened on its own. A selection from body text into a table's second row
        // keeps its start and ends where that row ends.
        if ((startInTable || endInTable) && !oneCell) {
            if (startInTable && Doc.GetRowRange(out.Start.Par, row)) out.Start = row.Start;
            if (endInTable && Doc.GetRowRange(out.End.Par, row)) out.End = row.End;
        }
        return;
    }
    const TDocPosition caret = Doc.ClampPosition(Doc.Caret);
    const TPar* par = Doc.GetParagraph(caret.Par);
    const int32_t length = par ? par->CharCount() : 0;
    // The whole paragraph is set first as the answer to fall back on; the line replaces it only if
    // lines exist, the caret lies within them and FindLine succeeds.
    MakeFragment(caret.Par, 0, caret.Par, length, out);
    if (wholeParagraph || !par || par->Lines.empty()) return;
    const TLine* first = par->Lines.front();
    const TLine* last = par->Lines.back();
    if (caret.Offset < first->FirstChar || caret.Offset > last->FirstChar + last->CharCount) return;
    if (const TLine* line = par->FindLine(caret.Offset, caret.Line, false))
        MakeFragment(caret.Par, line->FirstChar, caret.Par, line->FirstChar + line->CharCount, out);
}

void TDocLayout::ClearInstanceHighlighting() {
    if (Doc.Flags[flHighlightChanging]) return;
    // The view painter tints the instances while a search has found two or more: their
    // lines are painted again without the tint.
    const bool shown = Doc.InstanceState == -2 && Doc.InstanceCount > 1 && Doc.Instances;
    // The state is reset only after shown has been read from it. Instances keeps its ranges,
    // because the loop below still needs them for repainting.
    Doc.InstanceState = -1;
    Doc.InstanceCount = 0;
    if (shown && View)
        for (int32_t i = 0; i < Doc.Instances->GetCount(); ++i)
            Doc.InvalidateRangeLines(Doc.Instances->GetItem(i));
}

// Stricter than the test in ClearInstanceHighlighting: print preview, or a selection of other than
// one range, also answers false.
bool TDocLayout::HasInstanceHighlights() const {
    return Doc.InstanceState == -2 && !Doc.PrintPreview && Doc.Instances &&
           Doc.Instances->GetCount() >= 2 && Doc.HasSelection() && Doc.Selection->GetCount() == 1;
}

// Calling this a second time puts both back.
void TDocLayout::SwapSelectionWithInstances() {
    std::swap(Doc.Selection, Doc.Instances);
}

// Only prepares a search: it stores the word and the paragraph to start from. Unless
// flHighlightChanging held back the clearing, an early return leaves InstanceState at -1.
void TDocLayout::StartInstanceHighlighting() {
    ClearInstanceHighlighting();
    Doc.InstanceSteps = INT32_MIN;
    // Must follow ClearInstanceHighlighting, which repaints the lines of the old instances from
    // this list.
    if (Doc.Instances) Doc.Instances->Clear();
    Doc.Find.InstanceWord.clear();
    if ((Options().Edit.EditFlags & efNoInstanceHighlighting) != 0 || Doc.IsSpotlightActive() ||
        !Doc.HasSingleRangeSelection())
        return;
    TDocRange range;
    Doc.Selection->GetBounds(range);
    if (range.Start.Par != range.End.Par) return;
    // Words split at apostrophes while the selection is judged.
    TreatQuotesAsDelimiters();
    // The result is kept in a local so that quotes are word characters again before the function
    // can return.
    const bool whole = Doc.IsWholeWordRange(range);
    TreatQuotesAsWordChars();
    if (!whole) return;
    const uint8_t last = range.End.Offset > range.Start.Offset
                             ? CompanionAt(Doc, range.End.Par, range.End.Offset - 1)
                             : 0;
    // A cell or row end mark is not part of the word: offsets 0 to 6 over "Total" and its mark
    // become 0 to 5.
    if (last == scCellEnd || last == scRowEnd) --range.End.Offset;
    std::u16string word = Doc.GetRangeTextW(range, tmOneLine | tmFindCodes);
    bool meaningful = false;
    for (size_t i = 0; i < word.size(); ++i) {
        // In "^t7" the caret and the t are skipped and the 7 makes the text meaningful; "^t" alone
        // does not.
        if (word[i] == u'^') {
            ++i; // the code letter of a special character
            continue;
        }
        meaningful = meaningful || IsWordLetterOrDigit(word[i]);
    }
    if (!meaningful) return;
    Doc.Find.InstanceWord = std::move(word);
    TDocRange text;
    Doc.GetTextStoriesRange(text);
    Doc.InstanceState = text.Start.Par;
}

// ---- the document's faces ----

void TDoc::GetSpotlightRange(TDocRange& out) const {
    Layout->GetSpotlightRange(out);
}
void TDoc::ClearInstanceHighlighting() {
    Layout->ClearInstanceHighlighting();
}
bool TDoc::HasInstanceHighlights() const {
    return Layout->HasInstanceHighlights();
}
void TDoc::SwapSelectionWithInstances() {
    Layout->SwapSelectionWithInstances();
}
void TDoc::StartInstanceHighlighting() {
    Layout->StartInstanceHighlighting();
}

} // namespace vel
