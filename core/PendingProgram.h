#pragma once
// A program to start when this one ends (set by the update and installation code), with its
// arguments; run by RunPendingProgram without a shell. (IsProcessElevated:
// platform/system/Process.h.)

#include <string>
#include <vector>

namespace vel {

extern std::string PendingProgram;
extern std::vector<std::string> PendingParameters;
// Starts PendingProgram when set; false when it was set and could not be started.
bool RunPendingProgram();

} // namespace vel
