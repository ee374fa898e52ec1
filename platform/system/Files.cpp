#include "platform/system/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

void WriteFileAtomic(const std::string& fileName, std::string_view bytes) {
    std::string temp = fileName + ".~tmpXXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) Fail(errno, "Cannot create file", fileName);
    // Keep the mode of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat old {};
    mode_t mode = 0;
    if (stat(fileName.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            close(fd);
            unlink(temp.c_str());
            Fail(error, "Write error", fileName);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        int error = errno;
        unlink(temp.c_str());
        Fail(error, "Write error", fileName);
    }
    if (rename(temp.c_str(), fileName.c_str()) != 0) {
        int error = errno;
        unlink(temp.c_str());
        Fail(error, "Cannot create file", fileName);
    }
}

std::string ReadWholeFile(const std::string& fileName, size_t maxSize) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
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

} // namespace vel
