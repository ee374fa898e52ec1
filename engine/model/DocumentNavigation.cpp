// TDoc: text navigation and extraction: words, sentences, addresses and file paths.

#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "engine/model/SpellingLookup.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel {

void TDoc::GetParagraphCharFormat(const TPar& paragraph, int32_t offset, TCharFormat& out) const {
    out = DefaultCharFormat;
    int32_t index = std::max(0, offset - 1);
    int32_t end = paragraph.BufferOffset(index); // after the records that format it
    const uint8_t* b = paragraph.RunBuffer.Bytes();
    for (int32_t o = 0; o < end;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, end - o);
            continue;
        }
        if (IsAttributeCode(RecordCode(b + o))) out[RecordCode(b + o)] = RecordValue(b + o);
        o += RECORD_SIZE;
    }
}

int32_t TDoc::GetLanguageAt(const TPar& paragraph, int32_t offset) const {
    TCharFormat format;
    GetParagraphCharFormat(paragraph, offset, format);
    return format[cfLanguage];
}

std::string TDoc::GetWordKey(std::string_view word, int32_t language) const {
    if (word.empty()) return {};
    const TSpellingLookup* spelling = SpellingLookup();
    if (spelling && spelling->HasChecker(language)) return spelling->WordKey(language, word);
    return std::string(word);
}

// ---- navigation ----

namespace {

constexpr uint8_t BYTE_SPACE = 32;

// The companion bytes of one paragraph with the symbol positions folded in, so that each
// class test is one lookup.
class TParText {
public:
    TParText(const TDoc& doc, const TPar& par) : doc_(doc), par_(par) {
        bytes_ = par.Companion.Bytes();
        length_ = par.Companion.Size;
        for (int32_t p : par.GetSymbolCharPositions())
            if (p >= 0 && p < length_)
                symbols_.resize(static_cast<size_t>(length_)), symbols_[p] = 1;
    }
    int32_t Length() const { return length_; }
    uint8_t At(int32_t i) const { return i >= 0 && i < length_ ? bytes_[i] : 2; }
    bool Symbol(int32_t i) const {
        return !symbols_.empty() && i >= 0 && i < length_ && symbols_[static_cast<size_t>(i)];
    }
    bool Delimiter(int32_t i) const { return WordDelimiters[At(i)] || Symbol(i); }
    bool Punctuation(int32_t i) const { return WordDelimitersNoBlank[At(i)] || Symbol(i); }
    bool Break(int32_t i) const { return ObjectCodes[At(i)] != 0; }
    bool Spacing(int32_t i) const { return SpacingCodes[At(i)] != 0; }
    bool Quote(int32_t i) const { return QuoteChars[At(i)] != 0; }
    bool AlphaNumeric(int32_t i) const {
        uint8_t c = At(i);
        if (c < 128)
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return IsWideAlphaNumeric(CharAt(i));
    }
    int32_t Language(int32_t i) const {
        TCharFormat f;
        doc_.GetParagraphCharFormat(par_, i + 1, f);
        return f[cfLanguage];
    }
    // The byte at an offset as the UTF-16 character it stands for in its font's code page.
    char16_t CharAt(int32_t i) const {
        TCharFormat f;
        doc_.GetParagraphCharFormat(par_, i + 1, f);
        const TFontManager* fm = FontManager();
        int32_t charset = fm ? fm->GetFontCharset(f[cfFont]) : ANSI_CHARSET;
        uint32_t codePage = charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
        char byte = static_cast<char>(At(i));
        std::u16string w = AnsiToWide(codePage, std::string_view(&byte, 1));
        return w.empty() ? u'\xFFFD' : w[0];
    }

private:
    // Letters and digits of the scripts that 8-bit code pages carry; the general and
    // currency punctuation blocks and the Latin-1 signs are not.
    static bool IsWideAlphaNumeric(char16_t c) {
        if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
        if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
        if (c == 0xD7 || c == 0xF7 || c == 0xFFFD) return false;
        if (c >= 0x2000 && c <= 0x2BFF) return false;
        return true;
    }

