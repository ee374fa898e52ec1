#include "platform/text/CodePage.h"

#include "platform/text/Johab.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unordered_map>
#include <utility>

namespace vel {

namespace {

constexpr uint32_t kJohab = 1361;

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

std::string IcuName(uint32_t codePage) {
    switch (codePage) {
    case 932:
        return "windows-31j";
    case 936:
        return "windows-936-2000";
    case 949:
        return "windows-949-2000";
    case 950:
        return "windows-950-2000";
    case 500:
        return "ibm-500"; // EBCDIC
    case 855:
    case 866:
        return "ibm-" + std::to_string(codePage);
    case 20932:
        return "EUC-JP";
    case 50220:
        return "ISO-2022-JP";
    case 50225:
        return "ISO-2022-KR";
    case 50227:
        return "ISO-2022-CN";
    case 10000:
        return "macintosh";
    case 20127:
        return "US-ASCII";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + std::to_string(codePage);
    }
}

UConverter* OpenConverter(uint32_t codePage) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(IcuName(codePage).c_str(), &status);
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &status);
        if (U_FAILURE(status)) c = nullptr;
    }
    return c;
}

// Converters are made once per code page and kept; the program converts on one thread.
UConverter* Converter(uint32_t codePage) {
    static std::unordered_map<uint32_t, ConverterPtr> cache;
    auto it = cache.find(codePage);
    if (it != cache.end()) return it->second.get();
    UConverter* c = OpenConverter(codePage);
    if (c) {
        // Unmappable characters become '?' on the way out.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(c, "?", 1, &status);
    }
    return cache.emplace(codePage, ConverterPtr(c)).first->second.get();
}

UConverter* ConverterOr1252(uint32_t codePage) {
    UConverter* c = Converter(codePage);
    return c ? c : Converter(1252);
}

// Bytes that a single-byte page leaves undefined (0xD2 of 1253, 0xD9 of 1255, 0xA1 of 1257,
// ...) still occur in documents. They read as a private-use character of their own,
// U+F700 + byte, and write back as the same byte, so such text survives a round trip.
constexpr char16_t UndefinedByteBase = 0xF700;

bool IsUndefinedByteChar(char16_t c) {
    return c >= UndefinedByteBase + 0x80 && c <= UndefinedByteBase + 0xFF;
}

bool IsSingleByte(UConverter* c) {
    return ucnv_getMaxCharSize(c) == 1;
}

std::string FromUnicode(UConverter* c, std::u16string_view text) {
    if (text.empty()) return {};
    std::string out(text.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text.size(), '?');
    out.resize(n);
    return out;
}

// The lead bytes of a code page, as its converter reads them; none for a single-byte page.
struct TLeadBytes {
    std::array<bool, 256> Lead{};
    bool Any = false;
};

const TLeadBytes& LeadBytes(uint32_t codePage) {
    static std::unordered_map<uint32_t, TLeadBytes> cache;
    auto it = cache.find(codePage);
    if (it != cache.end()) return it->second;
    TLeadBytes leads;
    UConverter* c = codePage == kJohab ? nullptr : ConverterOr1252(codePage);
    if (codePage == kJohab) {
        for (size_t i = 0x80; i < leads.Lead.size(); ++i)
            leads.Lead[i] = IsJohabLeadByte(static_cast<unsigned char>(i));
        leads.Any = true;
    } else if (c && !IsSingleByte(c)) {
        UBool starters[256] = {};
        UErrorCode status = U_ZERO_ERROR;
        ucnv_getStarters(c, starters, &status);
        if (U_SUCCESS(status))
            for (size_t i = 0x80; i < leads.Lead.size(); ++i) {
                leads.Lead[i] = starters[i] != 0;
                leads.Any = leads.Any || leads.Lead[i];
            }
    }
    return cache.emplace(codePage, leads).first->second;
}

