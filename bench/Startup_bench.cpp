// Start-up of the real program: from the moment the process is started until its main
// window is on the screen, on Qt's offscreen platform. The program is told through
// VELMORAN_EXIT_WHEN_SHOWN=1 to write "shown" when its window is exposed and to close; the
// time runs from before the process is spawned until that line arrives. The goal is 300 ms.
// The floor is the same program answering --version: a process start with the program's
// libraries loaded, and no window system.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalMs = 300;

// A home of its own for the program's settings and runtime files, made once per run and
// removed at its end.
struct TScratchHome {
    TScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velbenchXXXXXX").string();
        Root = mkdtemp(pattern.data());
        for (const char* sub : {"/config", "/data", "/run"})
            mkdir((Root + sub).c_str(), 0700);
    }
    ~TScratchHome() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    std::string Root;
};

const std::string& ScratchHome() {
    static const TScratchHome home;
    return home.Root;
}

std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                                 "QT_QPA_PLATFORM=", "VELMORAN_EXIT_WHEN_SHOWN="})
            if (entry.rfind(name, 0) == 0) entry.clear();
        if (!entry.empty()) env.push_back(entry);
    }
    const std::string& home = ScratchHome();
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("VELMORAN_EXIT_WHEN_SHOWN=1");
    return env;
}

// Spawns the program with the argument and its output on a pipe; milliseconds until the
// line `until` arrives (until the process ends when it is empty); -1 on failure.
double TimeProgram(const std::string& argument, const std::string& until) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env = Environment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VELMORAN_PROGRAM;
    std::vector<char*> argv = {program.data()};
    std::string arg = argument;
    if (!arg.empty()) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    double ms = -1;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        if (!until.empty() && text.find(until) != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (until.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    return ms;
}

void BM_StartupToMainWindowShown(benchmark::State& state) {
    double shown = 0, floor = 0;
    int runs = 0;
    for (auto _ : state) {
        const double s = TimeProgram("", "shown\n");
        const double f = TimeProgram("--version", "");
        if (s < 0 || f < 0) {
            state.SkipWithError("the program could not be started or showed no window");
            return;
        }
        shown += s;
        floor += f;
        ++runs;
        state.SetIterationTime(s / 1000);
    }
    shown /= runs;
    floor /= runs;
    state.counters["shown_ms"] = shown;
    state.counters["floor_version_ms"] = floor;
    state.counters["goal_at_most_ms"] = kGoalMs;
    state.SetLabel(std::string("goal ") + (shown <= kGoalMs ? "met" : "MISSED"));
}
BENCHMARK(BM_StartupToMainWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
