#pragma once
// The colours of the working surface: a user colour scheme for the screen, a fixed palette
// for printing, and the names colours are shown under.

#include "core/ConstTables.h"
#include "core/HookSlots.h"
#include "platform/gdi/Canvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vel {

// Colour roles in scheme order.
enum TColorRole : int32_t {
    crAutoText,
    crSelection,
    crSpecialSymbol,
    crPageBackground,
    crPageMarginBorder,
    crInterpageSpace,
    crPageBorder,
    crRulerBackground,
    crRulerMargin,
    crRulerCore,
    crRulerText,
    crRulerTab,
    crRulerGrayedTab,
    crRulerNewTab,
    kColorRoleCount
};

inline constexpr uint32_t kAutomaticColor = 0xFF000000u;

struct TColorScheme {
    std::string Name;                            // set for user schemes
    std::array<int32_t, kColorRoleCount> Colors; // COLORREF, -1 = the role's default

    TColorScheme() { Colors.fill(-1); }
    void Assign(const TColorScheme& other) { Colors = other.Colors; }
    // The colour, or the role's built-in default (system colours read at each call).
    gdi::TColorRef GetColor(int32_t role) const;
    // 8 hexadecimal digits per colour (00BBGGRR, "FFFFFFFF" = -1), at most 14 colours.
    void LoadFromHexText(std::string_view text);
    std::string SaveToHexText() const;
};

struct TPaletteColor {
    gdi::TColorRef Color = 0;
    gdi::TBrush GetBrush() const { return {false, Color}; }
    void SetColor(gdi::TColorRef color) { Color = color; }
};

struct TColorPalette {
    std::array<TPaletteColor, kColorRoleCount> Colors;
    void LoadFromScheme(const TColorScheme& scheme);
    gdi::TColorRef operator[](int32_t role) const { return Colors[role].Color; }
};

// One predefined colour; the table is sorted by value.
class TColorManager {
public:
    TColorManager();

    // "Auto", the name of the predefined colour (PredefinedColors) of exactly that value, or
    // "RGB(r,g,b)". The one naming of colours: descriptions use it too.
    static std::string GetColorName(uint32_t color);
    // Reloads the user palette from the options' current scheme, rebuilds the printing
    // palette when it exists, and lets every open document lay out and paint again.
    void ApplyScheme(const TColorScheme& current);
    void UseSchemePalette() { current_ = &user_; }
    void UseDefaultPalette() { current_ = &DefaultPalette(); }
    const TColorPalette& DefaultPalette();
    const TColorPalette& Current() const { return *current_; }
    const TColorPalette& UserPalette() const { return user_; }
    static bool SchemesEqual(const TColorScheme& a, const TColorScheme& b) {
        return a.Colors == b.Colors;
    }

    // Called by ApplyScheme so that open documents re-lay out and repaint.
    static THookSlot<std::function<void()>> RelayoutAllDocumentsHook;

private:
    TColorPalette user_;
    std::unique_ptr<TColorPalette> default_;
    const TColorPalette* current_ = &user_;
};

TColorManager* ColorManager();
void SetColorManager(TColorManager* manager);

} // namespace vel
