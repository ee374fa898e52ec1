// Which characters form one word to check: hyphenated compounds, contractions, dotted
// abbreviations, words in quotes and sentence ends.

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/SpellingText.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/SharedManagers.h"

#include <algorithm>

namespace vel {

namespace {

bool IsQuote(uint8_t c) {
    switch (c) {
    case 0x22:
    case 0x27:
    case 0x60:
    case 0x84:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0xAB:
    case 0xBB:
        return true;
    default:
        return false;
    }
}

// A word of one paragraph being decided, as offsets into its companion buffer.
class TWordFinder {
public:
    TWordFinder(TSpellcheckManager& manager, TDoc& doc, const TDocPosition& at, int32_t language,
                TSpellchecker* checker)
        : manager_(manager), doc_(doc), at_(at), language_(language), checker_(checker),
          par_(*doc.GetParagraph(at.Par)), chars_(par_.Companion.Bytes()),
          count_(par_.CharCount()) {}

    // The basic span: the characters around the position that are not delimiters; '-', '.'
    // and the non-breaking hyphen join when joinDots says so ('.' only then).
    void BasicSpan(bool joinHyphens, bool joinDots) {
        const int32_t at = std::clamp(at_.Offset, 0, count_);
        start_ = end_ = at;
        if (at >= count_ || !IsWordChar(at, joinHyphens, joinDots)) return;
        while (start_ > 0 && IsWordChar(start_ - 1, joinHyphens, joinDots))
            --start_;
        while (end_ < count_ && IsWordChar(end_, joinHyphens, joinDots))
            ++end_;
        // Signs of the upper half (currency, marks) do not start a word.
        while (start_ < end_ && chars_[start_] >= 128 && !IsLetterAt(start_))
            ++start_;
    }

    // Every character of the span has a byte in the language's code page: a run of another
    // script (Chinese text tagged English) is nothing the language's dictionary can read.
    bool ReadableInLanguage() const {
        const uint32_t page = SpellingCodePage(language_);
        for (int32_t i = start_; i < end_; ++i) {
            if (chars_[i] < 128 && chars_[i] != scWideChar) continue;
            bool lossy = false;
            const char16_t c = doc_.GetCharAt(at_.Par, i);
            WideToAnsi(page, std::u16string_view(&c, 1), &lossy);
            if (lossy) return false;
        }
        return true;
    }

    std::string Text() const { return Text(start_, end_); }
    std::string Text(int32_t start, int32_t end) const {
        TWordRange r{{at_.Par, start}, end - start, false};
        return manager_.GetWordTextForLanguage(doc_, r, language_);
    }
    bool Covers() const { return start_ <= at_.Offset && at_.Offset <= end_ && end_ > start_; }
    bool Correct(const std::string& text) const {
        return !text.empty() && manager_.CheckWordOnce(*checker_, text) == srCorrect;
    }
    TWordRange Range() const { return {{at_.Par, start_}, Covers() ? end_ - start_ : 0, false}; }

    void TrimLeading(bool quotes) {
        while (start_ < end_ &&
               (chars_[start_] == '-' || chars_[start_] == '.' ||
                chars_[start_] == scNonBreakingHyphen || chars_[start_] == scOptionalHyphen ||
                (quotes && IsQuote(chars_[start_]))))
            ++start_;
    }
    void TrimTrailing(bool dots) {
        while (end_ > start_ && (chars_[end_ - 1] == '-' || (dots && chars_[end_ - 1] == '.') ||
                                 chars_[end_ - 1] == scNonBreakingHyphen ||
                                 chars_[end_ - 1] == scOptionalHyphen || IsQuote(chars_[end_ - 1])))
            --end_;
    }

    // Cuts the word at joiners: it starts after each joiner before the position and ends
    // before the first joiner at or after it.
    void SplitAt(bool hyphens) {
        for (int32_t i = start_; i < end_; ++i) {
            const uint8_t c = chars_[i];
            const bool joiner =
                hyphens ? (c == '-' || c == scNonBreakingHyphen) : IsApostropheChar(c, language_);
            if (!joiner) continue;
            if (i < at_.Offset) {
                start_ = i + 1;
            } else {
                end_ = i;
                break;
            }
        }
    }

