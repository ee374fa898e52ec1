#pragma once
// The whole program run in the test's process: its settings in a scratch home, a silent sound
// device, a message box that answers by itself, and the document file it opens written for the
// test. Fixtures derive from it, write their file in SetUp and call the base's TearDown last.

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "core/Settings.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/gui/ProgramMain.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace vel::test {

class TInProcessProgramTest : public ::testing::Test {
protected:
    // Prepares the program's surroundings and writes `bytes` as the file `name` it opens.
    void PrepareProgram(const std::string& name, std::string_view bytes) {
        const std::string instances = Home.Root + "instances/";
        mkdir(instances.c_str(), 0700);
        SetInstanceFolder(instances);
        SetMessageBoxService(&Box);
        Setup.SoundDevice = [] { return std::make_unique<TRecordingSoundDevice>(); };
        File = Home.Root + name;
        WriteFileAtomic(File, std::string(bytes));
        InstallHotKeyManager(); // as the program's main does before it runs
    }
    void TearDown() override {
        ShellManagers() = TShellManagers();
        SetInstanceFolder("");
        SetMessageBoxService(nullptr);
        MessageBoxesSuppressed = 0;
        Terminated = TerminatedBySignal = StartupFlag = false;
        ParseCommandLine({});
        OptionsHolder().Switches = TStorageSwitches();
    }
    int Run(const std::vector<std::string>& args) {
        InitializeUtils(ExecutableFile(), args);
        return RunProgram(*qApp, args, Setup);
    }

    TScratchHome Home;
    TRecordingMessageBox Box;
    TProgramSetup Setup;
    std::string File;
};

} // namespace vel::test
