#include "engine/model/RunBuffer.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Field.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <cstring>

namespace vel {

int32_t FontCharset(int32_t font) {
    const TFontManager* fm = FontManager();
    return fm ? fm->GetFontCharset(font) : ANSI_CHARSET;
}

uint32_t FontCodePage(int32_t font) {
    const int32_t charset = FontCharset(font);
    const uint32_t codePage = charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
    return codePage < 1250 ? 1252 : codePage;
}

namespace {

bool IsSymbolFont(int32_t font) {
    return FontCharset(font) == SYMBOL_CHARSET;
}

TField* FieldOf(const uint8_t* record) {
    return TField::FromHandle(RecordValue(record));
}

// The ordering rules of marks: true when mark m is to move before record p directly
// before it.
bool MarkPassesBefore(const uint8_t* m, const uint8_t* p) {
    uint8_t pc = RecordCode(p);
    if (IsAttributeCode(pc)) return true;
    if (!IsMarkCode(pc)) return false;
    const TField* mf = FieldOf(m);
    const TField* pf = FieldOf(p);
    if (!mf || !pf) return false;
    bool mStart = RecordCode(m) == ccMarkStart, pStart = pc == ccMarkStart;
    if (mStart && mf->IsNoteKind() && pStart && !pf->IsNoteKind()) return true;
    if (mStart && mf->Kind == fkNote && !pStart && (pf->Kind == fkBookmark || pf->IsXE()))
        return true;
    if (!mStart && !mf->IsNoteKind() && !pStart && pf->IsNoteKind()) return true;
    // An XE end mark comes to rest right after its own start mark.
    if (!mStart && mf->IsXE() && pf != mf) return true;
    return false;
}

void OrderMarks(uint8_t* b, int32_t size) {
    int32_t o = 0;
    while (o < size) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        if (IsMarkCode(RecordCode(b + o))) {
            int32_t m = o;
            while (m >= RECORD_SIZE && b[m - 1] == 1 &&
                   MarkPassesBefore(b + m, b + m - RECORD_SIZE)) {
                uint8_t tmp[RECORD_SIZE];
                std::memcpy(tmp, b + m - RECORD_SIZE, RECORD_SIZE);
                std::memmove(b + m - RECORD_SIZE, b + m, RECORD_SIZE);
                std::memcpy(b + m, tmp, RECORD_SIZE);
                m -= RECORD_SIZE;
            }
        }
        o += RECORD_SIZE;
    }
}

} // namespace

void WriteRecord(uint8_t* r, uint8_t code, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    r[0] = 0;
    r[1] = code;
    r[2] = 0;
    r[3] = uint8_t(v);
    r[4] = uint8_t(v >> 8);
    r[5] = uint8_t(v >> 16);
    r[6] = uint8_t(v >> 24);
    r[7] = 1;
}

void AppendControlRecord(TMemory& buffer, uint8_t code, int32_t value) {
    int32_t at = buffer.Size;
    buffer.SetSize(at + RECORD_SIZE);
    WriteRecord(buffer.Bytes() + at, code, value);
}

void InsertControlRecord(TMemory& buffer, int32_t offset, uint8_t code, int32_t value) {
    uint8_t record[RECORD_SIZE];
    WriteRecord(record, code, value);
    buffer.Insert(record, offset, RECORD_SIZE);
}

int32_t TextRunLength(const uint8_t* p, int32_t maxLength) {
    if (maxLength <= 0) return 0;
    const void* zero = std::memchr(p, 0, static_cast<size_t>(maxLength));
    return zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - p) : maxLength;
}

int CompanionByteOf(uint8_t code, int32_t value) {
    switch (code) {
    case ccSpecialChar:
        return value & 0xFF;
    case ccWideChar:
        return scWideChar;
    case ccSectionBreak:
        return scSectionBreak;
    case ccCellEnd:
        return scCellEnd;
    case ccRowEnd:
        return scRowEnd;
    case ccObject:
        return scObject;
    case ccOleObject:
        return scOleObject;
    default:
        return -1;
    }
}

void BuildCompanionBuffer(const uint8_t* bytes, int32_t length, TMemory& companion) {
    // Sized for the worst case (all text) once, then trimmed: one pass, no regrowth.
    int32_t base = companion.Size;
    companion.SetSize(base + length);
    uint8_t* out = companion.Bytes() + base;
    int32_t n = 0, o = 0;
    while (o < length) {
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            std::memcpy(out + n, bytes + o, static_cast<size_t>(run));
            n += run;
            o += run;
            continue;
        }
        int c = CompanionByteOf(RecordCode(bytes + o), RecordValue(bytes + o));
        if (c >= 0) out[n++] = static_cast<uint8_t>(c);
        o += RECORD_SIZE;
    }
    companion.SetSize(base + n);
}

