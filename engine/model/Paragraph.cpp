#include "engine/model/Paragraph.h"

#include "core/Units.h"
#include "engine/layout/Box.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Section.h"
#include "engine/model/SpellingLookup.h"

#include <algorithm>

namespace vel {

namespace {
TSpellingLookup* g_spellingLookup = nullptr;
}

TSpellingLookup* SpellingLookup() {
    return g_spellingLookup;
}
void RegisterSpellingLookup(TSpellingLookup* lookup) {
    g_spellingLookup = lookup;
}

void CreateObjectPools() {
    TObjectPool<TLine>::Instance().Create(32768);
    TObjectPool<TPar>::Instance().Create(32768);
    TObjectPool<TCompoundFragment>::Instance().Create(16384);
    TObjectPool<TBox>::Instance().Create(16384);
    TObjectPool<TCellBox>::Instance().Create(4096);
    TObjectPool<TTableBox>::Instance().Create(32);
    TObjectPool<TPage>::Instance().Create(512);
}

// ---- life cycle ----

TPar* TPar::Allocate(TDoc* document) {
    TPar* p = TObjectPool<TPar>::Instance().Take();
    if (!p) p = new TPar();
    p->Flags = 0;
    p->EditStamp = 0;
    p->CountCache[0] = 0;
    p->ListLevel = 0;
    p->ListNumber = 0;
    p->MergedCellStart = -1;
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
    TObjectPool<TPar>::Instance().Put(p);
}

TPar::~TPar() {
    for (TLine* line : Lines)
        delete line;
    delete Label;
}

// ---- run buffer ----

void TPar::NormalizeControls() {
    if (HasFlag(pfNormalized)) return;
    NormalizeRunBuffer(RunBuffer, Flags);
    Flags |= pfNormalized;
}

void TPar::BuildWideText() {
    NormalizeControls();
    if (HasFlag(pfWideTextValid)) return;
    BuildWideTextUnits(RunBuffer.Bytes(), RunBuffer.Size, CharCount(), WideText);
    Flags |= pfWideTextValid;
}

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
    CountCache[0] = 0;
    Companion.Clear();
    BuildCompanionBuffer(RunBuffer.Bytes(), RunBuffer.Size, Companion);
}

TRunBufferError ReadTransferParagraph(TPar& paragraph, const TPar* formatSource,
                                      TTransferCursor& cursor) {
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
    if (paragraph.Document) paragraph.Document->FieldIndex.Dirty = true;
    return {};
}

// ---- lines ----

void TPar::RecycleLines(int32_t fromLine) {
    fromLine = std::max(0, fromLine);
    for (size_t i = static_cast<size_t>(fromLine); i < Lines.size(); ++i)
        TLine::Recycle(Lines[i]);
    if (static_cast<size_t>(fromLine) < Lines.size()) Lines.resize(static_cast<size_t>(fromLine));
}

void TPar::RebuildLines(bool rebuild, int32_t widthTwips) {
    RecycleLines();
    if (!rebuild) {
        Flags &= static_cast<uint16_t>(~(pfLinesValid | pfNormalized));
        return;
    }
    NormalizeControls();
    int32_t rightIndent = Format[paRightIndent];
    if (rightIndent < 0 && Document && (Document->ViewMode == 1 || Document->ViewMode == 2))
        rightIndent = 0;
    // Layout units: eighths of an unzoomed screen pixel, scaled as lengths are without a
    // document (a negative width mirrors around one half).
    const int64_t twips =
        std::clamp<int64_t>(int64_t{widthTwips} - rightIndent, -(1 << 24), 1 << 24);
    LayoutWidth = TDoc::TwipsToScreenPixels(DocScaleY(static_cast<int32_t>(twips), nullptr));
    if (Label && Label->CharCount() > 0) {
        // The label's width moves the first line of its owner.
        Label->Index = Index;
        Label->Document = Document;
        Label->RebuildLines(true, widthTwips);
    }
    BreakLines(0, LayoutWidth);
    Flags |= pfLinesValid;
}

