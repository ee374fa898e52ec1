#pragma once
// The paragraph run buffer: text as ANSI bytes (32..255, in the code page of the current
// font's character set) interleaved with 8-byte control records:
//
//   byte 0   always 0 (a record, never text)
//   byte 1   control code 0..31
//   byte 2   0; not interpreted
//   bytes 3..6 value, little-endian; for codes 25, 27, 28, 29, 30, 31 a THandle
//   byte 7   always 1, so a walker can step backwards over a record
//
// Codes 0..22 set word N of the character format and 30/31 mark the start and end of a
// TField: those occupy no character position. Codes 23..29 occupy one position each. The
// companion buffer holds one byte per position: the text byte, or a kind code below 32.
//
// Internal walkers trust their buffer; input from outside (transfer blocks, files, undo
// data) goes through ValidateRunBuffer or ScanTransferParagraph first.

#include "engine/model/Formats.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vel {

class TMemory;
class TDoc;

inline constexpr int32_t RECORD_SIZE = 8;

enum TControlCode : uint8_t {
    ccLastAttribute = 22, // 0..22: attribute N
    ccSpecialChar = 23,
    ccWideChar = 24,
    ccSectionBreak = 25,
    ccCellEnd = 26,
    ccRowEnd = 27,
    ccObject = 28,
    ccOleObject = 29,
    ccMarkStart = 30,
    ccMarkEnd = 31,
    CONTROL_CODE_COUNT = 32
};

// Special characters (value of a code 23 record) and the other companion kind codes.
enum TSpecialChar : uint8_t {
    scParagraphMark = 2,
    scSectionBreak = 3,
    scCellEnd = 4,
    scRowEnd = 5,
    scColumnBreak = 6,
    scLineBreak = 7,
    scPageBreak = 8,
    scTab = 9,
    scObject = 10,
    scOleObject = 11,
    scNonBreakingSpace = 12,
    scNonBreakingHyphen = 13,
    scEmDash = 14,
    scEnDash = 15,
    scOptionalHyphen = 16,
    scNoteNumber = 17,
    scWideChar = 18,
    scEnSpace = 19,
    scEmSpace = 20,
    scQuarterEmSpace = 21,
};

// Paragraph flags (TPar). Bits 0x0008..0x0100 describe the content and are recomputed by
// normalisation.
enum TParFlag : uint16_t {
    pfLinesValid = 0x0001,
    pfNormalized = 0x0002,
    pfListLabel = 0x0004,
    pfWideChars = 0x0008,
    pfWideTextValid = 0x0010,
    pfWordListValid = 0x0020,
    pfRaisedText = 0x0040,
    pfHasObject = 0x0080,
    pfHasHorizontalLine = 0x0100,
};

inline bool IsAttributeCode(uint8_t code) {
    return code <= ccLastAttribute;
}
inline bool OccupiesPosition(uint8_t code) {
    return code >= ccSpecialChar && code <= ccOleObject;
}
inline bool IsMarkCode(uint8_t code) {
    return code == ccMarkStart || code == ccMarkEnd;
}
inline bool IsParagraphEndCode(uint8_t code, int32_t value) {
    return code == ccSectionBreak || code == ccCellEnd || code == ccRowEnd ||
           (code == ccSpecialChar && (value & 0xFF) == scParagraphMark);
}

inline uint8_t RecordCode(const uint8_t* record) {
    return record[1];
}
inline int32_t RecordValue(const uint8_t* record) {
    return static_cast<int32_t>(uint32_t(record[3]) | uint32_t(record[4]) << 8 |
                                uint32_t(record[5]) << 16 | uint32_t(record[6]) << 24);
}
void WriteRecord(uint8_t* record, uint8_t code, int32_t value);

// Grows the buffer by one record written at its end. A caller whose code occupies a
// position appends the companion byte itself.
void AppendControlRecord(TMemory& buffer, uint8_t code, int32_t value);
// The offset must be an item boundary (start of a text byte or of a record).
void InsertControlRecord(TMemory& buffer, int32_t offset, uint8_t code, int32_t value);
// Bytes before the first 0 within maxLength, or maxLength when there is none.
int32_t TextRunLength(const uint8_t* p, int32_t maxLength);
// The character set of a registered font (ANSI while there is no font manager), and the
// code page its text is stored in: symbol fonts and the DOS pages read as 1252.
int32_t FontCharset(int32_t font);
uint32_t FontCodePage(int32_t font);
// The code page of the bytes of a font of the character set: 1252 for symbol fonts and for
// the OEM and double-byte sets, whose text is held as characters; Thai bytes are 874.
uint32_t CharsetTextCodePage(int32_t charset);

