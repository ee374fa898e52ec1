#pragma once
// Choosing an item of the main window's menu bar in a test, as a click on it does.

#include "shell/gui/MainForm.h"
#include "ui/gui/Menus.h"

#include <QAction>
#include <QMenuBar>

#include <cstdint>

namespace vel::test {

// Runs the item that carries the command after the menus took their states; false when the
// menu bar has no such item or it is disabled.
inline bool RunMenuCommand(TMainForm& form, int32_t command) {
    QAction* item = FindMenuItemByCommand(*form.menuBar(), command);
    if (!item) return false;
    form.UpdateUI(); // the menus' states, as when the menu opens
    if (!item->isEnabled()) return false;
    item->trigger();
    return true;
}

} // namespace vel::test
