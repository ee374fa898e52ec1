#include "engine/ops/EditorHost.h"

#include "core/Languages.h"
#include "platform/text/Locale.h"

namespace vel {

namespace {

TEditorHost defaultHost;
TEditorHost* installedHost = nullptr;

} // namespace

uint32_t TEditorHost::KeyboardLanguage() const {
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

void TRecordingEditorHost::ReportSensitiveException(TDoc& document, std::exception_ptr error) {
    std::string message = "unknown exception";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    Exceptions.emplace_back(&document, message);
}

bool TRecordingEditorHost::OpenLinkTarget(TDoc&, const std::string& address,
                                          const std::u16string& location) {
    FollowedLinks.push_back(location.empty() ? address : address + "#" + WideToUtf8(location));
    return LinksOpen;
}

} // namespace vel
