#pragma once
// The formatting census of a scope (which character-format values, paragraph-format values
// and special characters occur in it, with the text that has each), and the state of a
// temporary highlight (a fragment shown as the selection for a while, the caret, selection
// and scroll position to come back to afterwards).

#include "engine/model/CompoundFragment.h"
#include "engine/model/Formats.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vel {

class TField;

enum TCensusTableKind : uint8_t { ctCharacter = 0, ctParagraph = 1, ctSpecial = 2 };

// The special-character kind under which a horizontal-line object is counted.
inline constexpr int32_t CENSUS_HORIZONTAL_LINE = 232;

struct TCensusEntry {
    int32_t Word = 0; // format word, or the special character's kind
    int32_t Value = 0;
    // The partner word of the paragraph that made the entry: the first-line indent for the
    // left indent, the line-spacing rule for the line spacing.
    int32_t Partner = 0;
    TCompoundFragment Fragment;
};

// Entries in the order they were made, found by word and value through a map so that a
// census of a long document stays linear.
class TCensusTable {
public:
    using TTest = std::function<bool(const TCensusEntry&)>;

    void Clear();
    bool IsEmpty() const { return entries_.empty(); }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const TCensusEntry& Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
    TCensusEntry& Entry(int32_t i) { return entries_[static_cast<size_t>(i)]; }

    // The first (or last) entry of that word and value that passes the test (none: any).
    TCensusEntry* First(int32_t word, int32_t value, const TTest& test = {});
    const TCensusEntry* Last(int32_t word, int32_t value, const TTest& test = {}) const;
    TCensusEntry& Add(int32_t word, int32_t value, int32_t partner, const TDocRange& range);

private:
    static uint64_t Key(int32_t word, int32_t value) {
        return uint64_t(uint32_t(word)) << 32 | uint32_t(value);
    }
    std::deque<TCensusEntry> entries_;
    std::unordered_map<uint64_t, std::vector<int32_t>> index_;
};

struct TFormattingCensus {
    TCensusTable Tables[3]; // by TCensusTableKind
    // The scope the census was built for; empty: none. It holds only while the document's
    // change counter and the inspector's flags are those it was taken with.
    TCompoundFragment Scope;
    uint32_t Change = 0;
    int32_t Flags = 0;
    // The distinct ranges of the tables the scope touches, and the fields overlapping it.
    std::vector<TDocRange> TableRanges;
    std::vector<TField*> Fields;

    void ForgetScope() { Scope.Clear(); }
};

struct TTemporaryHighlight {
    // 0 none; 1 requested; 2 to 6 applied (a step counter).
    uint8_t State = 0;
    bool Applied = false;
    TCompoundFragment Request;
    TDocPosition SavedCaret{};
    TCompoundFragment SavedSelection;
    int32_t SavedScroll[2] = {0, 0};
    // Whether the request wants the special symbols shown, and whether they were shown
    // when the highlight started.
    bool SymbolsRequested = false;
    bool SymbolsSaved = false;
    // Milliseconds (steady clock) of the last request or step.
    uint32_t RequestTick = 0;
};

} // namespace vel
