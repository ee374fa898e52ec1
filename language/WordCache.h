#pragma once
// The word counts behind word completion: the words learned from the user's documents and
// the words and phrases the user typed, each with a count, kept per checker in a compressed
// ".cache" file beside its description file.
//
// The file: a header of five little-endian 32-bit values (the magic, then the byte lengths
// S1, N1, S2, N2 of four blocks), then one zlib stream of the blocks: the learned words
// joined by CR LF and a zero byte (S1), their counts as int32 (N1), the typed texts likewise
// (S2) and their counts (N2). Lists are stored in their sorted order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

inline constexpr uint32_t WORD_CACHE_MAGIC = 0xBFE54B04;

// Words with counts, sorted without regard to case under a language's rules.
class TCountedWordList {
public:
    explicit TCountedWordList(int32_t language = 0) : Language(language) {}

    int32_t Language;
    std::vector<std::string> Items;
    std::vector<int32_t> Counts; // one per item

    // The item equal to the word without regard to case; -1 when none.
    int32_t IndexOf(std::string_view word) const;
    // A word already listed counts once more; a new one enters with firstCount.
    void Count(std::string_view word, int32_t firstCount);
    size_t Size() const { return Items.size(); }
    void Clear();

private:
    size_t LowerBound(std::string_view word) const;
};

// The file's bytes for the two lists.
std::string EncodeWordCache(const TCountedWordList& learned, const TCountedWordList& typed);
// Reads a file's bytes into the two lists (their languages stay). False, with both lists
// empty, for a file that is too short, of another kind or damaged; a block never reaches
// beyond its stated length and the whole inflates to at most 64 MB.
bool DecodeWordCache(std::string_view file, TCountedWordList& learned, TCountedWordList& typed);

} // namespace vel
