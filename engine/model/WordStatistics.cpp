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

struct TRawEntry {
    std::string Text, Key; // Key: folded, for order and equality
    TWordOccurrenceRecord Record;
};

} // namespace

int CompareWordsIgnoringCase(std::string_view a, std::string_view b) {
    const int c = Fold(a).compare(Fold(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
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

    // Every word and phrase of the text stories, from the last paragraph to the first.
    TDocRange range;
    GetTextStoriesRange(range);
    const int32_t last = std::min(range.End.Par, ParagraphCount() - 1);
    std::vector<TRawEntry> raw;
    for (int32_t p = last; p >= 0; --p) {
        TPar* par = GetParagraph(p);
        if (!par) continue;
        par->BuildWordList(p);
        for (size_t n = par->WordList.size(); n-- > 0;) {
            const TWordRecord& r = par->WordRecords[n];
            TRawEntry entry;
            entry.Text = par->WordList[n];
            entry.Key = Fold(entry.Text);
            entry.Record = {r.Paragraph, r.Start, r.End, r.Numeric, r.Phrase, 0, 0, 0};
            raw.push_back(std::move(entry));
        }
        if (p % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(MulDiv(last - p, 100, std::max(1, last)));
        }
    }
    if (cancelled()) return nullptr;
    std::stable_sort(raw.begin(), raw.end(),
                     [](const TRawEntry& a, const TRawEntry& b) { return a.Key < b.Key; });
    progress(300);
    if (cancelled()) return nullptr;

    // Equal entries become one run of records, sorted by position; the run's first record
    // holds the count.
    statistics->Occurrences.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        size_t j = i + 1;
        while (j < raw.size() && raw[j].Key == raw[i].Key)
            ++j;
        if (raw[i].Text.empty()) {
            i = j;
            continue;
        }
        const size_t first = statistics->Occurrences.size();
        for (size_t k = i; k < j; ++k)
            statistics->Occurrences.push_back(raw[k].Record);
        std::sort(statistics->Occurrences.begin() + first, statistics->Occurrences.end(),
                  PositionBefore);
        // The flags of the entry are those of its first record: any occurrence makes it a
        // number.
        TWordOccurrenceRecord& head = statistics->Occurrences[first];
        for (size_t k = first + 1; k < statistics->Occurrences.size(); ++k)
            head.Numeric |= statistics->Occurrences[k].Numeric;
        head.Count = int32_t(j - i);
        // The entry is named as it is written at its first occurrence.
        size_t named = i;
        for (size_t k = i + 1; k < j; ++k)
            if (PositionBefore(raw[k].Record, raw[named].Record)) named = k;
        statistics->Entries.emplace_back(raw[named].Text,
                                         int32_t(first * sizeof(TWordOccurrenceRecord)));
        i = j;
    }
    raw.clear();
    raw.shrink_to_fit();
    if (cancelled()) return nullptr;

    statistics->Language = GetPredominantLanguage();
    const bool english = (statistics->Language & 0x3FF) == kEnglish;
    auto& entries = statistics->Entries;
    // The first entry equal to a text, or -1.
    const auto find = [&](std::string_view text) -> int32_t {
        const std::string key = Fold(text);
        const auto it =
            std::lower_bound(entries.begin(), entries.end(), key,
                             [](const auto& e, const std::string& k) { return Fold(e.first) < k; });
        return it != entries.end() && Fold(it->first) == key ? int32_t(it - entries.begin()) : -1;
    };
    std::vector<bool> dropped(entries.size(), false);
    for (size_t n = entries.size(); n-- > 0;) {
        TWordOccurrenceRecord& head = statistics->Occurrences[size_t(entries[n].second) / 20];
        if (hooks.IsUnwanted && hooks.IsUnwanted(statistics->Language, entries[n].first)) {
            head.Unwanted = 1;
            continue;
        }
        if (!head.Phrase) continue;
        if (head.Count == 1 || (english && HasFillerEdge(entries[n].first))) {
            dropped[n] = true;
            continue;
        }
        // A phrase that only ever occurs inside a longer repeated phrase says nothing of its
        // own ("the end of" inside "in the end of"): the longer ones of the paragraph of its
        // first occurrence that start where it starts or before, in its sentence, are
        // looked at.
        const TPar* par = GetParagraph(head.Paragraph);
        if (par && par->WordRecords.size() == par->WordList.size()) {
            const auto [phraseFirst, phraseEnd] = statistics->Run(entries[n].second);
            size_t at = par->WordRecords.size();
            for (size_t r = 0; r < par->WordRecords.size(); ++r)
                if (par->WordRecords[r].Start == head.Start &&
                    par->WordRecords[r].End == head.End && par->WordRecords[r].Phrase) {
                    at = r;
                    break;
                }
            const auto coversEveryOccurrence = [&](size_t r) {
                const TWordRecord& longer = par->WordRecords[r];
                if (longer.End < head.End || par->WordList[r].size() <= entries[n].first.size())
                    return false;
                const int32_t e = find(par->WordList[r]);
                if (e < 0) return false;
                const auto [longFirst, longEnd] = statistics->Run(entries[size_t(e)].second);
                if (longEnd - longFirst < phraseEnd - phraseFirst) return false;
                for (auto a = phraseFirst, b = longFirst; a != phraseEnd; ++a, ++b)
                    if (b->Paragraph != a->Paragraph || b->Start > a->Start || b->End < a->End)
                        return false;
                return true;
            };
            bool drop = false;
            if (at < par->WordRecords.size()) {
                const int32_t sentence = par->Sentences[at];
                for (size_t r = at; !drop && r-- > 0;) {
                    if (par->Sentences[r] != sentence) break;
                    drop = coversEveryOccurrence(r);
                }
                for (size_t r = at + 1; !drop && r < par->WordRecords.size(); ++r) {
                    if (par->Sentences[r] != sentence || par->WordRecords[r].Start > head.Start)
                        break;
                    drop = coversEveryOccurrence(r);
                }
            }
            dropped[n] = drop;
        }
        if (n % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(300 + MulDiv(int32_t(entries.size() - n), 100, int32_t(entries.size())));
        }
    }
    size_t kept = 0;
    for (size_t n = 0; n < entries.size(); ++n) {
        if (dropped[n]) continue;
        if (kept != n) entries[kept] = std::move(entries[n]);
        ++kept;
    }
    entries.resize(kept);
    statistics->Stamps[0] = serials[0];
    statistics->Stamps[1] = serials[1];
    progress(410);
    WordStatistics = std::move(statistics);
    return WordStatistics.get();
}

} // namespace vel
