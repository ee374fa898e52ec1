#include "panels/PanelServices.h"

namespace vel {

namespace {

TPanelServices* InstalledPanelServices = nullptr;

} // namespace

TRecordingPanelServices& DefaultPanelServices() {
    static TRecordingPanelServices service;
    return service;
}

TPanelServices& PanelServices() {
    return InstalledPanelServices ? *InstalledPanelServices : DefaultPanelServices();
}

void SetPanelServices(TPanelServices* service) {
    InstalledPanelServices = service;
}

// Reveal formatting page.

bool TPanelServices::EditRevealFont(TCharFormat&) {
    return false;
}

bool TPanelServices::EditRevealParagraph(TParFormat&, const TPageSetup&, uint8_t) {
    return false;
}

bool TPanelServices::ChooseRevealLanguage(uint32_t&) {
    return false;
}

void TPanelServices::RunRevealCommand(int32_t) {}

bool TRecordingPanelServices::EditRevealFont(TCharFormat&) {
    Requests.emplace_back("EditRevealFont");
    return false;
}

bool TRecordingPanelServices::EditRevealParagraph(TParFormat&, const TPageSetup&, uint8_t) {
    Requests.emplace_back("EditRevealParagraph");
    return false;
}

bool TRecordingPanelServices::ChooseRevealLanguage(uint32_t&) {
    Requests.emplace_back("ChooseRevealLanguage");
    return false;
}

void TRecordingPanelServices::RunRevealCommand(int32_t command) {
    Requests.emplace_back("RunRevealCommand " + std::to_string(command));
}

// Sections page.

} // namespace vel
