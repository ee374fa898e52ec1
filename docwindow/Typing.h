#pragma once
// Typing in the document window, without the window: the keys the window decides before the
// hot keys (Tab in tables, Tab and Backspace on list items), typed characters through the
// text-input operation, typing into every range of a multiple selection as one undo step,
// input-method text, and the keystroke sounds with their auto-repeat rule. The window turns
// its key events into virtual keys and characters and calls these; what they need of the
// program around the window they ask of DocFormServices().

#include <cstdint>
#include <string_view>

namespace vel {

class TDoc;

// Virtual keys the window looks at (the caret keys are in CaretKeys.h).
inline constexpr uint8_t VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkShift = 0x10,
                         VkControl = 0x11, VkMenu = 0x12, VkCapital = 0x14, VkEscape = 0x1B,
                         VkF1 = 0x70, VkNumLock = 0x90;
// Key modifiers as the hot keys store them.
enum TKeyModifier : uint8_t { kmShift = 1, kmAlt = 2, kmCtrl = 4 };

// Sound events of typing.
enum TTypingSound : int32_t {
    tsDefaultKey = 12000,
    tsKeyA = 12100, // 12100 + n: A to Z
    tsKey0 = 12200, // 12200 + n: 0 to 9
    tsSpace = 12300,
    tsCapsLock = 12420,
    tsNumLock = 12430,
    tsOvertype = 12460,
    tsLockWarning = 12470,
    tsEndOfLine = 12500,
};

// Commands the keys run.
inline constexpr int32_t PromoteListItemCommand = 9340, DemoteListItemCommand = 9341;
inline constexpr int32_t NormalPointerCommand = 700, FullScreenCommand = 7000,
                         PrintPreviewCommand = 290;

// What the window keeps between keys.
struct TKeyboardState {
    // The virtual key of the last key that went down; a typed character's sound is chosen by
    // it (the character itself when it is below 32, as for an input method's text).
    int32_t LastChar = 0;
    // Key-downs since the last key-up: above 1 the key repeats.
    int32_t KeyDowns = 0;
    // The sound code of the previous typed character.
    int32_t PreviousChar = 0;
    // Keystroke sounds whose play blocked; at the fifth the user is offered to switch them off.
    int32_t SlowSounds = 0;
    // Caps Lock or Num Lock went down: the next character may sound a warning.
    bool CapsLockDown = false, NumLockDown = false;
};

// The sound event of a typed character by its code (a virtual key or the character): 0 none.
int32_t KeystrokeEvent(int32_t code);

// Characters typed with the document's punctuation flag on (the typing language is kept).
bool IsTypedPunctuation(char16_t character);

// Enter, Tab and Backspace where the window decides them before the hot keys: Enter on a
// table's row-end mark adds a row below, and with its option on Enter selects the highlighted
// instances of the selected word; Tab and Shift+Tab move between the cells of a table, and
// with "Tab and Backspace change list levels" on they demote and promote the list item at
// whose start the caret stands. True when the key was taken.
bool HandleDocumentKey(TDoc& doc, uint8_t virtualKey, uint8_t modifiers);

// Types text at the caret, over the selection, or into every range of a multiple selection
// (each keystroke one undo step there). Every character is one text-input operation: a
// character outside the Basic Multilingual Plane goes in whole, its two UTF-16 units in one
// operation; an unpaired surrogate and control characters are not typed. True when anything
// was typed.
bool TypeCharacters(TDoc& doc, std::u16string_view text, TKeyboardState& state);

} // namespace vel
