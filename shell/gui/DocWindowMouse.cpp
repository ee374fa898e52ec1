// What the left button of a document window asks of the program: the mouse tool, opening a
// link's address, status text, and whether the click sound is switched off.

#include "shell/gui/DocWindowHost.h"

#include "core/Settings.h"
#include "docwindow/MouseDecisions.h"
#include "shell/Help.h"
#include "shell/Sounds.h"
#include "shell/gui/MainForm.h"

#include <algorithm>

namespace vel {

uint8_t TDocAreaHost::PointerMode() const {
    return static_cast<uint8_t>(std::min<int32_t>(Options().NormalView.MouseMode, pmPickFormat));
}

bool TDocAreaHost::OpenLinkAddress(const std::string& address) {
    // Checked again here: whatever a document holds, only a web or mail address reaches
    // the opener, as one argument and without a shell.
    const std::optional<std::string> checked = LinkAddressToOpen(address);
    return checked && OpenWithDesktop(*checked);
}

void TDocAreaHost::ShowStatusText(const std::string& text) {
    if (TMainForm* main = GetMainForm()) main->SetStatusMessage(text);
}

bool TDocAreaHost::SoundEventDisabled(int32_t event) const {
    return SoundManager && SoundManager->Settings.IsDisabled(event);
}

} // namespace vel
