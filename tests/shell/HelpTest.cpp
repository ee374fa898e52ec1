#include "shell/Help.h"

#include "core/SettingsStorage.h"
#include "dialogs/DialogServices.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "shell/Events.h"
#include "shell/FileFormats.h"
#include "shell/Sounds.h"
#include "shell/Timers.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/SchemeFiles.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vel {
namespace {

using namespace vel::test;

// A help manager with a hand-driven clock and an opener that records the addresses, and a
// sound manager whose HELP event has its own file, so each opening's sound can be counted.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&Box);
        auto device = std::make_unique<TRecordingSoundDevice>();
        Device = device.get();
        SoundManager = std::make_unique<TSoundManager>(std::move(device), NoStore, false);
        SoundManager->Settings.WavOverrides = {
            {WriteTestFile(Home.Root + "help.wav", Tone(1)), evHelp}};
        Help.Ticks = [this] { return Now; };
        Help.OpenAddress = [this](const std::string& address) {
            Opened.push_back(address);
            return OpenerStarts;
        };
    }
    void TearDown() override {
        SoundManager.reset();
        SetMessageBoxService(nullptr);
    }

    int HelpSounds() {
        Device->FinishAll(); // so that each opening starts a new stream
        return Device->StreamsCreated;
    }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TSettingsStorage NoStore;
    TRecordingSoundDevice* Device = nullptr;
    THelpManager Help;
    uint32_t Now = 0;
    std::vector<std::string> Opened;
    bool OpenerStarts = true;
};

