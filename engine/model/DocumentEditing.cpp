// TDoc: what the editing engine reads of the model: formats at a position with the rule
// for field edges, the insertion formats, the selection's common format, stories and
// ranges, and the table tests that editing needs.

#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"

#include <algorithm>

namespace vel {

namespace {

bool IsFieldEdge(const TField& f, int32_t par, int32_t offset) {
    if (offset == 0) return f.Start.Par == par && f.Start.Offset == 0 && f.End.Par == par;
    return f.End.Par == par && f.End.Offset == offset;
}

} // namespace

void TDoc::GetCharFormatAt(const TDocPosition& position, TCharFormat& out) const {
    const TPar* p = GetParagraph(std::clamp(position.Par, 0, std::max(0, ParagraphCount() - 1)));
    if (!p) {
        out = DefaultCharFormat;
        return;
    }
    const int32_t offset = std::clamp(position.Offset, 0, p->CharCount());
    const_cast<TPar*>(p)->NormalizeControls();
    GetParagraphCharFormat(*p, offset, out);
    if (Flag(flRawFormats) || Fields.empty()) return;
    // At a field's edge the text outside it lends the words that belong to the field: a
    // hyperlink's colour and underline, a symbol's font, a note reference's raised text.
    const int32_t par = std::clamp(position.Par, 0, ParagraphCount() - 1);
    TField* field = FindFieldAt({par, std::max(0, offset - 1), 0, 0}, nullptr, nullptr, 255, 255);
    if (!field || !IsFieldEdge(*field, par, offset)) return;
    TCharFormat outside;
    bool found = false;
    if (offset > 0 && field->Start.Par == par) {
        TDocPosition at = field->Start;
        while (at.Offset > 0) {
            TField* f = FindFieldAt({par, at.Offset - 1, 0, 0}, nullptr, nullptr, 255, 255);
            if (!f) {
                GetParagraphCharFormat(*p, at.Offset, outside);
                found = true;
                break;
            }
            if (f->Start.Par != par) break;
            at = f->Start;
        }
    }
    if (!found) {
        TDocPosition at = field->End;
        while (at.Par == par && at.Offset < p->CharCount()) {
            TField* f = FindFieldAt(at, nullptr, nullptr, 255, 255);
            if (!f) {
                GetParagraphCharFormat(*p, at.Offset + 1, outside);
                found = true;
                break;
            }
            if (f->End.Par != par) break;
            at = f->End;
        }
    }
    if (!found) return;
    if (field->Kind == fkNoteReference || field->Kind == fkNoteNumberMark) {
        out[cfVertPos] = outside[cfVertPos];
    } else if (field->Type == ftSymbol) {
        out[cfFont] = outside[cfFont];
    } else if (field->Type == ftHyperlink) {
        out[cfUnderline] = outside[cfUnderline];
        out[cfColor] = outside[cfColor];
    }
}

void TDoc::ComputeInsertionFormat(const TDocPosition& position, bool forced) {
    TDocPosition at = position;
    if (at.Par >= ParagraphCount() && ParagraphCount() > 0) {
        at.Par = ParagraphCount() - 1;
        at.Offset = GetParagraph(at.Par)->CharCount();
    }
    TInsertionFormats& f = Insertion;
    auto raw = [&](const TDocPosition& p, TCharFormat& out) {
        PushFlagOn(flRawFormats);
        GetCharFormatAt(p, out);
        PopFlag();
    };
    auto highlightAfter = [&](const TDocPosition& p) {
        TCharFormat next;
        GetCharFormatAt({p.Par, p.Offset + 1, 0, 0}, next);
        return next[cfHighlight];
    };
    const bool atCaret = at.Par == Caret.Par && at.Offset == Caret.Offset;
    if (!forced && HasSelection()) {
        const TDocRange& first = Selection->GetItem(0);
        TDocPosition place = first.Start;
        if (Flag(flTypeAtParagraphEnd)) {
            place.Par = first.End.Par;
            place.Offset = GetParagraph(place.Par) ? GetParagraph(place.Par)->CharCount() : 0;
        }
        GetCharFormatAt(place, f.Typing);
        f.AtPosition = first.Start.Offset != 0 ? f.Typing : DefaultCharFormat;
        TDocPosition after = first.End;
        const TPar* endPar = GetParagraph(after.Par);
        if (endPar && after.Offset >= endPar->CharCount() && after.Par < GetStoryLastParagraph(0)) {
            after = {after.Par + 1, 0, 0, 0};
            if (GetParagraph(after.Par)->CharCount() > 0) after.Offset = 1;
        } else {
            ++after.Offset;
        }
        GetCharFormatAt(after, f.Following);
        const int32_t highlight = SelectionCharFormat[cfHighlight];
        f.Typing[cfHighlight] = highlight == UNDEFINED_VALUE ? AUTOMATIC_COLOR : highlight;
        return;
    }
    if (forced || !atCaret) {
        raw(at, f.AtPosition);
        f.Following = f.AtPosition;
        GetCharFormatAt(at, f.Typing);
        const TPar* p = GetParagraph(at.Par);
        if (p && at.Offset < p->CharCount()) f.Typing[cfHighlight] = highlightAfter(at);
        return;
    }
    // Typing at the caret with nothing selected.
    const TPar* p = GetParagraph(at.Par);
    if (Flag(flTypeAtParagraphEnd) && p)
        GetCharFormatAt({at.Par, p->CharCount(), 0, 0}, f.Typing);
    else
        f.Typing = SelectionCharFormat;
    // Only marks between the character before the caret and the caret, one of them the end
    // of a field or note mark: the text outside the field decides. A field starting right
    // there: the text inside it does.
    bool afterFieldEnd = false, beforeFieldStart = false;
    if (p && p->RunBuffer.Size > 0) {
        const uint8_t* b = p->RunBuffer.Bytes();
        const int32_t size = p->RunBuffer.Size;
        auto itemEnd = [&](int32_t o) { return o + (b[o] != 0 ? 1 : RECORD_SIZE); };
        const int32_t o = at.Offset > 0 ? itemEnd(p->BufferOffset(at.Offset - 1)) : itemEnd(0);
        if (at.Offset > 0) {
            bool onlyMarks = true, fieldEnd = false;
            for (int32_t q = o; q + RECORD_SIZE <= size && b[q] == 0 &&
                                !OccupiesPosition(RecordCode(b + q));
                 q += RECORD_SIZE) {
                const uint8_t code = RecordCode(b + q);
                if (!IsMarkCode(code)) {
                    onlyMarks = false;
                    break;
                }
                const TField* field =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + q)), this).Own();
                if (code == ccMarkEnd && field &&
                    (field->Kind == fkField || field->Kind == fkNoteReference ||
                     field->Kind == fkNoteNumberMark))
                    fieldEnd = true;
            }
            afterFieldEnd = onlyMarks && fieldEnd;
        }
        beforeFieldStart = !afterFieldEnd && o + RECORD_SIZE <= size && b[o] == 0 &&
                           RecordCode(b + o) == ccMarkStart;
    }
    if (afterFieldEnd) {
        raw(at, f.AtPosition);
        raw({at.Par, at.Offset + 1, 0, 0}, f.Following);
    } else if (beforeFieldStart) {
        raw({at.Par, at.Offset + 1, 0, 0}, f.Following);
        if (at.Offset > 0)
            GetCharFormatAt({at.Par, at.Offset - 1, 0, 0}, f.AtPosition);
        else
            f.AtPosition = f.Following;
    } else if (Flag(flTypingFormatPending)) {
        GetCharFormatAt(at, f.AtPosition);
        f.Following = f.AtPosition;
    } else {
        f.AtPosition = SelectionCharFormat;
        GetCharFormatAt(at, f.Following);
    }
    // Highlighting goes on only into text that is highlighted already.
    const int32_t h = f.Typing[cfHighlight];
    if (h != UNDEFINED_VALUE && h != AUTOMATIC_COLOR) {
        f.Typing[cfHighlight] =
            p && at.Offset < p->CharCount() - 1 ? highlightAfter(at) : AUTOMATIC_COLOR;
    }
    // Words that a summary left mixed take the format at the caret.
    TCharFormat here;
    GetCharFormatAt(at, here);
    CompleteCharFormat(f.Typing, here);
}

