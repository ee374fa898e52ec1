#pragma once
// The file commands' dialogs on the main window: its open and save dialogs, the document
// properties, the password of an encrypted save and the backup options.

namespace vel {

class TMainForm;

// Installs the main window's dialogs for the file commands (nullptr: the default again).
void InstallFileCommandDialogs(TMainForm* main);

} // namespace vel
