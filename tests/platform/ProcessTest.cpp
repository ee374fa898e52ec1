// Outside programs as the program starts them: a program run to its end gives back its
// status and output; one past its time or cancelled is killed with what it started and
// reaped; and none inherits a descriptor of ours but the ones it is given.

#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// A descriptor of ours that a child would inherit if nothing closed it: not close-on-exec,
// at a number nothing else uses.
class TInheritable {
public:
    TInheritable() {
        const int fd = open("/dev/null", O_RDONLY);
        dup2(fd, Number);
        close(fd);
    }
    ~TInheritable() { close(Number); }
    static constexpr int Number = 57;
};

// Dead: gone, or a zombie waiting for init.
bool ProcessIsDead(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    return !stat || close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

pid_t ReadPid(const std::string& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velprocXXXXXX").string();
        Root = std::string(mkdtemp(pattern.data())) + "/";
    }
    void TearDown() override { fs::remove_all(Root); }
    std::string Root;
};

TEST_F(Process, AProgramRunToItsEndGivesItsStatusAndOutputAndInheritsNothing) {
    TInheritable ours;
    const std::string probe = "echo out; echo err >&2; [ -e /proc/$$/fd/" +
                              std::to_string(TInheritable::Number) + " ] && echo inherited; exit 3";
    const TProgramRun run = RunProgramToEnd("/bin/sh", {"-c", probe});
    EXPECT_EQ(run.End, TProgramRun::Exited);
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Output, "out\nerr\n");

    TProgramLimits limited;
    limited.OutputLimit = 4;
    EXPECT_EQ(RunProgramToEnd("/bin/sh", {"-c", "echo 123456789"}, limited).Output, "1234");

    // A program started and left to run inherits nothing either.
    int pid = 0;
    ASSERT_TRUE(StartProgram("/bin/sh", {"-c", "{ " + probe + "; } > '" + Root + "started.txt'"},
                             {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream started(Root + "started.txt");
    std::string line;
    std::getline(started, line);
    EXPECT_EQ(line, "out");
    EXPECT_FALSE(std::getline(started, line)) << line;
}

TEST_F(Process, AProgramPastItsTimeOrCancelledIsKilledWithWhatItStarted) {
    // The shell records its id and its child's, then waits for the child for ever.
    const std::string script = "sleep 600 & echo $! > '" + Root + "child'; echo $$ > '" + Root +
                               "shell.new'; mv '" + Root + "shell.new' '" + Root + "shell'; wait";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "past its time");
        fs::remove(Root + "shell");
        TProgramLimits limits;
        std::atomic<bool> stop = false;
        if (cancel)
            limits.Cancelled = [&] { return stop.load(); };
        else
            limits.TimeLimitMs = 1000;
        // Cancelled once it has started (the shell's id is there).
        std::thread user([&] {
            while (cancel && !fs::exists(Root + "shell"))
                std::this_thread::yield();
            stop = true;
        });
        const TProgramRun run = RunProgramToEnd("/bin/sh", {"-c", script}, limits);
        user.join();
        EXPECT_EQ(run.End, cancel ? TProgramRun::Cancelled : TProgramRun::TimedOut);
        const pid_t shell = ReadPid(Root + "shell"), child = ReadPid(Root + "child");
        ASSERT_GT(shell, 0);
        EXPECT_TRUE(kill(shell, 0) != 0 && errno == ESRCH) << "the program is reaped";
        ASSERT_GT(child, 0);
        for (int i = 0; i < 1000 && !ProcessIsDead(child); ++i)
            std::this_thread::yield();
        EXPECT_TRUE(ProcessIsDead(child)) << "what it started is killed too";
    }
}

} // namespace
} // namespace vel