void TDoc::UpdateSelectionFormat() {
    if (!HasSelection()) {
        // A typing format that an operation chose (after Enter, a symbol, formatting at the
        // caret) stays pending until the caret moves.
        if (Flag(flTypingFormatPending))
            SelectionCharFormat = Insertion.Typing;
        else
            GetCharFormatAt(Caret, SelectionCharFormat);
        return;
    }
    // The words common to every selected character; a word that differs is undefined.
    bool first = true;
    for (int32_t r = 0; r < Selection->GetCount(); ++r) {
        const TDocRange& range = Selection->GetItem(r);
        for (int32_t i = range.Start.Par; i <= range.End.Par && i < ParagraphCount(); ++i) {
            const TPar* p = GetParagraph(i);
            const int32_t from = i == range.Start.Par ? range.Start.Offset : 0;
            const int32_t to = i == range.End.Par ? range.End.Offset : p->CharCount();
            for (int32_t c = from; c < to; ++c) {
                TCharFormat format;
                GetParagraphCharFormat(*p, c + 1, format);
                if (first)
                    SelectionCharFormat = format;
                else
                    MergeCharFormats(SelectionCharFormat, format);
                first = false;
            }
        }
    }
    if (first) GetCharFormatAt(Caret, SelectionCharFormat);
}

