#include "platform/system/Instance.h"

#include "platform/system/Files.h"
#include "platform/system/Folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace vel {

const size_t MaxInstanceTextLength = PATH_MAX - 1; // PATH_MAX counts the closing NUL

namespace {

// Request: the magic, the sub-command, the text's length (4 bytes, little-endian), the
// text. Answer: the result as 4 bytes, little-endian.
constexpr char Magic[4] = {'V', 'l', 'm', '1'};
constexpr size_t HeaderSize = 9;

std::string FolderOverride;

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

using TClock = std::chrono::steady_clock;

int MsLeft(TClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the socket to become readable or writable until the deadline.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, MsLeft(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool ReadAll(int fd, char* data, size_t size, TClock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        if (!WaitFor(fd, POLLIN, deadline)) return false;
        ssize_t n = recv(fd, data + done, size - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0) {
            return false;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const char* data, size_t size, TClock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // No SIGPIPE when the other side has gone: that is an ordinary failure here.
        ssize_t n = send(fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

void PutUint32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetUint32(const char* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int OpenLockFile(const std::string& path, bool create) {
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    return open(path.c_str(), flags, 0600);
}

// "<start time in ns, 16 hex digits>-<pid>": names sort in the order instances started.
std::string NewInstanceName() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long ns = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                            static_cast<unsigned long long>(now.tv_nsec);
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%ld", ns, static_cast<long>(getpid()));
    return name;
}

bool IsOwnInstanceName(const std::string& name) {
    size_t dash = name.find('-');
    return dash != std::string::npos && name.substr(dash + 1) == std::to_string(getpid());
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool ReadPeerUid(int socket, uid_t& uid) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    uid = cred.uid;
    return true;
}

std::string InstanceFolder() {
    if (!FolderOverride.empty()) return FolderOverride;
    std::string base = PrivateTempFolder();
    if (base.empty()) return std::string();
    std::string folder = base + "instances/";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return IsPrivateFolder(folder) ? folder : std::string();
}

void SetInstanceFolder(const std::string& folder) {
    FolderOverride = WithSlash(folder);
}

TInstanceStartLock::TInstanceStartLock(const std::string& folder, int timeoutMs) {
    if (!IsPrivateFolder(folder)) return;
    Fd_ = OpenLockFile(WithSlash(folder) + "start.lock", true);
    if (Fd_ < 0) return;
    auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (flock(Fd_, LOCK_EX | LOCK_NB) == 0) return;
        if ((errno != EWOULDBLOCK && errno != EINTR) || MsLeft(deadline) == 0) break;
        // The holder is handing files over or opening its socket: a short wait.
        poll(nullptr, 0, std::min(25, MsLeft(deadline)));
    }
    CloseFd(Fd_);
}

TInstanceStartLock::~TInstanceStartLock() {
    Release();
}

void TInstanceStartLock::Release() {
    CloseFd(Fd_); // closing the file drops the lock
}

std::unique_ptr<TInstanceServer> TInstanceServer::Start(const std::string& folderName) {
    std::string folder = WithSlash(folderName);
    if (!IsPrivateFolder(folder)) return nullptr;
    std::unique_ptr<TInstanceServer> server(new TInstanceServer);
    std::string name = folder + NewInstanceName();
    server->LockPath_ = name + ".lock";
    server->SocketPath_ = name + ".sock";
    sockaddr_un address{};
    if (!MakeAddress(server->SocketPath_, address)) return nullptr;

    // The lock comes first and goes last, so a socket without a held lock is always stale.
    // It is locked under another name and then renamed into place: a lock file that
    // another start could find unlocked would be taken for stale and removed.
    std::string fresh = name + ".new";
    server->LockFd_ = open(fresh.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0600);
    if (server->LockFd_ < 0 || flock(server->LockFd_, LOCK_EX | LOCK_NB) != 0 ||
        rename(fresh.c_str(), server->LockPath_.c_str()) != 0) {
        unlink(fresh.c_str());
        CloseFd(server->LockFd_);
        return nullptr;
    }
    server->Listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->Listen_ < 0 ||
        bind(server->Listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(server->Listen_, 64) != 0) {
        server.reset(); // the destructor removes what was made
        return nullptr;
    }
    return server;
}

TInstanceServer::~TInstanceServer() {
    if (Listen_ >= 0) unlink(SocketPath_.c_str());
    CloseFd(Listen_);
    if (LockFd_ >= 0) unlink(LockPath_.c_str());
    CloseFd(LockFd_);
}

int TInstanceServer::Poll(const TInstanceRequestHandler& handler, int waitMs) {
    int served = 0;
    // A bounded batch: callers that keep coming are served on the next call, so the event
    // loop gets its turn.
    for (int n = 0; n < 64; ++n) {
        int connection = accept4(Listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return served; // EAGAIN: nobody else is waiting
        }
        Serve(connection, handler, waitMs, served);
        close(connection);
    }
    return served;
}

void TInstanceServer::Serve(int connection, const TInstanceRequestHandler& handler, int waitMs,
                            int& served) {
    uid_t uid = 0;
    if (!PeerUid_ || !PeerUid_(connection, uid) || uid != getuid()) return;
    auto deadline = TClock::now() + std::chrono::milliseconds(waitMs);
    char header[HeaderSize];
    if (!ReadAll(connection, header, HeaderSize, deadline)) return;
    TInstanceRequest request;
    request.SubCommand = static_cast<uint8_t>(header[4]);
    uint32_t length = GetUint32(header + 5);
    int32_t result = 0;
    if (std::memcmp(header, Magic, sizeof Magic) == 0 && length <= MaxInstanceTextLength) {
        request.Text.resize(length);
        if (!ReadAll(connection, request.Text.data(), length, deadline)) return;
        // A NUL would end the path early at the system's calls: refused like a cut path.
        if (request.Text.find('\0') == std::string::npos) {
            result = handler(request);
            ++served;
        }
    }
    char answer[4];
    PutUint32(answer, static_cast<uint32_t>(result));
    WriteAll(connection, answer, sizeof answer, TClock::now() + std::chrono::milliseconds(waitMs));
}

std::vector<std::string> ListRunningInstances(const std::string& folderName) {
    std::vector<std::string> found;
    std::string folder = WithSlash(folderName);
    if (!IsPrivateFolder(folder)) return found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        bool isLock = EndsWith(name, ".lock");
        bool isSocket = EndsWith(name, ".sock");
        if ((!isLock && !isSocket) || name == "start.lock") continue;
        std::string base = name.substr(0, name.size() - 5);
        std::string socketPath = folder + base + ".sock";
        std::string lockPath = folder + base + ".lock";
        if (isSocket) {
            // A socket is judged by its lock below; one without a lock file is stale.
            if (access(lockPath.c_str(), F_OK) != 0 && errno == ENOENT) unlink(socketPath.c_str());
            continue;
        }
        if (IsOwnInstanceName(base)) continue;
        int fd = OpenLockFile(lockPath, false);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its instance has ended without cleaning up.
            unlink(socketPath.c_str());
            unlink(lockPath.c_str());
        } else if (errno == EWOULDBLOCK) {
            struct stat st {};
            if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
                found.push_back(socketPath);
        }
        close(fd);
    }
    return found;
}

std::optional<int32_t> SendInstanceRequest(const std::string& socketPath, uint8_t subCommand,
                                           std::string_view text, int timeoutMs) {
    if (text.size() > MaxInstanceTextLength) return std::nullopt;
    sockaddr_un address{};
    if (!MakeAddress(socketPath, address)) return std::nullopt;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // A receiver whose queue is full makes connect wait: no longer than the send time-out.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::optional<int32_t> result;
    auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string message(Magic, sizeof Magic);
        message += static_cast<char>(subCommand);
        char length[4];
        PutUint32(length, static_cast<uint32_t>(text.size()));
        message.append(length, 4);
        message.append(text);
        char answer[4];
        if (WriteAll(fd, message.data(), message.size(), deadline) &&
            ReadAll(fd, answer, sizeof answer, deadline))
            result = static_cast<int32_t>(GetUint32(answer));
    }
    close(fd);
    return result;
}

} // namespace vel
