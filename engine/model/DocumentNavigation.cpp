// TDoc: text navigation: words, web addresses, file paths, enumerators and sentences, all
// read from a paragraph's companion bytes (one byte per character: the text byte, or the
// kind code of a special character).

#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "core/HookSlots.h"
#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/Paragraph.h"
#include "engine/model/ParagraphWords.h"
#include "engine/model/SpellingLookup.h"
#include "ui/FontFiles.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vel {

namespace {

// Finds what surrounds a place in a paragraph (a word, web address, file path or sentence) and the
// word starts before and after it. The scans run outward from an offset through TParText, which
// answers by delimiter table; links are then trimmed at both ends and judged by the shape of their
// text. Sentences build on words: IsSentenceStart steps back one word to judge what came before,
// and SentenceRangeWith walks word by word until that test says yes. TParagraphWords and
// TParagraphSentences serve repeated questions about one paragraph and keep what they have read,
// so they must be rebuilt after the paragraph changes.
THookSlot<TAutocorrectLookup*> autocorrectLookup("RegisterAutocorrectLookup");

constexpr uint8_t BYTE_SPACE = 32;
constexpr uint32_t EDIT_TREAT_URLS_AS_WORDS = 0x100; // bit of the edit flags

bool TreatUrlsAsWords() {
    return (Options().Edit.EditFlags & EDIT_TREAT_URLS_AS_WORDS) != 0;
}

// Letters and digits of the scripts that 8-bit code pages carry; the general and currency
// punctuation blocks and the Latin-1 signs are not.
bool IsWideAlphaNumeric(char16_t c) {
    // Setting bit 0x20 folds an ASCII capital onto its small letter, so one range test covers both
    // cases.
    if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    // The multiplication and division signs sit among the accented Latin letters, and U+FFFD
    // stands for a character that could not be converted. The block test below then drops signs
    // such as the euro, U+20AC, while a Cyrillic letter such as U+0416 falls through to true.
    if (c == 0xD7 || c == 0xF7 || c == 0xFFFD) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;
    return true;
}

// One paragraph's companion bytes with its symbol positions, read through a delimiter
// table (the word delimiters, or a variant of them for one scan).
class TParText {
public:
    // Keeps a reference to the document and the table and raw pointers into the paragraph, so an
    // instance must not outlive any of them or an edit of the paragraph. For a paragraph that does
    // not exist the length stays 0 and Valid() is false; Par() must not be called then.
    TParText(const TDoc& doc, int32_t paragraph, const TCharTable& delimiters = WordDelimiters)
        : doc_(doc), paragraph_(paragraph), delimiters_(delimiters) {
        par_ = doc.GetParagraph(paragraph);
        if (!par_) return;
        bytes_ = par_->Companion.Bytes();
        length_ = par_->CharCount();
        for (int32_t p : par_->GetSymbolCharPositions())
            if (p >= 0 && p < length_) {
                // The map is allocated at the first symbol found, so an empty vector means that
                // the paragraph has none, which Symbol() relies on.
                symbols_.resize(static_cast<size_t>(length_));
                symbols_[static_cast<size_t>(p)] = 1;
            }
    }
    bool Valid() const { return par_ != nullptr; }
    const TPar& Par() const { return *par_; }
    int32_t Length() const { return length_; }
    // A place outside the paragraph reads as a paragraph mark.
    uint8_t At(int32_t i) const {
        // Lets the scans look before the first or behind the last character without checks of
        // their own, as the test for three dots in IsSentenceStart does with offsets that may be
        // negative.
        return i >= 0 && i < length_ ? bytes_[i] : uint8_t{scParagraphMark};
    }
    bool Symbol(int32_t i) const {
        return !symbols_.empty() && i >= 0 && i < length_ && symbols_[static_cast<size_t>(i)];
    }
    // A character in a symbol position parts words whatever its byte is, since there the byte of a
    // letter does not stand for that letter.
    bool Delimiter(int32_t i) const { return delimiters_[At(i)] || Symbol(i); }
    bool Punctuation(int32_t i) const {
        // A delimiter other than the blank. The blank is left out because word moves stop at a run
        // of punctuation but pass over blanks; a symbol counts even when its byte is 32.
        return (At(i) != BYTE_SPACE && delimiters_[At(i)]) || Symbol(i);
    }
    bool Break(int32_t i) const { return ObjectCodes[At(i)] != 0; }
    bool Spacing(int32_t i) const { return SpacingCodes[At(i)] != 0; }
    bool Quote(int32_t i) const { return QuoteChars[At(i)] != 0; }
    bool AlphaNumeric(int32_t i) const {
        const uint8_t c = At(i);
        if (c < 128)
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Bytes of the upper half mean different characters in different code pages, so they are
        // judged by their UTF-16 form. ASCII is decided above without building that text.
        return IsWideAlphaNumeric(doc_.GetCharAt(paragraph_, i));
    }
    int32_t Language(int32_t i) const { return doc_.GetLanguageAt(paragraph_, i + 1); }

private:
    const TDoc& doc_;
    int32_t paragraph_;
    const TCharTable& delimiters_;
    const TPar* par_ = nullptr;
    const uint8_t* bytes_ = nullptr;
    int32_t length_ = 0;
    std::vector<uint8_t> symbols_;
};

bool IsSpanishAt(const TParText& t, int32_t i) {
    // The low ten bits of a Windows language identifier hold the primary language, so all regional
    // variants match: 0x080A and 0x0C0A both give 10.
    return (t.Language(i) & 0x3FF) == 10;
}

// The word around a position, delimited by the table given.
TSpan WordAtIn(const TParText& t, const TDocPosition& position) {
    TSpan empty{position, 0};
    if (!t.Valid()) return empty;
    // A place directly behind a word still belongs to it, because the backward scan looks at the
    // character before the place. In "say hello", offset 5 gives start 4 and length 5, and offset
    // 3, the blank, gives "say".
    const int32_t at = std::clamp(position.Offset, 0, t.Length());
    int32_t end = at;
    while (end < t.Length() && !t.Delimiter(end))
        ++end;
    int32_t start = at;
    while (start > 0 && !t.Delimiter(start - 1))
        --start;
    // Signs of the upper half (currency, marks) do not start a word.
    while (start < end && t.At(start) >= 128 && !t.AlphaNumeric(start))
        ++start;
    // The skipped signs may include the place asked about; it then lies outside the word and the
    // answer is empty.
    if (at < start) return empty;
    return {{position.Par, start, position.Page, position.Line}, end - start};
}

TSpan WordAtWith(const TDoc& doc, const TDocPosition& position, const TCharTable& delimiters) {
    return WordAtIn(TParText(doc, position.Par, delimiters), position);
}

// Declared ahead because URL lookup and word stepping are defined further down, and NextWordStart
// and WordStartInText call each other.
TSpan UrlAtIn(const TDoc& doc, const TParText& t, const TDocPosition& position);
TDocPosition WordStartInText(const TDoc& doc, const TParText& t, const TDocPosition& at,
                             bool urlsAsWords);

// The delimiters of sentence-start words: "-", "." and the non-breaking hyphen join words,
// so that "e.g." and "1.2" are one word.
const TCharTable& SentenceWordDelimiters() {
    // Static because TParText keeps a reference to its table, not a copy. Each call fills it with
    // the same values.
    static TCharTable table;
    std::memcpy(table, WordDelimiters, sizeof table);
    table[static_cast<uint8_t>('-')] = table[static_cast<uint8_t>('.')] = 0;
    table[scNonBreakingHyphen] = 0;
    return table;
}

// The delimiters of file paths: below the blank the word delimiters, above it only the
// characters a file name cannot hold, except the drive colon and the folder separators that
// join the parts of a path.
const TCharTable& FilePathDelimiters() {
    static TCharTable table;
    // Codes 0 to 32 are 33 entries, so the blank itself comes from the word delimiters; the second
    // copy starts at 33 in both tables, which keeps every entry at its own code.
    std::memcpy(table, WordDelimiters, 33);
    std::memcpy(table + 33, FileNameUnsafe + 33, sizeof table - 33);
    for (char joins : {':', '\\', '/'})
        table[static_cast<uint8_t>(joins)] = 0;
    return table;
}

bool InClass(uint8_t c, std::string_view members, std::initializer_list<uint8_t> upper = {}) {
    // ASCII members are given as text and codes from 128 up as numbers, so that no upper-half
    // character has to appear in the source text.
    if (c < 128) return c != 0 && members.find(static_cast<char>(c)) != std::string_view::npos;
    return std::find(upper.begin(), upper.end(), c) != upper.end();
}

bool IsUrlChar(uint8_t c) {
    if (c >= 33 && c <= 126)
        return c != '[' && c != ']' && c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
    return c >= 128 && c != 132 && c != 147 && c != 148 && c != 171 && c != 187;
}
bool IsUrlTrailingTrim(uint8_t c) {
    // The slash is missing on purpose of the trim: an address keeps a final "/", while the full
    // stop or bracket that closes the sentence around it is dropped.
    return InClass(c, "!\"%&()+,-.:;<>?@", {130});
}
bool IsUrlLeadingTrim(uint8_t c) {
    // A leading "+" stays, though a trailing one is cut.
    return c != '+' && IsUrlTrailingTrim(c);
}
bool IsFilePathTrim(uint8_t c) {
    return InClass(c, "!\"#$%&'()*+,-.:;<=>?[]^`{|}@", {132, 145, 146, 147, 148, 171, 187});
}

bool IsBlankAfterBullet(uint8_t c) {
    return c == scTab || c == scNonBreakingSpace || (c >= scEnSpace && c <= scQuarterEmSpace) ||
           c == BYTE_SPACE;
}

// A character kept as a UTF-16 unit of the private use area (picture-font bullets).
bool IsPrivateUseUnit(const TPar& par, int32_t index) {
    const int32_t o = par.BufferOffset(index);
    // Special characters take a whole record in the run buffer, so a character index has to be
    // mapped to a byte offset first. If a full record no longer fits before the end, the place
    // cannot hold one and nothing is read.
    if (o + RECORD_SIZE > par.RunBuffer.Size) return false;
    const uint8_t* record = par.RunBuffer.Bytes() + o;
    if (record[0] != 0 || RecordCode(record) != ccWideChar) return false;
    return IsPrivateUseChar(static_cast<uint32_t>(RecordValue(record)) & 0xFFFF);
}

} // namespace