void TPar::BreakLines(int32_t firstLine, int32_t width) {
    firstLine = std::clamp(firstLine, 0, LineCount());
    TCharFormat start = DefaultCharFormat;
    int32_t offset = 0;
    if (firstLine > 0 && firstLine < LineCount() && Document) {
        const TLine* line = Lines[static_cast<size_t>(firstLine)];
        Document->GetInternedCharFormat(line->StartFormat, start);
        offset = std::clamp(line->BufferOffset, 0, RunBuffer.Size);
    } else if (firstLine > 0) {
        firstLine = 0; // nothing to continue from: the whole paragraph again
    }
    RecycleLines(firstLine);
    TLineFormatter::Instance().BeginParagraph(*this, start);
    TRunDescriptor run{RunBuffer.Bytes() + offset, RunBuffer.Size - offset};
    do {
        TLine* line = TLine::Allocate(this);
        line->AvailableWidth = width;
        line->Index = LineCount();
        Lines.push_back(line);
        const int32_t before = run.Remaining;
        line->Format(run);
        if (run.Remaining >= before && before > 0) {
            // Every line takes something; should one not, the rest goes with it.
            line->BufferLength += run.Remaining;
            run.Pointer += run.Remaining;
            run.Remaining = 0;
        }
    } while (run.Remaining > 0);
    for (int32_t i = LineCount() - 1; i >= firstLine; --i)
        Lines[static_cast<size_t>(i)]->Align();
}

TLine* TPar::FindLine(int32_t offset, int32_t hint, bool preferPrevious) const {
    if (Lines.empty()) return nullptr;
    int32_t low = 0, high = LineCount() - 1, middle = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        const TLine* line = Lines[static_cast<size_t>(middle)];
        if (offset < line->FirstChar) {
            high = middle - 1;
        } else if (offset >= line->FirstChar + line->CharCount) {
            low = middle + 1;
        } else {
            // The start of a wrapped line also shows as the end of the line before it.
            if (line->FirstChar == offset && middle > 0 && middle > hint) {
                const TLine* previous = Lines[static_cast<size_t>(middle - 1)];
                if (preferPrevious || !previous->EndsWithBreak())
                    return const_cast<TLine*>(previous);
            }
            return const_cast<TLine*>(line);
        }
    }
    return Lines[static_cast<size_t>(middle)];
}

bool TPar::IsLaidOut() const {
    return HasFlag(pfLinesValid) && !Lines.empty() && Lines.front()->Box != nullptr;
}

void TPar::SaveLines(TSavedLines& saved) {
    saved.Lines = std::move(Lines);
    Lines.clear();
    saved.RunBuffer = RunBuffer;
    saved.Companion = Companion;
    saved.Flags = Flags;
    Flags &= static_cast<uint16_t>(~pfLinesValid);
}

void TPar::RestoreLines(TSavedLines& saved) {
    RecycleLines();
    Lines = std::move(saved.Lines);
    saved.Lines.clear();
    RunBuffer = saved.RunBuffer;
    Companion = saved.Companion;
    saved.RunBuffer.SetSize(0);
    saved.Companion.SetSize(0);
    Flags = saved.Flags;
}

TPaginatedLineInfo::TPaginatedLineInfo(const TLine& line)
    : Box(line.Box), BoxIndex(line.BoxIndex), Top(line.Top), Flags(line.Flags), Height(line.Height),
      CharCount(line.CharCount) {}

void TPaginatedLineInfo::RestoreTo(TLine& line) const {
    line.Box = Box;
    line.BoxIndex = BoxIndex;
    line.Top = Top;
}

// ---- notes ----