// The Macintosh Arabic, Hebrew and Thai pages, which the converters lack: the character of
// each byte from 0x80 on, as Apple's tables give them. Bytes the page leaves undefined, and
// a ligature that has no single character, read as U+F700 + byte; the Thai page's second
// and third forms of the tone marks read as the marks themselves.
constexpr std::array<char16_t, 128> MacArabic = {
    0x00C4, 0x00A0, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x06BA,
    0x00AB, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x2026, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00BB, 0x00F4, 0x00F6, 0x00F7, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x066A, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x060C, 0x002D, 0x002E, 0x002F,
    0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667, 0x0668, 0x0669, 0x003A, 0x061B,
    0x003C, 0x003D, 0x003E, 0x061F, 0x274A, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A, 0x064B,
    0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x067E, 0x0679, 0x0686, 0x06D5, 0x06A4,
    0x06AF, 0x0688, 0x0691, 0x007B, 0x007C, 0x007D, 0x0698, 0x06D2,
};
constexpr std::array<char16_t, 128> MacHebrew = {
    0x00C4, 0xFB1F, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x20AA, 0x0027, 0x0029, 0x0028, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0xF7C0, 0x201E, 0xF89B, 0xF89C, 0xF89D, 0xF89E, 0x05BC, 0xFB4B,
    0xFB35, 0x2026, 0x00A0, 0x05B8, 0x05B7, 0x05B5, 0x05B6, 0x05B4, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0xFB2A, 0xFB2B, 0x05BF, 0x05B0, 0x05B2, 0x05B1, 0x05BB, 0x05B9, 0x05C7, 0x05B3,
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB,
    0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
    0x05E8, 0x05E9, 0x05EA, 0x007D, 0x005D, 0x007B, 0x005B, 0x007C,
};
constexpr std::array<char16_t, 128> MacThai = {
    0x00AB, 0x00BB, 0x2026, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
    0x0E4C, 0x201C, 0x201D, 0x0E4D, 0xF790, 0x2022, 0x0E31, 0x0E47, 0x0E34, 0x0E35, 0x0E36, 0x0E37,
    0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x2018, 0x2019, 0xF79F, 0x00A0, 0x0E01, 0x0E02, 0x0E03,
    0x0E04, 0x0E05, 0x0E06, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
    0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18, 0x0E19, 0x0E1A, 0x0E1B,
    0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
    0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F, 0x0E30, 0x0E31, 0x0E32, 0x0E33,
    0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E38, 0x0E39, 0x0E3A, 0x2060, 0x200B, 0x2013, 0x2014, 0x0E3F,
    0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B,
    0x0E4C, 0x0E4D, 0x2122, 0x0E4F, 0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
    0x0E58, 0x0E59, 0x00AE, 0x00A9, 0xF7FC, 0xF7FD, 0xF7FE, 0xF7FF,
};

const std::array<char16_t, 128>* MacTable(uint32_t codePage) {
    switch (codePage) {
    case 10004:
        return &MacArabic;
    case 10005:
        return &MacHebrew;
    case 10021:
        return &MacThai;
    default:
        return nullptr;
    }
}

std::u16string MacToWide(const std::array<char16_t, 128>& table, std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        out[i] = b < 0x80 ? char16_t{b} : table[b - 0x80];
    }
    return out;
}

// Characters the page has more than one byte for are written as the ASCII byte or, among the
// others, the last one: the Thai tone marks' own places, not their raised forms.
std::string WideToMac(const std::array<char16_t, 128>& table, std::u16string_view text) {
    static std::unordered_map<const void*, std::unordered_map<char16_t, char>> reverse;
    auto& bytes = reverse[&table];
    if (bytes.empty())
        for (size_t b = 0; b < table.size(); ++b)
            if (table[b] >= 0x80) bytes[table[b]] = static_cast<char>(0x80 + b);
    std::string out(text.size(), '?');
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) {
            out[i] = static_cast<char>(text[i]);
        } else if (const auto it = bytes.find(text[i]); it != bytes.end()) {
            out[i] = it->second;
        }
    }
    return out;
}

} // namespace

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    return LeadBytes(codePage).Lead[byte];
}

