/*
 * Translates key codes both ways between Qt and Windows, by arithmetic for digits, letters and
 * function keys and by two tables searched from the top for the rest. Both directions try the
 * keypad before the main keys, since the same Qt key can have another code there. Going to a
 * virtual key and back need not return the same Qt key: several of them can share a code, and the
 * way back picks one.
 */
#include "ui/gui/VirtualKeys.h"

#include "ui/KeyNames.h"

#include <QKeyEvent>

namespace vel {

namespace {

struct TKeyPair {
    int Qt;
    uint8_t Vk;
};

// Keys away from the keypad. The first entry of a virtual key is the one it maps back to.
constexpr TKeyPair MainKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_Sleep, 95},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_AltGr, 165},
    // Punctuation at its US position, unshifted first.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US keyboard.
    {Qt::Key_ParenRight, 48},
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
    // The letter keys of a German keyboard.
    {Qt::Key_Udiaeresis, 186},
    {Qt::Key_Odiaeresis, 192},
    {Qt::Key_Adiaeresis, 222},
    {Qt::Key_ssharp, 219},
};

// Keypad keys (Qt's keypad modifier set) that Windows names apart from the main keys.
constexpr TKeyPair KeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

} // namespace

uint8_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // This must come first: Key_Asterisk is 106 with the keypad modifier but 56, the shifted 8,
    // without it. Keypad 5 gives 96 + 5 = 101. Keypad keys that KeypadKeys does not list, such as
    // Enter, fall through to the main keys.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return static_cast<uint8_t>(96 + qtKey - Qt::Key_0);
        for (const TKeyPair& pair : KeypadKeys)
            if (pair.Qt == qtKey) return pair.Vk;
    }
    // Qt numbers these keys by their ASCII codes, and so does Windows: Key_A is 65 in both.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<uint8_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint8_t>(VK_F1 + qtKey - Qt::Key_F1);
    for (const TKeyPair& pair : MainKeys)
        if (pair.Qt == qtKey) return pair.Vk;
    return 0;
}

uint8_t VirtualKeyOf(const QKeyEvent& event) {
    return VirtualKeyFromQt(event.key(), event.modifiers());
}

TQtKey QtKeyFromVirtualKey(uint8_t vk) {
    if (vk >= 96 && vk <= 105) return {Qt::Key_0 + vk - 96, Qt::KeypadModifier};
    for (const TKeyPair& pair : KeypadKeys)
        if (pair.Vk == vk) return {pair.Qt, Qt::KeypadModifier};
    // Digits are settled before MainKeys is searched, or 56 would come back as Key_Asterisk
    // instead of Key_8.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return {vk, Qt::NoModifier};
    if (vk >= VK_F1 && vk <= VK_F24) return {Qt::Key_F1 + vk - VK_F1, Qt::NoModifier};
    // The first match wins, so the order of MainKeys matters: Key_Plus goes to 187, which comes
    // back as Key_Equal, and 186 gives Key_Semicolon, not Key_Udiaeresis.
    for (const TKeyPair& pair : MainKeys)
        if (pair.Vk == vk) return {pair.Qt, Qt::NoModifier};
    return {};
}

uint8_t HotKeyModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    uint8_t result = 0;
    if (modifiers & Qt::ShiftModifier) result |= hkShift;
    if (modifiers & Qt::AltModifier) result |= hkAlt;
    if (modifiers & Qt::ControlModifier) result |= hkCtrl;
    // The bits are combined with OR, so AltGr gives 4 | 2 = 6 whether or not Ctrl and Alt are
    // reported too. Meta and keypad modifiers are dropped.
    if (modifiers & Qt::GroupSwitchModifier) result |= hkCtrl | hkAlt; // AltGr
    return result;
}

} // namespace vel
