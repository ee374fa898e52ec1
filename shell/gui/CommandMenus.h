#pragma once
// Menus bound to the command manager: choosing an item runs the command in its Tag, and each
// time a menu is about to show, its items take the enabled, checked, visible and default
// states and the captions that TMenuBinder (shell/MenuBinding.h) computes; then duplicate
// accelerators of the menu's own items are repaired. The three dynamic menus (favourites,
// recent documents, the window list) are rebuilt at their placeholders when the command
// manager's flags ask for it. The window foundation asks through TShellServices; the
// program installs these services (or a main window's services derived from them) once the
// command manager exists.

#include "shell/MenuBinding.h"
#include "ui/gui/ShellServices.h"

class QAction;
class QObject;
class QMenu;
class QWidget;

namespace vel {

class TCommandManager;

class TCommandShellServices : public TShellServices {
public:
    TCommandShellServices(); // the program's command manager
    explicit TCommandShellServices(TCommandManager& manager);

    // Gives every item with a command, children first, a handler that runs it (once per
    // item), its caption cut at the first tab and followed by its hot-key text.
    void BindMenu(QWidget& menu) override;
    // States and captions of every item with a command, children first; then the
    // accelerators of the menu's own items are repaired.
    void UpdateMenu(QWidget& menu) override;
    // The click handler of bound items: runs the item's command, marked as chosen in a
    // pop-up menu when it was.
    void ExecuteMenuItem(QAction& item, bool popup);
    // The hot-key manager's answer: the code starts a two-stroke hot key.
    bool IsChordPrefix(int32_t code) override;

    // Each rebuilds its items at every placeholder of the main menu when the command
    // manager's flag asks for it, then clears the flag.
    void RefreshFavoritesMenu(QWidget& mainMenu);
    void RefreshRecentDocumentsMenu(QWidget& mainMenu);
    void RefreshWindowMenu(QWidget& mainMenu);
    // The generated items after position `at` of a sub-menu (the toolbar drop-downs use these
    // too); each ends with its hidden end marker.
    void BuildFavoritesItems(QWidget& menu, int at);
    void BuildRecentDocumentsItems(QWidget& menu, int at);

    // The click handlers of generated items: open favourite -Tag (a shortcut of the command
    // manager's favourites list) or recent document -Tag; a sound says it opened.
    void OpenFavorite(const QAction& item);
    void OpenRecentDocument(const QAction& item);

    TCommandManager& Manager() { return manager_; }
    TMenuBinder& Binder() { return binder_; }

private:
    void BindItems(QWidget& menu, bool popup);
    // A closed menu leaves no hint of its items on the status bar.
    void ClearHintOnClose(QMenu& menu);
    // A disabled item under the pointer says why it is disabled, as enabled items give their
    // hint.
    void ExplainDisabledItems(QMenu& menu);
    void UpdateItems(QWidget& menu, bool mainMenu);
    void Rebuild(QWidget& mainMenu, int32_t placeholder, int32_t endMarker,
                 const std::vector<TGeneratedItem>& items);
    void Insert(QWidget& menu, int at, const std::vector<TGeneratedItem>& items, int32_t endMarker,
                int32_t source);

    TCommandManager& manager_;
    TMenuBinder binder_;
};

// Frees the separators that hidden or removed items left without a purpose (the separators
// RedundantSeparators names).
void RemoveRedundantSeparators(QWidget& menu);

// Keys and clicks that reach a menu which can no longer take them are dropped: a menu that
// has closed (keys typed ahead while its command was busy are still addressed to it), and,
// while a modal dialog is open, every menu that is not the dialog's own (pop-up menus are not
// blocked by the dialog as the windows under it are). Installed once per application.
void InstallMenuInputGate(QObject& application);

} // namespace vel
