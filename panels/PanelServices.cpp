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

// Sections page.

} // namespace vel
