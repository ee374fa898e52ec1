#pragma once
// The border rules of "Table Properties", below the GUI line: which cells of a set touch on
// which side, the effective border of each edge class over a set of cells (outer left, top,
// right, bottom, inside horizontal, inside vertical), and ApplyBorders, which writes borders
// to edge classes and keeps both sides of a shared cell edge consistent.
//
// Neighbours are looked up by row, so the whole-table scope of a table of thousands of rows
// costs a few cells per cell, not every cell per cell.

#include "dialogs/TableProps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

// Edge classes and their masks.
enum TEdgeClass : int32_t { ecLeft = 0, ecTop, ecRight, ecBottom, ecInsideH, ecInsideV };
inline constexpr uint8_t kOuterEdges = 15, kInsideEdges = 48, kAllEdges = 63;

// Slot markers inside the dialog (the Style word).
inline constexpr int32_t kBorderUnset = -1;
inline constexpr int32_t kBorderMixed = INT32_MIN;
inline constexpr int32_t kNoBorderStyle = 255;

// The indexes of a cell's neighbours on one side. Nearly every side has one or two, which
// are kept in place: a whole-table set of thousands of cells then allocates nothing per cell.
class TNeighborList {
public:
    TNeighborList() = default;
    TNeighborList(TNeighborList&&) noexcept = default;
    TNeighborList& operator=(TNeighborList&&) noexcept = default;
    TNeighborList(const TNeighborList& other) { *this = other; }
    TNeighborList& operator=(const TNeighborList& other) {
        if (this == &other) return *this;
        count_ = other.count_;
        inPlace_ = other.inPlace_;
        more_ = other.more_ ? std::make_unique<std::vector<int32_t>>(*other.more_) : nullptr;
        return *this;
    }
    void push_back(int32_t index) {
        if (count_ < kInPlace) {
            inPlace_[count_++] = index;
            return;
        }
        if (!more_)
            more_ = std::make_unique<std::vector<int32_t>>(inPlace_.begin(), inPlace_.end());
        more_->push_back(index);
        ++count_;
    }
    const int32_t* begin() const { return count_ > kInPlace ? more_->data() : inPlace_.data(); }
    const int32_t* end() const { return begin() + count_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool operator==(const std::vector<int32_t>& other) const {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    static constexpr uint32_t kInPlace = 2;
    uint32_t count_ = 0;
    std::array<int32_t, kInPlace> inPlace_{};
    std::unique_ptr<std::vector<int32_t>> more_; // all of them, once they do not fit in place
};

// One cell's neighbours within a set of cells: bit d of Flags when there is one on side d
// (0 left, 1 top, 2 right, 3 bottom), and their indexes in the set.
struct TCellNeighbors {
    uint8_t Flags = 0;
    std::array<TNeighborList, 4> Sides;
    void Add(int32_t side, int32_t index) {
        if (side < 0 || side > 3) return;
        Flags = static_cast<uint8_t>(Flags | (1u << side));
        Sides[static_cast<size_t>(side)].push_back(index);
    }
};

// One set per cell of `cells`, in order; continuations of a vertical merge get none. The
// indexes in the sets are positions in `cells` plus `indexBase`.
std::vector<TCellNeighbors> BuildCellNeighbors(const std::vector<TRowFormat>& copies,
                                               const std::vector<TCellRef>& cells,
                                               int32_t indexBase = 0);

// The neighbours within the whole table of the cells of a run of rows: Sets[k] belongs to the
// cell of AllCells index First + k, and the indexes in the sets are AllCells indexes.
struct TTableNeighbors {
    size_t First = 0;
    std::vector<TCellNeighbors> Sets;
    const TCellNeighbors& operator[](size_t index) const { return Sets[index - First]; }
};

// The whole table's neighbour sets (continuations included, in AllCells order), kept for
// as long as the table's cell edges and merges stay as they are: the borders change at every
// click in the dialog, the geometry seldom.
class TTableNeighborCache {
public:
    const TTableNeighbors& Get(const std::vector<TRowFormat>& copies);

private:
    std::vector<int32_t> geometry_;
    TTableNeighbors sets_;
    bool valid_ = false;
};

// The table's neighbour sets, exact for the target cells and for the cells up to `reach - 1`
// neighbours away from them: only the rows those cells and their neighbours can lie in are
// worked out, unless they are the whole table, which the cache answers. `window` holds the
// sets of a part of the table.
const TTableNeighbors& NeighborsAround(const std::vector<TRowFormat>& copies,
                                       const std::vector<TCellRef>& targets, int32_t reach,
                                       TTableNeighborCache& cache, TTableNeighbors& window);

// First and last row a cell covers with its vertical merge.
void GetMergedRowSpan(const std::vector<TRowFormat>& copies, const TCellRef& cell, int32_t& first,
                      int32_t& last);

// Every cell of the table, continuations of merges included, in row order.
std::vector<TCellRef> AllCells(const std::vector<TRowFormat>& copies);

// "No border" in one form: a style of 0 or 255, or no width.
TBorderRec NormalBorder(const TBorderRec& border);
TBorderRec NoBorder();

// The effective border of each edge class over the target cells (continuations left out),
// a slot of kBorderUnset when no side falls into it, kBorderMixed when the sides differ; and
// the preview's shape: 0 one cell, 1 two rows, 2 two columns, 3 both.
struct TEdgeSlots {
    std::array<TBorderRec, 6> Slots{};
    int32_t Shape = 0;
};
TEdgeSlots ComputeEdgeSlots(const std::vector<TRowFormat>& copies,
                            const std::vector<TCellRef>& targets,
                            TTableNeighborCache* cache = nullptr);

struct TBorderRequest {
    uint8_t RemoveMask = 0;
    uint8_t SetMask = 0;
    bool FromClipboard = false;
    TBorderRec Chosen{10, 1, AUTOMATIC_COLOR}; // the width and colour to apply, single line
    std::array<TBorderRec, 6> Clipboard{};
    bool WholeTable = false; // the scope: every side is written, also shared ones
};

// Writes the request into the target cells (continuations included); a border written on a
// shared edge goes to the facing side too, except that a partial border is never spread onto
// a longer neighbour edge that it would not cover.
void ApplyBorders(std::vector<TRowFormat>& copies, const std::vector<TCellRef>& targets,
                  const TBorderRequest& request, TTableNeighborCache* cache = nullptr);

// The preview's hint for a slot: "Mix of different border types", "No border", or
// "Width: %s pt\rColor: %s".
std::string BorderHint(const TBorderRec& slot);

} // namespace vel
