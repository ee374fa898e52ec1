#include "core/Xml.h"

#include "core/Languages.h"
#include "platform/system/Files.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vel {

std::vector<std::string> XmlAttributeNames;
std::vector<std::u16string> XmlAttributeValues;

uint8_t XmlTrimUnlessPreserved = 0;
uint8_t XmlOdfWhitespace = 0;
uint8_t XmlTextNodes = 0;
uint8_t XmlLineBreaks = 0;

void ClearXmlAttributes() {
    XmlAttributeNames.clear();
    XmlAttributeValues.clear();
}

TXML* XmlEmptyNode() {
    static TXML* empty = [] {
        auto* node = new TXML();
        node->Companion = node;
        return node;
    }();
    return empty;
}

namespace {

// Hostile files may nest elements without end; deeper elements are skipped whole so the
// parser's recursion stays far inside any thread's stack.
constexpr int32_t MaxXmlDepth = 1024;

bool IsXmlSpace(uint8_t c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool IsContinuation(const uint8_t* p, const uint8_t* end) {
    return p < end && (*p & 0xC0) == 0x80;
}

// p is at a byte of 0x80 or above. A byte that does not start a whole sequence is dropped
// alone, so a stray byte never swallows the markup after it. Three-byte forms of
// surrogates are taken as they are: older writers encoded each half of a pair that way.
const uint8_t* DecodeUtf8Sequence(const uint8_t* p, const uint8_t* end, std::u16string& out) {
    const uint8_t b0 = p[0];
    if (b0 >= 0xC2 && b0 < 0xE0 && IsContinuation(p + 1, end)) {
        out += static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
        return p + 2;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && IsContinuation(p + 1, end) && IsContinuation(p + 2, end)) {
        const uint32_t code = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (code < 0x800) return p + 1; // overlong
        out += static_cast<char16_t>(code);
        return p + 3;
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && IsContinuation(p + 1, end) && IsContinuation(p + 2, end) &&
        IsContinuation(p + 3, end)) {
        const uint32_t code =
            ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (code < 0x10000 || code > 0x10FFFF) return p + 1;
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        return p + 4;
    }
    return p + 1;
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    std::u16string scratch;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const size_t before = scratch.size();
        p = DecodeUtf8Sequence(p, end, scratch);
        if (scratch.size() == before) return false;
    }
    return true;
}

void AppendCodePoint(uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Digits of a numeric reference; 0x80000000 when the text is not a number (empty, a
// foreign character, or too large to matter).
uint32_t ParseReferenceNumber(std::string_view digits, uint32_t base) {
    if (digits.empty()) return 0x80000000u;
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return 0x80000000u;
        }
        value = value * base + digit;
        if (value > 0x10FFFF) return 0x80000000u;
    }
    return value;
}

void AppendReference(std::string_view name, std::u16string& out) {
    if (name == "lt") {
        out += u'<';
    } else if (name == "gt") {
        out += u'>';
    } else if (name == "amp") {
        out += u'&';
    } else if (name == "apos") {
        out += u'\'';
    } else if (name == "quot") {
        out += u'"';
    } else if (name.size() > 1 && name[0] == '#') {
        // Only a lower-case x introduces a hexadecimal reference.
        const uint32_t code = name[1] == 'x' ? ParseReferenceNumber(name.substr(2), 16)
                                             : ParseReferenceNumber(name.substr(1), 10);
        // Control characters (tab and line breaks included) are never taken from references.
        if (code < 32 || code == 0x80000000u) return;
        if (code < 0x10000) {
            out += static_cast<char16_t>(code);
        } else {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
}

void TrimSpaces(std::u16string& text) {
    size_t first = 0;
    while (first < text.size() && text[first] == u' ')
        ++first;
    size_t last = text.size();
    while (last > first && text[last - 1] == u' ')
        --last;
    if (first == 0 && last == text.size()) return;
    text = text.substr(first, last - first);
}

bool KeepsOdfSpaces(std::string_view tag) {
    return tag == "text:p" || tag == "text:h" || tag == "text:a" || tag == "text:span" ||
           tag == "number:text" || tag == "text:bookmark" || tag.starts_with("text:bookmark-e") ||
           tag.starts_with("text:bookmark-s") ||
           (tag.size() >= 14 && tag.starts_with("text:ref-poin"));
}

// How the writer spells a hyphen that follows another inside a private comment.
constexpr std::string_view CommentHyphen = "&#45;";

// Private comments hold their text as UTF-8; files of older writers held the ANSI bytes.
std::u16string CommentTextToWide(std::string_view bytes) {
    std::string text(bytes);
    for (size_t at = text.find(CommentHyphen); at != std::string::npos;
         at = text.find(CommentHyphen, at + 1))
        text.replace(at, CommentHyphen.size(), "-");
    if (IsValidUtf8(text)) return DecodeXmlUtf8(text);
    return AnsiToWide(DefaultCodePage, text);
}

class TXmlParser {
public:
    // The buffer ends with four zero bytes, so every look-ahead stops at a zero without
    // bound checks; a zero byte inside the data ends the text the same way.
    explicit TXmlParser(std::string& buffer)
        : P(reinterpret_cast<const uint8_t*>(buffer.data())),
          End(reinterpret_cast<const uint8_t*>(buffer.data()) + buffer.size()) {}

    std::unique_ptr<TXML> ParseElement(TXML* parent, int32_t depth);

private:
    void DecodeText(uint8_t stop, std::u16string& out);
    void SkipMarkup();
    void SkipElementBody();
    void ReadContent(TXML* node, int32_t depth);

    const uint8_t* P;
    const uint8_t* End;
};

void TXmlParser::DecodeText(uint8_t stop, std::u16string& out) {
    for (;;) {
        const uint8_t c = *P;
        if (c == 0 || c == stop) return;
        if (c >= 0x80) {
            P = DecodeUtf8Sequence(P, End, out);
        } else if (c == '&') {
            const uint8_t* name = ++P;
            while (*P != 0 && *P != ';')
                ++P;
            AppendReference(std::string_view(reinterpret_cast<const char*>(name),
                                             static_cast<size_t>(P - name)),
                            out);
            if (*P == ';') ++P;
        } else if (c < 32) {
            // Line breaks inside text vanish; they do not become spaces.
            if (c == 9) out += u'\t';
            ++P;
        } else {
            const uint8_t* run = P;
            while (*P >= 32 && *P < 0x80 && *P != '&' && *P != stop)
                ++P;
            out.append(run, P);
        }
    }
}

// P is just after "<" of a declaration, processing instruction or stray end tag: skip to
// the matching ">", counting nested brackets so that an internal subset goes whole.
void TXmlParser::SkipMarkup() {
    int32_t depth = 1;
    for (; *P != 0; ++P) {
        if (*P == '<') {
            ++depth;
        } else if (*P == '>' && --depth == 0) {
            ++P;
            return;
        }
    }
}

// P is inside the start tag of an element too deep to keep: skip the element whole.
void TXmlParser::SkipElementBody() {
    int32_t open = 0;
    bool endTag = false;
    for (;;) {
        while (*P != 0 && *P != '>')
            ++P;
        if (*P == 0) return;
        if (endTag) {
            --open;
        } else if (P[-1] != '/') {
            ++open;
        }
        ++P;
        if (open <= 0) return;
        for (;;) {
            while (*P != 0 && *P != '<')
                ++P;
            if (*P == 0) return;
            if (P[1] != '!' && P[1] != '?') break;
            ++P;
            SkipMarkup();
        }
        endTag = P[1] == '/';
        ++P;
    }
}

std::unique_ptr<TXML> TXmlParser::ParseElement(TXML* parent, int32_t depth) {
    for (;;) {
        while (*P != 0 && *P != '<')
            ++P;
        if (*P == 0) return nullptr;
        const uint8_t* name = ++P;
        while (*P != 0 && !IsXmlSpace(*P) && *P != '/' && *P != '>')
            ++P;
        const std::string_view tag(reinterpret_cast<const char*>(name),
                                   static_cast<size_t>(P - name));
        if (!tag.empty() && tag[0] != '!' && tag[0] != '?') {
            if (depth >= MaxXmlDepth) {
                SkipElementBody();
                return nullptr;
            }
            auto node = std::make_unique<TXML>(std::string(tag));
            node->Preserve = parent ? parent->Preserve : 0;
            ReadContent(node.get(), depth);
            return node;
        }
        if (tag.starts_with("!--")) {
            const uint8_t* body = name + 3;
            const uint8_t* q = body;
            while (*q != 0 && !(q[0] == '-' && q[1] == '-' && q[2] == '>'))
                ++q;
            const std::string_view text(reinterpret_cast<const char*>(body),
                                        static_cast<size_t>(q - body));
            P = *q != 0 ? q + 3 : q;
            // The program's own data rides in comments "<!-- vlm:name=value -->".
            if (tag == "!--" && parent != nullptr && text.size() >= 5 &&
                text.substr(1, 4) == "vlm:") {
                const std::string_view inner = text.substr(1, text.size() - 2);
                const size_t equals = inner.find('=');
                if (equals != std::string_view::npos) {
                    TXML* node = parent->AddChild(inner.substr(0, equals));
                    node->Text = CommentTextToWide(inner.substr(equals + 1));
                    node->Comment = 1;
                }
            }
        } else {
            P = name;
            SkipMarkup();
        }
        if (parent != nullptr) return nullptr;
    }
}

void TXmlParser::ReadContent(TXML* node, int32_t depth) {
    // Attributes.
    for (;;) {
        while (IsXmlSpace(*P))
            ++P;
        if (*P == '/') {
            while (*P != 0 && *P != '>')
                ++P;
            if (*P != 0) ++P;
            return;
        }
        if (*P == '>') {
            ++P;
            break;
        }
        if (*P == 0) break;
        const uint8_t* start = P;
        while (*P != 0 && !IsXmlSpace(*P) && *P != '/' && *P != '=' && *P != '>')
            ++P;
        const std::string_view name(reinterpret_cast<const char*>(start),
                                    static_cast<size_t>(P - start));
        while (IsXmlSpace(*P) || *P == '=')
            ++P;
        if (*P != '"' && *P != '\'') continue; // a name without a value adds nothing
        const uint8_t quote = *P++;
        std::u16string value;
        DecodeText(quote, value);
        if (*P == quote) ++P;
        if (name.empty()) continue;
        if (!XmlOdfWhitespace && name == "xml:space") node->Preserve = value != u"default";
        node->AddAttributeW(name, value);
    }

    // Content.
    const bool trim = XmlOdfWhitespace ? !KeepsOdfSpaces(node->Tag)
                                       : XmlTrimUnlessPreserved && node->Preserve == 0;
    while (*P != 0) {
        if (*P == '<') {
            if (P[1] == '/') {
                // The end tag's name is not compared with the start tag's.
                while (*P != 0 && *P != '>')
                    ++P;
                if (*P != 0) ++P;
                return;
            }
            if (auto child = ParseElement(node, depth + 1))
                node->Children.push_back(std::move(child));
            continue;
        }
        std::u16string& text = XmlTextNodes ? node->AddChild(XmlTextNodeTag)->Text : node->Text;
        DecodeText('<', text);
        if (trim) TrimSpaces(text);
    }
}

void WriteXmlNode(const TXML* node, bool markOuterSpaces, std::string& out) {
    if (XmlLineBreaks) out += "\r\n";
    if (node->Comment) {
        out += "<!-- ";
        out += node->Tag;
        out += '=';
        // "--" may not stand inside a comment: strict readers refuse the whole file. The
        // second hyphen of a pair goes as "&#45;", which our reader turns back.
        char16_t previous = 0;
        for (char16_t c : node->Text) {
            if (c == u'-' && previous == u'-') {
                out += CommentHyphen;
            } else if (c >= 32 || c == 9) {
                AppendCodePoint(c, out);
            }
            previous = c;
        }
        out += " -->";
        return;
    }
    out += '<';
    out += node->Tag;
    const auto attributes =
        static_cast<int32_t>(std::min(XmlAttributeNames.size(), XmlAttributeValues.size()));
    if (node->FirstAttribute >= 0) {
        for (int32_t i = node->FirstAttribute; i <= node->LastAttribute && i < attributes; ++i) {
            out += ' ';
            out += XmlAttributeNames[i];
            out += "=\"";
            EscapeXmlText(XmlAttributeValues[i], true, out);
            out += '"';
        }
    }
    const std::u16string& text = node->Text;
    if (markOuterSpaces && !text.empty() && (text.front() == u' ' || text.back() == u' '))
        out += " xml:space=\"preserve\"";
    if (text.empty() && node->Children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    EscapeXmlText(text, false, out);
    for (const auto& child : node->Children)
        WriteXmlNode(child.get(), markOuterSpaces, out);
    if (XmlLineBreaks && !node->Children.empty()) out += "\r\n";
    out += "</";
    out += node->Tag;
    out += '>';
}

} // namespace

std::u16string DecodeXmlUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            out += static_cast<char16_t>(*p++);
        } else {
            p = DecodeUtf8Sequence(p, end, out);
        }
    }
    return out;
}

