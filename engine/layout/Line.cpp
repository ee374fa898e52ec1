/*
 * Looks after a formatted line from the pool to its box and back, and answers questions about it
 * for layout and painting. A line gets its start from the last line of its paragraph, and loses
 * its slot in the box when it is recycled or destroyed. Leaving a page can also lower the
 * document's StaleFrom, the first page that is out of date. The queries mostly read the
 * paragraph's companion bytes, one code per character, at the offsets the line covers, while note
 * references are found by walking the run buffer.
 */
#include "engine/layout/Line.h"

#include "engine/layout/Box.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace vel {

// The box is left first, since its list would otherwise keep a pointer to a destroyed line.
TLine::~TLine() {
    DetachFromBox();
    std::free(ZoomWidths);
    std::free(Positions);
}

// The new line is not added to paragraph->Lines here, so the caller must add it before asking for
// the next one, or both start at the same place. After a last line with FirstChar 40 and CharCount
// 25, the new one starts at 65.
TLine* TLine::Allocate(TPar* paragraph) {
    TLine* line = TObjectPool<TLine>::Instance().Take();
    if (line) {
        // A pooled line still carries values from its last use, unlike one made by new, so
        // whatever must not be inherited is reset here or below.
        line->FootnoteRef = nullptr;
        line->EndnoteRef = nullptr;
    } else {
        line = new TLine();
    }
    line->Paragraph = paragraph;
    line->BufferOffset = 0;
    line->FirstChar = 0;
    if (paragraph && !paragraph->Lines.empty()) {
        const TLine* last = paragraph->Lines.back();
        line->BufferOffset = last->BufferOffset + last->BufferLength;
        line->FirstChar = last->FirstChar + last->CharCount;
    }
    TDoc* doc = paragraph ? paragraph->Document : nullptr;
    line->StartFormat = doc ? doc->InternCharFormat(TLineFormatter::Instance().RunningFormat()) : 0;
    line->Flags = lfFieldShading;
    line->FieldStamp = 0;
    // Matches no zoom, so PrepareZoomWidths computes afresh; an old key equal to the current zoom
    // would let it keep the previous text's widths.
    line->ZoomKey = INT32_MIN;
    line->Box = nullptr;
    line->CharCount = 0;
    return line;
}

// A box on a page counts only while the document's page list holds that very page at its own
// index. With PageIndex 7, a list of five pages gives nullptr, and so does a longer list with
// another page at 7. A box whose root is no page, or has no document, is returned unchecked.
TBox* TLineBox::Get() const {
    TBox* box = box_;
    if (!box) return nullptr;
    const TBox* root = box->Page ? box->Page : box;
    if (root->Kind != bkPage || !root->Document) return box;
    const std::vector<TPage*>& pages = root->Document->Pages;
    const int32_t index = static_cast<const TPage*>(root)->PageIndex;
    return index >= 0 && index < static_cast<int32_t>(pages.size()) &&
                   pages[static_cast<size_t>(index)] == root
               ? box
               : nullptr;
}

// Works on the raw box, so the slot is cleared even on a page given back. Lines of the LocalEdit
// paragraph leave without making their page out of date.
void TLine::DetachFromBox() {
    TBox* box = Box.Raw();
    if (!box) return;
    // A body line leaving its page makes that page out of date; header and footer lines
    // are laid out again whenever a page is painted, and a page given back is no page.
    if (Box.Get() && box->Document && box->Area != akHeaderFooter &&
        Paragraph != box->Document->Pagination.LocalEdit) {
        const TBox* root = box->Page ? box->Page : box;
        if (root->Kind == bkPage) {
            // Only ever lowered here: with StaleFrom 9, a line leaving page 4 makes it 4, and one
            // leaving page 12 afterwards changes nothing.
            int32_t& stale = box->Document->Pagination.StaleFrom;
            stale = std::min(stale, static_cast<const TPage*>(root)->PageIndex);
        }
    }
    auto& lines = box->Lines;
    // The slot is emptied, not erased, so the BoxIndex of the other lines stays right; readers of
    // the list must therefore expect null. The comparison with this spares a slot that another
    // line has taken since.
    if (BoxIndex >= 0 && BoxIndex < static_cast<int32_t>(lines.size()) && lines[BoxIndex] == this)
        lines[static_cast<size_t>(BoxIndex)] = nullptr;
    Box = nullptr;
}

