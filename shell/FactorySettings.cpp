/*
 * Starts a test copy of the program with factory settings, or switches this one to them through a
 * restart. The switch goes in a fixed order: find the settings file, keep a dated copy, set
 * PendingProgram and PendingParameters, then ask the main window to close. Those two globals carry
 * the restart request, and they are cleared again if the window does not close.
 */
#include "shell/FactorySettings.h"

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/PendingProgram.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "platform/registry/Registry.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "ui/MessageBox.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace vel {

std::string StoredSettingsFile() {
    const TStorageSwitches& sw = OptionsHolder().Switches;
    const std::string ini =
        ResolveSettingsFileName(sw.SettingsFileName.empty() ? "Velmoran.ini" : sw.SettingsFileName);
    // The order sets the priority: an explicit switch wins over portable mode, and INI wins over
    // the registry file. A portable run told to save to the registry therefore gives the registry
    // file.
    if (sw.SaveSettingsToIni) return ini;
    if (sw.SaveSettingsToReg) return TRegistryFile::UserFileName();
    if (PortableMode()) return ini;
    return TRegistryFile::UserFileName();
}

bool KeepDatedSettingsCopy(const std::string& file, const std::string& date, std::string& copy,
                           std::string& error) {
    namespace fs = std::filesystem;
    copy.clear();
    error.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // exists also returns false when the check itself fails, so the error code separates a
        // missing file, which is fine, from one that could not be examined.
        if (!ec) return true; // nothing stored yet: nothing to keep
        error = ec.message();
        return false;
    }
    for (int n = 1; n < 1000; ++n) {
        std::string name = file + "." + date + (n > 1 ? "-" + std::to_string(n) : "") + ".bak";
        if (fs::exists(name, ec) || ec) continue;
        // Without an overwrite option the copy fails if the name was taken after the check above,
        // and the next number is tried. Earlier copies are thus not replaced.
        if (!fs::copy_file(file, name, fs::copy_options::none, ec)) {
            if (ec == std::errc::file_exists) continue;
            error = ec.message();
            return false;
        }
        copy = name;
        return true;
    }
    error = "too many copies of the settings file already";
    return false;
}

std::string TodayForFileName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::vector<std::string> TestCopyArguments() {
    return {"-dls", "-dss"};
}

std::vector<std::string> FactoryRestartArguments() {
    std::vector<std::string> arguments{"-dls"};
    if (HasCmdLineSwitch(clsSaveSettingsToIni)) {
        arguments.push_back("-ssi");
        arguments.push_back("-sfn");
        arguments.push_back(GetCmdLineSwitchValue(clsSettingsFileName, "Velmoran.ini"));
    }
    return arguments;
}

void LaunchFactoryTestCopy() {
    const std::string folder = InstanceFolder();
    if (!folder.empty()) {
        const std::string running = FindRunningInstance(3, folder);
        // An instance that was found but did not answer the request does not count; a new copy is
        // started below.
        if (!running.empty() && SendInstanceRequest(running, icComeForward, {}).has_value())
            return;
    }
    const std::string program = ExecutableFile();
    if (!StartProgram(program, TestCopyArguments()))
        ShowErrorMessage("Could not start \"" + program + "\".");
}

bool OtherInstancesRunning() {
    const std::string folder = InstanceFolder();
    return !folder.empty() && !ListRunningInstances(folder).empty();
}

bool SwitchToFactorySettings(const std::function<bool()>& closeMainWindow) {
    const std::string file = StoredSettingsFile();
    std::string copy, error;
    if (!KeepDatedSettingsCopy(file, TodayForFileName(), copy, error)) {
        ShowErrorMessage("Could not keep a copy of your settings file \"" + file + "\" (" +
                         error + "). The settings are left as they are.");
        return false;
    }
    if (!copy.empty())
        ShowInfoMessage("A copy of your current settings has been kept in \"" + copy + "\".");
    // Set before the window is asked to close, so that the restart is already in place while it
    // closes.
    PendingProgram = ExecutableFile();
    PendingParameters = FactoryRestartArguments();
    // A missing callback is treated like a window that stayed open: the restart is dropped and the
    // result is false. The dated copy made above remains.
    if (closeMainWindow && closeMainWindow()) return true;
    // The window stayed open (a document was not let go): no restart later.
    PendingProgram.clear();
    PendingParameters.clear();
    return false;
}

} // namespace vel
