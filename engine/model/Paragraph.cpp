/*
 * Manages pooled paragraph objects together with the state derived from their run buffer and the
 * spelling checker's results. New content enters the run buffer first; the companion buffer is
 * then rebuilt from it, and ContentChanged marks the canonical form and the lines as stale.
 * NormalizeControls and BuildWideText do their work on demand, each behind its own flag. Spelling
 * results hold only while the paragraph's stamp equals the registered lookup's change counter, so
 * both recording methods refresh the stamp before they write.
 */
#include "engine/model/Paragraph.h"

#include "core/HookSlots.h"
#include "engine/model/Document.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Section.h"
#include "engine/model/SpellingLookup.h"

#include <algorithm>

namespace vel {

namespace {
THookSlot<TSpellingLookup*> g_spellingLookup("RegisterSpellingLookup");
}

// Callers must allow for null: the slot yields a lookup only once one has been registered, and the
// stamp code below takes 0 as the counter without one.
TSpellingLookup* SpellingLookup() {
    return g_spellingLookup.Get();
}
void RegisterSpellingLookup(TSpellingLookup* lookup) {
    g_spellingLookup = lookup;
}

// ---- life cycle ----

TPar* TPar::Allocate(TDoc* document) {
    // A pooled object still carries members from its last use. Clearing Flags makes its normalised
    // form, wide text and word list count as not built, whatever those members still hold.
    TPar* p = TObjectPool<TPar>::Instance().Take();
    if (!p) p = new TPar();
    p->Flags = 0;
    p->EditStamp = 0;
    p->CountCache[0] = 0;
    p->ListLevel = 0;
    p->ListNumber = 0;
    p->MergedCellStart = -1;
    p->TextLineEnd = NO_LINE_END;
    p->Document = document;
    return p;
}

void TPar::Recycle(TPar* p) {
    if (!p) return;
    p->RunBuffer.Clear();
    p->WideText.Clear();
    p->Companion.Clear();
    p->RecycleLines();
    // The spelling state describes the old text. Stamp 0 equals the counter while no
    // checker is registered, so a refresh alone would not drop it.
    p->SpellStamp = 0;
    p->CheckedStart = p->CheckedEnd = 0;
    p->Marks.clear();
    p->HasDrawnMarks = p->HasHiddenMarks = 0;
    // The label is a paragraph of its own that goes back to the pool with its owner, through the
    // same function.
    if (p->Label) {
        Recycle(p->Label);
        p->Label = nullptr;
    }
    p->Owner = nullptr;
    p->Document = nullptr;
    // Layout state of the old text must not reach the next use of the paragraph.
    p->AppliedSpaceBefore = p->AppliedSpaceAfter = 0;
    p->LayoutWidth = 0;
    p->LabelMetrics[0] = p->LabelMetrics[1] = 0;
    p->LabelAlignment = 0;
    // Must stay last: once in the pool, the object can be handed out by the next Allocate.
    TObjectPool<TPar>::Instance().Put(p);
}

// ---- run buffer ----

void TPar::NormalizeControls() {
    if (HasFlag(pfNormalized)) return;
    NormalizeRunBuffer(RunBuffer, Flags);
    Flags |= pfNormalized;
}

void TPar::BuildWideText() {
    // The units are built from the canonical buffer, so normalising comes first, even when the
    // wide text is already valid.
    NormalizeControls();
    if (HasFlag(pfWideTextValid)) return;
    BuildWideTextUnits(RunBuffer.Bytes(), RunBuffer.Size, CharCount(), WideText);
    Flags |= pfWideTextValid;
}

// An index counts characters, whereas the buffer mixes one-byte text with records of RECORD_SIZE
// bytes, some of which occupy no position. The two therefore cannot be used interchangeably.
int32_t TPar::BufferOffset(int32_t index) const {
    return RunBufferOffset(RunBuffer.Bytes(), RunBuffer.Size, CharCount(), index);
}

TSection* TPar::GetSectionBreak() const {
    return TSection::FromHandle(TrailingSectionBreak(RunBuffer.Bytes(), RunBuffer.Size));
}

std::vector<int32_t> TPar::GetSymbolCharPositions() const {
    if (!HasFlag(pfWideChars)) return {};
    return SymbolCharPositions(RunBuffer.Bytes(), RunBuffer.Size);
}

bool TPar::HasNoteNumberChar() const {
    return std::find(Companion.Bytes(), Companion.Bytes() + Companion.Size, scNoteNumber) !=
           Companion.Bytes() + Companion.Size;
}

void TPar::RebuildCompanion() {
    // The cached counts describe the old text, and CharCount reports the old length until the
    // companion has been rebuilt.
    CountCache[0] = 0;
    Companion.Clear();
    BuildCompanionBuffer(RunBuffer.Bytes(), RunBuffer.Size, Companion);
}

TRunBufferError ReadTransferParagraph(TPar& paragraph, const TPar* formatSource,
                                      TTransferCursor& cursor) {
    // Scanning into a local keeps the paragraph untouched on failure, because the error return
    // precedes the first write to it.
    TTransferParagraph read;
    TRunBufferError e = ScanTransferParagraph(cursor, read, paragraph.Document);
    if (!e.Ok()) return e;
    paragraph.RunBuffer.SetData(read.Bytes.data(), static_cast<int32_t>(read.Bytes.size()));
    if (read.HasFormat)
        paragraph.Format = read.Format;
    else if (formatSource)
        paragraph.Format = formatSource->Format;
    paragraph.RebuildCompanion();
    paragraph.ContentChanged();
    // The records just read may include field marks that the document's index does not know yet.
    if (paragraph.Document) paragraph.Document->FieldIndex.Dirty = true;
    return {};
}

// ---- spelling state ----

void TPar::RefreshSpellStamp() {
    const TSpellingLookup* lookup = SpellingLookup();
    int32_t counter = lookup ? lookup->ChangeCounter() : 0;
    if (SpellStamp == counter) return;
    SpellStamp = counter;
    CheckedStart = CheckedEnd = 0;
    Marks.clear();
    HasDrawnMarks = HasHiddenMarks = 0;
    // The clamp keeps a negative count from turning into a huge size. With no checkers, a filled
    // state list is emptied and an empty one stays as it is.
    size_t checkers = lookup ? static_cast<size_t>(std::max(0, lookup->CheckerCount())) : 0;
    for (auto& states : CheckerStates)
        if (!states.empty() || checkers) states.assign(checkers, 0);
}

// Only one span is kept, so a new one must overlap or touch it. With 10 to 20 checked, adding 20
// to 35 gives 10 to 35; adding 40 to 50 is then ignored, and that text still counts as unchecked.
void TPar::AddCheckedSpan(int32_t start, int32_t end) {
    RefreshSpellStamp();
    if (CheckedStart == 0 && CheckedEnd == 0) {
        CheckedStart = start;
        CheckedEnd = end;
    } else if (start <= CheckedEnd && end >= CheckedStart) {
        CheckedStart = std::min(CheckedStart, start);
        CheckedEnd = std::max(CheckedEnd, end);
    }
}

void TPar::AddSpellMark(int32_t start, int32_t end, int32_t color) {
    RefreshSpellStamp();
    // The colour is not compared: a second mark on the same span is dropped and the first one's
    // colour stays.
    for (const TSpellMark& m : Marks)
        if (m.Start == start && m.End == end) return;
    Marks.push_back({start, end, color});
    (color == HIDDEN_SPELL_MARK ? HasHiddenMarks : HasDrawnMarks) = 1;
}

bool TPar::IsSpellChecked(int32_t start, int32_t end) const {
    const TSpellingLookup* lookup = SpellingLookup();
    int32_t counter = lookup ? lookup->ChangeCounter() : 0;
    // Being const, this compares the stamp instead of refreshing it. The last test matters for an
    // empty range at 0, which would otherwise pass as checked when nothing is.
    return SpellStamp == counter && CheckedStart <= start && end <= CheckedEnd &&
           !(CheckedStart == 0 && CheckedEnd == 0);
}

} // namespace vel
