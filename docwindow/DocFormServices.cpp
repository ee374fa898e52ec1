/*
 * Hands out the installed services, or a fixed object answering false to everything when none is
 * installed, so callers get a reference without a null check. Only the pointer is kept: an
 * installed object must outlive its use here.
 */
#include "docwindow/DocFormServices.h"

#include "core/HookSlots.h"

namespace vel {

namespace {

// No main window: no full screen, no toolbars to customise.
class TWindowlessServices final : public TDocFormServices {
public:
    bool FullScreen() const override { return false; }
    bool RulersInFullScreen() const override { return false; }
    bool ScrollBarsInFullScreen() const override { return false; }
    bool Customizing() const override { return false; }
};

TWindowlessServices baseServices;
THookSlot<TDocFormServices*> installed("SetDocFormServices");

} // namespace

TDocFormServices& DocFormServices() {
    return installed ? *installed : baseServices;
}

void SetDocFormServices(TDocFormServices* services) {
    installed = services;
}

} // namespace vel
