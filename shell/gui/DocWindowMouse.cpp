// What the left button of a document window asks of the program: the mouse tool, following
// a link, and whether the click sound is switched off.

#include "shell/gui/DocWindowHost.h"

#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/Help.h"
#include "shell/Links.h"
#include "shell/Sounds.h"

namespace vel {

uint8_t TDocAreaHost::PointerMode() const {
    return GetCommandManager().MainFormMode;
}

bool TDocAreaHost::OpenLink(TDoc& document, const std::string& target) {
    return vel::OpenLink(target, document.FileName, OpenWithDesktop);
}

bool TDocAreaHost::SoundEventDisabled(int32_t event) const {
    return SoundManager && SoundManager->Settings.IsDisabled(event);
}

} // namespace vel