void EscapeXmlText(std::u16string_view text, bool attribute, std::string& out) {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'"':
                out += attribute ? "&quot;" : "\"";
                break;
            case u'\'':
                out += attribute ? "&apos;" : "'";
                break;
            default:
                // XML 1.0 allows no control characters but tab, LF and CR, not even as
                // references: the others are left out.
                if (c >= 32 || c == 9 || c == 10 || c == 13) out += static_cast<char>(c);
            }
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            AppendCodePoint(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendCodePoint(0xFFFD, out); // a lone surrogate has no UTF-8 form
        } else if (c != 0xFFFE && c != 0xFFFF) {
            AppendCodePoint(c, out);
        }
    }
}

TXML* TXML::FindChild(std::string_view tag) const {
    for (const auto& child : Children) {
        if (child->Tag == tag) return child.get();
    }
    return XmlEmptyNode();
}

TXML* TXML::FindChildByAttribute(std::string_view tag, std::string_view attribute,
                                 std::u16string_view value) const {
    for (const auto& child : Children) {
        if (child->Tag != tag || child->FirstAttribute < 0) continue;
        const auto count =
            static_cast<int32_t>(std::min(XmlAttributeNames.size(), XmlAttributeValues.size()));
        for (int32_t i = child->FirstAttribute; i <= child->LastAttribute && i < count; ++i) {
            if (XmlAttributeNames[i] == attribute && XmlAttributeValues[i] == value)
                return child.get();
        }
    }
    return XmlEmptyNode();
}

