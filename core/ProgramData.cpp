/*
 * Locates the data folders and lists, measures, copies and deletes folder trees. The tree
 * functions rest on ReadFolder, which takes each entry's kind from lstat, so a link to a folder is
 * never entered. ListTree makes a flat list with each folder ahead of its contents: copying walks
 * it forward so that target folders exist first, moving walks it backward to remove emptied
 * folders from the bottom up. ReadFolder and ListTree append names directly, so the folder passed
 * to them must end with "/".
 */
#include "core/ProgramData.h"

#include "core/PortableMode.h"
#include "platform/system/Folders.h"
#include "platform/system/Trash.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vel {

namespace {

// Stops at one character so that the root "/" does not become an empty path.
std::string NoSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string WithTrailingSeparator(std::string path) {
    AddTrailingBackslash(path);
    return path;
}

struct TEntry {
    std::string Name;
    mode_t Mode = 0; // from lstat: links are seen as links
};

// The entries of one folder, "." and ".." left out; sorted so results do not depend on the
// order the file system gives.
std::vector<TEntry> ReadFolder(const std::string& folder) {
    std::vector<TEntry> entries;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened looks the same as an empty one to the callers.
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // An entry that disappears between readdir and lstat is left out.
        if (lstat((folder + name).c_str(), &st) != 0) continue;
        entries.push_back({name, st.st_mode});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
    return entries;
}

// Writes the copy to a temporary file beside the target and renames it at the end, so the target
// name never shows a half-written file. A failure on the way removes the temporary file.
bool CopyOneFile(const std::string& from, const std::string& to, bool overwrite) {
    struct stat st {};
    // lstat also finds a link whose target is gone, so such a name counts as taken. A folder is
    // not replaced even with overwrite.
    if (lstat(to.c_str(), &st) == 0 && (!overwrite || S_ISDIR(st.st_mode))) return false;
    struct stat src {};
    if (lstat(from.c_str(), &src) != 0) return false;
    if (S_ISLNK(src.st_mode)) {
        // A link is copied as the link: its target may lie outside the tree.
        std::string target(4096, '\0');
        ssize_t n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0) return false;
        // readlink writes no terminating zero; its return value is the length.
        target.resize(static_cast<size_t>(n));
        // symlink fails when the name exists, so the old file has to go first.
        if (overwrite) unlink(to.c_str());
        return symlink(target.c_str(), to.c_str()) == 0;
    }
    // Pipes, sockets and devices are refused before open, which could block on a pipe.
    if (!S_ISREG(src.st_mode)) return false;
    // O_NOFOLLOW makes the open fail if a link has taken the file's place since lstat.
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    // The same folder means the same file system, which rename needs.
    std::string temp = to + ".~tmpXXXXXX";
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from the first unwritten one.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    close(in);
    // mkostemp creates the file readable and writable by its owner only; the source's permission
    // bits are set here.
    fchmod(out, src.st_mode & 07777);
    // Some file systems report a failed write only at close.
    if (close(out) != 0) ok = false;
    // Without overwrite the name must still be free: rename would replace a file made meanwhile.
    if (ok && !overwrite && lstat(to.c_str(), &st) == 0) ok = false;
    if (ok && rename(temp.c_str(), to.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

void ListTree(const std::string& folder, const std::string& relative,
              std::vector<std::pair<std::string, mode_t>>& out) {
    for (const TEntry& e : ReadFolder(folder + relative)) {
        std::string rel = relative + e.Name;
        // Paths are relative to the starting folder: a folder "a" holding "b.txt" gives "a", then
        // "a/b.txt".
        out.emplace_back(rel, e.Mode);
        if (S_ISDIR(e.Mode)) ListTree(folder, rel + "/", out);
    }
}

} // namespace

// Kinds 1, 2 and 5 call the function again for their base folder, so they follow portable mode as
// well. A kind without a case of its own is treated as kind 4.
std::string GetDataFolder(int kind) {
    std::string folder;
    switch (kind) {
    case 1:
        folder = GetDataFolder(0) + "Hidden/";
        break;
    case 2:
        folder = GetDataFolder(0) + "Public/";
        break;
    case 5:
        folder = GetDataFolder(4) + "Spellcheck/";
        break;
    default:
        if (PortableMode())
            folder = ProgramFolder();
        else if (kind == 0)
            folder = DataHomeFolder() + "Velmoran/";
        else if (kind == 3)
            folder = ConfigHomeFolder() + "Velmoran/";
        else
            folder = DocumentsFolder() + "Velmoran/";
    }
    ForceFolder(folder);
    return folder;
}

std::string GetTemplatesFolder() {
    return GetDataFolder(4) + "Templates/";
}

void ForceFolder(const std::string& path) {
    if (path.empty() || FolderExists(path)) return;
    MakeFolders(path);
}

bool IsFolderEmpty(const std::string& path) {
    return ReadFolder(WithTrailingSeparator(path)).empty();
}

void AddTrailingBackslash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
}

void SplitPathToList(const std::string& path, std::vector<std::string>& list) {
    list.clear();
    size_t i = 0;
    while (i < path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        // Empty pieces are skipped, so "/a//b" gives "a" and "b".
        if (next > i) list.push_back(path.substr(i, next - i));
        i = next + 1;
    }
}

int64_t GetClusterSize(const std::string& folder) {
    struct statvfs vfs {};
    // The fallback also keeps the result from being zero, since GetFolderDiskUsage divides by it.
    if (statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0 || vfs.f_bsize == 0) return 4096;
    return static_cast<int64_t>(vfs.f_bsize);
}

int64_t GetFolderDiskUsage(const std::string& folder) {
    std::string root = WithTrailingSeparator(folder);
    int64_t cluster = GetClusterSize(root);
    std::vector<std::pair<std::string, mode_t>> entries;
    ListTree(root, "", entries);
    int64_t total = 0;
    for (const auto& [rel, mode] : entries) {
        if (!S_ISREG(mode)) continue;
        struct stat st {};
        if (lstat((root + rel).c_str(), &st) != 0) continue;
        // Rounds up by integer division: with 4096-byte clusters, 4097 bytes give 8192 / 4096 = 2
        // clusters, or 8192 bytes. An empty file adds 0.
        total += (static_cast<int64_t>(st.st_size) + cluster - 1) / cluster * cluster;
    }
    return total;
}

namespace {
// Returns whether the folder held a sub-folder or a matching file. The recursive call ignores this
// result, because a sub-folder counts for its parent even when nothing in it matches.
bool ListFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
               bool addEmpty, bool top) {
    std::vector<TEntry> entries = ReadFolder(folder);
    bool any = false;
    for (const TEntry& e : entries) {
        if (!S_ISDIR(e.Mode)) continue;
        any = true;
        ListFiles(folder + e.Name + "/", mask, list, addEmpty, false);
    }
    for (const TEntry& e : entries) {
        // FNM_CASEFOLD ignores case, so "*.xml" also finds "A.XML". Links are matched like files,
        // including links to folders.
        if (S_ISDIR(e.Mode) || fnmatch(mask.c_str(), e.Name.c_str(), FNM_CASEFOLD) != 0) continue;
        any = true;
        list.push_back(folder + e.Name);
    }
    if (addEmpty && !top && !any) list.push_back(folder);
    return any;
}
} // namespace

