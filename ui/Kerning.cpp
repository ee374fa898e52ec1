/*
 * Keeps one table of kerning pairs for each font format and height, and looks amounts up in it.
 * SelectPairs finds or builds the table and makes it current; GetPairAmount then searches only the
 * pairs of the first character, through an index made in the constructor. The tables live until
 * Clear.
 */
#include "ui/Kerning.h"

#include "core/Languages.h"
#include "platform/gdi/Canvas.h"

#include <cstring>

namespace vel {

namespace {
TKerningManager* g_kerningManager = nullptr;
}

TKerningManager* KerningManager() {
    return g_kerningManager;
}
// Only the pointer is kept; the caller still owns the manager and must keep it alive while it is
// set.
void SetKerningManager(TKerningManager* manager) {
    g_kerningManager = manager;
}

TKerningPairs::TKerningPairs(const TFormatWords& format, int32_t height, const gdi::TCanvas* canvas,
                             uint32_t codePage)
    : Key(format), Height(height) {
    Key[1] = height;
    if (!canvas || !canvas->Font()) return;
    const auto pairs = canvas->Font()->KerningPairs(codePage);
    SetSize(static_cast<int32_t>(pairs.size() * 8));
    uint8_t* out = Bytes();
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::memcpy(out + i * 8, &pairs[i].First, 2);
        std::memcpy(out + i * 8 + 2, &pairs[i].Second, 2);
        std::memcpy(out + i * 8 + 4, &pairs[i].Amount, 4);
        const gdi::TKerningPair& p = pairs[i];
        // Pairs beyond byte codes stay in the block and in PairCount but are not indexed, so
        // GetPairAmount does not find them.
        if (p.First >= 256 || p.Second >= 256) continue;
        TIndexEntry& entry = index_[p.First];
        if (entry.Count == 0) entry.FirstPair = static_cast<int32_t>(i);
        // Pairs of one first character are contiguous because the list is sorted.
        if (entry.FirstPair + entry.Count == static_cast<int32_t>(i)) ++entry.Count;
    }
}

int32_t TKerningPairs::GetPairAmount(int32_t first, int32_t second) const {
    if (first < 0 || first > 255) return 0;
    const TIndexEntry& entry = index_[first];
    const uint8_t* bytes = Bytes();
    // Runs from the last pair of the character to the first: FirstPair 10 and Count 3 visit 12,
    // 11, 10. Second characters fall on the way, so a smaller one ends the search. A Count of 0
    // skips the loop.
    for (int32_t i = entry.FirstPair + entry.Count; i-- > entry.FirstPair;) {
        uint16_t other = 0;
        std::memcpy(&other, bytes + i * 8 + 2, 2);
        if (other < second) break;
        if (other == second) {
            int32_t amount = 0;
            std::memcpy(&amount, bytes + i * 8 + 4, 4);
            return amount;
        }
    }
    return 0;
}

// The canvas is read only when a table is built, so the right font must be selected by then; later
// calls for the same format and height ignore it.
const TKerningPairs* TKerningManager::SelectPairs(const TFormatWords& format, int32_t height,
                                                  const gdi::TCanvas* canvas) {
    if (current_ && FontSpecsEqual(current_->Key, format, current_->Height, height))
        return current_;
    for (size_t i = tables_.size(); i-- > 0;) {
        if (FontSpecsEqual(tables_[i]->Key, format, tables_[i]->Height, height)) {
            // The tables are held by unique_ptr, so this pointer stays valid when the vector
            // grows.
            current_ = tables_[i].get();
            return current_;
        }
    }
    const int32_t charset = FontManager() ? FontManager()->GetFontCharset(format[0]) : 0;
    tables_.push_back(
        std::make_unique<TKerningPairs>(format, height, canvas, CharsetToCodePage(charset)));
    current_ = tables_.back().get();
    return current_;
}

// Pointers obtained from SelectPairs or Current are invalid after this.
void TKerningManager::Clear() {
    tables_.clear();
    current_ = nullptr;
}

} // namespace vel
