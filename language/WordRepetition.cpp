#include "language/WordRepetition.h"

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "language/WordForms.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t NoLanguage = 1024;

bool IsApostrophe(char16_t c) { return c == u'\'' || c == 0x2019 || c == 0x2018; }

// Letters and digits of the scripts one-byte code pages carry, as the text engine's words.
bool IsWordLetter(char16_t c) {
    if (c < 0x80) return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7 || c == 0xFFFD) return false;
    return !(c >= 0x2000 && c <= 0x2BFF);
}

} // namespace

std::vector<TDocWord> CollectDocumentWords(const TDoc& document) {
    TDocRange range;
    document.GetTextStoriesRange(range);
    std::vector<TDocWord> words;
    const int32_t last = std::min(range.End.Par, document.ParagraphCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        const TPar* par = document.GetParagraph(p);
        if (!par) continue;
        const int32_t length = par->CharCount();
        for (int32_t i = 0; i < length;) {
            const char16_t c = document.GetCharAt(p, i);
            if (!IsWordLetter(c) && !IsApostrophe(c)) {
                ++i;
                continue;
            }
            std::u16string text;
            const int32_t start = i;
            for (; i < length; ++i) {
                char16_t w = document.GetCharAt(p, i);
                if (IsApostrophe(w))
                    w = u'\'';
                else if (!IsWordLetter(w))
                    break;
                text += w;
            }
            TDocWord word{p, start, i, document.GetLanguageAt(p, start + 1), {}};
            word.Text = WideToLanguageText(word.Language, text);
            words.push_back(std::move(word));
        }
    }
    return words;
}

std::optional<std::pair<TDocRange, TDocRange>>
FindWordRepetition(const TDoc& document, const TDocPosition& position, bool forward,
                   const TRepetitionSearch& search, bool fromExactPosition) {
    const std::vector<TDocWord> words = CollectDocumentWords(document);
    const int32_t distance = std::clamp(search.Distance, 1, 500);
    const auto before = [](const TDocWord& w, const TDocPosition& p) {
        return w.Par < p.Par || (w.Par == p.Par && w.Start < p.Offset);
    };
    // The first word that does not start before the position.
    size_t first = std::partition_point(words.begin(), words.end(),
                                        [&](const TDocWord& w) { return before(w, position); }) -
                   words.begin();
    // A word the position is inside (or at the end of): Next starts after it, Previous at it.
    if (!fromExactPosition && first > 0) {
        const TDocWord& touched = words[first - 1];
        if (touched.Par == position.Par && touched.End >= position.Offset) {
            if (!forward) --first;
        }
    }
    const auto data = [&](int32_t language) -> TOverusedWords_LangData& {
        return search.Data ? search.Data(language) : GetOverusedWordsData(language);
    };
    const auto candidate = [&](size_t i) -> std::optional<std::pair<TDocRange, TDocRange>> {
        const TDocWord& w1 = words[i];
        if (w1.Text.empty() || w1.Language == NoLanguage) return std::nullopt;
        std::string t1 = w1.Text;
        int32_t s1 = w1.Start, e1 = w1.End;
        TrimApostrophes(t1, s1, e1);
        if (t1.empty() || IsAllDigits(t1)) return std::nullopt;
        TOverusedWords_LangData& lang = data(w1.Language);
        int32_t seen = 0;
        for (size_t j = i + 1; j < words.size() && seen < distance; ++j) {
            std::string t2 = words[j].Text;
            int32_t s2 = words[j].Start, e2 = words[j].End;
            TrimApostrophes(t2, s2, e2);
            if (t2.empty()) continue;
            ++seen;
            if (SameOrRelatedWord(lang, t1, t2, search.Options) && !IsIgnoredPair(lang, t1, t2))
                return std::make_pair(TDocRange{{w1.Par, s1}, {w1.Par, e1}},
                                      TDocRange{{words[j].Par, s2}, {words[j].Par, e2}});
        }
        return std::nullopt;
    };
    if (forward) {
        for (size_t i = first; i < words.size(); ++i)
            if (auto found = candidate(i)) return found;
    } else {
        for (size_t i = first; i-- > 0;)
            if (auto found = candidate(i)) return found;
    }
    return std::nullopt;
}

} // namespace vel
