/*
 * Checks how Qt key events turn into the program's own key codes and how a hot key field records
 * them. The first test runs the conversion functions over a table; the others send events to a
 * live control and read back its text and its HotKey number. That number joins the modifier flags
 * with the first key's virtual code shifted by 8 and a second stroke's shifted by 16. The
 * fixture's recording shell answers whether a combination may open a two-stroke sequence.
 */
#include "GuiTestTools.h"
#include "ui/KeyNames.h"
#include "ui/gui/HotKeyControl.h"
#include "ui/gui/VirtualKeys.h"

namespace vel {
namespace {

TEST(Keys, VirtualKeysAndQtKeysBothWays) {
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // A row is checked in both directions, so it must name the Qt key that the reverse lookup
    // prefers; keypad Enter would fail here, since 13 goes back to the main Return key.
    struct Case {
        int qt;
        Qt::KeyboardModifiers modifiers;
        uint8_t vk;
    } cases[] = {
        {Qt::Key_7, none, 55},
        {Qt::Key_7, keypad, 103}, // main and keypad digits apart
        {Qt::Key_0, keypad, 96},
        {Qt::Key_Asterisk, keypad, 106},
        {Qt::Key_Plus, keypad, 107},
        {Qt::Key_Minus, keypad, 109},
        {Qt::Key_Period, keypad, 110},
        {Qt::Key_Slash, keypad, 111},
        {Qt::Key_A, none, 65},
        {Qt::Key_Z, none, 90},
        {Qt::Key_F1, none, 112},
        {Qt::Key_F24, none, 135},
        {Qt::Key_Escape, none, 27},
        {Qt::Key_Backspace, none, 8},
        {Qt::Key_Tab, none, 9},
        {Qt::Key_Return, none, 13},
        {Qt::Key_Space, none, 32},
        {Qt::Key_PageUp, none, 33},
        {Qt::Key_Down, none, 40},
        {Qt::Key_Insert, none, 45},
        {Qt::Key_Delete, none, 46},
        {Qt::Key_Clear, none, 12},
        {Qt::Key_Shift, none, 16},
        {Qt::Key_Control, none, 17},
        {Qt::Key_Alt, none, 18},
        {Qt::Key_AltGr, none, 165}, // AltGr is the right Alt key
        {Qt::Key_CapsLock, none, 20},
        {Qt::Key_NumLock, none, 144},
        {Qt::Key_Semicolon, none, 186},
        {Qt::Key_Minus, none, 189},
        {Qt::Key_BracketLeft, none, 219},
        {Qt::Key_Apostrophe, none, 222},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.modifiers), c.vk) << std::hex << c.qt;
        const TQtKey back = QtKeyFromVirtualKey(c.vk);
        EXPECT_EQ(back.Key, c.qt) << int(c.vk);
        EXPECT_EQ(back.Modifiers, c.modifiers) << int(c.vk);
    }
    // Keys that share a virtual key map onto it one way only.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter, keypad), 13);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Colon, none), 186) << "shifted punctuation keeps its key";
    // 49 is the code of the digit 1, the key that types the exclamation mark on a US layout.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Exclam, none), 49);
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Home, keypad), 36) << "the keypad without Num Lock";
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_unknown, none), 0);
    EXPECT_EQ(HotKeyModifiersFromQt(Qt::GroupSwitchModifier), hkCtrl | hkAlt) << "AltGr";
    EXPECT_EQ(HotKeyModifiersFromQt(Qt::ControlModifier | Qt::ShiftModifier), hkCtrl | hkShift);
}

class HotKeyControl : public ::testing::Test {
protected:
    std::string Text() const { return edit.text().toStdString(); }
    // Declared before the control, so the shell is in place when the control is built and is
    // removed only after it is destroyed.
    TShellScope scope;
    THotKey edit;
};

TEST_F(HotKeyControl, TakesCombinationsNotText) {
    EXPECT_EQ(Text(), "(None)");
    PressKey(&edit, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "Ctrl+Shift+F5");
    // F5 is 112 + 4 = 116, and the shift binds tighter than the bitwise or, so only the key code
    // moves up by 8 bits.
    EXPECT_EQ(edit.HotKey, (hkCtrl | hkShift) | 116 << 8);
    PressKey(&edit, Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier, "7");
    EXPECT_EQ(Text(), "Ctrl+7 (NumPad)");
    PressKey(&edit, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(Text(), "(None)");
    EXPECT_EQ(edit.HotKey, 0);
    // A key that types a character is text, not a hot key; Tab is a hot key.
    PressKey(&edit, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_EQ(edit.HotKey, 0);
    PressKey(&edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(Text(), "Tab");
    PressKey(&edit, Qt::Key_F13);
    EXPECT_EQ(Text(), "F13");
}

TEST_F(HotKeyControl, ModifiersAloneShowWhileHeld) {
    // Press and release are sent separately, because PressKey would release the key before the
    // text could be read.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(Text(), "Ctrl+");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&edit, &release);
    EXPECT_EQ(Text(), "(None)");
}

TEST_F(HotKeyControl, TwoStrokeCombinations) {
    const int32_t ctrlK = hkCtrl | 'K' << 8;
    scope.Shell.ChordPrefixes = {ctrlK};
    PressKey(&edit, Qt::Key_K, Qt::ControlModifier, "\x0b");
    EXPECT_EQ(Text(), "Ctrl+K, ");
    EXPECT_EQ(edit.ChordStarted, 1);
    // A letter without Ctrl is refused as a first stroke but accepted as the second, once the
    // chord has started.
    PressKey(&edit, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(Text(), "Ctrl+K, B");
    EXPECT_EQ(edit.HotKey, ctrlK | 'B' << 16);

    // Leaving the control after the first stroke drops it.
    PressKey(&edit, Qt::Key_K, Qt::ControlModifier, "\x0b");
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(Text(), "(None)");
    EXPECT_EQ(edit.HotKey, 0);

    // Without complex hot keys the prefix sets nothing.
    edit.SupportsComplexHotKeys = false;
    // The shell still lists Ctrl+K as a prefix, so the switched-off flag alone decides the result
    // here.
    PressKey(&edit, Qt::Key_K, Qt::ControlModifier, "\x0b");
    EXPECT_EQ(edit.HotKey, 0);
}

} // namespace
} // namespace vel