// The result can be null; IsSentenceStart tests it and then does without the abbreviation list.
TAutocorrectLookup* AutocorrectLookup() {
    return autocorrectLookup.Get();
}

void RegisterAutocorrectLookup(TAutocorrectLookup* lookup) {
    autocorrectLookup = lookup;
}

std::string TDoc::GetWordKey(std::string_view word, int32_t language) const {
    if (word.empty()) return {};
    const TSpellingLookup* spelling = SpellingLookup();
    // Without a spelling checker for the language the word is its own key, so two spellings that
    // differ in case get different keys.
    if (spelling && spelling->HasChecker(language)) return spelling->WordKey(language, word);
    return std::string(word);
}

// The limits within which word moves may cross from one paragraph to another.
void TDoc::GetNavigationRange(TDocRange& out) const {
    if (Flags[flNavigateTextStories])
        GetTextStoriesRange(out);
    else
        GetCurrentStoryRange(out);
}

char16_t TDoc::GetCharAt(int32_t paragraph, int32_t offset) const {
    TPar* par = GetParagraph(paragraph);
    if (!par || offset < 0 || offset >= par->CharCount()) return 0;
    const uint8_t c = par->Companion.Bytes()[offset];
    // Codes below 128 need no conversion, and kind codes of special characters are returned as
    // they are. Only scWideChar has to be looked up, since its byte says nothing about the
    // character. Places outside the paragraph give 0.
    if (c < 128 && c != scWideChar) return c;
    // The paragraph's UTF-16 text holds every byte converted with its font's code page
    // (symbol fonts with 1252), built once for all the characters of the paragraph.
    par->BuildWideText();
    // The wide text has one UTF-16 unit for each companion byte, so the same offset serves both.
    return reinterpret_cast<const char16_t*>(par->WideText.Bytes())[offset];
}