bool IsDoubleByteCodePage(uint32_t codePage) {
    return LeadBytes(codePage).Any;
}

bool IsCodePageAvailable(uint32_t codePage) {
    return MacTable(codePage) || codePage == kJohab || Converter(codePage) != nullptr;
}

namespace {

// The Windows ANSI code pages (Thai, the East Asian double-byte pages, 1250 to 1258) keep
// ASCII as it is both ways: such text needs no converter.
bool KeepsAscii(uint32_t codePage) {
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
           codePage == 950 || (codePage >= 1250 && codePage <= 1258);
}

template <class Text> bool AllAscii(const Text& text) {
    return std::all_of(text.begin(), text.end(),
                       [](auto c) { return static_cast<uint32_t>(c) < 0x80; });
}

} // namespace

std::u16string AnsiToWide(uint32_t codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (KeepsAscii(codePage) && AllAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    if (const auto* table = MacTable(codePage)) return MacToWide(*table, bytes);
    if (codePage == kJohab) return JohabToWide(bytes);
    UConverter* c = ConverterOr1252(codePage);
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
    out.resize(n);
    if (IsSingleByte(c) && out.size() == bytes.size())
        for (size_t i = 0; i < out.size(); ++i) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b >= 0x80 && (out[i] == u'\uFFFD' || out[i] == u'\x1A'))
                out[i] = static_cast<char16_t>(UndefinedByteBase + b);
        }
    return out;
}

std::string WideToAnsi(uint32_t codePage, std::u16string_view text, bool* lossy) {
    if (lossy) *lossy = false;
    if (text.empty()) return {};
    if (KeepsAscii(codePage) && AllAscii(text)) return std::string(text.begin(), text.end());
    if (const auto* table = MacTable(codePage)) {
        std::string out = WideToMac(*table, text);
        if (lossy) *lossy = MacToWide(*table, out) != text;
        return out;
    }
    if (codePage == kJohab) return WideToJohab(text, lossy);
    UConverter* c = ConverterOr1252(codePage);
    std::string out;
    if (!IsSingleByte(c) || std::none_of(text.begin(), text.end(), IsUndefinedByteChar)) {
        out = FromUnicode(c, text);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !IsUndefinedByteChar(text[i])) continue;
            out += FromUnicode(c, text.substr(start, i - start));
            if (i == text.size()) break;
            // Only a byte that the page leaves undefined; elsewhere the character has none.
            char byte = static_cast<char>(text[i] - UndefinedByteBase);
            out +=
                AnsiToWide(codePage, std::string_view(&byte, 1)) == text.substr(i, 1) ? byte : '?';
            start = i + 1;
        }
    }
    if (lossy) {
        // A round trip that does not give the text back lost characters.
        *lossy = AnsiToWide(codePage, out) != text;
    }
    return out;
}

// ---- text that arrives in pieces ----

struct TCodePageDecoder::TState {
    ConverterPtr Converter; // double-byte pages only: it keeps a cut character between pieces
    std::string Cut;        // Johab: a lead byte whose trail byte comes with the next piece
};

TCodePageDecoder::TCodePageDecoder(uint32_t codePage)
    : codePage_(codePage), state_(std::make_unique<TState>()) {
    if (codePage != kJohab && !IsSingleByte(ConverterOr1252(codePage)))
        state_->Converter.reset(OpenConverter(codePage));
}

TCodePageDecoder::~TCodePageDecoder() = default;

