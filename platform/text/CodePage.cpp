#include "platform/text/CodePage.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unordered_map>

namespace vel {

namespace {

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
    case 1361:
        return "ibm-1363"; // Johab is not in ICU's data; Korean MBCS is the closest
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
    UConverter* c = ConverterOr1252(codePage);
    if (c && !IsSingleByte(c)) {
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

} // namespace

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    return LeadBytes(codePage).Lead[byte];
}

bool IsDoubleByteCodePage(uint32_t codePage) {
    return LeadBytes(codePage).Any;
}

bool IsCodePageAvailable(uint32_t codePage) {
    return Converter(codePage) != nullptr;
}

std::u16string AnsiToWide(uint32_t codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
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
};

TCodePageDecoder::TCodePageDecoder(uint32_t codePage)
    : codePage_(codePage), state_(std::make_unique<TState>()) {
    if (!IsSingleByte(ConverterOr1252(codePage))) state_->Converter.reset(OpenConverter(codePage));
}

TCodePageDecoder::~TCodePageDecoder() = default;

std::u16string TCodePageDecoder::Decode(std::string_view bytes, bool last) {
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

} // namespace

uint32_t GuessTextCodePage(std::span<const uint8_t> text, uint32_t fallBack) {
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

} // namespace vel
