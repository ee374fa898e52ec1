/*
 * Applies the document bar's commands to the view options. One handler, registered over three id
 * ranges, passes each id to ApplyDocBarCommand. When that accepts the id, the caller's callback
 * runs and then the interface is updated.
 */
#include "shell/DocBarCommands.h"

#include "core/Settings.h"
#include "engine/ops/EditorHost.h"
#include "shell/Command.h"

namespace vel {

namespace {

constexpr uint16_t kBarFileExtsFlag = 0x80;
constexpr uint16_t kBarSortedFlag = 0x400;

} // namespace

bool DocBarEmbedded() {
    // Positions are numbered as their commands from 6120: 0 is the toolbars.
    return Options().View.DocBarAlign == 0;
}

// Choosing a position also shows a hidden bar: 6123 stores 3 and sets DocBar.
bool ApplyDocBarCommand(int32_t id) {
    TViewOptions& view = Options().View;
    if (id == cmDocBar)
        view.DocBar = !view.DocBar;
    else if (id >= cmDocBarEmbedded && id <= cmDocBarRight)
        view.DocBarAlign = static_cast<uint8_t>(id - cmDocBarEmbedded), view.DocBar = true;
    else if (id == cmDocBarFileExts)
        view.ViewFlags ^= kBarFileExtsFlag;
    else if (id == cmDocBarSortButtons)
        view.ViewFlags ^= kBarSortedFlag;
    else
        return false;
    return true;
}

void RegisterDocBarCommands(TCommandManager& manager, std::function<void()> changed) {
    // A repeated call keeps the first registration, so its new callback is dropped.
    if (manager.HasHandler(cmDocBar)) return;
    auto run = [changed = std::move(changed)](int32_t id) {
        if (!ApplyDocBarCommand(id)) return;
        // An empty callback is allowed and skipped.
        if (changed) changed();
        EditorHost().UpdateUI();
    };
    for (auto [first, last] :
         {std::pair{cmDocBar, cmDocBar}, std::pair{cmDocBarEmbedded, cmDocBarRight},
          std::pair{cmDocBarFileExts, cmDocBarSortButtons}})
        manager.RegisterHandler({first, last, run, {}});
}

} // namespace vel