void ListFilesInTree(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& list, bool addEmpty) {
    // "*.*" means every file, with or without a dot.
    std::string pattern = mask == "*.*" || mask.empty() ? "*" : mask;
    ListFiles(WithTrailingSeparator(folder), pattern, list, addEmpty, true);
}

// Looks one level deep in a single pass: a sub-folder that holds only an empty folder stays.
void RemoveEmptySubfolders(const std::string& folder) {
    std::string root = WithTrailingSeparator(folder);
    for (const TEntry& e : ReadFolder(root))
        if (S_ISDIR(e.Mode)) rmdir((root + e.Name).c_str()); // fails unless empty
}

bool DeleteToRecycleBin(const std::string& path) {
    return MoveToTrash(NoSlash(path));
}

bool DeleteFolderTree(const std::string& folder, const std::function<void()>& afterEachFile) {
    // With a trailing "/" lstat would look through a link at the folder behind it; without it the
    // link itself is seen and unlinked below.
    std::string root = NoSlash(folder);
    struct stat st {};
    // A path that does not exist counts as deleted; other lstat errors count as failure.
    if (lstat(root.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(root.c_str()) == 0;
    bool ok = true;
    for (const TEntry& e : ReadFolder(root + "/")) {
        std::string path = root + "/" + e.Name;
        if (S_ISDIR(e.Mode)) {
            // The call stands before "&& ok" so that it still runs after an earlier failure and as
            // much as possible is deleted.
            ok = DeleteFolderTree(path, afterEachFile) && ok;
        } else {
            if (unlink(path.c_str()) != 0) ok = false;
            if (afterEachFile) afterEachFile();
        }
    }
    // rmdir fails while anything is left inside, and it is tried whatever ok says.
    return rmdir(root.c_str()) == 0 && ok;
}

void ListTreeEntries(const std::string& folder, std::vector<std::string>& list) {
    std::string root = WithTrailingSeparator(folder);
    std::vector<std::pair<std::string, mode_t>> entries;
    ListTree(root, "", entries);
    for (const auto& [rel, mode] : entries)
        list.push_back(root + rel + (S_ISDIR(mode) ? "/" : ""));
}

bool CopyFolderTree(const std::string& source, const std::string& destination, bool overwrite,
                    bool move) {
    std::string from = WithTrailingSeparator(source), to = WithTrailingSeparator(destination);
    std::vector<std::pair<std::string, mode_t>> entries;
    ListTree(from, "", entries); // taken first: what the copy itself creates is not copied
    ForceFolder(to);
    if (!FolderExists(to)) return false;
    bool ok = true;
    for (const auto& [rel, mode] : entries) {
        if (S_ISDIR(mode)) {
            ForceFolder(to + rel);
            // Fails, for example, when a file already has the folder's name; the loop still goes
            // on with the other entries.
            if (!FolderExists(to + rel)) ok = false;
            continue;
        }
        bool copied = CopyOneFile(from + rel, to + rel, overwrite);
        if (!copied) ok = false;
        // A source file goes only once its copy exists: a clash leaves both files.
        if (move && copied) unlink((from + rel).c_str());
    }
    // The reversed list has the deepest folders first, so a parent is tried only after its
    // sub-folders. Folders that keep an uncopied file stay, because rmdir refuses them.
    if (move)
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (S_ISDIR(it->second)) rmdir((from + it->first).c_str()); // only when emptied
    return ok;
}

} // namespace vel
