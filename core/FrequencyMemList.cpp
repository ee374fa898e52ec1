/*
 * Tallies byte-identical records as they arrive. blocks_ holds them back to back in order of first
 * appearance, counts_ their totals at the same index, and indexOf_ finds that index from the
 * bytes; AddCount keeps the three in step.
 */
#include "core/FrequencyMemList.h"

#include <algorithm>
#include <cassert>

namespace vel {

namespace {

std::string Key(std::span<const uint8_t> block) {
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

} // namespace

int32_t TFrequencyMemList::IndexOf(std::span<const uint8_t> block) const {
    if (block.size() != blockSize_) return -1;
    const auto it = indexOf_.find(Key(block));
    return it == indexOf_.end() ? -1 : it->second;
}

void TFrequencyMemList::AddCount(std::span<const uint8_t> block, int32_t count) {
    if (block.size() != blockSize_) return;
    // Count() is taken before anything is appended, so it is the index the new block will get.
    auto [it, added] = indexOf_.try_emplace(Key(block), Count());
    const int32_t index = it->second;
    if (added) {
        blocks_.insert(blocks_.end(), block.begin(), block.end());
        counts_.push_back(count);
    } else {
        counts_[static_cast<size_t>(index)] += count;
    }
    assert(blocks_.size() == counts_.size() * blockSize_);
    const int32_t total = counts_[static_cast<size_t>(index)];
    if (best_ < 0 || total > highest_) {
        highest_ = total;
        best_ = index;
    }
}

// The span points into blocks_, so an AddCount that appends a new block can invalidate it.
std::span<const uint8_t> TFrequencyMemList::Block(int32_t index) const {
    return {blocks_.data() + static_cast<size_t>(index) * blockSize_, blockSize_};
}

} // namespace vel
