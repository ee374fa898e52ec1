#pragma once
// The Window menu's commands on the document area: cascade, tile, minimise all and undo it,
// activate a document by its number, the active window's state, and Full Screen. They fill
// the rules' answers about the windows too (some not minimised, some minimised by Minimize
// All, the active window's state).

class QMdiArea;
class QWidget;

namespace vel {

class TCommandManager;

void RegisterWindowCommands(TCommandManager& manager, QMdiArea& area, QWidget& mainWindow);

} // namespace vel
