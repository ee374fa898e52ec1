#include "shell/gui/ProgramMain.h"

#include "core/CommandLine.h"
#include "core/Instance.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "platform/sound/RecordingSound.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellManagers.h"
#include "shell/gui/MainForm.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"
#include "ui/gui/Menus.h"

#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel {
namespace {

using namespace vel::test;

// The whole program in this process: a scratch home for its settings, its own instance
// folder, managers of later work as slots that log their calls, a silent sound device and a
// message box that answers by itself.
class ProgramMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Instances = Home.Root + "instances/";
        mkdir(Instances.c_str(), 0700);
        SetInstanceFolder(Instances);
        SetMessageBoxService(&Box);
        TShellManagers& m = ShellManagers();
        auto slot = [this](const std::string& name) { return [this, name] { Log(name); }; };
        m.ClipboardManager = {slot("clipboard manager"), slot("free clipboard manager")};
        m.InlinePreviewCache = {slot("preview cache"), slot("free preview cache")};
        m.AutocorrectManager = {slot("autocorrect manager"), slot("free autocorrect manager")};
        m.FinishUpdateAtStartup = slot("finish update");
        m.LoadHotKeys = [this](const THotKeySettings& keys) {
            Log("hot keys");
            EXPECT_EQ(keys.Overrides, std::string(4, '\0'));
        };
        m.ToolbarManager = {[this] {
                                Log("toolbar manager");
                                // The shared managers, with the style manager, come before.
                                EXPECT_NE(StyleManager(), nullptr);
                                EXPECT_EQ(GetMainForm(), nullptr);
                            },
                            slot("free toolbar manager")};
        m.CreateToolbarPopupMenus = [this] {
            Log("toolbar menus");
            ASSERT_NE(GetMainForm(), nullptr);
            EXPECT_NE(FindMenuItemByCommand(*GetMainForm()->menuBar(), 240), nullptr);
        };
        m.FindReplaceForm = {[this] {
                                 Log("find window");
                                 EXPECT_EQ(GetDocDispatcher(), nullptr);
                             },
                             slot("free find window")};
        m.SetToolbarMetrics = [this] {
            Log("toolbar metrics");
            EXPECT_NE(GetDocDispatcher(), nullptr);
        };
        // Registering is idempotent; activating the window registers them again.
        m.RegisterGlobalHotKeys = [this] {
            if (!HotKeysRegistered) Log("register hot keys");
            HotKeysRegistered = true;
        };
        m.UnregisterGlobalHotKeys = [this] {
            if (HotKeysRegistered) Log("unregister hot keys");
            HotKeysRegistered = false;
        };
        m.FreeToolWindows = slot("free tool windows");
        m.FreeSpellcheckManager = slot("free spellcheck manager");
        m.FreeFormatPalette = slot("free format palette");
        Setup.SoundDevice = [] { return std::make_unique<TRecordingSoundDevice>(); };
    }
    void TearDown() override {
        ShellManagers() = TShellManagers();
        SetInstanceFolder("");
        SetMessageBoxService(nullptr);
        MessageBoxesSuppressed = 0;
        Terminated = TerminatedBySignal = StartupFlag = false;
        ParseCommandLine({});
    }
    void Log(const std::string& what) { Calls.push_back(what); }

    int Run(const std::vector<std::string>& args) {
        InitializeUtils(ExecutableFile(), args);
        return RunProgram(*qApp, args, Setup);
    }

    std::string SettingsFile() const { return Home.Root + "home/.config/velmoran/registry.txt"; }

    TScratchHome Home;
    std::string Instances;
    TRecordingMessageBox Box;
    TProgramSetup Setup;
    std::vector<std::string> Calls;
    bool HotKeysRegistered = false;
};

