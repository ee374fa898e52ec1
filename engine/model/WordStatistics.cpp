// Counting a document's words and phrases for the overused-words tool: the paragraphs' word
// lists gathered into one list, equal entries (without regard to case) grouped into runs of
// occurrence records in document order, and the phrases that say nothing of their own left
// out.

#include "engine/model/WordStatistics.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "core/Units.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace vel {

namespace {

constexpr int32_t kEnglish = 9;
constexpr int32_t kDropped = -1;

// Lower case of every byte of the user's code page, as one table.
const std::array<uint8_t, 256>& FoldTable() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        const uint32_t page = DefaultCodePage;
        const uint32_t lang = UserDefaultLangId();
        for (int c = 0; c < 256; ++c) {
            t[c] = uint8_t(c);
            if (c < 128) {
                if (c >= 'A' && c <= 'Z') t[c] = uint8_t(c + 32);
                continue;
            }
            const std::u16string wide = AnsiToWide(page, std::string(1, char(c)));
            const std::string back = WideToAnsi(page, LocaleLowerCase(lang, wide));
            if (back.size() == 1 && back != "?") t[c] = uint8_t(back[0]);
        }
        return t;
    }();
    return table;
}

std::string Fold(std::string_view text) {
    const auto& fold = FoldTable();
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = char(fold[uint8_t(text[i])]);
    return out;
}

// A phrase's first or last word, split at the word delimiters.
std::pair<std::string_view, std::string_view> EdgeWords(std::string_view phrase) {
    size_t firstEnd = 0;
    while (firstEnd < phrase.size() && !WordDelimiters[uint8_t(phrase[firstEnd])])
        ++firstEnd;
    size_t lastStart = phrase.size();
    while (lastStart > 0 && !WordDelimiters[uint8_t(phrase[lastStart - 1])])
        --lastStart;
    return {phrase.substr(0, firstEnd), phrase.substr(lastStart)};
}

bool IsFillerWord(std::string_view word) {
    const std::string folded = Fold(word);
    for (const char* filler : {"a", "and", "or", "that", "the", "to"})
        if (folded == filler) return true;
    return false;
}

// "to" followed by at least two more words ("to be sure") starts a phrase worth keeping.
bool ToWithTwoMoreWords(std::string_view phrase) {
    if (phrase.size() < 3 || Fold(phrase.substr(0, 3)) != "to ") return false;
    int words = 0;
    bool inWord = false;
    for (size_t i = 3; i < phrase.size(); ++i) {
        const bool delimiter = WordDelimiters[uint8_t(phrase[i])];
        if (!delimiter && !inWord) ++words;
        inWord = !delimiter;
    }
    return words >= 2;
}

// An English phrase that begins or ends with a filler word ("to the", "the end of the").
bool HasFillerEdge(std::string_view phrase) {
    const auto [first, last] = EdgeWords(phrase);
    if (IsFillerWord(last)) return true;
    if (!IsFillerWord(first)) return false;
    return !(Fold(first) == "to" && ToWithTwoMoreWords(phrase));
}

bool PositionBefore(const TWordOccurrenceRecord& a, const TWordOccurrenceRecord& b) {
    return a.Paragraph != b.Paragraph ? a.Paragraph < b.Paragraph : a.Start < b.Start;
}

// A word list entry of a paragraph, with the hash of its folded text.
struct TRawEntry {
    uint64_t Hash = 0;
    int32_t Paragraph = 0;
    int32_t Index = 0; // in the paragraph's word list
};

uint64_t FoldedHash(std::string_view text) {
    const auto& fold = FoldTable();
    uint64_t h = 14695981039346656037ull;
    for (char c : text)
        h = (h ^ fold[uint8_t(c)]) * 1099511628211ull;
    return h;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto& fold = FoldTable();
    for (size_t i = 0; i < a.size(); ++i)
        if (fold[uint8_t(a[i])] != fold[uint8_t(b[i])]) return false;
    return true;
}

bool FoldedLess(std::string_view a, std::string_view b) {
    const auto& fold = FoldTable();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t x = fold[uint8_t(a[i])], y = fold[uint8_t(b[i])];
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

} // namespace

int CompareWordsIgnoringCase(std::string_view a, std::string_view b) {
    return FoldedEqual(a, b) ? 0 : FoldedLess(a, b) ? -1 : 1;
}

int32_t TDoc::GetPredominantLanguage() const {
    TDocRange range;
    GetTextStoriesRange(range);
    TDoc& self = const_cast<TDoc&>(*this); // the flag is pushed and popped around the reads
    self.PushFlagOn(flRawFormats);
    // Languages in the order first met walking from the end; a later one wins a tie.
    std::vector<std::pair<int32_t, int32_t>> counts;
    for (int32_t p = std::min(range.End.Par, ParagraphCount() - 1); p >= 0; --p) {
        const int32_t language = GetLanguageAt(p, 0);
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == language; });
        if (it == counts.end())
            counts.emplace_back(language, 1);
        else
            ++it->second;
    }
    self.PopFlag();
    int32_t best = DefaultCharFormat[cfLanguage], most = 0;
    for (const auto& [language, count] : counts)
        if (count >= most) best = language, most = count;
    return best;
}

