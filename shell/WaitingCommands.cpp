#include "shell/WaitingCommands.h"

namespace vel {

namespace {

// In id order. Each row says what its commands wait for and which work brings it; ids that
// no menu, hot key, toolbar button or command name reaches are not listed (they are unknown).
constexpr TWaitingCommands Waiting[] = {
    {620, 620, "the quick personalization wizard, which comes with its own work"},
    {660, 660, "the installing of a portable copy, which comes with its own work"},
    {863, 864, "the Vozez Adid list, which comes with the remaining word tools"},
    {90400, 90403, "side-by-side view, which comes with the view and window commands"},
    {90405, 90407, "side-by-side view, which comes with the view and window commands"},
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