bool ContainsLineBreakChar(const uint8_t* companion, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (companion[i] == scColumnBreak || companion[i] == scLineBreak ||
            companion[i] == scPageBreak)
            return true;
    return false;
}

bool ContainsHardBreakChar(const uint8_t* companion, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (companion[i] == scPageBreak || companion[i] == scColumnBreak ||
            companion[i] == scSectionBreak)
            return true;
    return false;
}

void NormalizeRunBuffer(TMemory& buffer, uint16_t& flags) {
    flags &= ~(pfWideChars | pfWideTextValid | pfWordListValid | pfRaisedText | pfHasObject |
               pfHasHorizontalLine);
    uint8_t* b = buffer.Bytes();
    int32_t size = buffer.Size;
    OrderMarks(b, size);

    // Compacts in place: r reads, w writes (w <= r). Pend[w] holds the output offset of the
    // attribute record for word w written since the last character, -1 for none.
    TCharFormat running = DefaultCharFormat, previous = DefaultCharFormat;
    int32_t pend[CHAR_FORMAT_WORDS];
    std::fill(std::begin(pend), std::end(pend), -1);
    bool anyPending = false;
    auto passCharacter = [&] {
        previous = running;
        if (anyPending) {
            std::fill(std::begin(pend), std::end(pend), -1);
            anyPending = false;
        }
    };
    auto dropWritten = [&](int32_t at, int32_t& w) {
        std::memmove(b + at, b + at + RECORD_SIZE, static_cast<size_t>(w - at - RECORD_SIZE));
        w -= RECORD_SIZE;
        for (int32_t& p : pend)
            if (p > at) p -= RECORD_SIZE;
    };

    int32_t r = 0, w = 0;
    while (r < size) {
        if (b[r] != 0) {
            int32_t run = TextRunLength(b + r, size - r);
            if (w != r) std::memmove(b + w, b + r, static_cast<size_t>(run));
            w += run;
            r += run;
            passCharacter();
            continue;
        }
        const uint8_t code = RecordCode(b + r);
        const int32_t value = RecordValue(b + r);
        if (IsAttributeCode(code)) {
            if (value == running[code]) {
                r += RECORD_SIZE; // repeats the running value
                continue;
            }
            running[code] = value;
            if (code == cfFont && IsSymbolFont(value)) flags |= pfWideChars;
            if (code == cfPosition && value != 0) flags |= pfRaisedText;
            if (w != r) std::memmove(b + w, b + r, RECORD_SIZE);
            r += RECORD_SIZE;
            if (pend[code] < 0) {
                pend[code] = w;
                anyPending = true;
                w += RECORD_SIZE;
                continue;
            }
            // The earlier record was overridden before any character used it.
            w += RECORD_SIZE;
            dropWritten(pend[code], w);
            if (previous[code] == running[code]) {
                w -= RECORD_SIZE; // back to the previous character's value: drop this one too
                pend[code] = -1;
            } else {
                pend[code] = w - RECORD_SIZE;
            }
            continue;
        }
        if (code == ccObject || code == ccOleObject) {
            const TDocObject* object = TDocObject::FromHandle(value);
            flags |= object && object->IsHorizontalLine() ? pfHasHorizontalLine : pfHasObject;
        } else if (code == ccWideChar) {
            flags |= pfWideChars;
        } else if (code == ccMarkStart) {
            const TField* field = TField::FromHandle(value);
            if (field && field->IsSymbolField()) flags |= pfWideChars;
        }
        if (w != r) std::memmove(b + w, b + r, RECORD_SIZE);
        w += RECORD_SIZE;
        r += RECORD_SIZE;
        if (OccupiesPosition(code)) passCharacter();
    }
    // Nothing but marks may follow the last character.
    while (w > 15 && b[w - 1] == 1 && IsAttributeCode(RecordCode(b + w - RECORD_SIZE)))
        w -= RECORD_SIZE;
    buffer.SetSize(w);
}

void BuildWideTextUnits(const uint8_t* bytes, int32_t length, int32_t characterCount,
                        TMemory& wide) {
    wide.SetSize(2 * characterCount);
    auto* out = reinterpret_cast<char16_t*>(wide.Bytes());
    int32_t n = 0;
    int32_t font = DefaultCharFormat[cfFont];
    int32_t o = 0;
    while (o < length && n < characterCount) {
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            std::u16string units =
                AnsiToWide(FontCodePage(font),
                           std::string_view(reinterpret_cast<const char*>(bytes + o), run));
            // One unit per byte, whatever the converter made of the run.
            units.resize(static_cast<size_t>(run), u'\xFFFD');
            int32_t take = std::min(run, characterCount - n);
            std::memcpy(out + n, units.data(), static_cast<size_t>(take) * 2);
            n += take;
            o += run;
            continue;
        }
        uint8_t code = RecordCode(bytes + o);
        int32_t value = RecordValue(bytes + o);
        if (code == cfFont)
            font = value;
        else if (code == ccWideChar)
            out[n++] = static_cast<char16_t>(value & 0xFFFF);
        else if (OccupiesPosition(code))
            out[n++] = static_cast<char16_t>(CompanionByteOf(code, value));
        o += RECORD_SIZE;
    }
    std::fill(out + n, out + characterCount, u'\0');
}

