// The compressed lexicon file (".zlx"): a 24-byte header (magic, word count, body size, data
// size, locale, correction flag), then a zlib stream of front-coded words. Every count of the
// header is checked against what the body really holds: decoding stops at each limit and the
// file fails, so a damaged or hostile file never overruns the index or the data.

#include "core/Compression.h"
#include "language/SpellcheckLexicon.h"
#include "language/WordForms.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <cstring>

namespace vel {

namespace {

constexpr size_t HEADER_SIZE = 24;
// No dictionary body is larger; a header asking for more is damaged.
constexpr uint32_t MAX_BODY = 64u << 20;
constexpr char TERMINATOR = 0x7F;

uint32_t Read32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

// The first character in the other case under the locale.
void ToggleFirstCase(std::string& word, int32_t locale) {
    const std::string first = word.substr(0, 1);
    const std::string upper = ToUpperCase(locale, first);
    const std::string other = upper != first ? upper : ToLowerCase(locale, first);
    if (other.size() == 1) word[0] = other[0];
}

} // namespace

TSpellcheckLexicon::TDecodeResult TSpellcheckLexicon::DecodeCompressed(std::string_view file) {
    const TDecodeResult result = DecodeBody(file);
    if (result.Status != TDecodeResult::Ok) {
        data_.clear();
        index_.clear();
        first_.fill(-1);
        last_.fill(-1);
        alphabet_.clear();
    }
    return result;
}

TSpellcheckLexicon::TDecodeResult TSpellcheckLexicon::DecodeBody(std::string_view file) {
    using R = TDecodeResult;
    if (file.size() < HEADER_SIZE || Read32(file, 0) != LEXICON_MAGIC) return {R::NotCompressed, 0};
    const uint32_t count = Read32(file, 4), bodySize = Read32(file, 8), dataSize = Read32(file, 12);
    locale_ = static_cast<int32_t>(Read32(file, 16));
    const bool corrections = file[20] != 0;
    data_.clear();
    index_.clear();
    first_.fill(-1);
    last_.fill(-1);
    if (bodySize == 0 || bodySize > MAX_BODY || count == 0) return {R::Damaged, 0};
    const std::string body = Inflate(file.substr(HEADER_SIZE), bodySize);
    if (body.size() != bodySize) return {R::Damaged, body.size()};
    std::string previous, word;
    size_t at = 0;
    while (at < body.size()) {
        // Each entry: an optional prefix byte (present when the entry's own first byte is
        // 63 or less), its own bytes, the terminator.
        size_t prefix = 0;
        if (!index_.empty() && static_cast<uint8_t>(body[at]) <= 63) {
            prefix = static_cast<uint8_t>(body[at++]);
            if (prefix > previous.size()) return {R::Damaged, at - 1};
        }
        const size_t end = body.find(TERMINATOR, at);
        if (end == std::string::npos || end == at) return {R::Damaged, at};
        word.assign(previous, 0, prefix);
        word.append(body, at, end - at);
        if (word.back() == '\0') {
            word.pop_back();
            if (word.empty()) return {R::Damaged, at};
            ToggleFirstCase(word, locale_);
        }
        if (index_.size() >= count || data_.size() + word.size() + 1 > dataSize)
            return {R::Damaged, at};
        const auto first = static_cast<uint8_t>(word[0]);
        const auto number = static_cast<int32_t>(index_.size());
        if (first_[first] < 0) first_[first] = number;
        last_[first] = number;
        index_.push_back(static_cast<uint32_t>(data_.size()));
        data_ += word;
        data_ += '\0';
        previous = word.substr(0, word.find('\t'));
        at = end + 1;
    }
    if (index_.size() != count) return {R::Damaged, at};
    index_.push_back(static_cast<uint32_t>(data_.size()));
    // Upper- and lower-case letters share one range, so that a search finds both.
    for (int32_t c = 32; c < 256; ++c) {
        const std::string ch(1, static_cast<char>(c));
        const std::string lower = ToLowerCase(locale_, ch);
        if (lower.size() != 1 || lower == ch) continue;
        const auto l = static_cast<uint8_t>(lower[0]);
        const auto u = static_cast<uint8_t>(c);
        int32_t from = first_[u] < 0   ? first_[l]
                       : first_[l] < 0 ? first_[u]
                                       : std::min(first_[u], first_[l]);
        int32_t to = std::max(last_[u], last_[l]);
        first_[u] = first_[l] = from;
        last_[u] = last_[l] = to;
    }
    bool present[256] = {};
    for (char c : data_)
        present[static_cast<uint8_t>(c)] = true;
    alphabet_.clear();
    for (int32_t c = 32; c < 256; ++c)
        if (present[c] && c != '\t') alphabet_ += static_cast<char>(c);
    if (corrections) std::replace(data_.begin(), data_.end(), '\t', '\0');
    return {R::Ok, at};
}

std::string_view TSpellcheckLexicon::WordAt(int32_t i) const {
    if (i < 0 || i >= WordCount()) return {};
    return std::string_view(data_.c_str() + index_[static_cast<size_t>(i)]);
}

bool TSpellcheckLexicon::IsCorrectionEntry(int32_t i) const {
    if (i < 0 || i >= WordCount()) return false;
    const uint32_t span = index_[static_cast<size_t>(i) + 1] - index_[static_cast<size_t>(i)];
    return WordAt(i).size() < span - 1;
}

std::vector<std::string> TSpellcheckLexicon::Corrections(int32_t i) const {
    std::vector<std::string> out;
    if (!IsCorrectionEntry(i)) return out;
    size_t at = index_[static_cast<size_t>(i)] + WordAt(i).size() + 1;
    const size_t end = index_[static_cast<size_t>(i) + 1];
    while (at < end) {
        const std::string text(data_.c_str() + at);
        out.push_back(text);
        at += text.size() + 1;
    }
    if (out.empty()) out.emplace_back();
    return out;
}

int32_t TSpellcheckLexicon::FindCompressed(std::string_view word) const {
    if (word.empty() || index_.empty()) return -1;
    const auto first = static_cast<uint8_t>(word[0]);
    if (first_[first] < 0) return -1;
    // The words are sorted without regard to case under the lexicon's locale.
    const auto locale = static_cast<uint32_t>(locale_);
    const std::u16string key = LanguageTextToWide(locale_, word);
    int32_t lo = first_[first], hi = last_[first];
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int order =
            LocaleCompare(locale, LanguageTextToWide(locale_, WordAt(mid)), key, true);
        if (order == 0) return mid;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

} // namespace vel
