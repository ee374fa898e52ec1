#include "docwindow/DocFormServices.h"

#include "core/HookSlots.h"

namespace vel {

namespace {

TDocFormServices baseServices;
THookSlot<TDocFormServices*> installed("SetDocFormServices");

} // namespace

TDocFormServices& DocFormServices() {
    return installed ? *installed : baseServices;
}

void SetDocFormServices(TDocFormServices* services) {
    installed = services;
}

} // namespace vel