    const TDoc& doc_;
    const TPar& par_;
    const uint8_t* bytes_ = nullptr;
    int32_t length_ = 0;
    std::vector<uint8_t> symbols_;
};

bool IsSpanishAt(const TParText& t, int32_t i) {
    return (t.Language(i) & 0x3FF) == 10;
}

// Makes "-", "." and the non-breaking hyphen word characters for one lookup.
class TSentenceWordChars {
public:
    TSentenceWordChars() {
        for (size_t k = 0; k < kCodes.size(); ++k) {
            saved_[k] = WordDelimiters[kCodes[k]];
            WordDelimiters[kCodes[k]] = 0;
        }
    }
    ~TSentenceWordChars() {
        for (size_t k = 0; k < kCodes.size(); ++k)
            WordDelimiters[kCodes[k]] = saved_[k];
    }

private:
    static constexpr std::array<uint8_t, 3> kCodes = {'-', '.', 13};
    std::array<uint8_t, 3> saved_{};
};

// A character kept as a UTF-16 unit of the private use area (picture-font bullets).
bool IsPrivateUseUnit(const TPar& par, int32_t index) {
    const uint8_t* record = par.RunBuffer.Bytes() + par.BufferOffset(index);
    if (record[0] != 0 || RecordCode(record) != ccWideChar) return false;
    uint32_t unit = static_cast<uint32_t>(RecordValue(record)) & 0xFFFF;
    return unit >= 0xE000 && unit <= 0xF8FF;
}

bool IsRomanNumeral(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::strchr("IVXLCDM", c & ~0x20)) return false;
    return true;
}

} // namespace

int32_t TDoc::FindPrevWordStart(const TPar& par, int32_t offset) const {
    TParText t(*this, par);
    if (offset <= 0) return 0;
    int32_t o = std::min(offset, t.Length()) - 1;
    while (o > 0 && t.At(o) == BYTE_SPACE)
        --o;
    int32_t passed = 0;
    while (o > 0 && t.Punctuation(o) && t.Punctuation(o - 1)) {
        --o;
        ++passed;
        if (t.Break(o + 1)) return o + 1;
    }
    if (passed == 0)
        while (o > 0 && !t.Delimiter(o) && t.AlphaNumeric(o - 1))
            --o;
    if (offset - o > 1 && t.Delimiter(o) && !t.Delimiter(o + 1)) ++o;
    return o;
}

int32_t TDoc::FindNextWordStart(const TPar& par, int32_t offset) const {
    TParText t(*this, par);
    const int32_t last = t.Length() - 1; // the end mark
    if (offset >= last) return std::max(0, last);
    int32_t o = std::max(0, offset);
    int32_t passed = 0;
    while (o < last && !t.Delimiter(o)) {
        ++o;
        ++passed;
        if (!t.AlphaNumeric(o - 1)) break;
    }
    if (passed == 0) {
        bool first = true;
        while (o < last && t.Punctuation(o)) {
            if (t.Break(o)) {
                if (first) ++o;
                break;
            }
            ++o;
            first = false;
        }
    }
    while (o < last && t.At(o) == BYTE_SPACE)
        ++o;
    return o;
}

TSpan TDoc::GetWordAt(const TDocPosition& position) const {
    TSpan span{position, 0};
    const TPar* par = GetParagraph(position.Par);
    if (!par) return span;
    TParText t(*this, *par);
    int32_t end = std::clamp(position.Offset, 0, t.Length());
    while (end < t.Length() && !t.Delimiter(end))
        ++end;
    int32_t start = std::min(std::max(0, position.Offset), end);
    while (start > 0 && !t.Delimiter(start - 1))
        --start;
    while (start < end && t.At(start) >= 128 && !t.AlphaNumeric(start))
        ++start;
    if (position.Offset < start) return span;
    span.Position.Offset = start;
    span.Length = end - start;
    return span;
}

