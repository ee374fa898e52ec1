// A document's counts. The words and phrases for the overused-words tool: the paragraphs'
// word lists gathered into one list, equal entries (without regard to case) grouped into runs
// of occurrence records in document order, and the phrases that say nothing of their own left
// out. The statistics command's counts of the selection or the text stories. The editing
// time that typing ticks on, and the per-file editing records.

#include "engine/model/WordStatistics.h"

#include "core/CharTables.h"
#include "core/DateTime.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/DocumentStatistics.h"
#include "engine/model/EditingTime.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/ParagraphWords.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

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

const TWordStatistics* TDoc::BuildWordFrequencies(const TWordCountHooks& hooks) {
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
    const auto textOf = [&](const TRawEntry& e) -> std::string_view {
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
        statistics->Entries.emplace_back(std::string(textOf(raw[named])),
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

// ---- document statistics ----

namespace vel {

bool IsCountedCharacter(uint8_t companion) {
    return companion >= 32 || (companion >= scNonBreakingSpace && companion <= scEnDash) ||
           (companion >= scWideChar && companion <= scQuarterEmSpace);
}

bool IsCountedSpace(uint8_t companion) {
    return companion == ' ' || companion == scNonBreakingSpace ||
           (companion >= scEnSpace && companion <= scQuarterEmSpace);
}

namespace {

// What one count gathers before the record is filled. Words, sentences and lines are
// counted as (paragraph, offset or line) pairs, each added unless it equals the last one:
// a word or sentence met again from the next range of a multiple selection counts once.
class TStatisticsCounter {
public:
    TStatisticsCounter(const TDoc& doc, bool wordsOnly, bool forFields,
                       const TStatisticsProgress* progress, int32_t firstParagraph)
        : doc_(doc), wordsOnly_(wordsOnly), light_(wordsOnly || forFields), progress_(progress),
          firstParagraph_(firstParagraph) {}

    void CountPart(int32_t p, int32_t s, int32_t e);
    void AddPages(int32_t first, int32_t last) {
        for (int32_t page = first; page <= last; ++page)
            if (pages_.empty() || pages_.back() != page) pages_.push_back(page);
    }
    void Fill(TDocStatistics& out) const;
    int32_t Characters[2] = {0, 0}; // without spaces, with spaces
    int32_t Pictures = 0;
    int32_t PlainWords = 0;

private:
    using TPair = std::pair<int32_t, int32_t>;
    static void AddPair(std::vector<TPair>& list, TPair pair) {
        if (list.empty() || list.back() != pair) list.push_back(pair);
    }
    void CountWord(const TSpan& word, int32_t s, int32_t e);
    void CountWords(const TPar& par, int32_t p, int32_t s, int32_t e);
    void CountSentences(int32_t p, int32_t s, int32_t e, int32_t length);
    void CountStructure(const TPar& par, int32_t p, int32_t s, int32_t e);

    const TDoc& doc_;
    const bool wordsOnly_;
    const bool light_; // no paragraphs, lines, tables or sentences
    const TStatisticsProgress* progress_;
    const int32_t firstParagraph_; // the progress counts the paragraphs from it
    std::vector<int32_t> pages_, paragraphs_, tables_;
    std::vector<TPair> words_, sentences_, lines_;
    TDocRange lastTable_{{-1, 0, 0, 0}, {-2, 0, 0, 0}};
};

void TStatisticsCounter::CountWord(const TSpan& word, int32_t s, int32_t e) {
    const int32_t start = word.Position.Offset;
    if (word.Length <= 0 || start >= e || start + word.Length <= s) return;
    if (wordsOnly_)
        ++PlainWords;
    else
        AddPair(words_, {word.Position.Par, start});
}

void TStatisticsCounter::CountWords(const TPar& par, int32_t p, int32_t s, int32_t e) {
    const int32_t last = par.CharCount() - 1; // the end mark
    const TParagraphWords words(doc_, p);
    // The next word start after `from`, or -1 where the walk ends.
    auto nextStart = [&](int32_t from) {
        const TDocPosition next = words.NextWordStart(from);
        if (next.Par != p || next.Offset >= e || next.Offset >= last || next.Offset <= from)
            return -1;
        return next.Offset;
    };
    TSpan current = words.WordAt(s);
    if (current.Length <= 0) current = {{p, s, 0, 0}, 0};
    CountWord(current, s, e);
    for (;;) {
        const int32_t currentEnd = current.Position.Offset + current.Length;
        int32_t next = nextStart(current.Position.Offset);
        if (next < 0) break;
        // Ctrl+Right stopped inside the word (at punctuation): go on from the word's end.
        if (next <= currentEnd && current.Length > 0) next = nextStart(currentEnd);
        if (next < 0) break;
        TSpan word = words.WordAt(next);
        // The walk only moves forward, whatever the word found there.
        if (word.Length <= 0 || word.Position.Offset <= current.Position.Offset)
            word = {{p, next, 0, 0}, 0};
        else
            CountWord(word, s, e);
        current = word;
    }
}

void TStatisticsCounter::CountSentences(int32_t p, int32_t s, int32_t e, int32_t length) {
    if (s >= length - 1) return;
    TDocPosition at{p, s, 0, 0};
    int32_t previousStart = -1;
    for (bool first = true;; first = false) {
        TDocRange sentence;
        doc_.GetSentenceRange(at, sentence);
        const int32_t start = sentence.Start.Offset;
        const int32_t end = sentence.End.Par == p ? sentence.End.Offset : length;
        if (sentence.Start.Par != p || end <= start || start >= e || end <= s ||
            (!first && start <= previousStart))
            return;
        if (!doc_.GetRangeTextAnsi(sentence).empty()) AddPair(sentences_, {p, start});
        previousStart = start;
        const TDocPosition next = doc_.FindNextWordStart({p, end, 0, 0});
        if (next.Par != p) return;
        at = next;
    }
}

void TStatisticsCounter::CountStructure(const TPar& par, int32_t p, int32_t s, int32_t e) {
    if (paragraphs_.empty() || paragraphs_.back() != p) paragraphs_.push_back(p);
    // Lines: the one holding s (at a wrap, the line it starts) to the one ending at e.
    const TLine* first = par.FindLine(s, INT32_MAX, false);
    const TLine* last = par.FindLine(e, 0, false);
    if (first && last) {
        const auto& lines = par.Lines;
        const auto a = std::find(lines.begin(), lines.end(), first);
        const auto b = std::find(a, lines.end(), last);
        if (a != lines.end() && b != lines.end())
            for (auto line = a; line <= b; ++line)
                AddPair(lines_, {p, static_cast<int32_t>(line - lines.begin())});
    }
    if (par.Format[paInTable] && !(lastTable_.Start.Par <= p && p <= lastTable_.End.Par)) {
        TDocRange table;
        if (doc_.GetTableRange(p, table)) {
            lastTable_ = table;
            if (std::find(tables_.begin(), tables_.end(), table.Start.Par) == tables_.end())
                tables_.push_back(table.Start.Par);
        }
    }
}

void TStatisticsCounter::CountPart(int32_t p, int32_t s, int32_t e) {
    if (progress_ && progress_->Position) progress_->Position(p - firstParagraph_);
    const TPar* par = doc_.GetParagraph(p);
    if (!par) return;
    if (par->Format[paInTable] && (doc_.IsRowEndParagraph(p) || doc_.IsInMergedCell(p))) return;
    const int32_t length = par->CharCount();
    s = std::clamp(s, 0, length);
    e = std::clamp(e, s, length);
    if (!light_) CountStructure(*par, p, s, e);
    CountWords(*par, p, s, e);
    const uint8_t* bytes = par->Companion.Bytes();
    for (int32_t i = s; i < e; ++i) {
        const uint8_t c = bytes[i];
        if (c == scObject) ++Pictures;
        if (!IsCountedCharacter(c)) continue;
        ++Characters[1];
        if (!IsCountedSpace(c)) ++Characters[0];
    }
    if (!light_) CountSentences(p, s, e, length);
}

void TStatisticsCounter::Fill(TDocStatistics& out) const {
    out.CharsWithoutSpaces = Characters[0];
    out.CharsWithSpaces = Characters[1];
    out.Pictures = Pictures;
    if (wordsOnly_) {
        out.Words = PlainWords;
        return;
    }
    out.Pages = static_cast<int32_t>(pages_.size());
    out.Words = static_cast<int32_t>(words_.size());
    out.Sentences = static_cast<int32_t>(sentences_.size());
    out.Paragraphs = static_cast<int32_t>(paragraphs_.size());
    out.Lines = static_cast<int32_t>(lines_.size());
    out.Tables = static_cast<int32_t>(tables_.size());
}

} // namespace

void TDoc::ComputeStatistics(TDocStatistics& out, const TStatisticsProgress* progress) {
    TPooledFragment ranges;
    if (HasSelection()) {
        *ranges = *Selection;
    } else {
        const int32_t last = std::min(GetStoryLastParagraph(2), ParagraphCount() - 1);
        const TPar* end = GetParagraph(last);
        ranges->SetSingle(0, 0, std::max(0, last), end ? end->CharCount() : 0);
    }
    ComputeRangeStatistics(*this, *ranges, out, progress);
}

void ComputeRangeStatistics(TDoc& doc, const TCompoundFragment& ranges, TDocStatistics& out,
                            const TStatisticsProgress* progress) {
    const bool wordsOnly = doc.Flag(flWordsOnlyStatistics);
    const bool forFields = doc.Flag(flRefreshingCountFields);
    out = {};
    const int32_t count = ranges.GetCount();
    if (count <= 0) return;
    if (!wordsOnly) doc.PaginateAll();
    if (progress && progress->Begin)
        progress->Begin(ranges.GetItem(count - 1).End.Par - ranges.GetItem(0).Start.Par + 1,
                        PreparingStatisticsMessage);

    TStatisticsCounter counter(doc, wordsOnly, forFields, progress, ranges.GetItem(0).Start.Par);
    if (!wordsOnly) {
        TDocPosition end = ranges.GetItem(count - 1).End;
        doc.LocatePosition(end, false);
    }
    for (int32_t r = 0; r < count; ++r) {
        const TDocRange range = ranges.GetItem(r);
        if (!wordsOnly) {
            TDocPosition start = range.Start, end = range.End;
            doc.LocatePosition(start, false);
            doc.LocatePosition(end, true);
            counter.AddPages(start.Page, std::max(start.Page, end.Page));
        }
        for (int32_t p = range.Start.Par; p <= range.End.Par; ++p) {
            const TPar* par = doc.GetParagraph(p);
            if (!par) continue;
            const int32_t s = p == range.Start.Par ? range.Start.Offset : 0;
            // A range that ends at the start of a paragraph selects nothing of it.
            if (p == range.End.Par && p > range.Start.Par && range.End.Offset == 0) break;
            const int32_t e = p == range.End.Par ? range.End.Offset : par->CharCount();
            counter.CountPart(p, s, e);
        }
    }
    counter.Fill(out);
    if (!wordsOnly) {
        std::vector<TField*> references;
        doc.CollectFieldsInFragments(ranges, fkNoteReference, references, 255);
        for (const TField* reference : references)
            ++(reference->Note && reference->Note->Endnote ? out.Endnotes : out.Footnotes);
        out.FileSize = doc.Props.FileSize;
        out.FormatCode = doc.FormatCode;
    }
    if (progress && progress->End) progress->End();
}

TDocStatistics CountInLightMode(TDoc& doc, const TCompoundFragment& ranges, uint8_t lightMode) {
    TDocStatistics out;
    doc.PushFlagOn(lightMode);
    struct TPop {
        TDoc& Doc;
        ~TPop() { Doc.PopFlags(1); }
    } pop{doc};
    ComputeRangeStatistics(doc, ranges, out, nullptr);
    return out;
}

TDocStatistics CountMainText(TDoc& doc, uint8_t lightMode) {
    TPooledFragment ranges;
    const TDocRange main = doc.GetMainTextRange();
    ranges->SetSingle(main.Start.Par, main.Start.Offset, main.End.Par, main.End.Offset);
    return CountInLightMode(doc, *ranges, lightMode);
}

} // namespace vel

// ---- editing time ----

namespace vel {

namespace {

int32_t ReadRecordWord(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void WriteRecordWord(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<TWritingDataEntry>::iterator FindEntry(std::vector<TWritingDataEntry>& list,
                                                   const std::string& name) {
    return std::lower_bound(
        list.begin(), list.end(), name,
        [](const TWritingDataEntry& e, const std::string& n) { return e.Name < n; });
}

} // namespace

std::optional<TEditingRecord> FindEditingRecord(const std::string& name) {
    auto& list = Options().WritingData;
    auto it = FindEntry(list, name);
    if (it == list.end() || it->Name != name) return std::nullopt;
    return TEditingRecord{ReadRecordWord(&it->Data[0]), ReadRecordWord(&it->Data[4]),
                          ReadRecordWord(&it->Data[8])};
}

void WriteEditingRecord(const std::string& name, const TEditingRecord& record) {
    auto& list = Options().WritingData;
    auto it = FindEntry(list, name);
    if (it == list.end() || it->Name != name) it = list.insert(it, TWritingDataEntry{name, {}});
    WriteRecordWord(&it->Data[0], record.Seconds);
    WriteRecordWord(&it->Data[4], record.TypedChars);
    WriteRecordWord(&it->Data[8], record.Day);
}

std::string EditingRecordName(const TDoc& doc) {
    return doc.Settings.DavevuVode ? std::string("Davevu Vode") : doc.FileName;
}

int32_t EditingSeconds(double editingTimeMs) {
    // nearbyint rounds in the default mode: to the nearest, ties to even.
    const double seconds = std::nearbyint(editingTimeMs / 1000.0);
    return static_cast<int32_t>(std::clamp(seconds, 0.0, 2147483647.0));
}

void TDoc::TickEditingTime() {
    using namespace std::chrono;
    TickEditingTime(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TDoc::TickEditingTime(int64_t nowMs) {
    // 64-bit milliseconds do not wrap; a difference outside the limit is a pause, also when
    // the clock source went back.
    const int64_t elapsed = LastEditingTick != 0 ? nowMs - LastEditingTick : -1;
    EditingTime += static_cast<double>(
        elapsed >= 0 && elapsed <= EditingTickLimitMs ? elapsed : EditingPauseMs);
    // 0 stands for "no tick yet": a clock at exactly 0 is taken as 1 ms.
    LastEditingTick = nowMs != 0 ? nowMs : 1;
}

void TDoc::RecordEditingTime() {
    const std::string name = EditingRecordName(*this);
    if (name.empty()) return;
    WriteEditingRecord(
        name, {EditingSeconds(EditingTime), TypedCharacters, DateToDayNumber(DocumentTimeNow())});
}

} // namespace vel
