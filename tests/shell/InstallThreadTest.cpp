// The install worker and its hand-over: questions wait for their answer, an ignored file is
// listed, and ending the worker while it asks stops it before the next file.

#include "shell/InstallThread.h"

#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

struct TInstallWorkerFixture {
    TInstallWorkerFixture() {
        for (const char* name : {"a", "b", "c"})
            test::Touch(Home.Root + "from/" + name, name);
        // "b" cannot be written: a folder stands in its place.
        fs::create_directories(Home.Root + "to/b");
        for (const char* name : {"a", "b", "c"})
            List.AddInstallCopy(Home.Root + "from/" + name, Home.Root + "to/");
    }
    void WaitForQuestion() {
        Status.WaitUntil([](TInstallState s) { return s == isQuestion; });
    }
    test::TScratchHome Home;
    TInstallCopyList List;
    TInstallStatus Status;
};

TEST(InstallThread, AQuestionWaitsForItsAnswerAndAnIgnoredFileIsListed) {
    TInstallWorkerFixture f;
    TInstallThread worker(f.List, f.Status);
    f.Status.Start();
    worker.Start();
    f.WaitForQuestion();
    const std::optional<std::string> question = f.Status.TakeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(*question, "Error writing file \"" + f.Home.Root + "to/b\".");
    EXPECT_EQ(f.Status.State(), isPaused); // while the box is open
    EXPECT_FALSE(f.Status.TakeQuestion());
    f.Status.Answer(TCopyFailureAnswer::Ignore);
    f.Status.WaitUntil([](TInstallState s) { return s == isFinished || s == isStopped; });
    worker.Wait();
    EXPECT_EQ(f.Status.State(), isFinished);
    EXPECT_EQ(f.Status.FilesCopied(), 3);
    EXPECT_EQ(f.Status.Skipped(), std::vector<std::string>{f.Home.Root + "to/b"});
    EXPECT_EQ(ReadWholeFile(f.Home.Root + "to/c"), "c");
}

TEST(InstallThread, EndingTheWorkerWhileItAsksStopsItBeforeTheNextFile) {
    TInstallWorkerFixture f;
    {
        TInstallThread worker(f.List, f.Status);
        f.Status.Start();
        worker.Start();
        f.WaitForQuestion();
    } // the dialog goes away unanswered
    EXPECT_EQ(f.Status.State(), isStopped);
    EXPECT_EQ(f.Status.FilesCopied(), 1);
    EXPECT_TRUE(fs::exists(f.Home.Root + "to/a"));
    EXPECT_FALSE(fs::exists(f.Home.Root + "to/c"));
}

TEST(InstallThread, APausedWorkerGoesOnWhenResumedAndStopsWhenAborted) {
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort);
        TInstallWorkerFixture f;
        fs::remove(f.Home.Root + "to/b");
        TInstallThread worker(f.List, f.Status);
        f.Status.Start();
        // Paused from the start: the worker copies its first file, then waits.
        ASSERT_TRUE(f.Status.PauseCopying());
        worker.Start();
        EXPECT_FALSE(f.Status.PauseCopying());
        if (abort)
            f.Status.Stop();
        else
            f.Status.ResumeCopying();
        f.Status.WaitUntil([](TInstallState s) { return s == isFinished || s == isStopped; });
        worker.Wait();
        EXPECT_EQ(f.Status.State(), abort ? isStopped : isFinished);
        EXPECT_EQ(f.Status.FilesCopied(), abort ? 1 : 3);
    }
}

} // namespace
} // namespace vel
