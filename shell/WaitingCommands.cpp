#include "shell/WaitingCommands.h"

#include <array>

namespace vel {

namespace {

// In id order. Each row says what its commands wait for and which work brings it; ids that
// no menu, hot key, toolbar button or command name reaches are not listed (they are unknown).
// Every command of this version has its handler now, so no row is left.
constexpr std::array<TWaitingCommands, 0> Waiting{};

} // namespace

std::span<const TWaitingCommands> WaitingCommandTable() {
    return Waiting;
}

const char* WaitingCommandNeeds(int32_t id) {
    for (const TWaitingCommands& row : Waiting)
        if (id >= row.First && id <= row.Last) return row.Needs;
    return nullptr;
}

bool IsWaitingCommand(int32_t id) {
    return WaitingCommandNeeds(id) != nullptr;
}

} // namespace vel
