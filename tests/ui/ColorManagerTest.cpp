/*
 * Follows colours from stored text to the palettes in use. A TColorScheme holds one value per
 * role, with -1 for a role left unset; TColorManager turns it into a scheme palette, filling unset
 * roles with defaults, and keeps a default palette beside it. System colours and the relayout hook
 * are shared state, so the last test puts both back.
 */
#include "ui/ColorManager.h"

#include "platform/gdi/SystemColors.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(ColorScheme, HexTextRoundTrips) {
    TColorScheme scheme;
    scheme.LoadFromHexText("00FF00001234"); // 12 digits: one colour, 4 digits ignored
    EXPECT_EQ(scheme.Colors[0], 0x00FF0000);
    EXPECT_EQ(scheme.Colors[1], -1);
    scheme.LoadFromHexText("");
    for (int32_t c : scheme.Colors)
        EXPECT_EQ(c, -1);

    std::string all;
    // Gives each role its own index as its colour, so a shifted role would show. The digit string
    // allows for 14 roles.
    for (int i = 0; i < kColorRoleCount; ++i)
        all += "0000000" + std::string(1, "0123456789abcd"[i]);
    scheme.LoadFromHexText(all);
    EXPECT_EQ(scheme.Colors[crRulerNewTab], 13);
    EXPECT_EQ(scheme.Colors[crRulerTab], 11);

    TColorScheme one;
    one.Colors[crPageBackground] = 0x00C0FFEE;
    // Three unset roles come first, written as FFFFFFFF each. Unset roles after the last set one
    // are left out, so an untouched scheme gives empty text.
    EXPECT_EQ(one.SaveToHexText(), "FFFFFFFFFFFFFFFFFFFFFFFF00C0FFEE");
    EXPECT_EQ(TColorScheme().SaveToHexText(), "");
    TColorScheme back;
    back.LoadFromHexText(one.SaveToHexText());
    EXPECT_TRUE(TColorManager::SchemesEqual(back, one));
}

TEST(ColorManager, NamesColours) {
    EXPECT_EQ(TColorManager::GetColorName(0xFF000000u), "Auto");
    EXPECT_EQ(TColorManager::GetColorName(0x00FF0000), "Blue");
    EXPECT_EQ(TColorManager::GetColorName(0x000000FF), "Red");
    EXPECT_EQ(TColorManager::GetColorName(0x008CB4D2), "Tan");
    // Red is the lowest byte: 0x56 = 86, 0x34 = 52, 0x12 = 18.
    EXPECT_EQ(TColorManager::GetColorName(0x00123456), "RGB(86,52,18)");
}

TEST(ColorManager, DefaultsFollowSystemColoursInBothPalettes) {
    TColorManager manager;
    TColorScheme scheme;
    scheme.Colors[crSelection] = 0x00112233;
    int relayouts = 0;
    TColorManager::RelayoutAllDocumentsHook = [&] { ++relayouts; };
    manager.ApplyScheme(scheme);
    EXPECT_EQ(manager.Current()[crSelection], 0x00112233u);
    EXPECT_EQ(manager.Current()[crPageBackground], 0xFFFFFFu); // the window colour
    EXPECT_EQ(manager.Current()[crRulerNewTab], gdi::MakeRgb(255, 0, 0));

    manager.UseDefaultPalette();
    // The scheme's own selection colour does not show through while the default palette is in use.
    EXPECT_EQ(manager.Current()[crSelection], gdi::MakeRgb(168, 205, 241));
    EXPECT_EQ(manager.Current()[crInterpageSpace], gdi::MakeRgb(128, 128, 128));
    EXPECT_EQ(manager.Current()[crRulerBackground], gdi::MakeRgb(240, 240, 240));

    const gdi::TColorRef window = gdi::GetSysColor(gdi::kColorWindow);
    // The change shows after the next ApplyScheme, which refreshes both palettes but does not
    // switch between them.
    gdi::SetSysColor(gdi::kColorWindow, 0x00EEDDCC);
    manager.ApplyScheme(scheme);
    EXPECT_EQ(manager.Current()[crRulerCore], 0x00EEDDCCu); // default palette, still current
    manager.UseSchemePalette();
    EXPECT_EQ(manager.Current()[crPageBackground], 0x00EEDDCCu);
    EXPECT_EQ(relayouts, 2);
    gdi::SetSysColor(gdi::kColorWindow, window);
    // The hook captures a local variable by reference, so it must not outlive this test.
    TColorManager::RelayoutAllDocumentsHook = nullptr;
}

} // namespace
} // namespace vel
