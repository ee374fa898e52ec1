/*
 * Keeps census entries in creation order, with a map from word and value to their indexes, so
 * lookups test only entries sharing that pair.
 */
#include "engine/model/FormattingCensus.h"

namespace vel {

void TCensusTable::Clear() {
    entries_.clear();
    index_.clear();
}

TCensusEntry* TCensusTable::First(int32_t word, int32_t value, const TTest& test) {
    auto it = index_.find(Key(word, value));
    if (it == index_.end()) return nullptr;
    for (int32_t i : it->second) {
        TCensusEntry& entry = entries_[static_cast<size_t>(i)];
        if (!test || test(entry)) return &entry;
    }
    return nullptr;
}

const TCensusEntry* TCensusTable::Last(int32_t word, int32_t value, const TTest& test) const {
    auto it = index_.find(Key(word, value));
    if (it == index_.end()) return nullptr;
    // Indexes were appended in rising order, so a list {0, 3} tries entry 3 before entry 0.
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) {
        const TCensusEntry& entry = entries_[static_cast<size_t>(*i)];
        if (!test || test(entry)) return &entry;
    }
    return nullptr;
}

// A repeated pair gets a separate entry; the deque keeps returned references valid through later
// additions, until Clear.
TCensusEntry& TCensusTable::Add(int32_t word, int32_t value, int32_t partner,
                                const TDocRange& range) {
    // Must precede the append, while Count() still equals the new entry's index.
    index_[Key(word, value)].push_back(Count());
    TCensusEntry& entry = entries_.emplace_back();
    entry.Word = word;
    entry.Value = value;
    entry.Partner = partner;
    entry.Fragment.GetItem(0) = range;
    return entry;
}

} // namespace vel
