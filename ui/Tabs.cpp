/*
 * Packs a tab stop into one 32-bit integer, keeps lists of such stops, and stores identical lists
 * once so that a paragraph needs just an index. For layout, the manager expands one list into a
 * working table: its own stops first, then evenly spaced default ones. That table is cached for
 * the last arguments given, so PrepareTabStops has to run before WorkingTable is read for another
 * paragraph.
 */
#include "ui/Tabs.h"

#include <algorithm>

namespace vel {

namespace {
TTabManager* g_tabManager = nullptr;
constexpr int32_t kMinTabPosition = 15; // twips
constexpr int32_t kLineLimit = 31680;   // twips: 22 inches
} // namespace

TTabManager* TabManager() {
    return g_tabManager;
}
void SetTabManager(TTabManager* manager) {
    g_tabManager = manager;
}

// Example: 720 twips, right-aligned, with dots gives 0x120002D0. The leader is shifted as unsigned
// because a value of 8 or more reaches the sign bit.
int32_t PackTabStop(int32_t position, int32_t alignment, int32_t leader) {
    return (std::max(position, kMinTabPosition) & 0xFFFFFF) | ((alignment & 0xF) << 24) |
           static_cast<int32_t>(static_cast<uint32_t>(leader & 0xF) << 28);
}

void UnpackTabStop(int32_t packed, int32_t& position, int32_t& alignment, int32_t& leader) {
    position = packed & 0xFFFFFF;
    alignment = (packed >> 24) & 0xF;
    leader = static_cast<int32_t>((static_cast<uint32_t>(packed) >> 28) & 0xF);
}

int32_t TTabTable::IndexOfPosition(int32_t position) const {
    for (int32_t i = Count(); i-- > 0;)
        if (TabPosition(stops_[i]) == position) return i;
    return -1;
}

void TTabTable::AddTab(int32_t packed) {
    if (Count() >= MaxStops) return;
    if (TabPosition(packed) < kMinTabPosition) packed = (packed & ~0xFFFFFF) | kMinTabPosition;
    // The whole packed value is compared, so two stops at one position but with different
    // alignments can both be held.
    if (std::find(stops_.begin(), stops_.end(), packed) == stops_.end()) stops_.push_back(packed);
}

void TTabTable::DeleteTabAt(int32_t position) {
    const int32_t index = IndexOfPosition(position);
    if (index != -1) stops_.erase(stops_.begin() + index);
}

void TTabTable::Sort() {
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](int32_t a, int32_t b) { return TabPosition(a) < TabPosition(b); });
}

int32_t TTabTable::FindNextTab(int32_t position, bool inclusive) const {
    for (int32_t stop : stops_) {
        if (TabAlignment(stop) == taBar) continue;
        const int32_t p = TabPosition(stop);
        if (p > position || (inclusive && p == position)) return stop;
    }
    return PackTabStop(kNoTabPosition, taLeft, tlNone);
}

int32_t TTabManager::RegisterTable(const TTabTable& table) {
    if (table.Count() == 0) return -1;
    // Equality includes the order of the stops, so the same stops in another order get an index of
    // their own.
    for (int32_t i = 0; i < TableCount(); ++i)
        if (*tables_[i] == table) return i;
    auto copy = std::make_unique<TTabTable>();
    copy->Assign(table);
    tables_.push_back(std::move(copy));
    return TableCount() - 1;
}

const TTabTable* TTabManager::Table(int32_t index) const {
    if (index < 0 || index >= TableCount()) return nullptr;
    return tables_[index].get();
}

void TTabManager::PrepareTabStops(int32_t tableIndex, int32_t defaultTab, int32_t rightIndent) {
    // The limit depends on the right indent too, so a change of it rebuilds the table.
    if (tableIndex == workingIndex_ && defaultTab == workingDefaultTab_ &&
        rightIndent == workingRightIndent_)
        return;
    working_.Clear();
    workingIndex_ = tableIndex;
    workingDefaultTab_ = defaultTab;
    workingRightIndent_ = rightIndent;
    const int32_t limit = kLineLimit - rightIndent;
    // Short default tabs can need more than kMaxTabStops: 360 twips across 31680 gives 88 stops.
    working_.MaxStops = INT32_MAX;

    int32_t c = 0;
    if (const TTabTable* own = Table(tableIndex)) {
        for (int32_t stop : own->Stops()) {
            if (TabAlignment(stop) == taBar) continue;
            c = TabPosition(stop);
            // The first own stop is kept even past the limit. After a break, c already lies at or
            // beyond the limit, so the default loop below adds nothing.
            if (c >= limit && working_.Count() > 0) break;
            working_.AddTab(stop);
        }
    }
    // A default tab of zero or less would never advance; such documents get half inches.
    const int32_t d = defaultTab > 0 ? defaultTab : 720;
    for (;;) {
        // The first multiple of d above c: with d 720 and c 1000 it is 1440.
        const int32_t next = d * ((c + d) / d);
        if (working_.Count() > 0 && next > limit) break;
        c = next;
        working_.AddTab(PackTabStop(c, taLeft, tlNone));
    }
    working_.MaxStops = kMaxTabStops;
}

} // namespace vel