void TDoc::ForgetWordStatistics() {
    if (WordStatistics) WordStatistics->Stamps[0] = TWordStatistics::ForgottenSerial;
}

const TWordStatistics* TDoc::CollectWordStatistics(const TWordCountHooks& hooks) {
    const uint32_t serials[2] = {GetLastOperationSerial(), GetNextRedoSerial()};
    if (WordStatistics && WordStatistics->Stamps[0] == serials[0] &&
        WordStatistics->Stamps[1] == serials[1])
        return WordStatistics.get();
    const auto cancelled = [&] {
        if (hooks.Cancelled && hooks.Cancelled()) {
            WordStatistics.reset();
            return true;
        }
        return false;
    };
    const auto progress = [&](int32_t position) {
        if (hooks.Progress) hooks.Progress(position);
    };
    auto statistics = std::make_shared<TWordStatistics>();
    statistics->Stamps[0] = TWordStatistics::ForgottenSerial;
    progress(0);

    // Every word and phrase of the text stories, from the last paragraph to the first. The
    // paragraphs' word lists hold the texts; nothing edits them while the count runs.
    TDocRange range;
    GetTextStoriesRange(range);
    const int32_t last = std::min(range.End.Par, ParagraphCount() - 1);
    std::vector<TPar*> pars(size_t(std::max(0, last + 1)), nullptr);
    std::vector<TRawEntry> raw;
    for (int32_t p = last; p >= 0; --p) {
        TPar* par = GetParagraph(p);
        if (par) {
            par->BuildWordList(p);
            pars[size_t(p)] = par;
            for (size_t n = par->WordList.size(); n-- > 0;)
                if (!par->WordList[n].empty())
                    raw.push_back({FoldedHash(par->WordList[n]), p, int32_t(n)});
        }
        if (p % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(MulDiv(last - p, 100, std::max(1, last)));
        }
    }
    const auto textOf = [&](const TRawEntry& e) -> const std::string& {
        return pars[size_t(e.Paragraph)]->WordList[size_t(e.Index)];
    };
    const auto recordOf = [&](const TRawEntry& e) -> const TWordRecord& {
        return pars[size_t(e.Paragraph)]->WordRecords[size_t(e.Index)];
    };
    if (cancelled()) return nullptr;

    // Equal texts (without regard to case) next to each other: by hash, and by text where
    // two texts share a hash.
    std::sort(raw.begin(), raw.end(), [](const TRawEntry& a, const TRawEntry& b) {
        if (a.Hash != b.Hash) return a.Hash < b.Hash;
        return a.Paragraph != b.Paragraph ? a.Paragraph < b.Paragraph : a.Index < b.Index;
    });
    struct TGroup {
        size_t Begin = 0, End = 0;
        bool Unwanted = false;
    };
    std::vector<TGroup> groups;
    for (size_t i = 0; i < raw.size();) {
        size_t j = i + 1;
        while (j < raw.size() && raw[j].Hash == raw[i].Hash)
            ++j;
        bool same = true;
        for (size_t k = i + 1; k < j && same; ++k)
            same = FoldedEqual(textOf(raw[k]), textOf(raw[i]));
        if (!same)
            std::stable_sort(raw.begin() + std::ptrdiff_t(i), raw.begin() + std::ptrdiff_t(j),
                             [&](const TRawEntry& a, const TRawEntry& b) {
                                 return FoldedLess(textOf(a), textOf(b));
                             });
        for (size_t k = i; k < j;) {
            size_t e = k + 1;
            while (e < j && FoldedEqual(textOf(raw[e]), textOf(raw[k])))
                ++e;
            groups.push_back({k, e, false});
            k = e;
        }
        i = j;
    }
    progress(300);
    if (cancelled()) return nullptr;

    // Phrases said once, and in English phrases that begin or end with a filler word, go
    // unless they are unwanted.
    statistics->Language = GetPredominantLanguage();
    const bool english = (statistics->Language & 0x3FF) == kEnglish;
    std::vector<std::pair<uint64_t, std::string>> unwanted;
    if (hooks.UnwantedWords)
        for (std::string& word : hooks.UnwantedWords(statistics->Language))
            unwanted.emplace_back(FoldedHash(word), std::move(word));
    std::sort(unwanted.begin(), unwanted.end());
    std::vector<TGroup> kept;
    for (TGroup& group : groups) {
        const TRawEntry& any = raw[group.Begin];
        for (auto it = std::lower_bound(unwanted.begin(), unwanted.end(),
                                        std::make_pair(any.Hash, std::string()));
             it != unwanted.end() && it->first == any.Hash && !group.Unwanted; ++it)
            group.Unwanted = FoldedEqual(it->second, textOf(any));
        if (recordOf(any).Phrase && !group.Unwanted &&
            (group.End - group.Begin == 1 || (english && HasFillerEdge(textOf(any)))))
            continue;
        kept.push_back(group);
    }
    groups.clear();
    groups.shrink_to_fit();
    std::sort(kept.begin(), kept.end(), [&](const TGroup& a, const TGroup& b) {
        return FoldedLess(textOf(raw[a.Begin]), textOf(raw[b.Begin]));
    });
    if (cancelled()) return nullptr;

    // Each entry: one run of records sorted by position, whose first record holds the count
    // and the entry's flags (any occurrence makes it a number); it is named as it is
    // written at its first occurrence.
    std::vector<std::vector<int32_t>> entryOf(pars.size()); // word list entry -> entry
    for (size_t p = 0; p < pars.size(); ++p)
        if (pars[p]) entryOf[p].assign(pars[p]->WordList.size(), -1);
    std::vector<int32_t> firstRecord; // per entry: its first occurrence's word list entry
    statistics->Occurrences.reserve(raw.size() / 2);
    for (const TGroup& group : kept) {
        const size_t first = statistics->Occurrences.size();
        const int32_t number = int32_t(statistics->Entries.size());
        size_t named = group.Begin;
        for (size_t k = group.Begin; k < group.End; ++k) {
            const TWordRecord& r = recordOf(raw[k]);
            statistics->Occurrences.push_back(
                {r.Paragraph, r.Start, r.End, r.Numeric, r.Phrase, 0, 0, 0});
            entryOf[size_t(raw[k].Paragraph)][size_t(raw[k].Index)] = number;
            const TWordRecord& best = recordOf(raw[named]);
            if (r.Paragraph < best.Paragraph ||
                (r.Paragraph == best.Paragraph && r.Start < best.Start))
                named = k;
        }
        std::sort(statistics->Occurrences.begin() + std::ptrdiff_t(first),
                  statistics->Occurrences.end(), PositionBefore);
        TWordOccurrenceRecord& head = statistics->Occurrences[first];
        for (size_t k = first + 1; k < statistics->Occurrences.size(); ++k)
            head.Numeric |= statistics->Occurrences[k].Numeric;
        head.Count = int32_t(group.End - group.Begin);
        head.Unwanted = group.Unwanted ? 1 : 0;
        firstRecord.push_back(raw[named].Index);
        statistics->Entries.emplace_back(textOf(raw[named]),
                                         int32_t(first * sizeof(TWordOccurrenceRecord)));
    }
    raw.clear();
    raw.shrink_to_fit();
    if (cancelled()) return nullptr;

    // A phrase that only ever occurs inside a longer repeated phrase says nothing of its own
    // ("long run" inside "in the long run"): the longer ones of the paragraph of its first
    // occurrence that start where it starts or before, in its sentence, are looked at.
    auto& entries = statistics->Entries;
    std::vector<bool> dropped(entries.size(), false);
    for (size_t n = entries.size(); n-- > 0;) {
        const TWordOccurrenceRecord& head = statistics->First(entries[n].second);
        if (!head.Phrase || head.Unwanted) continue;
        const TPar* par = pars[size_t(head.Paragraph)];
        const size_t at = size_t(firstRecord[n]);
        const std::vector<int32_t>& entryOfRecord = entryOf[size_t(head.Paragraph)];
        // Plain variables, not a structured binding: the lambda below captures them.
        const auto phraseRun = statistics->Run(entries[n].second);
        const auto phraseFirst = phraseRun.first, phraseEnd = phraseRun.second;
        const auto coversEveryOccurrence = [&](size_t r) {
            const TWordRecord& longer = par->WordRecords[r];
            if (longer.End < head.End || par->WordList[r].size() <= entries[n].first.size())
                return false;
            const int32_t e = entryOfRecord[r];
            if (e < 0) return false;
            const auto [longFirst, longEnd] = statistics->Run(entries[size_t(e)].second);
            if (longEnd - longFirst < phraseEnd - phraseFirst) return false;
            for (auto a = phraseFirst, b = longFirst; a != phraseEnd; ++a, ++b)
                if (b->Paragraph != a->Paragraph || b->Start > a->Start || b->End < a->End)
                    return false;
            return true;
        };
        bool drop = false;
        const int32_t sentence = par->Sentences[at];
        for (size_t r = at; !drop && r-- > 0;) {
            if (par->Sentences[r] != sentence) break;
            drop = coversEveryOccurrence(r);
        }
        for (size_t r = at + 1; !drop && r < par->WordRecords.size(); ++r) {
            if (par->Sentences[r] != sentence || par->WordRecords[r].Start > head.Start) break;
            drop = coversEveryOccurrence(r);
        }
        dropped[n] = drop;
        if (n % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(300 + MulDiv(int32_t(entries.size() - n), 100, int32_t(entries.size())));
        }
    }
    size_t count = 0;
    for (size_t n = 0; n < entries.size(); ++n) {
        if (dropped[n]) continue;
        if (count != n) entries[count] = std::move(entries[n]);
        ++count;
    }
    entries.resize(count);
    statistics->Stamps[0] = serials[0];
    statistics->Stamps[1] = serials[1];
    progress(410);
    WordStatistics = std::move(statistics);
    return WordStatistics.get();
}

} // namespace vel
