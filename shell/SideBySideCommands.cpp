/*
 * Carries out the side-by-side commands on the dispatcher, which keeps the pair and arranges the
 * windows. A changed orientation is applied by handing the current pair to the dispatcher again.
 * The pair can also be set aside and later restored by the check, which runs directly or through
 * an installed requester; the pair set aside and that requester are the state kept here.
 */
#include "shell/SideBySideCommands.h"

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"

#include <array>
#include <utility>

namespace vel {

namespace {

constexpr int32_t kPairSyncScroll = 0x1000; // "SideBySide_SyncScroll"
constexpr int32_t kPairStacked = 0x80000;   // "SideBySide_Orientation" off

// With two documents open the other one; with more the user picks one.
TDoc* SideBySidePartner(TDocDispatcher& dispatcher, TDoc& command,
                        const TChooseSideBySidePartner& choose) {
    if (dispatcher.DocumentCount() == 2)
        return dispatcher.GetDocument(dispatcher.GetDocument(0) == &command ? 1 : 0);
    if (dispatcher.DocumentCount() < 2 || !choose) return nullptr;
    TDoc* chosen = choose(&command);
    // Choosing the command's own document, or one the dispatcher doesn't hold, counts as no
    // choice, and no view is started.
    return chosen != &command && dispatcher.HasDocument(chosen) ? chosen : nullptr;
}

THookSlot<std::function<void()>> sideBySideCheckRequester("SetSideBySideCheckRequester");

THookSlot<std::function<void()>>& CheckRequester() {
    return sideBySideCheckRequester;
}

// The pair Full Screen kept aside, the left or top document first.
std::array<TDoc*, 2>& PairAside() {
    static std::array<TDoc*, 2> pair{};
    return pair;
}

void RearrangePair(TDocDispatcher& dispatcher) {
    if (dispatcher.State & dsSideBySide)
        dispatcher.ViewSideBySide(dispatcher.SideBySideLeft(), dispatcher.SideBySideRight());
}

} // namespace

// True means that the id belongs to these commands, even when there was nothing to do, such as no
// partner being chosen; false means an unknown id or no dispatcher.
bool RunSideBySideCommand(int32_t id, const TChooseSideBySidePartner& choose) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return false;
    // A reference into the options, so the changes below take effect there directly.
    int32_t& flags = Options().Internal.InternalFlags;
    switch (id) {
    case cmViewSideBySide:
    case cmCloseSideBySide: {
        // Either id ends a view that is running.
        if (dispatcher->State & dsSideBySide) {
            dispatcher->EndSideBySide();
            break;
        }
        TDoc* command = GetCommandDocument();
        if (!command || !dispatcher->HasDocument(command)) break;
        if (TDoc* partner = SideBySidePartner(*dispatcher, *command, choose))
            dispatcher->ViewSideBySide(command, partner);
        break;
    }
    case cmSyncScrolling:
        flags ^= kPairSyncScroll;
        // Synchronised scrolling keeps the distance the two views have now.
        if (TDoc* left = dispatcher->SideBySideLeft(); left && dispatcher->SideBySideRight()) {
            TDoc* right = dispatcher->SideBySideRight();
            // With the left view at 100 and the right one at 340 the distance is 240: the left
            // document stores 240, the right one -240, each the way from itself to the other.
            const int32_t distance = right->ScrollPos[1] - left->ScrollPos[1];
            left->ScrollPos[2] = distance;
            right->ScrollPos[2] = -distance;
        }
        break;
    case cmTileStacked:
    case cmTileBeside:
        // The flag changes even without a pair; the next view to start reads it.
        flags = id == cmTileStacked ? flags | kPairStacked : flags & ~kPairStacked;
        RearrangePair(*dispatcher);
        break;
    case cmRestoreSideBySide:
        RearrangePair(*dispatcher);
        break;
    case cmSwapSideBySide:
        dispatcher->SwapSideBySide();
        break;
    default:
        return false;
    }
    EditorHost().UpdateUI();
    return true;
}

void RegisterSideBySideCommands(TCommandManager& manager, TChooseSideBySidePartner choose) {
    // The lambda owns the chooser, and each registration gets a copy, so it outlives this call.
    auto run = [choose = std::move(choose)](int32_t id) { RunSideBySideCommand(id, choose); };
    manager.RegisterHandler({cmViewSideBySide, cmTileBeside, run, {}});
    manager.RegisterHandler({cmRestoreSideBySide, cmCloseSideBySide, run, {}});
    manager.Environment.SideBySide = [] {
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        return dispatcher && (dispatcher->State & dsSideBySide) != 0;
    };
}

// The pair is copied before the view ends, because ending clears it in the dispatcher. False means
// that no view was running and nothing was set aside.
bool SetSideBySideAside() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher || !(dispatcher->State & dsSideBySide)) return false;
    PairAside() = {dispatcher->SideBySideLeft(), dispatcher->SideBySideRight()};
    dispatcher->EndSideBySide();
    return true;
}

void CheckSideBySide() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    // Emptied on every call, whichever way it returns, so a pair set aside is used at most once
    // and no old pointers stay behind.
    const std::array<TDoc*, 2> aside = std::exchange(PairAside(), {});
    if (!dispatcher) return;
    // Remembered because arranging the pair activates the left document; the right one is
    // activated again below if it was the active one.
    TDoc* active = GetActiveDocument();
    TDoc* left = nullptr;
    TDoc* right = nullptr;
    if (dispatcher->State & dsSideBySide) {
        left = dispatcher->SideBySideLeft();
        right = dispatcher->SideBySideRight();
        // One of the pair was closed while the view was on, so the view ends and the remaining
        // window gets its placement back.
        if (!dispatcher->HasDocument(left) || !dispatcher->HasDocument(right)) {
            dispatcher->EndSideBySide();
            return;
        }
    } else {
        left = aside[0];
        right = aside[1];
        // Either document may have been closed while the pair was aside; then no view is started.
        if (!left || !right || left == right || !dispatcher->HasDocument(left) ||
            !dispatcher->HasDocument(right))
            return;
    }
    dispatcher->ViewSideBySide(left, right);
    if (active == right) dispatcher->WindowHost().ActivateWindow(*right);
}

void RequestSideBySideCheck() {
    // Without a requester the check runs at once, inside the caller's own call.
    if (CheckRequester())
        CheckRequester()();
    else
        CheckSideBySide();
}

void SetSideBySideCheckRequester(std::function<void()> requester) {
    CheckRequester() = std::move(requester);
}

} // namespace vel
