// Reading XML text into a tree in one forward pass. Tags and attribute values are not
// copied: they point into the bytes the tree keeps. Only element text is decoded as it is
// read, because it is what every reader wants at once.

#include "core/Languages.h"
#include "core/Xml.h"
#include "core/XmlStore.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#define VEL_XML_SSE2 1
#include <emmintrin.h>
#endif

namespace vel {

namespace {

// Hostile files may nest elements without end; deeper elements are skipped whole so the
// parser's recursion stays far inside any thread's stack.
constexpr int32_t MaxXmlDepth = 1024;

bool IsXmlSpace(uint8_t c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Bytes that end a tag name, and those that end an attribute name. Zero ends both: the
// text always ends with one.
constexpr std::array<bool, 256> StopTable(std::string_view stops) {
    std::array<bool, 256> table{};
    table[0] = table[9] = table[10] = table[13] = table[32] = true;
    for (char c : stops)
        table[static_cast<uint8_t>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> EndsTag = StopTable("/>");
// A quote ends a name too: stray text from a value cut short by an unescaped quote must not
// take the next quote for the start of a value that runs on over the markup after it.
constexpr std::array<bool, 256> EndsAttributeName = StopTable("/=>\"'");

const uint8_t* Find(const uint8_t* from, const uint8_t* limit, uint8_t c) {
    const void* at = std::memchr(from, c, static_cast<size_t>(limit - from));
    return at != nullptr ? static_cast<const uint8_t*>(at) : limit;
}

// The next c in the text, or the zero byte that ends it. Most distances in markup are a
// few bytes: a plain loop finds them sooner than a library call, which takes over after.
const uint8_t* FindInText(const uint8_t* p, const uint8_t* limit, uint8_t c) {
    for (int i = 0; i < 24; ++i, ++p) {
        if (*p == c || *p == 0) return p;
    }
    return Find(p, limit, c);
}

// Bytes that end a run of plain text: "<", "&" and the zero byte.
constexpr std::array<bool, 256> EndsText = [] {
    std::array<bool, 256> table{};
    table[0] = table['<'] = table['&'] = true;
    return table;
}();

bool IsContinuation(const uint8_t* p, const uint8_t* end) {
    return p < end && (*p & 0xC0) == 0x80;
}

// p is at a byte of 0x80 or above; writes 0, 1 or 2 units at w. A byte that does not start
// a whole sequence is dropped alone, so a stray byte never swallows the markup after it.
// Three-byte forms of surrogates are taken as they are: older writers encoded each half
// of a pair that way.
const uint8_t* DecodeUtf8Sequence(const uint8_t* p, const uint8_t* end, char16_t*& w) {
    const uint8_t b0 = p[0];
    if (b0 >= 0xC2 && b0 < 0xE0 && IsContinuation(p + 1, end)) {
        *w++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
        return p + 2;
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && IsContinuation(p + 1, end) && IsContinuation(p + 2, end)) {
        const uint32_t code = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (code < 0x800) return p + 1; // overlong
        *w++ = static_cast<char16_t>(code);
        return p + 3;
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && IsContinuation(p + 1, end) && IsContinuation(p + 2, end) &&
        IsContinuation(p + 3, end)) {
        const uint32_t code =
            ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (code < 0x10000 || code > 0x10FFFF) return p + 1;
        *w++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        *w++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        return p + 4;
    }
    return p + 1;
}

// Text without references: UTF-8 to UTF-16; line breaks and other control characters
// vanish (they do not become spaces), tabs stay. UTF-8 never takes more UTF-16 units than
// it has bytes, so the output is sized once and cut to what was written.
void AppendPlainText(const uint8_t* p, const uint8_t* end, std::u16string& out) {
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(end - p));
    char16_t* w = out.data() + start;
    while (p < end) {
#ifdef VEL_XML_SSE2
        // Sixteen printable ASCII bytes at a time become sixteen units.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed compare: bytes of 0x80 and above count as below 32.
            const __m128i control = _mm_cmplt_epi8(bytes, _mm_set1_epi8(32));
            if (_mm_movemask_epi8(control) != 0) break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(bytes, zero));
            p += 16;
            w += 16;
        }
        if (p >= end) break;
#endif
        const uint8_t c = *p;
        if (c >= 32 && c < 0x80) {
            *w++ = c;
            ++p;
        } else if (c < 0x80) {
            if (c == 9) *w++ = u'\t';
            ++p;
        } else {
            p = DecodeUtf8Sequence(p, end, w);
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

// The end of a run of plain text: the first "<", "&" or zero byte from p. The text ends
// with at least four zero bytes, so whole blocks are read only where they lie inside it.
const uint8_t* EndOfPlainText(const uint8_t* p, const uint8_t* blocksEnd) {
#ifdef VEL_XML_SSE2
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    while (blocksEnd - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, amp)),
                         _mm_cmpeq_epi8(bytes, zero));
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (!EndsText[*p])
        ++p;
    (void)blocksEnd;
    return p;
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

void AppendReference(const uint8_t* from, const uint8_t* to, std::u16string& out) {
    const std::string_view name(reinterpret_cast<const char*>(from),
                                static_cast<size_t>(to - from));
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

// The run without the spaces at its end, and at its start when it begins the text.
std::u16string_view TrimmedRun(std::u16string_view run, bool startsText) {
    const size_t last = run.find_last_not_of(u' ');
    if (last == std::u16string_view::npos) return {};
    run = run.substr(0, last + 1);
    return startsText ? run.substr(run.find_first_not_of(u' ')) : run;
}

bool KeepsOdfSpaces(std::string_view tag) {
    return tag == "text:p" || tag == "text:h" || tag == "text:a" || tag == "text:span" ||
           tag == "number:text" || tag == "text:bookmark" || tag.starts_with("text:bookmark-e") ||
           tag.starts_with("text:bookmark-s") ||
           (tag.size() >= 14 && tag.starts_with("text:ref-poin"));
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    char16_t scratch[2];
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char16_t* w = scratch;
        p = DecodeUtf8Sequence(p, end, w);
        if (w == scratch) return false;
    }
    return true;
}

// Private comments hold their text as UTF-8; files of older writers held the ANSI bytes.
std::u16string CommentTextToWide(std::string_view bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        const size_t hyphen = bytes.find(XmlCommentHyphen, at);
        text.append(bytes.substr(at, hyphen - at));
        if (hyphen == std::string_view::npos) break;
        text += '-';
        at = hyphen + XmlCommentHyphen.size();
    }
    if (IsValidUtf8(text)) return DecodeXmlUtf8(text);
    return AnsiToWide(DefaultCodePage, text);
}

} // namespace

void DecodeXmlRange(const uint8_t* bytes, size_t size, std::u16string& out) {
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + size;
    while (p < end) {
        const uint8_t* amp = Find(p, end, '&');
        AppendPlainText(p, amp, out);
        if (amp == end) return;
        const uint8_t* semicolon = Find(amp + 1, end, ';');
        AppendReference(amp + 1, semicolon, out);
        p = semicolon < end ? semicolon + 1 : end;
    }
}

std::u16string DecodeXmlUtf8(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    char16_t* w = out.data();
    while (p < end) {
        if (*p < 0x80) {
            *w++ = *p++;
        } else {
            p = DecodeUtf8Sequence(p, end, w);
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

class TXmlParser {
public:
    // The store's source ends with four zero bytes; the text ends at its first zero byte,
    // so every look-ahead stops at a zero without bound checks.
    TXmlParser(TXmlStore& store, size_t textSize, TXmlParseResult& result)
        : Store(store), Result(result),
          Begin(reinterpret_cast<const uint8_t*>(store.Source.data())), P(Begin) {
        Limit = Find(Begin, Begin + textSize, 0);
        TextEnd = Begin + textSize;
        BufferEnd = TextEnd + 4;
        Pending.reserve(256);
    }

    TXML* ParseDocument();

private:
    TXML* ParseElement(TXML* parent, int32_t depth);
    bool ReadElement(TXML* node, int32_t depth);
    bool ReadContent(TXML* node, int32_t depth);
    void ReadText(std::u16string& out);
    void SkipMarkup();
    void SkipElementBody();
    void Note(TXmlStatus status, const uint8_t* at) {
        if (Result.Ok()) Result = {status, at - Begin};
    }

    TXmlStore& Store;
    TXmlParseResult& Result;
    const uint8_t* Begin;
    const uint8_t* P;
    const uint8_t* Limit = nullptr;     // the first zero byte: the end of the text read
    const uint8_t* TextEnd = nullptr;   // the end of the bytes given
    const uint8_t* BufferEnd = nullptr; // after the four zero bytes that follow them
    std::vector<TXML*> Pending;         // children of the open elements, innermost last
    std::u16string RunText;             // the text run being read, before it joins its node's
};

TXML* TXmlParser::ParseDocument() {
    Result = {};
    TXML* root = ParseElement(nullptr, 0);
    if (root == nullptr) {
        Note(Limit < TextEnd ? TXmlStatus::ZeroByte : TXmlStatus::NoElement, Limit);
    }
    return root;
}

// Reads up to the next element and returns it, or nothing when the markup there is a
// comment, declaration or stray end tag (with a parent) or when the text ends.
TXML* TXmlParser::ParseElement(TXML* parent, int32_t depth) {
    for (;;) {
        P = FindInText(P, Limit, '<');
        if (P == Limit) return nullptr;
        const uint8_t* name = ++P;
        while (!EndsTag[*P])
            ++P;
        const std::string_view tag(reinterpret_cast<const char*>(name),
                                   static_cast<size_t>(P - name));
        if (!tag.empty() && tag[0] != '!' && tag[0] != '?') {
            if (depth >= MaxXmlDepth) {
                Note(TXmlStatus::TooDeep, name - 1);
                SkipElementBody();
                return nullptr;
            }
            TXML* node = NewXmlNode(&Store, tag);
            node->Preserve = parent != nullptr ? parent->Preserve : 0;
            const bool closed = ReadElement(node, depth);
            if (parent == nullptr && !closed)
                Note(Limit < TextEnd ? TXmlStatus::ZeroByte : TXmlStatus::Unclosed, Limit);
            return node;
        }
        if (tag.starts_with("!--")) {
            const uint8_t* body = name + 3;
            const uint8_t* q = body;
            for (;; ++q) {
                q = Find(q, Limit, '-');
                if (q == Limit || (q[1] == '-' && q[2] == '>')) break;
            }
            const std::string_view text(reinterpret_cast<const char*>(body),
                                        static_cast<size_t>(q - body));
            P = q < Limit ? q + 3 : Limit;
            // The program's own data rides in comments "<!-- vlm:name=value -->".
            if (tag == "!--" && parent != nullptr && text.size() >= 5 &&
                text.substr(1, 4) == "vlm:") {
                const std::string_view inner = text.substr(1, text.size() - 2);
                const size_t equals = inner.find('=');
                if (equals != std::string_view::npos) {
                    TXML* node = NewXmlNode(&Store, inner.substr(0, equals));
                    node->Text = CommentTextToWide(inner.substr(equals + 1));
                    node->Comment = 1;
                    Pending.push_back(node);
                }
            }
        } else {
            P = name;
            SkipMarkup();
        }
        if (parent != nullptr) return nullptr;
    }
}

// P is just after the tag of the node: its attributes, then its content. True when the
// element was closed (by "/>" or an end tag) before the text ended.
bool TXmlParser::ReadElement(TXML* node, int32_t depth) {
    for (;;) {
        while (IsXmlSpace(*P))
            ++P;
        if (*P == '/') {
            // Only "/>" ends an empty element: a slash inside stray text (an unescaped
            // quote cut a value short: w:instr=" HYPERLINK "http://x" ") is passed over,
            // or the element's content and everything after it would land elsewhere.
            if (P[1] != '>') {
                ++P;
                continue;
            }
            P += 2;
            return true;
        }
        if (*P == '>') {
            ++P;
            break;
        }
        if (*P == 0) return false;
        const uint8_t* start = P;
        while (!EndsAttributeName[*P])
            ++P;
        const std::string_view name(reinterpret_cast<const char*>(start),
                                    static_cast<size_t>(P - start));
        while (IsXmlSpace(*P) || *P == '=')
            ++P;
        if (*P != '"' && *P != '\'') continue; // a name without a value adds nothing
        const uint8_t quote = *P++;
        const uint8_t* value = P;
        // A reference runs to its ";", even past the closing quote.
        for (;;) {
            while (*P != quote && *P != '&' && *P != 0)
                ++P;
            if (*P != '&') break;
            const uint8_t* semicolon = FindInText(P + 1, Limit, ';');
            P = semicolon < Limit ? semicolon + 1 : Limit;
        }
        const uint8_t* close = P;
        if (P < Limit) ++P;
        if (name.empty()) continue;
        if (!XmlOdfWhitespace && name == "xml:space") {
            const std::string_view raw(reinterpret_cast<const char*>(value),
                                       static_cast<size_t>(close - value));
            if (raw == "default" || raw == "preserve") {
                node->Preserve = raw == "preserve";
            } else {
                std::u16string decoded;
                DecodeXmlRange(value, raw.size(), decoded);
                node->Preserve = decoded != u"default";
            }
        }
        TXmlAttribute attribute;
        attribute.Name = name.data();
        attribute.NameLength = static_cast<uint32_t>(name.size());
        attribute.Value = value;
        // No real value comes near 2 GiB; a longer one keeps its first 2 GiB.
        attribute.ValueLength = static_cast<uint32_t>(
            std::min<size_t>(static_cast<size_t>(close - value), TXmlAttribute::BuiltBit - 1));
        const int32_t index = Store.Attributes.Size();
        Store.Attributes.PushBack(attribute, Store.Arena);
        node->LastAttribute = index;
        if (node->FirstAttribute < 0) node->FirstAttribute = index;
    }

    const size_t first = Pending.size();
    const bool closed = ReadContent(node, depth);
    const size_t count = Pending.size() - first;
    if (count > 0) {
        auto* kids =
            static_cast<TXML**>(Store.Arena.Allocate(sizeof(TXML*) * count, alignof(TXML*)));
        std::memcpy(kids, Pending.data() + first, sizeof(TXML*) * count);
        node->Kids = kids;
        node->KidCount = static_cast<int32_t>(count);
        node->ExactKids = true;
        Pending.resize(first);
    }
    return closed;
}

bool TXmlParser::ReadContent(TXML* node, int32_t depth) {
    const bool trim = XmlOdfWhitespace ? !KeepsOdfSpaces(node->Tag)
                                       : XmlTrimUnlessPreserved && node->Preserve == 0;
    while (P < Limit) {
        if (*P == '<') {
            if (P[1] == '/') {
                // The end tag's name is not compared with the start tag's.
                P = FindInText(P, Limit, '>');
                if (P == Limit) return false;
                ++P;
                return true;
            }
            if (TXML* child = ParseElement(node, depth + 1)) Pending.push_back(child);
            continue;
        }
        TXmlText* text = &node->Text;
        if (XmlTextNodes) {
            TXML* run = NewXmlNode(&Store, XmlTextNodeTag);
            Pending.push_back(run);
            text = &run->Text;
        }
        RunText.clear();
        ReadText(RunText);
        // The text is trimmed whole: a run that follows others keeps its leading spaces.
        // Runs of spaces alone between elements thus take no room in the tree.
        *text += trim ? TrimmedRun(RunText, text->empty()) : std::u16string_view(RunText);
    }
    return false;
}

// A text run up to the next "<"; a reference runs to its ";", even past a "<".
void TXmlParser::ReadText(std::u16string& out) {
    for (;;) {
        const uint8_t* start = P;
        P = EndOfPlainText(P, BufferEnd);
        AppendPlainText(start, P, out);
        if (*P != '&') return;
        const uint8_t* semicolon = FindInText(P + 1, Limit, ';');
        AppendReference(P + 1, semicolon, out);
        P = semicolon < Limit ? semicolon + 1 : Limit;
    }
}

// P is just after "<" of a declaration, processing instruction or stray end tag: skip to
// the matching ">", counting nested brackets so that an internal subset goes whole.
void TXmlParser::SkipMarkup() {
    int32_t open = 1;
    for (; *P != 0; ++P) {
        if (*P == '<') {
            ++open;
        } else if (*P == '>' && --open == 0) {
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
        P = Find(P, Limit, '>');
        if (P == Limit) return;
        if (endTag) {
            --open;
        } else if (P[-1] != '/') {
            ++open;
        }
        ++P;
        if (open <= 0) return;
        for (;;) {
            P = Find(P, Limit, '<');
            if (P == Limit) return;
            if (P[1] != '!' && P[1] != '?') break;
            ++P;
            SkipMarkup();
        }
        endTag = P[1] == '/';
        ++P;
    }
}

TXmlCensus CountXmlElements(std::string_view bytes, std::span<const std::string_view> localNames) {
    TXmlCensus census;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* const end = p + bytes.size();
    while ((p = static_cast<const uint8_t*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) !=
           nullptr) {
        const uint8_t* name = ++p;
        const uint8_t* local = p;
        while (p < end && !EndsTag[*p] && *p != '<') {
            if (*p == ':') local = p + 1;
            ++p;
        }
        if (name == p || *name == '/' || *name == '!' || *name == '?') continue;
        ++census.Elements;
        const std::string_view localName(reinterpret_cast<const char*>(local),
                                         static_cast<size_t>(p - local));
        if (std::find(localNames.begin(), localNames.end(), localName) != localNames.end())
            ++census.Named;
    }
    return census;
}

TXML* ParseXmlDocument(std::string bytes, TXmlParseResult* result) {
    auto store = std::make_unique<TXmlStore>();
    const size_t size = bytes.size();
    bytes.append(4, '\0');
    store->Source = std::move(bytes);
    TXmlParseResult local;
    TXmlParser parser(*store, size, result != nullptr ? *result : local);
    TXML* root = parser.ParseDocument();
    if (root == nullptr) return XmlEmptyNode();
    store.release(); // every node points to it; the root owns it
    root->OwnsStore = true;
    return root;
}

} // namespace vel
