#pragma once
// The Options dialog as commands: 640 "Change settings" opens it on the page shown when it
// last closed, 831 "&More Options..." on the Spellcheck page. A confirmed "Load from File..."
// closes the program, which then starts again with the chosen settings file; when closing is
// refused, the restart is forgotten so that no later exit loads that file.

#include <cstdint>

class QWidget;

namespace vel {

class TCommandManager;

inline constexpr int32_t ChangeSettingsCommand = 640;
inline constexpr int32_t MoreOptionsCommand = 831;
// 650 "File associations": the associations dialog; refused on a removable drive.
inline constexpr int32_t FileAssociationsCommand = 650;

// Registers the three (831 after the spelling dialogs, whose handler it takes over) and lets the
// dialog repaint, toggle full-screen mode and accept drops on the main window.
void RegisterOptionsCommands(TCommandManager& manager, QWidget& mainWindow);

} // namespace vel
