// The handle a document keeps on its file.

#include "engine/model/DocumentFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vel {

void TDocFileState::CloseHandle() {
    if (Handle >= 0) close(Handle); // closing releases the lock with it
    Handle = -1;
    Locked = false;
}

bool TDocFileState::MoveToReplacedFile(const std::string& fileName) {
    if (Handle < 0) return true;
    const bool lock = Locked;
    // The new handle is taken before the old one goes, so the lock never lapses for long.
    const int fresh = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    CloseHandle();
    if (fresh < 0) return false;
    if (lock && flock(fresh, LOCK_SH | LOCK_NB) != 0) {
        close(fresh);
        return false;
    }
    Handle = fresh;
    Locked = lock;
    return true;
}

} // namespace vel
