#pragma once
// Drives as the program sees them on Linux: a "drive" is a mounted file system, named by its
// mount point. Removable means a device that reports removable media or sits on a USB or
// IEEE 1394 bus (a USB hard disk counts).

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

enum class TDriveType : uint8_t { Unknown, Removable, Fixed, Remote, CdRom, RamDisk };

struct TMountEntry {
    std::string Device;
    std::string MountPoint; // without a trailing "/" except the root
    std::string FsType;
};

// Where the facts come from; tests point these at a made-up tree.
struct TDriveProbe {
    std::string MountsFile = "/proc/self/mounts";
    std::string SysRoot = "/sys";
};

std::vector<TMountEntry> ReadMountTable(const TDriveProbe& probe = {});
// The mount holding the path (the longest mount point that is a prefix of the resolved path);
// an entry with an empty MountPoint when none.
TMountEntry MountOfPath(const std::string& path, const TDriveProbe& probe = {});
// The type of a mounted file system; removable devices are found through sysfs.
TDriveType DriveTypeOfMount(const TMountEntry& mount, const TDriveProbe& probe = {});
// True when the block device (such as "/dev/sdb1" or "sdb1") is removable or on USB/IEEE 1394.
bool IsRemovableBlockDevice(const std::string& device, const TDriveProbe& probe = {});

} // namespace vel
