// Installing a copy: the drives offered, the destination's normal form, nested destinations,
// the copy lists, copying one entry and the install log.

#include "core/InstallCopy.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// A made-up machine: the root on a fixed disk, a USB stick mounted "noexec" and a second
// fixed disk, besides file systems that are no drives.
struct TInstallMachine {
    // Only sdz1 gets a "removable" entry in the made-up sysfs tree, which makes it the stick; sdb2
    // has none and counts as a fixed disk. Probe points at these scratch files, so the real
    // machine's drives play no part.
    TInstallMachine() {
        Usb = Home.Root + "usb";
        Data = Home.Root + "data";
        fs::create_directories(Usb);
        fs::create_directories(Data);
        test::Touch(Home.Root + "sys/class/block/sdz1/removable", "1\n");
        Probe.SysRoot = Home.Root + "sys";
        Probe.MountsFile = Home.Root + "mounts";
        // The mount table contains the paths of both drives, so Usb, Data and Probe.MountsFile
        // must be set before it is written.
        Mount("");
    }
    // Writes the mount table, with `extra` lines at its end.
    void Mount(const std::string& extra) {
        // The proc, tmpfs and CD lines must not turn up as drives in either direction. Each call
        // writes the whole table anew, so lines from an earlier call do not pile up.
        test::Touch(Probe.MountsFile, "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                      "proc /proc proc rw 0 0\n"
                                      "tmpfs /run tmpfs rw 0 0\n"
                                      "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                                      "/dev/sdz1 " +
                                          Usb + " vfat rw,nosuid,noexec 0 0\n/dev/sdb2 " + Data +
                                          " ext4 rw 0 0\n" + extra);
    }
    test::TScratchHome Home;
    TDriveProbe Probe;
    std::string Usb, Data;
};

// Reduces the drives to their mount points, keeping their order, so that a whole listing can be
// compared at once.
std::vector<std::string> MountPoints(const std::vector<TMountEntry>& drives) {
    std::vector<std::string> points;
    for (const TMountEntry& d : drives)
        points.push_back(d.MountPoint);
    return points;
}

TEST(InstallCopy, DrivesAreRealFileSystemsOfTheDirectionsKind) {
    TInstallMachine m;
    EXPECT_EQ(MountPoints(ListInstallDrives(TInstallDirection::ToRemovable, m.Probe)),
              std::vector<std::string>{m.Usb});
    EXPECT_EQ(MountPoints(ListInstallDrives(TInstallDirection::ToPC, m.Probe)),
              (std::vector<std::string>{"/", m.Data}));
    // The fingerprint follows the table itself and not the list of drives: the added proc line
    // offers no new drive, yet the value has to change.
    const std::string before = MountTableFingerprint(m.Probe);
    m.Mount("proc /proc/x proc rw 0 0\n");
    EXPECT_NE(MountTableFingerprint(m.Probe), before);
    // Programs cannot start from the stick; they can from the root.
    EXPECT_FALSE(MountAllowsExecution(m.Usb + "/Velmoran", m.Probe));
    // The Velmoran folder does not exist on either drive, so the answer has to come from the mount
    // that the path would lie on.
    EXPECT_TRUE(MountAllowsExecution(m.Data + "/Velmoran", m.Probe));
}

