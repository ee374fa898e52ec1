#include "shell/ToolbarManager.h"

#include "core/Settings.h"
#include "core/SettingsSavers.h"
#include "shell/ShellManagers.h"
#include "ui/ValidationText.h"

#include <memory>

namespace vel {

namespace {

std::unique_ptr<TToolbarManager> theManager;

const char* const InvalidNumber = "The specified number is invalid.";

std::string OutOfRange(const char* low, const char* high) {
    return std::string("The number must be between ") + low + " and " + high + ".";
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

TToolbarManager::TToolbarManager() {
    Settings[1].Kind = 1;
    ResetAll();
}

TToolbarSettings& TToolbarManager::GetActiveSettings() {
    return Settings[Options().View.ToolbarStyle == 1 ? 1 : 0];
}

TToolbarLayout TToolbarManager::ActiveLayout() {
    return TToolbarLayout{GetActiveSettings(), Screen, DocumentBarWidth};
}

void TToolbarManager::ResetAll() {
    for (TToolbarSettings& settings : Settings)
        settings.Reset(Screen.Width, Screen.PixelsPerInch);
}

void TToolbarManager::ReadAll(TSettingsStorage& storage) {
    for (int32_t i = 0; i < 2; ++i)
        Settings[i].ReadFromStorage(storage, ToolbarSettingsNames[i]);
}

void TToolbarManager::WriteAll(TSettingsStorage& storage) const {
    for (int32_t i = 0; i < 2; ++i)
        Settings[i].WriteToStorage(storage, ToolbarSettingsNames[i]);
}

TToolbarManager* GetToolbarManager() {
    return theManager.get();
}

void InstallToolbarManager() {
    static bool saverAdded = false;
    if (!saverAdded) {
        saverAdded = true;
        AddSettingsSaver([](TSettingsStorage& storage) {
            if (theManager) theManager->WriteAll(storage);
        });
    }
    TShellManagerSlot& slot = ShellManagers().ToolbarManager;
    slot.Create = [] {
        theManager = std::make_unique<TToolbarManager>();
        const TSettingsEnvironment& env = OptionsHolder().Env;
        theManager->Screen.Width = env.ScreenWidth;
        theManager->Screen.PixelsPerInch = env.PixelsPerInch;
        theManager->ResetAll();
        theManager->ReadAll(OptionsHolder().GetStorage());
    };
    slot.Free = [] { theManager.reset(); };
}

TComboValue ParseZoomText(std::string_view text) {
    text = Trim(text);
    while (!text.empty() && (text.back() == '%' || text.back() == ' '))
        text.remove_suffix(1);
    int32_t percent = 0;
    if (!TextToInt32(Trim(text), percent)) return {false, 0, InvalidNumber};
    if (percent < 10 || percent > 500) return {false, 0, OutOfRange("10%", "500%")};
    return {true, percent, {}};
}

TComboValue ParseFontSizeText(std::string_view text) {
    const std::string digits = DecimalTextToFixedPoint(Trim(text), 1);
    int32_t tenths = 0;
    if (digits.empty() || digits.size() > 9 || !TextToInt32(digits, tenths))
        return {false, 0, InvalidNumber};
    const int32_t halfPoints = (tenths + (tenths >= 0 ? 2 : -2)) / 5;
    if (halfPoints < 2 || halfPoints > 2000) return {false, 0, OutOfRange("1", "1000")};
    return {true, halfPoints, {}};
}

} // namespace vel