std::u16string TCodePageDecoder::Decode(std::string_view bytes, bool last) {
    if (codePage_ == kJohab) {
        const std::string text = std::exchange(state_->Cut, {}) + std::string(bytes);
        size_t used = 0;
        std::u16string out = JohabToWide(text, last, &used);
        state_->Cut = text.substr(used);
        return out;
    }
    UConverter* c = state_->Converter.get();
    if (!c) return AnsiToWide(codePage_, bytes);
    // At most two units per byte, and the few a cut character kept from the previous piece.
    std::u16string out(bytes.size() * 2 + 8, u'\0');
    char16_t* target = out.data();
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(c, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                   nullptr, last, &status);
    if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

// ---- guessing the code page of 8-bit text ----

namespace {

// The detector's charsets and the code pages they are read and written with. A Western
// ISO text is the Windows page's subset; ISO-8859-8-I differs from ISO-8859-8 only in the
// order its text is shown in, and EUC-KR and GB18030 text of the common characters are
// the same bytes in the Windows pages 949 and 936.
struct TDetectedPage {
    const char* Name;
    uint32_t CodePage;
};
constexpr TDetectedPage DetectedPages[] = {
    {"ISO-8859-1", 1252},    {"windows-1252", 1252}, {"ISO-8859-2", 28592},  {"windows-1250", 1250},
    {"ISO-8859-5", 28595},   {"windows-1251", 1251}, {"KOI8-R", 20866},      {"ISO-8859-6", 28596},
    {"windows-1256", 1256},  {"ISO-8859-7", 28597},  {"windows-1253", 1253}, {"ISO-8859-8", 28598},
    {"ISO-8859-8-I", 28598}, {"windows-1255", 1255}, {"ISO-8859-9", 28599},  {"windows-1254", 1254},
    {"Shift_JIS", 932},      {"GB18030", 936},       {"Big5", 950},          {"EUC-KR", 949},
    {"EUC-JP", 20932},       {"ISO-2022-JP", 50220}, {"ISO-2022-KR", 50225}, {"ISO-2022-CN", 50227},
};

// The detector's confidence for a page it has no evidence against but little for: the
// double-byte recognisers give it to any text without bad sequences.
constexpr int32_t NoEvidenceConfidence = 10;

// The detector weighs the bytes above ASCII, and a few of them fit many pages about as well:
// a Western line with one or two accented letters scores for Cyrillic, Greek or Central
// European pages too. Below this many such bytes only a near-certain verdict counts.
constexpr int32_t EnoughHighBytes = 8;
constexpr int32_t CertainConfidence = 80;

// Pages whose letters are not Latin: text in them is mostly bytes above ASCII, while a
// Western text is mostly ASCII letters with a few accented ones.
bool IsNonLatinPage(uint32_t codePage) {
    switch (codePage) {
    case 1250:
    case 28592:
    case 1254:
    case 28599:
        return false;
    default:
        return true;
    }
}

uint32_t DetectedCodePage(const char* name) {
    for (const TDetectedPage& page : DetectedPages)
        if (std::string_view(name) == page.Name) return page.CodePage;
    return 0;
}

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

// The letters other than ASCII of the languages written in the Western and Central European
// pages, lower case: those the language uses often, and those it seldom uses.
struct TAlphabet {
    std::u16string_view Common;
    std::u16string_view Rare;
};
constexpr TAlphabet LatinAlphabets[] = {
    {u"áčéěířšúůýž", u"ďňóť"},   // Czech
    {u"áčéíňšťúýž", u"äďĺľóôŕ"}, // Slovak
    {u"ąćęłńóśźż", u""},         // Polish
    {u"áéíóöőúüű", u""},         // Hungarian
    {u"čćđšž", u""},             // Croatian, Slovene
    {u"ăâîșşțţ", u""},           // Romanian
    {u"àçéèê", u"âæëîïôœùûüÿ"},  // French
    {u"äöüß", u""},              // German
    {u"áéíñóú", u"ü"},           // Spanish
    {u"àèéìòù", u"íóú"},         // Italian
    {u"áâãàçéêíóôõú", u""},      // Portuguese
    {u"åæøäö", u"é"},            // Danish, Norwegian, Swedish
    {u"äöõü", u"šž"},            // Finnish, Estonian
    {u"áðéíóúýþæö", u""},        // Icelandic
    {u"", u"éèëïóöü"},           // Dutch
    {u"àçèéíòóú", u"ï"},         // Catalan
};

// How well the bytes above ASCII read as the letters of one language in a page: two for
// each of its common letters, one for each of its rare ones, for the language they suit best.
int32_t LanguageFit(uint32_t codePage, std::span<const uint8_t> text) {
    const std::u16string wide =
        AnsiToWide(codePage, {reinterpret_cast<const char*>(text.data()), text.size()});
    if (wide.size() != text.size()) return 0;
    std::array<int32_t, std::size(LatinAlphabets)> fits{};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80 || !u_isalpha(wide[i])) continue;
        const auto lower = static_cast<char16_t>(u_tolower(wide[i]));
        for (size_t a = 0; a < fits.size(); ++a) {
            if (LatinAlphabets[a].Common.find(lower) != std::u16string_view::npos)
                fits[a] += 2;
            else if (LatinAlphabets[a].Rare.find(lower) != std::u16string_view::npos)
                fits[a] += 1;
        }
    }
    return *std::max_element(fits.begin(), fits.end());
}

