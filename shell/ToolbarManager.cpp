/*
 * Keeps the single toolbar manager, which owns the settings of both toolbar styles, and carries
 * out the edits and text parsing that the bars need. The manager exists between the slot's Create
 * and Free, so GetToolbarManager can return null and code here checks for that. The insert, move
 * and remove functions share EditList, which changes a copy of a category's list and stores it
 * after the edit succeeds. The parsers turn typed text into either a value in range or a warning
 * to show.
 */
#include "shell/ToolbarManager.h"

#include "core/Settings.h"
#include "core/SettingsSavers.h"
#include "shell/CommandData.h"
#include "shell/EnablingRules.h"
#include "shell/ShellManagers.h"
#include "ui/ValidationText.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace vel {

namespace {

std::unique_ptr<TToolbarManager> theManager;

const char* const InvalidNumber = "The specified number is invalid.";

// The limits are texts so that they can carry a unit, as in "between 10% and 500%".
std::string OutOfRange(const char* low, const char* high) {
    return std::string("The number must be between ") + low + " and " + high + ".";
}

// Replaces the first "%d" and returns a pattern without one unchanged.
std::string CountText(const char* pattern, int32_t count) {
    std::string text(pattern);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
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
    // A style value other than 1 falls back to index 0.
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
    // Installing again refills the slot but must not register a second saver, which would write
    // the settings twice.
    static bool saverAdded = false;
    if (!saverAdded) {
        saverAdded = true;
        AddSettingsSaver([](TSettingsStorage& storage) {
            // The saver looks the manager up at save time, so it follows a re-created manager and
            // writes nothing after Free.
            if (theManager) theManager->WriteAll(storage);
        });
    }
    TShellManagerSlot& slot = ShellManagers().ToolbarManager;
    slot.Create = [] {
        theManager = std::make_unique<TToolbarManager>();
        const TSettingsEnvironment& env = OptionsHolder().Env;
        theManager->Screen.Width = env.ScreenWidth;
        theManager->Screen.PixelsPerInch = env.PixelsPerInch;
        // The constructor has already reset the settings, but with the default screen. The
        // defaults depend on screen width and resolution, so they are made again here, and before
        // ReadAll, since a later reset would discard what was read.
        theManager->ResetAll();
        theManager->ReadAll(OptionsHolder().GetStorage());
    };
    slot.Free = [] { theManager.reset(); };
}

std::string CommandBarBannerText(int32_t category, bool customizing,
                                 const TCommandDocQueries* doc) {
    std::string name = CommandCategoryName(category, false);
    if (customizing || !doc) return name;
    // A count of 0 or 1 shows the plain category name; 2 gives, for example, "Pictures (2)".
    auto counted = [&](const char* format, int32_t count) {
        return count >= 2 ? CountText(format, count) : name;
    };
    switch (category) {
    case 11:
        return counted("Hyperlinks (%d)", doc->SelectedHyperlinks());
    case 16:
    case 17:
        if (doc->ListDefined() && !doc->ListSingleLevel())
            return category == 16 ? "Bulleted\rOutline List" : "Numbered\rOutline List";
        return name;
    case 20:
        return counted("Pictures (%d)", doc->SelectedPictures());
    case 21:
        return counted("Horizontal\rLines (%d)", doc->SelectedHorizontalLines());
    case 22:
        return counted("Footnotes (%d)", doc->SelectedFootnotes());
    case 23:
        return counted("Endnotes (%d)", doc->SelectedEndnotes());
    case 24:
        // Here both counts are shown even when they are 0 or 1, unlike in the cases that use
        // counted.
        return CountText("Footnotes (%d) &\r", doc->SelectedFootnotes()) +
               CountText("Endnotes (%d)", doc->SelectedEndnotes());
    default:
        return name;
    }
}

namespace {

// When the category is out of range or the edit returns false, neither the settings nor the flags
// change. The manager is optional, so settings can also be edited before one is created.
bool EditList(TToolbarSettings& settings, int32_t category,
              const std::function<bool(std::vector<int32_t>&)>& edit) {
    if (category < 0 || category >= TOOLBAR_COUNT) return false;
    std::vector<int32_t> list = settings.BarCommandList(category);
    if (!edit(list)) return false;
    settings.SetBarCommands(category, std::move(list));
    settings.Customized = true;
    if (TToolbarManager* manager = GetToolbarManager()) manager->CustomizeChanged = true;
    return true;
}

// Negative targets become 0 and large ones the list's size, which is how DROP_AT_END comes to mean
// appending.
size_t Clamped(int32_t target, const std::vector<int32_t>& list) {
    return target < 0 ? 0 : std::min(static_cast<size_t>(target), list.size());
}

} // namespace

bool InsertToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t command,
                          int32_t target) {
    return EditList(settings, category, [&](std::vector<int32_t>& list) {
        // A full list refuses the command, and EditList then reports that nothing changed.
        if (list.size() >= MAX_TOOLBAR_COMMANDS) return false;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(Clamped(target, list)), command);
        return true;
    });
}

bool MoveToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t from,
                        int32_t target) {
    return EditList(settings, category, [&](std::vector<int32_t>& list) {
        if (from < 0 || static_cast<size_t>(from) >= list.size()) return false;
        size_t to = Clamped(target, list);
        // Before its own place or the one after it, the entry would not move.
        if (to == static_cast<size_t>(from) || to == static_cast<size_t>(from) + 1) return false;
        const int32_t command = list[static_cast<size_t>(from)];
        list.erase(list.begin() + from);
        // The target counts positions before the removal, so one beyond the old place shifts down
        // by one. Moving entry 0 of A B C D to target 3 erases A, inserts at 2 and gives B C A D,
        // with A still just before D.
        if (to > static_cast<size_t>(from)) --to;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), command);
        return true;
    });
}

bool RemoveToolbarCommand(TToolbarSettings& settings, int32_t category, int32_t index) {
    return EditList(settings, category, [&](std::vector<int32_t>& list) {
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
        list.erase(list.begin() + index);
        return true;
    });
}

TComboValue ParseZoomText(std::string_view text) {
    text = Trim(text);
    // Percent signs and spaces are stripped in any mix, so "150 %" and "150%" both leave "150".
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
    // At most nine characters keeps the number, and the rounding below, well inside 32 bits.
    if (digits.empty() || digits.size() > 9 || !TextToInt32(digits, tenths))
        return {false, 0, InvalidNumber};
    // A half-point is five tenths, so adding 2 before dividing rounds to the nearest: 10.2 is 102
    // tenths and gives 20, while 10.3 gives 21. The sign check rounds negative values the same
    // way.
    const int32_t halfPoints = (tenths + (tenths >= 0 ? 2 : -2)) / 5;
    // The range is tested after rounding and in half-points, while the warning speaks of points.
    // So 0.8 is accepted as 1 point and 0.7 is refused.
    if (halfPoints < 2 || halfPoints > 2000) return {false, 0, OutOfRange("1", "1000")};
    return {true, halfPoints, {}};
}

} // namespace vel
