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

// True when the process runs with the rights of the superuser.
bool IsProcessElevated();

} // namespace vel
