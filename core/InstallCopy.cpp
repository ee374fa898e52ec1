/*
 * Works out where a copy of the program may go, which files it consists of, and puts them there
 * one at a time. The typed destination is normalised against the mount table and can be checked
 * for overlap with other folders and for a mount that forbids execution. The list builders then
 * fill two parallel lists, whose pairs are meant for CopyInstallFile in list order, as the
 * settings file of a portable copy has to come last. The log class keeps its lines in memory
 * between Load and Save.
 */
#include "core/InstallCopy.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/text/Lines.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vel {

namespace {

constexpr const char* InstallLogFileCopy = "File Copy: ";

std::string InstallTrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name. A path
// ending with "/" gives an empty name.
std::string InstallFileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool IsRemovableInstallMount(const TMountEntry& mount, const TDriveProbe& probe) {
    return DriveTypeOfMount(mount, probe) == TDriveType::Removable;
}

// Pseudo file systems (proc, sysfs, cgroups, snaps' squashfs images) are no drives.
bool IsRealInstallDrive(const TMountEntry& mount) {
    // The root is accepted before the device test, so it counts even when its device is not named
    // below "/dev/".
    if (mount.MountPoint == "/") return true;
    if (mount.Device.compare(0, 5, "/dev/") != 0 || mount.FsType == "squashfs") return false;
    // Matches the folder itself or anything below it. The added "/" keeps a mount such as
    // "/bootcamp" from being taken for a part of "/boot".
    for (const char* system : {"/proc", "/sys", "/dev", "/boot", "/snap"})
        if (mount.MountPoint == system ||
            mount.MountPoint.compare(0, std::char_traits<char>::length(system) + 1,
                                     std::string(system) + "/") == 0)
            return false;
    return true;
}

// The drive part of a full path: its mount's point, "" for the root.
std::string InstallDrivePart(const TMountEntry& mount) {
    // The root's part is empty so that cutting it off "/home/x" leaves "/home/x" with its leading
    // slash, just as cutting "/media/usb" off "/media/usb/x" leaves "/x".
    return mount.MountPoint == "/" ? std::string() : mount.MountPoint;
}

std::string InstallMessage(std::string text, const std::string& value) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// A plain prefix test, so both arguments must end with "/": "/a/Velmoran2/" is then not within
// "/a/Velmoran/". Equal folders count as within.
bool IsWithinInstallFolder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0;
}

// One attempt: true when the destination holds the source's file or link.
bool CopyInstallEntryOnce(const std::string& source, const struct stat& st,
                          const std::string& destination) {
    // The new entry is built beside the destination, thus on the same file system, where rename
    // can put it in place in one step. Until then an existing destination stays untouched.
    const std::string partial = destination + ".vel-part";
    // Clears what an interrupted attempt left behind; otherwise O_EXCL below, or symlink, would
    // fail on the existing name.
    unlink(partial.c_str());
    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t n = readlink(source.c_str(), target.data(), target.size());
        if (n <= 0) return false;
        // readlink writes no final zero; the returned length alone tells where the target ends.
        target.resize(static_cast<size_t>(n));
        if (symlink(target.c_str(), partial.c_str()) != 0) return false;
    } else {
        const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        // Created with access for the owner alone while it is being filled; the source's
        // permissions follow once the content is complete.
        const int out =
            open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = out >= 0;
        char buffer[65536];
        while (ok) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                // An interrupted read is tried again; with another error ok turns false and ends
                // the loop.
                ok = errno == EINTR;
                continue;
            }
            // write may take fewer bytes than offered, so the rest is offered again from where it
            // stopped. A result of 0 counts as a failure, which keeps the loop from spinning.
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
        }
        // The data is flushed to the device before the rename, so that a full or failing drive is
        // noticed while the old destination still exists.
        ok = ok && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
        close(in);
        // close can report a late write error, so its result counts too.
        if (out >= 0 && close(out) != 0) ok = false;
        if (!ok) {
            unlink(partial.c_str());
            return false;
        }
    }
    // A folder in the destination's place is not replaced.
    struct stat old {};
    if ((lstat(destination.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) ||
        rename(partial.c_str(), destination.c_str()) != 0) {
        unlink(partial.c_str());
        return false;
    }
    return true;
}

} // namespace

