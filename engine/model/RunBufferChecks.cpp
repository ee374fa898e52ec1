// Checking a run buffer or a transfer block that came from outside: every record's code,
// ending and special character, and every handle against the objects of the document.

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"

namespace vel {

namespace {

bool IsSpecialCharNumber(int32_t value) {
    if (value < 0 || value > 0xFF) return false;
    switch (value) {
    case scParagraphMark:
    case scColumnBreak:
    case scLineBreak:
    case scPageBreak:
    case scTab:
    case scNonBreakingSpace:
    case scNonBreakingHyphen:
    case scEmDash:
    case scEnDash:
    case scOptionalHyphen:
    case scNoteNumber:
    case scEnSpace:
    case scEmSpace:
    case scQuarterEmSpace:
        return true;
    default:
        return false;
    }
}

template <class T> TRunBufferStatus CheckLookup(const THandleLookup<T>& found) {
    if (!found.Object) return TRunBufferStatus::NoObject;
    return found.Foreign ? TRunBufferStatus::ForeignObject : TRunBufferStatus::Ok;
}

// Ok when the record's handle names an object of its kind that the document owns.
TRunBufferStatus CheckReference(uint8_t code, int32_t value, const TDoc* document) {
    THandle h = static_cast<THandle>(value);
    switch (code) {
    case ccSectionBreak:
        return CheckLookup(TSection::ResolveFor(h, document));
    case ccRowEnd:
        return CheckLookup(TTableRow::ResolveFor(h, document));
    case ccObject:
        return CheckLookup(TDocObject::ResolveFor(h, document));
    case ccOleObject: {
        THandleLookup<TDocObject> found = TDocObject::ResolveFor(h, document);
        if (!dynamic_cast<TDocOLEObject*>(found.Object)) return TRunBufferStatus::NoObject;
        return CheckLookup(found);
    }
    case ccMarkStart:
    case ccMarkEnd:
        return CheckLookup(TField::ResolveFor(h, document));
    default:
        return TRunBufferStatus::Ok;
    }
}

// The words of a transfer format that refer to the document: the list and the style.
TRunBufferError CheckTransferFormat(const TParFormat& format, int32_t offset,
                                    const TDoc* document) {
    const int32_t list = format[paList];
    if (list != 0 && !TAutoList::ResolveFor(static_cast<THandle>(list), document).Own())
        return {TRunBufferStatus::BadListReference, offset + 4 * paList};
    if (format[paStyle] < 0) return {TRunBufferStatus::BadStyleIndex, offset + 4 * paStyle};
    return {};
}

struct TItemWalk {
    int32_t End = 0;        // where the walk stopped: the size, or a byte 29 when asked
    int32_t FirstEnd = -1;  // offset of the first paragraph-ending character
    int32_t EndCount = 0;   // paragraph-ending characters met
    bool LastIsEnd = false; // the last character ends the paragraph
};

// Checks every item from `start`; stops before a byte 29 at an item boundary when
// `stopAt29` (text bytes are 32 or more, so a 29 there can only end a transfer paragraph).
TRunBufferError WalkItems(std::span<const uint8_t> bytes, int32_t start, bool stopAt29,
                          const TDoc* document, TItemWalk& walk) {
    const uint8_t* b = bytes.data();
    const int32_t size = static_cast<int32_t>(bytes.size());
    int32_t o = start;
    while (o < size) {
        uint8_t c = b[o];
        if (c == 29 && stopAt29) break;
        if (c != 0) {
            if (c < 32) return {TRunBufferStatus::ControlByteInText, o};
            while (o < size && b[o] >= 32)
                ++o;
            walk.LastIsEnd = false;
            continue;
        }
        if (size - o < RECORD_SIZE) return {TRunBufferStatus::TruncatedRecord, o};
        uint8_t code = RecordCode(b + o);
        int32_t value = RecordValue(b + o);
        if (code >= CONTROL_CODE_COUNT) return {TRunBufferStatus::CodeOutOfRange, o + 1};
        if (b[o + 7] != 1) return {TRunBufferStatus::BadRecordEnd, o + 7};
        if (code == ccSpecialChar && !IsSpecialCharNumber(value))
            return {TRunBufferStatus::BadSpecialChar, o + 3};
        if (TRunBufferStatus s = CheckReference(code, value, document); s != TRunBufferStatus::Ok)
            return {s, o + 3};
        if (OccupiesPosition(code)) {
            walk.LastIsEnd = IsParagraphEndCode(code, value);
            if (walk.LastIsEnd && walk.EndCount++ == 0) walk.FirstEnd = o;
        }
        o += RECORD_SIZE;
    }
    walk.End = o;
    return {};
}

// A complete paragraph ends with exactly one paragraph-ending character; an open one has
// none.
TRunBufferError CheckEnding(const TItemWalk& walk, bool complete) {
    if (complete && walk.LastIsEnd && walk.EndCount == 1) return {};
    if (walk.EndCount > 0) return {TRunBufferStatus::EarlyParagraphEnd, walk.FirstEnd};
    if (complete) return {TRunBufferStatus::MissingParagraphEnd, walk.End};
    return {};
}

} // namespace

TRunBufferError ValidateRunBuffer(std::span<const uint8_t> bytes, bool complete,
                                  const TDoc* document) {
    TItemWalk walk;
    TRunBufferError e = WalkItems(bytes, 0, false, document, walk);
    return e.Ok() ? CheckEnding(walk, complete) : e;
}

TRunBufferError ScanTransferParagraph(TTransferCursor& cursor, TTransferParagraph& out,
                                      const TDoc* document) {
    const int32_t size = static_cast<int32_t>(cursor.Block.size());
    const int32_t start = cursor.Position;
    TItemWalk walk;
    TRunBufferError e = WalkItems(cursor.Block, start, true, document, walk);
    if (!e.Ok()) return e;
    const bool closed = walk.End < size;
    e = CheckEnding(walk, closed);
    if (!e.Ok()) return e;

    int32_t next = closed ? walk.End + 1 : walk.End;
    out.Bytes =
        cursor.Block.subspan(static_cast<size_t>(start), static_cast<size_t>(walk.End - start));
    out.Closed = closed;
    out.HasFormat = false;
    if (closed && next < size && cursor.Block[static_cast<size_t>(next)] == 30) {
        if (size - next - 1 < PAR_FORMAT_WORDS * 4)
            return {TRunBufferStatus::TruncatedFormat, next};
        out.HasFormat = true;
        out.Format = TParFormat::ReadFrom(cursor.Block.data() + next + 1);
        e = CheckTransferFormat(out.Format, next + 1, document);
        if (!e.Ok()) return e;
        next += 1 + PAR_FORMAT_WORDS * 4;
    }
    cursor.Position = next;
    return {};
}

} // namespace vel
