#pragma once
// The side-by-side commands of the Window menu: View Side by Side and Close Side by Side
// (90400, 90407), Synchronized Scrolling (90401), the two directions (90402 one above the
// other, 90403 left and right), Restore Side by Side (90405) and Swap Windows (90406).

#include <cstdint>
#include <functional>

namespace vel {

class TCommandManager;
class TDoc;

constexpr int32_t cmViewSideBySide = 90400;
constexpr int32_t cmSyncScrolling = 90401;
constexpr int32_t cmTileStacked = 90402;
constexpr int32_t cmTileBeside = 90403;
constexpr int32_t cmRestoreSideBySide = 90405;
constexpr int32_t cmSwapSideBySide = 90406;
constexpr int32_t cmCloseSideBySide = 90407;

// Asks which open document goes beside `excluded` ("View Side by Side With ..."); nullptr
// when the user cancels.
using TChooseSideBySidePartner = std::function<TDoc*(TDoc* excluded)>;

// Runs one of the commands on the dispatcher; false for another id.
bool RunSideBySideCommand(int32_t id, const TChooseSideBySidePartner& choose);

void RegisterSideBySideCommands(TCommandManager& manager, TChooseSideBySidePartner choose);

// Full Screen: the pair shown side by side is kept aside and the arrangement ends, so that the
// windows can be rebuilt; the next side-by-side check shows the pair again. False when no
// pair was shown.
bool SetSideBySideAside();
// The side-by-side check: an arrangement still on is placed again (a window minimised
// meanwhile comes back into its half) or, when one of its documents has gone, ends; otherwise
// a pair kept aside whose documents are both still open is shown again. Either way the second
// document stays the active one when it was; the pair kept aside is then forgotten.
void CheckSideBySide();
// Asks for the check once the program is idle, through the requester the window code installs
// (at once without one). A window of the pair minimised or closed asks for it.
void RequestSideBySideCheck();
void SetSideBySideCheckRequester(std::function<void()> requester);

} // namespace vel
