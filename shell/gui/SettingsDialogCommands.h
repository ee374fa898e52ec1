#pragma once
// The program-settings commands that open dialogs of their own: "About Velmoran" (101220),
// "Sound settings" (641), "Hot keys" (642), "Factory settings" (647), the Spotlight (8120 to
// 8122), and the writing target that a click on the status bar's section opens.

#include "dialogs/gui/SpotlightForm.h"

#include <cstdint>

namespace vel {

class TCommandManager;
class TDoc;

inline constexpr int32_t cmAbout = 101220;
inline constexpr int32_t cmFactorySettings = 647;
inline constexpr int32_t cmSpotlight = 8120, cmSpotlightSettings = 8121, cmCloseSpotlight = 8122;

void RegisterSettingsDialogCommands(TCommandManager& manager);

// What paints the Spotlight dialog's sample document for given settings: the document
// painter, given the settings as arguments (docwindow/gui/SpotlightPreview.h).
TSpotlightPreviewPainter& SpotlightPreviewPainter();

// The status bar's writing-target section was clicked: a reached target is cleared, then
// the dialog opens for the active document.
void WritingTargetSectionClicked(TDoc* doc);

} // namespace vel
