#pragma once
// What the user made of the toolbars, one record per toolbar style (tool bands and the
// classic toolbar): hidden bars, command lists, widths and rows, button size and spacing,
// brightness, background, banners and tooltips; its stored form, a sequence of tagged binary
// records; and the widths and rows the command bars lay the toolbars out with. Toolbars are
// the command categories 0..29 (shell/CommandData.h).

#include "shell/ToolbarMetrics.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TSettingsStorage;

inline constexpr int32_t TOOLBAR_COUNT = 30;
inline constexpr int32_t TOOLBAR_SEPARATOR = 150100;
inline constexpr int32_t TOOLBAR_ROW_BREAK = 150101;
// The Help and Document Bar toolbars, and the single toolbar of the classic style.
inline constexpr int32_t TOOLBAR_HELP = 28;
inline constexpr int32_t TOOLBAR_DOCUMENT_BAR = 29;
inline constexpr int32_t TOOLBAR_CLASSIC = 7;
// A user list longer than this would make its stored record pass 16-bit lengths.
inline constexpr size_t MAX_TOOLBAR_COMMANDS = 256;
// The combo boxes of the toolbars.
inline constexpr int32_t ZOOM_COMBO = 206100, STYLE_COMBO = 209050, OUTLINE_COMBO = 209150,
                         FONT_COMBO = 212100, SIZE_COMBO = 212200;
bool IsToolbarCombo(int32_t command);

struct TComboWidth {
    int32_t StoredId = 0; // the toolbar's category stored id
    int32_t Command = 0;
    int32_t Width = 0;
};

class TToolbarSettings {
public:
    TToolbarSettings() = default;
    virtual ~TToolbarSettings() = default;

    uint8_t Kind = 0; // 0 tool bands, 1 classic toolbars
    bool Customized = false;
    bool CustomizeContextBars = false;
    uint8_t IconBrightness = 1; // 0..4
    uint8_t CommandRows = 3;    // 1..5
    bool CompactSpacing = true;
    uint8_t ButtonSize = 1; // 0 small, 1 normal, 2 large
    std::vector<int32_t> HiddenBars;
    bool Banners = true;
    bool AdvancedTooltips = true;
    std::array<int32_t, TOOLBAR_COUNT> BarWidths{};
    std::array<int32_t, TOOLBAR_COUNT> SideRows{};
    std::array<std::optional<std::vector<int32_t>>, TOOLBAR_COUNT> BarCommands;
    uint32_t BackgroundColor = 0xFFFFFF;
    int32_t SideBandWidth = 0;
    std::vector<TComboWidth> ComboWidths;

    // The defaults of Kind. The screen decides the tool bands' button size.
    void Reset(int32_t screenWidth = 1920, int32_t pixelsPerInch = 96);
    void Assign(const TToolbarSettings& other) { *this = other; }

    // Reads over the current values; records that do not fit the data end the reading.
    void ReadFromBytes(std::string_view bytes);
    std::string WriteToBytes() const;
    void ReadFromStorage(TSettingsStorage& storage, std::string_view name);
    void WriteToStorage(TSettingsStorage& storage, std::string_view name) const;

    bool IsBarHidden(int32_t toolbar) const;
    void SetBarHidden(int32_t toolbar, bool hidden);
    // The user list, the classic toolbar's fixed list, or the default contents.
    std::vector<int32_t> BarCommandList(int32_t toolbar) const;
    // A user list, cut to MAX_TOOLBAR_COMMANDS.
    void SetBarCommands(int32_t toolbar, std::vector<int32_t> commands);

private:
    uint8_t DefaultBrightness() const { return Kind == 1 ? 4 : 1; }
    // Two rows of buttons as tall as other programs' toolbars hold the commands used most.
    uint8_t DefaultRows() const { return 2; }
    void ReadRecord(int32_t tag, std::string_view value);
    void ReadPairs(std::string_view value, bool widths);
};

// The default contents of a toolbar (empty beyond 0..29) and the classic toolbar's list.
std::vector<int32_t> DefaultToolbarCommands(int32_t toolbar);
const std::vector<int32_t>& ClassicToolbarCommands();
// The fixed tables, in design pixels at 96 dots per inch.
int32_t DefaultBarWidth96(int32_t toolbar, int32_t buttonSize, bool compact);
int32_t DefaultSideBandWidth96(int32_t buttonSize, bool compact);
int32_t DefaultSideRows(int32_t toolbar);
int32_t DefaultComboWidth96(int32_t command, int32_t buttonSize, bool compact);
inline constexpr int32_t MIN_TOOLBAR_WIDTH_96 = 36;

// The screen the widths are measured for.
struct TToolbarScreen {
    int32_t Width = 1920;
    int32_t PixelsPerInch = 96;
    int32_t ScrollBarWidth = 17;
    int32_t Scale(int32_t designPixels) const { return designPixels * PixelsPerInch / 96; }
};

// Widths in screen pixels for the given settings; the button metrics follow the settings'
// size and spacing. The Document Bar's width comes from its owner.
struct TToolbarLayout {
    const TToolbarSettings& Settings;
    TToolbarScreen Screen;
    int32_t DocumentBarWidth = 0;

    TToolbarMetrics Metrics() const;
    int32_t GetBarDefaultWidth(int32_t toolbar) const;
    int32_t GetBarMinWidth(int32_t toolbar) const;
    int32_t GetBarWidth(int32_t toolbar) const;
    int32_t GetSideBandWidth() const;
    int32_t GetSideRows(int32_t toolbar) const;
    int32_t GetComboWidth(int32_t toolbar, int32_t command) const;
    // The narrowest top-band width at which the toolbar's commands fit in `rows` rows.
    int32_t GetWidthForRows(int32_t toolbar, int32_t rows) const;
};
void SetComboWidth(TToolbarSettings& settings, int32_t toolbar, int32_t command, int32_t width);

} // namespace vel
