#pragma once
// The plain-text reader: lines become paragraphs, control characters become the document's
// special characters, the formatting comes from the plain-text template.
//
// Text on Linux is mostly UTF-8, so the encoding is chosen before reading: a UTF-16
// byte-order mark gives UTF-16; text that is valid UTF-8 and not plain ASCII (with or
// without its byte-order mark) is read as UTF-8; everything else as 8-bit text, in the code
// page the loading door found for it (Linux has no system code page to assume), and ASCII
// text whose escape sequences switch character sets (ISO-2022) in that code. UTF-16 and
// 8-bit text of another code page than the program's own are decoded, so they give the same
// document as the same text in UTF-8: plain ASCII as text, every other character a UTF-16
// record. The encoding, the line end and whether the last line ended with one go into the
// document (TDocFileState), so a save writes the text back the same way.
//
// NUL bytes are dropped like the other control bytes that have no meaning in text, so a
// text that holds one is never cut short there. Only the form feed breaks a page.

#include "engine/readers/LoadState.h"

#include <cstdint>
#include <span>

namespace vel {

// How a plain text is encoded (TTextEncoding) and whether it begins with a byte-order mark.
struct TTextEncodingChoice {
    uint8_t Encoding = 0; // TTextEncoding
    bool ByteOrderMark = false;
    // 8-bit text: the code page of its bytes; 0 the program's own (DefaultCodePage).
    uint32_t CodePage = 0;
};

// Decides the encoding of a text by feeding it in pieces: a multi-byte sequence may be cut
// between two pieces. Scanning stops early once the text cannot be UTF-8.
class TTextEncodingScanner {
public:
    void Feed(std::span<const uint8_t> bytes);
    // No more bytes need be fed: the text is UTF-16 or not UTF-8.
    bool Decided() const { return decided_; }
    TTextEncodingChoice Finish();
    // Offset of the first byte above 127 fed, -1 when none was.
    int64_t FirstHighByte() const { return firstHigh_; }

private:
    void FeedBytes(std::span<const uint8_t> bytes);

    bool started_ = false;
    bool decided_ = false;
    bool valid_ = true;
    bool nonAscii_ = false;
    TTextEncodingChoice choice_;
    int pending_ = 0;      // continuation bytes still expected
    uint32_t minimum_ = 0; // the least code point the current sequence may give
    uint32_t value_ = 0;
    uint8_t head_[3] = {};
    int headCount_ = 0; // bytes of a possible byte-order mark seen so far
    int64_t fed_ = 0;   // bytes fed before the current piece
    int64_t firstHigh_ = -1;
};

TTextEncodingChoice ChooseTextEncoding(std::span<const uint8_t> text);

// Reads the rest of the input as plain text into the document in that encoding (a
// byte-order mark at the input's start is passed over), formatted after the load state's
// template. Stops only for a read error or memory.
TLoadError ReadPlainText(TDocLoadState& state, const TTextEncodingChoice& encoding);

} // namespace vel