// Text the detector reads as Western or Central European but is not sure of (a short text
// has too few letters above ASCII for it): the page in which those bytes are the letters of
// one language the most, the detected one when no other does better.
uint32_t LatinPageByLetters(uint32_t detected, std::span<const uint8_t> text) {
    uint32_t best = detected;
    int32_t bestFit = LanguageFit(detected, text);
    for (uint32_t page : {1252u, 1250u, 28592u}) {
        if (page == detected || !IsCodePageAvailable(page)) continue;
        if (const int32_t fit = LanguageFit(page, text); fit > bestFit) {
            best = page;
            bestFit = fit;
        }
    }
    return best;
}

// What ICU's detector makes of the text, fallBack where it is not sure.
uint32_t DetectTextCodePage(std::span<const uint8_t> text, uint32_t fallBack) {
    if (text.empty()) return fallBack;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status)) return fallBack;
    // The detector weighs its first 8,000 bytes at most.
    const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), 65536));
    ucsdet_setText(detector.get(), reinterpret_cast<const char*>(text.data()), length, &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches) return fallBack;
    uint32_t best = 0;
    int32_t bestConfidence = 0, western = 0;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode error = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &error);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &error);
        if (U_FAILURE(error) || !name) continue;
        const uint32_t page = DetectedCodePage(name);
        if (page == 0 || !IsCodePageAvailable(page)) continue;
        if (page == 1252) western = std::max(western, confidence);
        if (best == 0 && confidence > NoEvidenceConfidence) {
            best = page;
            bestConfidence = confidence;
        }
    }
    if (best == 0) return fallBack;
    if (best == 1252) return 1252;
    // A tie with the Western reading is no reason to leave it.
    if (bestConfidence <= western) return fallBack;
    int32_t high = 0, asciiLetters = 0;
    for (uint8_t c : text.first(static_cast<size_t>(length))) {
        if (c >= 0x80)
            ++high;
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            ++asciiLetters;
    }
    if (high < EnoughHighBytes && bestConfidence < CertainConfidence) return fallBack;
    if (IsNonLatinPage(best) && high < asciiLetters) return fallBack;
    return best;
}

// ---- pages the detector does not know ----

// Bytes of text in an EBCDIC page: blanks, letters and digits, in their places there.
bool IsEbcdicWordByte(uint8_t c) {
    return c == 0x40 || (c >= 0x81 && c <= 0x89) || (c >= 0x91 && c <= 0x99) ||
           (c >= 0xA2 && c <= 0xA9) || (c >= 0xC1 && c <= 0xC9) || (c >= 0xD1 && c <= 0xD9) ||
           (c >= 0xE2 && c <= 0xE9) || (c >= 0xF0 && c <= 0xF9);
}

