#include "core/TempFiles.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "platform/system/Folders.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vel {

namespace {

// Counts on through the run, so names already tried are not tried again.
uint32_t TempCounter = 0;

bool EntryExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

const char* const TempFolderFailureMessage =
    "Cannot create a private folder for temporary files. Check that the temporary folder "
    "(TMPDIR or /tmp) exists and can be written.";

std::string GetTempFolder() {
    if (PortableMode()) {
        std::string folder = GetDataFolder(3) + "Temp/";
        MakeFolders(folder, 0700);
        if (IsPrivateFolder(folder)) return folder;
        // A drive that cannot keep a folder private, or a "Temp" folder someone else made:
        // the clean-up at start must not act there.
    }
    return PrivateTempFolder();
}

namespace {
std::string MakeName(const char* prefix, std::string_view extension) {
    std::string folder = GetTempFolder();
    if (folder.empty()) return folder;
    // Every running copy of the program shares the folder, and a name is only taken once its
    // file is written: the process number keeps two copies from choosing the same name.
    const std::string process = std::to_string(getpid()) + "-";
    while (true) {
        std::string name =
            folder + prefix + process + std::to_string(TempCounter) + std::string(extension);
        ++TempCounter;
        if (!EntryExists(name)) return name;
    }
}
} // namespace

std::string MakeTempFileName(std::string_view extension) {
    return MakeName("~Vel", extension);
}

std::string MakeTempFileNameOfKind(int kind) {
    static const char* const extensions[] = {"tmp", "vad", "rtf", "bmp"};
    if (kind < 0 || kind > 3) kind = 0;
    return MakeTempFileName(std::string(".") + extensions[kind]);
}

std::string MakeInstallerTempName(std::string_view extension) {
    return MakeName("Vel", extension);
}

std::string MakeTempWorkFolder() {
    std::string folder = GetTempFolder();
    if (folder.empty()) return folder;
    for (int n = 0;; ++n) {
        std::string name = folder + "~Vel" + std::to_string(n);
        if (EntryExists(name)) continue;
        if (mkdir(name.c_str(), 0700) == 0) return name + "/";
        if (errno != EEXIST) return std::string();
    }
}

void CleanTempFolder(bool otherInstanceRunning) {
    if (otherInstanceRunning) return;
    std::string folder = GetTempFolder();
    if (!IsPrivateFolder(folder)) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, 4, "~Vel") == 0 || name == "Velmoran Word Processor Setup.exe")
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        std::string path = folder + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            DeleteFolderTree(path + "/");
        else
            unlink(path.c_str());
    }
}

} // namespace vel
