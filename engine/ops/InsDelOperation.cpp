// The text insert and delete step: the exchange between the document's paragraphs and the
// held text, in one paragraph or across several, and the objects that travel with it.

#include "engine/ops/InsDelOperation.h"

#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/ops/EditHelpers.h"

#include <algorithm>
#include <cstring>

namespace vel {

// Moves one stretch of text between the document and the Held buffer, with Undo running it in
// either direction: State 0 means the text is held and goes in, State 1 means it is in the
// document and comes out. Undo picks a path for one paragraph, for several, or for whole
// paragraphs at the end of a story, and flips State afterwards. Each path cuts or joins run
// buffers, then leaves the range and counts behind that the opposite path reads. RegisterStructure
// reads the records in Held to move sections, rows and fields between the document's lists and
// objects_, so it must run while Held is full: before an insertion clears it, after a deletion
// fills it.
THeldObjects::THeldObjects() = default;
// Defined here and not in the header because destroying the unique_ptr lists needs the complete
// section, row and field types, which the includes above supply.
THeldObjects::~THeldObjects() = default;
THeldObjects::THeldObjects(THeldObjects&&) noexcept = default;
THeldObjects& THeldObjects::operator=(THeldObjects&&) noexcept = default;

namespace {

// A zero byte starts a record of RECORD_SIZE bytes; a non-zero byte is a text item of one byte.
// The caller must pass the start of an item, since a zero inside a record's value would look like
// a new record.
int32_t ItemEnd(const uint8_t* b, int32_t o) {
    return o + (b[o] != 0 ? 1 : RECORD_SIZE);
}

// The size test comes first, so neither the zero byte nor the code is read past the end of the
// buffer.
bool IsMarkAt(const uint8_t* b, int32_t size, int32_t o) {
    return o + RECORD_SIZE <= size && b[o] == 0 && IsMarkCode(RecordCode(b + o));
}

// Field marks standing at a byte offset, at most limit of them.
int32_t CountMarks(const uint8_t* b, int32_t size, int32_t o, int32_t limit) {
    // Counts consecutive marks only: the first item of another kind, the end of the buffer or the
    // limit stops it. Three marks in a row with a limit of 2 give 2.
    int32_t n = 0;
    while (n < limit && IsMarkAt(b, size, o + n * RECORD_SIZE))
        ++n;
    return n;
}

// One paragraph of held text: [Begin, End) of its content; Closed when a 29 ended it.
struct THeldParagraph {
    int32_t Begin = 0, End = 0;
    bool Closed = false;
    // When false, the insertion gives the paragraph the format of the one before it, matching the
    // deletion, which writes a format only where it changes.
    bool HasFormat = false;
    TParFormat Format;
};

// Gives one part more than there are paragraph ends, since the text after the last end is a part
// too. With x for the end byte, "abxcd" gives [0, 2) closed and [3, 5) open; "abx" gives [0, 2)
// closed and an empty open part at 3.
std::vector<THeldParagraph> SplitHeld(const TMemory& held) {
    std::vector<THeldParagraph> parts;
    const uint8_t* b = held.Bytes();
    const int32_t size = held.Size;
    THeldParagraph current;
    int32_t o = 0;
    while (o < size) {
        if (b[o] == 0) {
            // Records are stepped over whole, so a value byte that happens to equal the paragraph
            // end code does not split the text. The min keeps a record cut short from moving past
            // the end.
            o = std::min(size, o + RECORD_SIZE);
        } else if (b[o] == HELD_PARAGRAPH_END) {
            current.End = o;
            current.Closed = true;
            ++o;
            // The format block is optional and is read only when all its bytes are there. Begin of
            // the next part is set after this step, so the block never counts as content.
            if (o < size && b[o] == HELD_PARAGRAPH_FORMAT && o + 1 + HELD_FORMAT_BYTES <= size) {
                current.HasFormat = true;
                current.Format = TParFormat::ReadFrom(b + o + 1);
                o += 1 + HELD_FORMAT_BYTES;
            }
            parts.push_back(current);
            current = {};
            current.Begin = o;
        } else {
            ++o;
        }
    }
    current.End = size;
    parts.push_back(current); // the head of the paragraph the text ends in (may be empty)
    return parts;
}

// Clears the three flags that vouch for data worked out from the old text, so that it is not taken
// as current after the buffers change.
void MarkEdited(TPar& p) {
    p.Flags &= static_cast<uint16_t>(~(pfNormalized | pfWideTextValid | pfWordListValid));
}

void DropLines(TPar& p) {
    p.RebuildLines(false, 0);
}

// Both conditions must hold: the paragraph carries a defined, non-zero list value and its text has
// a line break character.
bool HasListOrBreak(const TPar& p) {
    return p.Format[paList] != 0 && p.Format[paList] != UNDEFINED_VALUE &&
           ContainsLineBreakChar(p.Companion.Bytes(), p.CharCount());
}

bool InList(const TPar& p) {
    return p.Format[paList] != 0 && p.Format[paList] != UNDEFINED_VALUE;
}

// A paragraph from the pool put into the paragraph list of a story.
TPar* NewParagraphAt(TDoc& doc, int32_t index, uint8_t story) {
    TPar* p = TPar::Allocate(&doc);
    p->Format = DefaultParFormat;
    index = std::clamp(index, 0, doc.ParagraphCount());
    doc.Paragraphs.insert(doc.Paragraphs.begin() + index, p);
    // Stories numbered 3 and above share the last counter; RemoveParagraphs uses the same rule, so
    // the two stay in balance.
    ++doc.StoryCounts[std::min<int32_t>(story, 3)];
    return p;
}

// Recycles the paragraphs before erasing their slots, as the list holds plain pointers. A caller
// must have copied all it needs from them, and no pointer to them may be used afterwards.
void RemoveParagraphs(TDoc& doc, int32_t first, int32_t count, uint8_t story) {
    if (count <= 0) return;
    for (int32_t i = first; i < first + count; ++i)
        TPar::Recycle(doc.Paragraphs[static_cast<size_t>(i)]);
    doc.Paragraphs.erase(doc.Paragraphs.begin() + first, doc.Paragraphs.begin() + first + count);
    doc.StoryCounts[std::min<int32_t>(story, 3)] -= count;
}

// Makes Index equal to the position in the list again, for the paragraph and for its label if it
// has one. Paragraphs before first have not moved and are left alone.
void RenumberFrom(TDoc& doc, int32_t first) {
    for (int32_t i = std::max(0, first); i < doc.ParagraphCount(); ++i) {
        TPar* p = doc.Paragraphs[static_cast<size_t>(i)];
        p->Index = i;
        if (p->Label) p->Label->Index = i;
    }
    doc.RenumberParagraphs(first);
}

template <class T>
int32_t IndexOfHandle(const std::vector<std::unique_ptr<T>>& list, THandle handle) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Handle() == handle) return static_cast<int32_t>(i);
    return -1;
}

