// A document's counts. The words and phrases for the overused-words tool: the paragraphs'
// words gathered into one table, equal words and phrases (without regard to case) grouped
// through hashes of their text into runs of occurrence records in document order, and the
// phrases said once or that say nothing of their own left out. The statistics command's counts of
// the selection or the text stories. The editing time that typing ticks on, and the per-file
// editing records.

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
#include "engine/model/WordTable.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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

// Whether the text is the lower-case text without regard to case.
bool FoldsTo(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    const auto& fold = FoldTable();
    for (size_t i = 0; i < text.size(); ++i)
        if (fold[uint8_t(text[i])] != uint8_t(lower[i])) return false;
    return true;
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
    for (const char* filler : {"a", "and", "or", "that", "the", "to"})
        if (FoldsTo(word, filler)) return true;
    return false;
}

// "to" followed by at least two more words ("to be sure") starts a phrase worth keeping.
bool ToWithTwoMoreWords(std::string_view phrase) {
    if (phrase.size() < 3 || !FoldsTo(phrase.substr(0, 3), "to ")) return false;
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
    return !(FoldsTo(first, "to") && ToWithTwoMoreWords(phrase));
}

// The hash of a text without regard to case, continued from the hash of the text before it:
// a polynomial in the folded bytes, so that the hash of any stretch of a text follows from
// the hashes of the text up to its two ends.
constexpr uint64_t kHashBase = 1099511628211ull;

uint64_t FoldedHash(std::string_view text, uint64_t hash = 0) {
    const auto& fold = FoldTable();
    for (char c : text)
        hash = hash * kHashBase + fold[uint8_t(c)] + 1u;
    return hash;
}

