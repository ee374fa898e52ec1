#pragma once
// TFrequencyMemList: counts how often equal fixed-size records occur and keeps the most
// frequent one. Records are compared byte for byte, so a record type with padding must be
// zero-filled before it is counted. The writers use it to find the prevailing format.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class TFrequencyMemList {
public:
    explicit TFrequencyMemList(size_t blockSize) : blockSize_(blockSize) {}

    // Adds the count to the equal block, or a copy of the block with the count. A block
    // becomes the most frequent only by exceeding the highest count: of equal counts the
    // one that reached it first stays.
    void AddCount(std::span<const uint8_t> block, int32_t count);
    template <class T> void AddRecord(const T& record, int32_t count) {
        AddCount({reinterpret_cast<const uint8_t*>(&record), sizeof(T)}, count);
    }
    // The last equal block, or -1.
    int32_t IndexOf(std::span<const uint8_t> block) const;

    int32_t Count() const { return static_cast<int32_t>(counts_.size()); }
    int32_t CountOf(int32_t index) const { return counts_[static_cast<size_t>(index)]; }
    int32_t HighestCount() const { return highest_; }
    // -1 while the list is empty.
    int32_t MostFrequentIndex() const { return best_; }
    std::span<const uint8_t> Block(int32_t index) const;

private:
    size_t blockSize_;
    std::vector<uint8_t> blocks_; // invariant: blocks_.size() == counts_.size() * blockSize_
    std::vector<int32_t> counts_;
    // Each block's index by its bytes: equal blocks are counted together, so each content
    // is in the list once and a search is one look-up however long the list grows.
    std::unordered_map<std::string, int32_t> indexOf_;
    int32_t highest_ = 0;
    int32_t best_ = -1;
};

} // namespace vel