std::vector<TMountEntry> ListInstallDrives(TInstallDirection direction, const TDriveProbe& probe) {
    std::vector<TMountEntry> drives;
    for (const TMountEntry& mount : ReadMountTable(probe)) {
        if (!IsRealInstallDrive(mount)) continue;
        const TDriveType type = DriveTypeOfMount(mount, probe);
        if (type == TDriveType::CdRom) continue;
        // Both sides are yes-or-no values: a removable mount passes for ToRemovable, a mount of
        // another kind for ToPC.
        if ((type == TDriveType::Removable) != (direction == TInstallDirection::ToRemovable))
            continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives,
                      [&](const TMountEntry& d) { return d.MountPoint == mount.MountPoint; });
        drives.push_back(mount);
    }
    return drives;
}

std::string MountTableFingerprint(const TDriveProbe& probe) {
    std::string print;
    for (const TMountEntry& mount : ReadMountTable(probe))
        print += mount.Device + '\t' + mount.MountPoint + '\n';
    return print;
}

std::string ProgramFilesFolder() {
    return HomeFolder() + "Applications";
}

std::string NormalizeDestination(const std::string& text, const std::string& selectedDrive,
                                 TInstallDirection direction, const TDriveProbe& probe,
                                 const std::string& programFiles) {
    std::string path = InstallTrimBlanks(text);
    const bool haveDrive = !selectedDrive.empty();
    // The root is held as an empty text, because "/" followed by "/x" would give a double slash.
    const std::string selected = selectedDrive == "/" ? std::string() : selectedDrive;
    if (path.empty() || path[0] != '/') {
        if (haveDrive) path = selected.empty() ? "/" : selected;
    } else if (haveDrive) {
        const TMountEntry mount = MountOfPath(path, probe);
        // True when the kind of the path's drive and the wanted kind differ. A path whose mount is
        // unknown is left as typed.
        if (!mount.MountPoint.empty() && IsRemovableInstallMount(mount, probe) !=
                                             (direction == TInstallDirection::ToRemovable)) {
            const std::string rest = path.substr(InstallDrivePart(mount).size());
            // With "/media/usb" selected for a removable copy, "/home/me/App" on the root mount
            // becomes "/media/usb/home/me/App". An empty rest gives "/media/usb/", whose slash is
            // removed below.
            path = selected + (rest.empty() || rest[0] != '/' ? "/" + rest : rest);
        }
    }
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return path;
    const TMountEntry mount = MountOfPath(path, probe);
    // Runs after the slash is removed, since mount points are compared without one: "/media/usb/"
    // has become "/media/usb" and ends up as "/media/usb/Velmoran".
    const bool bareDrive = path == "/" || (!mount.MountPoint.empty() && mount.MountPoint == path);
    if (bareDrive || (!programFiles.empty() && path == programFiles))
        path += path == "/" ? "Velmoran" : "/Velmoran";
    return path;
}

// Moves up from the full path until realpath succeeds, collecting the parts it drops. With
// "/home/me" existing, "/home/me/new/app" collects "app/", then "new/app/", and returns the
// resolved "/home/me/" followed by "new/app/".
std::string ResolvedFolder(const std::string& folder) {
    std::string existing = std::filesystem::path(folder).lexically_normal().string();
    while (existing.size() > 1 && existing.back() == '/')
        existing.pop_back();
    std::string rest;
    char buffer[PATH_MAX];
    for (;;) {
        if (realpath(existing.c_str(), buffer)) return WithSlash(buffer) + rest;
        const size_t slash = existing.rfind('/');
        // Nothing is left to shorten: a relative text without an existing part, or the root
        // itself, comes back unresolved.
        if (slash == std::string::npos || existing == "/") return WithSlash(folder);
        rest = existing.substr(slash + 1) + "/" + rest;
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
}

std::string NestedInstallFolder(const std::string& destination,
                                const std::vector<std::string>& folders) {
    const std::string dest = ResolvedFolder(destination);
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string other = ResolvedFolder(folder);
        // Tested both ways, as a destination that holds a source folder is as harmful as one
        // inside it. The folder is returned as the caller gave it, not resolved.
        if (IsWithinInstallFolder(dest, other) || IsWithinInstallFolder(other, dest)) return folder;
    }
    return {};
}

