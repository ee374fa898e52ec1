/*
 * Finds folders by trying sources in order and taking the first that serves: an absolute path from
 * the environment, then the password database, a configuration file or a fixed default. The
 * documents lookup builds on the configuration folder and that on the home folder, so a changed
 * HOME moves both unless an XDG variable overrides it. Only the private temporary folder is
 * remembered between calls, and it is checked again before reuse. The final slash on folder
 * strings lets names be appended directly.
 */
#include "platform/system/Folders.h"

#include "platform/system/Files.h"
#include "platform/text/Lines.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string XdgVariable(const char* name) {
    // Unset, empty and relative values all give an empty string, the callers' sign to use their
    // default.
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return WithSlash(v);
    return std::string();
}

// Reads XDG_DOCUMENTS_DIR="$HOME/Documents" from user-dirs.dirs.
std::string UserDirsEntry(const std::string& key) {
    const std::string text = ReadFileOrEmpty(ConfigHomeFolder() + "user-dirs.dirs");
    for (std::string_view line : SplitLines(text)) {
        if (line.compare(0, key.size() + 2, key + "=\"") != 0) continue;
        // For XDG_DOCUMENTS_DIR (17 bytes) the opening quote is at 18 and the value starts at 19.
        // If the last quote is the opening one, the value was never closed and the line is
        // skipped.
        size_t close = line.rfind('"');
        if (close <= key.size() + 1) continue;
        std::string value(line.substr(key.size() + 2, close - key.size() - 2));
        if (value.compare(0, 5, "$HOME") == 0) {
            // HomeFolder() brings the slash, so six bytes go, "$HOME/"; a bare "$HOME" gives the
            // home folder itself.
            value = HomeFolder() + (value.size() > 6 ? value.substr(6) : std::string());
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        return WithSlash(value);
    }
    return std::string();
}

} // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithSlash(home);
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return WithSlash(pw->pw_dir);
    return "/";
}

std::string ConfigHomeFolder() {
    std::string v = XdgVariable("XDG_CONFIG_HOME");
    return v.empty() ? HomeFolder() + ".config/" : v;
}

std::string DataHomeFolder() {
    std::string v = XdgVariable("XDG_DATA_HOME");
    return v.empty() ? HomeFolder() + ".local/share/" : v;
}

std::string DocumentsFolder() {
    std::string docs = UserDirsEntry("XDG_DOCUMENTS_DIR");
    // user-dirs.dirs sets the documents folder to $HOME/ when the user has none.
    if (!docs.empty() && docs != HomeFolder()) return docs;
    std::string fallback = HomeFolder() + "Documents/";
    if (FolderExists(fallback)) return fallback;
    return HomeFolder();
}

std::string SystemDataFolder() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    if (dirs && dirs[0] == '/') {
        std::string all = dirs;
        // Without a colon, find gives npos and substr keeps the whole string.
        return WithSlash(all.substr(0, all.find(':')));
    }
    return "/usr/local/share/";
}

std::string ExecutableFile() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    // readlink adds no closing NUL, so the length must come from n.
    return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string file = ExecutableFile();
    // With no slash, npos + 1 wraps to 0 and the result is empty.
    return file.substr(0, file.rfind('/') + 1);
}

std::string LoginName() {
    std::string name;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) name = pw->pw_name;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    if (name.size() > 255) name.resize(255);
    return name;
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (FolderExists(path)) return true;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    // Parents come first: "/a/b/c" recurses to "/a/b", then "/a", where the slash at 0 ends it. A
    // parent's failure may be ignored here, since the mkdir below then fails too.
    if (slash != std::string::npos && slash > 0) MakeFolders(p.substr(0, slash), mode);
    if (mkdir(p.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    // EEXIST also comes up when a plain file has the name, hence this last check.
    return FolderExists(p);
}

bool IsPrivateFolder(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') // a trailing "/" would follow a link
        p.pop_back();
    struct stat st {};
    // Mode 0750 fails, as 0750 & 077 leaves 050; 0700 passes.
    return !p.empty() && lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string PrivateTempFolder() {
    // Remembered with the places it was made from, so a changed environment is followed.
    static std::string folder, madeFrom;
    std::string bases[2] = {XdgVariable("XDG_RUNTIME_DIR"), XdgVariable("TMPDIR")};
    if (bases[1].empty()) bases[1] = "/tmp/";
    const std::string key = bases[0] + '\n' + bases[1];
    // The remembered folder may have been removed or opened to others since.
    if (key == madeFrom && IsPrivateFolder(folder)) return folder;
    folder.clear();
    madeFrom = key;
    const std::string name = "velmoran-" + std::to_string(geteuid());
    for (const std::string& base : bases) {
        if (base.empty() || !FolderExists(base)) continue;
        const std::string candidate = base + name;
        // Another user could have made the name first in a shared folder: use it only when
        // it is a real folder of ours that nobody else can enter.
        if ((mkdir(candidate.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(candidate))
            return folder = candidate + "/";
    }
    // The usual name is taken: a new folder of a name nobody could have guessed.
    for (const std::string& base : bases) {
        if (base.empty() || !FolderExists(base)) continue;
        std::string pattern = base + name + "-XXXXXX";
        // mkdtemp writes the chosen name into pattern itself. Another process cannot work out this
        // name, so it won't share the folder.
        if (mkdtemp(pattern.data()) && IsPrivateFolder(pattern)) return folder = pattern + "/";
    }
    return folder;
}

} // namespace vel
