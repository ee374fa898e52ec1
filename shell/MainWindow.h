#pragma once
// The main window's decisions that need no window system, so that they are tested headless:
// its request flags, the close query, the first-run question and the file names of its save
// dialogs. The window itself is TMainForm (shell/gui/MainForm.h).

#include <cstdint>
#include <string>

namespace vel {

// Requests that parts of the program leave on the main window for the idle work, the timers
// and the interface update, and the states of its close.
struct TMainFormFlags {
    bool UIUpdateRequested = false;
    bool CommandBarsBuilt = false;
    bool ClipboardChanged = false;
    bool ControlBoardRefreshRequested[2] = {false, false};
    bool CloseInProgress = false;
    bool CloseAccepted = false;
    bool FullScreen = false;
    // Depth of saved status-bar messages (SaveStatusMessage / RestoreStatusMessage).
    int32_t StatusMessageSaveDepth = 0;
};

// FormCloseQuery: whether the main window may close now. Asks nothing itself; the managers
// it consults may (the clipboard manager about its history document, the project about its
// file). With the ShutDown switch, and while the program's drive is being removed, it lets
// the window close without a question.
bool MainFormCloseQuery(TMainFormFlags& flags);

// Whether the Davevu Vode's window was open when the program last ended: the idle work then
// opens it once the start-up documents are open.
bool DavevuVodeWindowDueAtStart();

// Whether the first-run question is due: the first run (RunCount 0) or a user who asked for
// the personalisation again (ForcePersonalization).
bool PersonalizationDue();
// The first-run question, with its own captions on the Yes and No buttons (restored
// afterwards); Yes opens the Quick Personalization wizard, No tells where the settings are.
// Clears ForcePersonalization.
void AskForPersonalization();

// The extension (without the dot, as typed) of the first mask of the filter's 1-based entry,
// "rtf" for "RTF Document (*.rtf)|*.rtf;*.doc|..." at 1; empty when the entry has no
// extension mask ("*.*" or "*").
std::string FilterExtension(const std::string& filter, int32_t index);
// The file name (no folder) with its extension replaced (added when it has none).
std::string ChangeFileExtension(const std::string& fileName, const std::string& extension);

} // namespace vel
