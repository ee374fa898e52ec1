/*
 * Routes the engine's requests to the installed host, or to a static windowless one when none is
 * installed, and defines the recording host's longer methods.
 */
#include "engine/ops/EditorHost.h"

#include "core/HookSlots.h"
#include "core/Languages.h"
#include "platform/text/Locale.h"

namespace vel {

namespace {

TWindowlessEditorHost defaultHost;
THookSlot<TEditorHost*> installedHost("SetEditorHost");

} // namespace

uint32_t TWindowlessEditorHost::KeyboardLanguage() const {
    return UserDefaultLangId();
}

TEditorHost& EditorHost() {
    return installedHost ? *installedHost : defaultHost;
}

void SetEditorHost(TEditorHost* host) {
    installedHost = host;
}

void TRecordingEditorHost::BeginProgress(int32_t maximum, const std::string& text) {
    progress_ = true;
    ProgressPosition = 0;
    Progress.push_back(text + " / " + std::to_string(maximum));
}

bool TRecordingEditorHost::OpenLinkTarget(TDoc&, const std::string& address,
                                          const std::u16string& location) {
    // Address "a.htm" with location "top" is recorded as "a.htm#top"; the entry is added even when
    // LinksOpen makes the answer false.
    FollowedLinks.push_back(location.empty() ? address : address + "#" + WideToUtf8(location));
    return LinksOpen;
}

} // namespace vel
