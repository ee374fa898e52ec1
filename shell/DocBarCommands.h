#pragma once
// The document bar's commands: showing it, its position, file extensions and sorted buttons.

#include <cstdint>
#include <functional>

namespace vel {

class TCommandManager;

constexpr int32_t cmDocBar = 6100;
constexpr int32_t cmDocBarEmbedded = 6120; // 6121 top, 6122 bottom, 6123 left, 6124 right
constexpr int32_t cmDocBarRight = 6124;
constexpr int32_t cmDocBarFileExts = 6131;
constexpr int32_t cmDocBarSortButtons = 6132;

// The Document Bar's place is inside the toolbars (6120), where it shows when it is on.
bool DocBarEmbedded();

// Applies one of the commands to the options; false for another id.
bool ApplyDocBarCommand(int32_t id);

// `changed` runs after each command (the main window places and rebuilds the bar).
void RegisterDocBarCommands(TCommandManager& manager, std::function<void()> changed);

} // namespace vel