// Moves ownership from the document's list into held, with the index the object had at that
// moment. Earlier removals have already shifted that index, so it is right again only when objects
// return in reverse order. A handle that is not in the list is ignored.
template <class T>
void TakeOut(std::vector<std::unique_ptr<T>>& list, THandle handle,
             std::vector<std::pair<int32_t, std::unique_ptr<T>>>& held) {
    const int32_t i = IndexOfHandle(list, handle);
    if (i < 0) return;
    held.emplace_back(i, std::move(list[static_cast<size_t>(i)]));
    list.erase(list.begin() + i);
}

// Puts a held object back at the index it had; new ones (index -1) wait for PutNew.
template <class T>
bool PutBack(std::vector<std::unique_ptr<T>>& list, THandle handle,
             std::vector<std::pair<int32_t, std::unique_ptr<T>>>& held) {
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (!it->second || it->second->Handle() != handle || it->first < 0) continue;
        // The list may be shorter now than when the object left; the index is then cut down to the
        // end of the list.
        const size_t at = std::min(static_cast<size_t>(it->first), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(it->second));
        held.erase(it);
        return true;
    }
    return false;
}

// Takes the first held object with this handle whatever its index. It is called after PutBack has
// returned the objects with a known index, so what it finds are the new ones.
template <class T>
std::unique_ptr<T> TakeNew(THandle handle,
                           std::vector<std::pair<int32_t, std::unique_ptr<T>>>& held) {
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (!it->second || it->second->Handle() != handle) continue;
        std::unique_ptr<T> object = std::move(it->second);
        held.erase(it);
        return object;
    }
    return nullptr;
}

// The structure records of held text (codes 25 to 30), in order; 29 and 30-blocks skipped.
std::vector<std::pair<uint8_t, THandle>> StructureRecords(const TMemory& held) {
    std::vector<std::pair<uint8_t, THandle>> records;
    const uint8_t* b = held.Bytes();
    const int32_t size = held.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] == HELD_PARAGRAPH_END) {
            ++o;
            // The format block is raw bytes, so it is jumped in one step; a zero inside it would
            // otherwise be read as the start of a record.
            if (o < size && b[o] == HELD_PARAGRAPH_FORMAT) o += 1 + HELD_FORMAT_BYTES;
            continue;
        }
        if (b[o] != 0) {
            ++o;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        if (code == ccSectionBreak || code == ccRowEnd || code == ccObject || code == ccOleObject ||
            code == ccMarkStart)
            records.emplace_back(code, static_cast<THandle>(RecordValue(b + o)));
        o += RECORD_SIZE;
    }
    return records;
}

} // namespace

