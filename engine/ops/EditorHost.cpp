#include "engine/ops/EditorHost.h"

#include "core/HookSlots.h"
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

} // namespace vel
