#pragma once
// Languages, character sets and code pages: language ids (Windows LCIDs) and the language
// tags of DOCX, ODT and HTML; the code page or character set that goes with a language or a
// character; wide text to bytes per code page, per run of characters and as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
}

// GDI character sets the program meets in fonts and documents.
enum : int32_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};

// The program's ANSI code page and character set (what "the system's ANSI code page" means
// here): 1252 until start-up sets them from the user's default locale.
inline uint32_t DefaultCodePage = 1252;
inline int32_t DefaultCharset = ANSI_CHARSET;

// Set by document readers while they convert text: U+0096, U+0097 and U+00A0 then have no
// code page of their own in CodePageForChar.
inline bool UnmappedSpecials = false;

// Primary language ids (the low 10 bits of a language id) as the signed words that formats
// and rule sets hold.
namespace primary {
inline constexpr int32_t German = 7, English = 9, Spanish = 10, French = 12;
}

// A language tag and its language id; both tables are sorted by the tag's bytes.
struct TLanguageTag {
    const char* Tag;
    uint16_t Id;
};
inline constexpr size_t LanguageTagCount = 175;
inline constexpr size_t PrimaryLanguageTagCount = 71;
extern const TLanguageTag LanguageTagTable[LanguageTagCount];
extern const TLanguageTag PrimaryLanguageTagTable[PrimaryLanguageTagCount];

// The locale's default ANSI code page; 0 when it has none (or the id is unknown).
uint32_t GetLangCodePage(uint32_t langId);
// The character set of GetLangCodePage; when there is none, the character set of
// DefaultCodePage if fallBack is set, else 0.
int32_t GetLangCharset(uint32_t langId, bool fallBack);
// The language's name in the interface language (UTF-8); empty when the id is unknown.
std::string GetLocaleLangName(uint32_t langId);

// 0 when unknown. Exact tags are case-sensitive ("EN-US" is unknown); an unknown region
// falls back to the primary language's default sublanguage ("en-XX" gives 0x0409).
uint32_t LangTagToId(std::string_view tag);
// The first tag with exactly that id; else the id in decimal.
std::string LangIdToTag(uint32_t langId);

// The code page of a GDI character set; DefaultCodePage when the set is unknown.
uint32_t CharsetToCodePage(int32_t charset);
// The GDI character set of a code page; DefaultCharset when the page is unknown.
int32_t CodePageToCharset(uint32_t codePage);

// The Windows code page a character most likely comes from; defaultPage when no page
// claims it.
uint32_t CodePageForChar(char16_t c, uint32_t defaultPage);

struct TCodePageGuess {
    uint32_t CodePage = 0;
    int32_t Count = 0; // the characters that chose it
};
// The most used page other than 1252 among characters above 126 (lowest page on a tie);
// else 1252 when the text has any character, else defaultPage (count 0 in both cases).
TCodePageGuess GuessCodePage(std::u16string_view text, uint32_t defaultPage);

// One byte per character in the guessed page (defaultPage: DefaultCodePage).
std::string WideToAnsiGuessed(std::u16string_view text, uint32_t* codePage = nullptr);

// Converts run by run of characters that share a CodePageForChar value, one byte per
// character at the same positions. After each run its end (in characters) goes to runEnds
// and its page to codePages (0x80000000 for a run no page claims, converted with
// DefaultCodePage). Both lists are cleared first.
inline constexpr uint32_t NoCodePage = 0x80000000;
std::string WideToAnsiRuns(std::u16string_view text, std::vector<int32_t>& runEnds,
                           std::vector<uint32_t>& codePages);

// UTF-8 as the program writes it: a surrogate pair becomes one four-byte sequence; a lone
// surrogate is kept as its three-byte form. `out` needs room for 3 bytes per unit; the
// input length is given in bytes (two per unit). Returns the bytes written.
size_t WideToUtf8Buffer(const char16_t* units, size_t byteLength, char* out);
std::string WideToUtf8(std::u16string_view text);
// Reads up to a zero byte or the end. Four-byte sequences give a surrogate pair; pairs
// written as two three-byte sequences (older files) decode to the same pair. Malformed or
// overlong sequences give U+FFFD.
std::u16string Utf8ToWide(std::string_view bytes);

// The character of a Mac Roman byte.
char16_t MacRomanToWide(uint8_t byte);
// Translates Mac Roman bytes to code page 1252, `count` bytes from src to out; a character
// that 1252 lacks (such as the infinity sign) becomes '?'.
void MacRomanToAnsi(const unsigned char* src, unsigned char* out, size_t count);
std::string MacRomanToAnsi(std::string_view bytes);

// The advance of one character (A + B + C widths) in the font selected into a canvas; 0
// when it cannot be measured (no canvas, or no font selected).
int32_t GetWideCharWidth(const gdi::TCanvas* canvas, char16_t c);

} // namespace vel
