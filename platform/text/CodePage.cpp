#include "platform/text/CodePage.h"

#include <memory>
#include <mutex>
#include <string>
#include <unicode/ucnv.h>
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

// Converters are made once per code page and kept; the program converts on one thread.
UConverter* Converter(uint32_t codePage) {
    static std::unordered_map<uint32_t, ConverterPtr> cache;
    auto it = cache.find(codePage);
    if (it != cache.end()) return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(IcuName(codePage).c_str(), &status);
    if (U_FAILURE(status) || !c) {
        status = U_ZERO_ERROR;
        c = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &status);
        if (U_FAILURE(status)) c = nullptr;
    }
    if (c) {
        // Unmappable characters become '?' on the way out.
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(c, "?", 1, &status);
    }
    return cache.emplace(codePage, ConverterPtr(c)).first->second.get();
}

UConverter* ConverterOr1252(uint32_t codePage) {
    UConverter* c = Converter(codePage);
    return c ? c : Converter(1252);
}

} // namespace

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
    return out;
}

std::string WideToAnsi(uint32_t codePage, std::u16string_view text, bool* lossy) {
    if (lossy) *lossy = false;
    if (text.empty()) return {};
    UConverter* c = ConverterOr1252(codePage);
    std::string out(text.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text.size(), '?');
    out.resize(n);
    if (lossy) {
        // A round trip that does not give the text back lost characters.
        *lossy = AnsiToWide(codePage, out) != text;
    }
    return out;
}

} // namespace vel
