#pragma once
// The text forms of the HTML writer: text and attribute values escaped for HTML, lengths in
// points, CSS font names and link addresses. Everything the document or a file supplies
// passes through one of these before it reaches the page, so that no text can end an
// attribute, an element or a style declaration early.

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

// Text of the document as HTML in UTF-8: in a run of spaces all but the last become
// no-break spaces; the characters of the entity table become their entities, the
// apostrophe "&#39;"; characters an HTML page cannot carry (controls, lone surrogates,
// non-characters) are dropped.
std::string EncodeHtmlText(std::u16string_view text);
// An attribute value (to go between double quotes): the same escaping without the space
// rule.
std::string EncodeHtmlAttribute(std::u16string_view text);
std::string EncodeHtmlAttribute(std::string_view utf8);

// Text or an attribute value for an XML page (XHTML, package files): every character as
// UTF-8 with only the five XML escapes, so a parser that reads no DTD takes the page; the
// characters HTML pages cannot carry are dropped here too.
std::string EncodeXmlText(std::u16string_view text);
std::string EncodeXmlText(std::string_view utf8);

// Twips as points rounded to tenths (halves away from zero), with ".": 240 -> "12pt",
// 10 -> "0.5pt". Wide enough for the difference of any two lengths of the model.
std::string HtmlPoints(int64_t twips);
// A number with "." and at most `decimals` decimals, trailing zeros dropped: 1.5, 12, 33.33.
std::string HtmlNumber(double value, int decimals = 2);

// A font name as a CSS string: in single quotes, without the characters that could end the
// string, the declaration or the element (quotes, backslash, ";", braces, "<", ">",
// controls).
std::string CssFontName(std::string_view name);

// The URL form of an address: backslashes as "/", then UTF-8, with spaces, controls,
// quotes, "<", ">", "`" and every byte above 127 percent-encoded.
std::string UrlForm(std::u16string_view address);
std::string UrlForm(std::string_view utf8);
// The address names a scheme that runs code when followed (javascript:, vbscript:, data:),
// however it is spelt: case, and blanks or controls around and inside the scheme, do not
// matter.
bool IsScriptAddress(std::u16string_view address);
// The address (as UrlForm writes it) parses as a URL: a scheme, escapes of two hexadecimal
// digits, one fragment at most; http, https and ftp with a host (a bracketed IPv6 literal
// closed, a port of digits); mailto with an address that has both sides of its "@".
bool IsWellFormedUrl(std::string_view url);

} // namespace vel