// ---- words ----

TDocPosition TDoc::FindPrevWordStart(const TDocPosition& position) const {
    const TDocPosition at = ClampPosition(position);
    if (at.Offset == 0) {
        TDocRange range;
        GetNavigationRange(range);
        // The first paragraph of the range has nothing before it: the position comes back
        // unchanged, which callers take as the end of the walk.
        if (at.Par <= range.Start.Par) return at;
        int32_t p = at.Par - 1;
        while (p > range.Start.Par && IsInMergedCell(p))
            --p;
        const TPar* par = GetParagraph(p);
        // The last character is the paragraph's end mark, so the caret stops behind the text of
        // the previous paragraph and not before its last word.
        return {p, std::max(0, par ? par->CharCount() - 1 : 0)};
    }
    TParText t(*this, at.Par);
    const int32_t start = at.Offset;
    int32_t o = start - 1;
    while (o > 0 && t.At(o) == BYTE_SPACE)
        --o;
    int32_t passed = 0;
    bool stopped = false;
    // A run of punctuation counts as one stop. In "a, b" offset 3 skips the blank and stops at the
    // comma, offset 1, because "a" is no punctuation.
    while (o > 0 && t.Punctuation(o) && t.Punctuation(o - 1)) {
        --o;
        ++passed;
        if (t.Break(o + 1)) {
            // A break stands alone: the scan ends at it.
            ++o;
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        if (passed == 0)
            while (o > 0 && !t.Delimiter(o) && t.AlphaNumeric(o - 1))
                --o;
        // The letter scan looks at the character before, and a symbol can have a letter's byte, so
        // it may land on one. With a symbol at 0 and "ab" behind it, offset 3 walks to 0, and this
        // step returns to 1, the start of "ab".
        if (start - o > 1 && t.Delimiter(o) && !t.Delimiter(o + 1)) ++o;
    }
    if (TreatUrlsAsWords()) {
        const TSpan url = GetUrlAt({at.Par, o});
        if (url.Length > 0 && url.Position.Offset < o) o = url.Position.Offset;
    }
    return {at.Par, o};
}

namespace {

TDocPosition NextWordStart(const TDoc& doc, const TDocPosition& position, bool urlsAsWords) {
    TDocPosition at = doc.ClampPosition(position);
    TDocRange range;
    doc.GetNavigationRange(range);
    auto nextParagraph = [&](int32_t p) {
        ++p;
        // Paragraphs in merged cells are passed over, but the walk halts at the range's last
        // paragraph whatever it is.
        while (p < range.End.Par && doc.IsInMergedCell(p))
            ++p;
        return p;
    };
    const TPar* par = doc.GetParagraph(at.Par);
    int32_t length = par ? par->CharCount() : 0;
    if (at.Par >= range.End.Par && at.Offset >= length) return at;
    // On the end mark the next stop is the start of the next paragraph; in the last paragraph of
    // the range it is the place behind the mark.
    if (at.Offset == length - 1) {
        if (at.Par < range.End.Par) return {nextParagraph(at.Par), 0};
        return {at.Par, length};
    }
    if (at.Offset >= length) {
        at = {nextParagraph(at.Par), 0};
        par = doc.GetParagraph(at.Par);
        length = par ? par->CharCount() : 0;
    }
    return WordStartInText(doc, TParText(doc, at.Par), at, urlsAsWords);
}

// The next word start from a place before its paragraph's end mark, read in the paragraph's
// text; a URL that starts there is passed whole when URLs count as words.
TDocPosition WordStartInText(const TDoc& doc, const TParText& t, const TDocPosition& at,
                             bool urlsAsWords) {
    const int32_t last = t.Length() - 1; // the end mark
    int32_t o = at.Offset;
    int32_t passed = 0;
    // In "ab, cd" offset 0 passes the two letters and returns 2, the comma, as a stop of its own;
    // offset 2 then passes the comma and the blank and returns 4. A character that is neither
    // delimiter nor alphanumeric ends the word just behind itself.
    while (o < last && !t.Delimiter(o)) {
        ++o;
        ++passed;
        if (!t.AlphaNumeric(o - 1)) break;
    }
    if (passed == 0) {
        for (bool first = true; o < last && t.Punctuation(o); first = false) {
            if (t.Break(o)) {
                // A break is passed only when the scan starts on it; met later, it ends the run
                // and becomes the next stop.
                if (first) ++o;
                break;
            }
            ++o;
        }
    }
    while (o < last && t.At(o) == BYTE_SPACE)
        ++o;
    if (urlsAsWords) {
        const TSpan url = UrlAtIn(doc, t, at);
        const int32_t urlEnd = url.Position.Offset + url.Length;
        // The walk restarts behind the address through NextWordStart, because an address may reach
        // up to the end mark and the next word then lies in another paragraph. URLs are switched
        // off for it, as this one has already been passed.
        if (url.Length > 0 && o < urlEnd) return NextWordStart(doc, {at.Par, urlEnd}, false);
    }
    return {at.Par, o};
}

} // namespace

TDocPosition TDoc::FindNextWordStart(const TDocPosition& position) const {
    return NextWordStart(*this, position, TreatUrlsAsWords());
}

TSpan TDoc::GetWordAt(const TDocPosition& position) const {
    if (TreatUrlsAsWords()) {
        const TSpan url = GetUrlAt(position);
        if (url.Length > 0) return url;
    }
    return WordAtWith(*this, position, WordDelimiters);
}

TSpan TDoc::GetUrlAt(const TDocPosition& position) const {
    return UrlAtIn(*this, TParText(*this, position.Par), position);
}

namespace {

// The URL around a position of the paragraph whose text `t` is; empty when none is there.
TSpan UrlAtIn(const TDoc& doc, const TParText& t, const TDocPosition& position) {
    TSpan empty{position, 0};
    if (!t.Valid()) return empty;
    const int32_t at = std::clamp(position.Offset, 0, t.Length());
    int32_t start = at, end = at;
    while (start > 0 && IsUrlChar(t.At(start - 1)))
        --start;
    while (end < t.Length() && IsUrlChar(t.At(end)))
        ++end;
    while (end > start && IsUrlTrailingTrim(t.At(end - 1)))
        --end;
    while (start < end && IsUrlLeadingTrim(t.At(start)))
        ++start;
    // Tested after trimming: a place on trimmed punctuation is outside the address, except the one
    // directly at its end.
    if (start >= end || at < start || at > end) return empty;
    const TSpan span{{position.Par, start, position.Page, position.Line}, end - start};
    return LooksLikeUrl(doc.GetSpanTextAnsi(span)) ? span : empty;
}

} // namespace

TSpan TDoc::GetFilePathAt(const TDocPosition& position) const {
    TSpan empty{position, 0};
    const TSpan word = WordAtWith(*this, position, FilePathDelimiters());
    // Used for its characters and length only, so the default delimiters do not matter here; the
    // path's own table has already done its work in the line above.
    TParText t(*this, position.Par);
    if (!t.Valid() || word.Length == 0) return empty;
    int32_t start = word.Position.Offset, end = start + word.Length;
    while (end > start && IsFilePathTrim(t.At(end - 1)))
        --end;
    while (start < end && IsFilePathTrim(t.At(start)))
        ++start;
    const int32_t at = std::clamp(position.Offset, 0, t.Length());
    if (start >= end || at < start || at > end) return empty;
    const TSpan span{{position.Par, start, position.Page, position.Line}, end - start};
    return LooksLikeFilePath(GetSpanTextAnsi(span)) ? span : empty;
}

TSpan TDoc::GetUrlOrFilePathAt(const TDocPosition& position) const {
    const TSpan url = GetUrlAt(position);
    return url.Length > 0 ? url : GetFilePathAt(position);
}

TSpan TDoc::GetWordOrLinkAt(const TDocPosition& position) const {
    const TSpan link = GetUrlOrFilePathAt(position);
    return link.Length > 0 ? link : GetWordAt(position);
}

// ---- enumerators and sentences ----

bool TDoc::IsEnumeratorAt(const TSpan& span, std::string_view text) const {
    TParText t(*this, span.Position.Par);
    // The test for empty text matters: std::all_of is true for an empty range, so an empty text
    // would pass below as a number.
    if (!t.Valid() || span.Length <= 0 || text.empty()) return false;
    const int32_t start = span.Position.Offset;
    if (start != 0 && !t.Break(start - 1)) return false;
    const uint8_t after = t.At(start + span.Length);
    if (after != ')' && after != '.') return false;
    // Three forms count at the start of a paragraph or behind a break: "b)" by its single
    // character, "12." by its digits, and "iv)" as the Roman numeral IV once put in capitals.
    if (text.size() == 1 && t.AlphaNumeric(start)) return true; // a letter (or one digit)
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return RomanToNumber(upper, 0) > 0;
}

bool TDoc::IsSentenceStart(const TDocPosition& position) const {
    TParText t(*this, position.Par);
    if (!t.Valid()) return true;
    const int32_t p = position.Par;
    int32_t o = std::clamp(position.Offset, 0, t.Length());
    // The language is read only when an inverted mark asks for it.
    const int32_t asked = o;
    int8_t spanish = -1;
    auto isSpanish = [&] {
        if (spanish < 0) spanish = IsSpanishAt(t, asked) ? 1 : 0;
        return spanish == 1;
    };
    // An opening quote or inverted mark belongs to the sentence it opens, so the question is asked
    // for the place before it.
    while (o > 0 && (t.Quote(o - 1) || (InvertedPunctuation[t.At(o - 1)] && isSpanish())))
        --o;
    if (o == 0) return true;
    if (o == 2) {
        // A bullet typed by hand: "*", a private-use character or any character of a symbol
        // font, then a blank. Other UTF-16 characters (a Greek letter) are text.
        TCharFormat first;
        GetCharFormatAt({p, 0}, first);
        const bool bullet = t.At(0) == '*' || FontCharset(first[cfFont]) == SYMBOL_CHARSET ||
                            (t.At(0) == scWideChar && IsPrivateUseUnit(t.Par(), 0));
        if (bullet && IsBlankAfterBullet(t.At(1))) return true;
    }
    if (!t.Spacing(o - 1)) return false;
    while (o > 0 && (t.Spacing(o - 1) || t.Quote(o - 1)))
        --o;
    if (o == 0) return true;
    const int32_t lastBefore = o - 1; // the last character before the spacing and quotes

    // The word before decides whether its full stop ended a sentence. For "Then" in "He said etc.
    // Then", the step back lands on the stop at 11, and the delimiters that join "." widen it to
    // "etc.", offsets 8 to 12, which the abbreviation tests below can recognise.
    const TDocPosition previous = FindPrevWordStart({p, o});
    if (previous.Par != p || previous.Offset == o) return true;
    const TSpan word = WordAtWith(*this, previous, SentenceWordDelimiters());
    const int32_t wordStart = word.Position.Offset;
    int32_t extent = wordStart + word.Length;
    while (extent < t.Length() && !t.Spacing(extent) && !SentenceEnds[t.At(extent)])
        ++extent;
    while (extent < t.Length() && SentenceEnds[t.At(extent)])
        ++extent;
    if (extent - wordStart <= 0) return true;
    // An enumerator starts its paragraph or follows a break: its text is read only then.
    if ((wordStart == 0 || t.Break(wordStart - 1)) && IsEnumeratorAt(word, GetSpanTextAnsi(word)))
        return true;
    if (wordStart == 0 && t.At(0) == scNoteNumber) return true;

    const uint8_t last = t.At(lastBefore);
    if (!SentenceEnds[last]) return false;
    // After "Why?" in quotes the sentence may go on with "he asked", so a closing quote behind any
    // mark but a full stop does not start a new one.
    if (t.Quote(extent) && last != '.') return false;
    // An ellipsis may stand in mid-sentence and does not end one.
    if (last == '.' && t.At(lastBefore - 1) == '.' && t.At(lastBefore - 2) == '.') return false;
    if (last == '.' && (t.Language(lastBefore) & 0x3FF) == 9) {
        // ". . ." with single spaces of any kind between the dots.
        auto spaced = [&](int32_t i) {
            const uint8_t c = t.At(i);
            return c == BYTE_SPACE || c == scNonBreakingSpace ||
                   (c >= scEnSpace && c <= scQuarterEmSpace);
        };
        if (lastBefore >= 4 && spaced(lastBefore - 1) && t.At(lastBefore - 2) == '.' &&
            spaced(lastBefore - 3) && t.At(lastBefore - 4) == '.')
            return false;
    }
    // Abbreviations: pairs of one character and a full stop ("e.g."), or the rule set's list.
    const std::string text = GetSpanTextAnsi({{p, wordStart}, extent - wordStart});
    // "e.g." passes as two pairs, while "1.2." fails on its digits and may end a sentence. A
    // single pair, such as "I.", is too short to count.
    bool pairs = text.size() >= 4 && text.size() % 2 == 0;
    for (size_t k = 0; pairs && k < text.size(); k += 2)
        pairs = text[k] != '.' && !(text[k] >= '0' && text[k] <= '9') && text[k + 1] == '.';
    if (pairs) return false;
    const TAutocorrectLookup* autocorrect = AutocorrectLookup();
    // The list is asked only when the word starts the paragraph or follows spacing, so the tail of
    // a longer expression is not taken for an abbreviation.
    if (autocorrect && (wordStart == 0 || t.Spacing(wordStart - 1)) &&
        autocorrect->IsAbbreviation(t.Language(wordStart), text))
        return false;
    return true;
}

namespace {

// The sentence around a position, asking `isStart(offset)` whether a sentence starts at a
// place of the paragraph and `nextWordStart(offset)` where the next word starts after one.
template <class IsStart, class NextWordStart>
void SentenceRangeWith(const TDoc& doc, const TDocPosition& position, TDocRange& out,
                       IsStart isStart, NextWordStart nextWordStart) {
    const TDocPosition at = doc.ClampPosition(position);
    out = {at, at};
    TParText t(doc, at.Par);
    if (!t.Valid() || t.Length() == 0) return;
    const int32_t p = at.Par;
    const int32_t length = t.Length();
    TSpan word = doc.GetWordAt({p, std::min(at.Offset, length - 1)});
    if (word.Length > 0 && doc.IsEnumeratorAt(word, doc.GetSpanTextAnsi(word)))
        word = doc.GetWordAt({p, word.Position.Offset + word.Length + 1});
    int32_t start = 0, end = 0;
    if (word.Length == 0) {
        const TDocPosition next = doc.FindNextWordStart(at);
        start = at.Offset >= length - 1 || next.Par != p ? length - 1 : next.Offset;
        end = start + 1;
    } else {
        start = word.Position.Offset;
        end = start + word.Length + 1;
    }
    while (start > 0 && !isStart(start)) {
        const TDocPosition previous = doc.FindPrevWordStart({p, start});
        // A step that leaves the paragraph or makes no progress ends the walk; without this test
        // the loop might not finish.
        if (previous.Par != p || previous.Offset >= start) break;
        start = previous.Offset;
    }
    if (start > 0) {
        const TDocPosition previous = doc.FindPrevWordStart({p, start});
        const TSpan before = doc.GetWordAt(previous);
        // The number before a sentence is taken in with it: in "a) Text" the start moves from 3 to
        // 0.
        if (previous.Par == p && before.Length > 0 && previous.Offset < start &&
            doc.IsEnumeratorAt(before, doc.GetSpanTextAnsi(before)))
            start = before.Position.Offset;
    }
    if (start >= end) end = start + 1;
    // The language is read only when an inverted mark asks for it.
    const int32_t first = start;
    int8_t spanish = -1;
    auto opening = [&](int32_t i) {
        if (t.Quote(i)) return true;
        if (!InvertedPunctuation[t.At(i)]) return false;
        if (spanish < 0) spanish = IsSpanishAt(t, first) ? 1 : 0;
        return spanish == 1;
    };
    while (start > 0 && opening(start - 1))
        --start;
    // isStart looks through quotes, so asked right behind an opening one it would answer for the
    // place before it; the end is moved past such marks first.
    while (end < length && opening(end - 1))
        ++end;
    // In "One. Two." offset 1 gives start 0 and end 4; offset 4 starts no sentence, offset 5 does,
    // and trimming the blank below brings the end back to 4.
    while (end < length - 1 && !isStart(end)) {
        const TDocPosition next = nextWordStart(end);
        if (next.Par != p || next.Offset <= end) break;
        end = next.Offset;
    }
    end = std::min(end, length);
    while (end > start && t.Spacing(end - 1))
        --end;
    MakeFragment(p, start, p, end, out);
}

} // namespace

void TDoc::GetSentenceRange(const TDocPosition& position, TDocRange& out) const {
    const int32_t p = ClampPosition(position).Par;
    SentenceRangeWith(
        *this, position, out, [&](int32_t offset) { return IsSentenceStart({p, offset}); },
        [&](int32_t offset) { return FindNextWordStart({p, offset}); });
}

TParagraphSentences::TParagraphSentences(const TDoc& doc, int32_t paragraph)
    : doc_(doc), paragraph_(paragraph), words_(doc, paragraph) {}

int32_t TParagraphSentences::EndAt(int32_t offset) const {
    std::vector<int8_t>& starts = starts_;
    const int32_t p = doc_.ClampPosition({paragraph_, offset}).Par;
    auto isStart = [&](int32_t o) {
        // The kept answers belong to this paragraph alone, so a position that was clamped into
        // another one, or a negative offset, goes straight to the document.
        if (p != paragraph_ || o < 0) return doc_.IsSentenceStart({p, o});
        // Answers are kept by offset: -1 not asked yet, 0 no, 1 yes. Neighbouring questions walk
        // over the same words, so each costly test is done once.
        if (size_t(o) >= starts.size()) starts.resize(size_t(o) + 1, -1);
        if (starts[size_t(o)] < 0) starts[size_t(o)] = doc_.IsSentenceStart({p, o}) ? 1 : 0;
        return starts[size_t(o)] == 1;
    };
    auto nextWordStart = [&](int32_t o) {
        return p == paragraph_ ? words_.NextWordStart(o) : doc_.FindNextWordStart({p, o});
    };
    TDocRange range;
    SentenceRangeWith(doc_, {paragraph_, offset}, range, isStart, nextWordStart);
    return range.End.Offset;
}

// ---- links ----

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    // Folds only the text, so the prefix must be given in small letters.
    for (size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != prefix[i]) return false;
    return true;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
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
        // A dot counts before a digit or two letters: "abc.com" and "1.2" pass, "e.g." and a
        // closing full stop do not.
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
    // A drive or network prefix makes a path whatever follows.
    if (text.size() >= 2 && IsAsciiAlpha(text[0]) && text[1] == ':') return true;
    if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
        const size_t server = text.find('\\', 2);
        // Both a server name and something behind it are needed: "\\srv\x" passes, "\\srv\" does
        // not.
        if (server != std::string_view::npos && server > 2 && server + 1 < text.size()) return true;
    }
    // Otherwise a file name with one of the extensions autocorrect leaves alone.
    const size_t name = text.find_last_of("\\/");
    const std::string_view file = name == std::string_view::npos ? text : text.substr(name + 1);
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= file.size()) return false;
    const std::string_view extension = file.substr(dot + 1);
    // Options may hold extensions in capitals, while StartsWithNoCase folds only its first
    // argument, so the known one is lowered here. Equal lengths turn the prefix test into a full
    // match.
    for (const std::string& known : Options().FileExts)
        if (known.size() == extension.size() && StartsWithNoCase(extension, LowerAscii(known)))
            return true;
    return false;
}

