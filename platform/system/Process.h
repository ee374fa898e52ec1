#pragma once
// Starting outside programs: always with an argument vector, never through a shell, so no
// text of a path or setting can change what runs.

#include <string>
#include <vector>

namespace vel {

// Starts the program (a path, or a name looked up in PATH) with the arguments and, when
// given, the working folder; does not wait for it. False when it could not be started.
// With processId the caller gets the child's id and must wait for it.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder = {}, int* processId = nullptr);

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
