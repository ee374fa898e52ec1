/*
 * Reads a paragraph as UTF-16 text in which index i is the character at offset i, finds words,
 * tokens, fractions and stored markers in that text, and carries out the edits that follow.
 * Because index and offset are the same number, a span found in the text can go straight into an
 * editing step. The steps work in the paragraph of the context's position, and those that replace
 * or delete text move that position along. Text read before such an edit may no longer match, so
 * later spans need a fresh read or shifted offsets.
 */
#include "engine/ops/AutoCorrectText.h"

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/ops/ConvertText.h"
#include "platform/text/Locale.h"
#include "platform/text/TypographicBytes.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t kAcWideTextFlag = 0x0800; // text insertion: UTF-16 units
constexpr int32_t kAcSymbolCharset = 2;

// Each code gives exactly one unit, which keeps index and offset equal. What has no counterpart
// becomes 0xFFFC, which the word and token scans treat as a barrier.
char16_t AcSpecialToWide(uint8_t code) {
    switch (code) {
    case scParagraphMark:
        return u'\r';
    case scSectionBreak:
    case scColumnBreak:
    case scPageBreak:
        return u'\f';
    case scLineBreak:
        return u'\v';
    case scTab:
        return u'\t';
    case scNonBreakingSpace:
        return 0x00A0;
    case scNonBreakingHyphen:
        return 0x2011;
    case scEmDash:
        return 0x2014;
    case scEnDash:
        return 0x2013;
    case scOptionalHyphen:
        return 0x00AD;
    case scEnSpace:
        return 0x2002;
    case scEmSpace:
        return 0x2003;
    case scQuarterEmSpace:
        return 0x2005;
    default:
        return 0xFFFC; // objects, notes, cell and row ends
    }
}

// The range of the position's paragraph, clamped to its characters.
TDocRange AcRangeIn(const TAutoCorrectContext& c, int32_t start, int32_t end) {
    return {{c.Position.Par, start, 0, 0}, {c.Position.Par, end, 0, 0}};
}

// The position follows a change of [start, end) to a text of newLength characters.
void AcFollowChange(TAutoCorrectContext& c, int32_t start, int32_t end, int32_t newLength) {
    // When [3, 6) becomes 5 characters, offset 10 moves to 12, offset 5 stays at 3 + min(5, 2) =
    // 5, and an offset of 3 or less is left alone.
    if (c.Position.Offset >= end)
        c.Position.Offset += newLength - (end - start);
    else if (c.Position.Offset > start)
        c.Position.Offset = start + std::min(newLength, c.Position.Offset - start);
}

} // namespace

bool TParagraphChars::IsSymbolFontAt(const TDoc& doc, int32_t offset) const {
    // The last character, at Length() - 1, is clamped to its own offset and so answers with the
    // font of the character before it; an empty text asks at 0.
    TCharFormat format;
    // The format read at an offset is that of the character before it.
    doc.GetParagraphCharFormat(Paragraph, std::clamp(offset + 1, 0, std::max(0, Length() - 1)),
                               format);
    return FontCharset(format[cfFont]) == kAcSymbolCharset;
}

const TAutocorrectLanguageSettings& TLanguageSettingsCache::Of(int32_t language) {
    // The languages are searched in order of first use. A returned reference holds until Clear,
    // because adding at the end of a deque moves no element.
    for (const auto& [known, settings] : known_)
        if (known == language) return settings;
    TAutocorrectLanguageSettings settings;
    if (const TAutocorrectLookup* lookup = AutocorrectLookup())
        settings = lookup->LanguageSettings(language);
    else
        settings.QuotesOn = false;
    return known_.emplace_back(language, settings).second;
}

