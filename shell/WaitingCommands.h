#pragma once
// The commands of this version that wait for work not done yet: a bar, a panel, a dialog or
// an engine operation they need. Each is listed once, with what it waits for; the command
// manager refuses them with reason 104 ("it is not part of this version of Velmoran yet"),
// so that a greyed item tells the truth, and a command that gets its handler leaves the
// table in the same change. An id that no handler serves and the table does not list names
// nothing: the manager refuses it as unknown (urUnknownCommand), with no waiting reason.

#include <cstdint>
#include <span>

namespace vel {

// The refusal of an id that names no command: outside the reason texts, so that no reason
// and no command name is shown for it.
inline constexpr uint8_t urUnknownCommand = 255;

struct TWaitingCommands {
    int32_t First, Last; // inclusive
    const char* Needs;   // what the commands wait for
};

std::span<const TWaitingCommands> WaitingCommandTable();
bool IsWaitingCommand(int32_t id);
// What the command waits for, or nullptr when it does not wait.
const char* WaitingCommandNeeds(int32_t id);

} // namespace vel
