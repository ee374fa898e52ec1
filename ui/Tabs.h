#pragma once
// Tab stops: packed 32-bit values, tables of them, and the process-wide store that keeps
// every distinct table once (paragraph formats refer to tables by index).

#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

// Bits 0-23 position in twips (at least 15), 24-27 alignment, 28-31 leader.
enum TTabAlign : int32_t { taLeft = 0, taCenter = 1, taRight = 2, taDecimal = 3, taBar = 4 };
enum TTabLeader : int32_t { tlNone = 0, tlDots = 1, tlHyphens = 2, tlUnderline = 3 };

// Most stops a table takes; the tab dialog and the ruler read it too.
inline constexpr int32_t kMaxTabStops = 50;
// No stop lies beyond this (twips); also the position of "no further stop".
inline constexpr int32_t kNoTabPosition = 16777215;

int32_t PackTabStop(int32_t position, int32_t alignment, int32_t leader);
void UnpackTabStop(int32_t packed, int32_t& position, int32_t& alignment, int32_t& leader);
inline int32_t TabPosition(int32_t packed) {
    return packed & 0xFFFFFF;
}
inline int32_t TabAlignment(int32_t packed) {
    return (packed >> 24) & 0xF;
}

class TTabTable {
public:
    int32_t Count() const { return static_cast<int32_t>(stops_.size()); }
    int32_t operator[](int32_t index) const { return stops_[index]; }
    const std::vector<int32_t>& Stops() const { return stops_; }

    int32_t IndexOfPosition(int32_t position) const;
    bool HasTabAt(int32_t position) const { return IndexOfPosition(position) != -1; }
    void Assign(const TTabTable& other) { stops_ = other.stops_; }
    // Ignored when the table is full or holds the same packed value already.
    void AddTab(int32_t packed);
    void DeleteTabAt(int32_t position);
    void Sort();
    void Clear() { stops_.clear(); }
    // The first stop in table order after position (or at it, when inclusive) that is not
    // a bar; the packed (kNoTabPosition, left, none) when there is none.
    int32_t FindNextTab(int32_t position, bool inclusive) const;
    bool operator==(const TTabTable& other) const { return stops_ == other.stops_; }

    // The limit AddTab obeys; the working table of the tab manager lifts it while it builds.
    int32_t MaxStops = kMaxTabStops;

private:
    std::vector<int32_t> stops_; // packed stops, kept sorted by the code that builds them
};

class TTabManager {
public:
    // -1 for an empty table; else the index of an identical shared table, added when new.
    int32_t RegisterTable(const TTabTable& table);
    int32_t TableCount() const { return static_cast<int32_t>(tables_.size()); }
    // nullptr for -1 or an index that names no table.
    const TTabTable* Table(int32_t index) const;

    // Builds the working table of a paragraph: its own stops (tab-table index, -1 = none)
    // followed by default stops every defaultTab twips up to 31680 minus the right indent.
    void PrepareTabStops(int32_t tableIndex, int32_t defaultTab, int32_t rightIndent);
    const TTabTable& WorkingTable() const { return working_; }

private:
    std::vector<std::unique_ptr<TTabTable>> tables_; // never shrinks: indexes are stored
    TTabTable working_;
    int32_t workingIndex_ = static_cast<int32_t>(0x80000000u);
    int32_t workingDefaultTab_ = static_cast<int32_t>(0x80000000u);
    int32_t workingRightIndent_ = static_cast<int32_t>(0x80000000u);
};

TTabManager* TabManager();
void SetTabManager(TTabManager* manager);

} // namespace vel
