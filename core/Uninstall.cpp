/*
 * Undoes an installation by working through the installation log from its last line to its first,
 * then removes the data folder, the associations, the registrations and the settings. One
 * TUninstaller lives through the run: its removal methods test a path against the program's folder
 * and the kept folders before they touch the disk, and they add whatever failed or was refused to
 * one problem list. That list alone decides between Complete and Incomplete. Order matters: the
 * log is in memory before it is deleted, and the program's folder is tried last, when it may have
 * become empty.
 */
#include "core/Uninstall.h"

#include "core/Associations.h"
#include "core/Instance.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/text/Lines.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vel {

namespace {

constexpr size_t ListedProblems = 20; // more would not fit a message box

// The path's components; false unless the path is absolute and free of "." and "..",
// which could lead a path that looks inside a folder out of it.
bool SplitAbsolute(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty() || path[0] != '/') return false;
    size_t pos = 1;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(pos, end - pos);
        if (part == "." || part == "..") return false;
        // Empty parts from doubled or trailing slashes are dropped, so "/a//b/" gives "a" and "b".
        // The path "/" succeeds with no parts at all.
        if (!part.empty()) parts.push_back(part);
        pos = end + 1;
    }
    return true;
}

// Builds a path from the first count parts: of "a", "b", "c" with count 2 it makes "/a/b", and
// with count 0 it makes "/".
std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += "/" + parts[i];
    return path.empty() ? "/" : path;
}

// True when the path is the folder or lies below it (folder ends with "/").
bool IsWithin(const std::string& path, const std::string& folder) {
    // The slash added to the path lets the folder itself match, and it keeps "/opt/vel2" from
    // passing as something inside "/opt/vel/".
    return WithSlash(path).compare(0, folder.size(), folder) == 0;
}

class TUninstaller {
public:
    explicit TUninstaller(const std::vector<std::string>& keptFolders) {
        Program_ = WithSlash(ProgramFolder());
        std::vector<std::string> kept = keptFolders;
        kept.push_back(GetDataFolder(4));
        for (const std::string& folder : kept) {
            if (folder.empty()) continue;
            Kept_.push_back(WithSlash(folder));
            // The tests in IsKept compare text only, so a folder reached through links is kept
            // under its resolved name as well. One that cannot be resolved is kept as spelled.
            char real[PATH_MAX];
            if (realpath(folder.c_str(), real)) Kept_.push_back(WithSlash(real));
        }
    }

    void RemoveListedFile(const std::string& path) {
        std::vector<std::string> parts;
        std::string normal;
        // The order of these tests counts: normal is set only in the last one, from parts that
        // SplitAbsolute has accepted. The path "/" has no parts and is refused here. The problem
        // list shows the path as the log spelled it.
        if (!SplitAbsolute(path, parts) || parts.empty() ||
            IsKept(normal = Join(parts, parts.size())))
            return Refuse(path);
        // The second test sends the program's folder itself into this branch too, because it is no
        // file inside that folder.
        if (!IsWithin(normal, Program_) || WithSlash(normal) == Program_) {
            // Outside the program's folder only its own registrations may go.
            if (normal == MimePackageFile() || IsOwnDesktopEntry(normal))
                Check(unlink(normal.c_str()) == 0 || errno == ENOENT, path);
            else
                Refuse(path);
            return;
        }
        if (!ReachedWithoutLinks(parts)) return Refuse(path);
        struct stat st {};
        // lstat looks at a link itself and not at its target. A file that is already gone counts
        // as removed, so it is not listed as a problem.
        if (lstat(normal.c_str(), &st) != 0) return Check(errno == ENOENT, path);
        if (S_ISDIR(st.st_mode)) return Refuse(path);
        Check(unlink(normal.c_str()) == 0 || errno == ENOENT, path); // a link goes as a link
    }

    void RemoveListedFolder(const std::string& path) {
        std::vector<std::string> parts;
        std::string normal;
        // Unlike in RemoveListedFile, the program's folder itself gets through here. rmdir then
        // leaves it in place while the log or anything else is still in it.
        if (!SplitAbsolute(path, parts) || IsKept(normal = Join(parts, parts.size())) ||
            !IsWithin(normal, Program_) || !ReachedWithoutLinks(parts))
            return Refuse(path);
        struct stat st {};
        if (lstat(normal.c_str(), &st) != 0) return Check(errno == ENOENT, path);
        if (!S_ISDIR(st.st_mode)) return Refuse(path);
        // A folder that still holds something stays; that is no failure.
        Check(rmdir(normal.c_str()) == 0 || errno == ENOTEMPTY || errno == EEXIST, path);
    }

    // The common data folder goes whole, unless a folder of the user's data lies in it.
    void RemoveDataFolder(const std::string& folder) {
        // Tested both ways round: a kept folder inside this one would be deleted with the tree,
        // and a folder inside a kept one is the user's data itself.
        for (const std::string& kept : Kept_)
            if (IsWithin(kept, folder) || IsWithin(folder, kept)) return Refuse(folder);
        Check(DeleteFolderTree(folder), folder);
    }

