// The options holder: which store the settings come from, the record's defaults, applying
// a changed record, and the small rules that loading (SettingsLoad.cpp) and saving
// (SettingsSave.cpp) share.

#include "core/Settings.h"

#include "core/CommandLine.h"
#include "core/Identity.h"
#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/SettingsStorage.h"
#include "platform/system/Folders.h"

#include <algorithm>

namespace vel {

namespace {
// Control Board pages are stored by key: the key of page n is ControlBoardPageKeys[n].
constexpr uint8_t ControlBoardPageKeys[10] = {0, 1, 7, 2, 3, 4, 9, 8, 5, 6};
} // namespace

TStorageSwitches StorageSwitchesFromCommandLine() {
    TStorageSwitches s;
    s.DontLoadSettings = HasCmdLineSwitch(clsDontLoadSettings);
    s.LoadSettingsFromIni = HasCmdLineSwitch(clsLoadSettingsFromIni);
    s.LoadSettingsFromReg = HasCmdLineSwitch(clsLoadSettingsFromReg);
    s.DontSaveSettings = HasCmdLineSwitch(clsDontSaveSettings);
    s.SaveSettingsToIni = HasCmdLineSwitch(clsSaveSettingsToIni);
    s.SaveSettingsToReg = HasCmdLineSwitch(clsSaveSettingsToReg);
    s.SettingsFileName = GetCmdLineSwitchValue(clsSettingsFileName, "");
    return s;
}

TOptionsHolder::TOptionsHolder() {
    Env.UserName = GetUserName();
}
TOptionsHolder::~TOptionsHolder() = default;

TOptionsHolder& OptionsHolder() {
    static TOptionsHolder holder;
    return holder;
}

TOptions& Options() {
    static TOptions options;
    return options;
}

std::string ResolveSettingsFileName(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return GetDataFolder(4) + name;
}

// The load switches are tried in a fixed order: DontLoadSettings beats LoadSettingsFromIni, which
// beats LoadSettingsFromReg. With none of them set, portable mode reads the INI file if it exists,
// and everything else ends at the registry. The choice is made once, so changing Switches later
// has no effect while Storage_ is held.
TSettingsStorage& TOptionsHolder::GetStorage() {
    if (!Storage_) {
        std::string ini = ResolveSettingsFileName(
            Switches.SettingsFileName.empty() ? "Velmoran.ini" : Switches.SettingsFileName);
        if (Switches.DontLoadSettings) {
            Storage_ = std::make_unique<TSettingsStorage>();
        } else if (Switches.LoadSettingsFromIni) {
            if (IsRegularFile(ini)) {
                Storage_ = std::make_unique<TIniFile>(ini, false);
            } else {
                // An INI file asked for by switch but missing gives an empty store and a message,
                // not the registry, so the settings come out at their defaults.
                Storage_ = std::make_unique<TSettingsStorage>();
                Messages.push_back("Cannot open file \"" + ini + "\".");
            }
        } else if (!Switches.LoadSettingsFromReg && PortableMode() && IsRegularFile(ini)) {
            Storage_ = std::make_unique<TIniFile>(ini, false);
        } else {
            Storage_ = std::make_unique<TRegistryEx>();
        }
    }
    // Set outside the block above so that a store handed in through SetStorage gets the prefix
    // too.
    Storage_->KeyPrefix = SettingsKeyPrefix;
    return *Storage_;
}

// Destroys the former store, so references from an earlier GetStorage call dangle. A null pointer
// makes the next GetStorage choose a store afresh from Switches.
void TOptionsHolder::SetStorage(std::unique_ptr<TSettingsStorage> storage) {
    Storage_ = std::move(storage);
}

void TOptionsHolder::ApplyOptions(TOptions& o) {
    int keep = o.General.DocsToKeep;
    for (TFileList& list : o.RecentLists)
        list.Trim(keep);
    // The histories hold the most recent entry first, so cutting the tail drops the oldest. The
    // max with 0 keeps a negative limit from turning into a huge size_t.
    for (auto* history : {&o.FindReplace.FindHistory, &o.FindReplace.ReplaceHistory})
        if (history->size() > static_cast<size_t>(std::max(keep, 0)))
            history->resize(static_cast<size_t>(std::max(keep, 0)));
}

std::string GetDefaultDocFolder(const TOptions& options) {
    // Bit 7 is "UseDocFolder" in the catalogue's LoadSaveBits.
    if (options.LoadSave.LoadSaveFlags & 0x80) {
        ForceFolder(options.LoadSave.DocFolder);
        return options.LoadSave.DocFolder;
    }
    return GetCurrentFolder();
}

std::string GetBackupFolder() {
    return OptionsHolder().BackupFolder;
}

std::string DefaultBackupFolder() {
    return GetDataFolder(4) + "Backup/";
}

std::string DefaultDocFolder() {
    return GetDataFolder(4) + "Documents/";
}

std::string GetDefaultTableFileName() {
    return GetDataFolder(4) + "Default Table.rtf";
}

std::string MainWindowKey(const char* name, const TSettingsEnvironment& env) {
    return std::string(name) + "_" + std::to_string(env.ScreenWidth) + "x" +
           std::to_string(env.ScreenHeight);
}

int GetToolbarPosition(const TOptions& options) {
    return options.View.ToolbarStyle == 1 ? 0 : options.View.ToolbarAlign;
}

uint8_t ControlBoardPageFromKey(int32_t key) {
    for (uint8_t page = 0; page < 10; ++page)
        if (ControlBoardPageKeys[page] == key) return page;
    return 255;
}

uint8_t ControlBoardKeyOfPage(uint8_t page) {
    // A page above 9, such as the 255 that ControlBoardPageFromKey can return, is taken as page 9
    // and gives key 6 instead of reading past the table.
    return ControlBoardPageKeys[std::min<uint8_t>(page, 9)];
}

// Bits move through the key table: keys 0x84 (keys 2 and 7) become pages 0x0C (pages 3 and 2), and
// ControlBoardPagesToKeySet turns 0x0C back into 0x84.
int32_t ControlBoardKeySetToPages(int32_t keys) {
    int32_t pages = 0;
    for (int page = 0; page < 10; ++page)
        if (keys & (1 << ControlBoardPageKeys[page])) pages |= 1 << page;
    return pages;
}

int32_t ControlBoardPagesToKeySet(int32_t pages) {
    int32_t keys = 0;
    for (int page = 0; page < 10; ++page)
        if (pages & (1 << page)) keys |= 1 << ControlBoardPageKeys[page];
    return keys;
}

void EnsureControlBoardTab(TOptions& options) {
    // Only the low ten bits count, since the catalogue accepts larger values here; higher bits
    // stay as they are.
    if ((options.View.DisabledControlBoardTabs & 0x3FF) == 0x3FF)
        options.View.DisabledControlBoardTabs &= ~1;
}

} // namespace vel