TParagraphChars ReadParagraph(const TDoc& doc, int32_t paragraph) {
    TParagraphChars out;
    out.Paragraph = paragraph;
    TPar* p = doc.GetParagraph(paragraph);
    if (!p) return out;
    // The rules of one word read the same paragraph many times: the last one read is kept
    // while its characters and its kept UTF-16 text stay as they were (a change of font
    // clears the paragraph's UTF-16 text).
    struct TAcLastRead {
        const TPar* Paragraph = nullptr;
        bool WideValid = false;
        TParagraphChars Chars;
    };
    // The kept paragraph pointer is compared and not followed. The bytes are compared too, because
    // another text can turn up at the same address.
    thread_local TAcLastRead last;
    const std::string_view codes = p->Companion.View();
    if (last.Paragraph == p && last.Chars.Codes == codes &&
        last.WideValid == p->HasFlag(pfWideTextValid)) {
        // Paragraph keeps the index just asked for, since the stored copy may hold the index of an
        // earlier call.
        out.Text = last.Chars.Text;
        out.Codes = last.Chars.Codes;
        return out;
    }
    out.Codes.assign(p->Companion.View());
    out.Text.resize(out.Codes.size());
    // The paragraph keeps its text as UTF-16 (each byte in its font's code page) until it
    // changes: the rules read that rather than converting a character at a time.
    const char16_t* wide = nullptr;
    for (size_t i = 0; i < out.Codes.size(); ++i) {
        const auto code = static_cast<uint8_t>(out.Codes[i]);
        if (code < 32 && code != scWideChar) {
            out.Text[i] = AcSpecialToWide(code);
        } else if (code < 128 && code != scWideChar) {
            out.Text[i] = code;
        } else {
            // Built at the first byte that needs it, so a paragraph of plain ASCII and special
            // codes does not pay for the conversion.
            if (!wide) {
                p->BuildWideText();
                wide = reinterpret_cast<const char16_t*>(p->WideText.Bytes());
            }
            out.Text[i] = wide[i];
        }
    }
    last.Paragraph = p;
    // Read after the loop, because BuildWideText may have changed the flag and the next call
    // compares against the state left here.
    last.WideValid = p->HasFlag(pfWideTextValid);
    last.Chars = out;
    return out;
}

bool IsUpperLetter(char16_t c, int32_t language) {
    if (!IsLetter(c)) return false;
    // An ASCII capital has a small letter in every language (Turkish: the dotless one), an
    // ASCII small letter is its own.
    if (c < 0x80) return c <= u'Z';
    // A capital is a letter whose lower case is one different unit: É gives é and counts, while ß
    // gives itself and does not. Languages of 0 or below use 0x409.
    const char16_t one[1] = {c};
    const uint32_t id = static_cast<uint32_t>(language > 0 ? language : 0x409);
    const std::u16string lower = LocaleLowerCase(id, std::u16string_view(one, 1));
    return lower.size() == 1 && lower[0] != c;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        // Folds ASCII letters alone, 'A' (0x41) to 'a' (0x61); other characters have to match
        // exactly, so É and é differ.
        if (a < 0x80) a = static_cast<char16_t>(a | ((a >= u'A' && a <= u'Z') ? 0x20 : 0));
        if (b < 0x80) b = static_cast<char16_t>(b | ((b >= u'A' && b <= u'Z') ? 0x20 : 0));
        if (a != b) return false;
    }
    return true;
}

int32_t SeparatorIndex(char16_t c) {
    if (c == 0x2014) return 14;
    if (c == 0x2013) return 15;
    if (c >= 32 && c < 128) return c;
    if (c >= 0xA0 && c <= 0xFF) return c;
    return TypographicAnsiByte(c);
}

uint32_t LanguageCodePage(int32_t language) {
    const uint32_t page = GetLangCodePage(static_cast<uint32_t>(language));
    return page ? page : 1252;
}

// In "don't, " with offset 7 the space and comma are passed over, end becomes 5, the apostrophe is
// kept because a letter stands before it, and the span is {0, 5}.
TWordSpan WordBefore(std::u16string_view text, int32_t offset) {
    int32_t end = std::clamp(offset, 0, static_cast<int32_t>(text.size()));
    auto inWord = [&](int32_t k) {
        const char16_t c = text[static_cast<size_t>(k)];
        return IsAlphaNumeric(c);
    };
    while (end > 0 && !inWord(end - 1)) {
        const char16_t c = text[static_cast<size_t>(end - 1)];
        // Only the punctuation and spaces just typed are passed over, never a break.
        if (c == u'\r' || c == u'\v' || c == u'\f' || c == 0xFFFC) return {end, end};
        --end;
    }
    int32_t start = end;
    while (start > 0) {
        const char16_t c = text[static_cast<size_t>(start - 1)];
        if (inWord(start - 1)) {
            --start;
            continue;
        }
        // An apostrophe between letters belongs to the word (don't, l'eau).
        const bool apostrophe = c == u'\'' || c == 0x2019;
        if (apostrophe && start - 2 >= 0 && inWord(start - 2) && start < end) {
            --start;
            continue;
        }
        break;
    }
    return {start, end};
}

// Unlike WordBefore it keeps punctuation: offset 5 in "see a/b now" gives {4, 7}. An offset
// between two stops gives an empty span there.
TWordSpan TokenAround(std::u16string_view text, int32_t offset) {
    const auto n = static_cast<int32_t>(text.size());
    auto stop = [&](int32_t k) {
        const char16_t c = text[static_cast<size_t>(k)];
        return IsSpaceLike(c) || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' ||
               c == 0xFFFC;
    };
    int32_t start = std::clamp(offset, 0, n);
    int32_t end = start;
    while (start > 0 && !stop(start - 1))
        --start;
    while (end < n && !stop(end))
        ++end;
    return {start, end};
}

