// View Side by Side: two documents in two halves of the document area, each with the
// side-by-side zoom, and their windows and zooms given back afterwards. The dispatcher keeps
// the pair and what it saved; the windows are moved through the window host.

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/DocDisp.h"
#include "shell/ViewCommands.h"

#include <algorithm>
#include <utility>

namespace vel {

namespace {

constexpr uint32_t kSideBySideSyncScroll = 0x1000; // "SideBySide_SyncScroll"
constexpr uint32_t kSideBySideStacked = 0x80000;   // "SideBySide_Orientation" off

// The percentage is clamped before it is narrowed to 16 bits: 700 becomes 500, and 0 or a negative
// value becomes 10. A kind above 4 becomes 4.
void ZoomSideBySide(TDoc& doc, int32_t percent, uint8_t kind) {
    TZoomParam zoom;
    zoom.Percent = static_cast<uint16_t>(std::clamp(percent, 10, 500));
    zoom.Mode = static_cast<uint8_t>(std::min<int32_t>(kind, 4));
    ApplyZoom(doc, zoom);
}

} // namespace

// An area of 1004 by 604 leaves 1000 by 600 to share: side by side each half is 500 wide, the
// second starting at 500; stacked each is 300 high, the second starting at 300. An odd size loses
// one unit to the division, and an area smaller than 4 gives empty halves instead of negative
// ones.
std::array<TWindowRect, 2> SideBySideRects(int32_t width, int32_t height, bool stacked) {
    const int32_t w = std::max(0, width - 4), h = std::max(0, height - 4);
    if (stacked) return {TWindowRect{0, 0, w, h / 2}, TWindowRect{0, h / 2, w, h / 2}};
    return {TWindowRect{0, 0, w / 2, h}, TWindowRect{w / 2, 0, w / 2, h}};
}

void TDocWindowHost::ScrollVertically(TDoc& document, int32_t y) {
    document.ScrollTo(document.ScrollPos[0], y);
}

// Starts, rearranges or ends the view. A null, repeated or unknown document means ending. The
// Saved flag tells whether the windows' original placements and zooms are held; while it is set, a
// further call for the same pair only lays the windows out again and doesn't overwrite the
// originals with those of the halves.
void TDocDispatcher::ViewSideBySide(TDoc* first, TDoc* second) {
    TDocWindowHost& host = *WindowHost_;
    TSideBySideSaved& saved = SideBySideSaved_;
    if (!first || !second || first == second || !HasDocument(first) || !HasDocument(second)) {
        // Ending: both windows get back what they had, the second first.
        State &= static_cast<uint16_t>(~dsSideBySide);
        // Read before the placements change, so that the document active now can be activated
        // again at the end.
        TDoc* reactivate = GetActiveDocument();
        if (saved.Saved) {
            for (int side = 1; side >= 0; --side) {
                TDoc* doc = SideBySide_[static_cast<size_t>(side)];
                // A document of the pair may have been closed since; only the one still open is
                // restored.
                if (!doc || !HasDocument(doc)) continue;
                host.SetPlacement(*doc, saved.Placement[static_cast<size_t>(side)]);
                ZoomSideBySide(*doc, saved.Zoom[static_cast<size_t>(side)],
                               saved.ZoomKind[static_cast<size_t>(side)]);
            }
        }
        if (reactivate && HasDocument(reactivate)) host.ActivateWindow(*reactivate);
        saved.Saved = false;
        SideBySide_ = {};
        EditorHost().UpdateUI();
        return;
    }

    if (second->ViewMode != first->ViewMode) second->SetViewMode(first->ViewMode);
    // Another pair ends first, so that its windows get back what they had.
    if (saved.Saved && (SideBySide_[0] != first || SideBySide_[1] != second) &&
        (SideBySide_[0] != second || SideBySide_[1] != first))
        EndSideBySide();
    SideBySide_ = {first, second};
    State |= dsSideBySide;

    // Taken before Saved is set at the end, since both the saving here and the first scroll
    // alignment below depend on it.
    const bool firstStart = !saved.Saved;
    if (firstStart) {
        saved.Placement[0] = host.GetPlacement(*first);
        saved.Placement[1] = host.GetPlacement(*second);
        // The document area shows maximised windows all maximised: so do both again.
        if (saved.Placement[0].State == wsMaximised) saved.Placement[1].State = wsMaximised;
        saved.Zoom = {first->Zoom, second->Zoom};
        saved.ZoomKind = {first->ZoomMode, second->ZoomMode};
        // Clears the scroll distance an earlier cmSyncScrolling may have left in the two
        // documents.
        first->ScrollPos[2] = 0;
        second->ScrollPos[2] = 0;
    }

    const TWindowRect area = host.DocumentAreaSize();
    const bool stacked = (Options().Internal.InternalFlags & kSideBySideStacked) != 0;
    const std::array<TWindowRect, 2> halves = SideBySideRects(area.Width, area.Height, stacked);
    // A third document that is active leaves the maximised state too, as one maximised window
    // would make the area show them all maximised.
    if (TDoc* active = GetActiveDocument(); active && active != first && active != second)
        host.SetPlacement(*active, {wsNormal, {}});
    host.SetPlacement(*first, {wsNormal, halves[0]});
    host.SetPlacement(*second, {wsNormal, halves[1]});

    const TInternalOptions& internal = Options().Internal;
    ZoomSideBySide(*first, internal.SideBySide_Zoom, internal.SideBySide_ZoomKind);
    ZoomSideBySide(*second, internal.SideBySide_Zoom, internal.SideBySide_ZoomKind);

    // The second is raised before the first is activated, so both end up in front of the other
    // windows, with the first one active.
    host.BringToFront(*second);
    host.ActivateWindow(*first);
    // Matches the zero distance set above: both views start from the same vertical position.
    if (firstStart && (internal.InternalFlags & kSideBySideSyncScroll))
        host.ScrollVertically(*second, first->ScrollPos[1]);
    saved.Saved = true;
    EditorHost().UpdateUI();
}

// What was saved is indexed by side, so it has to move together with the documents; otherwise
// ending the view would give each window the other's placement and zoom.
void TDocDispatcher::SwapSideBySide() {
    if (!(State & dsSideBySide) || !SideBySide_[0] || !SideBySide_[1]) return;
    TSideBySideSaved& saved = SideBySideSaved_;
    std::swap(SideBySide_[0], SideBySide_[1]);
    std::swap(saved.Placement[0], saved.Placement[1]);
    std::swap(saved.Zoom[0], saved.Zoom[1]);
    std::swap(saved.ZoomKind[0], saved.ZoomKind[1]);
    ViewSideBySide(SideBySide_[0], SideBySide_[1]);
}

// The target is the index the document has afterwards. Moving A to 2 in A, B, C, D first leaves B,
// C, D and then gives B, C, A, D. An unknown document or an index outside the list is refused; a
// document already in place succeeds without any notification.
bool TDocDispatcher::MoveDocument(TDoc* document, int32_t to) {
    const auto it =
        std::find_if(Documents_.begin(), Documents_.end(),
                     [document](const std::unique_ptr<TDoc>& d) { return d.get() == document; });
    if (it == Documents_.end() || to < 0 || to >= DocumentCount()) return false;
    const auto from = static_cast<int32_t>(it - Documents_.begin());
    if (from == to) return true;
    // Ownership is taken out first, so that erasing the list entry doesn't destroy the document.
    std::unique_ptr<TDoc> moving = std::move(*it);
    Documents_.erase(it);
    Documents_.insert(Documents_.begin() + to, std::move(moving));
    // The Window menu's numbered items follow the list.
    GetCommandManager().StateFlags |= sfRebuildWindowList;
    WindowHost_->DocumentsChanged();
    return true;
}

} // namespace vel