namespace {

bool InClass(uint8_t c, std::string_view members, std::initializer_list<uint8_t> upper = {}) {
    if (c < 128) return c != 0 && members.find(static_cast<char>(c)) != std::string_view::npos;
    return std::find(upper.begin(), upper.end(), c) != upper.end();
}

bool IsUrlChar(uint8_t c) {
    if (c >= 33 && c <= 126) return !InClass(c, "[]^`{|}");
    return c >= 128 && c != 132 && c != 147 && c != 148 && c != 171 && c != 187;
}
bool IsUrlTrailingTrim(uint8_t c) {
    return InClass(c, "!\"%&()+,-.:;<>?@", {130});
}
bool IsUrlLeadingTrim(uint8_t c) {
    return c != '+' && IsUrlTrailingTrim(c);
}
bool IsFilePathTrim(uint8_t c) {
    return InClass(c, "!\"#$%&'()*+,-.:;<=>?[]^`{|}@", {132, 145, 146, 147, 148, 171, 187});
}

} // namespace

TSpan TDoc::GetUrlAt(const TDocPosition& position) const {
    TSpan empty{position, 0};
    const TPar* par = GetParagraph(position.Par);
    if (!par) return empty;
    TParText t(*this, *par);
    int32_t start = std::clamp(position.Offset, 0, t.Length()), end = start;
    while (start > 0 && IsUrlChar(t.At(start - 1)))
        --start;
    while (end < t.Length() && IsUrlChar(t.At(end)))
        ++end;
    while (end > start && IsUrlTrailingTrim(t.At(end - 1)))
        --end;
    while (start < end && IsUrlLeadingTrim(t.At(start)))
        ++start;
    if (start >= end || position.Offset < start || position.Offset > end) return empty;
    TSpan span{{position.Par, start, position.Page, position.Line}, end - start};
    return LooksLikeUrl(GetSpanTextAnsi(span)) ? span : empty;
}

TSpan TDoc::GetFilePathAt(const TDocPosition& position) const {
    TSpan empty{position, 0};
    TSpan word;
    {
        // Words of file names: only the unsafe characters delimit above the blank.
        uint8_t saved[256 - 33];
        std::memcpy(saved, WordDelimiters + 33, sizeof saved);
        std::memcpy(WordDelimiters + 33, FileNameUnsafe + 33, sizeof saved);
        word = GetWordAt(position);
        std::memcpy(WordDelimiters + 33, saved, sizeof saved);
    }
    const TPar* par = GetParagraph(position.Par);
    if (!par || word.Length == 0) return empty;
    TParText t(*this, *par);
    int32_t start = word.Position.Offset, end = start + word.Length;
    while (end > start && IsFilePathTrim(t.At(end - 1)))
        --end;
    while (start < end && IsFilePathTrim(t.At(start)))
        ++start;
    if (start >= end || position.Offset < start || position.Offset > end) return empty;
    TSpan span{{position.Par, start, position.Page, position.Line}, end - start};
    return LooksLikeFilePath(GetSpanTextAnsi(span)) ? span : empty;
}

TSpan TDoc::GetUrlOrFilePathAt(const TDocPosition& position) const {
    TSpan url = GetUrlAt(position);
    return url.Length > 0 ? url : GetFilePathAt(position);
}

std::string TDoc::GetSpanTextAnsi(const TSpan& span) const {
    std::string out;
    const TPar* par = GetParagraph(span.Position.Par);
    if (!par) return out;
    int32_t start = std::clamp(span.Position.Offset, 0, par->CharCount());
    int32_t end = std::clamp(start + span.Length, start, par->CharCount());
    for (int32_t i = start; i < end; ++i) {
        uint8_t c = par->Companion.Bytes()[i];
        if (c >= 32)
            out += static_cast<char>(c);
        else if ((c >= 6 && c <= 9) || c == 12 || (c >= 19 && c <= 21))
            out += ' ';
        else if (c == 13)
            out += '-';
        else if (c == 14)
            out += '\x97';
        else if (c == 15)
            out += '\x96';
    }
    return out;
}

