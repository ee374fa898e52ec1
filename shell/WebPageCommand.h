#pragma once
// The Save As Web Page command (230): the command document as a web page with its pictures,
// through the dialog of dialogs/SaveAsWeb.h.

namespace vel {

class TCommandManager;

void InstallWebPageCommand(TCommandManager& manager);

} // namespace vel
