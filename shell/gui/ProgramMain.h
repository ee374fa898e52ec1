#pragma once
// The program from its first step to its last: start-up creates every process-wide service
// in a fixed order and decides early whether this process has anything to do (associate and
// uninstall modes, the hand-over to an instance that runs already); the main window is
// shown, the dispatcher opens the start-up documents, the main loop runs until the window
// closes, and shutdown saves the options and frees everything in the reverse order. Other
// parts rely on the objects existing in this order.

#include <QApplication>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TMainForm;
class TSoundDevice;

struct TProgramSetup {
    // The sound manager's device: the system's sound output when not given.
    std::function<std::unique_ptr<TSoundDevice>()> SoundDevice;
    // The screen the defaults of the settings are made for: the primary screen when not given.
    std::function<QRect()> Screen;
    // Runs once start-up is done, just before the main loop (tests act on the window here).
    std::function<void(TMainForm&)> BeforeMainLoop;
};

// Start-up, the main loop and shutdown on the application; the process's exit code. The
// caller has run InitializeUtils and set up the window foundation.
int RunProgram(QApplication& app, const std::vector<std::string>& args,
               const TProgramSetup& setup = {});

// What the program installs on the application before it starts: the hot-key manager, its
// key filter and the colour pickers' hot-key names, the clipboard and toolbar managers, the
// autocorrect option flags, Quick Personalization and the copying of what a new installation left
// for this user.
void InstallProgramServices(QApplication& app);

// The program's entry: the application object, the window foundation, then RunProgram.
// With VELMORAN_EXIT_WHEN_SHOWN=1 in the environment the program writes "shown" on its
// standard output as soon as the main window is on the screen and then closes, the way a
// measurement of start-up needs it.
int ProgramMain(int argc, char** argv);

} // namespace vel
