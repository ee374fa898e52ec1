#pragma once
// One window per user: a start with files hands them to the instance that already runs and
// ends. This is the protocol on top of the channel of platform/system/Instance.h: the
// sub-commands, the order a start sends them in, and what a running instance answers.
//
// Start-up calls StartSingleInstance once, after the command line was parsed. When it hands
// the files over, the process ends without a window and without writing settings. Otherwise
// it returns this instance's server (nullptr when no private folder could be had: the
// program then simply runs without the hand-over). The main window keeps the server, watches
// its FileDescriptor() with a QSocketNotifier and, when it is readable, calls
//     server->Poll([&](const TInstanceRequest& r) { return AnswerInstanceRequest(host, r); });
// where host is the main window's TInstanceHost. Requests that come before the window
// exists wait on the socket.

#include "platform/system/Instance.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel {

enum TInstanceCommand : uint8_t {
    icComeForward = 0,   // text: the caller's desktop activation token, possibly empty
    icTakeFiles = 1,     // will you take files to open?
    icOpenFile = 2,      // text: the file's full path
    icPrintFile = 3,     // text: the file's full path
    icIsMinimised = 4,   // 1 when minimised
    icMinimiseAgain = 5, // after printing in an instance that was minimised before
    icNoSettings = 6,    // started to neither load nor save settings?
};

// What a running instance is asked for. Implemented by the main window; tests record.
class TInstanceHost {
public:
    virtual ~TInstanceHost() = default;
    // Closing, or in a state that refuses requests: every request is answered with 0.
    virtual bool RefusesRequests() = 0;
    // The main window is enabled (no modal dialog runs).
    virtual bool MainWindowEnabled() = 0;
    virtual int OpenDocumentCount() = 0;
    // False while the active document (if any) is in a state that forbids opening another.
    virtual bool ActiveDocumentAllowsOpening() = 0;
    // Restores the application from the minimised state and brings it to the foreground;
    // the token (when not empty) is the desktop's permission to take the focus.
    virtual void ComeForward(const std::string& activationToken) = 0;
    // Opens the file as the command line would; true on success. Failures are reported
    // to the user by the host.
    virtual bool OpenFile(const std::string& path) = 0;
    virtual void ExecuteCommand(int32_t command) = 0;
    virtual bool IsMinimised() = 0;
    virtual void Minimise() = 0;
};

// The commands a file handed over for printing runs on success: print, then close.
inline constexpr int32_t InstancePrintCommand = 280;
inline constexpr int32_t InstanceCloseCommand = 140;
// An instance with this many documents open takes no more.
inline constexpr int InstanceDocumentLimit = 100;

// The receiver's answer to one request. A path must be absolute; anything else is answered
// with 0. An instance started only to print (StartMode 2) refuses every request.
int32_t AnswerInstanceRequest(TInstanceHost& host, const TInstanceRequest& request);

// The socket of the first other instance that accepts the mode, or empty: 0 any running
// instance; 1 and 2 one that will take files; 3 one started to neither load nor save
// settings.
std::string FindRunningInstance(int mode, const std::string& folder = InstanceFolder());

// Hands the command line's files (CmdLineFiles, StartMode) to a running instance: true when
// they were handed over and this instance must end. Files to print with PrintTo or
// NoPrintDialog, and any document project (".vdpr"), are never handed over. A path too long
// for the system is not sent; it is added to `refused` when given. Call it with the start
// lock held (StartSingleInstance does).
bool HandOverToRunningInstance(const std::string& folder = InstanceFolder(),
                               std::vector<std::string>* refused = nullptr);

struct TInstanceStart {
    bool HandedOver = false;
    std::unique_ptr<TInstanceServer> Server; // this instance's socket when not handed over
    std::vector<std::string> RefusedFiles;   // paths too long to hand over
};
// Under the start lock: the hand-over and, when nothing was handed over, this instance's
// own socket, so that a start at the same moment finds it.
TInstanceStart StartSingleInstance(const std::string& folder = InstanceFolder());

} // namespace vel