// Gives the byte right after the character before offset, ahead of any records that stand between
// the two characters. For "a", one record, "b", offset 1 gives byte 1, while ByteOfChar gives 1 +
// RECORD_SIZE. Deletions start at the first and end at the second, so records at both edges of the
// range are taken in.
int32_t ByteAfterCharBefore(const TPar& paragraph, int32_t offset) {
    if (offset <= 0 || paragraph.CharCount() == 0) return 0;
    const int32_t at = paragraph.BufferOffset(std::min(offset, paragraph.CharCount()) - 1);
    if (at >= paragraph.RunBuffer.Size) return paragraph.RunBuffer.Size;
    return ItemEnd(paragraph.RunBuffer.Bytes(), at);
}

// An offset at or past the last character gives the buffer size, so a range that reaches the end
// also covers the records after the last character.
int32_t ByteOfChar(const TPar& paragraph, int32_t offset) {
    if (offset >= paragraph.CharCount()) return paragraph.RunBuffer.Size;
    return paragraph.BufferOffset(std::max(0, offset));
}

// Starts from the default format and replays the attribute records from the start of the buffer up
// to byte; a later record overrides an earlier one of the same code. There is no stored state to
// begin from, so the cost grows with the distance from the start.
void FormatAtByte(const TPar& paragraph, int32_t byte, TCharFormat& out) {
    out = DefaultCharFormat;
    const uint8_t* b = paragraph.RunBuffer.Bytes();
    byte = std::min(byte, paragraph.RunBuffer.Size);
    for (int32_t o = 0; o < byte;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, byte - o);
            continue;
        }
        if (IsAttributeCode(RecordCode(b + o))) out[RecordCode(b + o)] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
}

namespace {

// The held bytes without the attribute records that only repeat the format running where
// they go: normalising the paragraph would drop them anyway, so the result is the same, and
// the paragraph's buffer does not grow by a whole format record set on every insertion.
void DropRepeatedAttributes(TMemory& held, TCharFormat running) {
    uint8_t* b = held.Bytes();
    const int32_t size = held.Size;
    int32_t w = 0;
    for (int32_t r = 0; r < size;) {
        if (b[r] != 0) {
            const int32_t run = TextRunLength(b + r, size - r);
            if (w != r) std::memmove(b + w, b + r, static_cast<size_t>(run));
            w += run;
            r += run;
            continue;
        }
        // An incomplete record at the end is copied as it stands, since its code and value cannot
        // be read.
        if (r + RECORD_SIZE > size) {
            if (w != r) std::memmove(b + w, b + r, static_cast<size_t>(size - r));
            w += size - r;
            break;
        }
        const uint8_t code = RecordCode(b + r);
        if (IsAttributeCode(code)) {
            const int32_t value = RecordValue(b + r);
            if (value == running[code]) {
                r += RECORD_SIZE;
                continue;
            }
            running[code] = value;
        }
        if (w != r) std::memmove(b + w, b + r, RECORD_SIZE);
        w += RECORD_SIZE;
        r += RECORD_SIZE;
    }
    held.SetSize(w);
}

} // namespace

void ResetParagraphStamps(TPar& paragraph) {
    paragraph.SpellStamp = 0;
    paragraph.EditStamp = 0;
    paragraph.CountCache[0] = 0;
    // Equal start and end leave an empty checked range, so no part of the paragraph still counts
    // as checked.
    paragraph.CheckedStart = paragraph.CheckedEnd = 0;
    paragraph.Marks.clear();
    paragraph.HasDrawnMarks = paragraph.HasHiddenMarks = 0;
}

TInsDelOperation::TInsDelOperation(TDoc* document, uint8_t state)
    : TSubOperation(document), State(state) {}

// Matters only when the step ends with its text held, that is, with State 0. With State 1 the
// objects belong to the document and nothing is released here.
TInsDelOperation::~TInsDelOperation() {
    if (!Structure || State != 0 || !Document) return;
    // Pages laid out before the rows left may still show them: the document keeps them
    // until its pages go.
    if (!Document->Pages.empty())
        for (auto& [index, row] : objects_.Rows)
            if (row) Document->RetiredRows.push_back(std::move(row));
    // The text never comes back: its pictures leave the document; the sections, rows and
    // fields it refers to go with objects_.
    for (const auto& [code, handle] : StructureRecords(Held))
        if (code == ccObject || code == ccOleObject)
            if (TDocObject* object = TDocObject::ResolveFor(handle, Document).Own())
                if (object->Deleted) Document->RemoveObject(object);
}

// Appends, so objects already held stay. Each keeps the index it came with, and that index later
// decides whether RegisterStructure returns it to an old place or adds it as new.
void TInsDelOperation::Adopt(THeldObjects&& objects) {
    for (auto& s : objects.Sections)
        objects_.Sections.push_back(std::move(s));
    for (auto& r : objects.Rows)
        objects_.Rows.push_back(std::move(r));
    for (auto& f : objects.Fields)
        objects_.Fields.push_back(std::move(f));
}

// The caret goes behind the text when it is in the document and to where the text was when it is
// held.
TDocPosition TInsDelOperation::PositionAfter() const {
    return State == 1 ? TDocPosition{EndPar, EndOffset, 0, 0}
                      : TDocPosition{StartPar, StartOffset, 0, 0};
}