bool TPar::UpdateNoteNumbers(const TLine* line, int32_t& nextFootnote, int32_t& nextEndnote) {
    const uint8_t* b = RunBuffer.Bytes();
    const int32_t size = RunBuffer.Size;
    int32_t o = line ? std::min(line->BufferOffset, size) : 0;
    // Zero-width records directly before the line belong to its first character.
    while (o >= RECORD_SIZE && b[o - 1] == 1 && !OccupiesPosition(RecordCode(b + o - RECORD_SIZE)))
        o -= RECORD_SIZE;
    const TSection* section = Document ? Document->GetSectionOf(Index) : nullptr;
    bool changed = false;
    while (o < size) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        if (RecordCode(b + o) == ccMarkStart) {
            TField* f = TField::FromHandle(RecordValue(b + o));
            if (f && f->Kind == fkNoteReference && f->IsAutoNumbered()) {
                bool endnote = f->Note && f->Note->Endnote != 0;
                int32_t& counter = endnote ? nextEndnote : nextFootnote;
                if (f->SetNoteNumber(section, counter)) {
                    changed = true;
                    const TField* note = f->Note;
                    if (note && Document)
                        for (int32_t i = note->Start.Par; i <= note->End.Par; ++i)
                            if (TPar* p = Document->GetParagraph(i)) p->RebuildLines(false, 0);
                }
                ++counter;
            }
        }
        o += RECORD_SIZE;
    }
    return changed;
}

bool TPar::SyncNoteNumberMarks() {
    if (!Document) return false;
    const TField* holder = nullptr;
    TDocPosition first{Index, 0};
    for (const auto& f : Document->Fields) {
        if (f->Kind != fkNote) continue;
        TDocRange range{f->Start, f->End};
        if (PosInFragment(first, range)) {
            holder = f.get();
            break;
        }
    }
    if (!holder || !holder->Reference || !holder->Reference->IsAutoNumbered()) return false;
    bool changed = false;
    const uint8_t* b = RunBuffer.Bytes();
    for (int32_t o = 0; o < RunBuffer.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, RunBuffer.Size - o);
            continue;
        }
        if (RecordCode(b + o) == ccMarkStart) {
            TField* mark = TField::FromHandle(RecordValue(b + o));
            if (mark && mark->Kind == fkNoteNumberMark &&
                mark->ResultText != holder->Reference->ResultText) {
                mark->ResultText = holder->Reference->ResultText;
                changed = true;
            }
        }
        o += RECORD_SIZE;
    }
    return changed;
}

// ---- lists ----

bool TPar::IsNumbered() const {
    if (Format[paList] == 0) return false;
    const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(Format[paList]));
    return list && list->IsNumberedLevel(Format[paListLevel]);
}

std::u16string TPar::GetListLabelText() const {
    std::u16string text;
    if (!IsNumbered() || !Label) return text;
    const uint8_t* b = Label->RunBuffer.Bytes();
    const int32_t size = Label->RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            int32_t run = TextRunLength(b + o, size - o);
            for (int32_t k = 0; k < run; ++k)
                text += static_cast<char16_t>(b[o + k]);
            o += run;
            continue;
        }
        if (OccupiesPosition(RecordCode(b + o)))
            text += static_cast<char16_t>(RecordValue(b + o) & 0xFFFF);
        o += RECORD_SIZE;
    }
    const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(Format[paList]));
    if (list && list->UsedLevel(Format[paListLevel]).Follow != 2 && !text.empty()) {
        text.pop_back();
        if (CharCount() > 1) text += u' ';
    }
    return text;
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
    size_t checkers = lookup ? static_cast<size_t>(std::max(0, lookup->CheckerCount())) : 0;
    for (auto& states : CheckerStates)
        if (!states.empty() || checkers) states.assign(checkers, 0);
}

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
    for (const TSpellMark& m : Marks)
        if (m.Start == start && m.End == end) return;
    Marks.push_back({start, end, color});
    (color == HIDDEN_SPELL_MARK ? HasHiddenMarks : HasDrawnMarks) = 1;
}

bool TPar::IsSpellChecked(int32_t start, int32_t end) const {
    const TSpellingLookup* lookup = SpellingLookup();
    int32_t counter = lookup ? lookup->ChangeCounter() : 0;
    return SpellStamp == counter && CheckedStart <= start && end <= CheckedEnd &&
           !(CheckedStart == 0 && CheckedEnd == 0);
}

} // namespace vel