// The companion byte of a record of codes 23..29; -1 for records without a position.
int CompanionByteOf(uint8_t code, int32_t value);
// Appends one byte per character position of the run-buffer bytes.
void BuildCompanionBuffer(const uint8_t* bytes, int32_t length, TMemory& companion);
// A column, line or page break among the companion bytes.
bool ContainsLineBreakChar(const uint8_t* companion, int32_t count);
// A page, column or section break among the companion bytes.
bool ContainsHardBreakChar(const uint8_t* companion, int32_t count);

// Brings a run buffer into canonical form: marks ordered, redundant and trailing attribute
// records removed. Clears the content flags in `flags` and sets those the content asks for
// (pfWideChars, pfRaisedText, pfHasObject, pfHasHorizontalLine); pfNormalized is the
// caller's to set.
void NormalizeRunBuffer(TMemory& buffer, uint16_t& flags);
// One UTF-16 unit per character position (characterCount units), as TPar.BuildWideText.
void BuildWideTextUnits(const uint8_t* bytes, int32_t length, int32_t characterCount,
                        TMemory& wide);
// Byte offset of a character, after the zero-width records before it; the index is clamped
// to 0 .. characterCount - 1. The walk may start at a character already found (its byte
// offset and index, no greater than the index sought) rather than at the buffer's start.
int32_t RunBufferOffset(const uint8_t* bytes, int32_t length, int32_t characterCount, int32_t index,
                        int32_t fromByte = 0, int32_t fromIndex = 0);
// Handle value of a code 25 record reached backwards over trailing marks, else NO_HANDLE.
uint32_t TrailingSectionBreak(const uint8_t* bytes, int32_t length);
// Character positions that are not plain text of the paragraph's code page.
std::vector<int32_t> SymbolCharPositions(const uint8_t* bytes, int32_t length);

// Checking buffers that come from outside.
enum class TRunBufferStatus : uint8_t {
    Ok,
    TruncatedRecord,     // a record runs past the end of the bytes
    CodeOutOfRange,      // code 32 or above
    BadRecordEnd,        // byte 7 of a record is not 1
    ControlByteInText,   // a text byte below 32
    BadSpecialChar,      // code 23 with a number that names no special character
    NoObject,            // a handle that names no object of the record's kind
    ForeignObject,       // a handle of an object that another document owns
    MissingParagraphEnd, // a complete paragraph whose last character does not end it
    EarlyParagraphEnd,   // a paragraph-ending character before the last character
    TruncatedFormat,     // a transfer block's byte 30 without 80 format bytes after it
    BadListReference,    // a paragraph format whose list is not one of the document's
    BadStyleIndex,       // a paragraph format with a negative style index
};
struct TRunBufferError {
    TRunBufferStatus Status = TRunBufferStatus::Ok;
    int32_t Offset = 0; // byte offset of the fault, from the start of the checked bytes
    bool Ok() const { return Status == TRunBufferStatus::Ok; }
};
const char* RunBufferStatusText(TRunBufferStatus status);

// Checks every item of a run buffer for the document it is to go into (nullptr: objects
// that no document owns). A complete paragraph must end with exactly one paragraph-ending
// character, followed by nothing but marks; an open one (the last part of a transfer block)
// must hold none. Handles must name objects of the document: a caller that moves records
// between documents clones the objects first (ResolveFor tells it which).
TRunBufferError ValidateRunBuffer(std::span<const uint8_t> bytes, bool complete,
                                  const TDoc* document);

// The paragraph transfer form: each paragraph's run-buffer bytes, the byte 29, and
// optionally the byte 30 with its 80-byte TParFormat. A block may end with the open last
// part of a paragraph that has no 29.
struct TTransferCursor {
    std::span<const uint8_t> Block;
    int32_t Position = 0;
    bool AtEnd() const { return Position >= static_cast<int32_t>(Block.size()); }
};
struct TTransferParagraph {
    std::span<const uint8_t> Bytes; // the paragraph's run-buffer bytes, checked
    bool Closed = false;            // ended by a byte 29
    bool HasFormat = false;
    TParFormat Format;
};
// Reads and checks the next paragraph for the document it is to go into, its format too
// (the list must be the document's, the style index not negative); the cursor moves past it
// only on success.
TRunBufferError ScanTransferParagraph(TTransferCursor& cursor, TTransferParagraph& out,
                                      const TDoc* document);
void AppendTransferParagraph(TMemory& block, std::span<const uint8_t> runBuffer, bool closed,
                             const TParFormat* format);

} // namespace vel
