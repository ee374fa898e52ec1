// The files an installation leaves for every user: which listed paths are copied, and that
// nothing is read or written through a link or outside the user's folders.

#include "shell/UpdateUserFiles.h"

#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vel {
namespace {

namespace fs = std::filesystem;

// The stamp's raw bytes in the machine's own order, as the stamp file holds them.
std::string StampBytes(double stamp) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &stamp, 8);
    return bytes;
}

// Builds the line that opens a group in the log: "*" and the eight stamp bytes as 16 upper-case
// digits, in memory order. On a little-endian machine 150 gives "*0000000000C06240".
std::string GroupHeader(double stamp) {
    const std::string bytes = StampBytes(stamp);
    std::string line = "*";
    for (const char c : bytes) {
        char hex[3];
        // Without the cast a negative char would widen to eight digits and be cut to "FF" by the
        // small buffer.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        line += hex;
    }
    return line;
}

// A missing file reads as empty text, so absence has to be checked separately.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstalledUserFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are filled in by position and must follow the field order of
        // TInstalledUserFolders. Each ends in a slash because file names are simply appended.
        const std::string r = home_.Root;
        folders_ = {r + "shared/", r + "shared/Hidden/", r + "shared/Public/", r + "user/config/",
                    r + "user/data/"};
        for (const std::string& folder : {folders_.Hidden, folders_.Public, folders_.UserSettings,
                                          folders_.UserData, r + "outside/"})
            fs::create_directories(folder);
    }
    void Stamp(const std::string& folder, double stamp) {
        test::Touch(folder + "install_stamp", StampBytes(stamp));
    }
    void Log(const std::string& text) { test::Touch(folders_.SharedData + "Update.log", text); }

    test::TScratchHome home_;
    TInstalledUserFolders folders_;
};

TEST_F(InstalledUserFiles, ReadsTheStampOfEightBytes) {
    // A missing stamp and one of seven bytes both read as 0, which makes any positive stamp newer.
    EXPECT_EQ(ReadInstallStamp(folders_.Hidden), 0); // none
    test::Touch(folders_.Hidden + "install_stamp", "1234567");
    EXPECT_EQ(ReadInstallStamp(folders_.Hidden), 0); // too short
    Stamp(folders_.Hidden, 45000.25);
    EXPECT_EQ(ReadInstallStamp(folders_.Hidden), 45000.25);
}

