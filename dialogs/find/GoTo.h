#pragma once
// What the Go To window counts and where it goes: pages, sections, non-empty paragraphs,
// lines, footnotes, endnotes, tables and bookmarks of the active document, the item at the
// caret and the target of an absolute, relative ("+n", "-n") or empty number.

#include "engine/model/Formats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

enum TGoToKind : uint8_t {
    gkPage = 0,
    gkSection = 1,
    gkParagraph = 2,
    gkLine = 3,
    gkBookmark = 4,
    gkFootnote = 5,
    gkEndnote = 6,
    gkTable = 7,
};

extern const char* const GoToKindNames[8];
extern const char* const GoToPrompts[8];

// The items of one kind in the document: where each starts, and the one at the caret.
struct TGoToItems {
    std::vector<TDocPosition> Starts;
    int32_t Current = -1; // 0-based, -1 none
    int32_t Count() const { return static_cast<int32_t>(Starts.size()); }
};

TGoToItems CollectGoToItems(TDoc& doc, uint8_t kind);

// The 0-based target of the number edit's text, or -1 when the text is no number in
// 1..count (the edit then reports it). Empty: the next item.
int32_t GoToTarget(const std::u16string& text, int32_t current, int32_t count);

// The bookmark names, by name (ignoring case) or in document order.
std::vector<std::u16string> GoToBookmarkNames(TDoc& doc, bool byName);

// Puts the caret at the position and brings it into view.
void GoToPosition(TDoc& doc, const TDocPosition& position);

} // namespace vel
