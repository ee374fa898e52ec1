#include "shell/gui/ProgramPanelServices.h"

#include "ui/MessageBox.h"

namespace vel {

// The style dialog and the import dialog are not in this version yet: the page says so
// and changes nothing.

bool TProgramPanelServices::EditPageStyle(TStyle&, TStyleList&, uint8_t) {
    ShowInfoMessage("The style dialog is currently unavailable because it is not part of this "
                    "version of Velmoran yet.");
    return false;
}

bool TProgramPanelServices::ImportPageStyles(TDoc&, TFormatStyleListInfo&) {
    ShowInfoMessage("The style import dialog is currently unavailable because it is not part of "
                    "this version of Velmoran yet.");
    return false;
}

} // namespace vel
