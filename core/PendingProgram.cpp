/*
 * Starts the program named in the globals, and counts an empty name as success.
 */
#include "core/PendingProgram.h"

#include "platform/system/Process.h"

namespace vel {

std::string PendingProgram;
std::vector<std::string> PendingParameters;

bool RunPendingProgram() {
    if (PendingProgram.empty()) return true;
    return StartProgram(PendingProgram, PendingParameters);
}

} // namespace vel