// How often the letters of the Cyrillic languages occur in text, per ten thousand letters:
// Russian's, and those of the letters only other languages use.
struct TLetterShare {
    char16_t Letter;
    int32_t Share;
};
constexpr TLetterShare CyrillicShares[] = {
    {u'о', 1100}, {u'е', 850}, {u'а', 800}, {u'и', 740}, {u'н', 670}, {u'т', 630}, {u'с', 550},
    {u'р', 470},  {u'в', 450}, {u'л', 440}, {u'к', 350}, {u'м', 320}, {u'д', 300}, {u'п', 280},
    {u'у', 260},  {u'я', 200}, {u'ы', 190}, {u'ь', 170}, {u'г', 170}, {u'з', 160}, {u'б', 160},
    {u'ч', 140},  {u'й', 120}, {u'х', 100}, {u'ж', 90},  {u'ш', 70},  {u'ю', 60},  {u'ц', 50},
    {u'щ', 40},   {u'э', 30},  {u'ф', 30},  {u'ё', 10},  {u'ъ', 4},   {u'і', 300}, {u'ї', 50},
    {u'є', 50},   {u'ў', 50},  {u'ј', 100}, {u'њ', 50},  {u'љ', 30},  {u'ћ', 30},  {u'ґ', 10},
    {u'ђ', 20},   {u'џ', 10},  {u'ѓ', 10},  {u'ќ', 10},  {u'ѕ', 10},
};

// How well the bytes above ASCII read as Cyrillic text in a page: the sum of the logarithms
// of their letters' shares, a character that is no letter, or a capital inside a word,
// counting as a very rare one.
double CyrillicFit(uint32_t codePage, std::span<const uint8_t> text) {
    const std::u16string wide =
        AnsiToWide(codePage, {reinterpret_cast<const char*>(text.data()), text.size()});
    if (wide.size() != text.size()) return -1e300;
    double fit = 0;
    bool lowerBefore = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = wide[i];
        const bool cyrillic = c >= 0x400 && c <= 0x4FF;
        if (text[i] >= 0x80) {
            int32_t share = 1;
            if (cyrillic && !(u_isupper(c) && lowerBefore)) {
                const auto lower = static_cast<char16_t>(u_tolower(c));
                for (const TLetterShare& s : CyrillicShares)
                    if (s.Letter == lower) share = s.Share;
            }
            fit += std::log(share);
        }
        lowerBefore = cyrillic && u_islower(c);
    }
    return fit;
}

// Text whose words are made of bytes above ASCII (as Cyrillic text is, and Western text is
// not): the page among the Cyrillic ones in which they read best as Cyrillic letters; 0 when
// the text is not such, or no page reads it better than the detected one.
uint32_t CyrillicPageByLetters(uint32_t detected, std::span<const uint8_t> text) {
    int32_t high = 0, inWords = 0, asciiLetters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) {
            asciiLetters += (text[i] | 0x20) >= 'a' && (text[i] | 0x20) <= 'z';
            continue;
        }
        ++high;
        inWords += (i > 0 && text[i - 1] >= 0x80) || (i + 1 < text.size() && text[i + 1] >= 0x80);
    }
    if (high < EnoughHighBytes || high < asciiLetters || inWords * 4 < high * 3) return 0;
    constexpr uint32_t pages[] = {1251, 20866, 28595, 866, 855, 10007, 21866};
    uint32_t best = 0;
    double bestFit = -1e300;
    for (const uint32_t page : pages) {
        if (!IsCodePageAvailable(page)) continue;
        const double fit = CyrillicFit(page, text);
        // the detected page wins a tie
        if (fit > bestFit || (fit == bestFit && page == detected)) {
            best = page;
            bestFit = fit;
        }
    }
    // letters that are mostly the common ones: Cyrillic text indeed
    return bestFit > high * std::log(100.0) ? best : 0;
}

// How many of the bytes above ASCII read as letters in a page.
int32_t HighLetters(uint32_t codePage, std::span<const uint8_t> text) {
    const std::u16string wide =
        AnsiToWide(codePage, {reinterpret_cast<const char*>(text.data()), text.size()});
    if (wide.size() != text.size()) return 0;
    int32_t letters = 0;
    for (size_t i = 0; i < text.size(); ++i)
        letters += text[i] >= 0x80 && u_isalpha(wide[i]);
    return letters;
}