    // Where success depends on errno, callers read it inside the argument, straight after the
    // failed call, before the list can grow and change it.
    void Check(bool ok, const std::string& what) {
        if (!ok) Problems_.push_back(what);
    }
    void Refuse(const std::string& what) { Problems_.push_back(what); }
    const std::vector<std::string>& Problems() const { return Problems_; }

private:
    bool IsKept(const std::string& path) const {
        for (const std::string& kept : Kept_)
            if (IsWithin(path, kept)) return true;
        return false;
    }

    // Every folder between the program's folder and the path's last part is a real folder,
    // not a link that could lead elsewhere.
    bool ReachedWithoutLinks(const std::vector<std::string>& parts) const {
        std::vector<std::string> programParts;
        SplitAbsolute(Program_, programParts);
        // Here n is a number of leading parts. With the program in "/opt/vel" and the path
        // "/opt/vel/a/b/f" it runs from 3 to 4 and tests "/opt/vel/a" and "/opt/vel/a/b". The last
        // part is left to the caller, and a missing folder on the way fails as a link does.
        for (size_t n = programParts.size() + 1; n < parts.size(); ++n) {
            struct stat st {};
            if (lstat(Join(parts, n).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
        return true;
    }

    // Ends with a slash, as each entry of Kept_ does, because IsWithin relies on it.
    std::string Program_;
    std::vector<std::string> Kept_;
    std::vector<std::string> Problems_;
};

// Fills in the first "%s" only. The value is not searched again, so a "%s" inside a file name
// stays as it is.
std::string Replace(std::string text, const std::string& value) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

} // namespace

TUninstallResult UninstallProgram(const TUninstallPrompts& prompts,
                                  const std::vector<std::string>& keptFolders) {
    if (!FindRunningInstance(0).empty()) {
        prompts.Inform("There are running instances of Velmoran Word Processor on your "
                       "computer.\rPlease close them first.");
        return TUninstallResult::OtherInstanceRunning;
    }
    if (!prompts.Confirm("Are you sure that you want to completely remove Velmoran Word "
                         "Processor from your computer?"))
        return TUninstallResult::Declined;
    std::string logName = ProgramFolder() + "Install.log";
    std::string log;
    // Without a readable log nothing is removed, not even the data and settings that could be
    // found without it.
    try {
        log = ReadWholeFile(logName);
    } catch (const std::system_error&) {
        prompts.ShowError(
            Replace("Cannot open install log file (\"%s\").\rUnable to uninstall.", logName));
        return TUninstallResult::NoLog;
    }

    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(log))
        lines.emplace_back(line);
    TUninstaller u(keptFolders);
    const std::string fileCopy = "File Copy: ", madeDir = "Made Dir: ";
    // Where a folder was logged before the files copied into it, going backwards empties it before
    // its own line comes up. Forwards, rmdir would find it full and leave it. Lines with neither
    // prefix are passed over.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->compare(0, fileCopy.size(), fileCopy) == 0)
            u.RemoveListedFile(it->substr(fileCopy.size()));
        else if (it->compare(0, madeDir.size(), madeDir) == 0)
            u.RemoveListedFolder(it->substr(madeDir.size()));
    }

    u.Check(unlink(logName.c_str()) == 0 || errno == ENOENT, logName);
    u.RemoveDataFolder(GetDataFolder(0));
    u.Check(RemoveFileAssociations(), MimeAppsListFile());
    u.Check(RemoveRegistrations(), DesktopEntryFile());
    // The settings: the program's registry file holds nothing but the program's key.
    std::string settings = TRegistryFile::UserFileName();
    u.Check(unlink(settings.c_str()) == 0 || errno == ENOENT, settings);
    // rmdir removes only an empty folder, so the settings folder stays when it holds anything
    // else, and that is not counted as a problem.
    rmdir(settings.substr(0, settings.rfind('/')).c_str());
    rmdir(ProgramFolder().c_str()); // gone when the log named everything in it

    const std::vector<std::string>& problems = u.Problems();
    if (problems.empty()) {
        prompts.Inform(Replace("Uninstallation complete.\rYou might need to remove the "
                               "following folder manually:\r\r%s",
                               GetDataFolder(4)));
        return TUninstallResult::Complete;
    }
    std::string list;
    // With 23 problems this lists the first 20, and the line after them says "... (3 more)".
    for (size_t i = 0; i < problems.size() && i < ListedProblems; ++i)
        list += (i ? "\r" : "") + problems[i];
    if (problems.size() > ListedProblems)
        list += "\r... (" + std::to_string(problems.size() - ListedProblems) + " more)";
    prompts.ShowError(Replace("Uninstallation is not complete. These items were not removed:"
                              "\r\r%s",
                              list));
    return TUninstallResult::Incomplete;
}

} // namespace vel
