// What the document window's table and picture drags ask of the main window.

#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"

namespace vel {

void TDocAreaHost::ShowResizeStatus(const std::string& text) {
    if (TMainForm* main = GetMainForm()) main->SetStatusMessage(text);
}

} // namespace vel
