#pragma once
// Instances for single-instance tests: a private scratch folder for the sockets, an
// instance of "another process" that this test process plays itself, and a stale one.

#include "platform/system/Instance.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vel::test {

// A 0700 folder (mkdtemp makes it so), removed afterwards.
struct TInstanceScratch {
    TInstanceScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velinstXXXXXX").string();
        Folder = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TInstanceScratch() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::string Folder;
};

// Lays out "<name>.lock" and a listening "<name>.sock" as an instance does. With held, the
// lock is taken through a descriptor of its own, so the files look like those of a live
// process; without, like those of one that died.
class TFakeInstance {
public:
    TFakeInstance(const std::string& folder, const std::string& name, bool held) {
        Lock = folder + name + ".lock";
        Socket = folder + name + ".sock";
        LockFd_ = open(Lock.c_str(), O_RDWR | O_CREAT, 0600);
        if (held) flock(LockFd_, LOCK_EX);
        SocketFd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        Socket.copy(address.sun_path, sizeof address.sun_path - 1);
        bind(SocketFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(SocketFd_, 4);
        if (!held) {
            close(LockFd_);
            close(SocketFd_);
            LockFd_ = SocketFd_ = -1;
        }
    }
    ~TFakeInstance() {
        if (LockFd_ >= 0) close(LockFd_);
        if (SocketFd_ >= 0) close(SocketFd_);
    }
    std::string Lock, Socket;

private:
    int LockFd_ = -1, SocketFd_ = -1;
};

} // namespace vel::test
