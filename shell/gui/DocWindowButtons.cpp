// What the document window's right button, wheel and context menus ask of the program: the
// states of commands, the interface update before a menu shows, and the main window's
// shared pop-up menus the composed menus are made of.

#include "shell/Command.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"

namespace vel {

bool TDocAreaHost::IsCommandEnabled(int32_t id) {
    return GetCommandManager().IsEnabled(id);
}

void TDocAreaHost::RunPendingUIUpdate() {
    TMainForm* main = GetMainForm();
    if (main && main->Flags.UIUpdateRequested) main->UpdateUI();
}

bool TDocAreaHost::PreparePopupMenus(const std::vector<std::string>& names) {
    TMainForm* main = GetMainForm();
    if (!main) return false;
    for (const std::string& name : names)
        main->GetPopupMenu(name);
    return true;
}

} // namespace vel
