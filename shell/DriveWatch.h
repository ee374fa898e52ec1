#pragma once
// Noticing that the drive the program runs from is gone. The system keeps a drive mounted
// while a file on it is open, so the program holds nothing open there; it watches the mount
// table instead, which wakes a reader (POLLPRI, a QSocketNotifier of the exception kind)
// whenever a file system is mounted or unmounted. The watched drive is gone when its mount
// point no longer appears in the table, or another device is mounted there.

#include "platform/system/Drives.h"

#include <string>

namespace vel {

class TDriveWatch {
public:
    // Watches the mount that holds the path, as the table shows it now.
    explicit TDriveWatch(const std::string& path, TDriveProbe probe = {});
    ~TDriveWatch();
    TDriveWatch(const TDriveWatch&) = delete;
    TDriveWatch& operator=(const TDriveWatch&) = delete;

    // The open mount table to watch; -1 when it could not be opened (nothing to watch).
    int FileDescriptor() const { return Fd_; }
    const TMountEntry& Mount() const { return Mount_; }
    // Reads the table again: true when the watched drive is gone. A path on no mount, or
    // on the root file system, is never gone.
    bool IsGone() const;

private:
    TDriveProbe Probe_;
    TMountEntry Mount_;
    int Fd_ = -1;
};

} // namespace vel
