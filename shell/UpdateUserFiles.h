#pragma once
// Files that an installation leaves in the shared data folder for every user: at start-up,
// once per installation, the files listed in the shared "Update.log" are copied from the
// shared "Public" folder into the user data folder, and the shared "Hidden" folder into the
// user's settings folder (which brings the installation's stamp along).
//
// "Update.log" is written by whoever installed: a listed path must lie, as a canonical path,
// inside "Public"; no symbolic link is followed, on either side, and nothing is written
// outside the user's folders.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct TInstalledUserFolders {
    std::string SharedData; // holds "Update.log"
    std::string Hidden;     // holds "install_stamp"
    std::string Public;
    std::string UserSettings; // receives the "Hidden" tree
    std::string UserData;     // receives the files of "Public"
};
TInstalledUserFolders InstalledUserFolders(); // the program's data folders

// The date-time at the start of the folder's "install_stamp" (an IEEE double, little-endian);
// 0 when the file is missing or shorter than 8 bytes.
double ReadInstallStamp(const std::string& folder);

struct TInstalledFileCopy {
    std::string Source, Target;
    bool KeepExisting = false; // a "!" file: copied only when the target does not exist yet
};

// The copies "Update.log" asks for, for a user whose stamp is `userStamp`: the paths of the
// groups newer than it that lie inside the Public folder. Other paths are left out.
std::vector<TInstalledFileCopy> InstalledFileCopies(const std::string& updateLog,
                                                    const TInstalledUserFolders& folders,
                                                    double userStamp);

// The whole start-up step; the number of files copied.
int32_t ApplyInstalledUserFiles(const TInstalledUserFolders& folders);
void ApplyInstalledUserFiles();

} // namespace vel