// One past the last paragraph of the story. A StartPar or EndPar that reaches this value names no
// paragraph; it means whole paragraphs up to the end of the story, and Undo chooses its path by
// it.
int32_t TInsDelOperation::StoryEnd() const {
    return Document->GetStoryLastParagraph(Story) + 1;
}

// The one entry point for both directions, so calling it twice brings the text back to where it
// was.
void TInsDelOperation::Undo() {
    TDoc& doc = *Document;
    const size_t fields = doc.Fields.size();
    // The steps below mark the index dirty themselves; what counts is whether it was up to
    // date before: then a change inside one paragraph needs only that paragraph scanned.
    const bool indexWasValid = !doc.FieldIndex.Dirty;
    if (State == 1) {
        // The formats of the first removed character and of the one after the range.
        doc.PushFlagOn(flRawFormats);
        // An end at StoryEnd has no paragraph to look at, so the end of the story's last paragraph
        // stands in for it.
        const int32_t end = EndPar >= StoryEnd() ? StoryEnd() - 1 : EndPar;
        const TPar* last = doc.GetParagraph(end);
        const int32_t endOffset = EndPar >= StoryEnd() && last ? last->CharCount() : EndOffset;
        doc.GetCharFormatAt({StartPar, StartOffset + 1, 0, 0}, doc.RangeStartFormat);
        doc.GetCharFormatAt({end, endOffset + 1, 0, 0}, doc.RangeEndFormat);
        doc.PopFlag();
        // ParCount is the number of paragraph ends in the text, so 0 means the change stays inside
        // one paragraph. The test for the story end comes before the general case, because
        // DeleteMulti needs a real paragraph at EndPar.
        if (ParCount == 0)
            DeleteSingle();
        else if (EndPar >= StoryEnd())
            DeleteToStoryEnd();
        else
            DeleteMulti();
    } else {
        if (ParCount == 0)
            InsertSingle();
        else if (StartPar >= StoryEnd())
            InsertAtStoryEnd();
        else
            InsertMulti();
    }
    State ^= 1;
    if (indexWasValid) {
        doc.FieldIndex.Dirty = true;
        // An equal field count means no field joined or left the list, so scanning StartPar alone
        // is enough. In the other cases the index stays dirty. PartialFirst goes back to undefined
        // at once, so that the limit does not carry over to a later rebuild.
        if (ParCount == 0 && doc.Fields.size() == fields) {
            doc.FieldIndex.PartialFirst = doc.FieldIndex.PartialLast = StartPar;
            doc.RebuildFieldIndex();
            doc.FieldIndex.PartialFirst = UNDEFINED_VALUE;
        }
    }
    doc.SetFlag(flFieldIndexDirty, doc.FieldIndex.Dirty);
    doc.ClearTableCache();
}

// ---- one paragraph ----

void TInsDelOperation::InsertSingle() {
    TDoc& doc = *Document;
    TPar* p = doc.GetParagraph(StartPar);
    if (!p) return;
    // Runs first because it finds the objects through the records in Held, which is emptied
    // further down.
    RegisterStructure(true);
    // Normalising may change the run buffer, so byte offsets are worked out only after it.
    p->NormalizeControls();
    ResetParagraphStamps(*p);
    int32_t byte = ByteAfterCharBefore(*p, StartOffset);
    // The new text goes behind all marks at the insertion point. Their number is kept so that the
    // deletion can tell these marks from marks the inserted text brought along.
    SkipCount = CountMarks(p->RunBuffer.Bytes(), p->RunBuffer.Size, byte, INT32_MAX);
    byte += SkipCount * RECORD_SIZE;
    // Text added at the end may leave another format running there. The old end format is saved so
    // that taking the text out again can restore it.
    hasEndFormat_ = StartOffset >= p->CharCount();
    if (hasEndFormat_) FormatAtByte(*p, p->RunBuffer.Size, endFormat_);
    TCharFormat running;
    FormatAtByte(*p, byte, running);
    DropRepeatedAttributes(Held, running);
    TMemory companion;
    // The companion has one entry for each character, so its size is the inserted length: three
    // characters at offset 4 give an EndOffset of 7. Both buffers must receive the same text or
    // character offsets and bytes drift apart.
    BuildCompanionBuffer(Held.Bytes(), Held.Size, companion);
    p->RunBuffer.Insert(Held.Data, byte, Held.Size);
    p->Companion.Insert(companion.Data, std::min(StartOffset, p->CharCount()), companion.Size);
    MarkEdited(*p);
    EndPar = StartPar;
    EndOffset = StartOffset + companion.Size;
    Length = companion.Size;
    Held.Clear();
    doc.RelayoutParagraph(StartPar, StartOffset, StartOffset);
    if (HasListOrBreak(*p)) doc.SetFlag(flRenumberLists, true);
    if (p->Format[paOutlineLevel] != 9) doc.SetFlag(flOutlineChanged, true);
}

