#pragma once
// The toolbar manager's Qt-free half: the settings of both toolbar styles, which of them is
// active, their reading and writing with the other settings, and what the toolbar boxes
// make of a typed zoom or font size. The widgets that use it live in shell/gui/.

#include "shell/ToolbarSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

class TSettingsStorage;

inline constexpr const char* ToolbarSettingsNames[2] = {"Toolbars", "ToolbarsClassic"};

class TToolbarManager {
public:
    TToolbarManager();
    // Index 0 tool bands, 1 classic.
    std::array<TToolbarSettings, 2> Settings;
    TToolbarScreen Screen;
    int32_t DocumentBarWidth = 0;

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