bool TXML::GetAttribute(std::string_view name, std::u16string& value) const {
    if (FirstAttribute < 0) return false;
    const auto count =
        static_cast<int32_t>(std::min(XmlAttributeNames.size(), XmlAttributeValues.size()));
    for (int32_t i = FirstAttribute; i <= LastAttribute && i < count; ++i) {
        if (XmlAttributeNames[i] == name) {
            value = XmlAttributeValues[i];
            return true;
        }
    }
    return false;
}

bool TXML::GetWmlAttributeW(std::string_view name, std::u16string& value) const {
    value.clear();
    return GetAttribute("w:" + std::string(name), value);
}

bool TXML::GetWmlAttribute(std::string_view name, std::string& value) const {
    std::u16string wide;
    const bool found = GetWmlAttributeW(name, wide);
    value = found ? WideToAnsi(DefaultCodePage, wide) : std::string();
    return found;
}

TXML* TXML::AddChild(std::string_view tag) {
    // The shared empty node never grows: writes on a failed lookup go nowhere.
    if (this == XmlEmptyNode()) return this;
    Children.push_back(std::make_unique<TXML>(std::string(tag)));
    return Children.back().get();
}

TXML* TXML::AddWmlChild(std::string_view name) {
    return AddChild("w:" + std::string(name));
}

