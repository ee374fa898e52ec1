#include "ui/gui/HotKeyControl.h"

#include "ui/KeyNames.h"
#include "ui/gui/ShellServices.h"
#include "ui/gui/VirtualKeys.h"

#include <QKeyEvent>

namespace vel {

namespace {

bool IsModifierKey(uint8_t key) {
    return (key >= VK_SHIFT && key <= VK_MENU) || (key >= 160 && key <= 165);
}

// The hot-key modifier that a modifier key itself stands for.
uint8_t ModifierOfKey(uint8_t key) {
    switch (key) {
    case VK_SHIFT:
    case 160:
    case 161:
        return hkShift;
    case VK_CONTROL:
    case 162:
    case 163:
        return hkCtrl;
    case VK_MENU:
    case 164:
        return hkAlt;
    case 165:
        return hkCtrl | hkAlt; // AltGr
    default:
        return 0;
    }
}

} // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    SetHotKey(0);
}

void THotKey::ShowText(const std::string& text) {
    setText(QString::fromUtf8(text));
    end(false);
}

void THotKey::SetHotKey(int32_t code) {
    const auto key = static_cast<uint8_t>((code >> 8) & 0xFF);
    if (key == VK_CAPITAL || key == VK_ESCAPE || key == VK_NUMLOCK || key == VK_SCROLL) code = 0;
    HotKey = code;
    const std::string name = code != 0 ? ShellServices().KeyCodeToText(code) : std::string();
    ChordStarted = 0;
    ShowText(name.empty() ? NoneText : name);
}

void THotKey::KeyDown(uint8_t key, uint8_t modifiers, const QString& typed) {
    // The keypad 5 without Num Lock counts as keypad 5, except with Alt alone.
    if (key == VK_CLEAR && modifiers != hkAlt) key = VK_NUMPAD5;
    if (IsModifierKey(key)) {
        if (ChordStarted) return;
        HotKey = 0;
        ShowText(ShiftStateToText(modifiers | ModifierOfKey(key)));
        return;
    }
    if (ChordStarted) {
        // The second stroke: its modifiers are not recorded.
        SetHotKey((HotKey & ~0xFF0000) | key << 16);
        return;
    }
    // A key that types one printable character without Ctrl or Alt is text, not a hot key.
    // (With Ctrl the Windows keyboard types a control character or nothing.)
    const bool printable =
        typed.size() == 1 && typed[0].unicode() >= 32 && typed[0].unicode() != 127;
    if (printable && !(modifiers & (hkCtrl | hkAlt))) return;
    const int32_t code = modifiers | key << 8;
    if (!ShellServices().IsChordPrefix(code)) {
        SetHotKey(code);
    } else if (SupportsComplexHotKeys) {
        SetHotKey(code);
        ShowText(text().toStdString() + ", ");
        ChordStarted = 1;
    } else {
        SetHotKey(0);
    }
}

void THotKey::KeyUp(uint8_t key, uint8_t modifiers) {
    if (ChordStarted || !IsModifierKey(key) || HotKey != 0) return;
    const uint8_t held = modifiers & ~ModifierOfKey(key);
    ShowText(held ? ShiftStateToText(held) : NoneText);
}

bool THotKey::event(QEvent* event) {
    // Every key belongs to the control, before the window's shortcuts see it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void THotKey::keyPressEvent(QKeyEvent* event) {
    const uint8_t key = VirtualKeyOf(*event);
    if (key != 0) KeyDown(key, HotKeyModifiersFromQt(event->modifiers()), event->text());
    event->accept();
}

void THotKey::keyReleaseEvent(QKeyEvent* event) {
    const uint8_t key = VirtualKeyOf(*event);
    if (key != 0 && !event->isAutoRepeat()) KeyUp(key, HotKeyModifiersFromQt(event->modifiers()));
    event->accept();
}

void THotKey::focusOutEvent(QFocusEvent* event) {
    if (ChordStarted) HotKey = 0; // an unfinished two-stroke combination is dropped
    if (HotKey == 0) SetHotKey(0);
    QLineEdit::focusOutEvent(event);
}

bool THotKey::focusNextPrevChild(bool) {
    return false; // Tab can be part of a hot key
}

} // namespace vel