std::vector<uint8_t> LinkCandidates(const TDoc& doc, int32_t paragraph) {
    const TPar* par = doc.GetParagraph(paragraph);
    if (!par) return {};
    const int32_t length = par->CharCount();
    const uint8_t* bytes = par->Companion.Bytes();
    const TCharTable& pathDelimiters = FilePathDelimiters();
    // A web address spans URL characters, a file path the characters between file path
    // delimiters: a run of either holds every link found at a place inside it or just past it.
    auto linkable = [&](uint8_t c) { return IsUrlChar(c) || !pathDelimiters[c]; };
    // One entry more than there are characters, because a place behind the last one can still
    // touch a link.
    std::vector<uint8_t> out(static_cast<size_t>(length) + 1, 0);
    for (int32_t a = 0; a < length;) {
        int32_t b = a;
        bool marked = false;
        for (; b < length && linkable(bytes[b]); ++b)
            marked = marked || bytes[b] == '.' || bytes[b] == ':' || bytes[b] == '\\';
        // A run without a dot, colon or backslash cannot pass either link test and stays 0. In "go
        // a.b x" the run from 3 to 6 is marked including 6, the place just past it. A mark only
        // means that a full lookup is worthwhile.
        if (marked) std::fill(out.begin() + a, out.begin() + b + 1, uint8_t{1});
        a = b == a ? a + 1 : b;
    }
    return out;
}

