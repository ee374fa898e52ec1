/*
 * Checks the return to factory settings: the stored settings are copied to a dated backup beside
 * them, then a restart is prepared in PendingProgram and PendingParameters. The first test drives
 * the copying alone with a fixed date; the other two run the whole switch with a callback in place
 * of closing the program. No program is started, as the tests just read the two pending values.
 * Switches, command line, pending restart and recorded messages belong to the whole process, so
 * the fixture resets them around each test.
 */
#include "shell/FactorySettings.h"

#include "core/CommandLine.h"
#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vel {
namespace {

using namespace vel::test;

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FactorySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSwitches = OptionsHolder().Switches;
        OptionsHolder().Switches = TStorageSwitches();
        savedArgs = CmdLineArgs;
        DefaultMessageBox().Asked.clear();
    }
    void TearDown() override {
        OptionsHolder().Switches = savedSwitches;
        // Parsing the saved arguments again, instead of just assigning CmdLineArgs, also brings
        // back whatever parsing derives from them.
        ParseCommandLine(savedArgs);
        PendingProgram.clear();
        PendingParameters.clear();
        DefaultMessageBox().Asked.clear();
    }
    TScratchHome Home;
    TStorageSwitches savedSwitches;
    std::vector<std::string> savedArgs;
};

TEST_F(FactorySettingsTest, TheSettingsFileIsCopiedUnderTheDateNeverOverACopy) {
    const std::string file = Home.Root + "settings.txt";
    std::string copy, error;
    // Nothing stored yet: nothing to keep, and no failure.
    EXPECT_TRUE(KeepDatedSettingsCopy(file, "2026-12-17", copy, error));
    // The empty name beside a true result tells a caller that no copy was made.
    EXPECT_EQ(copy, "");

    WriteFileAtomic(file, "first");
    ASSERT_TRUE(KeepDatedSettingsCopy(file, "2026-12-17", copy, error)) << error;
    EXPECT_EQ(copy, file + ".2026-12-17.bak");
    WriteFileAtomic(file, "second");
    ASSERT_TRUE(KeepDatedSettingsCopy(file, "2026-12-17", copy, error)) << error;
    // The plain date is taken by the first copy, so the second gets -2 after the date.
    EXPECT_EQ(copy, file + ".2026-12-17-2.bak");
    EXPECT_EQ(ReadWhole(file + ".2026-12-17.bak"), "first") << "the older copy stays";
    EXPECT_EQ(ReadWhole(copy), "second");

    // A folder that cannot take the copy fails before anything changes.
    const std::string locked = Home.Root + "locked/";
    std::filesystem::create_directories(locked);
    WriteFileAtomic(locked + "settings.txt", "x");
    // Reading stays allowed, so the source can be opened and it is the writing of the copy that
    // fails.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    if (access(locked.c_str(), W_OK) != 0) { // not when running with every right
        EXPECT_FALSE(KeepDatedSettingsCopy(locked + "settings.txt", "2026-12-17", copy, error));
        EXPECT_FALSE(error.empty());
    }
    // Without write permission the folder's contents could not be deleted when the scratch home is
    // cleared away.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(FactorySettingsTest, TheSwitchKeepsTheRegistryAndRestartsWithoutLoadingSettings) {
    const std::string store = TRegistryFile::UserFileName();
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    WriteFileAtomic(store, "the user's settings");
    ParseCommandLine({});
    EXPECT_EQ(StoredSettingsFile(), store);
    // The callback stands for the request to close; true means that nothing refused.
    ASSERT_TRUE(SwitchToFactorySettings([] { return true; }));
    const std::string copy = store + "." + TodayForFileName() + ".bak";
    EXPECT_EQ(ReadWhole(copy), "the user's settings");
    ASSERT_EQ(DefaultMessageBox().Asked.size(), 1u);
    EXPECT_NE(DefaultMessageBox().Asked[0].Text.find(copy), std::string::npos)
        << "the user is told where";
    EXPECT_EQ(PendingProgram, ExecutableFile());
    EXPECT_EQ(PendingParameters, std::vector<std::string>{"-dls"});
}

TEST_F(FactorySettingsTest, AnIniRunRestartsWithTheSameFileAndARefusedCloseDropsTheRestart) {
    const std::string ini = Home.Root + "my.ini";
    WriteFileAtomic(ini, "[x]\n");
    ParseCommandLine({"-ssi", "-sfn", ini});
    OptionsHolder().Switches = StorageSwitchesFromCommandLine();
    EXPECT_EQ(StoredSettingsFile(), ini);
    // The restart carries the ini along, so the next run stays with the same store, while the
    // arguments for a test copy leave it out.
    EXPECT_EQ(FactoryRestartArguments(), (std::vector<std::string>{"-dls", "-ssi", "-sfn", ini}));
    EXPECT_EQ(TestCopyArguments(), (std::vector<std::string>{"-dls", "-dss"}));

    // The backup comes before the request to close, so a refusal empties the pending restart but
    // leaves the copy on disk.
    EXPECT_FALSE(SwitchToFactorySettings([] { return false; }));
    EXPECT_TRUE(PendingProgram.empty());
    EXPECT_TRUE(PendingParameters.empty());
    EXPECT_TRUE(std::filesystem::exists(ini + "." + TodayForFileName() + ".bak"));
}

} // namespace
} // namespace vel
