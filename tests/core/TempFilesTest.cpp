#include "core/TempFiles.h"

#include "core/PortableMode.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Touch;
using test::TPlacedProgram;

TEST(TempFiles, NamesStayInsideThePrivateFolder) {
    test::TScratchHome home;
    std::string temp = GetTempFolder();
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    CleanTempFolder(false);
    fs::create_directories(temp + "~Vel0");
    fs::create_directories(temp + "~Vel1");
    EXPECT_EQ(MakeTempWorkFolder(), temp + "~Vel2/");
    std::string name = MakeTempFileNameOfKind(2);
    EXPECT_EQ(name.compare(0, temp.size() + 4, temp + "~Vel"), 0);
    EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
    Touch(temp + "~Vel9/deep/x.tmp");
    std::string keep = MakeInstallerTempName(".sh");
    Touch(keep);
    CleanTempFolder(true);
    EXPECT_TRUE(fs::exists(temp + "~Vel0"));
    CleanTempFolder(false);
    EXPECT_FALSE(fs::exists(temp + "~Vel0"));
    EXPECT_FALSE(fs::exists(temp + "~Vel9"));
    EXPECT_TRUE(fs::exists(keep));
    fs::remove(keep);
}

// Clean-up deletes every "~Vel" entry of the temporary folder, so that folder must be one
// this program made private: never the documents folder, never a folder others can enter.
TEST(TempFiles, CleanUpActsOnlyInAPrivateFolderOfOurOwn) {
    test::TScratchHome home;
    std::string docs = home.Root + "home/Documents/";
    Touch(docs + "~Vel notes.txt", "mine");
    fs::create_directories(docs + "~Vel project/");
    setenv("TMPDIR", (home.Root + "missing").c_str(), 1); // no private folder can be made
    EXPECT_EQ(GetTempFolder(), "");
    EXPECT_EQ(MakeTempFileName(".tmp"), "");
    EXPECT_EQ(MakeTempWorkFolder(), "");
    CleanTempFolder(false);
    EXPECT_TRUE(fs::exists(docs + "~Vel notes.txt"));
    EXPECT_TRUE(fs::exists(docs + "~Vel project/"));

    // In portable mode a "Temp" folder beside the program that others can enter is left
    // alone; the private folder of the system is used instead.
    setenv("TMPDIR", (home.Root + "tmp").c_str(), 1);
    TPlacedProgram program(home.Root + "stick/");
    SetPortableMode(true);
    std::string shared = home.Root + "stick/Temp/";
    Touch(shared + "~Vel keep.txt", "keep");
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string temp = GetTempFolder();
    EXPECT_NE(temp, shared);
    EXPECT_TRUE(IsPrivateFolder(temp));
    CleanTempFolder(false);
    EXPECT_TRUE(fs::exists(shared + "~Vel keep.txt"));
}

} // namespace
} // namespace vel