// Wraps TParText, which is local to this source, so that the class can hold it through a pointer.
struct TParagraphWords::TText {
    TParText Text;
};

TParagraphWords::TParagraphWords(const TDoc& doc, int32_t paragraph)
    : doc_(doc), paragraph_(paragraph), urls_(TreatUrlsAsWords()),
      text_(std::make_unique<TText>(TText{TParText(doc, paragraph)})) {}

// Defined here because the unique_ptr needs the complete TText to delete it.
TParagraphWords::~TParagraphWords() = default;

// Gives what TDoc::GetWordAt gives for the offset, without reading the paragraph's symbol
// positions again at each call.
TSpan TParagraphWords::WordAt(int32_t offset) const {
    const TDocPosition at{paragraph_, offset, 0, 0};
    if (urls_) {
        const TSpan url = UrlAtIn(doc_, text_->Text, at);
        if (url.Length > 0) return url;
    }
    return WordAtIn(text_->Text, at);
}

TDocPosition TParagraphWords::NextWordStart(int32_t offset) const {
    const TParText& t = text_->Text;
    // At or past the end mark the walk leaves the paragraph, as the caret command decides.
    if (!t.Valid() || offset < 0 || offset >= t.Length() - 1)
        return doc_.FindNextWordStart({paragraph_, offset, 0, 0});
    return WordStartInText(doc_, t, {paragraph_, offset, 0, 0}, urls_);
}

} // namespace vel
