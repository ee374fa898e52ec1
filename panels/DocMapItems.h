#pragma once
// The document map's heading list: one item per heading of the main text, rebuilt only after
// the document changed. An item keeps the paragraph it came from by identity and by a copy of
// its content, so that a heading whose text did not change keeps the map's per-item state
// across rebuilds; the paragraph is compared, never followed.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

struct TDocMapItem {
    std::u16string Text;                   // at most 128 UTF-16 units, never a half pair
    int32_t Paragraph = 0;                 // index in the document
    const void* ParagraphObject = nullptr; // identity only
    std::string Content;                   // the paragraph's run bytes when the item was made
    uint8_t Level = 0;                     // outline level 0..8 (9, body text, is never listed)
    uint8_t State[2] = {0, 0};             // the map's own, kept across rebuilds
};

struct TDocMapList {
    std::vector<TDocMapItem> Items;
    uint32_t Words[2] = {0, 0}; // the map's own, kept across rebuilds
    // The document change the list was built at; the list is out of date when the
    // document's change counter differs (or it was never built).
    bool Built = false;
    uint32_t ChangeCounter = 0;
};

inline constexpr size_t kDocMapTextLimit = 128;

// A heading's text as the map shows it: cut to 128 units at a character boundary (a pair is
// never split) and trimmed of spaces when longer than 127; "_textless heading_" when empty.
std::u16string DocMapItemText(std::u16string text);

// Rebuilds the list when the document changed since it was built; true when the list shown
// changed (another count, or an item with another paragraph, level or text).
bool BuildDocMapItems(TDoc& doc, TDocMapList& list);

} // namespace vel
