// What the left button of a document window asks of the program: the mouse tool, opening a
// link's address, and whether the click sound is switched off.

#include "shell/gui/DocWindowHost.h"

#include "docwindow/MouseDecisions.h"
#include "shell/Command.h"
#include "shell/Help.h"
#include "shell/Sounds.h"

namespace vel {

uint8_t TDocAreaHost::PointerMode() const {
    return GetCommandManager().MainFormMode;
}

bool TDocAreaHost::OpenLinkAddress(const std::string& address) {
    // Checked again here: whatever a document holds, only a web or mail address reaches
    // the opener, as one argument and without a shell.
    const std::optional<std::string> checked = LinkAddressToOpen(address);
    return checked && OpenWithDesktop(*checked);
}

bool TDocAreaHost::SoundEventDisabled(int32_t event) const {
    return SoundManager && SoundManager->Settings.IsDisabled(event);
}

} // namespace vel
