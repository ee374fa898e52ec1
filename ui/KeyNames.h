#pragma once
// Hot-key codes and the display names of keys ("Ctrl+Shift+F5", "Ctrl+K, B"), below the GUI
// line. Keys are Windows virtual-key codes, as the settings store them; the GUI maps Qt's
// keys onto them (ui/gui/VirtualKeys.h).
//
// A hot-key code (int32): byte 0 the modifiers (1 Shift, 2 Alt, 4 Ctrl), byte 1 the key,
// byte 2 the key of the second stroke of a two-stroke combination (0 none); 0 is no hot key.
// A shortcut word (16 bits): the key in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.

#include <cstdint>
#include <string>

namespace vel {

enum THotKeyModifier : uint8_t { hkShift = 1, hkAlt = 2, hkCtrl = 4 };

// Virtual keys that the key code rules name.
enum : uint8_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_CLEAR = 12, // keypad 5 without Num Lock
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18, // Alt
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_NUMPAD0 = 96,
    VK_NUMPAD5 = 101,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F24 = 135,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
};

// "Ctrl+" for 4, then "Shift+" for 1, then "Alt+" for 2.
std::string ShiftStateToText(uint8_t modifiers);
// 0 when the key does not fit a byte.
uint16_t ShortCut(uint32_t key, uint8_t modifiers);
// The key's name with its modifiers ("Ctrl+Shift+Alt+F5", "Ctrl+7 (NumPad)"); a key without
// a name gets no modifiers either.
std::string ShortCutToText(uint16_t shortCut);
// The keyboard layout's name of a key that the fixed table does not name: one character for
// character keys, the key's name for the others; keypad keys with a long name get none.
std::string KeyNameFromLayout(uint8_t key);
// The name of a hot-key code: the first stroke with its modifiers and, for two strokes,
// "%s, %s" with the second key's name; empty for 0.
std::string HotKeyCodeToText(int32_t code);

} // namespace vel