int32_t RunBufferOffset(const uint8_t* bytes, int32_t length, int32_t characterCount,
                        int32_t index) {
    index = std::clamp(index, 0, std::max(0, characterCount - 1));
    int32_t o = 0, i = 0;
    while (o < length) {
        while (o < length && bytes[o] == 0 && !OccupiesPosition(RecordCode(bytes + o)))
            o += RECORD_SIZE;
        if (o >= length) break;
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            if (index - i < run) return o + (index - i);
            i += run;
            o += run;
        } else {
            if (i == index) return o;
            ++i;
            o += RECORD_SIZE;
        }
    }
    return o;
}

uint32_t TrailingSectionBreak(const uint8_t* bytes, int32_t length) {
    int32_t o = length;
    while (o >= RECORD_SIZE && bytes[o - 1] == 1) {
        const uint8_t* r = bytes + o - RECORD_SIZE;
        if (IsMarkCode(RecordCode(r))) {
            o -= RECORD_SIZE;
            continue;
        }
        return RecordCode(r) == ccSectionBreak ? static_cast<uint32_t>(RecordValue(r)) : NO_HANDLE;
    }
    return NO_HANDLE;
}

std::vector<int32_t> SymbolCharPositions(const uint8_t* bytes, int32_t length) {
    std::vector<int32_t> positions;
    bool symbolFont = IsSymbolFont(DefaultCharFormat[cfFont]);
    bool symbolFontAfter = symbolFont; // the state that applies after the SYMBOL field
    const TField* symbolField = nullptr;
    int32_t i = 0, o = 0;
    while (o < length) {
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            if (symbolFont || symbolField)
                for (int32_t k = 0; k < run; ++k)
                    positions.push_back(i + k);
            i += run;
            o += run;
            continue;
        }
        uint8_t code = RecordCode(bytes + o);
        int32_t value = RecordValue(bytes + o);
        if (code == cfFont) {
            (symbolField ? symbolFontAfter : symbolFont) = IsSymbolFont(value);
        } else if (code == ccMarkStart && !symbolField) {
            const TField* f = TField::FromHandle(value);
            if (f && f->IsSymbolField()) {
                symbolField = f;
                symbolFontAfter = symbolFont;
            }
        } else if (code == ccMarkEnd && symbolField && TField::FromHandle(value) == symbolField) {
            symbolField = nullptr;
            symbolFont = symbolFontAfter;
        } else if (OccupiesPosition(code)) {
            if (code == ccWideChar || symbolField) positions.push_back(i);
            ++i;
        }
        o += RECORD_SIZE;
    }
    return positions;
}

const char* RunBufferStatusText(TRunBufferStatus status) {
    switch (status) {
    case TRunBufferStatus::Ok:
        return "no error";
    case TRunBufferStatus::TruncatedRecord:
        return "control record cut short";
    case TRunBufferStatus::CodeOutOfRange:
        return "control code out of range";
    case TRunBufferStatus::BadRecordEnd:
        return "control record does not end with 1";
    case TRunBufferStatus::ControlByteInText:
        return "control byte in text";
    case TRunBufferStatus::BadSpecialChar:
        return "unknown special character";
    case TRunBufferStatus::NoObject:
        return "reference to no object";
    case TRunBufferStatus::ForeignObject:
        return "reference to an object of another document";
    case TRunBufferStatus::MissingParagraphEnd:
        return "paragraph without its end mark";
    case TRunBufferStatus::EarlyParagraphEnd:
        return "paragraph end before the last character";
    case TRunBufferStatus::TruncatedFormat:
        return "paragraph format cut short";
    case TRunBufferStatus::BadListReference:
        return "paragraph format names no list of the document";
    case TRunBufferStatus::BadStyleIndex:
        return "paragraph format with a negative style index";
    }
    return "unknown error";
}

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

void AppendTransferParagraph(TMemory& block, std::span<const uint8_t> runBuffer, bool closed,
                             const TParFormat* format) {
    block.Append(runBuffer.data(), static_cast<int32_t>(runBuffer.size()));
    if (!closed) return;
    block.AppendByte(29);
    if (format) {
        block.AppendByte(30);
        format->WriteTo(block);
    }
}

} // namespace vel