    // Whether a hyphenated text is checked as one word (the checker keeps the verdicts).
    bool CompoundWhole(const std::string& text) {
        if (text.size() < 3) return Correct(text);
        if (manager_.ForcedChecker && checker_->IsHunspell()) return false;
        if (const auto it = checker_->CompoundVerdicts.find(text);
            it != checker_->CompoundVerdicts.end())
            return it->second;
        uint16_t& options = Options().SpellcheckFlags2;
        const uint16_t saved = options;
        options = static_cast<uint16_t>(options & ~0x2F);
        bool whole = checker_->CheckWord(text, false, nullptr) == srCorrect;
        if (!whole && text.back() != '.') {
            // Suggestions are too slow for every compound: a compound with one wrong part
            // is checked in parts, so that only that part is marked; with two or more, the
            // whole compound is marked.
            int32_t wrong = 0;
            size_t from = 0;
            for (size_t i = 0; i <= text.size(); ++i)
                if (i == text.size() || text[i] == '-') {
                    const std::string part = text.substr(from, i - from);
                    wrong +=
                        !part.empty() && checker_->CheckWord(part, false, nullptr) != srCorrect;
                    from = i + 1;
                }
            whole = wrong >= 2;
        }
        options = saved;
        checker_->CompoundVerdicts[text] = whole;
        return whole;
    }

    // The word finder's decision for a word with a checker; false when the word must not
    // absorb its neighbours.
    bool DecideWord() {
        BasicSpan(true, true);
        std::string text = Text();
        if (text.find_first_not_of("-.") == std::string::npos) {
            end_ = start_;
            return true;
        }
        if (Correct(text)) return true;
        const bool english = (language_ & 0x3FF) == 9;
        if (english && text.size() >= 2 && IsQuote(static_cast<uint8_t>(text.back())) &&
            ToUpperCase(language_, text.substr(0, text.size() - 1)) == "O")
            return true;
        TrimLeading(true);
        TrimTrailing(false);
        const std::string trimmed = Text();
        if (trimmed.empty() || !Covers() || (trimmed != text && Correct(trimmed))) return true;
        text = trimmed;
        if (Correct(text + ".")) return true;
        int32_t apostrophes = 0, hyphens = 0, dots = 0;
        for (char ch : text) {
            const auto c = static_cast<uint8_t>(ch);
            apostrophes += IsApostropheChar(c, language_);
            hyphens += c == '-';
            dots += c == '.';
        }
        if (apostrophes > 0 && IsElisionLanguage(language_)) {
            if (hyphens > 0 && CompoundWhole(text)) return true;
            SplitAt(false);
            text = Text();
        }
        if (hyphens > 0) {
            if (text.back() == '.') {
                const int32_t end = end_;
                TrimTrailing(true);
                const std::string t = Text();
                if (t.find('-') != std::string::npos && CompoundWhole(t)) return true;
                end_ = end;
            } else if (CompoundWhole(text)) {
                return true;
            }
            SplitAt(true);
            text = Text();
        }
        dots = static_cast<int32_t>(std::count(text.begin(), text.end(), '.'));
        if (dots == 1 && text.back() == '.' && !Correct(text)) {
            TrimTrailing(true); // a sentence end
        } else if (dots > 1 && !Correct(text)) {
            if (dots > 2 && text.find("...") != std::string::npos) {
                BasicSpan(true, false);
                if (end_ - start_ == 1 && IsQuote(chars_[start_])) end_ = start_;
                return false;
            }
            const int32_t start = start_, end = end_;
            TrimTrailing(true);
            const std::string t = Text();
            if (t.empty() || (!Correct(t) && IsDottedAbbreviation(text))) {
                start_ = start;
                end_ = end;
            } else {
                return true;
            }
        }
        TrimLeading(true);
        return true;
    }

    void Decide() {
        if (DecideWord()) JoinAdjacentWords();
    }

    // A word absorbs the words glued to it by punctuation ("and,or", "e.g.this"), but not a
    // number, a word after an apostrophe, or a plural ending in parentheses.
    void JoinAdjacentWords() {
        if (end_ <= start_ || IsNumber(Text())) return;
        if (IsParenthesizedPluralSuffix(start_, end_)) return;
        if (IsElisionLanguage(language_) && end_ < count_ &&
            IsApostropheChar(chars_[end_], language_))
            return;
        for (int32_t at = end_; at < count_ - 2 && IsJoiner(chars_[at]);) {
            const auto [start, end] = PlainSpanAt(at + 1);
            if (start != at + 1 || end <= start) break;
            if (IsParenthesizedPluralSuffix(start, end)) break;
            if (!Joinable(start, end)) break;
            end_ = at = end;
        }
        for (int32_t at = start_; at > 1 && IsJoiner(chars_[at - 1]);) {
            const auto [start, end] = PlainSpanAt(at - 2);
            if (end != at - 1 || end <= start) break;
            const std::string text = Text(start, end);
            if (IsParenthesizedPluralSuffix(start, end) ||
                (IsElisionLanguage(language_) &&
                 IsApostropheChar(static_cast<uint8_t>(text.back()), language_)))
                break;
            if (!Joinable(start, end)) break;
            start_ = at = start;
        }
    }

