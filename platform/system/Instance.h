#pragma once
// The channel between running instances of the program: each instance listens on a local
// (Unix-domain) socket of its own in a private folder, and a second start sends its requests
// there. One request travels per connection: a sub-command byte and one text (a path, or the
// desktop's activation token), answered with one 32-bit result.
//
// Only the same user may talk to an instance: the folder is made with mode 0700 and must be
// ours, and the receiver checks each caller's user id on the socket (SO_PEERCRED). A text
// longer than a path may be on this system is refused whole, never cut.
//
// Each instance holds a lock on "<name>.lock" beside its "<name>.sock" for as long as it
// runs. The kernel drops that lock when a process dies, so a socket whose lock is free is
// stale and is removed by the next start. A second lock, "start.lock", is held while a start
// looks for a running instance and, finding none, opens its own socket: two starts at the
// same moment thus end up with one instance.
//
// The receiver is made for a GUI event loop: watch FileDescriptor() for reading (a
// QSocketNotifier) and call Poll() when it is readable; Poll serves every waiting request
// through the handler on the calling thread and never blocks for long. Requests that arrive
// before the loop runs wait on the socket. No threads are used.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vel {

// The longest text a request may carry: the longest path the system allows.
extern const size_t MaxInstanceTextLength;

struct TInstanceRequest {
    uint8_t SubCommand = 0;
    std::string Text;
};
// Answers one request; runs on the thread that calls TInstanceServer::Poll.
using TInstanceRequestHandler = std::function<int32_t(const TInstanceRequest&)>;
// Reads the user id of the process at the other end of a connected socket; false when it
// cannot be told. Tests put in their own to play a caller of another user.
using TPeerUidReader = std::function<bool(int socket, uid_t& uid)>;
bool ReadPeerUid(int socket, uid_t& uid);

// The folder of the instance sockets: "instances/" in the private temporary folder (under
// $XDG_RUNTIME_DIR), created 0700. Empty when no safe folder could be made; then every
// start is an instance of its own. SetInstanceFolder puts it elsewhere (tests); an empty
// argument restores the default.
std::string InstanceFolder();
void SetInstanceFolder(const std::string& folder);
// The socket and lock files are made only in a private folder (IsPrivateFolder,
// platform/system/Folders.h).

// "start.lock" of the folder, held from construction until Release or destruction.
class TInstanceStartLock {
public:
    // Waits up to timeoutMs for another start to finish; Held() tells whether it got it.
    explicit TInstanceStartLock(const std::string& folder, int timeoutMs = 30000);
    ~TInstanceStartLock();
    TInstanceStartLock(const TInstanceStartLock&) = delete;
    TInstanceStartLock& operator=(const TInstanceStartLock&) = delete;
    bool Held() const { return Fd_ >= 0; }
    void Release();

private:
    int Fd_ = -1;
};

// This instance's end of the channel.
class TInstanceServer {
public:
    // Opens this instance's lock and socket in the folder; nullptr when the folder is not
    // private or the socket cannot be made (the path too long for a socket address, say).
    static std::unique_ptr<TInstanceServer> Start(const std::string& folder);
    ~TInstanceServer(); // closes and removes the socket, then frees the lock
    TInstanceServer(const TInstanceServer&) = delete;
    TInstanceServer& operator=(const TInstanceServer&) = delete;

    // The listening socket, to be watched for reading.
    int FileDescriptor() const { return Listen_; }
    const std::string& SocketPath() const { return SocketPath_; }

    // Accepts and answers the connections waiting now (up to 64; the descriptor stays
    // readable while more wait). A caller of another user is
    // closed unanswered; a request that is malformed or too long is answered with 0 and
    // never reaches the handler. Waits at most waitMs for a caller that connected to send its
    // request. Returns the number of requests given to the handler.
    int Poll(const TInstanceRequestHandler& handler, int waitMs = 2000);

    void SetPeerUidReader(TPeerUidReader reader) { PeerUid_ = std::move(reader); }

private:
    TInstanceServer() = default;
    void Serve(int connection, const TInstanceRequestHandler& handler, int waitMs, int& served);

    int Listen_ = -1;
    int LockFd_ = -1;
    std::string SocketPath_, LockPath_;
    TPeerUidReader PeerUid_ = ReadPeerUid;
};

// The sockets of the other instances that run now, oldest first; stale sockets and locks
// found on the way are removed. This process's own socket is never listed.
std::vector<std::string> ListRunningInstances(const std::string& folder);

// Sends one request and waits up to timeoutMs for the answer; nothing when the instance
// could not be reached, refused the caller or did not answer in time. A text longer than
// MaxInstanceTextLength is not sent.
std::optional<int32_t> SendInstanceRequest(const std::string& socketPath, uint8_t subCommand,
                                           std::string_view text, int timeoutMs = 10000);

} // namespace vel
