// Field marks across edits: the marks that stand in or at the edge of text being deleted or
// replaced are taken out (each removal an undo step), the edit runs, and they are put back
// at the edge of the result, so that fields and bookmarks survive the edit. Fields lying
// wholly inside deleted text go with it.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/InsDelOperation.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>

namespace vel {

namespace {

bool IsBookmarkOrXE(const TField& f) {
    return f.Kind == fkBookmark || f.IsXE();
}

bool SamePosition(const TDocPosition& a, const TDocPosition& b) {
    return a.Par == b.Par && a.Offset == b.Offset;
}

// The start mark of the field stands among the records at the very beginning of the
// paragraph.
bool StartsParagraph(const TPar& p, const TField* field) {
    const uint8_t* b = p.RunBuffer.Bytes();
    for (int32_t o = 0; o + RECORD_SIZE <= p.RunBuffer.Size && b[o] == 0; o += RECORD_SIZE) {
        if (OccupiesPosition(RecordCode(b + o))) break;
        if (RecordCode(b + o) == ccMarkStart &&
            TField::FromHandle(static_cast<THandle>(RecordValue(b + o))) == field)
            return true;
    }
    return false;
}

} // namespace

void TDoc::AddFieldMarkStep(TField* field, int32_t paragraph, int32_t offset, int32_t skip,
                            bool remove, bool isEnd) {
    auto step = std::make_unique<TInsDelFieldOperation>(this, remove, field);
    step->Marks = isEnd ? 2 : 1;
    if (isEnd) {
        step->End = {paragraph, offset, 0, 0};
        step->Start = step->End;
        step->EndSkip = skip;
    } else {
        step->Start = {paragraph, offset, 0, 0};
        step->End = step->Start;
        step->StartSkip = skip;
    }
    step->Redo();
    AddSubOperation(std::move(step));
}

void TDoc::InsertFieldMarks(TField* field, const TDocPosition& start, const TDocPosition& end) {
    auto step = std::make_unique<TInsDelFieldOperation>(this, false, field);
    step->Marks = 3;
    step->Start = start;
    step->End = end;
    step->StartSkip = 0;
    step->EndSkip = INT32_MAX;
    step->Redo();
    AddSubOperation(std::move(step));
}

void TDoc::DetachFieldMarks(TDocPosition start, TDocPosition end, bool atInsertion) {
    DetachedMarks.emplace_back();
    if (Fields.empty()) return;
    // An end after a paragraph's mark is the next paragraph's start, within the story only:
    // the marks opening the next story (a note's holder) are not at the end of this one.
    const int32_t storyLast = GetStoryLastParagraph(GetStoryOfParagraph(start.Par));
    if (const TPar* last = GetParagraph(storyLast); last && end.Par > storyLast)
        end = {storyLast, last->CharCount(), 0, 0};
    if (const TPar* p = GetParagraph(end.Par);
        p && end.Offset >= p->CharCount() && end.Par < storyLast)
        end = {end.Par + 1, 0, 0, 0};

    // The marks between the character before the start and the character at the end.
    std::vector<TDetachedMark> marks;
    for (int32_t i = std::max(0, start.Par); i <= end.Par && i < ParagraphCount(); ++i) {
        TPar& p = *Paragraphs[static_cast<size_t>(i)];
        p.NormalizeControls();
        const uint8_t* b = p.RunBuffer.Bytes();
        const int32_t from = i == start.Par ? ByteAfterCharBefore(p, start.Offset) : 0;
        const int32_t to = i == end.Par ? ByteOfChar(p, end.Offset) : p.RunBuffer.Size;
        int32_t character = i == start.Par ? std::min(start.Offset, p.CharCount()) : 0;
        for (int32_t o = from; o < to;) {
            if (b[o] != 0) {
                const int32_t run = TextRunLength(b + o, to - o);
                character += run;
                o += run;
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            if (OccupiesPosition(code)) ++character;
            if (IsMarkCode(code)) {
                TField* f =
                    TField::ResolveFor(static_cast<THandle>(RecordValue(b + o)), this).Own();
                if (f) marks.push_back({f, code == ccMarkEnd, {i, character, 0, 0}});
            }
            o += RECORD_SIZE;
        }
    }

    std::vector<TDetachedMark> list;
    for (const TDetachedMark& m : marks) {
        const TField& f = *m.Field;
        bool take = false;
        if (!atInsertion) {
            take = !Flag(flDetachNoteMarks) || f.Kind == fkNote || f.Kind == fkHeaderFooter;
        } else if (!m.IsEnd) {
            if (IsBookmarkOrXE(f))
                take = Flag(flDetachBookmarks);
            else
                take =
                    Flag(flDetachAllStarts) || (f.Kind != fkBookmark && f.Kind != fkNote &&
                                                f.Kind != fkHeaderFooter && f.Kind != fkLockedMark);
        } else {
            take = IsBookmarkOrXE(f) && Flag(flDetachBookmarks) &&
                   std::any_of(list.begin(), list.end(), [&](const TDetachedMark& e) {
                       return e.Field == m.Field && !e.IsEnd;
                   });
        }
        if (take) list.push_back(m);
    }

    // Fields lying wholly inside the span go with the text, in one step each; note
    // references go with the deleted mark character.
    TDocRange story{};
    GetCurrentStoryRange(story);
    for (size_t k = 0; k < list.size();) {
        // A copy: the erasures below shift the list under any reference into it.
        const TDetachedMark s = list[k];
        if (s.IsEnd || SamePosition(s.Position, end)) {
            ++k;
            continue;
        }
        auto pair =
            std::find_if(list.begin() + static_cast<std::ptrdiff_t>(k) + 1, list.end(),
                         [&](const TDetachedMark& e) { return e.Field == s.Field && e.IsEnd; });
        if (pair == list.end()) {
            ++k;
            continue;
        }
        TField* field = s.Field;
        bool keep = false;
        bool drop = false;
        if (field->Kind == fkNoteReference) {
            drop = true;
        } else if (Flag(flKeepSpanningField) && SamePosition(s.Position, start) &&
                   SamePosition(pair->Position, end)) {
            keep = true;
        } else if (SamePosition(pair->Position, start) && !Flag(flWholeStorySelected)) {
            keep = !(end.Offset == 0 && end.Par == story.End.Par + 1);
        }
        if (keep) {
            ++k;
            continue;
        }
        const TDocPosition endPosition = pair->Position;
        list.erase(pair);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        if (drop) continue;
        auto step = std::make_unique<TInsDelFieldOperation>(this, true, field);
        step->Marks = 3;
        step->Start = s.Position;
        step->End = endPosition;
        step->Redo();
        AddSubOperation(std::move(step));
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        AddFieldMarkStep(it->Field, it->Position.Par, it->Position.Offset, 0, true, it->IsEnd);
    DetachedMarks.back() = std::move(list);
}

void TDoc::ReattachFieldMarks(const TDocPosition& a, const TDocPosition& b) {
    if (DetachedMarks.empty()) return;
    const std::vector<TDetachedMark> list = std::move(DetachedMarks.back());
    DetachedMarks.back().clear();
    for (const TDetachedMark& m : list) {
        TDocPosition at = SamePosition(m.Position, a) ? a : b;
        if (m.IsEnd && at.Offset == 0 && at.Par > 0) {
            const TPar* p = GetParagraph(at.Par);
            if (!p || !(IsBookmarkOrXE(*m.Field) && StartsParagraph(*p, m.Field))) {
                const TPar* before = GetParagraph(at.Par - 1);
                at = {at.Par - 1, before ? before->CharCount() : 0, 0, 0};
            }
        }
        AddFieldMarkStep(m.Field, at.Par, at.Offset, INT32_MAX, false, m.IsEnd);
    }
    DetachedMarks.pop_back();
    GetPostActions().Caret = Caret;
    if (DetachedMarks.empty()) ReorderNotes();
}

} // namespace vel