bool TDoc::IsEnumeratorAt(const TSpan& span) const {
    const TPar* par = GetParagraph(span.Position.Par);
    if (!par || span.Length <= 0) return false;
    TParText t(*this, *par);
    int32_t start = span.Position.Offset;
    if (start != 0 && !t.Break(start - 1)) return false;
    uint8_t after = t.At(start + span.Length);
    if (after != ')' && after != '.') return false;
    std::string text = GetSpanTextAnsi(span);
    if (text.size() == 1 && t.AlphaNumeric(start)) return true;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return IsRomanNumeral(text);
}

bool TDoc::IsSentenceStart(const TDocPosition& position) const {
    const TPar* par = GetParagraph(position.Par);
    if (!par) return true;
    TParText t(*this, *par);
    int32_t o = std::clamp(position.Offset, 0, t.Length());
    const bool spanish = IsSpanishAt(t, o);
    while (o > 0 && (t.Quote(o - 1) || (spanish && InvertedPunctuation[t.At(o - 1)])))
        --o;
    if (o == 0) return true;
    if (o == 2) {
        uint8_t first = t.At(0), blank = t.At(1);
        bool bullet =
            first == '*' || t.Symbol(0) || (first == scWideChar && IsPrivateUseUnit(*par, 0));
        if (bullet && (blank == 9 || blank == 12 || (blank >= 19 && blank <= 21) || blank == 32))
            return true;
    }
    if (!t.Spacing(o - 1)) return false;
    while (o > 0 && (t.Spacing(o - 1) || t.Quote(o - 1)))
        --o;
    if (o == 0) return true;
    const int32_t lastBefore = o - 1; // the last character before the spacing and quotes

    int32_t previous = FindPrevWordStart(*par, o);
    if (previous == o) return true;
    TSpan word;
    {
        TSentenceWordChars wordChars;
        word = GetWordAt({position.Par, previous});
    }
    int32_t extent = word.Position.Offset + word.Length;
    while (extent < t.Length() && !t.Spacing(extent) && !SentenceEnds[t.At(extent)])
        ++extent;
    while (extent < t.Length() && SentenceEnds[t.At(extent)])
        ++extent;
    const int32_t extentStart = word.Position.Offset;
    if (extent - extentStart <= 0) return true;
    if (IsEnumeratorAt(word)) return true;
    if (extentStart == 0 && t.At(0) == scNoteNumber) return true;

    const uint8_t last = t.At(lastBefore);
    if (!SentenceEnds[last]) return false;
    if (t.Quote(extent) && last != '.') return false;
    if (last == '.' && lastBefore >= 2 && t.At(lastBefore - 1) == '.' &&
        t.At(lastBefore - 2) == '.')
        return false;
    if ((t.Language(lastBefore) & 0x3FF) == 9 && last == '.') {
        auto spaced = [&](int32_t i) {
            uint8_t c = t.At(i);
            return c == 32 || c == 12 || (c >= 19 && c <= 21);
        };
        if (lastBefore >= 4 && spaced(lastBefore - 1) && t.At(lastBefore - 2) == '.' &&
            spaced(lastBefore - 3) && t.At(lastBefore - 4) == '.')
            return false;
    }
    // Abbreviations such as "e.g.": pairs of one character and a full stop.
    std::string text = GetSpanTextAnsi({{position.Par, extentStart}, extent - extentStart});
    bool pairs = text.size() >= 4 && text.size() % 2 == 0;
    for (size_t k = 0; pairs && k < text.size(); k += 2)
        pairs = text[k] != '.' && !(text[k] >= '0' && text[k] <= '9') && text[k + 1] == '.';
    return !pairs;
}

