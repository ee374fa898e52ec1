// The file associations dialog's decisions in a scratch desktop home, checked with the
// desktop's own xdg-mime where it is installed.

#include "dialogs/Associate.h"

#include "core/Associations.h"
#include "core/PortableMode.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"
#include "ui/MessageBox.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Gives each test a desktop of its own: a scratch home, its own XDG_DATA_DIRS and an existing
// default application for .doc, so that the dialog code and xdg-mime look at the same files. SetUp
// changes process-wide state (environment, program file, message box service,
// RefreshDesktopDatabases), and TearDown has to undo it for the tests that run later in the same
// process.
class AssociateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied into a string before setenv, which may invalidate the pointer getenv
        // returned. An unset variable is kept as "", which TearDown takes to mean that it should
        // be unset again.
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        savedDataDirs = dirs ? dirs : "";
        setenv("XDG_DATA_DIRS", (home.Root + "usr/share").c_str(), 1);
        // A globs2 line is weight:type:pattern. This one makes *.doc an application/msword file,
        // the type the tests ask xdg-mime about.
        test::Touch(home.Root + "usr/share/mime/globs2", "50:application/msword:*.doc\n");
        // The earlier default application of ".doc" files.
        test::Touch(DataHomeFolder() + "applications/writer.desktop",
                    "[Desktop Entry]\nType=Application\nName=Writer\nExec=/bin/cat %F\n");
        test::Touch(MimeAppsListFile(), "[Default Applications]\napplication/msword=writer.desktop;\n");
        RefreshDesktopDatabases = false;
        // xdg-mime names only applications whose program exists.
        test::Touch(home.Root + "opt/velmoran", "#!/bin/sh\n");
        // The owner's execute permission is what makes the script count as an existing program.
        fs::permissions(home.Root + "opt/velmoran", fs::perms::owner_all);
        SetProgramFile(home.Root + "opt/velmoran");
        SetMessageBoxService(&boxes);
    }
    void TearDown() override {
        // The service holds a pointer to the member boxes, so it is cleared before the fixture is
        // destroyed.
        SetMessageBoxService(nullptr);
        // This runs while the scratch home and the test's XDG_DATA_DIRS are still in place;
        // members are destroyed only after TearDown.
        RemoveFileAssociations();
        if (savedDataDirs.empty())
            unsetenv("XDG_DATA_DIRS");
        else
            setenv("XDG_DATA_DIRS", savedDataDirs.c_str(), 1);
        RefreshDesktopDatabases = true;
        SetProgramFile(ExecutableFile());
    }
    // What the desktop's own tool says is the type's default application ("" when it is not
    // installed).
    static std::string XdgDefault(const std::string& type) {
        if (system("command -v xdg-mime >/dev/null 2>&1") != 0) return "";
        // Without the desktop session variables xdg-mime uses its generic lookup in the
        // association files and does not hand the question to the tools of the desktop that runs
        // the tests.
        const std::string command =
            "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
            "-u GNOME_DESKTOP_SESSION_ID xdg-mime query default " + type + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            // A line longer than 255 characters arrives in pieces, which are joined in out. The
            // newline that ends the answer is cut below, so the result compares equal to
            // "writer.desktop".
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    test::TScratchHome home;
    std::string savedDataDirs;
    TRecordingMessageBox boxes;
};

TEST_F(AssociateTest, AssociateThenDissociateEndToEnd) {
    // The dialog's own results are checked on every machine; only the cross-checks with xdg-mime
    // depend on its being installed.
    const bool haveXdgMime = system("command -v xdg-mime >/dev/null 2>&1") == 0;
    if (haveXdgMime) EXPECT_EQ(XdgDefault("application/msword"), "writer.desktop");
    boxes.Answers = {mrYes};
    // The extension is typed in capitals, while the message and the list below show it as "doc".
    ASSERT_TRUE(AssociateTypedExtension("DOC"));
    EXPECT_EQ(boxes.Asked.back().Text, "File association complete. Velmoran is now the default "
                                       "application for files with \"doc\" extension.");
    EXPECT_EQ(AssociatedRows(), std::vector<std::string>{"doc"});
    // An extension that is already associated is no longer offered, so "doc" is missing here
    // although "docx" and "dot" are present.
    EXPECT_EQ(OfferedExtensions(AssociatedRows()),
              (std::vector<std::string>{"vdpr", "cod", "docx", "dot", "ini", "rtf", "txt", "wri"}));
    if (haveXdgMime) EXPECT_EQ(XdgDefault("application/msword"), "velmoran.desktop");

    boxes.Answers = {mrYes};
    ASSERT_TRUE(DissociateListedExtension("doc"));
    EXPECT_EQ(boxes.Asked.back().Text,
              "Operation complete. Velmoran is no longer associated with \"doc\" files.");
    EXPECT_TRUE(AssociatedRows().empty());
    // Dissociating must bring back the earlier default, not just remove Velmoran's entry.
    if (haveXdgMime) EXPECT_EQ(XdgDefault("application/msword"), "writer.desktop");
}

// The first four rows have no answers because they must be refused before any question is asked.
// In the last row the user says no, and the question itself stays the last message because a
// refusal adds no further one.
TEST_F(AssociateTest, NothingIsWrittenForABadOrRefusedExtension) {
    struct TCase {
        const char* Typed;
        std::vector<uint16_t> Answers;
        const char* Said; // the last message
    };
    const TCase cases[] = {
        {"", {}, "Please specify file extension."},
        {"  ", {}, "Please specify file extension."},
        {"d/oc", {}, "\"d/oc\" is not a valid file extension."},
        {"../x", {}, "\"../x\" is not a valid file extension."},
        {"doc", {mrNo}, "Are you sure that you want Velmoran to be the default application for "
                        "files with the \"doc\" extension?"},
    };
    for (const TCase& c : cases) {
        boxes.Asked.clear();
        boxes.Answers.assign(c.Answers.begin(), c.Answers.end());
        EXPECT_FALSE(AssociateTypedExtension(c.Typed)) << c.Typed;
        // This has to be an ASSERT, since back() on an empty list is undefined.
        ASSERT_FALSE(boxes.Asked.empty());
        EXPECT_EQ(boxes.Asked.back().Text, c.Said);
        EXPECT_FALSE(fs::exists(DesktopEntryFile())) << c.Typed;
    }
}

TEST_F(AssociateTest, AFileThatCannotBeWrittenIsNamed) {
    // A file where the folder of desktop entries belongs.
    const std::string applications = DataHomeFolder() + "applications";
    // SetUp has already made this folder for writer.desktop, so it is removed first. With a plain
    // file under its name no entry can be created below it, whatever the user's permissions.
    fs::remove_all(applications);
    test::Touch(applications, "not a folder");
    boxes.Answers = {mrYes};
    EXPECT_FALSE(AssociateTypedExtension("doc"));
    EXPECT_EQ(boxes.Asked.back().Text, "Cannot write file \"" + DesktopEntryFile() + "\".");
}

} // namespace
} // namespace vel
