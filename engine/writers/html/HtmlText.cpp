#include "engine/writers/html/HtmlText.h"

#include "core/HtmlVocabulary.h"
#include "core/Languages.h"

#include <charconv>
#include <cstdlib>

namespace vel {

namespace {

// Code points the HTML parser reports as errors when they stand in a page.
bool IsUnwritable(char32_t c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    return (c & 0xFFFE) == 0xFFFE || (c >= 0xD800 && c <= 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Calls f with each code point; a surrogate without its partner comes as itself.
template <class F> void ForEachCodePoint(std::u16string_view text, F&& f) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        f(c);
    }
}

void AppendEscaped(std::string& out, char32_t c) {
    if (c == '\'') {
        out += "&#39;";
        return;
    }
    if (c <= 0xFFFF) {
        const std::string_view entity = HtmlEntity(static_cast<uint32_t>(c));
        if (!entity.empty()) {
            out += entity;
            return;
        }
    }
    if (IsUnwritable(c)) return;
    AppendUtf8(out, c);
}

} // namespace

std::string EncodeHtmlText(std::u16string_view text) {
    std::u16string spaced(text);
    for (size_t i = 0; i + 1 < spaced.size(); ++i)
        if (spaced[i] == u' ' && spaced[i + 1] == u' ') spaced[i] = u'\u00A0';
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    ForEachCodePoint(spaced, [&](char32_t c) { AppendEscaped(out, c); });
    return out;
}

std::string EncodeHtmlAttribute(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c) {
        // a no-break space stays a character: in an attribute it is no layout device
        if (c == 0xA0)
            AppendUtf8(out, c);
        else
            AppendEscaped(out, c);
    });
    return out;
}

std::string EncodeHtmlAttribute(std::string_view utf8) {
    return EncodeHtmlAttribute(Utf8ToWide(utf8));
}

std::string EncodeXmlText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    ForEachCodePoint(text, [&](char32_t c) {
        switch (c) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '"':
            out += "&quot;";
            return;
        case '\'':
            out += "&#39;";
            return;
        default:
            if (!IsUnwritable(c)) AppendUtf8(out, c);
        }
    });
    return out;
}

std::string EncodeXmlText(std::string_view utf8) {
    return EncodeXmlText(Utf8ToWide(utf8));
}

std::string HtmlNumber(double value, int decimals) {
    // to_chars ignores the C locale, which Qt sets from the user's environment: "." always
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::string HtmlPoints(int64_t twips) {
    // a tenth of a point is two twips
    const int64_t tenths = (std::abs(twips) + 1) / 2;
    return HtmlNumber((twips < 0 ? -tenths : tenths) / 10.0, 1) + "pt";
}

std::string CssFontName(std::string_view name) {
    std::string out = "'";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F ||
            std::string_view("\"'\\;{}<>").find(c) != std::string_view::npos)
            continue;
        out += c;
    }
    return out + "'";
}

std::string UrlForm(std::string_view utf8) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += '/';
        } else if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' ||
                   c == '`') {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string UrlForm(std::u16string_view address) {
    return UrlForm(WideToUtf8(address));
}

bool IsScriptAddress(std::u16string_view address) {
    // Browsers drop blanks and controls around an address and tabs and line ends inside it
    // before they read its scheme.
    std::string scheme;
    for (const char16_t c : address) {
        if (c <= 0x20 || c == 0x7F) continue;
        if (c == u':') return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
        if (c > 0x7F || scheme.size() > 16) return false;
        scheme += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return false;
}

} // namespace vel
