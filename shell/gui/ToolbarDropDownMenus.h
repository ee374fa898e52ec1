#pragma once
// The content of the toolbar buttons' drop-downs: menus filled at the moment they open (from
// the menu resources, the underline kinds, the list galleries) and the colour picker of
// Highlight, Font color, Underline color and Cell shading.

#include <cstdint>

class QMenu;
class QWidget;

namespace vel {

class TColorPalForm;

// Empties the menu and fills it for the command; a menu with nothing to offer gets one
// disabled "(Empty)" ("(No history)" for the recent inserted files).
void FillToolbarDropDown(QMenu& menu, int32_t command);

// Shows the colour picker of a colour command under `button` (above it when it does not fit
// below; kept on the screen). A choice is applied only while the document active at the
// opening is still the active one. Returns at once; the picker closes itself.
void OpenColorDropDown(QWidget& button, int32_t command);
// The picker, nullptr before its first use (tests).
TColorPalForm* ColorDropDownForm();

} // namespace vel