bool MountAllowsExecution(const std::string& path, const TDriveProbe& probe) {
    const TMountEntry mount = MountOfPath(path, probe);
    // An unknown mount, like a table without a matching entry, counts as allowing execution.
    if (mount.MountPoint.empty()) return true;
    // The options are the fourth field of the mount table; the last entry of the point counts.
    bool allowed = true;
    const std::string table = ReadFileOrEmpty(probe.MountsFile);
    for (std::string_view line : SplitLines(table)) {
        std::vector<std::string> fields;
        size_t p = 0;
        // Takes the first four blank-separated fields: device, mount point, type and options. Runs
        // of blanks count as one separator.
        while (fields.size() < 4 && p < line.size()) {
            while (p < line.size() && line[p] == ' ')
                ++p;
            const size_t start = p;
            while (p < line.size() && line[p] != ' ')
                ++p;
            if (p > start) fields.emplace_back(line.substr(start, p - start));
        }
        if (fields.size() < 4 || fields[0] != mount.Device) continue;
        std::string point = fields[1];
        while (point.size() > 1 && point.back() == '/')
            point.pop_back();
        // Blanks in mount points are escaped in the table; compare the escaped form too.
        std::string escaped;
        for (char c : mount.MountPoint)
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        if (point != escaped) continue;
        // Commas at both ends let the search match a whole option at any place: "rw,noexec"
        // becomes ",rw,noexec,".
        const std::string options = "," + fields[3] + ",";
        allowed = options.find(",noexec,") == std::string::npos;
    }
    return allowed;
}

std::string InstallTargetFolder(int kind) {
    std::string folder;
    if (kind == 0)
        folder = DataHomeFolder() + "Velmoran/";
    else if (kind == 3)
        folder = ConfigHomeFolder() + "Velmoran/";
    else
        folder = DocumentsFolder() + "Velmoran/";
    return folder;
}

void TInstallCopyList::AddInstallCopy(const std::string& source, const std::string& destination) {
    Sources.push_back(source);
    // Both lists grow together, as an entry is the pair at one index.
    Destinations.push_back(!destination.empty() && destination.back() == '/'
                               ? destination + InstallFileNameOf(source)
                               : destination);
}

void TInstallCopyList::AddInstallFolderTree(const std::string& folder, const std::string& target) {
    const std::string root = WithSlash(folder), into = WithSlash(target);
    std::vector<std::string> entries;
    ListFilesInTree(root, "*", entries, true);
    for (const std::string& entry : entries) {
        Sources.push_back(entry);
        // Cutting off the root's length, final slash included, leaves the relative path; that is
        // why root and target both get their slash first.
        Destinations.push_back(into + entry.substr(root.size()));
    }
}

TInstallCopyList BuildRemovableCopyList(const std::string& installFolder,
                                        const std::string& settingsFile) {
    const std::string into = WithSlash(installFolder);
    TInstallCopyList list;
    // Entries are listed without checking that they exist; CopyInstallFile reports an absent one
    // as Missing and does not ask.
    list.AddInstallCopy(ProgramFile(), into);
    list.AddInstallCopy(ProgramFolder() + "Hyphenation.dat", into);
    list.AddInstallCopy(ProgramFolder() + "License.txt", into);
    list.AddInstallFolderTree(GetDataFolder(4), into);
    list.AddInstallCopy(GetDataFolder(3) + "vlm.dat", into);
    // Last: until it is there, the copy is not a portable one.
    list.AddInstallCopy(settingsFile, into + "Velmoran.ini");
    return list;
}

TInstallCopyList BuildPcCopyList(const std::string& installFolder) {
    const std::string into = WithSlash(installFolder);
    const std::string data = InstallTargetFolder(4);
    const std::string program = InstallFileNameOf(ProgramFile());
    TInstallCopyList list;
    std::vector<std::string> entries;
    ListTreeEntries(ProgramFolder(), entries);
    for (const std::string& entry : entries) {
        const std::string relative = entry.substr(ProgramFolder().size());
        const size_t slash = relative.find('/');
        // A slash before the last character means an entry inside a sub-folder, such as
        // "Books/a.txt". It is skipped here because the tree of "Books/" is added as a whole.
        if (slash != std::string::npos && slash + 1 < relative.size()) continue; // deeper
        if (slash != std::string::npos) {
            // The portable copy's own temporary files stay behind.
            if (strcasecmp(relative.c_str(), "Temp/") == 0) continue;
            list.AddInstallFolderTree(entry, data + relative);
            continue;
        }
        // Files of the program itself are kept out of the user data folder. Names are compared
        // without regard to case, as the drive may have changed it.
        bool own = strcasecmp(relative.c_str(), program.c_str()) == 0;
        for (const char* name : {"vlm.exe", "Velmoran.ini", "vlm.dat", "Hyphenation.dat",
                                 "License.txt", "Install.log"})
            own = own || strcasecmp(relative.c_str(), name) == 0;
        const size_t dot = relative.rfind('.');
        // The last dot decides: "draft.TMP" is left out, "draft.tmp.txt" is copied.
        if (own || (dot != std::string::npos && strcasecmp(relative.c_str() + dot, ".tmp") == 0))
            continue;
        list.AddInstallCopy(entry, data);
    }
    list.AddInstallCopy(ProgramFile(), into);
    list.AddInstallCopy(ProgramFolder() + "Hyphenation.dat", into);
    list.AddInstallCopy(ProgramFolder() + "vlm.dat", InstallTargetFolder(3));
    return list;
}

