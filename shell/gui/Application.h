#pragma once
// The program's application object: Qt's, with the one thing the program adds to it. An
// exception that leaves an event handler must not run through Qt's code (which is not made
// for it); notify catches it where the event was delivered and hands it to the exception
// handler, as the program's main loop does: the main window's HandleException once it
// exists, the top-level exception box before.

#include <QApplication>

#include <functional>
#include <string>

namespace vel {

// Thrown to end start-up without a word: the associate and uninstall modes, and the hand-over
// to a running instance. Never shown.
struct TSilentAbort {};

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The exception box of the top level: "Exception:\r%s" as an error box.
void ShowExceptionBox(const std::string& message);

// The text of the exception being handled (in a catch block); "" for the silent abort.
std::string CurrentExceptionText();

// The program's icons, drawn at run time: 1 the program, 8 uninstalling.
QIcon ProgramIcon(int resource);

} // namespace vel
