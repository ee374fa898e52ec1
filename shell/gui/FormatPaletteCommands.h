#pragma once
// The Format Palette's page on the Control Board and its commands: 15800 add, 15810 the
// edit menu, 15811-15814 edit, 15820 delete, 15825 restore, 15830 load onto the Format
// Brush, 15835 apply, and 706, the mode in which a click in the document adds the clicked
// character format. Also the palette's hot keys, its enabling facts and its saving at exit.

#include <functional>

namespace vel {

class TCommandManager;

// The page's factory (again for each main window).
void InstallFormatPalettePage(const std::function<void()>& focusDocument);
// The commands, hot keys, enabling facts and exit slots (once per program).
void RegisterFormatPaletteCommands(TCommandManager& manager);

// Turns the Format Brush on when it is off and loads the item onto it.
void LoadFormatBrushFromPalette(int32_t item);
// Applies the item to the active document's selection (the page's ApplyItem, also without
// a page).
void ApplyFormatPaletteItemToSelection(int32_t item);

} // namespace vel
