// TPar: the numbers a paragraph shows, its list label and the number marks of the note it
// belongs to.

#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

namespace vel {

// Finds the first note field whose range holds the start of this paragraph, then copies its
// reference's text into the number marks found here. Index must be current, since the search goes
// by it. If the reference went from 3 to 4, the marks become 4 and the result is true; a repeated
// call returns false.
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
        // A nonzero byte starts a text run and a zero byte a record. The walk must step over whole
        // units, since bytes inside a record can have any value.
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

// A list handle alone is not enough: the handle must resolve and the paragraph's level must be a
// numbered one.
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
        // Records that occupy a position add the low 16 bits of their value as one UTF-16 unit;
        // the others add nothing.
        if (OccupiesPosition(RecordCode(b + o)))
            text += static_cast<char16_t>(RecordValue(b + o) & 0xFFFF);
        o += RECORD_SIZE;
    }
    const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(Format[paList]));
    // Here the label's last unit is dropped, and a single space replaces it if the paragraph has
    // more than one character. A label of "1." plus one closing unit gives "1. " before text, but
    // "1." in a paragraph of one character.
    if (list && list->UsedLevel(Format[paListLevel]).Follow != 2 && !text.empty()) {
        text.pop_back();
        if (CharCount() > 1) text += u' ';
    }
    return text;
}

} // namespace vel
