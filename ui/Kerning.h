#pragma once
// The kerning pairs of every font that layout has used with kerning on, so that the amount
// of a pair is a table lookup.

#include "core/Memory.h"
#include "ui/FontManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

namespace gdi {
class TCanvas;
}

// The block holds the pairs, 8 bytes each: first character u16, second u16, amount int32
// (pixels of the font's size), sorted by first and then second character.
class TKerningPairs : public TMemory {
public:
    // Reads the pairs of the font selected in the canvas; a canvas without a font gives
    // none. codePage: how the font's byte codes are read.
    TKerningPairs(const TFormatWords& format, int32_t height, const gdi::TCanvas* canvas,
                  uint32_t codePage);

    int32_t PairCount() const { return Size / 8; }
    // The amount of a pair of byte codes; 0 when there is none.
    int32_t GetPairAmount(int32_t first, int32_t second) const;

    TFormatWords Key{};
    int32_t Height = 0;

private:
    struct TIndexEntry {
        int32_t FirstPair = 0; // invariant: FirstPair + Count <= PairCount()
        int32_t Count = 0;
    };
    std::array<TIndexEntry, 256> index_{};
};

class TKerningManager {
public:
    // Makes the pairs of the format current, reading them from the canvas's font on first
    // use (the caller has selected the format's shared font into it).
    const TKerningPairs* SelectPairs(const TFormatWords& format, int32_t height,
                                     const gdi::TCanvas* canvas);
    const TKerningPairs* Current() const { return current_; }
    // Forgets every table (the installed fonts changed).
    void Clear();
    size_t TableCount() const { return tables_.size(); }

private:
    std::vector<std::unique_ptr<TKerningPairs>> tables_;
    TKerningPairs* current_ = nullptr;
};

TKerningManager* KerningManager();
void SetKerningManager(TKerningManager* manager);

} // namespace vel
