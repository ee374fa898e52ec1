#include "shell/DriveWatch.h"

#include <fcntl.h>
#include <unistd.h>

namespace vel {

TDriveWatch::TDriveWatch(const std::string& path, TDriveProbe probe)
    : Probe_(std::move(probe)), Mount_(MountOfPath(path, Probe_)) {
    Fd_ = open(Probe_.MountsFile.c_str(), O_RDONLY | O_CLOEXEC);
}

TDriveWatch::~TDriveWatch() {
    if (Fd_ >= 0) close(Fd_);
}

bool TDriveWatch::IsGone() const {
    if (Mount_.MountPoint.empty() || Mount_.MountPoint == "/") return false;
    // Of several mounts on one point the last is the one in use.
    const TMountEntry* current = nullptr;
    const std::vector<TMountEntry> table = ReadMountTable(Probe_);
    for (const TMountEntry& entry : table)
        if (entry.MountPoint == Mount_.MountPoint) current = &entry;
    return !current || current->Device != Mount_.Device;
}

} // namespace vel
