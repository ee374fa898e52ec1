#include "docwindow/DocFormServices.h"

namespace vel {

namespace {

TDocFormServices baseServices;
TDocFormServices* installed = nullptr;

} // namespace

TDocFormServices& DocFormServices() {
    return installed ? *installed : baseServices;
}

void SetDocFormServices(TDocFormServices* services) {
    installed = services;
}

} // namespace vel
