#pragma once
// One stable mapping between Qt's keys and the Windows virtual-key codes that hot keys are
// stored under. Keypad digits and operators are told from the main ones by Qt's keypad
// modifier; AltGr is the right Alt key (165), and as a modifier it counts as Ctrl+Alt, as
// Windows reports it. Punctuation keys take the codes of their US positions, shifted or not.

#include <Qt>

#include <cstdint>

class QKeyEvent;

namespace vel {

// The virtual key of a Qt key, 0 when it has none.
uint8_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
uint8_t VirtualKeyOf(const QKeyEvent& event);

struct TQtKey {
    int Key = 0; // Qt::Key, 0 when the virtual key has none
    Qt::KeyboardModifiers Modifiers;
};
// The Qt key that a virtual key stands for (the unshifted character of a punctuation key).
TQtKey QtKeyFromVirtualKey(uint8_t virtualKey);

// Hot-key modifiers (1 Shift, 2 Alt, 4 Ctrl) of Qt's modifiers.
uint8_t HotKeyModifiersFromQt(Qt::KeyboardModifiers modifiers);

} // namespace vel
