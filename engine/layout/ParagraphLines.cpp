// The lines of a paragraph: breaking it into lines for a width, finding the line of an
// offset, keeping the lines aside while header and footer fields are filled for one page,
// and numbering the notes from a line on. These are TPar's methods, defined in the layout
// because they make and free TLine objects.

#include "engine/layout/ParagraphLines.h"

#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/layout/LineFormatter.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"

#include <algorithm>

namespace vel {

TPar::~TPar() {
    for (TLine* line : Lines)
        delete line;
    delete Label;
}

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
    // The direction is the paragraph's, read up to its first strong character: once, not
    // once a line (a paragraph of tabs and breaks has none, and would be read whole for each).
    const bool rightToLeft = IsRightToLeftParagraph(*this);
    for (int32_t i = LineCount() - 1; i >= firstLine; --i)
        Lines[static_cast<size_t>(i)]->Align(rightToLeft);
    // Lines before the new ones keep their mark once one comes out as it was: the marks
    // before it follow from the same widths.
    bool same = true;
    for (int32_t i = LineCount() - 1; i >= 0; --i) {
        TLine& line = *Lines[static_cast<size_t>(i)];
        same = same && !(line.Flags & lfFitObject) &&
               (i + 1 == LineCount() ||
                Lines[static_cast<size_t>(i + 1)]->AvailableWidth == line.AvailableWidth);
        if (i < firstLine && same == ((line.Flags & lfSameWidthToEnd) != 0)) break;
        line.Flags = static_cast<uint8_t>(same ? line.Flags | lfSameWidthToEnd
                                               : line.Flags & ~lfSameWidthToEnd);
    }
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
      HeightTwips(line.HeightTwips), FirstChar(line.FirstChar), CharCount(line.CharCount) {}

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

} // namespace vel