TEST(InstallCopy, NormalizeDestinationGivesAFullFolderOfTheRightDrive) {
    TInstallMachine m;
    // Passed to every call as the programs folder. It lies on the second fixed disk, so it matters
    // only to the cases that select that disk.
    const std::string programs = m.Data + "/Applications";
    struct TCase {
        TInstallDirection Direction;
        std::string Selected, Typed, Expected;
    };
    const auto toUsb = TInstallDirection::ToRemovable, toPC = TInstallDirection::ToPC;
    // A full path loses the mount point it lies on and is put under the selected drive. Data +
    // "/Copy" becomes Usb + "/Copy", while "/home/me/Copy" lies on "/" and therefore keeps its
    // whole path below the stick. If nothing is left, as with the bare drive root, the result is
    // the "Velmoran" folder. Surrounding blanks and a closing slash are dropped.
    const TCase cases[] = {
        // Without a drive the typed text gives way to the drive's root plus "/Velmoran".
        {toUsb, m.Usb, "  Velmoran ", m.Usb + "/Velmoran"},
        {toUsb, m.Usb, "", m.Usb + "/Velmoran"},
        {toUsb, m.Usb, m.Usb + "/", m.Usb + "/Velmoran"},
        {toUsb, m.Usb, m.Usb, m.Usb + "/Velmoran"},
        {toUsb, m.Usb, " " + m.Usb + "/Apps/ ", m.Usb + "/Apps"},
        // A folder of a fixed drive moves onto the chosen stick.
        {toUsb, m.Usb, m.Data + "/Copy", m.Usb + "/Copy"},
        {toUsb, m.Usb, "/home/me/Copy", m.Usb + "/home/me/Copy"},
        // The programs folder itself gets a folder of its own.
        {toPC, m.Data, programs, programs + "/Velmoran"},
        {toPC, m.Data, programs + "/", programs + "/Velmoran"},
        {toPC, m.Data, programs + "/Other", programs + "/Other"},
        {toPC, "/", m.Usb + "/Stuff", "/Stuff"},
        {toPC, "/", "Velmoran", "/Velmoran"},
        {toPC, "/", "/", "/Velmoran"},
        // No drive to take: the text stays as typed.
        {toUsb, "", "Velmoran", "Velmoran"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NormalizeDestination(c.Typed, c.Selected, c.Direction, m.Probe, programs),
                  c.Expected)
            << "typed \"" << c.Typed << "\" on " << c.Selected;
}

TEST(InstallCopy, NestedDestinationsAreFoundEitherWayAndThroughLinks) {
    test::TScratchHome home;
    const std::string data = home.Root + "Documents/Velmoran/";
    fs::create_directories(data);
    // The link leads to the data folder from outside it, so a destination below the link is nested
    // although its text shares nothing with the real path.
    fs::create_directory_symlink(data, home.Root + "link");
    struct TCase {
        std::string Destination;
        bool Nested;
    };
    // "Velmoran2" begins with the same text as the data folder but is a sibling, so whole path
    // components have to match and not just leading characters. The ".." case must be resolved
    // before comparing.
    const TCase cases[] = {
        {home.Root + "Documents/Velmoran", true},
        {home.Root + "Documents/Velmoran/Copy/New", true}, // not there yet
        {home.Root + "Documents", true},                   // holds the data folder
        {home.Root + "link/Copy", true},
        {home.Root + "Documents/Other/../Velmoran/x", true},
        {home.Root + "Documents/Velmoran2", false},
        {home.Root + "usb/Velmoran", false},
    };
    // An empty result means that no folder is in conflict. The empty first entry in the list of
    // folders must not match anything, or the cases that are not nested would fail.
    for (const TCase& c : cases)
        EXPECT_EQ(NestedInstallFolder(c.Destination, {"", data}).empty(), !c.Nested)
            << c.Destination;
}

TEST(InstallCopy, CopyListToARemovableDriveEndsWithTheSettingsFile) {
    test::TScratchHome home;
    test::TPlacedProgram placed(home.Root + "opt/");
    test::Touch(home.Root + "opt/velmoran");
    test::Touch(home.Root + "opt/Hyphenation.dat");
    const std::string data = GetDataFolder(4);
    test::Touch(data + "Letters/a.txt");
    test::Touch(data + "top.txt");
    // An empty folder has no file that would bring it along, so it needs an entry of its own,
    // ending in a slash. Full holds only EmptyToo and is covered by that deeper entry.
    fs::create_directories(data + "Empty");
    fs::create_directories(data + "Full/EmptyToo");
    const std::string into = home.Root + "usb/Velmoran/";
    // The second argument is the source of the settings file. It goes last and arrives as
    // Velmoran.ini, whatever its name was at the source.
    const TInstallCopyList list = BuildRemovableCopyList(into, "/tmp/settings.ini");
    // Sources and destinations are parallel lists: entry i of one belongs to entry i of the other.
    // The indexed checks below rely on equal lengths, so a mismatch ends the test here.
    ASSERT_EQ(list.Sources.size(), list.Destinations.size());
    const std::vector<std::string> expected = {
        into + "velmoran", into + "Hyphenation.dat", into + "License.txt",
        into + "Empty/",   into + "Full/EmptyToo/",  into + "Letters/a.txt",
        into + "top.txt",  into + "vlm.dat",         into + "Velmoran.ini"};
    EXPECT_EQ(list.Destinations, expected);
    EXPECT_EQ(list.Sources.front(), home.Root + "opt/velmoran");
    // Index 3 is the first entry after the three program files, and its source keeps the closing
    // slash that marks a folder.
    EXPECT_EQ(list.Sources[3], data + "Empty/");
    EXPECT_EQ(list.Sources.back(), "/tmp/settings.ini");
}

TEST(InstallCopy, CopyListToThePCLeavesTheProgramsOwnAndTemporaryFilesBehind) {
    test::TScratchHome home;
    const std::string portable = home.Root + "usb/Velmoran/";
    test::TPlacedProgram placed(portable);
    // Portable mode is process-wide. It is switched on only while the list is built, and off again
    // before the target folders are looked up and before later tests run.
    SetPortableMode(true);
    for (const char* name :
         {"velmoran", "Velmoran.ini", "vlm.dat", "Hyphenation.dat", "LICENSE.TXT", "notes.TMP",
          "Letter.txt", "Temp/~Vel1.tmp", "Clips/one.clp"})
        test::Touch(portable + name);
    fs::create_directories(portable + "Clips/Empty");
    const std::string into = home.Root + "Applications/Velmoran/";
    // Velmoran.ini, LICENSE.TXT and both temporary files get no entry; the names in capitals show
    // that case does not matter. The remaining files split three ways: documents to the data
    // folder, program files to the chosen folder and vlm.dat to a folder of its own.
    const TInstallCopyList list = BuildPcCopyList(into);
    SetPortableMode(false);
    const std::string data = InstallTargetFolder(4);
    EXPECT_EQ(data, home.Root + "home/Documents/Velmoran/");
    const std::vector<std::string> expected = {
        data + "Clips/Empty/", data + "Clips/one.clp",   data + "Letter.txt",
        into + "velmoran",     into + "Hyphenation.dat", InstallTargetFolder(3) + "vlm.dat"};
    EXPECT_EQ(list.Destinations, expected);
}

TEST(InstallCopy, CopyingKeepsPermissionsCopiesLinksAsLinksAndNeverWritesThroughOne) {
    test::TScratchHome home;
    const std::string from = home.Root + "from/", to = home.Root + "to/deep/";
    test::Touch(from + "velmoran", "program");
    chmod((from + "velmoran").c_str(), 0755);
    // The link's target is relative. Copied as it stands, it points to the program beside it in
    // the new folder and not back to the source.
    fs::create_symlink("velmoran", from + "vel");
    // Passed where no question may be asked: any call fails the test, and Abort ends the copy at
    // once.
    const auto never = [](const std::string& message) {
        ADD_FAILURE() << message;
        return TCopyFailureAnswer::Abort;
    };
    // The folder "to/deep/" does not exist yet, so the first copy also has to create the parents
    // of its target.
    EXPECT_EQ(CopyInstallFile(from + "velmoran", to + "velmoran", never),
              TInstallCopyResult::Copied);
    EXPECT_EQ(ReadWholeFile(to + "velmoran"), "program");
    EXPECT_EQ(fs::status(to + "velmoran").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    EXPECT_EQ(CopyInstallFile(from + "vel", to + "vel", never), TInstallCopyResult::Copied);
    // A fatal check, because read_symlink throws when the path is not a link.
    ASSERT_TRUE(fs::is_symlink(to + "vel"));
    EXPECT_EQ(fs::read_symlink(to + "vel"), "velmoran");
    // A link in the destination's place is replaced; what it pointed to stays as it was.
    test::Touch(home.Root + "outside", "mine");
    // Opening this path for writing would follow the link and overwrite "outside". The copy
    // therefore has to replace the link itself with a regular file.
    fs::create_symlink(home.Root + "outside", to + "License.txt");
    test::Touch(from + "License.txt", "licence");
    EXPECT_EQ(CopyInstallFile(from + "License.txt", to + "License.txt", never),
              TInstallCopyResult::Copied);
    EXPECT_FALSE(fs::is_symlink(to + "License.txt"));
    EXPECT_EQ(ReadWholeFile(home.Root + "outside"), "mine");
    // Folder entries are made; a missing source is skipped without a question.
    EXPECT_EQ(CopyInstallFile("", to + "Empty/", never), TInstallCopyResult::Copied);
    EXPECT_TRUE(fs::is_directory(to + "Empty"));
    EXPECT_EQ(CopyInstallFile(from + "missing", to + "missing", never),
              TInstallCopyResult::Missing);
    EXPECT_FALSE(fs::exists(to + "missing"));
}

TEST(InstallCopy, AFailedCopyAsksAbortRetryOrIgnore) {
    test::TScratchHome home;
    const std::string source = home.Root + "a.txt", target = home.Root + "out/a.txt";
    test::Touch(source, "text");
    struct TCase {
        std::vector<TCopyFailureAnswer> Answers;
        TInstallCopyResult Result;
        bool Copied;
    };
    using A = TCopyFailureAnswer;
    // Each case expects exactly one question. With Retry, the first attempt fails on the folder,
    // the callback removes it, and the second attempt succeeds without asking again.
    const TCase cases[] = {
        {{A::Abort}, TInstallCopyResult::Aborted, false},
        {{A::Ignore}, TInstallCopyResult::Skipped, false},
        {{A::Retry}, TInstallCopyResult::Copied, true}, // the obstacle is gone on Retry
    };
    for (const TCase& c : cases) {
        // Clears what the previous case left, be it the blocking folder or the copied file, so
        // that every case starts with the same obstacle.
        fs::remove_all(home.Root + "out");
        fs::create_directories(target); // a folder where the file should go
        size_t asked = 0;
        const TInstallCopyResult result =
            CopyInstallFile(source, target, [&](const std::string& message) {
                EXPECT_EQ(message, "Error writing file \"" + target + "\".");
                // The folder is empty, so a plain remove is enough to clear the way for the next
                // attempt.
                if (c.Answers[asked] == A::Retry) fs::remove(target);
                return c.Answers[asked++];
            });
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(asked, c.Copied ? 1u : c.Answers.size());
        // After Abort or Ignore the blocking folder is still there, so the target exists but is no
        // regular file.
        EXPECT_EQ(fs::is_regular_file(target), c.Copied);
        // Nothing half-made stays beside the target.
        EXPECT_FALSE(fs::exists(target + ".vel-part"));
    }
}

TEST(InstallCopy, TheInstallLogKeepsOneLinePerFileAcrossInstallations) {
    test::TScratchHome home;
    const std::string file = home.Root + "Install.log";
    // The first round drops the repeated velmoran path within one installation. The second loads
    // the two saved lines and logs the same three paths, so the file must come out unchanged.
    for (int install = 0; install < 2; ++install) {
        TInstallLog log;
        log.Load(file); // missing the first time
        for (const char* path : {"/opt/V/velmoran", "/opt/V/Hyphenation.dat", "/opt/V/velmoran"})
            log.LogFileCopy(path);
        log.Save(file);
    }
    EXPECT_EQ(ReadWholeFile(file),
              "File Copy: /opt/V/velmoran\nFile Copy: /opt/V/Hyphenation.dat\n");
    TInstallLog other;
    other.Load(file);
    other.LogFileCopy("/home/me/Desktop/Velmoran Word Processor.desktop");
    // Two loaded lines plus one new path give 3; the blanks in the path do not split it.
    EXPECT_EQ(other.Lines().size(), 3u);
}

} // namespace
} // namespace vel