// Spreads a hash's bits over all 64 for table positions: one to one, so that spread hashes
// are equal when the hashes are. The tables below take hashes spread, each spread once.
uint64_t MixHash(uint64_t h) {
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// Asks for the memory at the address ahead of its use: the count's tables are larger than
// the caches, and the words and phrases of a stretch of text are looked up one after another.
// On x86 the instruction is written out: GCC 12 leaves out __builtin_prefetch in these
// functions (it takes them for ones without effects).
inline void Prefetch(const void* address) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#elif defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

bool FoldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Most equal texts are written alike: those need no folding.
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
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

// Says of each hash added whether it was added more than once, in memory of a bounded size.
// It may say "more than once" of a hash added once, never "once" of a repeated one: three
// two-bit counters a hash, in one cache line's block of the table.
class TRepeatFilter {
public:
    // Sized for the hashes of the words and phrases of that many words; `spread` hashes a
    // word share a cache line's block.
    explicit TRepeatFilter(size_t words, size_t spread = 2)
        : blocks_(std::bit_ceil(std::clamp<size_t>(words / spread, 1, kMaxBlocks))) {}

    void Add(uint64_t hash) {
        Block& block = Locate(hash);
        for (unsigned c : counters_) {
            uint64_t& word = block.Words[c / 32];
            const unsigned shift = c % 32 * 2;
            if (((word >> shift) & 3) < 2) word += uint64_t(1) << shift;
        }
    }
    void Prefetch(uint64_t hash) const {
        vel::Prefetch(&blocks_[size_t(hash) & (blocks_.size() - 1)]);
    }
    bool Repeated(uint64_t hash) {
        const Block& block = Locate(hash);
        for (unsigned c : counters_)
            if (((block.Words[c / 32] >> (c % 32 * 2)) & 3) < 2) return false;
        return true;
    }

private:
    static constexpr size_t kMaxBlocks = size_t(1) << 19; // 32 MB
    struct alignas(64) Block {
        uint64_t Words[8] = {};
    };

    // The hash's block, its three distinct counters in counters_: the first anywhere in the
    // block, the others 1 to 64 and 65 to 192 places after it, round the block.
    Block& Locate(uint64_t hash) {
        const unsigned first = unsigned(hash >> 40) & 255;
        counters_[0] = first;
        counters_[1] = (first + 1 + (unsigned(hash >> 48) & 63)) & 255;
        counters_[2] = (first + 65 + (unsigned(hash >> 54) & 127)) & 255;
        return blocks_[size_t(hash) & (blocks_.size() - 1)];
    }

    std::vector<Block> blocks_;
    unsigned counters_[3] = {0, 0, 0};
};

// Says of a hash whether it may be one of a set's, in a bitset small enough to stay in the
// caches: two bits a hash, in one 64-bit word of it. It may say "may be" of any hash, never
// "no" of one of the set's.
class THashSet {
public:
    explicit THashSet(size_t hashes)
        : words_(std::bit_ceil(std::max<size_t>(hashes / 4, 64)), 0) {}
    void Add(uint64_t hash) {
        const uint64_t mixed = hash;
        words_[Index(mixed)] |= Bits(mixed);
    }
    bool MayHold(uint64_t hash) const {
        const uint64_t mixed = hash;
        const uint64_t bits = Bits(mixed);
        return (words_[Index(mixed)] & bits) == bits;
    }

private:
    size_t Index(uint64_t mixed) const { return size_t(mixed) & (words_.size() - 1); }
    static uint64_t Bits(uint64_t mixed) {
        return uint64_t(1) << (mixed >> 52 & 63) | uint64_t(1) << (mixed >> 58);
    }
    std::vector<uint64_t> words_;
};

// A text the count met (without regard to case): its first occurrence and how often it occurs.
struct TTextGroup {
    uint64_t Hash = 0; // of its text, spread
    uint32_t At = 0;       // the first occurrence's text in the table
    uint32_t Length = 0;
    int32_t Paragraph = 0; // of the first occurrence
    uint32_t First = 0;    // the first occurrence's first word in the table
    int32_t Count = 0;
    int32_t Entry = -1; // its entry while it has one
    uint32_t Next = 0;  // the next record of its run to fill
    uint8_t Extra = 0;  // the first occurrence's words after its first
    bool Unwanted = false;
    bool Shared = false; // another group has the same hash

    uint32_t Last() const { return First + Extra; }
};

// The groups, found by hash and text in a table of open addressing. A lookup reads a slot,
// the group it names and the group's text, each where the one before says: the prefetches
// ask for them in that order, a few lookups apart, so that each finds the one before it
// at hand.
class TTextGroups {
public:
    explicit TTextGroups(const TWordTable& table) : table_(table), slots_(1024, 0) {}

    // The first slot the hash's lookup reads.
    void Prefetch(uint64_t hash) const { vel::Prefetch(&slots_[Home(hash)]); }
    // What a lookup of the hash reads, at a stage of Pipelined: the slot, the group it names
    // when its tag matches, then the group's text or, when records are given, the record its
    // next occurrence fills.
    void PrefetchStage(uint64_t hash, int stage,
                       const std::vector<TWordOccurrenceRecord>* records = nullptr) const {
        if (stage == 0) return Prefetch(hash);
        const uint64_t slot = slots_[Home(hash)];
        if (slot == 0 || uint32_t(slot >> 32) != Tag(hash)) return;
        const TTextGroup& group = Groups[size_t(uint32_t(slot)) - 1];
        if (stage == 1)
            vel::Prefetch(&group);
        else if (!records)
            vel::Prefetch(table_.Text.data() + group.At);
        else if (group.Entry >= 0 && group.Next < records->size())
            vel::Prefetch(&(*records)[group.Next]);
    }
    // The group of the text of words first to last, whose hash is given; -1 when none.
    int32_t Find(uint64_t hash, size_t first, size_t last) const {
        const std::string_view text = table_.Span(first, last);
        const uint32_t tag = Tag(hash);
        for (size_t at = Home(hash);; at = (at + 1) & (slots_.size() - 1)) {
            const uint64_t slot = slots_[at];
            if (slot == 0) return -1;
            if (uint32_t(slot >> 32) != tag) continue;
            const int32_t g = int32_t(uint32_t(slot)) - 1;
            const TTextGroup& group = Groups[size_t(g)];
            if (group.Hash == hash && group.Length == text.size() &&
                FoldedEqual(std::string_view(table_.Text).substr(group.At, group.Length), text))
                return g;
        }
    }
    // The group of words that are known to have one: their text needs no comparing when
    // no other group has its hash.
    int32_t FindGrouped(uint64_t hash, size_t first, size_t last) const {
        const uint32_t tag = Tag(hash);
        for (size_t at = Home(hash);; at = (at + 1) & (slots_.size() - 1)) {
            const uint64_t slot = slots_[at];
            if (slot == 0) return -1;
            if (uint32_t(slot >> 32) != tag) continue;
            const int32_t g = int32_t(uint32_t(slot)) - 1;
            const TTextGroup& group = Groups[size_t(g)];
            if (group.Hash == hash) return group.Shared ? Find(hash, first, last) : g;
        }
    }
    // The same as Find, made when missing with the words as its first occurrence.
    TTextGroup& Add(uint64_t hash, int32_t paragraph, size_t first, size_t last) {
        const int32_t found = Find(hash, first, last);
        if (found >= 0) return Groups[size_t(found)];
        if ((Groups.size() + 1) * 2 > slots_.size()) {
            std::vector<uint64_t>(slots_.size() * 2, 0).swap(slots_);
            for (size_t g = 0; g < Groups.size(); ++g)
                Place(Groups[g].Hash, g);
        }
        bool shared = false;
        for (size_t at = Home(hash); slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
            TTextGroup& other = Groups[size_t(uint32_t(slots_[at])) - 1];
            if (other.Hash == hash) other.Shared = shared = true;
        }
        Place(hash, Groups.size());
        TTextGroup& group = Groups.emplace_back();
        group.Shared = shared;
        group.Hash = hash;
        group.At = table_.Words[first].At;
        group.Length = uint32_t(table_.Span(first, last).size());
        group.Paragraph = paragraph;
        group.First = uint32_t(first);
        group.Extra = uint8_t(last - first);
        return group;
    }

    std::vector<TTextGroup> Groups;

private:
    size_t Home(uint64_t hash) const { return size_t(hash) & (slots_.size() - 1); }
    static uint32_t Tag(uint64_t hash) { return uint32_t(hash >> 32); }
    void Place(uint64_t hash, size_t group) {
        size_t at = Home(hash);
        while (slots_[at] != 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = uint64_t(Tag(hash)) << 32 | (group + 1);
    }

    const TWordTable& table_;
    // A group's number + 1 below the high bits of its mixed hash, 0 when free; at most half
    // are used.
    std::vector<uint64_t> slots_;
};

// A word (no words after its first) or a phrase, with the hash of its text.
struct TWordOrPhrase {
    uint64_t Hash = 0; // spread
    int32_t Paragraph = 0;
    uint32_t First = 0; // its first word in the table
    uint8_t Extra = 0;  // its words after the first
    bool Numeric = false;
    bool Candidate = false; // what a walk's step says of it for the steps after
};

// Whether equal texts of words and phrases are always split into the same words: no byte of
// a key is, without regard to case, one a separator holds, every separator holds something,
// and case makes no separators differ. Then a phrase whose text occurs twice has its words
// but the last in a text that occurs twice too.
bool SplitsAlike(const TWordTable& table) {
    const auto& fold = FoldTable();
    std::array<bool, 256> inKey{}, inSeparator{};
    const uint8_t* text = reinterpret_cast<const uint8_t*>(table.Text.data());
    for (size_t w = 0; w < table.Words.size(); ++w) {
        const TWordTable::TWord& word = table.Words[w];
        const size_t keyEnd = size_t(word.At) + word.Length;
        const size_t next = w + 1 < table.Words.size() ? table.Words[w + 1].At : table.Text.size();
        for (size_t i = word.At; i < keyEnd; ++i)
            inKey[fold[text[i]]] = true;
        if (next == keyEnd && w + 1 < table.Words.size()) return false;
        for (size_t i = keyEnd; i < next; ++i)
            inSeparator[text[i]] = true;
    }
    for (int c = 0; c < 256; ++c)
        if (inSeparator[size_t(c)] && (fold[size_t(c)] != c || inKey[size_t(c)])) return false;
    return true;
}

// The hashes of the words of a stretch of a sentence, each word's text hashed once: of each
// word's key alone, and of the text from the end of the word before to the end of the word
// with the power of the base that carries a hash over that text. A phrase's hash is its first
// word's, carried over each following word in turn: FoldedHash of the phrase's text.
class TSentenceHashes {
public:
    // For words [begin, end) of the table.
    void Compute(const TWordTable& table, size_t begin, size_t end) {
        begin_ = begin;
        end_ = end;
        const size_t n = end - begin;
        key_.resize(n);
        step_.resize(n);
        power_.resize(n);
        const auto& fold = FoldTable();
        const char* text = table.Text.data();
        for (size_t k = 0; k < n; ++k) {
            const TWordTable::TWord& word = table.Words[begin + k];
            const size_t keyEnd = size_t(word.At) + word.Length;
            const size_t from = k == 0 ? size_t(word.At)
                                       : size_t(table.Words[begin + k - 1].At) +
                                             table.Words[begin + k - 1].Length;
            uint64_t step = 0, power = 1;
            for (size_t i = from; i < word.At; ++i) {
                step = step * kHashBase + fold[uint8_t(text[i])] + 1u;
                power *= kHashBase;
            }
            uint64_t key = 0, keyPower = 1;
            for (size_t i = word.At; i < keyEnd; ++i) {
                key = key * kHashBase + fold[uint8_t(text[i])] + 1u;
                keyPower *= kHashBase;
            }
            key_[k] = key;
            step_[k] = step * keyPower + key;
            power_[k] = power * keyPower;
        }
    }
    bool Holds(size_t begin, size_t end) const { return begin == begin_ && end == end_; }
    uint64_t Word(size_t w) const { return key_[w - begin_]; }
    // The hash of a phrase ending at word w - 1 (or of that word) carried over to word w.
    uint64_t Extend(uint64_t hash, size_t w) const {
        return hash * power_[w - begin_] + step_[w - begin_];
    }

private:
    size_t begin_ = 0, end_ = 0;
    std::vector<uint64_t> key_, step_, power_;
};

// Where a walk over the words and phrases of paragraphs stands: the words of the paragraph's
// sentences from the word on are still to come.
struct TWalkPosition {
    int32_t Paragraph = 0;
    size_t Sentence = 0;
    size_t Word = 0;
    TSentenceHashes Hashes; // of the sentence being walked
};

// The words and phrases from the position on in the order of the paragraphs' word lists,
// until there are at least `most` (all phrases of a word go together) or the paragraphs end;
// the position moves past them. With limits, only as many of a word's phrases as its limit
// says, the shortest.
void CollectWordsAndPhrases(const TWordTable& table,
                            const std::vector<uint32_t>& paragraphSentences, size_t most,
                            TWalkPosition& at, std::vector<TWordOrPhrase>& out,
                            const std::vector<uint8_t>* limits) {
    out.clear();
    const int32_t paragraphs = int32_t(paragraphSentences.size()) - 1;
    for (; at.Paragraph < paragraphs; ++at.Paragraph) {
        const int32_t p = at.Paragraph;
        for (; at.Sentence < paragraphSentences[size_t(p) + 1]; ++at.Sentence) {
            const size_t begin = table.Sentences[at.Sentence], end = table.SentenceEnd(at.Sentence);
            if (!at.Hashes.Holds(begin, end)) at.Hashes.Compute(table, begin, end);
            const TSentenceHashes& hashes = at.Hashes;
            for (at.Word = std::max(at.Word, begin); at.Word < end; ++at.Word) {
                if (out.size() >= most) return;
                const size_t w = at.Word;
                uint64_t hash = hashes.Word(w);
                out.push_back({MixHash(hash), p, uint32_t(w), 0,
                               bool(table.Words[w].Flags & TWordTable::wNumeric)});
                size_t hashed = w; // the last word in the hash
                size_t left = limits ? (*limits)[w] : SIZE_MAX;
                if (left == 0) continue;
                table.ForEachPhraseFrom(w, begin, end, [&](size_t last, bool numeric) {
                    if (left == 0) return;
                    --left;
                    while (hashed < last)
                        hash = hashes.Extend(hash, ++hashed);
                    out.push_back({MixHash(hash), p, uint32_t(w), uint8_t(last - w), numeric});
                });
            }
        }
    }
}

// Runs visit(k) for k from 0 to size - 1, and ahead(k, stage) for the ones 96, 40 and 12
// further on (stages 0, 1 and 2) in order: each stage asks for the memory that the next one
// (or visit) reads, found from what the stage before brought in.
template <class Ahead, class Visit> void Pipelined(size_t size, Ahead&& ahead, Visit&& visit) {
    constexpr size_t kAhead[3] = {96, 40, 12};
    for (size_t k = 0; k < std::min(size, kAhead[0]); ++k)
        for (int stage = 0; stage < 3; ++stage)
            if (k < kAhead[stage]) ahead(k, stage);
    for (size_t k = 0; k < size; ++k) {
        for (int stage = 0; stage < 3; ++stage)
            if (k + kAhead[stage] < size) ahead(k + kAhead[stage], stage);
        visit(k);
    }
}

// A phrase whose shorter phrases from its first word all may repeat, while the longer ones
// are taken step by step.
struct TOpenPhrase {
    uint64_t Hash = 0;  // of the text of words First to First + Last
    uint32_t First = 0;
    uint8_t Last = 0;  // its words after the first
    uint8_t Limit = 0; // the most words after the first that a phrase from it may have
};

// For each word, how many of the phrases that start at it (by growing length, as
// ForEachPhraseFrom gives them) may repeat before the first that is said once, in a text
// whose equal texts split alike: there a phrase repeats only where the phrase one step
// shorter from the same word repeats too. So the phrases are counted a step at a time, each
// step only those whose shorter phrase may repeat: far fewer hashes than all the phrases',
// in a filter small enough to stay mostly in the caches. Like the filter, it may take a
// phrase said once for repeated, never the other way. False when the user cancelled.
bool CountRepeatedPhrases(const TWordTable& table, const std::function<bool()>& cancelled,
                          const std::function<void(int32_t)>& progress,
                          std::vector<uint8_t>& counts) {
    const auto& fold = FoldTable();
    const auto& words = table.Words;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(table.Text.data());
    counts.assign(words.size(), 0);
    TRepeatFilter repeats(words.size(), 8);
    const auto addAll = [&](const std::vector<TOpenPhrase>& open) {
        constexpr size_t kAhead = 16;
        for (size_t k = 0; k < open.size(); ++k) {
            if (k + kAhead < open.size()) repeats.Prefetch(MixHash(open[k + kAhead].Hash));
            repeats.Add(MixHash(open[k].Hash));
        }
    };
    // Keeps the phrases that may repeat, counting them unless they are words.
    const auto keepRepeated = [&](std::vector<TOpenPhrase>& open, bool phrases) {
        constexpr size_t kAhead = 16;
        size_t kept = 0;
        for (size_t k = 0; k < open.size(); ++k) {
            if (k + kAhead < open.size()) repeats.Prefetch(MixHash(open[k + kAhead].Hash));
            if (!repeats.Repeated(MixHash(open[k].Hash))) continue;
            if (phrases) ++counts[open[k].First];
            if (open[k].Limit > open[k].Last) open[kept++] = open[k];
        }
        open.resize(kept);
    };

    // The words, those that start no phrase with no room for one.
    std::vector<TOpenPhrase> open(words.size());
    for (size_t s = 0; s < table.Sentences.size(); ++s) {
        const size_t begin = table.Sentences[s], end = table.SentenceEnd(s);
        for (size_t w = begin; w < end; ++w) {
            TOpenPhrase& phrase = open[w];
            const TWordTable::TWord& word = words[w];
            phrase.Hash = 0;
            for (size_t i = word.At; i < size_t(word.At) + word.Length; ++i)
                phrase.Hash = phrase.Hash * kHashBase + fold[text[i]] + 1u;
            phrase.First = uint32_t(w);
            const bool joined = w > begin && (words[w - 1].Flags & TWordTable::wSeparatorJoined);
            phrase.Limit =
                joined ? 0 : uint8_t(std::min(end - 1 - w, TWordTable::MaxPhraseExtension));
        }
    }
    addAll(open);
    keepRepeated(open, false);

    for (int32_t step = 1; !open.empty(); ++step) {
        if (cancelled()) return false;
        progress(100 + 3 * step); // at most MaxPhraseExtension steps: below 200
        // Each phrase becomes the next one from its word, or goes when there is none.
        size_t next = 0;
        for (size_t k = 0; k < open.size(); ++k) {
            TOpenPhrase phrase = open[k];
            bool found = false;
            while (!found && phrase.Last < phrase.Limit) {
                const size_t last = phrase.First + phrase.Last + 1;
                if (words[last - 1].Flags & TWordTable::wSeparatorStops) break;
                const size_t from = size_t(words[last - 1].At) + words[last - 1].Length;
                for (size_t i = from; i < size_t(words[last].At) + words[last].Length; ++i)
                    phrase.Hash = phrase.Hash * kHashBase + fold[text[i]] + 1u;
                ++phrase.Last;
                found = !(words[last].Flags & TWordTable::wSeparatorHyphen);
            }
            if (found) open[next++] = phrase;
        }
        open.resize(next);
        addAll(open);
        keepRepeated(open, true);
    }
    return !cancelled();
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

    // The words of the text stories with their separators, once: every phrase is a stretch
    // of them, hashed and compared where it stands, never copied.
    TDocRange range;
    GetTextStoriesRange(range);
    const int32_t paragraphs = std::max(0, std::min(range.End.Par, ParagraphCount() - 1) + 1);
    // Room for the most words the text may hold, asked for once: memory that is never
    // written costs nothing, and growing the table step by step would write it all again
    // at each step.
    TWordTable table;
    {
        size_t characters = 0;
        for (int32_t p = 0; p < paragraphs; ++p)
            if (const TPar* par = GetParagraph(p)) characters += size_t(par->CharCount());
        table.Text.reserve(characters * 2);
        table.Words.reserve(characters / 2 + size_t(paragraphs));
    }
    std::vector<uint32_t> paragraphSentences(size_t(paragraphs) + 1, 0);
    for (int32_t p = 0; p < paragraphs; ++p) {
        if (p % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(MulDiv(p, 100, paragraphs));
        }
        paragraphSentences[size_t(p)] = uint32_t(table.Sentences.size());
        if (TPar* par = GetParagraph(p)) AppendParagraphWords(*par, p, table);
    }
    paragraphSentences[size_t(paragraphs)] = uint32_t(table.Sentences.size());
    table.Sentences.shrink_to_fit();

    // Walks every word and phrase, in batches, moving the progress from one position to
    // another: batch(words and phrases, number of those before them). False when the user
    // cancelled.
    std::vector<TWordOrPhrase> batch;
    const std::vector<uint8_t>* walkLimits = nullptr; // phrases walked from each word
    const auto walk = [&](int32_t from, int32_t to, auto&& onBatch) {
        constexpr size_t kBatch = 1 << 16;
        size_t done = 0;
        for (TWalkPosition at; at.Paragraph < paragraphs;) {
            if (cancelled()) return false;
            progress(from + MulDiv(at.Paragraph, to - from, paragraphs));
            CollectWordsAndPhrases(table, paragraphSentences, kBatch, at, batch, walkLimits);
            onBatch(batch, done);
            done += batch.size();
        }
        return !cancelled();
    };

    // The unwanted words and phrases of the text's language, which stay said once or not.
    statistics->Language = GetPredominantLanguage();
    std::vector<std::pair<uint64_t, std::string>> unwanted;
    if (hooks.UnwantedWords)
        for (std::string& word : hooks.UnwantedWords(statistics->Language))
            unwanted.emplace_back(MixHash(FoldedHash(word)), std::move(word));
    std::sort(unwanted.begin(), unwanted.end());
    std::vector<uint64_t> unwantedHashes(unwanted.size());
    for (size_t k = 0; k < unwanted.size(); ++k)
        unwantedHashes[k] = unwanted[k].first;
    const auto mayBeUnwanted = [&](uint64_t hash) {
        return std::binary_search(unwantedHashes.begin(), unwantedHashes.end(), hash);
    };

    // Phrases said once go, unwanted ones aside. Which those are is found in two steps: the
    // first counts the hashes roughly, then a walk gathers the words, the phrases whose hash
    // may repeat and those whose hash is an unwanted one's into groups of equal text (without
    // regard to case).
    TTextGroups groups(table);
    const bool prune = SplitsAlike(table); // see the first step
    std::vector<bool> grouped; // of each word and phrase in the walk's order
    // When texts split alike, a phrase may repeat only while the shorter ones from its word
    // do: their counts are taken step by step, for those phrases only. Else every word and
    // phrase goes through the filter.
    std::vector<uint8_t> repeatedPhrases; // of each word, when texts split alike
    {
        std::unique_ptr<TRepeatFilter> repeats;
        if (prune) {
            if (!CountRepeatedPhrases(table, cancelled, progress, repeatedPhrases)) return nullptr;
            // The walks pass over the phrases that cannot be grouped, when none is unwanted.
            if (unwanted.empty()) walkLimits = &repeatedPhrases;
        } else {
            repeats = std::make_unique<TRepeatFilter>(table.Words.size());
            if (!walk(100, 200, [&](std::vector<TWordOrPhrase>& items, size_t) {
                    Pipelined(
                        items.size(),
                        [&](size_t k, int stage) {
                            if (stage == 0) repeats->Prefetch(items[k].Hash);
                        },
                        [&](size_t k) { repeats->Add(items[k].Hash); });
                }))
                return nullptr;
        }
        size_t phrase = 0; // of the phrases from the current word, by growing length
        if (!walk(200, 250, [&](std::vector<TWordOrPhrase>& items, size_t) {
                Pipelined(
                    items.size(),
                    [&](size_t k, int stage) {
                        if (stage == 0 && repeats && items[k].Extra > 0)
                            repeats->Prefetch(items[k].Hash);
                    },
                    [&](size_t k) {
                        TWordOrPhrase& e = items[k];
                        phrase = e.Extra == 0 ? 0 : phrase + 1;
                        e.Candidate = e.Extra == 0 ||
                                      (repeats ? repeats->Repeated(e.Hash)
                                               : phrase <= repeatedPhrases[e.First]) ||
                                      mayBeUnwanted(e.Hash);
                        grouped.push_back(e.Candidate);
                    });
                Pipelined(
                    items.size(),
                    [&](size_t k, int stage) {
                        if (items[k].Candidate) groups.PrefetchStage(items[k].Hash, stage);
                    },
                    [&](size_t k) {
                        const TWordOrPhrase& e = items[k];
                        if (e.Candidate)
                            ++groups.Add(e.Hash, e.Paragraph, e.First, e.First + e.Extra).Count;
                    });
            }))
            return nullptr;
    }
    groups.Groups.shrink_to_fit();

    // Phrases said once, and in English phrases that begin or end with a filler word, go
    // unless they are unwanted. A group is what its first occurrence is, word or phrase.
    const bool english = (statistics->Language & 0x3FF) == kEnglish;
    const auto textOf = [&](const TTextGroup& group) {
        return table.Span(group.First, group.Last());
    };
    std::vector<uint32_t> kept; // group of each entry
    for (size_t g = 0; g < groups.Groups.size(); ++g) {
        TTextGroup& group = groups.Groups[g];
        for (auto it = std::lower_bound(unwanted.begin(), unwanted.end(),
                                        std::make_pair(group.Hash, std::string()));
             it != unwanted.end() && it->first == group.Hash && !group.Unwanted; ++it)
            group.Unwanted = FoldedEqual(it->second, textOf(group));
        if (group.Extra > 0 && !group.Unwanted &&
            (group.Count == 1 || (english && HasFillerEdge(textOf(group)))))
            continue;
        kept.push_back(uint32_t(g));
    }
    {
        // By the first sixteen folded bytes, read big-end first, then by the whole texts.
        const auto& fold = FoldTable();
        struct TKey {
            uint64_t Head[2];
            uint32_t At, Length, Group;
        };
        std::vector<TKey> order(kept.size());
        for (size_t k = 0; k < kept.size(); ++k) {
            const TTextGroup& group = groups.Groups[kept[k]];
            const std::string_view text = textOf(group);
            TKey& key = order[k];
            key = {{0, 0}, group.At, group.Length, kept[k]};
            for (size_t i = 0; i < 16; ++i)
                key.Head[i / 8] =
                    key.Head[i / 8] << 8 | (i < text.size() ? fold[uint8_t(text[i])] : 0u);
        }
        const std::string_view all(table.Text);
        std::sort(order.begin(), order.end(), [&](const TKey& a, const TKey& b) {
            if (a.Head[0] != b.Head[0]) return a.Head[0] < b.Head[0];
            if (a.Head[1] != b.Head[1]) return a.Head[1] < b.Head[1];
            return FoldedLess(all.substr(a.At, a.Length), all.substr(b.At, b.Length));
        });
        for (size_t k = 0; k < kept.size(); ++k)
            kept[k] = order[k].Group;
    }
    THashSet keptHashes(kept.size());
    for (uint32_t g : kept)
        keptHashes.Add(groups.Groups[g].Hash);
    if (cancelled()) return nullptr;

    // Each entry: one run of records in document order, whose first record holds the count
    // and the entry's flags (any occurrence makes it a number); it is named as it is written
    // at its first occurrence. The walk meets the occurrences in document order.
    auto& entries = statistics->Entries;
    entries.reserve(kept.size());
    size_t records = 0;
    for (uint32_t g : kept) {
        TTextGroup& group = groups.Groups[g];
        group.Entry = int32_t(entries.size());
        group.Next = uint32_t(records);
        entries.emplace_back(std::string(textOf(group)),
                             int32_t(records * sizeof(TWordOccurrenceRecord)));
        records += size_t(group.Count);
    }
    statistics->Occurrences.resize(records);
    if (!walk(250, 300, [&](std::vector<TWordOrPhrase>& items, size_t done) {
            for (size_t k = 0; k < items.size(); ++k)
                items[k].Candidate = grouped[done + k] && keptHashes.MayHold(items[k].Hash);
            Pipelined(
                items.size(),
                [&](size_t k, int stage) {
                    if (items[k].Candidate)
                        groups.PrefetchStage(items[k].Hash, stage, &statistics->Occurrences);
                },
                [&](size_t k) {
                    const TWordOrPhrase& e = items[k];
                    if (!e.Candidate) return;
                    const int32_t g = groups.FindGrouped(e.Hash, e.First, e.First + e.Extra);
                    if (g < 0 || groups.Groups[size_t(g)].Entry < 0) return;
                    const TWordTable::TWord &first = table.Words[e.First],
                                            &last = table.Words[e.First + e.Extra];
                    statistics->Occurrences[groups.Groups[size_t(g)].Next++] = {
                        e.Paragraph,          first.Start, last.End, uint8_t(e.Numeric),
                        uint8_t(e.Extra > 0), 0,           0,        0};
                });
        }))
        return nullptr;
    for (uint32_t g : kept) {
        const TTextGroup& group = groups.Groups[g];
        const auto offset = entries[size_t(group.Entry)].second;
        TWordOccurrenceRecord& head = statistics->Occurrences[size_t(offset) / sizeof(head)];
        for (size_t k = 1; k < size_t(group.Count); ++k)
            head.Numeric |= (&head)[k].Numeric;
        head.Count = group.Count;
        head.Unwanted = group.Unwanted ? 1 : 0;
    }

    // A phrase that only ever occurs inside a longer repeated phrase says nothing of its own
    // ("long run" inside "in the long run"): the longer ones in the sentence of its first
    // occurrence that start where it starts or before and end where it ends or after are
    // looked at, those that may be entries.
    // As in the first step, the longer phrases from a word are passed over from the first
    // that is said once on.
    std::vector<bool> dropped(entries.size(), false);
    THashSet repeatedHashes(prune ? groups.Groups.size() : 0);
    if (prune)
        for (const TTextGroup& group : groups.Groups)
            if (group.Count > 1) repeatedHashes.Add(group.Hash);
    const auto saidOnce = [&](uint64_t hash) { return prune && !repeatedHashes.MayHold(hash); };
    // The entries are taken in the order of their first occurrences, so that the words of
    // each sentence are hashed once for all the entries that first occur in it.
    std::vector<uint32_t> byFirst(entries.size());
    std::iota(byFirst.begin(), byFirst.end(), 0u);
    std::sort(byFirst.begin(), byFirst.end(), [&](uint32_t a, uint32_t b) {
        return groups.Groups[kept[a]].First < groups.Groups[kept[b]].First;
    });
    TSentenceHashes hashes;
    size_t sentence = 0;
    std::vector<TWordOrPhrase> longer; // the longer phrases looked at, their hashes asked for
    for (size_t i = 0; i < byFirst.size(); ++i) {
        if (i % 50 == 0) {
            if (cancelled()) return nullptr;
            progress(300 + MulDiv(int32_t(i), 100, int32_t(entries.size())));
        }
        const size_t n = byFirst[i];
        const TWordOccurrenceRecord& head = statistics->First(entries[n].second);
        if (!head.Phrase || head.Unwanted) continue;
        const TTextGroup& group = groups.Groups[kept[n]];
        while (sentence + 1 < table.Sentences.size() && table.Sentences[sentence + 1] <= group.First)
            ++sentence;
        const size_t begin = table.Sentences[sentence], end = table.SentenceEnd(sentence);
        const size_t lowest =
            std::max(begin, group.Last() > TWordTable::MaxPhraseExtension
                                ? size_t(group.Last()) - TWordTable::MaxPhraseExtension
                                : size_t(0));
        if (!hashes.Holds(begin, end)) hashes.Compute(table, begin, end);
        // Not structured bindings: the lambda below takes them, which not every compiler allows.
        const auto phraseRun = statistics->Run(entries[n].second);
        const auto phraseFirst = phraseRun.first, phraseEnd = phraseRun.second;
        const auto coversEveryOccurrence = [&](int32_t e) {
            const auto [longFirst, longEnd] = statistics->Run(entries[size_t(e)].second);
            if (longEnd - longFirst < phraseEnd - phraseFirst) return false;
            for (auto a = phraseFirst, b = longFirst; a != phraseEnd; ++a, ++b)
                if (b->Paragraph != a->Paragraph || b->Start > a->Start || b->End < a->End)
                    return false;
            return true;
        };
        longer.clear();
        for (size_t first = group.First + 1; first-- > lowest;) {
            uint64_t hash = hashes.Word(first);
            if (saidOnce(MixHash(hash))) continue;
            size_t hashed = first; // the last word in the hash
            bool once = false;
            table.ForEachPhraseFrom(first, begin, end, [&](size_t last, bool) {
                if (once) return;
                while (hashed < last)
                    hash = hashes.Extend(hash, ++hashed);
                const uint64_t spread = MixHash(hash);
                if ((once = saidOnce(spread))) return;
                if (last < group.Last() || (first == group.First && last == group.Last())) return;
                if (table.Span(first, last).size() <= entries[n].first.size()) return;
                if (!keptHashes.MayHold(spread)) return;
                groups.Prefetch(spread);
                longer.push_back({spread, 0, uint32_t(first), uint8_t(last - first), false});
            });
        }
        bool drop = false;
        for (size_t k = 0; k < longer.size() && !drop; ++k) {
            const int32_t g =
                groups.Find(longer[k].Hash, longer[k].First, longer[k].First + longer[k].Extra);
            if (g >= 0 && groups.Groups[size_t(g)].Entry >= 0)
                drop = coversEveryOccurrence(groups.Groups[size_t(g)].Entry);
        }
        dropped[n] = drop;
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
    progress(WordFrequenciesProgressEnd);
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