bool TDoc::HasSelection() const {
    return Selection && !Selection->IsEmpty();
}

void TDoc::ClearSelection() {
    Selection->Clear();
}

void TDoc::SetCaret(int32_t paragraph, int32_t offset) {
    paragraph = std::clamp(paragraph, 0, std::max(0, ParagraphCount() - 1));
    const TPar* p = GetParagraph(paragraph);
    Caret = {paragraph, std::clamp(offset, 0, p ? p->CharCount() : 0), 0, 0};
    if (p && p->IsLaidOut()) LocatePosition(Caret, false);
    SetFlag(flTypingFormatPending, false);
    UpdateSelectionFormat();
}

void TDoc::GetCurrentStoryRange(TDocRange& out) const {
    if (EditedHeaderFooter && GetEditedHeaderFooterRange(out)) return;
    const int32_t story = GetStoryOfParagraph(Caret.Par);
    const int32_t last = GetStoryLastParagraph(story);
    const TPar* p = GetParagraph(last);
    MakeFragment(GetStoryFirstParagraph(story), 0, last, p ? p->CharCount() : 0, out);
}

int32_t TDoc::GetSelectionStory() const {
    if (!HasSelection()) return GetStoryOfParagraph(Caret.Par);
    const int32_t story = GetStoryOfParagraph(Selection->GetItem(0).Start.Par);
    for (int32_t r = 0; r < Selection->GetCount(); ++r) {
        const TDocRange& range = Selection->GetItem(r);
        if (GetStoryOfParagraph(range.Start.Par) != story ||
            GetStoryOfParagraph(range.End.Par) != story)
            return 255;
    }
    return story;
}

bool TDoc::IsWholeWordRange(const TDocRange& range) const {
    const TPar* first = GetParagraph(range.Start.Par);
    const TPar* last = GetParagraph(range.End.Par);
    if (!first || !last) return false;
    auto delimiterAt = [](const TPar& p, int32_t i) {
        return i < 0 || i >= p.CharCount() || WordDelimiters[p.Companion.Bytes()[i]] != 0;
    };
    const bool startOk = delimiterAt(*first, range.Start.Offset - 1) ||
                         delimiterAt(*first, range.Start.Offset);
    const bool endOk =
        delimiterAt(*last, range.End.Offset) || delimiterAt(*last, range.End.Offset - 1);
    return startOk && endOk;
}

bool TDoc::RangeIncludesNoteEnd(const TDocRange& range) const {
    const int32_t story = GetStoryOfParagraph(range.Start.Par);
    if (story != 1 && story != 2) return false;
    const_cast<TDoc*>(this)->RebuildFieldIndex();
    for (const TField* f : FieldIndex.Fields) {
        if (f->Kind != fkNote) continue;
        const TPar* p = GetParagraph(f->End.Par);
        if (!p || p->CharCount() == 0) continue;
        const TDocPosition mark{f->End.Par, p->CharCount() - 1, 0, 0};
        if (PosInFragment(mark, range)) return true;
    }
    return false;
}

bool TDoc::RangeCrossesTableRow(const TDocRange& range) const {
    // A boundary strictly inside a row cuts it.
    auto cutsRow = [&](const TDocPosition& p) {
        TDocRange row;
        return GetRowRange(p.Par, row) && ComparePositions(p, row.Start) > 0 &&
               ComparePositions(p, row.End) < 0;
    };
    if (!cutsRow(range.Start) && !cutsRow(range.End)) return false;
    // Inside one cell, before its cell mark, the range is plain text.
    TDocRange cell;
    if (!GetCellRange(range.Start.Par, cell)) return true;
    const TDocPosition beforeMark{cell.End.Par, std::max(0, cell.End.Offset - 1), 0, 0};
    return ComparePositions(range.End, beforeMark) > 0;
}

void TDoc::SkipRowEndAtCaret() {
    if (IsRowEndParagraph(Caret.Par) && Caret.Par + 1 < ParagraphCount()) Caret = {Caret.Par + 1, 0, 0, 0};
}

bool TDoc::GetEditedHeaderFooterRange(TDocRange& out) const {
    return EditedHeaderFooter && GetFieldRange(EditedHeaderFooter, out);
}

} // namespace vel