void TInsDelOperation::DeleteSingle() {
    TDoc& doc = *Document;
    TPar* p = doc.GetParagraph(StartPar);
    if (!p) return;
    p->NormalizeControls();
    // Read before the cut, since the characters these two look for may be among those that go.
    const bool listBreak = HasListOrBreak(*p);
    const bool noteNumber = p->HasNoteNumberChar();
    ResetParagraphStamps(*p);
    const int32_t start = std::clamp(StartOffset, 0, p->CharCount());
    const int32_t end = std::clamp(EndOffset, start, p->CharCount());
    const int32_t a = ByteAfterCharBefore(*p, start);
    // The max keeps the cut from having a negative length when the range is empty.
    const int32_t b = std::max(a, ByteOfChar(*p, end));
    TCharFormat before, after;
    FormatAtByte(*p, a, before);
    FormatAtByte(*p, b, after);
    // When the range reaches the end of the paragraph, the format saved by the insertion replaces
    // the one the removed text left running.
    if (hasEndFormat_ && end >= p->CharCount()) after = endFormat_;
    const uint8_t* c = p->Companion.Bytes();
    bool hardBreak = false;
    for (int32_t i = start; i < end; ++i)
        hardBreak = hardBreak || c[i] == scColumnBreak || c[i] == scPageBreak;

    // Marks at the insertion point that an earlier insertion stepped past stay in the text.
    int32_t keep = 0;
    // Without an earlier insertion SkipCount is undefined and nothing is kept. If the insertion
    // passed 2 marks and its own text began with a third, keep is 2 and the third leaves with the
    // text.
    if (SkipCount != UNDEFINED_VALUE)
        keep = CountMarks(p->RunBuffer.Bytes(), b, a, std::max(0, SkipCount));
    const int32_t cut = a + keep * RECORD_SIZE;
    Held.Clear();
    Held.Append(p->RunBuffer.Bytes() + cut, b - cut);
    p->RunBuffer.Delete(cut, b - cut);
    TMemory change;
    // The removed bytes may hold attribute records that the text behind them relies on. Records
    // leading from the format before the cut to the one after it take their place, so the
    // remaining text looks as it did.
    AppendFormatChange(change, before, after);
    if (change.Size) p->RunBuffer.Insert(change.Data, cut, change.Size);
    Length = end - start;
    p->Companion.Delete(start, Length);
    MarkEdited(*p);
    // A removed column or page break, or a note number in the paragraph, affects more than the
    // lines touched, so the lines are dropped and a wider layout is requested.
    if (noteNumber || hardBreak) {
        doc.RequestRelayout(StartPar);
        DropLines(*p);
    } else {
        doc.RelayoutParagraph(StartPar, start, end);
    }
    if (listBreak) doc.SetFlag(flRenumberLists, true);
    if (p->Format[paOutlineLevel] != 9) doc.SetFlag(flOutlineChanged, true);
    // Comes last because it reads Held, which now contains the removed records.
    RegisterStructure(false);
}

// ---- several paragraphs ----

void TInsDelOperation::InsertMulti() {
    TDoc& doc = *Document;
    TPar* first = doc.GetParagraph(StartPar);
    if (!first) return;
    // Counted before RegisterStructure can add sections, so that AfterInsertion sees whether the
    // number changed.
    const int32_t sections = static_cast<int32_t>(doc.Sections.size());
    RegisterStructure(true);
    std::vector<THeldParagraph> parts = SplitHeld(Held);
    const int32_t closed = static_cast<int32_t>(parts.size()) - 1;
    ParCount = closed;
    doc.RequestRelayout(StartPar);
    first->NormalizeControls();
    DropLines(*first);
    ResetParagraphStamps(*first);
    int32_t byte = ByteAfterCharBefore(*first, StartOffset);
    SkipCount = CountMarks(first->RunBuffer.Bytes(), first->RunBuffer.Size, byte, INT32_MAX);
    byte += SkipCount * RECORD_SIZE;
    hasEndFormat_ = StartOffset >= first->CharCount();
    if (hasEndFormat_) FormatAtByte(*first, first->RunBuffer.Size, endFormat_);

    const uint8_t* h = Held.Bytes();
    TMemory tail;
    // The tail is copied before SetSize cuts it off; it is needed again for the last paragraph.
    tail.Append(first->RunBuffer.Bytes() + byte, first->RunBuffer.Size - byte);
    const TParFormat firstFormat = first->Format;
    first->RunBuffer.SetSize(byte);
    first->RunBuffer.Append(h + parts[0].Begin, parts[0].End - parts[0].Begin);
    if (parts[0].HasFormat) first->Format = parts[0].Format;
    first->RebuildCompanion();
    MarkEdited(*first);

    TParFormat previous = first->Format;
    for (int32_t i = 1; i < closed; ++i) {
        TPar* p = NewParagraphAt(doc, StartPar + i, Story);
        p->RunBuffer.Append(h + parts[i].Begin, parts[i].End - parts[i].Begin);
        // A part without a format block takes the format of the paragraph before it, which is how
        // DeleteMulti leaves out repeated formats.
        p->Format = parts[i].HasFormat ? parts[i].Format : previous;
        previous = p->Format;
        p->RebuildCompanion();
    }
    TPar* last = NewParagraphAt(doc, StartPar + closed, Story);
    const THeldParagraph& rest = parts.back();
    last->RunBuffer.Append(h + rest.Begin, rest.End - rest.Begin);
    // The companion of the last part alone gives the caret offset; the paragraph's own companion
    // would count the tail as well.
    TMemory restCompanion;
    BuildCompanionBuffer(h + rest.Begin, rest.End - rest.Begin, restCompanion);
    last->RunBuffer.AppendMemory(tail);
    // The last paragraph ends where the split one ended, so it takes that one's original format,
    // even if the first now has a format from the held text.
    last->Format = firstFormat;
    last->RebuildCompanion();
    EndPar = StartPar + closed;
    EndOffset = restCompanion.Size;

    // Enter at the end of a paragraph: typing goes on in the format found there.
    bool restHasContent = false;
    for (int32_t o = rest.Begin; o < rest.End && !restHasContent;) {
        restHasContent = h[o] != 0 || !IsAttributeCode(RecordCode(h + o));
        o = ItemEnd(h, o);
    }
    // Attribute records alone do not count as content. Undo and redo are left out, so replaying a
    // step does not change the typing format.
    if (!doc.Flag(flUndoingOrRedoing) && !restHasContent) {
        doc.GetCharFormatAt({EndPar, 0, 0, 0}, doc.TypingFormat);
        doc.SetFlag(flTypingFormatPending, true);
        doc.SetFlag(flKeepTypingFormat, true);
    }
    // Cleared only now, because h points into this buffer up to the loop above.
    Held.Clear();
    AfterInsertion(sections);
}

