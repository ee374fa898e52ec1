#include "platform/system/Process.h"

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

bool IsProcessElevated() {
    return geteuid() == 0;
}

} // namespace vel
