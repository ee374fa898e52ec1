/*
 * Writes, walks and converts a paragraph's run buffer, in which text bytes alternate with 8-byte
 * records. Forward walks share one step: a nonzero byte opens a text run measured by
 * TextRunLength, a zero byte opens a record that is passed over whole. This holds only when a walk
 * starts at an item boundary, because a record's value may itself contain zeros. Companion bytes
 * and UTF-16 units are derived from the same bytes, one per character position, so an index means
 * the same place in both. The walkers don't check record codes or lengths.
 */
#include "engine/model/RunBuffer.h"

#include "core/Languages.h"
#include "core/Memory.h"
#include "engine/model/ObjectHandles.h"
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
    return CharsetTextCodePage(FontCharset(font));
}

// Works by number: a page below 1250 becomes 1252 unless it is 874. So 437 and 932 give 1252,
// while 874 and 1251 stay. The symbol set is answered first, without asking for its page.
uint32_t CharsetTextCodePage(int32_t charset) {
    if (charset == SYMBOL_CHARSET) return 1252;
    const uint32_t codePage = CharsetToCodePage(charset);
    return codePage < 1250 && codePage != 874 ? 1252 : codePage;
}

// The value goes through unsigned so that the shifts are well defined for negative numbers: 258 is
// stored as 2, 1, 0, 0 and -2 as FE, FF, FF, FF. RecordValue reads the same order back.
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
    // The address is taken after SetSize, as growing may move the bytes.
    WriteRecord(buffer.Bytes() + at, code, value);
}

void InsertControlRecord(TMemory& buffer, int32_t offset, uint8_t code, int32_t value) {
    uint8_t record[RECORD_SIZE];
    WriteRecord(record, code, value);
    buffer.Insert(record, offset, RECORD_SIZE);
}

int32_t TextRunLength(const uint8_t* p, int32_t maxLength) {
    // A negative length would turn into a huge size_t in memchr.
    if (maxLength <= 0) return 0;
    const void* zero = std::memchr(p, 0, static_cast<size_t>(maxLength));
    return zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - p) : maxLength;
}

// Returns int rather than a byte so that -1, given for attributes and marks, stays distinct from
// the values 0 to 255.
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

// Adds after what the companion buffer already holds. Two letters, a font record and a tab record
// are 18 bytes in and 3 out: the letters and a 9. The bytes must end on a whole item, since a
// record's fields are read without checking that 8 bytes remain.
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

// Text bytes are 32 or more, so they can't be mistaken for a kind code. A section break doesn't
// count here; ContainsHardBreakChar counts it but leaves out the line break.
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

void BuildWideTextUnits(const uint8_t* bytes, int32_t length, int32_t characterCount,
                        TMemory& wide) {
    wide.SetSize(2 * characterCount);
    auto* out = reinterpret_cast<char16_t*>(wide.Bytes());
    int32_t n = 0;
    // Text before the first font record is in the default font; each cfFont record met changes the
    // page for the runs after it.
    int32_t font = DefaultCharFormat[cfFont];
    int32_t o = 0;
    while (o < length && n < characterCount) {
        if (bytes[o] != 0) {
            int32_t run = TextRunLength(bytes + o, length - o);
            // Caps what is written at the room left in the output, while the walk still moves past
            // the whole run.
            const int32_t take = std::min(run, characterCount - n);
            // The Windows pages keep ASCII as it is: no converter for such a run.
            const uint32_t page = FontCodePage(font);
            if (page >= 1250 && page <= 1258 &&
                std::all_of(bytes + o, bytes + o + take, [](uint8_t b) { return b < 0x80; })) {
                std::copy(bytes + o, bytes + o + take, out + n);
                n += take;
                o += run;
                continue;
            }
            std::u16string units =
                AnsiToWide(FontCodePage(font),
                           std::string_view(reinterpret_cast<const char*>(bytes + o), run));
            // One unit per byte, whatever the converter made of the run.
            units.resize(static_cast<size_t>(run), u'\xFFFD');
            std::memcpy(out + n, units.data(), static_cast<size_t>(take) * 2);
            n += take;
            o += run;
            continue;
        }
        // A wide character carries its UTF-16 unit in the low 16 bits of the value; the other
        // records with a position give their kind code as the unit. Attributes other than the
        // font, and marks, add nothing.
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
    // When the bytes hold fewer characters than characterCount, the remaining units are zero
    // rather than left unset.
    std::fill(out + n, out + characterCount, u'\0');
}

int32_t RunBufferOffset(const uint8_t* bytes, int32_t length, int32_t characterCount, int32_t index,
                        int32_t fromByte, int32_t fromIndex) {
    // An index equal to the count lands on the last character, and an empty paragraph gives 0.
    index = std::clamp(index, 0, std::max(0, characterCount - 1));
    int32_t o = 0, i = 0;
    // A starting place past the index or outside the buffer is ignored and the walk begins at 0.
    // From here on, i is the index of the first character at or after o and never exceeds the
    // index sought.
    if (fromIndex > 0 && fromIndex <= index && fromByte > 0 && fromByte <= length)
        o = fromByte, i = fromIndex;
    while (o < length) {
        // Passing zero-width records before the index is tested puts the result on the character
        // itself, after the attributes and marks in front of it.
        while (o < length && bytes[o] == 0 && !OccupiesPosition(RecordCode(bytes + o)))
            o += RECORD_SIZE;
        if (o >= length) break;
        if (bytes[o] != 0) {
            // Looked at only as far as the character wanted: a run may be megabytes long.
            const int32_t wanted = index - i;
            // One byte more than wanted is enough to tell whether the run reaches the character.
            // With index 5 and i at 2, four bytes are examined: if all are text the answer is o +
            // 3; if a record follows two of them, the walk goes on with i at 4.
            const int32_t run = TextRunLength(bytes + o, std::min(length - o, wanted + 1));
            if (wanted < run) return o + wanted;
            i += run;
            o += run;
        } else {
            if (i == index) return o;
            ++i;
            o += RECORD_SIZE;
        }
    }
    // Reached when no character is found, as in a buffer holding only attributes and marks; the
    // result is then the offset after them.
    return o;
}

uint32_t TrailingSectionBreak(const uint8_t* bytes, int32_t length) {
    int32_t o = length;
    // Text bytes are never 1, so a 1 just before o can only close a record. With a section break
    // followed by one mark, o goes from 16 to 8 and the break's handle is returned. Text or any
    // other record, an attribute included, ends the search with NO_HANDLE.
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
    // Reached only by a value that is none of the enumerators.
    return "unknown error";
}

// The bytes 29 and 30 can serve as separators because text starts at 32 and records start with 0,
// so neither can begin an item. An open last part gets no separator, and its format, if given, is
// not written.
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
