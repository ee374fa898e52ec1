/*
 * Runs the style edits and the style import that a panel page requests. A hot key chosen during an
 * edit waits in pendingStyleKey_: EditPageStyle empties and fills it, and FinishPageStyleEdit
 * hands it over only if the style was made and the key had another holder.
 */
#include "shell/gui/ProgramPanelServices.h"

#include "dialogs/DialogServices.h"
#include "dialogs/gui/EditStyleFrm.h"
#include "dialogs/gui/ImportStylesFrm.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/StyleImport.h"

namespace vel {

// The working copy knows its position in the request's sheet copy.
bool TProgramPanelServices::EditPageStyle(TStyle& style, TStyleList&, uint8_t mode) {
    pendingStyleKey_ = {};
    return EditStyle(style, style.Position, mode == 1 ? esNewStyle : 0, &pendingStyleKey_);
}

void TProgramPanelServices::FinishPageStyleEdit(bool made) {
    const THotKeyTakeover takeover = pendingStyleKey_;
    // Emptied before the test, so a cancelled edit leaves no key behind.
    pendingStyleKey_ = {};
    if (made && takeover.Key != 0 && takeover.Holder.Kind != hhNone)
        DialogServices().TakeHotKey(takeover);
}

bool TProgramPanelServices::ImportPageStyles(TDoc& doc, TFormatStyleListInfo& request) {
    int32_t current = -1;
    return ImportStylesIntoRequest(doc, request, current, ChooseStylesToImport);
}

} // namespace vel
