#pragma once
// Menus bound to the command manager: choosing an item runs the command in its Tag, and each
// time a menu is about to show, its items are enabled and checked as the command manager
// answers. The window foundation asks through TShellServices; the program installs these
// services (or a main window's services derived from them) once the command manager exists.

#include "ui/gui/ShellServices.h"

class QWidget;

namespace vel {

class TCommandManager;

class TCommandShellServices : public TShellServices {
public:
    TCommandShellServices(); // the program's command manager
    explicit TCommandShellServices(TCommandManager& manager) : manager_(manager) {}

    // Gives every item with a command, children first, a handler that runs it (once per
    // item); sub-menus update themselves before they show.
    void BindMenu(QWidget& menu) override;
    // Enabled state and check marks of every item with a command, children first; the
    // placeholders of the generated lists are hidden.
    void UpdateMenu(QWidget& menu) override;

    TCommandManager& Manager() { return manager_; }

private:
    void BindItems(QWidget& menu, bool popup);
    void UpdateItems(QWidget& menu, bool mainMenu);

    TCommandManager& manager_;
};

// Frees the separators that hidden or removed items left without a purpose (the separators
// RedundantSeparators names).
void RemoveRedundantSeparators(QWidget& menu);

} // namespace vel