void TLine::Recycle(TLine* line) {
    if (!line) return;
    // Must come before pooling, or the box would go on naming a line that is reused elsewhere.
    line->DetachFromBox();
    std::free(line->ZoomWidths);
    // The object lives on in the pool, so pointer and capacity are reset together; a capacity left
    // over would make PrepareZoomWidths write through null.
    line->ZoomWidths = nullptr;
    line->ZoomWidthsCapacity = 0;
    // An ordinary positions array stays with the pooled line: every line needs one.
    if (line->PositionsCapacity > kPooledPositionBytes) {
        std::free(line->Positions);
        line->Positions = nullptr;
        line->PositionsCapacity = 0;
    }
    TObjectPool<TLine>::Instance().Put(line);
}

// Never shrinks, and keeps the contents. A request for 300 bytes goes from 256 over 288 to 320.
void TLine::GrowPositions(int32_t bytes) {
    if (bytes <= PositionsCapacity) return;
    int32_t capacity = 256;
    while (capacity < bytes)
        capacity += 32;
    void* grown = std::realloc(Positions, static_cast<size_t>(capacity));
    if (!grown) throw std::bad_alloc(); // the line keeps its old array
    Positions = static_cast<int32_t*>(grown);
    PositionsCapacity = capacity;
}

// Reads n + 1 positions: 0, 40, 96 with n = 2 give the widths 40 and 56.
void PositionsToWidths(const int32_t* positions, int32_t* widths, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        widths[i] = positions[i + 1] - positions[i];
}

// ---- queries ----

namespace {

// Returns 0 for a null paragraph or an index outside it, which lets the queries below ask without
// checking first.
uint8_t CompanionAt(const TPar* paragraph, int32_t index) {
    if (!paragraph || index < 0 || index >= paragraph->CharCount()) return 0;
    return paragraph->Companion.Bytes()[index];
}

bool IsPageOrColumnBreak(uint8_t c) {
    return c == scColumnBreak || c == scPageBreak;
}

} // namespace

bool TLine::EndsWithBreak() const {
    if (CharCount <= 0) return false;
    const uint8_t c = CompanionAt(Paragraph, FirstChar + CharCount - 1);
    return c == scColumnBreak || c == scLineBreak || c == scPageBreak;
}

bool TLine::EndsWithPageOrColumnBreak() const {
    if (CharCount <= 0) return false;
    const uint8_t c = CompanionAt(Paragraph, FirstChar + CharCount - 1);
    if (IsPageOrColumnBreak(c)) return true;
    if (c != scSectionBreak) return false;
    // Paragraph can't be null here, as CompanionAt would have returned 0.
    const TSection* section = Paragraph->GetSectionBreak();
    return section && section->BreakType() >= 1 && section->BreakType() <= 3;
}

bool TLine::IsLoneBreakLine() const {
    return CharCount == 1 && EndsWithPageOrColumnBreak();
}

// True for a line starting at character 0, since nothing precedes it.
bool TLine::OnlyBreaksBefore() const {
    for (int32_t i = 0; i < FirstChar; ++i)
        if (!IsPageOrColumnBreak(CompanionAt(Paragraph, i))) return false;
    return true;
}

bool TLine::HasListLabel() const {
    if (!Paragraph || !Paragraph->Label) return false;
    const TPar* label = Paragraph->Label;
    if (label->CharCount() == 0 || label->Lines.empty()) return false;
    if (Index != 0 && !OnlyBreaksBefore()) return false;
    return !(CharCount == 1 && IsPageOrColumnBreak(CompanionAt(Paragraph, FirstChar)));
}

int32_t TLine::SpaceAbove() const {
    return TDoc::TwipsToScreenPixels(SpaceAboveTwips());
}

int32_t TLine::SpaceAboveTwips() const {
    if (!Paragraph) return 0;
    const TPar* paragraph = Paragraph;
    if (paragraph->HasFlag(pfListLabel)) {
        // A label's line opens its owner's paragraph only while it is painted.
        if (!(Flags & lfPainting) || !paragraph->Owner) return 0;
        paragraph = paragraph->Owner;
    }
    if (paragraph->Lines.empty()) return 0;
    // Read from the line's own paragraph, which for a label is still the label and not the owner
    // chosen above.
    const uint8_t first = CompanionAt(Paragraph, FirstChar);
    if (first == scSectionBreak || IsPageOrColumnBreak(first)) return 0;
    bool opens = Index == 0;
    if (Index == 1 && paragraph == Paragraph) {
        const TLine* line0 = paragraph->Lines.front();
        opens = line0->CharCount == 1 && IsPageOrColumnBreak(CompanionAt(paragraph, 0));
    }
    if (!opens) return 0;
    return paragraph->AppliedSpaceBefore;
}

