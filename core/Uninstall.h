#pragma once
// The Uninstall switch: removes the program's files, named line by line in the installation
// log ("Install.log" in the program's folder: "File Copy: " + a file, "Made Dir: " + a
// folder), its data, settings and desktop registrations for this user.
//
// The log is only trusted as far as it stays on the program's own ground: a file is deleted
// only when it lies in the program's folder (reached without passing a symbolic link) or is
// one of the program's own registrations (a desktop entry that starts this program, the
// MIME package); a link is deleted as a link, never followed; nothing inside the user's
// data folders (the user data folder, and the folders the caller names, such as a clip
// library kept elsewhere) is touched. Whatever could not or may not be removed is listed to
// the user instead of the completion message.
//
// The caller must not write settings afterwards: the settings file is gone by then.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// The program's message box, as the uninstaller needs it.
struct TUninstallPrompts {
    std::function<bool(const std::string&)> Confirm; // a yes/no question; true for yes
    std::function<void(const std::string&)> Inform;
    std::function<void(const std::string&)> ShowError;
};

enum class TUninstallResult : uint8_t {
    OtherInstanceRunning, // nothing done
    Declined,             // nothing done
    NoLog,                // nothing done
    Incomplete,           // something stayed; the user was shown what
    Complete,
};

TUninstallResult UninstallProgram(const TUninstallPrompts& prompts,
                                  const std::vector<std::string>& keptFolders = {});

} // namespace vel
