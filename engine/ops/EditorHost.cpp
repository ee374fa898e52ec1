#include "engine/ops/EditorHost.h"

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

} // namespace vel
