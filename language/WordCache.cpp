/*
 * Keeps word lists that are searched by halving on a case-folded key, and turns a pair of them
 * into the bytes of a cache file and back. Counting goes through LowerBound, which finds both an
 * existing entry and the place for a new one, so Items has to stay in key order and Counts in step
 * with it. Decoding takes the stored order as it is and either fills both lists or leaves both
 * empty.
 */
#include "language/WordCache.h"

#include "core/Compression.h"
#include "language/WordForms.h"

#include <cstring>

namespace vel {

namespace {

// Five values of four bytes each: the magic and the four block lengths.
constexpr size_t kHeaderSize = 20;
constexpr size_t kMaxInflated = size_t(64) << 20;

// The caller makes sure that four bytes lie at the offset. The cast to uint8_t keeps a byte such
// as 0x80 from being sign-extended over the higher bits.
uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

void AppendU32(std::string& out, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string TextBlock(const TCountedWordList& list) {
    std::string text;
    for (size_t i = 0; i < list.Items.size(); ++i)
        text += (i ? "\r\n" : "") + list.Items[i];
    return text + '\0';
}

std::string CountBlock(const TCountedWordList& list) {
    std::string counts;
    for (int32_t c : list.Counts)
        AppendU32(counts, static_cast<uint32_t>(c));
    return counts;
}

// The lines of a zero-terminated text: CR, LF or CR LF end a line.
std::vector<std::string> Lines(std::string_view text) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line: a, CR, LF, b
        // gives the two lines a and b.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

bool ReadCachedWordList(TCountedWordList& list, std::string_view text, std::string_view counts) {
    list.Items = Lines(text);
    // Surplus count bytes are ignored, but each item needs its own four.
    if (counts.size() < 4 * list.Items.size()) return false;
    list.Counts.resize(list.Items.size());
    for (size_t i = list.Items.size(); i-- > 0;)
        list.Counts[i] = static_cast<int32_t>(ReadU32(counts, 4 * i));
    return true;
}

} // namespace

// Returns the first item whose key is not less than the word's, or the list's size when there is
// none. The result only means something while Items is sorted by this same key.
size_t TCountedWordList::LowerBound(std::string_view word) const {
    const std::string key = CaseFoldKey(Language, word);
    size_t low = 0, high = Items.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (CaseFoldKey(Language, Items[mid]) < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int32_t TCountedWordList::IndexOf(std::string_view word) const {
    const size_t at = LowerBound(word);
    if (at < Items.size() && CaseFoldKey(Language, Items[at]) == CaseFoldKey(Language, word))
        return static_cast<int32_t>(at);
    return -1;
}

// The spelling entered first stays: counting "Word" after "word" only raises the number. Inserting
// at the same index in both vectors keeps order and pairing.
void TCountedWordList::Count(std::string_view word, int32_t firstCount) {
    const size_t at = LowerBound(word);
    if (at < Items.size() && CaseFoldKey(Language, Items[at]) == CaseFoldKey(Language, word)) {
        ++Counts[at];
        return;
    }
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(at), std::string(word));
    Counts.insert(Counts.begin() + static_cast<std::ptrdiff_t>(at), firstCount);
}

void TCountedWordList::Clear() {
    Items.clear();
    Counts.clear();
}

std::string EncodeWordCache(const TCountedWordList& learned, const TCountedWordList& typed) {
    const std::string blocks[] = {TextBlock(learned), CountBlock(learned), TextBlock(typed),
                                  CountBlock(typed)};
    std::string file;
    AppendU32(file, WORD_CACHE_MAGIC);
    std::string body;
    for (const std::string& block : blocks) {
        // The lengths are those of the uncompressed blocks, by which the decoder cuts the inflated
        // body apart.
        AppendU32(file, static_cast<uint32_t>(block.size()));
        body += block;
    }
    return file + Deflate(body, 6);
}

bool DecodeWordCache(std::string_view file, TCountedWordList& learned, TCountedWordList& typed) {
    learned.Clear();
    typed.Clear();
    if (file.size() <= kHeaderSize || ReadU32(file, 0) != WORD_CACHE_MAGIC) return false;
    size_t lengths[4], total = 0;
    for (size_t i = 0; i < 4; ++i) {
        lengths[i] = ReadU32(file, 4 + 4 * i);
        total += lengths[i];
    }
    // The stated sizes are tested before any inflating. The exact comparison after it keeps the
    // four substr calls below inside the body.
    if (total > kMaxInflated) return false;
    const std::string body = Inflate(file.substr(kHeaderSize), total);
    if (body.size() != total) return false;
    const std::string_view all(body);
    const std::string_view text1 = all.substr(0, lengths[0]);
    const std::string_view counts1 = all.substr(lengths[0], lengths[1]);
    const std::string_view text2 = all.substr(lengths[0] + lengths[1], lengths[2]);
    const std::string_view counts2 = all.substr(lengths[0] + lengths[1] + lengths[2], lengths[3]);
    if (ReadCachedWordList(learned, text1, counts1) && ReadCachedWordList(typed, text2, counts2))
        return true;
    // The learned list may already be filled when the typed one fails, so both are emptied.
    learned.Clear();
    typed.Clear();
    return false;
}

} // namespace vel