// Adds whole paragraphs behind the last one of the story, without splitting or joining any. The
// open last part is not used: DeleteToStoryEnd closes every paragraph it holds, so that part is
// empty for its text.
void TInsDelOperation::InsertAtStoryEnd() {
    TDoc& doc = *Document;
    const int32_t sections = static_cast<int32_t>(doc.Sections.size());
    RegisterStructure(true);
    std::vector<THeldParagraph> parts = SplitHeld(Held);
    const int32_t closed = static_cast<int32_t>(parts.size()) - 1;
    ParCount = closed;
    // The position is taken from the story as it is now, and both ends are stored as whole
    // paragraphs. With a story end of 5 and two paragraphs, StartPar is 5 and EndPar 7, the new
    // story end, which sends the next Undo to DeleteToStoryEnd.
    StartPar = StoryEnd();
    StartOffset = 0;
    doc.RequestRelayout(StartPar - 1);
    const uint8_t* h = Held.Bytes();
    const TPar* before = doc.GetParagraph(StartPar - 1);
    TParFormat previous = before ? before->Format : DefaultParFormat;
    for (int32_t i = 0; i < closed; ++i) {
        TPar* p = NewParagraphAt(doc, StartPar + i, Story);
        p->RunBuffer.Append(h + parts[i].Begin, parts[i].End - parts[i].Begin);
        p->Format = parts[i].HasFormat ? parts[i].Format : previous;
        previous = p->Format;
        p->RebuildCompanion();
    }
    EndPar = StartPar + closed;
    EndOffset = 0;
    Held.Clear();
    AfterInsertion(sections);
}

// Shared ending of the two insertions that add paragraphs. It needs StartPar and ParCount to be
// final and the new paragraphs to be in the list.
void TInsDelOperation::AfterInsertion(int32_t sectionsBefore) {
    TDoc& doc = *Document;
    doc.SetFlag(flSectionRangesStale, true);
    if (Story == 0) {
        TSection* section = doc.GetSectionOfParagraph(StartPar);
        const int32_t mainLast = doc.GetStoryLastParagraph(0);
        // True when the new paragraphs reach past the end of a section that is not the last. With
        // a last paragraph of 4, StartPar 3 and ParCount 2 reach 5, so layout restarts at the
        // first paragraph of the section.
        const bool passesEnd = section && section->LastParagraph != mainLast &&
                               StartPar + ParCount > section->LastParagraph;
        if (section && (passesEnd || static_cast<int32_t>(doc.Sections.size()) != sectionsBefore)) {
            doc.RequestRelayout(section->FirstParagraph);
            doc.PushFlagOff(flRulersFollow);
            doc.PushFlagOn(flNoRepaint);
            doc.PushFlagOn(flNoWindowYet);
            doc.SetZoomMode(doc.ZoomMode);
            // The number must match the three pushes above, or flag values saved by a caller would
            // be restored wrongly.
            doc.PopFlags(3);
        }
    }
    if (!doc.Lists.empty()) {
        const int32_t last = std::min(StartPar + ParCount, doc.ParagraphCount() - 1);
        for (int32_t i = StartPar; i <= last; ++i)
            if (InList(*doc.GetParagraph(i))) {
                doc.SetFlag(flRenumberLists, true);
                break;
            }
    }
    RenumberFrom(doc, StartPar);
    doc.FieldIndex.Dirty = true;
    doc.SetFlag(flOutlineChanged, true);
}

