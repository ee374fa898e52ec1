/*
 * Points a drive watch at a scratch mounts table and rewrites that table between calls of IsGone,
 * to show when the mount holding the program's path counts as gone.
 */
#include "shell/DriveWatch.h"

#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

using namespace vel::test;

TEST(DriveWatchTest, TheProgramsDriveIsGoneWhenItsMountLeavesTheTable) {
    TScratchHome home;
    TDriveProbe probe;
    probe.MountsFile = home.Root + "mounts";
    probe.SysRoot = home.Root + "sys";
    const std::string stick = "/dev/sdb1 /media/stick vfat rw 0 0\n";
    const std::string root = "/dev/sda1 / ext4 rw 0 0\n";
    // The table must stand before the watch is made: both / and /media/stick contain the program's
    // path, and the deeper one has to be picked.
    WriteFileAtomic(probe.MountsFile, root + stick);

    TDriveWatch watch("/media/stick/Velmoran/velmoran", probe);
    EXPECT_GE(watch.FileDescriptor(), 0);
    EXPECT_EQ(watch.Mount().MountPoint, "/media/stick");
    // The device counts as well as the mount point: sdc1 alone at /media/stick means gone, while
    // sdb1 listed after it does not.
    struct Case {
        const char* name;
        std::string table;
        bool gone;
    } cases[] = {
        {"still there", root + stick, false},
        {"unmounted", root, true},
        {"another stick in its place", root + "/dev/sdc1 /media/stick vfat rw 0 0\n", true},
        {"mounted again on top", root + "/dev/sdc1 /media/stick vfat rw 0 0\n" + stick, false},
    };
    for (const Case& c : cases) {
        WriteFileAtomic(probe.MountsFile, c.table);
        EXPECT_EQ(watch.IsGone(), c.gone) << c.name;
    }

    // The root file system never goes while the program runs.
    TDriveWatch onRoot("/usr/bin/velmoran", probe);
    WriteFileAtomic(probe.MountsFile, stick);
    EXPECT_FALSE(onRoot.IsGone());
}

} // namespace
} // namespace vel
