/*
 * Turns key codes into display text. HotKeyCodeToText splits a hot-key code, packs the first
 * stroke with ShortCut and lets ShortCutToText name it. The name comes from KeyName, which falls
 * back on KeyNameFromLayout, and that on CharacterOfCode. An empty string passed back up means
 * that the key has no name.
 */
#include "ui/KeyNames.h"

#include <array>
#include <string_view>

namespace vel {

namespace {

struct TKeyName {
    uint8_t Key;
    const char* Name;
};

// Names the layout gives keys that type no character (a US keyboard's names), and the
// characters of the punctuation keys at their US positions.
constexpr TKeyName LayoutNames[] = {
    {16, "Shift"},
    {17, "Ctrl"},
    {18, "Alt"},
    {20, "Caps Lock"},
    {44, "Print Screen"},
    {91, "Left Windows"},
    {92, "Right Windows"},
    {93, "Application"},
    {108, "Num Enter"},
    {110, "Num Del"},
    {144, "Num Lock"},
    {145, "Scroll Lock"},
    {160, "Shift"},
    {161, "Right Shift"},
    {162, "Ctrl"},
    {163, "Right Ctrl"},
    {164, "Alt"},
    {165, "Right Alt"},
    {186, ";"},
    {187, "="},
    {188, ","},
    {189, "-"},
    {190, "."},
    {191, "/"},
    {192, "`"},
    {219, "["},
    {220, "\\"},
    {221, "]"},
    {222, "'"},
    {226, "\\"},
};

// The character of a Windows-1252 code, as UTF-8; empty for control codes.
std::string CharacterOfCode(uint8_t code) {
    // The characters of codes 0x80 to 0x9F. A 0 marks a code without a character, which the
    // control-code test below turns into an empty string.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    char16_t c = code < 0x80 ? code : code < 0xA0 ? high[code - 0x80] : code;
    if (c < 0x20 || c == 0x7F) return {};
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes of UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The ranges are virtual-key codes and not characters: 97 is keypad 1, not a small letter a. Keys
// that no test here catches get their name from the layout.
std::string KeyName(uint8_t key) {
    static constexpr const char* navigation[] = {"Space", "PgUp", "PgDn",  "End", "Home",
                                                 "Left",  "Up",   "Right", "Down"};
    switch (key) {
    case VK_BACK:
        return "BkSp";
    case VK_TAB:
        return "Tab";
    case VK_CLEAR:
        // This key lies outside the range that ShortCutToText marks as keypad, so the name carries
        // the suffix itself.
        return "5 (NumPad)";
    case VK_RETURN:
        return "Enter";
    case VK_PAUSE:
        return "Pause";
    case VK_ESCAPE:
        return "Esc";
    case 45:
        return "Ins";
    case 46:
        return "Del";
    case 106:
        return "*";
    case 107:
        return "+";
    case 109:
        return "-";
    case 111:
        return "/";
    default:
        break;
    }
    // The order of navigation must follow the key codes: 37 takes entry 5, Left.
    if (key >= 32 && key <= 40) return navigation[key - 32];
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return std::string(1, char('0' + key - VK_NUMPAD0));
    // 116 gives 116 - 112 + 1 = 5, so F5.
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    return KeyNameFromLayout(key);
}

} // namespace

std::string ShiftStateToText(uint8_t modifiers) {
    std::string text;
    if (modifiers & hkCtrl) text += "Ctrl+";
    if (modifiers & hkShift) text += "Shift+";
    if (modifiers & hkAlt) text += "Alt+";
    return text;
}

uint16_t ShortCut(uint32_t key, uint8_t modifiers) {
    // A larger key would spill into the modifier bits. Below that limit the additions cannot
    // carry: 'K' (0x4B) with hkCtrl gives 0x404B.
    if (key > 0xFF) return 0;
    uint32_t word = key;
    if (modifiers & hkShift) word += 0x2000;
    if (modifiers & hkCtrl) word += 0x4000;
    if (modifiers & hkAlt) word += 0x8000;
    return static_cast<uint16_t>(word);
}

std::string ShortCutToText(uint16_t shortCut) {
    const auto key = static_cast<uint8_t>(shortCut & 0xFF);
    std::string name = KeyName(key);
    // The modifiers are dropped here too. Key 108 is an example: KeyNameFromLayout rejects its
    // long name Num Enter, so Ctrl with it gives an empty text.
    if (name.empty()) return name;
    // Tells keypad keys from the main keys of the same name: 103 becomes 7 (NumPad), while the
    // digit key stays 7.
    if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) name += " (NumPad)";
    uint8_t modifiers = 0;
    if (shortCut & 0x2000) modifiers |= hkShift;
    if (shortCut & 0x4000) modifiers |= hkCtrl;
    if (shortCut & 0x8000) modifiers |= hkAlt;
    return ShiftStateToText(modifiers) + name;
}

std::string KeyNameFromLayout(uint8_t key) {
    for (const TKeyName& entry : LayoutNames) {
        if (entry.Key != key) continue;
        const std::string_view name = entry.Name;
        // Keypad keys keep a name only when it is one character.
        if (key >= VK_NUMPAD0 && key <= VK_DIVIDE && name.size() != 1) return {};
        return std::string(name);
    }
    // A key without an entry is read as a character code, so one that falls on a control code gets
    // an empty name.
    return CharacterOfCode(key);
}

// 0x00424B04 splits into modifiers 4, key 0x4B and second key 0x42. The first two make the
// shortcut word 0x404B, which reads Ctrl+K, and the whole gives Ctrl+K, B. The top byte is
// ignored.
std::string HotKeyCodeToText(int32_t code) {
    if (code == 0) return {};
    const auto modifiers = static_cast<uint8_t>(code & 0xFF);
    const auto key = static_cast<uint8_t>((code >> 8) & 0xFF);
    const auto second = static_cast<uint8_t>((code >> 16) & 0xFF);
    std::string text = ShortCutToText(ShortCut(key, modifiers));
    // The second key is passed as a bare shortcut word with no modifier bits, so it shows by its
    // name alone.
    if (second != 0) text += ", " + ShortCutToText(second);
    return text;
}

} // namespace vel
