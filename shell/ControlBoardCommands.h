#pragma once
// The commands that show, hide, dock and arrange the Control Board: the board itself (6500),
// its side (6505 left, 6506 right), its pages switched on and off (6470 + page) and the
// mouse-hover previews (6510). They change the options; the board's window, when it exists,
// follows through the host the main window installs.

#include <cstdint>

namespace vel {

class TCommandManager;

class TControlBoardHost {
public:
    virtual ~TControlBoardHost() = default;
    // Whether the board's window has been made.
    virtual bool BoardExists() = 0;
    virtual void SelectPage(int32_t page) = 0;
    // The pages switched on or off: the page buttons are built again.
    virtual void LayoutControls() = 0;
    virtual void RefreshCurrentPage() = 0;
    // The keyboard focus back to the active document window.
    virtual void FocusDocument() = 0;
};

// nullptr when the main window goes.
void SetControlBoardHost(TControlBoardHost* host);

void RegisterControlBoardCommands(TCommandManager& manager);

} // namespace vel
