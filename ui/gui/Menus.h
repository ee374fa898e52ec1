#pragma once
// Menus from the program's "_MENU" resources (ui/MenuResource.h) as Qt menus, and the menu
// helpers: finding an item by its command, copying items, the merged context menu, and the
// keyboard state. An item's command id is its Tag, kept as the QAction's data; the command
// manager runs and updates items by it.

#include "ui/MenuResource.h"

#include <QRect>

#include <cstdint>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vel {

int32_t MenuItemTag(const QAction* item); // 0 for none
void SetMenuItemTag(QAction* item, int32_t tag);

// Appends the entries of the named resource to a QMenu or a QMenuBar, which owns the items.
void LoadMenuFromResource(QWidget& menu, std::string_view name);
// Loads the named resource and makes its top-level items, in order, the item's children.
void LoadSubMenuFromResource(QAction& item, std::string_view name);
void AppendMenuEntries(QWidget& menu, const std::vector<TMenuEntry>& entries);

// Depth first: an item's children from the last to the first, each child's sub-menu before
// the child itself; the first item whose Tag is the command, or nullptr.
QAction* FindMenuItemByCommand(QWidget& menu, int32_t command);

// Appends to the menu a copy of the item (caption, states, tag, icon) that runs the item's
// own handlers when chosen, with copies of all its children.
void CopyMenuItem(QWidget& dest, QAction& source);
void CopyMenuItems(QWidget& dest, QWidget& source);

// Merges the sections into the shared context menu and shows it at (x, y), away from the
// rectangle not to cover (the caret line; an empty rectangle for none). A null section is a
// separator line; trailing null sections are dropped; each section's aboutToShow runs before
// its items are copied. The menu stays until the next call, which frees it.
QMenu* ShowMergedPopupMenu(int32_t x, int32_t y, const std::vector<QMenu*>& sections,
                           const QRect& exclude = {});
QMenu* MergedPopupMenu(); // the last merged menu, or nullptr

// True while the virtual key is held down (as far as this program saw it go down).
bool IsKeyDown(uint8_t virtualKey);
// The shift state now: Shift, Ctrl and the left and right mouse buttons (Alt is not
// reported).
enum TShiftStateFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16 };
uint8_t GetAsyncShiftState();
// Starts watching the keyboard for IsKeyDown; SetUpWindowFoundation calls it.
void WatchKeyboardState();

} // namespace vel
