#pragma once
// Factory settings: a test copy of the program that neither loads nor saves settings, and
// the switch of this program to its defaults by a restart that loads no settings. The
// restarted program writes its defaults over the stored settings when it ends, so a dated
// copy of the settings file is kept first.

#include <functional>
#include <string>
#include <vector>

namespace vel {

// The file the settings are stored in: the INI file when this run saves to one (or runs
// portable), else the user's registry file.
std::string StoredSettingsFile();

// Copies the file to "<file>.<YYYY-MM-DD>.bak" beside it ("-2", "-3" ... added when that
// name is taken). True with the copy's name, or with an empty name when there is no file to
// keep; false with the reason when the copy could not be made (nothing is changed then).
// `date` is "YYYY-MM-DD".
bool KeepDatedSettingsCopy(const std::string& file, const std::string& date, std::string& copy,
                           std::string& error);
// Today as "YYYY-MM-DD".
std::string TodayForFileName();

// The arguments of the test copy: do not load, do not save settings.
std::vector<std::string> TestCopyArguments();
// The arguments of the restart with factory settings: do not load settings, and when this
// run saves to an INI file, again to the same file.
std::vector<std::string> FactoryRestartArguments();

// Brings a running test copy forward, else starts one; a start that fails is reported.
void LaunchFactoryTestCopy();
// True when another instance of the program runs now.
bool OtherInstancesRunning();

// What the command does once the user confirmed the switch: keeps the dated copy (false
// and a message when it cannot), tells the user where it is, sets the restart and asks the
// main window to close; the restart is dropped again when the window stays open.
bool SwitchToFactorySettings(const std::function<bool()>& closeMainWindow);

} // namespace vel