// One log mixes entries that must be copied with entries that must be refused, and the table
// further down gives the outcome for each file.
TEST_F(InstalledUserFiles, CopiesTheNewerGroupsOfPublicFilesOnly) {
    const std::string pub = folders_.Public, data = folders_.UserData,
                      out = home_.Root + "outside/";
    for (const char* name : {"a.txt", "keep.txt", "fresh.txt", "old.txt", "afterbad.txt",
                             "Templates/t.txt", "Templates2/b.txt"})
        test::Touch(pub + name, std::string("new ") + name);
    test::Touch(folders_.Hidden + "secret.txt", "hidden");
    test::Touch(out + "target.txt", "outside");
    // Links on the source side, one to a file and one to a folder; both lead to a real file that
    // must be neither copied nor changed.
    fs::create_symlink(out + "target.txt", pub + "link.txt");
    fs::create_symlink(out, pub + "linkdir");
    test::Touch(data + "a.txt", "user's a");
    test::Touch(data + "keep.txt", "user's keep");
    fs::create_symlink(out, data + "Templates2"); // the user side through a link
    // Groups are measured against the user's stamp of 100: the one stamped 150 is applied, the one
    // stamped 50 is not. The 300 in Hidden is newer than 100, which is what starts the copying at
    // all.
    Stamp(folders_.UserSettings, 100);
    Stamp(folders_.Hidden, 300);
    // Lines end in both "\r\n" and "\n", and a blank line stands inside the group without ending
    // it, as Templates/t.txt after it is still copied.
    Log("before any header\n" + pub + "fresh.txt\n" + GroupHeader(150) + "\r\n" + pub +
        "a.txt\r\n" + pub + "keep.txt !\n" + pub + "fresh.txt !\n\n" + pub + "Templates/t.txt\n" +
        pub + "../Hidden/secret.txt\n" + pub + "Templates/../../../outside/target.txt\n" + pub +
        "link.txt\n" + pub + "linkdir/target.txt\n" + pub + "Templates2/b.txt\n" +
        "relative.txt\n" + GroupHeader(50) + "\n" + pub + "old.txt\n" + "*short\n" + pub +
        "afterbad.txt\n");

    ApplyInstalledUserFiles(folders_);

    struct Case {
        const char* file; // in the user data folder
        const char* text; // empty: absent
    } cases[] = {
        {"a.txt", "new a.txt"},         // overwritten
        {"keep.txt", "user's keep"},    // "!": kept
        {"fresh.txt", "new fresh.txt"}, // "!": copied, as it was missing
        {"Templates/t.txt", "new Templates/t.txt"},
        {"old.txt", ""},      // an older group
        {"afterbad.txt", ""}, // after a line that is no header
        {"secret.txt", ""},   // "../" out of Public
        {"target.txt", ""},   // out of Public, and through links
        {"link.txt", ""},
        {"linkdir/target.txt", ""},
    };
    for (const Case& c : cases) {
        // symlink_status looks at the entry itself, so even a link with a missing target would
        // count as present.
        const std::string path = data + c.file;
        if (*c.text)
            EXPECT_EQ(ReadText(path), c.text) << c.file;
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.file;
    }
    EXPECT_EQ(ReadText(out + "target.txt"), "outside");
    EXPECT_FALSE(fs::exists(out + "b.txt")); // nothing written through the user's link
    // The Hidden tree came along with its stamp: the next start does nothing.
    EXPECT_EQ(ReadText(folders_.UserSettings + "secret.txt"), "hidden");
    // The user's stamp has become 300, equal to the installed one, so the second call returns 0
    // and the user's later change to a.txt survives.
    EXPECT_EQ(ReadInstallStamp(folders_.UserSettings), 300);
    test::Touch(data + "a.txt", "changed again");
    EXPECT_EQ(ApplyInstalledUserFiles(folders_), 0);
    EXPECT_EQ(ReadText(data + "a.txt"), "changed again");
}

TEST_F(InstalledUserFiles, EqualStampsCopyNothing) {
    test::Touch(folders_.Public + "a.txt", "new");
    test::Touch(folders_.Hidden + "h.txt", "hidden");
    Stamp(folders_.UserSettings, 300);
    Stamp(folders_.Hidden, 300);
    // The group's 400 is newer than the user's 300, yet it is not applied: equal install stamps
    // end the work before any group counts.
    Log(GroupHeader(400) + "\n" + folders_.Public + "a.txt\n");
    EXPECT_EQ(ApplyInstalledUserFiles(folders_), 0);
    EXPECT_FALSE(fs::exists(folders_.UserData + "a.txt"));
    EXPECT_FALSE(fs::exists(folders_.UserSettings + "h.txt"));
}

// Links inside the Hidden tree are left out altogether, neither recreated as links nor followed to
// copy what they point to.
TEST_F(InstalledUserFiles, AHiddenTreeWithLinksCopiesOnlyItsFiles) {
    test::Touch(folders_.Hidden + "sub/h.txt", "hidden");
    test::Touch(home_.Root + "outside/private.txt", "private");
    fs::create_symlink(home_.Root + "outside/private.txt", folders_.Hidden + "sub/link.txt");
    fs::create_symlink(home_.Root + "outside", folders_.Hidden + "linked");
    // The user has no stamp yet, which reads as 0, so 2 is enough to start the copy. No log is
    // written here: the Hidden tree is copied without one.
    Stamp(folders_.Hidden, 2);
    ApplyInstalledUserFiles(folders_);
    EXPECT_EQ(ReadText(folders_.UserSettings + "sub/h.txt"), "hidden");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders_.UserSettings + "sub/link.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders_.UserSettings + "linked")));
    // The skipped links do not hold back the stamp, so the copy counts as done.
    EXPECT_EQ(ReadInstallStamp(folders_.UserSettings), 2);
}

} // namespace
} // namespace vel
