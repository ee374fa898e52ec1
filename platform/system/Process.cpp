/*
 * Starts outside programs in three ways: left to the caller, run to the end with their output
 * collected, or watched by a thread. StartWatchedProgram builds on StartProgram and hands the
 * waiting to a detached thread, which records failures in a shared, locked state;
 * TakeProgramFailures empties that state and WaitForWatchedPrograms waits on it. RunProgramToEnd
 * forks by itself, sets up pipe and process group in the child, then loops over output, exit,
 * cancellation and deadline.
 */
#include "platform/system/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vel {

namespace {

// The pointers lead into the caller's strings, which must stay alive and unchanged until the
// program is started. The program itself is argument 0 and a null ends the list, as exec requires.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child between fork and exec: only calls that are safe there.
void CloseDescriptorsAbove2() {
    // Where close_range fails, the numbers are closed one by one. An unknown limit (-1) or a huge
    // one is replaced by 65536, which bounds the loop.
    if (close_range(3, ~0U, 0) == 0) return;
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (last > 0 && last < 65536 ? last : 65536); ++fd)
        close(fd);
}

} // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder, int* processId) {
    if (program.empty()) return false;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Later steps run only while ok holds, with no early return, so the actions are destroyed
    // whichever step fails.
    bool ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    ok = ok && (workingFolder.empty() ||
                posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, not -1 with errno, hence the comparison with
    // 0.
    ok = ok && posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok && processId) *processId = pid;
    return ok;
}

TProgramRun RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                            const TProgramLimits& limits) {
    TProgramRun run;
    if (program.empty()) return run;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    int ends[2];
    // Close-on-exec keeps both ends out of programs that other threads start meanwhile. The copies
    // dup2 makes in the child lose the flag, so they survive its exec.
    if (pipe2(ends, O_CLOEXEC) != 0) return run;
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (input >= 0) dup2(input, 0);
        dup2(ends[1], 1);
        if (limits.MergeErrors) dup2(ends[1], 2);
        CloseDescriptorsAbove2();
        execvp(program.c_str(), argv.data());
        // Reached only when execvp failed: the caller then sees Exited with code 127, not
        // NotStarted. _exit skips the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    if (input >= 0) close(input);
    // The parent has to give up its writing end, or the pipe would never report the end of the
    // output.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return run;
    }
    setpgid(pid, pid); // as the child does: whichever runs first, the group exists
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.TimeLimitMs);
    bool open = true, ended = false;
    int status = 0;
    char buffer[4096];
    for (;;) {
        bool read = false;
        if (open) {
            pollfd wait{ends[0], POLLIN, 0};
            // While the program runs, poll waits up to 50 ms, which paces the checks below; once
            // it has ended, only what is already in the pipe is fetched.
            if (poll(&wait, 1, ended ? 0 : 50) > 0) {
                const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
                // Bytes past the limit are still read and dropped, so the program does not block
                // on a full pipe. With a limit of 5000, two reads of 4096 keep 4096 and then 904
                // bytes.
                if (n > 0 && run.Output.size() < limits.OutputLimit)
                    run.Output.append(buffer, std::min(static_cast<size_t>(n),
                                                       limits.OutputLimit - run.Output.size()));
                read = n > 0;
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) open = false;
            }
        } else if (!ended) {
            // With the output closed there is nothing to poll, so this sleep keeps the loop from
            // spinning until the program ends.
            usleep(10000);
        }
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        const bool cancelled = limits.Cancelled && limits.Cancelled();
        const bool late = limits.TimeLimitMs > 0 && Clock::now() >= deadline;
        // An ended program is done once nothing more waits to be read, even where something
        // it started still holds its output open.
        if (ended && (!read || cancelled || late)) break;
        if (!ended && (cancelled || late)) {
            // The negative id reaches the whole group; the second call covers the program itself
            // should the group not exist.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            close(ends[0]);
            // Cancelling wins when the time is up in the same round.
            run.End = cancelled ? TProgramRun::Cancelled : TProgramRun::TimedOut;
            return run;
        }
    }
    close(ends[0]);
    if (WIFEXITED(status)) {
        run.End = TProgramRun::Exited;
        run.ExitCode = WEXITSTATUS(status);
    } else {
        run.End = TProgramRun::Signalled;
    }
    return run;
}

namespace {

// Shared with the watching threads, which may outlive main(): never destroyed.
struct TWatchedPrograms {
    std::mutex Lock;
    std::condition_variable Ended;
    int32_t Running = 0;
    std::vector<std::string> Failures;
};

TWatchedPrograms& Watched() {
    static auto* watched = new TWatchedPrograms;
    return *watched;
}

} // namespace

bool StartWatchedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& failure) {
    int pid = 0;
    TWatchedPrograms& watched = Watched();
    {
        // Start and count share one lock, so a waiter cannot see Running at 0 between the two.
        std::lock_guard guard(watched.Lock);
        if (!StartProgram(program, arguments, {}, &pid)) return false;
        ++watched.Running;
    }
    // The thread owns copies of pid and failure, since the caller's string may be gone before the
    // program ends.
    std::thread([pid, failure, &watched] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard guard(watched.Lock);
        // A program ended by a signal was closed by someone: no failure of its own.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) watched.Failures.push_back(failure);
        --watched.Running;
        watched.Ended.notify_all();
    }).detach();
    return true;
}

std::vector<std::string> TakeProgramFailures() {
    TWatchedPrograms& watched = Watched();
    std::lock_guard guard(watched.Lock);
    std::vector<std::string> out;
    // The swap leaves the shared list empty, so a failure is handed out once.
    out.swap(watched.Failures);
    return out;
}

void WaitForWatchedPrograms() {
    TWatchedPrograms& watched = Watched();
    std::unique_lock guard(watched.Lock);
    // Programs started by other threads during the wait count too: it ends only when Running is 0.
    watched.Ended.wait(guard, [&] { return watched.Running == 0; });
}

bool IsProcessElevated() {
    return geteuid() == 0;
}

} // namespace vel
