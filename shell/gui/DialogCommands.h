#pragma once
// The commands that run one of the small settings dialogs on the active document: the status
// bar's items (644) and the document's default language (12445). The dialogs reach the
// program through the dialog services, which this file installs: the command document, the
// default language changed as an undoable operation, and the status bar brought up to date
// while its items are ticked. It also gives Paste Special (3400) its dialog.

namespace vel {

class TCommandManager;
class TMainForm;

void RegisterDialogCommands(TCommandManager& manager, TMainForm& main);
// Takes the dialog services out again (the main window goes).
void UninstallDialogServices();

} // namespace vel
