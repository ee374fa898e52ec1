/*
 * Checks the program's data folders and the operations on whole folder trees: listing, copying,
 * moving, measuring and deleting. Each test builds a small tree in its own scratch home, runs an
 * operation and then looks at the disk, since a returned true or false doesn't show which files
 * were touched.
 */
#include "core/ProgramData.h"

#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Touch;

TEST(ProgramData, DataFoldersAreCreatedOnFirstUse) {
    test::TScratchHome home;
    std::string spell = home.Root + "home/Documents/Velmoran/Spellcheck/";
    EXPECT_FALSE(FolderExists(spell));
    // Asking for the path also creates the folder, with its parents, as the checks around this
    // line show.
    EXPECT_EQ(GetDataFolder(5), spell);
    EXPECT_TRUE(FolderExists(spell));
    EXPECT_EQ(GetDataFolder(3), home.Root + "home/.config/Velmoran/");
    EXPECT_EQ(GetDataFolder(1), home.Root + "home/.local/share/Velmoran/Hidden/");
    ForceFolder(home.Root + "a/b/c/");
    EXPECT_TRUE(FolderExists(home.Root + "a/b/c"));
    EXPECT_TRUE(IsFolderEmpty(home.Root + "a/b/c"));
    // A folder that doesn't exist counts as empty.
    EXPECT_TRUE(IsFolderEmpty(home.Root + "none"));
    EXPECT_FALSE(IsFolderEmpty(home.Root + "a"));
    std::vector<std::string> parts;
    SplitPathToList("/x/y z/w/", parts);
    // The slashes at both ends add no empty parts.
    EXPECT_EQ(parts, (std::vector<std::string>{"x", "y z", "w"}));
}

TEST(ProgramData, ListFilesInTreeGoesDepthFirst) {
    test::TScratchHome home;
    std::string t = home.Root + "t/";
    Touch(t + "a.xml");
    Touch(t + "b.txt");
    Touch(t + "sub/b.xml");
    fs::create_directories(t + "e");
    std::vector<std::string> list;
    ListFilesInTree(t, "*.xml", list, false);
    // The files of a subfolder come before those of the folder itself.
    EXPECT_EQ(list, (std::vector<std::string>{t + "sub/b.xml", t + "a.xml"}));
    list.clear();
    ListFilesInTree(t, "*.xml", list, true);
    // With true, the empty folder is listed too, marked by a slash at its end.
    EXPECT_EQ(list, (std::vector<std::string>{t + "e/", t + "sub/b.xml", t + "a.xml"}));
    RemoveEmptySubfolders(t);
    EXPECT_FALSE(FolderExists(t + "e"));
    EXPECT_TRUE(FolderExists(t + "sub"));
}

TEST(ProgramData, CopyingIntoItselfCopiesOnlyWhatExistedAtTheStart) {
    test::TScratchHome home;
    std::string s = home.Root + "s/";
    Touch(s + "a.txt", "A");
    Touch(s + "d/b.txt", "B");
    // The target lies inside the source. Had the copy met its own output, the list below would
    // hold a copy/copy/ folder.
    ASSERT_TRUE(CopyFolderTree(s, s + "copy/", false, false));
    std::vector<std::string> list;
    ListTreeEntries(s + "copy/", list);
    EXPECT_EQ(list,
              (std::vector<std::string>{s + "copy/a.txt", s + "copy/d/", s + "copy/d/b.txt"}));
    EXPECT_EQ(ReadWholeFile(s + "copy/d/b.txt"), "B");
}

TEST(ProgramData, MovingOntoANameClashKeepsBothFiles) {
    test::TScratchHome home;
    std::string s = home.Root + "s/", d = home.Root + "d/";
    Touch(s + "clash.txt", "source");
    Touch(s + "free.txt", "free");
    Touch(d + "clash.txt", "dest");
    // The last two arguments are overwrite and move. Without overwrite the clashing file stays
    // behind, so the result is false although free.txt has moved.
    EXPECT_FALSE(CopyFolderTree(s, d, false, true));
    EXPECT_EQ(ReadWholeFile(s + "clash.txt"), "source"); // never deleted uncopied
    EXPECT_EQ(ReadWholeFile(d + "clash.txt"), "dest");
    EXPECT_EQ(ReadWholeFile(d + "free.txt"), "free");
    EXPECT_FALSE(fs::exists(s + "free.txt"));
    EXPECT_TRUE(CopyFolderTree(s, d, true, true)); // with overwrite the move completes
    EXPECT_EQ(ReadWholeFile(d + "clash.txt"), "source");
    EXPECT_TRUE(IsFolderEmpty(s)); // the top folder itself stays
}

TEST(ProgramData, TreeOperationsNeverFollowLinksOutOfTheTree) {
    test::TScratchHome home;
    std::string outside = home.Root + "outside/", t = home.Root + "t/";
    Touch(outside + "precious.txt", "keep");
    Touch(t + "own.txt");
    fs::create_directory_symlink(outside, t + "link");
    EXPECT_TRUE(CopyFolderTree(t, home.Root + "c/", false, false));
    EXPECT_TRUE(fs::is_symlink(home.Root + "c/link"));
    // One byte in own.txt takes up one whole cluster; counting the linked file would make it two.
    EXPECT_EQ(GetFolderDiskUsage(t), GetClusterSize(t)); // the link's target is not counted
    // The link itself is removed, not what it points to.
    EXPECT_TRUE(DeleteFolderTree(t));
    EXPECT_FALSE(fs::exists(t));
    EXPECT_EQ(ReadWholeFile(outside + "precious.txt"), "keep");
}

} // namespace
} // namespace vel
