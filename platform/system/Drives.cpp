/*
 * Finds which mounted file system holds a path and what kind of drive it is, from the text of the
 * mount table and from sysfs. MountOfPath picks an entry out of ReadMountTable, and
 * DriveTypeOfMount classifies such an entry, turning to IsRemovableBlockDevice only when the file
 * system type has not settled it and the device is under /dev/. Nothing is cached, so each lookup
 * reads the table again. An unreadable table yields no mounts, which ends as an empty entry and
 * the type Unknown.
 */
#include "platform/system/Drives.h"

#include "platform/system/Files.h"
#include "platform/text/Lines.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace vel {

namespace {

// The mount table writes blanks, tabs, newlines and backslashes as \ooo.
std::string UnescapeMountField(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte (\377 is 255). For example \040
        // gives 4 * 8 = 32, a blank; a backslash without three such digits is kept as it is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

std::string Resolve(const std::string& path) {
    char buf[PATH_MAX];
    // realpath fails for a path that does not exist; the path is then used as given.
    if (realpath(path.c_str(), buf)) return buf;
    return path;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

} // namespace

std::vector<TMountEntry> ReadMountTable(const TDriveProbe& probe) {
    std::vector<TMountEntry> mounts;
    std::string text = ReadFileOrEmpty(probe.MountsFile);
    for (std::string_view line : SplitLines(text)) {
        std::string fields[3];
        size_t p = 0;
        // Fields are split before they are unescaped, so an escaped blank inside a mount point
        // does not cut it in two. Fields missing from a short line stay empty.
        for (std::string& f : fields) {
            while (p < line.size() && line[p] == ' ')
                ++p;
            size_t start = p;
            while (p < line.size() && line[p] != ' ')
                ++p;
            f = UnescapeMountField(std::string(line.substr(start, p - start)));
        }
        if (fields[1].empty() || fields[1][0] != '/') continue;
        while (fields[1].size() > 1 && fields[1].back() == '/')
            fields[1].pop_back();
        mounts.push_back({fields[0], fields[1], fields[2]});
    }
    return mounts;
}

TMountEntry MountOfPath(const std::string& path, const TDriveProbe& probe) {
    std::string resolved = Resolve(path);
    TMountEntry best;
    for (const TMountEntry& m : ReadMountTable(probe)) {
        const std::string& mp = m.MountPoint;
        // The character after the prefix must be a slash or the end: "/mnt/usb" does not hold
        // "/mnt/usb2/a".
        bool prefix = mp == "/" || (resolved.compare(0, mp.size(), mp) == 0 &&
                                    (resolved.size() == mp.size() || resolved[mp.size()] == '/'));
        // A later mount on the same point hides the earlier one, so ties go to the later entry.
        if (prefix && mp.size() >= best.MountPoint.size()) best = m;
    }
    return best;
}

bool IsRemovableBlockDevice(const std::string& device, const TDriveProbe& probe) {
    std::string name = device;
    if (name.compare(0, 5, "/dev/") == 0) {
        // Device links are followed first, because sysfs lists a device under its real node's
        // name.
        std::string real = Resolve(name);
        name = real.substr(real.rfind('/') + 1);
    }
    // The name must be a single path component, or the lookup below would leave the class/block
    // folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    std::string node = probe.SysRoot + "/class/block/" + name;
    if (!Exists(node)) return false;
    // The class entry is a link; its resolved path spells out the buses above the device, which
    // the test at the end searches.
    std::string real = Resolve(node);
    // A partition's facts live with its disk, one folder up.
    std::string disk = Exists(real + "/partition") ? real.substr(0, real.rfind('/')) : real;
    // Only the first character counts, since the file ends in a newline. A missing file reads as
    // empty and leaves the answer to the bus test.
    if (ReadFileOrEmpty(disk + "/removable").compare(0, 1, "1") == 0) return true;
    return disk.find("/usb") != std::string::npos || disk.find("/firewire") != std::string::npos ||
           disk.find("/ieee1394") != std::string::npos;
}

TDriveType DriveTypeOfMount(const TMountEntry& mount, const TDriveProbe& probe) {
    const std::string& fs = mount.FsType;
    if (mount.MountPoint.empty()) return TDriveType::Unknown;
    static const char* const remote[] = {"nfs",       "nfs4",        "cifs",  "smb3",       "smbfs",
                                         "sshfs",     "fuse.sshfs",  "9p",    "afs",        "ceph",
                                         "glusterfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    for (const char* r : remote)
        if (fs == r) return TDriveType::Remote;
    // Tested before the device, so a disc in a USB drive is a CdRom and not Removable.
    if (fs == "iso9660" || fs == "udf") return TDriveType::CdRom;
    if (fs == "tmpfs" || fs == "ramfs") return TDriveType::RamDisk;
    if (mount.Device.compare(0, 5, "/dev/") == 0 && IsRemovableBlockDevice(mount.Device, probe))
        return TDriveType::Removable;
    return TDriveType::Fixed;
}

} // namespace vel
