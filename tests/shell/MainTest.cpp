/*
 * Checks which files count as downloaded, what the exit work starts or deletes, and how the value
 * of the associate switch is read. The exit tests set global state such as PendingProgram and
 * DriveRemovalClose, call RunExitWork and look at what is left on disk. Programs are small scripts
 * that leave a marker file when they run, so a test first waits for its child processes to end and
 * then looks for the marker. Because the state is global, it has to be put back after each test.
 */
#include "shell/Main.h"

#include "core/CommandLine.h"
#include "core/PendingProgram.h"
#include "core/TempFiles.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

namespace vel {
namespace {

using namespace vel::test;

// Writes an executable shell script at path, making its folders first, and returns path so that
// calls can be nested. The marker's name is single-quoted in the script, so blanks in it do no
// harm.
std::string Script(const std::string& path, const std::string& marker) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileAtomic(path, "#!/bin/sh\necho ran > '" + marker + "'\n");
    chmod(path.c_str(), 0755);
    return path;
}

class ExitWorkTest : public ::testing::Test {
protected:
    // Resets what the tests leave in the globals. DriveGone and TerminatedBySignal are not covered
    // here; the test that sets them clears them itself.
    void TearDown() override {
        DriveRemovalClose = false;
        PendingProgram.clear();
        PendingParameters.clear();
    }
    TScratchHome Home;
};

TEST_F(ExitWorkTest, DownloadedFilesAreKnownByTheirOriginOrWhereTheyLie) {
    const std::string plain = Script(Home.Root + "bin/tool", Home.Root + "m");
    EXPECT_FALSE(IsDownloadedFile(plain));
    EXPECT_TRUE(IsDownloadedFile(Script(Home.Root + "home/Downloads/setup", Home.Root + "m")));
    EXPECT_TRUE(IsDownloadedFile(Script(GetTempFolder() + "VelTestSetup", Home.Root + "m")));
    std::filesystem::remove(GetTempFolder() + "VelTestSetup");

    // A link elsewhere counts as the downloaded file it points to.
    const std::string target = Script(Home.Root + "home/Downloads/other", Home.Root + "m");
    // The link lies in bin, where a plain file does not count as downloaded, so only following it
    // to its target can give the answer true.
    std::filesystem::create_symlink(target, Home.Root + "bin/link");
    EXPECT_TRUE(IsDownloadedFile(Home.Root + "bin/link"));

    const std::string url = "https://example.org/setup";
    const std::string marked = Script(Home.Root + "bin/marked", Home.Root + "m");
    // The marked file also lies in bin, so the attribute alone decides. Where it cannot be stored
    // the rest is skipped, after the checks by location have run.
    if (setxattr(marked.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    EXPECT_TRUE(IsDownloadedFile(marked));
}

TEST_F(ExitWorkTest, ADownloadedProgramIsNeverRunAtExit) {
    const std::string marker = Home.Root + "ran";
    PendingProgram = Script(Home.Root + "home/Downloads/setup", marker);
    testing::internal::CaptureStderr();
    RunExitWork();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not started, it was downloaded"), std::string::npos) << said;
    EXPECT_TRUE(PendingProgram.empty());
    // Nothing was started: once every child of this process has ended, the marker the
    // program would write is still missing.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ExitWorkTest, AnInstalledProgramRunsAtExitUnlessTheDriveIsGoing) {
    const std::string marker = Home.Root + "ran";
    const std::string program = Script(Home.Root + "bin/setup", marker);
    DriveRemovalClose = true;
    PendingProgram = program;
    RunExitWork();
    // With no child left waitpid returns -1 at once, so the loop also ends when nothing was
    // started.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "not started while the drive goes";

    DriveRemovalClose = false;
    PendingProgram = program;
    RunExitWork();
    // The program is this process's child: once it has ended, its marker is there.
    int status = 0;
    while (waitpid(-1, &status, 0) > 0) {
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(ExitWorkTest, TemporaryFilesGoUnlessTheDriveIsGoneOrASignalLeftSafeCopiesInThem) {
    struct Case {
        // Each row gives the two globals and whether the safe copy should be deleted. Only the row
        // with both false expects deletion; either one alone keeps the file.
        bool driveGone, signal, deleted;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        const std::string safeCopy = MakeTempFileNameOfKind(1);
        ASSERT_FALSE(safeCopy.empty());
        WriteFileAtomic(safeCopy, "safe copy");
        DriveGone = c.driveGone;
        TerminatedBySignal = c.signal;
        RunExitWork();
        EXPECT_EQ(std::filesystem::exists(safeCopy), !c.deleted) << c.driveGone << c.signal;
    }
    DriveGone = TerminatedBySignal = false;
}

TEST(StartupTest, AssociateValueIsTheTypedListNotAPath) {
    ParseCommandLine({"-assoc", "rtf_doc"});
    EXPECT_EQ(AssociateSwitchValue(), "rtf_doc");
    ParseCommandLine({"--Associate", "docx"});
    EXPECT_EQ(AssociateSwitchValue(), "docx");
    ParseCommandLine({"-assoc"});
    EXPECT_EQ(AssociateSwitchValue(), "");
    // A word that starts with a dash is the next switch, so the value stays empty.
    ParseCommandLine({"-assoc", "-sd"});
    EXPECT_EQ(AssociateSwitchValue(), "");
    // The parsed command line is global; this leaves none behind for later tests.
    ParseCommandLine({});
}

} // namespace
} // namespace vel
