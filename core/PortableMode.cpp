/*
 * Keeps the program's place in one static record, filled from the executable's path on first use,
 * and converts stored paths to and from a form that follows the program or the data folder.
 * EncodePortablePath tries the data folder first and the program's drive second.
 * DetectPortableMode only answers; the mode changes through SetPortableMode, and with it the
 * folder that the "%" form stands for.
 */
#include "core/PortableMode.h"

#include "core/Paths.h"
#include "core/ProgramData.h"
#include "platform/system/Folders.h"

#include <map>

namespace vel {

namespace {

struct TProgramPlace {
    std::string File, Folder, Drive;
    bool Portable = false;
    bool DrivePaths = true;
    std::map<std::string, bool> RemovableCache;
};

TProgramPlace& Place() {
    static TProgramPlace place = [] {
        TProgramPlace p;
        std::string exe = ExecutableFile();
        p.File = exe;
        // Without a "/" rfind gives npos, and npos + 1 is 0, so the folder becomes empty.
        p.Folder = exe.substr(0, exe.rfind('/') + 1);
        TMountEntry m = MountOfPath(p.Folder);
        p.Drive = m.MountPoint == "/" ? std::string() : m.MountPoint;
        return p;
    }();
    return place;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return PathsEqual(text.substr(0, prefix.size()), prefix);
}

} // namespace

const std::string& ProgramFile() {
    return Place().File;
}
const std::string& ProgramFolder() {
    return Place().Folder;
}
const std::string& ProgramDrive() {
    return Place().Drive;
}

// Only the three place strings change; the mode, the "%%" switch and the cached drive kinds stay
// as they were.
void SetProgramFile(const std::string& file) {
    TProgramPlace& p = Place();
    p.File = file;
    p.Folder = file.substr(0, file.rfind('/') + 1);
    TMountEntry m = MountOfPath(p.Folder);
    p.Drive = m.MountPoint == "/" ? std::string() : m.MountPoint;
}

bool PortableMode() {
    return Place().Portable;
}
void SetPortableMode(bool on) {
    Place().Portable = on;
}
void SetProgramDrivePathsEnabled(bool on) {
    Place().DrivePaths = on;
}

bool DetectPortableMode() {
    return IsRegularFile(ProgramFolder() + "Velmoran.ini") || IsRemovableDrive(ProgramFile());
}

std::string EncodePortablePath(const std::string& path) {
    std::string data = GetDataFolder(4);
    // The folder's own trailing "/" is part of the match: "/x/VelmoranOld" is not below it.
    if (StartsWithNoCase(path, data)) return "%" + path.substr(data.size());
    const std::string& drive = ProgramDrive();
    // With the drive "/media/stick", "/media/stick/a.xml" becomes "%%/a.xml". The "/" required
    // after the drive keeps "/media/stick2/a.xml" out. An empty drive accepts every absolute path.
    if (PortableMode() && Place().DrivePaths && !path.empty() && path[0] == '/' &&
        (drive.empty() || (path.compare(0, drive.size(), drive) == 0 &&
                           path.size() > drive.size() && path[drive.size()] == '/')))
        return "%%" + path.substr(drive.size());
    return path;
}

std::string DecodePortablePath(const std::string& text) {
    // The longer mark is tested first; otherwise "%%/a" would be read as "%/a" inside the data
    // folder.
    if (text.compare(0, 2, "%%") == 0) return ProgramDrive() + text.substr(2);
    if (!text.empty() && text[0] == '%') return GetDataFolder(4) + text.substr(1);
    return text;
}

bool IsRemovableDrive(const std::string& path) {
    TMountEntry mount = MountOfPath(path);
    auto& cache = Place().RemovableCache;
    auto it = cache.find(mount.MountPoint);
    if (it != cache.end()) return it->second;
    bool removable = DriveTypeOfMount(mount) == TDriveType::Removable;
    // Without a mount point there is no key, so the answer is not kept and the next call asks
    // again.
    if (!mount.MountPoint.empty()) cache[mount.MountPoint] = removable;
    return removable;
}

void ClearRemovableCache() {
    Place().RemovableCache.clear();
}

TDriveType GetDriveTypeOfPath(const std::string& path) {
    TMountEntry mount = MountOfPath(path);
    return mount.MountPoint.empty() ? TDriveType::Unknown : DriveTypeOfMount(mount);
}

} // namespace vel
