#include "ui/KeyNames.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(KeyNames, ShortCutNames) {
    struct Case {
        uint8_t key, modifiers;
        const char* name;
    } cases[] = {
        {116, hkCtrl | hkShift, "Ctrl+Shift+F5"},
        {116, hkCtrl | hkShift | hkAlt, "Ctrl+Shift+Alt+F5"},
        {103, hkCtrl, "Ctrl+7 (NumPad)"}, // keypad 7
        {55, hkCtrl, "Ctrl+7"},           // main 7
        {VK_CLEAR, 0, "5 (NumPad)"},
        {106, 0, "* (NumPad)"},
        {124, 0, "F13"},
        {135, hkAlt, "Alt+F24"},
        {8, 0, "BkSp"},
        {32, hkCtrl, "Ctrl+Space"},
        {34, 0, "PgDn"},
        {46, hkShift, "Shift+Del"},
        {65, hkCtrl, "Ctrl+A"},
        {186, hkCtrl, "Ctrl+;"}, // a punctuation key gets its layout name
        {110, hkCtrl, ""},       // the keypad's decimal key has only a long name: none
        {0, hkCtrl, ""},         // no name, no modifiers
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToText(ShortCut(c.key, c.modifiers)), c.name) << int(c.key);
    EXPECT_EQ(ShortCut(0x141, hkCtrl), 0) << "a key above a byte";
    EXPECT_EQ(ShortCut(65, hkCtrl | hkShift | hkAlt), 0xE041);
    EXPECT_EQ(ShiftStateToText(hkAlt | hkShift | hkCtrl), "Ctrl+Shift+Alt+");
    EXPECT_EQ(ShiftStateToText(0), "");
}

TEST(KeyNames, HotKeyCodes) {
    EXPECT_EQ(HotKeyCodeToText(0), "");
    EXPECT_EQ(HotKeyCodeToText(hkCtrl | 'K' << 8), "Ctrl+K");
    // The second stroke is named without modifiers.
    EXPECT_EQ(HotKeyCodeToText(hkCtrl | 'K' << 8 | 'B' << 16), "Ctrl+K, B");
    EXPECT_EQ(KeyNameFromLayout(20), "Caps Lock");
    EXPECT_EQ(KeyNameFromLayout(0), "");
}

} // namespace
} // namespace vel
