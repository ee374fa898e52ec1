/*
 * Turns SIGTERM into a flag and a byte in a pipe, both shared by the whole file, so that the main
 * loop can notice the signal and act on it outside the handler. The handler has to be installed
 * first: until then there is no descriptor to watch.
 */
#include "shell/SessionEnd.h"

#include "engine/model/Document.h"
#include "shell/DocDisp.h"
#include "shell/ShellManagers.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vel {

namespace {

volatile sig_atomic_t requested = 0;
int pipeEnds[2] = {-1, -1};

extern "C" void OnTerminate(int) {
    const int saved = errno;
    requested = 1;
    const char byte = 1;
    // A full pipe already says that a signal came.
    ssize_t written = write(pipeEnds[1], &byte, 1);
    (void)written;
    errno = saved;
}

} // namespace

bool InstallTerminationHandler() {
    if (pipeEnds[0] >= 0) return true;
    int ends[2];
    // O_NONBLOCK keeps the handler from blocking on a full pipe and lets the emptying loop end
    // once no byte is left.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // Stored before sigaction, so that a signal arriving at once finds a pipe to write to.
    pipeEnds[0] = ends[0];
    pipeEnds[1] = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, nullptr) != 0) {
        close(ends[0]);
        close(ends[1]);
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    return true;
}

int TerminationFileDescriptor() {
    return pipeEnds[0];
}

bool TerminationRequested() {
    return requested != 0;
}

bool TakeTerminationRequest() {
    // The flag first: a signal that comes while the pipe is emptied leaves its byte behind
    // or is seen here.
    bool taken = requested != 0;
    requested = 0;
    char buffer[64];
    if (pipeEnds[0] >= 0)
        while (read(pipeEnds[0], buffer, sizeof buffer) > 0)
            taken = true;
    return taken;
}

int WriteSafeCopies(TDocDispatcher& dispatcher) {
    const auto& write = ShellManagers().WriteSafeCopy;
    if (!write) return 0;
    int written = 0;
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        try {
            // A copy that throws counts as not written, and the loop goes on.
            if (write(*dispatcher.GetDocument(i))) ++written;
        } catch (...) {
        }
    }
    return written;
}

} // namespace vel