    // e.g. and U.S.A.: single characters each followed by dots or hyphens.
    static bool IsDottedAbbreviation(const std::string& text) {
        if (text.empty() || text.back() != '.') return false;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '-' || text[i] == '.') return false;
            size_t j = i + 1;
            if (j >= text.size() || (text[j] != '-' && text[j] != '.')) return false;
            while (j < text.size() && (text[j] == '-' || text[j] == '.'))
                ++j;
            i = j;
        }
        return true;
    }

    int32_t start_ = 0, end_ = 0;

private:
    static bool IsJoiner(uint8_t c) {
        switch (c) {
        case '!':
        case '"':
        case '\'':
        case '(':
        case ')':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
        case '`':
        case 0x84:
        case 0x91:
        case 0x92:
        case 0x93:
        case 0x94:
        case 0xAB:
        case 0xBB:
            return true;
        default:
            return false;
        }
    }
    // Digits with the signs numbers are written with.
    static bool IsNumber(const std::string& text) {
        return text.find_first_of("0123456789") != std::string::npos &&
               text.find_first_not_of("0123456789.,-") == std::string::npos;
    }
    // The characters around an offset that are not delimiters, nothing joined.
    std::pair<int32_t, int32_t> PlainSpanAt(int32_t at) const {
        if (at < 0 || at >= count_ || !IsWordChar(at, false, false)) return {at, at};
        int32_t start = at, end = at;
        while (start > 0 && IsWordChar(start - 1, false, false))
            --start;
        while (end < count_ && IsWordChar(end, false, false))
            ++end;
        return {start, end};
    }
    bool Joinable(int32_t start, int32_t end) const {
        const std::string text = Text(start, end);
        return !text.empty() && !IsNumber(text) &&
               !IsApostropheChar(static_cast<uint8_t>(text[0]), language_);
    }
    bool IsParenthesizedPluralSuffix(int32_t start, int32_t end) const {
        return vel::IsParenthesizedPluralSuffix(par_, start, Text(start, end), language_);
    }
    bool IsLetterAt(int32_t offset) const {
        const char16_t c = doc_.GetCharAt(at_.Par, offset);
        const std::u16string s(1, c);
        const TCaseProfile p = ProfileCase(language_, s);
        return p.IsUpper(0) || p.IsLower(0);
    }
    bool IsWordChar(int32_t offset, bool joinHyphens, bool joinDots) const {
        const uint8_t c = chars_[offset];
        if (joinHyphens && (c == '-' || c == scNonBreakingHyphen)) return true;
        if (joinDots && c == '.') return true;
        if (c == scOptionalHyphen || c == scWideChar) return true;
        if (WordDelimiters[c]) return false;
        return !(IsElisionLanguage(language_) && IsApostropheChar(c, language_) && !checker_);
    }

    TSpellcheckManager& manager_;
    TDoc& doc_;
    TDocPosition at_;
    int32_t language_;
    TSpellchecker* checker_;
    TPar& par_;
    const uint8_t* chars_;
    int32_t count_;
};

// Note reference marks (a custom mark such as a dagger) and characters of symbol fonts are
// not words of any language: a word that starts with one is skipped, one that runs into one
// ends before it.
void LeaveOutMarksAndSymbols(const TDoc& document, TWordRange& range) {
    const TPar* par = document.GetParagraph(range.Position.Par);
    if (!par) return;
    TFontManager* fonts = FontManager();
    const int32_t end = std::min(range.Position.Offset + range.Length, par->CharCount());
    // Without fields a character's format is the buffer's attributes before it, so it is
    // the one before it has unless an attribute record stands between them: the format is
    // read again only there, not from the paragraph's start for every character.
    const bool fieldless = document.Fields.empty();
    const uint8_t* bytes = par->RunBuffer.Bytes();
    const int32_t size = par->RunBuffer.Size;
    int32_t at = range.Position.Offset < end ? par->BufferOffset(range.Position.Offset) : 0;
    bool symbol = false;
    for (int32_t i = range.Position.Offset; i < end; ++i) {
        bool formatChanged = i == range.Position.Offset || !fieldless;
        if (fieldless && i > range.Position.Offset) {
            // From the previous character's item to this character's.
            if (at < size && bytes[at] != 0) {
                ++at;
            } else {
                formatChanged |=
                    at + RECORD_SIZE <= size && IsAttributeCode(RecordCode(bytes + at));
                at += RECORD_SIZE;
            }
            while (at + RECORD_SIZE <= size && bytes[at] == 0 &&
                   !OccupiesPosition(RecordCode(bytes + at))) {
                formatChanged |= IsAttributeCode(RecordCode(bytes + at));
                at += RECORD_SIZE;
            }
        }
        bool outside = !fieldless && document.FindFieldAt({range.Position.Par, i}, nullptr, nullptr,
                                                          255, fkNoteReference);
        if (!outside && fonts) {
            if (formatChanged) {
                TCharFormat format;
                document.GetParagraphCharFormat(*par, i + 1, format);
                symbol = fonts->GetFontCharset(format[cfFont]) == SYMBOL_CHARSET;
            }
            outside = symbol;
        }
        if (!outside) continue;
        if (i == range.Position.Offset)
            range.Skip = true;
        else
            range.Length = i - range.Position.Offset;
        return;
    }
}

} // namespace