bool IsTypedEnumerator(std::u16string_view text, const TWordSpan& word) {
    if (word.Start != 0 || word.End >= static_cast<int32_t>(text.size())) return false;
    const char16_t after = text[static_cast<size_t>(word.End)];
    if (after != u'.' && after != u')') return false;
    const std::u16string_view w = text.substr(0, static_cast<size_t>(word.End));
    if (w.size() == 1) return true; // a) b.
    // "12" and "iv" pass, "ab" and the capitals "IV" do not; the characters are tested one by one,
    // not as a valid numeral.
    return std::all_of(w.begin(), w.end(), [](char16_t c) {
        return IsDigit(c) || c == u'i' || c == u'v' || c == u'x' || c == u'l' || c == u'c';
    });
}

// "5^s^m^^2" becomes 5, a no-break space, m and 2, with superscriptAt 3: the position counts
// output characters. A later "^^" is dropped without moving it.
std::u16string ExpandValue(std::u16string_view value, int32_t& superscriptAt) {
    superscriptAt = -1;
    std::u16string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.substr(i, 3) == u"^s^") {
            out += char16_t(0x00A0);
            i += 2;
        } else if (value.substr(i, 2) == u"^^") {
            if (superscriptAt < 0) superscriptAt = static_cast<int32_t>(out.size());
            i += 1;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::u16string StripMarkers(std::u16string_view value) {
    int32_t unused = 0;
    return ExpandValue(value, unused);
}

// In "add 1/2 " the trailing space is passed over but not counted, and the result is 3. A letter
// directly before the numerator, as in "a1/2", gives 0.
int32_t FractionLengthBefore(std::u16string_view text) {
    auto n = static_cast<int32_t>(text.size());
    while (n > 0 && !IsDigit(text[static_cast<size_t>(n - 1)]))
        --n;
    int32_t k = n;
    while (k > 0 && IsDigit(text[static_cast<size_t>(k - 1)]))
        --k;
    if (k == n || k == 0 || text[static_cast<size_t>(k - 1)] != u'/') return 0;
    int32_t s = k - 1;
    while (s > 0 && IsDigit(text[static_cast<size_t>(s - 1)]))
        --s;
    if (s == k - 1) return 0;
    if (s > 0 && IsAlphaNumeric(text[static_cast<size_t>(s - 1)])) return 0;
    return n - s;
}

// ---- editing steps ----

void ReplaceText(TAutoCorrectContext& c, int32_t start, int32_t end, const std::u16string& text) {
    TMemory memory;
    memory.AppendWideString(text);
    const TDocRange range = AcRangeIn(c, start, end);
    // The insertion format is worked out at the start while the old characters are still there,
    // and the position follows last, once the text has changed.
    c.Doc.ComputeInsertionFormat(range.Start, false);
    c.Doc.ReplaceRangeWithText(range.Start, range.End, memory, kAcWideTextFlag);
    AcFollowChange(c, start, end, static_cast<int32_t>(text.size()));
}

// An empty range at the position itself counts as ending there, so the position moves behind the
// inserted text.
void InsertText(TAutoCorrectContext& c, int32_t at, const std::u16string& text) {
    ReplaceText(c, at, at, text);
}

void DeleteRange(TAutoCorrectContext& c, int32_t start, int32_t end) {
    if (end <= start) return;
    const TDocRange range = AcRangeIn(c, start, end);
    c.Doc.DeleteText(nullptr, range.Start, range.End, 0);
    AcFollowChange(c, start, end, 0);
}

void ConvertCase(TAutoCorrectContext& c, int32_t start, int32_t end, uint8_t kind) {
    const TDocRange range = AcRangeIn(c, start, end);
    c.Doc.ConvertText(nullptr, &range, kind, 0, nullptr);
}

namespace {
void AcApplyCharWord(TAutoCorrectContext& c, int32_t start, int32_t end, int32_t word,
                     int32_t value) {
    if (end <= start) return;
    const TDocRange range = AcRangeIn(c, start, end);
    TCharFormat common;
    c.Doc.GetCommonCharFormat(nullptr, range, common);
    if (common[word] == value) return;
    TCharFormat request;
    // Words left at UNDEFINED_VALUE ask for no change, so the request touches the one attribute.
    request.W.fill(UNDEFINED_VALUE);
    request[word] = value;
    c.Doc.FormatFont(nullptr, &range, request, 0);
}
} // namespace

void SetVerticalPosition(TAutoCorrectContext& c, int32_t start, int32_t end, int32_t position) {
    AcApplyCharWord(c, start, end, cfVertPos, position);
}

void SetItalic(TAutoCorrectContext& c, int32_t start, int32_t end) {
    AcApplyCharWord(c, start, end, cfItalic, 1);
}

} // namespace vel
