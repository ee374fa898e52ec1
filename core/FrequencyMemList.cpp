#include "core/FrequencyMemList.h"

#include <algorithm>
#include <cassert>

namespace vel {

int32_t TFrequencyMemList::IndexOf(std::span<const uint8_t> block) const {
    if (block.size() != blockSize_) return -1;
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (std::equal(block.begin(), block.end(), blocks_.begin() + i * blockSize_)) return i;
    return -1;
}

void TFrequencyMemList::AddCount(std::span<const uint8_t> block, int32_t count) {
    if (block.size() != blockSize_) return;
    int32_t index = IndexOf(block);
    if (index >= 0) {
        counts_[static_cast<size_t>(index)] += count;
    } else {
        blocks_.insert(blocks_.end(), block.begin(), block.end());
        counts_.push_back(count);
        index = Count() - 1;
    }
    assert(blocks_.size() == counts_.size() * blockSize_);
    const int32_t total = counts_[static_cast<size_t>(index)];
    if (best_ < 0 || total > highest_) {
        highest_ = total;
        best_ = index;
    }
}

std::span<const uint8_t> TFrequencyMemList::Block(int32_t index) const {
    return {blocks_.data() + static_cast<size_t>(index) * blockSize_, blockSize_};
}

} // namespace vel