// Another instance in a process of its own (a forked child: an instance never hands files
// to its own socket), which takes files and reports each request it answered.
class TRunningInstance {
public:
    explicit TRunningInstance(const std::string& folder) {
        int ready[2], report[2];
        if (pipe(ready) != 0 || pipe(report) != 0 || pipe(stop_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            std::unique_ptr<TInstanceServer> server = TInstanceServer::Start(folder);
            char ok = server ? 1 : 0;
            if (write(ready[1], &ok, 1) != 1 || !server) _exit(1);
            pollfd fds[2] = {{server->FileDescriptor(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            while (poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN))
                server->Poll([&](const TInstanceRequest& r) {
                    std::string line = std::to_string(r.SubCommand) + ":" + r.Text + "\n";
                    if (write(report[1], line.data(), line.size()) < 0) _exit(2);
                    return r.SubCommand == icIsMinimised ? 0 : 1;
                });
            _exit(0);
        }
        close(ready[1]);
        close(report[1]);
        char ok = 0;
        Started = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
        report_ = report[0];
    }
    // Ends the instance; the requests it answered, one "sub-command:text" a line.
    std::string Stop() {
        if (pid_ <= 0) return {};
        if (write(stop_[1], "x", 1) != 1) ADD_FAILURE();
        std::string lines;
        char buffer[256];
        for (ssize_t n; (n = read(report_, buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<size_t>(n));
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return lines;
    }
    ~TRunningInstance() { Stop(); }
    bool Started = false;

private:
    pid_t pid_ = -1;
    int stop_[2] = {-1, -1};
    int report_ = -1;
};

TEST_F(ProgramMainTest, StartsInItsOrderShowsTheMenusAndWritesTheSettingsAtClose) {
    ShellManagers().QuickPersonalization = [this] { Log("personalization"); };
    Setup.BeforeMainLoop = [this](TMainForm& form) {
        Log("main loop");
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowTitle(), "Velmoran Word Processor");
        EXPECT_EQ(MainWindowBaseCaption, "Velmoran Word Processor");
        EXPECT_NE(FindMenuItemByCommand(*form.menuBar(), 180), nullptr);
        EXPECT_NE(form.InstanceServer(), nullptr);
        EXPECT_TRUE(StartupFlag); // until the first-run message is handled
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    };

    EXPECT_EQ(Run({}), 0);

    EXPECT_EQ(Calls,
              (std::vector<std::string>{
                  "clipboard manager", "preview cache", "autocorrect manager", "finish update",
                  "hot keys", "toolbar manager", "toolbar menus", "find window", "toolbar metrics",
                  "register hot keys", "main loop",
                  // the first run asks whether to personalise, answered Yes
                  "personalization", "unregister hot keys", "free find window", "free tool windows",
                  "free preview cache", "free clipboard manager", "free toolbar manager",
                  "free autocorrect manager", "free spellcheck manager", "free format palette"}));
    EXPECT_FALSE(StartupFlag);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(GetDocDispatcher(), nullptr);
    ASSERT_FALSE(Box.Asked.empty());
    EXPECT_EQ(Box.Asked[0].Text.rfind("Thanks for installing", 0), 0u);
    const std::string settings = ReadWholeFile(SettingsFile());
    EXPECT_NE(settings.find("\"RunCount\"=dword:00000001"), std::string::npos);
}

TEST_F(ProgramMainTest, ASecondStartHandsItsFilesOverAndEndsWithoutAWindowOrSaving) {
    const std::string file = Home.Root + "Letter.rtf";
    TRunningInstance running(Instances);
    ASSERT_TRUE(running.Started);
    EXPECT_EQ(Run({file}), 0);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_EQ(running.Stop(), "1:\n4:\n0:\n2:" + file + "\n");
    EXPECT_EQ(Calls, (std::vector<std::string>{"clipboard manager", "preview cache",
                                               "autocorrect manager", "finish update"}));
    // The options were not saved (reading may have made empty sections).
    std::string settings;
    if (std::filesystem::exists(SettingsFile())) settings = ReadWholeFile(SettingsFile());
    EXPECT_EQ(settings.find("RunCount"), std::string::npos);
}

TEST_F(ProgramMainTest, TerminationSignalWritesSafeCopiesAndEndsCleanly) {
    int safeCopies = 0;
    ShellManagers().WriteSafeCopy = [&](TDoc&) { return ++safeCopies, true; };
    Setup.BeforeMainLoop = [](TMainForm&) {
        GetDocDispatcher()->AddDocument(std::make_unique<TDoc>());
        GetDocDispatcher()->AddDocument(std::make_unique<TDoc>());
        raise(SIGTERM);
    };

    EXPECT_EQ(Run({}), 0);

    EXPECT_EQ(safeCopies, 2);
    EXPECT_TRUE(TerminatedBySignal);
    EXPECT_EQ(GetMainForm(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(Calls.back(), "free format palette");
}

} // namespace
} // namespace vel