int32_t TLine::PixelHeight() const {
    const TDoc* doc = Paragraph ? Paragraph->Document : nullptr;
    const int32_t zoom = doc ? doc->Zoom : 100;
    // Lines are placed in twips: the line ends where its twips height reaches, not where its
    // pixel-rounded height would, so that it never overlaps the line below.
    int32_t height = doc && HeightTwips > 0
                         ? doc->TwipsToPixelsY(Top + HeightTwips) - doc->TwipsToPixelsY(Top)
                         : static_cast<int32_t>(int64_t{Height} * zoom / 100);
    // Reaches down to the next line's top if that is lower, which closes gaps between lines. An
    // emptied slot leaves the height as it is.
    if (Box && BoxIndex + 1 < static_cast<int32_t>(Box->Lines.size())) {
        const TLine* next = Box->Lines[static_cast<size_t>(BoxIndex + 1)];
        if (next && doc)
            height = std::max(height, doc->TwipsToPixelsY(next->Top) - doc->TwipsToPixelsY(Top));
    }
    return std::max(1, height);
}

bool TLine::HoldsSelectedObject() const {
    const TDoc* doc = Paragraph ? Paragraph->Document : nullptr;
    if (!doc || !doc->IsObjectSelected()) return false;
    const TDocRange& r = doc->Selection->GetItem(0);
    // The matching index is not enough: the document must also return this very paragraph for it.
    // The object must lie wholly in the line, within 10 to 30 for FirstChar 10 and CharCount 20.
    return r.Start.Par == Paragraph->Index && doc->GetParagraph(r.Start.Par) == Paragraph &&
           r.Start.Offset >= FirstChar && r.End.Offset <= FirstChar + CharCount;
}

void TLine::CollectNoteRanges(bool endnotes, TCompoundFragment& fragment) const {
    if (!Paragraph || !Paragraph->Document) return;
    const TDoc& doc = *Paragraph->Document;
    const uint8_t* b = Paragraph->RunBuffer.Bytes();
    const int32_t end = std::min(Paragraph->RunBuffer.Size, BufferOffset + BufferLength);
    for (int32_t o = std::max(0, BufferOffset); o < end;) {
        // A nonzero byte starts a run of text, a zero byte a record of RECORD_SIZE bytes; stepping
        // by anything else would read text as records.
        if (b[o] != 0) {
            o += TextRunLength(b + o, end - o);
            continue;
        }
        if (end - o < RECORD_SIZE) break;
        // Only the end mark counts, so a reference broken across two lines is collected once, for
        // the line where it ends.
        if (RecordCode(b + o) == ccMarkEnd) {
            const TField* reference =
                TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc).Own();
            TDocRange range;
            if (reference && reference->Kind == fkNoteReference && reference->Note &&
                (reference->Note->Endnote != 0) == endnotes &&
                doc.GetFieldRange(reference->Note, range)) {
                if (fragment.IsEmpty()) {
                    fragment.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par,
                                       range.End.Offset);
                } else {
                    // A note that starts exactly where the last range ends extends that range, so
                    // adjoining notes become one.
                    TDocRange& last = fragment.GetItem(fragment.GetCount() - 1);
                    if (ComparePositions(range.Start, last.End) == 0)
                        last.End = range.End;
                    else
                        fragment.Insert(fragment.GetCount(), range);
                }
            }
        }
        o += RECORD_SIZE;
    }
}

// The box comes from the caller and not from the Box field, so a line not yet placed can be asked
// about too; a null box gives false.
bool TLine::IsStandaloneFitObjectLine(const TBox* box) const {
    if (!(Flags & lfFitObject) || !Paragraph || Paragraph->Format[paInTable]) return false;
    const TDoc* doc = Paragraph->Document;
    if (!doc || doc->GetStoryOfParagraph(Paragraph->Index) != 0) return false;
    const TBox* column = box ? box->FindColumn() : nullptr;
    return column && column->ColumnIndex == -1;
}

} // namespace vel
