/*
 * Checks lists of file and folder names that put the latest addition first: how adding, trimming
 * and locking change them, and how they pass through an ini file and a registry file. The first
 * test works in memory. The second runs in a scratch home, since a stored name may be relative to
 * the data folder.
 */
#include "core/FileHistory.h"

#include "core/ProgramData.h"
#include "core/SettingsStorage.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(FileList, AddingMovesToTopAndKeepsTheLimit) {
    TFileList list(0);
    list.Items = {"/a", "/b", "/c", "/d"};
    list.AddFile("/C", 10); // already third: moves to the top, the length stays
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/C", "/a", "/b", "/d"}));
    list.AddFile("/e", 3);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/e", "/C", "/a"}));
    list.AddFile("/new", 0); // nothing kept, nothing added
    EXPECT_TRUE(list.Items.empty());
    TFileList folders(1);
    folders.Items = {"/x/", "/y/"};
    folders.Locked = true;
    folders.AddFile("/z/", 10);
    folders.Trim(0);
    EXPECT_EQ(folders.Items.size(), 2u);
    folders.RemoveMissing(); // locked lists still lose folders that are gone
    EXPECT_TRUE(folders.Items.empty());
}

TEST(FileList, LoadsInStoredOrderAndSavesWithoutStaleRegistryNames) {
    test::TScratchHome home;
    std::string ini = home.Root + "l.ini";
    WriteFileAtomic(ini, "[L]\r\nCount=40\r\nA=/one\r\nB=\r\nC=%two\r\nLocked=1");
    TIniFile store(ini, false);
    store.OpenSection("L");
    TFileList list(1);
    // Count=40 runs far past the three stored names; the empty B is skipped, and the % of C
    // becomes the data folder.
    list.Load(store);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"/one", GetDataFolder(4) + "two"}));
    EXPECT_TRUE(list.Locked);

    TRegistryFile file(home.Root + "r.txt");
    TRegistryEx reg(file);
    reg.OpenSection("L");
    TFileList ten(0);
    for (int i = 0; i < 10; ++i)
        ten.Items.push_back("/f" + std::to_string(i));
    // This leaves Count and A to J in the section, so the shorter save below must delete D to J.
    ten.Save(reg);
    TFileList three(0);
    three.Items = {"/1", "/2", "/3"};
    three.Save(reg);
    EXPECT_EQ(file.ValueNames("L"), (std::vector<std::string>{"Count", "A", "B", "C"}));
}

} // namespace
} // namespace vel
