#pragma once
// What the window foundation asks of the application shell: the main window, the command
// manager, the hot-key, help and sound managers. The shell installs its implementation when
// it has built them; until then ShellServices() answers as a program without those managers
// would: no main window, silence, no help, no hot keys, and every menu command disabled,
// since no command has a handler yet. What only the hot-key manager knows has no answer
// here: every implementation gives its own.

#include "core/HookSlots.h"

#include <cstdint>
#include <string>

class QEvent;
class QRect;
class QWidget;

namespace vel {

class TShellServices {
public:
    virtual ~TShellServices() = default;

    // The main window, or nullptr before it exists and after it is freed.
    virtual QWidget* MainWindow() { return nullptr; }
    // Moves a floating form centred over the main window with its bottom edge on the main
    // window's bottom edge (raised by the status bar when asked); false when there is no
    // main window to place it by.
    virtual bool PlaceFormAtBottom(QWidget& form, bool aboveStatusBar);
    virtual void RequestUIUpdate() {}

    // Every event of a command form goes here first; true when the command manager took it.
    virtual bool HookFormMessage(QWidget& form, QEvent& event);
    // Gives a menu's items their commands (once, after it is built) and sets their enabled,
    // checked and visible states and captions before it shows. The defaults keep the states
    // current on every showing, with every item that carries a command disabled.
    virtual void BindMenu(QWidget& menu);
    virtual void UpdateMenu(QWidget& menu);

    virtual void PlaySoundEvent(int32_t event);
    virtual void ShowHelpTopic(int32_t topic);

    // The hot-key manager's name of a hot-key code, and whether the code is the first stroke
    // of a two-stroke hot key.
    virtual std::string KeyCodeToText(int32_t code);
    virtual bool IsChordPrefix(int32_t code) = 0;
};

// What the program's services override (KeyCodeToText's own answer is the program's naming;
// IsChordPrefix has none).
VEL_HOOK_SERVICES(TShellServices, MainWindow, PlaceFormAtBottom, RequestUIUpdate, HookFormMessage,
                  BindMenu, UpdateMenu, PlaySoundEvent, ShowHelpTopic)

// The installed services; the defaults when none is installed.
TShellServices& ShellServices();
void SetShellServices(TShellServices* services); // nullptr restores the defaults

} // namespace vel