void TXML::AddAttributeW(std::string_view name, std::u16string_view value) {
    if (this == XmlEmptyNode()) return;
    const auto index = static_cast<int32_t>(XmlAttributeNames.size());
    LastAttribute = index;
    if (FirstAttribute < 0) FirstAttribute = index;
    XmlAttributeNames.emplace_back(name);
    XmlAttributeValues.emplace_back(value);
}

void TXML::AddAttribute(std::string_view name, std::string_view ansiValue) {
    AddAttributeW(name, AnsiToWide(DefaultCodePage, ansiValue));
}

void TXML::AddWmlAttribute(std::string_view name, std::string_view ansiValue) {
    AddAttribute("w:" + std::string(name), ansiValue);
}

TXML* ParseXmlDocument(std::string bytes) {
    bytes.append(4, '\0');
    TXmlParser parser(bytes);
    std::unique_ptr<TXML> root = parser.ParseElement(nullptr, 0);
    return root ? root.release() : XmlEmptyNode();
}

TXML* LoadXmlFile(const std::string& fileName, std::vector<TXML*>* roots) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) return XmlEmptyNode();
    TXML* root = ParseXmlDocument(ReadWholeFile(fileName));
    if (root == XmlEmptyNode()) return root;
    root->FileName = fileName;
    if (roots != nullptr) roots->push_back(root);
    return root;
}

std::string WriteXmlDocument(const TXML* root, std::string_view header) {
    std::string out(header);
    WriteXmlNode(root, root->Preserve != 0, out);
    return out;
}

void SaveXmlFile(const TXML* root, std::string_view header) {
    const std::filesystem::path folder = std::filesystem::path(root->FileName).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    WriteFileAtomic(root->FileName, WriteXmlDocument(root, header));
}

void FreeXmlTree(TXML* node) {
    if (node == nullptr || node == XmlEmptyNode()) return;
    delete node;
}

} // namespace vel