// The Hangul syllables that Korean text uses most.
constexpr std::u16string_view CommonSyllables =
    u"이다의는에을하고가지한기서사로리도를자어대일으정수나인시전아들국있게적해부상보여주제조라"
    u"만와동성중과구치원마문경것위소면유그내세화장우없생되요분관안연말방했히오은운학사람우리";

// Korean text of the Johab code: its two-byte characters all valid there, and more of its
// syllables common ones than when it is read as the Windows Korean page.
bool LooksJohab(std::span<const uint8_t> text) {
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
    auto common = [](std::u16string_view wide) {
        int32_t n = 0;
        for (char16_t c : wide)
            n += c >= 0xAC00 && c <= 0xD7A3 && CommonSyllables.find(c) != std::u16string_view::npos;
        return n;
    };
    const std::u16string johab = JohabToWide(bytes, false);
    if (johab.find(u'\uFFFD') != std::u16string::npos) return false;
    const int32_t fit = common(johab);
    return fit >= 4 && fit > common(AnsiToWide(949, bytes));
}

} // namespace

bool IsEbcdicText(std::span<const uint8_t> text) {
    // Blanks are 0x40 there, and words are of bytes above ASCII: an ASCII text has few of
    // either.
    text = text.first(std::min<size_t>(text.size(), 65536));
    size_t blanks = 0, asciiBlanks = 0, words = 0;
    for (const uint8_t c : text) {
        blanks += c == 0x40;
        asciiBlanks += c == 0x20;
        words += IsEbcdicWordByte(c);
    }
    return text.size() >= 16 && blanks * 20 >= text.size() && blanks > asciiBlanks * 4 &&
           words * 4 >= text.size() * 3;
}

uint32_t EscapedTextCodePage(std::span<const uint8_t> text) {
    const std::string_view s(reinterpret_cast<const char*>(text.data()),
                             std::min<size_t>(text.size(), 65536));
    if (s.find("\x1B$)C") != std::string_view::npos) return 50225; // Korean
    if (s.find("\x1B$)A") != std::string_view::npos || s.find("\x1B$)G") != std::string_view::npos)
        return 50227; // Chinese
    for (const std::string_view japanese : {"\x1B$B", "\x1B$@", "\x1B(J", "\x1B(I"})
        if (s.find(japanese) != std::string_view::npos) return 50220;
    return 0;
}

uint32_t GuessTextCodePage(std::span<const uint8_t> text, uint32_t fallBack) {
    if (const uint32_t escaped = EscapedTextCodePage(text)) return escaped;
    const std::span<const uint8_t> sample = text.first(std::min<size_t>(text.size(), 65536));
    if (IsEbcdicText(sample)) return 500;
    if (LooksJohab(sample)) return kJohab;
    const uint32_t detected = DetectTextCodePage(text, fallBack);
    // The detector knows three of the Cyrillic pages, and takes the others for them or for
    // Latin ones; it is not asked about pages of other scripts it is sure of.
    constexpr uint32_t cyrillicOrLatin[] = {1251, 20866, 28595, 1252, 1250, 28592};
    if (detected == fallBack || std::find(std::begin(cyrillicOrLatin), std::end(cyrillicOrLatin),
                                          detected) != std::end(cyrillicOrLatin))
        if (const uint32_t cyrillic = CyrillicPageByLetters(detected, sample)) return cyrillic;
    // It also takes PC Cyrillic text for Greek or Hebrew, whose pages read part of that
    // text's letters as signs: a Cyrillic page is taken only where it reads more of the bytes
    // as letters (a Greek text is letters through and through in its own page).
    constexpr uint32_t otherScripts[] = {1253, 28597, 1255, 28598, 1256, 28596};
    if (std::find(std::begin(otherScripts), std::end(otherScripts), detected) !=
        std::end(otherScripts))
        if (const uint32_t cyrillic = CyrillicPageByLetters(detected, sample);
            cyrillic && HighLetters(cyrillic, sample) > HighLetters(detected, sample))
            return cyrillic;
    if (detected != 1252 && detected != 1250 && detected != 28592) return detected;
    return LatinPageByLetters(detected, sample);
}

} // namespace vel
