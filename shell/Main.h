#pragma once
// The run of the program below the GUI line: the values start-up records before anything
// else, the flags that start-up, the main window and shutdown share, and the work that is
// left once the main loop and the managers are gone (the program scheduled to run at exit,
// the temporary files). The steps themselves, which need the window system, are
// ProgramMain (shell/gui/ProgramMain.h).

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// Set true by InitializeUtils; cleared when the main window has handled its first-run
// message. Meanwhile the main window's timers, the idle work and the status-bar sections do
// nothing, and auto-hidden command bars stay hidden.
inline bool StartupFlag = false;
// The application's terminated flag: the main loop has been told to end.
inline bool Terminated = false;
// The program closes because the removable drive it runs from is going away.
inline bool DriveRemovalClose = false;
// That drive is gone: nothing may be written any more.
inline bool DriveGone = false;
// The main loop ends because of a termination signal: the safe copies written for it are
// kept for the next start instead of being deleted with the temporary files.
inline bool TerminatedBySignal = false;
// The main window's caption right after start-up; the project caption is built from it.
inline std::string MainWindowBaseCaption;
// With PrintTo: the main window's state before it was minimised for printing (0 normal,
// 2 maximised), which the options store instead of the minimised state.
inline uint8_t SavedWindowState = 0;
// The application's title, shown as the main window's caption.
inline std::string ApplicationTitle = "Velmoran Word Processor";
inline constexpr const char* UninstallTitle = "Uninstall Velmoran";

// What the program does before ProgramMain's first step: records the program's own file
// (canonical) and the command line, decides portable mode, and raises the start-up flag.
// The engine's global formats and pools are made here too, as every later step may use them.
void InitializeUtils(const std::string& programFile, const std::vector<std::string>& args);

// The value of the Associate switch as it was typed (a list of extensions, not a path), or
// empty when the switch or its value is missing.
std::string AssociateSwitchValue();

// A file that came from the network: it carries the origin a downloader records
// ("user.xdg.origin.url", which browsers and curl set), or it lies in the program's
// temporary folder or the user's "Downloads" folder, where downloads land. Links are
// resolved first, so a link elsewhere to such a file counts as the file.
bool IsDownloadedFile(const std::string& path);

// The exit work after the managers are freed: the program scheduled to run at exit (unless
// the program closes because its drive is going away, and never a downloaded file: that one
// is dropped and reported on standard error), then the temporary files (unless the drive is
// gone, another instance runs, or a termination signal left safe copies in them). Never
// restarts elevated: this program never asks for rights above the user's.
void RunExitWork();

} // namespace vel
