#include "shell/WaitingCommands.h"

namespace vel {

namespace {

// In id order. Each row says what its commands wait for and which work brings it; ids that
// no menu, hot key, toolbar button or command name reaches are not listed (they are unknown).
constexpr TWaitingCommands Waiting[] = {
    {818, 818, "the AutoCorrect entries of the misspelling menu, which come with AutoCorrect"},
};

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
