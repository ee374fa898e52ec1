/*
 * Runs UninstallProgram against a throwaway installation and checks what disappears, what stays
 * and what the user is told. TInstalled builds the installation on disk, a test steers the
 * uninstaller through the lines it hands to Log, and TPrompts answers the questions and records
 * the messages in order. The instance folder, the program file and the desktop refresh switch are
 * process-wide; TInstalled sets them while it lives, so two of them must not overlap.
 */
#include "core/Uninstall.h"
#include "core/Associations.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"

#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"
#include "tests/platform/InstanceTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace vel {
namespace {

namespace fs = std::filesystem;

// An installed program in a scratch home: its folder, its log, its settings, an
// association, and the user's own files around it.
struct TInstalled {
    // Home and Sockets are members and so exist before this body runs, which is why their folders
    // can be used at once.
    TInstalled() {
        RefreshDesktopDatabases = false;
        SetInstanceFolder(Sockets.Folder);
        Program = Home.Root + "opt/Velmoran/";
        SetProgramFile(Program + "velmoran");
        for (const char* f : {"velmoran", "Hyphenation.dat", "lib/data.bin"})
            Write(Program + f);
        Write(GetDataFolder(0) + "Public/shared.dat");
        Write(GetDataFolder(4) + "Templates/Normal.rtf");
        Settings = TRegistryFile::UserFileName();
        TRegistryFile::User().SetValue("Software\\Velmoran Word Processor\\General", "Zoom",
                                       {TRegKind::Dword, 100, {}});
        // The tests look for the settings as a file on disk. If that file had never been written,
        // the check that it is gone would pass for nothing.
        TRegistryFile::User().Flush();
        AssociateExtension("rtf", true);
    }
    // The body of a destructor runs before the members go, so the process-wide paths are changed
    // back while the scratch folders still exist.
    ~TInstalled() {
        RefreshDesktopDatabases = true;
        SetInstanceFolder("");
        SetProgramFile(ExecutableFile());
    }
    static void Write(const std::string& path, const std::string& text = "x") {
        fs::create_directories(fs::path(path).parent_path());
        WriteFileAtomic(path, text);
    }
    // Lines end in CR LF. No test logs Install.log itself, yet a complete uninstall has to take it
    // along with the program folder.
    void Log(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        Write(Program + "Install.log", text);
    }
    // Asks about the link itself, not its target: a link to an existing file counts as gone once
    // the link is removed, and a dangling link still counts as present.
    static bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

    test::TScratchHome Home;
    test::TInstanceScratch Sockets;
    // Program ends in a slash, so file names are appended to it directly.
    std::string Program, Settings;
};

struct TPrompts {
    bool Yes = true;
    std::vector<std::string> Said;
    // The three callbacks capture this, so the TPrompts object has to outlive the prompts it gives
    // out.
    TUninstallPrompts Get() {
        return {[this](const std::string& t) {
                    Said.push_back("confirm: " + t);
                    return Yes;
                },
                [this](const std::string& t) { Said.push_back("inform: " + t); },
                [this](const std::string& t) { Said.push_back("error: " + t); }};
    }
};

TEST(Uninstall, ACleanLogRemovesEverythingTheProgramOwns) {
    TInstalled p;
    // Folders are logged parent first and before the files inside them, and still nothing may be
    // left over.
    p.Log({"Made Dir: " + p.Program, "Made Dir: " + p.Program + "lib",
           "File Copy: " + p.Program + "lib/data.bin", "File Copy: " + p.Program + "velmoran",
           "File Copy: " + p.Program + "Hyphenation.dat"});
    TPrompts prompts;
    EXPECT_EQ(UninstallProgram(prompts.Get()), TUninstallResult::Complete);
    // Two messages are expected: the confirmation at index 0 and the closing text at index 1.
    ASSERT_EQ(prompts.Said.size(), 2u);
    EXPECT_EQ(prompts.Said[1], "inform: Uninstallation complete.\rYou might need to remove the "
                               "following folder manually:\r\r" +
                                   p.Home.Root + "home/Documents/Velmoran/");
    EXPECT_FALSE(p.Exists(p.Program));
    EXPECT_FALSE(p.Exists(p.Settings));
    EXPECT_FALSE(p.Exists(p.Home.Root + "home/.local/share/Velmoran"));
    EXPECT_FALSE(p.Exists(DesktopEntryFile()));
    EXPECT_FALSE(p.Exists(MimePackageFile()));
    // The list of default applications survives with its heading; only the entry for rtf is taken
    // out.
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), "[Default Applications]\n");
    // Templates belong to the user and outlive even a complete uninstall.
    EXPECT_TRUE(p.Exists(GetDataFolder(4) + "Templates/Normal.rtf"));
}

