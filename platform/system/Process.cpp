#include "platform/system/Process.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vel {

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder, int* processId) {
    if (program.empty()) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = workingFolder.empty() ||
              posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
    pid_t pid = 0;
    ok = ok && posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok && processId) *processId = pid;
    return ok;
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
        std::lock_guard guard(watched.Lock);
        if (!StartProgram(program, arguments, {}, &pid)) return false;
        ++watched.Running;
    }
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
    out.swap(watched.Failures);
    return out;
}

void WaitForWatchedPrograms() {
    TWatchedPrograms& watched = Watched();
    std::unique_lock guard(watched.Lock);
    watched.Ended.wait(guard, [&] { return watched.Running == 0; });
}

bool IsProcessElevated() {
    return geteuid() == 0;
}

} // namespace vel
