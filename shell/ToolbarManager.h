#pragma once
// The toolbar manager's Qt-free half: the settings of both toolbar styles, which of them is
// active, their reading and writing with the other settings, and what the toolbar boxes
// make of a typed zoom or font size. The widgets that use it live in shell/gui/.

#include "shell/ToolbarSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vel {

class TCommandDocQueries;
class TSettingsStorage;

inline constexpr const char* ToolbarSettingsNames[2] = {"Toolbars", "ToolbarsClassic"};

class TToolbarManager {
public:
    TToolbarManager();
    // Index 0 tool bands, 1 classic.
    std::array<TToolbarSettings, 2> Settings;
    TToolbarScreen Screen;
    int32_t DocumentBarWidth = 0;
    // While the toolbars are customised: the category whose bar is being edited (-1 none).
    int32_t CustomizingCategory = -1;
    // Someone edited a list through the bars: the customise window refreshes from it.
    bool CustomizeChanged = false;
    // Builds the toolbars again from the settings (the band installs it).
    std::function<void()> RebuildToolbars;

    // The settings of the chosen toolbar style ("ToolbarStyle").
    TToolbarSettings& GetActiveSettings();
    TToolbarLayout ActiveLayout();
    void ResetAll();
    void ReadAll(TSettingsStorage& storage);
    void WriteAll(TSettingsStorage& storage) const;
};

// Made by the toolbar manager's slot (InstallToolbarManager); nullptr before.
TToolbarManager* GetToolbarManager();
// Fills the shell managers' toolbar-manager slot: made with the settings read from the
// options' store, written back whenever the options are saved.
void InstallToolbarManager();

// The text under an open overflow window: the category's name and, over a selection, what
// it counts ("Pictures (3)"). `doc` is the active document's answers, nullptr without one.
std::string CommandBarBannerText(int32_t category, bool customizing, const TCommandDocQueries* doc);

// Editing a category's list by dragging on its bar. `target` is a list index or
// DROP_AT_END. Each starts from the defaults when the category has no list of its own and
// marks the settings customised; false when nothing changed.
inline constexpr int32_t DROP_AT_END = INT32_MAX;
bool InsertToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t command,
                          int32_t target);
bool MoveToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t from, int32_t target);
bool RemoveToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t index);

// What a typed value in a toolbar box comes to: a value to apply, or a warning.
struct TComboValue {
    bool Ok = false;
    int32_t Value = 0;
    std::string Warning; // empty when Ok
};
// "150 %" -> 150; 10..500.
TComboValue ParseZoomText(std::string_view text);
// "10.5" -> 21 half-points; 2..2000.
TComboValue ParseFontSizeText(std::string_view text);

} // namespace vel