TEST(Uninstall, TheLogCannotReachBeyondTheProgramsOwnGround) {
    TInstalled p;
    std::string root = p.Home.Root;
    TInstalled::Write(root + "home/Documents/thesis.rtf");
    TInstalled::Write(root + "victim/secret.txt");
    TInstalled::Write(p.Program + "Clips/kept.rtf");
    // A path through this link starts with the program folder as text but ends in victim, so
    // comparing prefixes is not enough to refuse it.
    fs::create_directory_symlink(root + "victim", p.Program + "escape");
    // Here the link is itself the logged file. Deleting it touches only the program folder, so it
    // is accepted, while secret.txt behind it must stay.
    fs::create_symlink(root + "victim/secret.txt", p.Program + "shortcut");
    std::string apps = root + "home/.local/share/applications/";
    TInstalled::Write(apps + "Velmoran Word Processor.desktop",
                      "[Desktop Entry]\nType=Application\nExec=\"" + p.Program + "velmoran\" %F\n");
    TInstalled::Write(apps + "other.desktop", "[Desktop Entry]\nExec=other %F\n");
    const std::vector<std::string> refused = {
        p.Program + "escape/secret.txt",               // through a link
        p.Program + "../../home/Documents/thesis.rtf", // climbs out
        root + "home/Documents/thesis.rtf",            // outside
        GetDataFolder(4) + "Templates/Normal.rtf",     // the user's data
        p.Program + "Clips/kept.rtf",                  // a folder the caller keeps
        apps + "other.desktop",                        // not the program's entry
        "relative/velmoran",
        p.Program + "lib", // a folder named as a file
    };
    // The three file lines are legitimate and are carried out although the log also holds lines
    // that are refused; one bad line does not stop the rest.
    std::vector<std::string> log = {
        "File Copy: " + p.Program + "velmoran", "File Copy: " + p.Program + "shortcut",
        "File Copy: " + apps + "Velmoran Word Processor.desktop", "Made Dir: " + root + "victim"};
    for (const std::string& path : refused)
        log.push_back("File Copy: " + path);
    p.Log(log);

    TPrompts prompts;
    EXPECT_EQ(UninstallProgram(prompts.Get(), {p.Program + "Clips"}), TUninstallResult::Incomplete);
    ASSERT_EQ(prompts.Said.size(), 2u);
    const std::string& message = prompts.Said[1];
    EXPECT_EQ(message.find("Uninstallation complete"), std::string::npos);
    EXPECT_EQ(message.find("error: Uninstallation is not complete."), 0u) << message;
    std::set<std::string> listed;
    // Cuts the message at its carriage returns, starting at the blank line. For "x\r\rA\rB" the
    // first pass stores an empty string, the next "A", and the last, where end is npos, takes the
    // rest, "B", and ends the loop.
    for (size_t at = message.find("\r\r"); at != std::string::npos;) {
        size_t end = message.find('\r', at + 1);
        listed.insert(message.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        at = end;
    }
    // Refused paths are reported exactly as the log spelled them, with "../.." and relative forms
    // left unresolved.
    for (const std::string& path : refused)
        EXPECT_EQ(listed.count(path), 1u) << path;
    EXPECT_EQ(listed.count(root + "victim"), 1u); // a folder made outside is not removed

    // lib/data.bin stays because no line names it: the log mentions only lib, and as a file.
    for (const std::string& kept :
         {root + "home/Documents/thesis.rtf", root + "victim/secret.txt",
          p.Program + "Clips/kept.rtf", GetDataFolder(4) + "Templates/Normal.rtf",
          apps + "other.desktop", p.Program + "lib/data.bin"})
        EXPECT_TRUE(p.Exists(kept)) << kept;
    // The settings go even when the result is Incomplete.
    for (const std::string& gone : {p.Program + "velmoran", p.Program + "shortcut",
                                    apps + "Velmoran Word Processor.desktop", p.Settings})
        EXPECT_FALSE(p.Exists(gone)) << gone;
}

TEST(Uninstall, StopsBeforeChangingAnything) {
    struct TCase {
        const char* Name;
        TUninstallResult Result;
        const char* Said;
    };
    const TCase cases[] = {
        {"another instance runs", TUninstallResult::OtherInstanceRunning,
         "inform: There are running instances of Velmoran Word Processor on your "
         "computer.\rPlease close them first."},
        {"the user says no", TUninstallResult::Declined,
         "confirm: Are you sure that you want to completely remove Velmoran Word Processor "
         "from your computer?"},
        {"no log", TUninstallResult::NoLog, "error: Cannot open install log file (\""},
    };
    for (const TCase& c : cases) {
        TInstalled p;
        // Declared after p and so destroyed before it, while the socket folder it was given still
        // exists.
        std::unique_ptr<test::TFakeInstance> other;
        TPrompts prompts;
        if (c.Result == TUninstallResult::OtherInstanceRunning)
            other =
                std::make_unique<test::TFakeInstance>(p.Sockets.Folder, "0000000000000001-1", true);
        if (c.Result == TUninstallResult::Declined) prompts.Yes = false;
        // For the NoLog case the missing file is the whole setup; the program is otherwise
        // installed as usual.
        if (c.Result != TUninstallResult::NoLog) p.Log({"File Copy: " + p.Program + "velmoran"});
        EXPECT_EQ(UninstallProgram(prompts.Get()), c.Result) << c.Name;
        ASSERT_FALSE(prompts.Said.empty()) << c.Name;
        // Only the start is compared, because the text about the log goes on with a path that
        // changes from run to run. Looking at the last message allows for a confirmation asked
        // earlier.
        EXPECT_EQ(prompts.Said.back().find(c.Said), 0u) << prompts.Said.back();
        EXPECT_TRUE(p.Exists(p.Program + "velmoran")) << c.Name;
        EXPECT_TRUE(p.Exists(p.Settings)) << c.Name;
        EXPECT_EQ(AssociatedExtensions(), std::vector<std::string>{".rtf"}) << c.Name;
    }
}

} // namespace
} // namespace vel
