#include "platform/system/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vel {

namespace {
[[noreturn]] void Fail(int error, const std::string& what, const std::string& fileName) {
    throw std::system_error(error ? error : EIO, std::generic_category(),
                            what + " \"" + fileName + "\"");
}
} // namespace

std::string ResolveSymbolicLinks(const std::string& fileName) {
    std::string name = fileName;
    // A loop of links ends somewhere: the kernel gives up after 40 as well.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = readlink(name.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
        link.resize(static_cast<size_t>(n));
        if (link.front() != '/') {
            const size_t slash = name.rfind('/');
            link = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + link;
        }
        name = link;
    }
    return name;
}

namespace {

// The mode of a file that takes the target's place: the target's own, or that of a new file
// (0666 less the umask).
mode_t ModeForTarget(const std::string& target) {
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

int CreateTempFileBeside(const std::string& target, std::string& name) {
    constexpr std::string_view suffix = ".~tmpXXXXXX";
    constexpr size_t longestName = 255; // bytes, as Linux file systems allow
    const size_t slash = target.rfind('/');
    const size_t length = target.size() - (slash == std::string::npos ? 0 : slash + 1);
    name =
        (length + suffix.size() <= longestName ? target : FolderOf(target)) + std::string(suffix);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno, "Cannot create file", target);
    // mkstemp's 0600 would outlive the rename over the target.
    fchmod(fd, ModeForTarget(target));
    return fd;
}

TAtomicFile::TAtomicFile(const std::string& fileName) : target_(ResolveSymbolicLinks(fileName)) {
    struct stat old {};
    const bool exists = lstat(target_.c_str(), &old) == 0;
    // A chain of links that never ends (a loop) leaves a link here: renaming over it would
    // put a file where the link was.
    if (exists && S_ISLNK(old.st_mode)) Fail(ELOOP, "Cannot create file", fileName);
    // A file that may not be written is not replaced behind its back (root may write
    // anything, so a file without any write permission is refused for it too).
    if (exists) {
        const int denied = (old.st_mode & 0222) == 0            ? EACCES
                           : access(target_.c_str(), W_OK) != 0 ? errno
                                                                : 0;
        if (denied != 0) Fail(denied, "Cannot create file", fileName);
    }
    // The new file takes the mode of the one it replaces (CreateTempFileBeside gives it), and
    // its owner and group, where this process may give them.
    fd_ = CreateTempFileBeside(target_, temp_);
    if (exists) (void)!fchown(fd_, old.st_uid, old.st_gid);
}

TAtomicFile::~TAtomicFile() {
    Abort();
}

void TAtomicFile::Write(const void* data, size_t size) {
    if (fd_ < 0) Fail(EBADF, "Write error", target_);
    const char* p = static_cast<const char*>(data);
    int64_t at = written_;
    while (size > 0) {
        const ssize_t n = pwrite(fd_, p, size, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "Write error", target_);
        }
        if (n == 0) Fail(ENOSPC, "Write error", target_);
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    written_ = at;
    // A long file goes to the disk while it is written, a slice at a time, so that Commit
    // waits for little: the new slice is started, the one before it is waited for. Failures
    // show in Commit's fsync.
    constexpr int64_t Slice = int64_t{2} << 20;
    if (written_ - writingBack_ >= Slice) {
        sync_file_range(fd_, writingBack_, written_ - writingBack_, SYNC_FILE_RANGE_WRITE);
        if (writingBack_ > onDisk_)
            sync_file_range(fd_, onDisk_, writingBack_ - onDisk_,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER);
        onDisk_ = writingBack_;
        writingBack_ = written_;
    }
}

void TAtomicFile::Commit(const std::function<void()>& whileFlushing) {
    if (fd_ < 0) Fail(EBADF, "Write error", target_);
    int flushError = 0;
    if (whileFlushing) {
        // The journal's commit of a long file's blocks can take a tenth of a second after
        // its data went out slice by slice. The future's end waits for the flush, so a
        // caller that throws leaves once it is over, and Abort then removes the file.
        const int fd = fd_;
        auto flushed = std::async(std::launch::async, [fd] { return fsync(fd) == 0 ? 0 : errno; });
        do
            whileFlushing();
        while (flushed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
        flushError = flushed.get();
    } else if (fsync(fd_) != 0) {
        flushError = errno;
    }
    if (flushError != 0) Fail(flushError, "Write error", target_);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temp_.c_str());
        Fail(error, "Write error", target_);
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        unlink(temp_.c_str());
        Fail(error, "Cannot create file", target_);
    }
    temp_.clear();
    // The rename itself reaches the disk with its folder.
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

void TAtomicFile::Abort() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

void WriteFileAtomic(const std::string& fileName, std::string_view bytes) {
    TAtomicFile file(fileName);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

std::string ReadWholeFile(const std::string& fileName, size_t maxSize) {
    std::FILE* file = std::fopen(fileName.c_str(), "rbe");
    if (!file) Fail(errno, "Cannot open file", fileName);
    std::string bytes;
    char chunk[65536];
    size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (n > maxSize - bytes.size()) {
            tooLarge = true;
            break;
        }
        bytes.append(chunk, n);
    }
    bool failed = std::ferror(file);
    std::fclose(file);
    if (tooLarge) Fail(EFBIG, "File too large", fileName);
    if (failed) Fail(EIO, "Read error", fileName);
    return bytes;
}

std::string ReadRegularFile(const std::string& fileName, size_t maxSize) {
    // Opening a pipe without O_NONBLOCK waits for a writer that may never come.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Fail(errno, "Cannot open file", fileName);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        Fail(error, "Cannot open file", fileName);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "Not a regular file", fileName);
    }
    if (st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > maxSize) {
        close(fd);
        Fail(EFBIG, "File too large", fileName);
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    int error = 0;
    // A file that grows while it is read is read to the limit and no further.
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() >= maxSize) {
                char probe = 0;
                const ssize_t n = read(fd, &probe, 1);
                if (n > 0) error = EFBIG;
                break;
            }
            bytes.resize(std::min(maxSize, bytes.size() + 65536));
        }
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (error == EFBIG) Fail(EFBIG, "File too large", fileName);
    if (error != 0) Fail(EIO, "Read error", fileName);
    bytes.resize(done);
    return bytes;
}

std::string ReadFileOrEmpty(const std::string& fileName) {
    try {
        return ReadWholeFile(fileName);
    } catch (const std::system_error&) {
        return std::string();
    }
}

std::string KeepDamagedCopy(const std::string& fileName) {
    struct stat st {};
    if (lstat(fileName.c_str(), &st) != 0) return std::string();
    std::string copy;
    for (int n = 1; n < 1000; ++n) {
        copy = fileName + ".damaged" + (n > 1 ? std::to_string(n) : std::string());
        if (lstat(copy.c_str(), &st) != 0 && errno == ENOENT) break;
        copy.clear();
    }
    if (copy.empty()) return copy;
    try {
        WriteFileAtomic(copy, ReadWholeFile(fileName));
        return copy;
    } catch (const std::system_error&) {
        if (rename(fileName.c_str(), copy.c_str()) == 0) return copy;
    }
    return std::string();
}

std::string FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

} // namespace vel
