/*
 * Resolves colour roles to concrete colours and switches between a screen and a printing palette.
 * TColorScheme::GetColor takes the scheme's own value, else a built-in one, which may be a system
 * colour; TColorPalette stores the results, so later system colour changes reach it when it is
 * loaded again. TColorManager points current_ at user_ or at default_, which is built on first
 * use, and ApplyScheme refreshes the palettes before it calls the relayout hook.
 */
#include "ui/ColorManager.h"

#include "platform/gdi/SystemColors.h"

#include <algorithm>

namespace vel {

namespace {

// Null until SetColorManager stores a pointer; nothing here deletes it.
TColorManager* g_colorManager = nullptr;

// A non-zero top byte marks a fixed colour in the low 24 bits; otherwise a system colour.
constexpr uint32_t Fixed(uint8_t r, uint8_t g, uint8_t b) {
    // Without the marker byte a fixed black would read as system colour index 0.
    return 0x01000000u | gdi::MakeRgb(r, g, b);
}
constexpr uint32_t kBuiltInDefaults[kColorRoleCount] = {
    gdi::kColorWindowText, Fixed(200, 223, 247), gdi::kColorWindowText, gdi::kColorWindow,
    Fixed(176, 176, 176),  Fixed(248, 248, 248), Fixed(160, 160, 160),  Fixed(240, 240, 240),
    Fixed(192, 192, 192),  gdi::kColorWindow,    gdi::kColorWindowText, gdi::kColorWindowText,
    Fixed(160, 160, 160),  Fixed(255, 0, 0),
};

// The printing palette; -1 leaves the role at its built-in default.
constexpr int32_t kPrintingColors[kColorRoleCount] = {
    0,
    int32_t(gdi::MakeRgb(168, 205, 241)),
    0,
    0xFFFFFF,
    int32_t(gdi::MakeRgb(176, 176, 176)),
    int32_t(gdi::MakeRgb(128, 128, 128)),
    0,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
    -1,
};

// Other characters count as 0, so malformed text yields a colour and no error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

} // namespace

THookSlot<std::function<void()>>
    TColorManager::RelayoutAllDocumentsHook("TColorManager::RelayoutAllDocumentsHook");

TColorManager* ColorManager() {
    return g_colorManager;
}
void SetColorManager(TColorManager* manager) {
    g_colorManager = manager;
}

gdi::TColorRef TColorScheme::GetColor(int32_t role) const {
    if (role < 0 || role >= kColorRoleCount) return 0;
    if (Colors[role] != -1) return static_cast<gdi::TColorRef>(Colors[role]);
    const uint32_t builtIn = kBuiltInDefaults[role];
    return (builtIn >> 24) ? (builtIn & 0xFFFFFF) : gdi::GetSysColor(int32_t(builtIn));
}

// Reads whole groups of 8; a shorter tail is ignored and roles without a group keep -1.
void TColorScheme::LoadFromHexText(std::string_view text) {
    Colors.fill(-1);
    const size_t groups = std::min<size_t>(text.size() / 8, kColorRoleCount);
    for (size_t i = 0; i < groups; ++i) {
        uint32_t value = 0;
        // Taken from the right: the last digit gives the lowest 4 bits.
        for (int k = 7, shift = 0; k >= 0; --k, shift += 4)
            value |= uint32_t(HexDigit(text[i * 8 + k])) << shift;
        Colors[i] = static_cast<int32_t>(value);
    }
}

// Stops after the last role that is set, so an untouched scheme gives an empty text. Defaults
// before it are written out to hold their place: role 1 alone set to 255 gives FFFFFFFF000000FF.
std::string TColorScheme::SaveToHexText() const {
    int last = -1;
    for (int i = 0; i < kColorRoleCount; ++i)
        if (Colors[i] != -1) last = i;
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i <= last; ++i) {
        const auto value = static_cast<uint32_t>(Colors[i]);
        for (int shift = 28; shift >= 0; shift -= 4)
            text += digits[(value >> shift) & 0xF];
    }
    return text;
}

void TColorPalette::LoadFromScheme(const TColorScheme& scheme) {
    for (int i = 0; i < kColorRoleCount; ++i)
        Colors[i].SetColor(scheme.GetColor(i));
}

TColorManager::TColorManager() {
    current_ = &user_;
}

std::string TColorManager::GetColorName(uint32_t color) {
    if (color == kAutomaticColor) return "Auto";
    const std::span<const TPredefinedColor> table(PredefinedColors);
    // The binary search needs the table sorted by Color. It stops at the first entry not below the
    // value, so equality is tested afterwards.
    auto it = std::lower_bound(table.begin(), table.end(), color,
                               [](const TPredefinedColor& c, uint32_t v) { return c.Color < v; });
    if (it != table.end() && it->Color == color) return std::string(it->Name);
    return "RGB(" + std::to_string(gdi::RedOf(color)) + "," + std::to_string(gdi::GreenOf(color)) +
           "," + std::to_string(gdi::BlueOf(color)) + ")";
}

// The returned reference holds until ApplyScheme replaces the object.
const TColorPalette& TColorManager::DefaultPalette() {
    if (!default_) {
        TColorScheme printing;
        std::copy(std::begin(kPrintingColors), std::end(kPrintingColors), printing.Colors.begin());
        default_ = std::make_unique<TColorPalette>();
        default_->LoadFromScheme(printing);
    }
    return *default_;
}

void TColorManager::ApplyScheme(const TColorScheme& current) {
    user_.LoadFromScheme(current);
    if (default_) {
        // Compared before the reset, which destroys the palette current_ may point at; current_ is
        // then moved to the new object.
        const bool wasCurrent = current_ == default_.get();
        default_.reset();
        DefaultPalette();
        if (wasCurrent) current_ = default_.get();
    }
    if (RelayoutAllDocumentsHook) RelayoutAllDocumentsHook();
}

} // namespace vel
