#pragma once
// The single hot key of a Format Palette item or a symbol: the "Hot Key" dialog
// (EditHotKey), the "Choose Hot Key" list of the keys nobody uses, and the search for a
// key's present owner that both the dialog and its callers ask before a key moves.
//
// A key has at most one owner. Owners are searched in this order: commands, the font,
// size and colour keys, Format Palette items, symbols, and the active document's paragraph
// styles; the user is asked before the key is taken from its owner.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

class TDoc;

struct THotKeyOwner {
    // The owner's name as the question shows it; empty when the key is free.
    std::string Name;
    // Takes the key from the owner.
    std::function<void()> Release;
    bool Found() const { return !Name.empty(); }
};

// The present owner of a key; `doc` (the active document, may be null) adds its styles.
THotKeyOwner FindHotKeyOwner(int32_t code, TDoc* doc);

// The question before a key moves from its owner to `target`.
std::string HotKeyReassignQuestion(int32_t code, const std::string& owner,
                                   const std::string& target);

// Picks one of the unused keys; true and the code when the user confirms.
bool ChooseUnusedHotKey(int32_t& code, bool withChords);

// The Hot Key dialog on a key code for the item named `itemCaption`; true on OK with the
// key chosen (0 when cleared). A key another owner holds is taken from it once the user
// agrees; a reserved key is refused.
bool EditHotKey(int32_t& code, const std::string& itemCaption, bool allowChords);

} // namespace vel
