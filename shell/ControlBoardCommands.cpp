/*
 * Turns the Control Board's command ids into changes of the view options, then has the editor host
 * update the interface. One handler serves all the registered ids. Page switches and hiding the
 * board also reach the window side through the installed host; the side and preview commands
 * change only the options here.
 */
#include "shell/ControlBoardCommands.h"

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/ControlBoard.h"

namespace vel {

namespace {

THookSlot<TControlBoardHost*> theHost("SetControlBoardHost");

TControlBoardHost* BoardWindow() {
    return theHost && theHost->BoardExists() ? theHost.Get() : nullptr;
}

void ToggleBoard(TCommandManager& manager) {
    TViewOptions& view = Options().View;
    view.ControlBoard = !view.ControlBoard;
    if (view.ControlBoard) return;
    if (theHost) theHost->FocusDocument();
    // Reached only on hiding, once the focus has gone back to the document.
    if (manager.MainFormMode == mmPickFormat) manager.Execute(700);
}

void SwitchPage(int32_t page) {
    TViewOptions& view = Options().View;
    const int32_t select = ToggleBoardPage(view, page);
    TControlBoardHost* board = BoardWindow();
    if (!board) {
        // With no window to select it in, the page is stored as the current tab; -1 leaves the
        // stored tab alone.
        if (select >= 0) view.ControlBoardTab = static_cast<uint8_t>(select);
        return;
    }
    // The buttons are rebuilt first, so a page just switched on has its button when selected.
    board->LayoutControls();
    if (select >= 0)
        board->SelectPage(select);
    else
        board->RefreshCurrentPage();
}

void RunBoardCommand(TCommandManager& manager, int32_t id) {
    TViewOptions& view = Options().View;
    // Ids 6470 to 6479 give pages 0 to 9: 6473 switches page 3.
    if (id >= cmFirstBoardPageSwitch && id < cmFirstBoardPageSwitch + CONTROL_BOARD_PAGES)
        SwitchPage(id - cmFirstBoardPageSwitch);
    else if (id == cmControlBoard)
        ToggleBoard(manager);
    else if (id == cmControlBoardLeft || id == cmControlBoardRight)
        view.ControlBoardAlign = id == cmControlBoardLeft ? BOARD_LEFT : BOARD_RIGHT;
    else if (id == cmControlBoardPreviews)
        view.ViewFlags ^= vfBoardPreviews;
    EditorHost().UpdateUI();
}

} // namespace

void SetControlBoardHost(TControlBoardHost* host) {
    theHost = host;
}

void RegisterControlBoardCommands(TCommandManager& manager) {
    auto run = [&manager](int32_t id) { RunBoardCommand(manager, id); };
    manager.RegisterHandler(
        {cmFirstBoardPageSwitch, cmFirstBoardPageSwitch + CONTROL_BOARD_PAGES - 1, run, {}});
    for (int32_t id :
         {cmControlBoard, cmControlBoardLeft, cmControlBoardRight, cmControlBoardPreviews})
        manager.RegisterHandler({id, id, run, {}});
}

} // namespace vel
