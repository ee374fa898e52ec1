#pragma once
// The program-settings commands that open dialogs of their own: "About Velmoran" (101220),
// "Sound settings" (641), "Hot keys" (642), "Factory settings" (647), and the writing target that a click on the status bar's section opens.

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

inline constexpr int32_t cmAbout = 101220;
inline constexpr int32_t cmFactorySettings = 647;

void RegisterSettingsDialogCommands(TCommandManager& manager);

// The status bar's writing-target section was clicked: a reached target is cleared, then
// the dialog opens for the active document.
void WritingTargetSectionClicked(TDoc* doc);

} // namespace vel