TEST_F(HelpTest, TopicsOpenTheirPages) {
    const std::string base = "https://velmoran.org/en/help/";
    const struct {
        int32_t Id;
        const char* Page; // "" opens nothing
    } cases[] = {
        {2500, "_doc_formats.htm"}, // the first row
        {24003, "_loadsave_settings.htm"},
        {24550, "_general_settings.htm#Measurements"},
        {15010, "lists_2.htm#_2_3"},
        {100070, "hotkeys.htm"},
        {300000, "hotkeys_cursor.htm"}, // the last row
        {4003, ""},
        {0, ""},
        {-1, ""},
        {300001, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        Opened.clear();
        Now += HelpThrottleMs;
        Help.ShowHelpTopic(c.Id);
        if (*c.Page == '\0') {
            EXPECT_TRUE(Opened.empty());
        } else {
            ASSERT_EQ(Opened.size(), 1u);
            EXPECT_EQ(Opened[0], base + c.Page);
        }
    }
    Now += HelpThrottleMs;
    Opened.clear();
    Help.ShowHelpIndex();
    EXPECT_EQ(Opened, std::vector<std::string>{base});
    EXPECT_TRUE(Box.Asked.empty());
}

TEST_F(HelpTest, RequestsWithinThreeSecondsOpenOnePage) {
    Now = 5; // right after start-up: the first request still opens
    Help.ShowHelpTopic(24000);
    EXPECT_EQ(Opened.size(), 1u);
    EXPECT_EQ(HelpSounds(), 1);
    Now += HelpThrottleMs - 1; // a double F1
    Help.ShowHelpTopic(24001);
    EXPECT_EQ(Opened.size(), 1u);
    EXPECT_EQ(HelpSounds(), 1);
    Now += 1;
    Help.ShowHelpTopic(24001);
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_EQ(HelpSounds(), 2);

    // The tick keeps 31 bits; a wrap between two requests still measures the real gap.
    Help.LastOpenTick = 0x7FFFFF00;
    Now = 0x100;
    Help.ShowHelpTopic(24002);
    EXPECT_EQ(Opened.size(), 2u);
    Now = 0x100 + HelpThrottleMs;
    Help.ShowHelpTopic(24002);
    EXPECT_EQ(Opened.size(), 3u);
}

TEST_F(HelpTest, OpenerThatCannotStartGivesTheAddress) {
    OpenerStarts = false;
    Help.ShowHelpTopic(231000);
    ASSERT_EQ(Box.Asked.size(), 1u);
    EXPECT_EQ(Box.Asked[0].MsgType, mtError);
    EXPECT_NE(Box.Asked[0].Text.find("https://velmoran.org/en/help/sounds.htm"), std::string::npos);
}

TEST_F(HelpTest, BaseAddressIsASetting) {
    const struct {
        const char* Stored;
        const char* Used;
    } cases[] = {
        {"https://help.example.test/v2/", "https://help.example.test/v2/"},
        {"HTTP://intranet/help/", "HTTP://intranet/help/"},
        {"file:///etc/", "https://velmoran.org/en/help/"}, // not a web address
        {"--help ", "https://velmoran.org/en/help/"},
        {"", "https://velmoran.org/en/help/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        const std::string ini = Home.Root + "help.ini";
        {
            TIniFile out(ini, true);
            THelpManager stored;
            stored.BaseAddress = c.Stored;
            stored.SaveSettings(out);
            out.Save();
        }
        TIniFile in(ini, false);
        THelpManager loaded;
        loaded.LoadSettings(in);
        EXPECT_EQ(loaded.BaseAddress, c.Used);
    }
    THelpManager unset;
    TSettingsStorage empty;
    unset.LoadSettings(empty);
    EXPECT_EQ(unset.BaseAddress, DefaultHelpBaseAddress());
}

// The desktop's opener and mail program stood in for by scripts that behave as they do on a
// desktop without a handler: "no method available" on standard error, exit status 3.
class DesktopFailuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxService(&Box);
        Bin = Home.Root + "bin/";
        std::filesystem::create_directories(Bin);
        Stand(3);
        const char* path = std::getenv("PATH");
        SavedPath = path ? path : "";
        setenv("PATH", (Bin + ":" + SavedPath).c_str(), 1);
    }
    void TearDown() override {
        WaitForWatchedPrograms();
        TakeProgramFailures();
        setenv("PATH", SavedPath.c_str(), 1);
        SetMailLauncher({});
        SetMessageBoxService(nullptr);
    }
    void Stand(int status) {
        for (const char* program : {"xdg-open", "xdg-email"}) {
            const std::string script = Bin + program;
            WriteFileAtomic(script, "#!/bin/sh\necho \"$0: no method available\" >&2\nexit " +
                                        std::to_string(status) + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
    }
    // What the main window's housekeeping tick tells, once the programs have ended.
    std::vector<std::string> Told() {
        WaitForWatchedPrograms();
        const size_t before = Box.Asked.size();
        TTimerEnvironment environment;
        TMainTimers timers(environment);
        timers.Tick(tmHousekeeping);
        std::vector<std::string> told;
        for (size_t i = before; i < Box.Asked.size(); ++i)
            told.push_back(Box.Asked[i].Text);
        return told;
    }

    TScratchHome Home;
    TRecordingMessageBox Box;
    std::string Bin, SavedPath;
};

// Help, a web page, View Backups and Send by Email: what could not be opened, and where it is.
TEST_F(DesktopFailuresTest, NothingOpenedIsToldWithWhereItIs) {
    const std::string page = "https://velmoran.org/en/help/";
    const std::string folder = Home.Root + "Backups";
    const std::string document = Home.Root + "Report.rtf";
    WriteFileAtomic(document, "{\\rtf1 x\\par}");
    ASSERT_TRUE(OpenWithDesktop(page));
    WaitForWatchedPrograms();
    ASSERT_TRUE(DialogServices().OpenFolder(folder));
    WaitForWatchedPrograms();
    SendFilesByMail({document}, {document});
    EXPECT_TRUE(Box.Asked.empty()) << "the window's timer tells, not the thread";
    const std::vector<std::string> told = Told();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "Error launching Web browser.\rYou might wish to visit this URL "
                       "manually:\r\r" +
                           page);
    EXPECT_NE(told[1].find("\"" + folder + "\""), std::string::npos) << told[1];
    EXPECT_EQ(told[2].rfind("Error launching mail client.\r\rThe file to send is:\r\r", 0), 0u)
        << told[2];
    EXPECT_NE(told[2].find("Report.rtf"), std::string::npos) << told[2];

    // A program that opened what it was given is never mentioned.
    Stand(0);
    ASSERT_TRUE(OpenWithDesktop(page));
    EXPECT_TRUE(Told().empty());
}

} // namespace
} // namespace vel
