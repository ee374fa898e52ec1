#pragma once
// Conversions between 8-bit code pages (Windows code page numbers) and UTF-16.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vel {

// One UTF-16 unit per input byte for single-byte code pages; double-byte code pages
// (932, 936, 949, 950, 1361) combine lead and trail bytes. Unmappable bytes become U+FFFD.
// An unknown code page converts as 1252. A byte that a single-byte page leaves undefined
// reads as U+F700 + byte and WideToAnsi writes that character back as the byte.
std::u16string AnsiToWide(uint32_t codePage, std::string_view bytes);

// Characters with no byte in the code page become '?'; *lossy tells whether that happened.
std::string WideToAnsi(uint32_t codePage, std::u16string_view text, bool* lossy = nullptr);

// True for a byte that starts a two-byte character in a double-byte code page (932, 936,
// 949, 950, 1361): the byte after it belongs to the same character, whatever its value.
// Always false in a single-byte page.
bool IsLeadByte(uint32_t codePage, uint8_t byte);
bool IsDoubleByteCodePage(uint32_t codePage);

// True when a converter for the code page exists on this machine.
bool IsCodePageAvailable(uint32_t codePage);

// Decodes text of a code page that arrives in pieces: a double-byte character cut between
// two pieces is decoded whole with the next one. Single-byte pages decode as AnsiToWide.
class TCodePageDecoder {
public:
    explicit TCodePageDecoder(uint32_t codePage);
    ~TCodePageDecoder();
    TCodePageDecoder(const TCodePageDecoder&) = delete;
    TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

    // last: no more bytes follow, so a character still incomplete becomes U+FFFD.
    std::u16string Decode(std::string_view bytes, bool last);

private:
    struct TState;
    uint32_t codePage_;
    std::unique_ptr<TState> state_;
};

// The code page of 8-bit text that is not UTF-8, as ICU's charset detector sees it, among
// the code pages a converter exists for: single-byte Western, Central European, Cyrillic
// (Windows, ISO and KOI8-R), Greek, Turkish, Hebrew and Arabic pages, Shift-JIS, GBK,
// Big5 and EUC-KR. Only the first few kilobytes are looked at. When the detector is not
// sure, or is no surer of another page than of the Western one, the answer is fallBack; so it
// is for text with only a few bytes above ASCII (unless the detector is near certain), and for
// a page of another script when the text has more ASCII letters than bytes above ASCII.
//
// Beyond the detector: text whose escape sequences switch character sets (EscapedTextCodePage),
// EBCDIC text (500), Korean text in Johab (1361), and, among the Cyrillic pages (Windows,
// KOI8-R and KOI8-U, ISO, the PC's 866 and 855, Macintosh), the one whose bytes read most as
// the letters of Cyrillic text.
uint32_t GuessTextCodePage(std::span<const uint8_t> text, uint32_t fallBack);

// The page of 7-bit text whose escape sequences switch between character sets: ISO-2022-JP
// (50220), -KR (50225) and -CN (50227); 0 for none.
uint32_t EscapedTextCodePage(std::span<const uint8_t> text);
// True for text of the EBCDIC pages: its blanks and letters are where EBCDIC puts them.
bool IsEbcdicText(std::span<const uint8_t> text);

} // namespace vel
