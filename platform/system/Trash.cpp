/*
 * Puts an item into the trash by renaming it, which works only within one file system. MoveToTrash
 * makes the path absolute, lets TrashFolderFor choose between the user's trash and one at the top
 * of the item's mount, writes the info record and then renames. The record is taken back when the
 * rename fails.
 */
#include "platform/system/Trash.h"

#include "platform/system/Drives.h"
#include "platform/system/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace {

// Works on bytes, not characters: a space becomes %20 and a UTF-8 "é" becomes %C3%A9, while
// slashes stay.
std::string PercentEncode(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    for (char ch : path) {
        // char may be signed; without the cast a byte such as 0xC3 could give a negative index
        // into hex.
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            r += ch;
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

// "docs/link/" loses its last slash and splits into "docs/" and "link"; only "docs/" is resolved.
// The result is empty when the folder cannot be resolved.
std::string Absolute(const std::string& path) {
    // The item itself may be a symbolic link: resolve only its folder.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string::npos ? "." : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    char buf[PATH_MAX];
    if (!realpath(folder.c_str(), buf)) return std::string();
    std::string r = buf;
    if (r.back() != '/') r += '/';
    return r + name;
}

bool SameDevice(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // lstat judges a link by where it lies itself, since the rename moves the link and not its
    // target.
    return lstat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

std::string TrashFolderFor(const std::string& path) {
    std::string abs = Absolute(path);
    std::string home = DataHomeFolder() + "Trash/";
    // Made before the comparison, because SameDevice gives false for a folder that does not exist.
    MakeFolders(DataHomeFolder(), 0700);
    if (abs.empty() || SameDevice(abs, DataHomeFolder())) return home;
    // The mount is looked up for the containing folder: "/mnt/usb/a.txt" asks for "/mnt/usb/".
    TMountEntry mount = MountOfPath(abs.substr(0, abs.rfind('/') + 1));
    if (mount.MountPoint.empty()) return home;
    std::string top = mount.MountPoint == "/" ? "/" : mount.MountPoint + "/";
    return top + ".Trash-" + std::to_string(getuid()) + "/";
}

bool MoveToTrash(const std::string& path) {
    std::string abs = Absolute(path);
    struct stat st {};
    if (abs.empty() || lstat(abs.c_str(), &st) != 0) return false;
    std::string trash = TrashFolderFor(abs);
    if (!MakeFolders(trash + "files", 0700) || !MakeFolders(trash + "info", 0700)) return false;
    std::string base = abs.substr(abs.rfind('/') + 1);
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string info = "[Trash Info]\nPath=" + PercentEncode(abs) + "\nDeletionDate=" + date + "\n";
    for (int n = 1; n < 10000; ++n) {
        // Names tried for "a.txt" are "a.txt", "a.txt.2", "a.txt.3" and so on.
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        std::string infoFile = trash + "info/" + name + ".trashinfo";
        // The info file is made exclusively: its name reserves the name in files/.
        int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        // A write error may show up only on closing, so a failed close counts as an unwritten
        // record.
        if (close(fd) != 0) written = false;
        std::string target = trash + "files/" + name;
        // rename would silently replace a file already at the target, so its absence is checked
        // first.
        if (written && lstat(target.c_str(), &st) == 0) {
            unlink(infoFile.c_str()); // a stray file without its record: take the next name
            continue;
        }
        if (written && rename(abs.c_str(), target.c_str()) == 0) return true;
        unlink(infoFile.c_str());
        return false;
    }
    return false;
}

} // namespace vel