bool IsParenthesizedPluralSuffix(const TPar& par, int32_t start, const std::string& token,
                                 int32_t language) {
    const int32_t end = start + static_cast<int32_t>(token.size());
    const uint8_t* chars = par.Companion.Bytes();
    if (start <= 0 || end >= par.CharCount() || chars[start - 1] != '(' || chars[end] != ')')
        return false;
    const std::string text = ToLowerCase(language, token);
    switch (language & 0x3FF) {
    case 9:
        return text == "s" || text == "es";
    case 12:
        return text == "e" || text == "s";
    default:
        return false;
    }
}

std::string TSpellcheckManager::GetWordTextForLanguage(const TDoc& document,
                                                       const TWordRange& range,
                                                       int32_t language) const {
    const TPar* par = document.GetParagraph(range.Position.Par);
    std::string text;
    if (!par) return text;
    const uint8_t* chars = par->Companion.Bytes();
    const int32_t end = std::min(range.Position.Offset + range.Length, par->CharCount());
    for (int32_t i = std::max(0, range.Position.Offset); i < end; ++i) {
        const uint8_t c = chars[i];
        if (c == scOptionalHyphen) continue;
        if (c == scNonBreakingHyphen) {
            text += '-';
        } else if (c < 128 && c != scWideChar) {
            text += static_cast<char>(c);
        } else {
            // Bytes of the upper half are in the code page of their font, which need not be
            // the language's.
            text += WideToLanguageText(
                language, std::u16string(1, document.GetCharAt(range.Position.Par, i)));
        }
    }
    return text;
}

TWordRange TSpellcheckManager::FindWordRange(TDoc& document, const TDocPosition& position,
                                             int32_t& language) {
    TWordRange range{position, 0, false};
    language = 0;
    TPar* par = document.GetParagraph(position.Par);
    if (!par) return range;
    if (Options().SpellcheckFlags2 & soIgnoreAddresses) {
        const TSpan link = document.GetUrlOrFilePathAt(position);
        if (link.Length > 0) return {link.Position, link.Length, true};
    }
    language = ForcedChecker ? ForcedChecker->Language()
                             : document.GetLanguageAt(position.Par, position.Offset + 1);
    for (int32_t pass = 0; pass < 2; ++pass) {
        TSpellchecker* checker = ForcedChecker ? ForcedChecker : GetSpellchecker(language, true);
        TWordFinder finder(*this, document, position, language, checker);
        finder.BasicSpan(false, false);
        if (checker && !finder.ReadableInLanguage()) {
            // Stepped over like an address: not checked, and no unknown language either.
            range = finder.Range();
            range.Skip = range.Length > 0;
            return range;
        }
        if (checker) finder.Decide();
        range = finder.Range();
        if (pass || range.Length == 0 || ForcedChecker || pendingStart_ ||
            range.Position.Offset == position.Offset)
            break;
        const int32_t at = document.GetLanguageAt(position.Par, range.Position.Offset + 1);
        if (at == language) break;
        language = at;
    }
    if (range.Length > 0 && !range.Skip) LeaveOutMarksAndSymbols(document, range);
    return range;
}

bool TSpellcheckManager::DoubledPhrase(const TDoc& document, const TWordRange& previous,
                                       const TWordRange& current, std::string& phrase) const {
    if (previous.Length != current.Length || previous.Position.Par != current.Position.Par ||
        previous.Length == 0)
        return false;
    const TPar* par = document.GetParagraph(current.Position.Par);
    if (!par) return false;
    const int32_t gapStart = previous.Position.Offset + previous.Length;
    if (gapStart >= current.Position.Offset) return false;
    for (int32_t i = gapStart; i < current.Position.Offset; ++i)
        if (par->Companion.Bytes()[i] != ' ') return false;
    const int32_t language =
        document.GetLanguageAt(current.Position.Par, current.Position.Offset + 1);
    const std::string a = GetWordTextForLanguage(document, previous, language);
    const std::string b = GetWordTextForLanguage(document, current, language);
    if (a.find_first_not_of("0123456789.,-") == std::string::npos) return false;
    if (CaseFoldKey(language, a) != CaseFoldKey(language, b)) return false;
    phrase = a + std::string(static_cast<size_t>(current.Position.Offset - gapStart), ' ') + b;
    return true;
}

} // namespace vel
