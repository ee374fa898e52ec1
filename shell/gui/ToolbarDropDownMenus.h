#pragma once
// The content of the toolbar buttons' drop-downs: menus filled at the moment they open (from
// the menu resources, the underline kinds, the list galleries) and the colour picker of
// Highlight, Font color, Underline color and Cell shading.

#include "shell/ToolbarDropDowns.h"

#include <QPixmap>

#include <cstdint>
#include <vector>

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

// The Insert Table drop-down starts with a grid of cells: the pointer moving over it picks
// rows x columns from its top-left cell, and a click inserts that table at the caret. The
// widget is named "tableSizeGrid"; its cells are squares of kTableGridCell pixels, starting
// kTableGridMargin from its corner.
inline constexpr int32_t kTableGridColumns = 10, kTableGridRows = 8, kTableGridCell = 18,
                         kTableGridMargin = 4;

// The quick tables' previews, kept between openings: the files the menu showed last, with
// their times, and a picture for each (null for a file that gave none: unreadable, asking a
// password, or larger than the preview limit). Builds counts how often they were made.
inline constexpr int32_t kQuickTablePreviewWidth = 250, kQuickTablePreviewHeight = 100;
inline constexpr int64_t kQuickTablePreviewMaxBytes = 4 << 20;
struct TQuickTablePreviews {
    std::vector<TQuickTableFile> Files;
    std::vector<QPixmap> Images;
    int32_t Builds = 0;
};
TQuickTablePreviews& QuickTablePreviews();

} // namespace vel