// Takes out the end of the first paragraph, all of the middle ones and the head of the last, then
// joins what is left into the first. The other paragraph objects are recycled.
void TInsDelOperation::DeleteMulti() {
    TDoc& doc = *Document;
    TPar* first = doc.GetParagraph(StartPar);
    TPar* last = doc.GetParagraph(EndPar);
    if (!first || !last) return;
    const int32_t sections = static_cast<int32_t>(doc.Sections.size());
    int32_t relayoutFrom = StartPar;
    if (Story == 0) {
        const TSection* section = doc.GetSectionOfParagraph(StartPar);
        if (section && section->LastParagraph != doc.GetStoryLastParagraph(0) &&
            EndPar > section->LastParagraph)
            relayoutFrom = section->FirstParagraph;
    }
    doc.RequestRelayout(relayoutFrom);
    // Looked up before any paragraph goes, since one list paragraph in the range is enough to ask
    // for new numbers.
    bool list = false;
    for (int32_t i = StartPar; i <= EndPar; ++i)
        list = list || InList(*doc.GetParagraph(i));

    first->NormalizeControls();
    last->NormalizeControls();
    const int32_t a = ByteAfterCharBefore(*first, StartOffset);
    int32_t keep = 0;
    if (SkipCount != UNDEFINED_VALUE)
        keep =
            CountMarks(first->RunBuffer.Bytes(), first->RunBuffer.Size, a, std::max(0, SkipCount));
    const int32_t cut = a + keep * RECORD_SIZE;
    TCharFormat before, after;
    FormatAtByte(*first, a, before);
    const int32_t b = ByteOfChar(*last, EndOffset);
    FormatAtByte(*last, b, after);
    if (hasEndFormat_ && EndOffset >= last->CharCount()) after = endFormat_;

    Held.Clear();
    Held.Append(first->RunBuffer.Bytes() + cut, first->RunBuffer.Size - cut);
    Held.AppendByte(HELD_PARAGRAPH_END);
    Held.AppendByte(HELD_PARAGRAPH_FORMAT);
    first->Format.WriteTo(Held);
    // Holds the format last written to Held. The first paragraph writes its own in any case, a
    // middle one only when it differs: formats F, F, G in the closed paragraphs give blocks for
    // the first and third.
    TParFormat written = first->Format;
    for (int32_t i = StartPar + 1; i < EndPar; ++i) {
        TPar& p = *doc.GetParagraph(i);
        p.NormalizeControls();
        Held.AppendMemory(p.RunBuffer);
        Held.AppendByte(HELD_PARAGRAPH_END);
        if (!(p.Format == written)) {
            Held.AppendByte(HELD_PARAGRAPH_FORMAT);
            p.Format.WriteTo(Held);
            written = p.Format;
        }
    }
    // No paragraph end follows, which makes this the open part that InsertMulti puts before the
    // tail.
    Held.Append(last->RunBuffer.Bytes(), b);

    first->RunBuffer.SetSize(cut);
    AppendFormatChange(first->RunBuffer, before, after);
    // The rest of the last paragraph must be copied before RemoveParagraphs recycles it.
    first->RunBuffer.Append(last->RunBuffer.Bytes() + b, last->RunBuffer.Size - b);
    // The joined paragraph keeps the end of the last one and so its format; the first one's format
    // is in Held and returns from there.
    first->Format = last->Format;
    first->RebuildCompanion();
    DropLines(*first);
    MarkEdited(*first);
    ResetParagraphStamps(*first);
    // Counts the middle paragraphs and the last one: StartPar 2 and EndPar 5 remove three, from 3
    // to 5.
    RemoveParagraphs(doc, StartPar + 1, EndPar - StartPar, Story);

    doc.SetFlag(flSectionRangesStale, true);
    if (list) doc.SetFlag(flRenumberLists, true);
    RenumberFrom(doc, StartPar);
    RegisterStructure(false);
    if (static_cast<int32_t>(doc.Sections.size()) != sections) {
        doc.PushFlagOff(flRulersFollow);
        doc.PushFlagOn(flNoRepaint);
        doc.PushFlagOn(flNoWindowYet);
        doc.SetZoomMode(doc.ZoomMode);
        doc.PopFlags(3);
    }
    doc.FieldIndex.Dirty = true;
    doc.SetFlag(flOutlineChanged, true);
}