void TDoc::GetSentenceRange(const TDocPosition& position, TDocRange& out) const {
    out = {position, position};
    const TPar* par = GetParagraph(position.Par);
    if (!par || par->CharCount() == 0) return;
    TParText t(*this, *par);
    const int32_t length = t.Length();
    const int32_t p = position.Par;
    TSpan word = GetWordAt({p, std::clamp(position.Offset, 0, length - 1)});
    if (word.Length > 0 && IsEnumeratorAt(word))
        word = GetWordAt({p, word.Position.Offset + word.Length + 1});
    int32_t start = 0, end = 0;
    if (word.Length == 0) {
        start =
            position.Offset >= length - 1 ? length - 1 : FindNextWordStart(*par, position.Offset);
        end = start + 1;
    } else {
        start = word.Position.Offset;
        end = start + word.Length + 1;
    }
    while (start > 0 && !IsSentenceStart({p, start})) {
        int32_t previous = FindPrevWordStart(*par, start);
        if (previous >= start) break;
        start = previous;
    }
    if (start > 0) {
        int32_t previous = FindPrevWordStart(*par, start);
        TSpan before = GetWordAt({p, previous});
        if (before.Length > 0 && previous < start && IsEnumeratorAt(before))
            start = before.Position.Offset;
    }
    if (start >= end) end = start + 1;
    const bool spanish = IsSpanishAt(t, start);
    auto quoteLike = [&](int32_t i) {
        return t.Quote(i) || (spanish && InvertedPunctuation[t.At(i)]);
    };
    while (start > 0 && quoteLike(start - 1))
        --start;
    while (end < length && quoteLike(end - 1))
        ++end;
    while (end < length - 1 && !IsSentenceStart({p, end})) {
        int32_t next = FindNextWordStart(*par, end);
        if (next <= end) break;
        end = next;
    }
    end = std::min(end, length);
    while (end > start && t.Spacing(end - 1))
        --end;
    MakeFragment(p, start, p, end, out);
}

// ---- links ----

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i]) return false;
    return true;
}

bool IsAsciiAlpha(char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool IsKnownUrlStart(std::string_view text) {
    static constexpr std::string_view schemes[] = {"ftp",    "http", "https",   "gopher",
                                                   "mailto", "news", "nntp",    "telnet",
                                                   "wais",   "file", "prospero"};
    for (std::string_view s : schemes)
        if (StartsWithNoCase(text, s) && text.size() > s.size() && text[s.size()] == ':')
            return true;
    return StartsWithNoCase(text, "www");
}

bool HasUrlDots(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '.') continue;
        if (text[i + 1] >= '0' && text[i + 1] <= '9') return true;
        if (i + 2 < text.size() && IsAsciiAlpha(text[i + 1]) && IsAsciiAlpha(text[i + 2]))
            return true;
    }
    return false;
}

bool HasKnownDomainEnding(std::string_view text) {
    size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= text.size()) return false;
    std::string_view ending = text.substr(dot + 1);
    // A capitalised word ("report.Com") is a sentence, not a domain.
    if (ending[0] >= 'A' && ending[0] <= 'Z' && ending.size() > 1 &&
        std::all_of(ending.begin() + 1, ending.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    static constexpr std::string_view endings[] = {"au",  "com", "de",  "edu", "fr", "gov",
                                                   "net", "nz",  "org", "tv",  "uk"};
    for (std::string_view e : endings)
        if (ending.size() == e.size() && StartsWithNoCase(ending, e)) return true;
    return false;
}

} // namespace

bool LooksLikeUrl(std::string_view text) {
    return !text.empty() && HasUrlDots(text) &&
           (IsKnownUrlStart(text) || text.find('@') != std::string_view::npos ||
            HasKnownDomainEnding(text));
}

bool LooksLikeFilePath(std::string_view text) {
    if (text.size() >= 2 && IsAsciiAlpha(text[0]) && text[1] == ':') return true;
    if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
        size_t server = text.find('\\', 2);
        return server != std::string_view::npos && server > 2 && server + 1 < text.size();
    }
    return false;
}

} // namespace vel