TInstallCopyResult
CopyInstallFile(const std::string& source, const std::string& destination,
                const std::function<TCopyFailureAnswer(const std::string&)>& ask) {
    if (!destination.empty() && destination.back() == '/') {
        MakeFolders(destination);
        return TInstallCopyResult::Copied;
    }
    MakeFolders(FolderOf(destination));
    for (;;) {
        // Examined afresh on each attempt, since a retry may find the source changed or gone.
        // lstat describes a link itself, not its target.
        struct stat st {};
        if (lstat(source.c_str(), &st) != 0) return TInstallCopyResult::Missing;
        // Anything but a regular file or a link goes straight to the question, without a copy
        // attempt.
        if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
            CopyInstallEntryOnce(source, st, destination))
            return TInstallCopyResult::Copied;
        switch (ask(InstallMessage("Error writing file \"%s\".", destination))) {
        case TCopyFailureAnswer::Abort:
            return TInstallCopyResult::Aborted;
        case TCopyFailureAnswer::Ignore:
            return TInstallCopyResult::Skipped;
        case TCopyFailureAnswer::Retry:
            // The folder may have vanished with its drive since the last attempt, so it is made
            // again before the next one.
            MakeFolders(FolderOf(destination));
            break;
        }
    }
}

void TInstallLog::Load(const std::string& fileName) {
    // Cleared first, so a second Load replaces the earlier lines instead of adding to them.
    Lines_.clear();
    const std::string text = ReadFileOrEmpty(fileName);
    for (std::string_view line : SplitLines(text))
        if (!line.empty()) Lines_.emplace_back(line);
}

void TInstallLog::LogFileCopy(const std::string& path) {
    const std::string line = InstallLogFileCopy + path;
    // Whole lines are compared, so installing over an earlier copy does not list a file twice.
    for (const std::string& old : Lines_)
        if (old == line) return;
    Lines_.push_back(line);
}

void TInstallLog::Save(const std::string& fileName) const {
    std::string text;
    for (const std::string& line : Lines_)
        text += line + "\n";
    WriteFileAtomic(fileName, text);
}

std::string DesktopFolder() {
    std::string desktop;
    const std::string dirs = ReadFileOrEmpty(ConfigHomeFolder() + "user-dirs.dirs");
    for (std::string_view line : SplitLines(dirs)) {
        constexpr std::string_view key = "XDG_DESKTOP_DIR=\"";
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t close = line.rfind('"');
        // With no closing quote rfind finds the opening one, inside the key, and the line is
        // skipped; so is an empty value.
        if (close <= key.size()) continue;
        std::string value(line.substr(key.size(), close - key.size()));
        // "$HOME/Desk" gives the home folder plus "Desk": six characters, "$HOME/", are cut off. A
        // bare "$HOME" gives the home folder itself.
        if (value.compare(0, 5, "$HOME") == 0)
            value = HomeFolder() + (value.size() > 6 ? value.substr(6) : std::string());
        // A relative value is ignored. The loop runs on, so the last usable line wins.
        if (!value.empty() && value[0] == '/') desktop = WithSlash(value);
    }
    // user-dirs.dirs names the home folder itself when the user has no desktop folder.
    if (desktop.empty() || desktop == HomeFolder()) desktop = HomeFolder() + "Desktop/";
    return FolderExists(desktop) ? desktop : std::string();
}

} // namespace vel