// The counterpart of InsertAtStoryEnd: whole paragraphs go and none is joined. Afterwards StartPar
// equals the story end, so the next Undo takes that path back.
void TInsDelOperation::DeleteToStoryEnd() {
    TDoc& doc = *Document;
    const int32_t end = StoryEnd();
    if (StartPar >= end) return;
    const int32_t sections = static_cast<int32_t>(doc.Sections.size());
    doc.RequestRelayout(StartPar);
    bool list = false;
    Held.Clear();
    TParFormat written;
    for (int32_t i = StartPar; i < end; ++i) {
        TPar& p = *doc.GetParagraph(i);
        p.NormalizeControls();
        list = list || InList(p);
        Held.AppendMemory(p.RunBuffer);
        Held.AppendByte(HELD_PARAGRAPH_END);
        // The first paragraph writes its format in any case, as nothing has been written to
        // compare with. Without it the text would return in the format of the paragraph before.
        if (i == StartPar || !(p.Format == written)) {
            Held.AppendByte(HELD_PARAGRAPH_FORMAT);
            p.Format.WriteTo(Held);
            written = p.Format;
        }
    }
    ParCount = end - StartPar;
    RemoveParagraphs(doc, StartPar, ParCount, Story);
    doc.SetFlag(flSectionRangesStale, true);
    if (list) doc.SetFlag(flRenumberLists, true);
    RenumberFrom(doc, StartPar);
    RegisterStructure(false);
    if (static_cast<int32_t>(doc.Sections.size()) != sections) {
        doc.PushFlagOff(flRulersFollow);
        doc.PushFlagOn(flNoRepaint);
        doc.PushFlagOn(flNoWindowYet);
        doc.SetZoomMode(doc.ZoomMode);
        doc.PopFlags(3);
    }
    doc.FieldIndex.Dirty = true;
    doc.SetFlag(flOutlineChanged, true);
}

// ---- objects that travel with the text ----

void TInsDelOperation::RegisterStructure(bool inserting) {
    if (!Structure) return;
    TDoc& doc = *Document;
    const auto records = StructureRecords(Held);
    if (records.empty()) return;
    bool sections = false;
    if (!inserting) {
        for (const auto& [code, handle] : records) {
            switch (code) {
            case ccSectionBreak: {
                const int32_t i = IndexOfHandle(doc.Sections, handle);
                if (i < 0) break;
                TSection* s = doc.Sections[static_cast<size_t>(i)].get();
                // These lists hold plain pointers to the section, which may be destroyed with
                // objects_ later, so they are cleared before it leaves. PageSections gets null in
                // its slots instead of losing them, so the other entries keep their positions.
                std::erase(doc.SectionsByPosition, s);
                std::replace(doc.PageSections.begin(), doc.PageSections.end(), s,
                             static_cast<TSection*>(nullptr));
                TakeOut(doc.Sections, handle, objects_.Sections);
                sections = true;
                break;
            }
            case ccRowEnd:
                TakeOut(doc.Rows, handle, objects_.Rows);
                break;
            case ccMarkStart:
                TakeOut(doc.Fields, handle, objects_.Fields);
                break;
            default:
                if (TDocObject* object = TDocObject::ResolveFor(handle, &doc).Own())
                    object->Deleted = 1;
                break;
            }
        }
    } else {
        // Objects that were in the lists go back in the reverse order of their leaving.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->first == ccSectionBreak)
                sections = PutBack(doc.Sections, it->second, objects_.Sections) || sections;
            else if (it->first == ccRowEnd)
                PutBack(doc.Rows, it->second, objects_.Rows);
            else if (it->first == ccMarkStart)
                PutBack(doc.Fields, it->second, objects_.Fields);
        }
        // New objects: sections before every existing one (the document's last section is
        // the one without a break record), rows and fields at the end.
        size_t front = 0;
        for (const auto& [code, handle] : records) {
            if (code == ccSectionBreak) {
                if (auto s = TakeNew(handle, objects_.Sections)) {
                    s->SetOwnerDocument(&doc);
                    // Counting front up keeps new sections in the order of their records: S1 and
                    // S2 added before A give S1, S2, A.
                    doc.Sections.insert(doc.Sections.begin() + static_cast<std::ptrdiff_t>(front++),
                                        std::move(s));
                    sections = true;
                }
            } else if (code == ccRowEnd) {
                if (auto r = TakeNew(handle, objects_.Rows)) {
                    r->SetOwnerDocument(&doc);
                    doc.Rows.push_back(std::move(r));
                }
            } else if (code == ccMarkStart) {
                if (auto f = TakeNew(handle, objects_.Fields)) {
                    f->SetOwnerDocument(&doc);
                    doc.Fields.push_back(std::move(f));
                }
            } else if (TDocObject* object = TDocObject::ResolveFor(handle, &doc).Own()) {
                object->Deleted = 0;
            }
        }
    }
    if (sections) {
        doc.SetFlag(flSectionRangesStale, true);
        if (inserting) doc.UpdatePixelMetrics();
    }
    // Set in both directions once there is a structure record. Undo noted the earlier state of the
    // index beforehand, so this does not stop it from scanning just one paragraph.
    doc.FieldIndex.Dirty = true;
}

} // namespace vel
