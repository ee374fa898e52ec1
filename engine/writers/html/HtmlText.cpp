/*
 * Turns document text, numbers, font names and addresses into the forms that HTML, XML, CSS and
 * URLs accept, and judges addresses. The text encoders share one path: UTF-16 is walked by code
 * point, characters with a meaning in markup are escaped, those a page may not hold are dropped,
 * and the rest goes out as UTF-8. Overloads for the other string type convert first and then call
 * the main form. The functions keep no state, so they can be called in any order.
 */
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
    // The mask catches the last two code points of every plane, such as U+FFFE and U+1FFFF.
    // Surrogates that reach this point have no partner and have no valid UTF-8 form.
    return (c & 0xFFFE) == 0xFFFE || (c >= 0xD800 && c <= 0xDFFF);
}

// Writes one to four bytes by the size of the code point: U+00E9 becomes C3 A9. It does not check
// for surrogates, so callers filter with IsUnwritable first.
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
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The index then skips the second half, which would otherwise be reported
            // again.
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
    // The entity lookup is made only up to U+FFFF, and it comes before the filter, so a character
    // with an entity is written as that.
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
    // HTML collapses runs of spaces, so each space followed by another becomes a no-break space.
    // The last of a run stays ordinary and a line can still break there: three spaces become two
    // no-break ones and a plain one.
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

// XML predefines only a handful of entities, so HTML's named ones can't be used here. Other
// characters go out as UTF-8, including the no-break space.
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
    // A number too long for the buffer gives an error and comes out as 0.
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
    // Zeros are cut only behind a decimal point, so 100 keeps its own: 12.50 becomes 12.5 and 3.00
    // becomes 3.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A small negative value rounded to nothing leaves a minus sign, which is removed here.
    if (text == "-0") text = "0";
    return text;
}

std::string HtmlPoints(int64_t twips) {
    // a tenth of a point is two twips
    const int64_t tenths = (std::abs(twips) + 1) / 2;
    return HtmlNumber((twips < 0 ? -tenths : tenths) / 10.0, 1) + "pt";
}

// Drops control characters and those that could end the quoted name or the declaration around it.
// Bytes from 0x80 up pass, so names in UTF-8 stay whole.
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

// Works byte by byte, so a character beyond ASCII becomes several escapes: U+00E9 gives %C3%A9. A
// percent sign is left as it is, so escapes already present are not encoded twice.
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
        // Skipping these everywhere means that a tab inside "java script:" does not hide the
        // scheme from the comparison.
        if (c <= 0x20 || c == 0x7F) continue;
        if (c == u':') return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
        // None of the three schemes has other than ASCII letters or is near this length, so the
        // scan can stop early.
        if (c > 0x7F || scheme.size() > 16) return false;
        scheme += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return false;
}

namespace {

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// host [":" port], the host a name or a bracketed IPv6 literal.
bool IsUrlHostAndPort(std::string_view authority) {
    // Everything up to the last @ is user information and is skipped without a check.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        // At least two characters must stand between the brackets, as in the shortest literal,
        // "::".
        if (close == std::string_view::npos || close < 3) return false;
        const std::string_view literal = authority.substr(1, close - 1);
        if (literal.find(':') == std::string_view::npos) return false;
        for (const char c : literal)
            if (!IsHexDigit(c) && c != ':' && c != '.') return false;
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        // The port begins at the first colon; a second one lands in the port and fails its digit
        // test.
        const size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (host.empty()) return false;
        for (const char c : host)
            if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) &&
                std::string_view("-._~%!$&'()*+,;=").find(c) == std::string_view::npos)
                return false;
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    // At most five digits keep the conversion below within range. An empty port, as in "host:", is
    // accepted.
    if (port.size() > 5) return false;
    for (const char c : port)
        if (!IsAsciiDigit(c)) return false;
    return port.empty() || std::stoi(std::string(port)) <= 65535;
}

} // namespace

// Checks the scheme, the escapes and the fragment for every address, then the authority if two
// slashes follow, and last the rules of particular schemes.
bool IsWellFormedUrl(std::string_view url) {
    size_t colon = 0;
    while (colon < url.size() && url[colon] != ':') {
        const char c = url[colon];
        if (!(IsAsciiAlpha(c) ||
              (colon > 0 && (IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'))))
            return false;
        ++colon;
    }
    if (colon == 0 || colon == url.size()) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // Every percent sign needs two hex digits after it, so "%4" at the end fails.
    for (size_t i = 0; i < url.size(); ++i)
        if (url[i] == '%' &&
            (i + 2 >= url.size() || !IsHexDigit(url[i + 1]) || !IsHexDigit(url[i + 2])))
            return false;
    const size_t hash = url.find('#');
    if (hash != std::string_view::npos && url.find('#', hash + 1) != std::string_view::npos)
        return false;
    std::string_view rest = url.substr(colon + 1);
    std::string_view authority;
    const bool hierarchical = rest.substr(0, 2) == "//";
    if (hierarchical) {
        rest.remove_prefix(2);
        const size_t end = rest.find_first_of("/?#");
        authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (!authority.empty() && !IsUrlHostAndPort(authority)) return false;
    }
    // brackets belong to an IPv6 host only
    if (rest.find_first_of("[]") != std::string_view::npos) return false;
    if (scheme == "http" || scheme == "https" || scheme == "ftp")
        return hierarchical && !authority.empty();
    if (scheme == "mailto") {
        // The address ends before a query or fragment, so an @ in a subject line does not count.
        // It needs text on both sides of its first @.
        const std::string_view address = rest.substr(0, rest.find_first_of("?#"));
        const size_t at = address.find('@');
        return at != std::string_view::npos && at > 0 && at + 1 < address.size();
    }
    // Other schemes have no rules of their own and pass once the general checks hold.
    return true;
}

} // namespace vel
