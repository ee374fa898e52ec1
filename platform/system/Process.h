#pragma once
// Starting outside programs: always with an argument vector, never through a shell, so no
// text of a path or setting can change what runs. A program started here inherits standard
// input, output and errors (or the pipe it writes to) and no other descriptor of ours.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

// Starts the program (a path, or a name looked up in PATH) with the arguments and, when
// given, the working folder; does not wait for it. False when it could not be started.
// With processId the caller gets the child's id and must wait for it.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder = {}, int* processId = nullptr);

// How a program run to its end through RunProgramToEnd may run.
struct TProgramLimits {
    int64_t TimeLimitMs = 0;              // 0: no limit
    std::function<bool()> Cancelled;      // asked every 50 ms at most; true ends the program
    bool MergeErrors = true;              // its errors go into Output too (else to ours)
    size_t OutputLimit = size_t{1} << 20; // bytes kept of what it writes
};

struct TProgramRun {
    enum TEnd : uint8_t { NotStarted, Exited, Signalled, TimedOut, Cancelled } End = NotStarted;
    int32_t ExitCode = -1; // when it Exited
    std::string Output;    // what it wrote, up to the limit
};

// Runs the program (a path, or a name looked up in PATH) in a process group of its own with
// standard input from /dev/null, collecting what it writes, until it ends, its time is up or
// the caller cancels. A program past its time or cancelled is killed with its whole group
// and reaped before this returns; one that ended is reaped too, so no process is left behind.
TProgramRun RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                            const TProgramLimits& limits = {});

// Starts a program the user waits to see something from (the desktop's opener, the mail
// program), which tells of a failure only by its exit status ("no method available" goes to
// a standard error nobody reads). A thread of its own waits for the program, however long
// it runs (an opener may run the browser in the foreground); when it ends with a status
// other than 0, `failure` is kept for TakeProgramFailures. False when the program could not
// be started at all (nothing is kept then: the caller says so at once).
bool StartWatchedProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& failure);
// The failures of watched programs that have ended since the last call, oldest first.
std::vector<std::string> TakeProgramFailures();
// Waits until every watched program started so far has ended.
void WaitForWatchedPrograms();

// True when the process runs with the rights of the superuser.
bool IsProcessElevated();

} // namespace vel
