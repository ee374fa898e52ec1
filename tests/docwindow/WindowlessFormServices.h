#pragma once
// The document-window services of a test that has no main window: never in Full Screen, no
// toolbars being customised. Test doubles derive from it and answer what they look at.

#include "docwindow/DocFormServices.h"

namespace vel::test {

class TWindowlessFormServices : public TDocFormServices {
public:
    bool FullScreen() const override { return false; }
    bool RulersInFullScreen() const override { return false; }
    bool ScrollBarsInFullScreen() const override { return false; }
    bool Customizing() const override { return false; }
};

} // namespace vel::test
