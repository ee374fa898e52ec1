#include "shell/UpdateUserFiles.h"

#include "core/ProgramData.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace fs = std::filesystem;

namespace {

constexpr const char* InstallStampName = "install_stamp";
constexpr std::uintmax_t UpdateLogLimit = std::uintmax_t{16} << 20;

bool IsLink(const fs::path& path) {
    std::error_code e;
    return fs::is_symlink(fs::symlink_status(path, e));
}

fs::path CanonicalFolder(const std::string& folder) {
    std::error_code e;
    fs::path path = fs::weakly_canonical(fs::path(folder), e);
    if (e) return {};
    // "/a/b/" and "/a/b" name one folder.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// The path below `root`, or empty when the path does not lie inside it.
fs::path BelowFolder(const fs::path& path, const fs::path& root) {
    if (root.empty()) return {};
    const fs::path below = path.lexically_relative(root);
    if (below.empty() || below == ".") return {};
    if (*below.begin() == "..") return {};
    return below;
}

// The path inside `root` with nothing of `below` a symbolic link; empty when one is.
// `root` itself is canonical.
fs::path WalkWithoutLinks(const fs::path& root, const fs::path& below) {
    fs::path at = root;
    for (const fs::path& part : below) {
        at /= part;
        if (IsLink(at)) return {};
    }
    return at;
}

// Where a listed source lies in the Public folder, as a path below it; empty when it lies
// elsewhere, only seems to lie there through "..", or reaches there through a link.
fs::path SourceBelowPublic(const std::string& listed, const fs::path& publicFolder) {
    const fs::path source = fs::path(listed).lexically_normal();
    if (!source.is_absolute()) return {};
    fs::path below = BelowFolder(source, publicFolder);
    if (below.empty()) return {};
    const fs::path walked = WalkWithoutLinks(publicFolder, below);
    if (walked.empty()) return {};
    // The canonical path says the same (no link on the way, so it must).
    std::error_code e;
    const fs::path canonical = fs::weakly_canonical(walked, e);
    if (e || BelowFolder(canonical, publicFolder) != below) return {};
    return below;
}

// Creates the folders from `root` down to the target's folder, following no link; false when
// one is a link or cannot be made.
bool MakeTargetFolders(const fs::path& root, const fs::path& below) {
    fs::path at = root;
    const fs::path folder = below.parent_path();
    for (const fs::path& part : folder) {
        at /= part;
        std::error_code e;
        const fs::file_status status = fs::symlink_status(at, e);
        if (fs::is_symlink(status)) return false;
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return false;
        if (!fs::create_directory(at, e) || e) return false;
    }
    return true;
}

// Copies a regular file, opening neither side through a link. The copy is written beside the
// target and takes its place when whole, so the target is never half-written.
bool CopyFileWithoutLinks(const fs::path& source, const fs::path& target) {
    const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat facts {};
    if (fstat(in, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        close(in);
        return false;
    }
    const std::string part = target.string() + ".part";
    unlink(part.c_str());
    const int out = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = write(out, buffer + done, static_cast<size_t>(got - done));
            if (wrote <= 0) {
                ok = false;
                break;
            }
            done += wrote;
        }
        if (!ok) break;
    }
    close(in);
    ok = close(out) == 0 && ok;
    if (ok) ok = rename(part.c_str(), target.c_str()) == 0;
    if (!ok) unlink(part.c_str());
    return ok;
}

// Copies one file into the user's folder `root` at `below`; false when nothing was written.
bool CopyInto(const fs::path& source, const fs::path& root, const fs::path& below,
              bool keepExisting) {
    if (root.empty() || below.empty()) return false;
    if (!MakeTargetFolders(root, below)) return false;
    const fs::path target = root / below;
    std::error_code e;
    const fs::file_status status = fs::symlink_status(target, e);
    if (fs::exists(status)) {
        if (keepExisting || !fs::is_regular_file(status)) return false;
    }
    return CopyFileWithoutLinks(source, target);
}

bool ReadGroupHeader(const std::string& line, double& stamp) {
    if (line.size() != 17 || line[0] != '*') return false;
    unsigned char bytes[8];
    for (size_t i = 0; i < 8; ++i) {
        const char high = line[1 + 2 * i], low = line[2 + 2 * i];
        if (!std::isxdigit(static_cast<unsigned char>(high)) ||
            !std::isxdigit(static_cast<unsigned char>(low)))
            return false;
        bytes[i] = static_cast<unsigned char>(std::stoi(std::string{high, low}, nullptr, 16));
    }
    std::memcpy(&stamp, bytes, sizeof stamp);
    return true;
}

std::string ReadUpdateLog(const std::string& path) {
    std::error_code e;
    const fs::file_status status = fs::symlink_status(path, e);
    if (!fs::is_regular_file(status) || fs::file_size(path, e) > UpdateLogLimit) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TInstalledUserFolders InstalledUserFolders() {
    return {GetDataFolder(0), GetDataFolder(1), GetDataFolder(2), GetDataFolder(3),
            GetDataFolder(4)};
}

double ReadInstallStamp(const std::string& folder) {
    std::string path = folder;
    AddTrailingBackslash(path);
    std::ifstream in(path + InstallStampName, std::ios::binary);
    unsigned char bytes[8];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return 0;
    double stamp = 0;
    std::memcpy(&stamp, bytes, sizeof stamp);
    return stamp == stamp ? stamp : 0; // a NaN counts as none
}

std::vector<TInstalledFileCopy> InstalledFileCopies(const std::string& updateLog,
                                                    const TInstalledUserFolders& folders,
                                                    double userStamp) {
    std::vector<TInstalledFileCopy> copies;
    const fs::path publicFolder = CanonicalFolder(folders.Public);
    const fs::path userData = CanonicalFolder(folders.UserData);
    if (publicFolder.empty() || userData.empty()) return copies;
    bool inGroup = false;
    double groupStamp = 0;
    size_t start = 0;
    while (start < updateLog.size()) {
        size_t end = updateLog.find('\n', start);
        if (end == std::string::npos) end = updateLog.size();
        std::string line = updateLog.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '*') {
            inGroup = ReadGroupHeader(line, groupStamp);
            continue;
        }
        if (!inGroup || line.empty() || !(groupStamp > userStamp)) continue;
        TInstalledFileCopy copy;
        if (line.back() == '!') {
            if (line.size() < 3 || line[line.size() - 2] != ' ') continue;
            line.resize(line.size() - 2);
            copy.KeepExisting = true;
        }
        const fs::path below = SourceBelowPublic(line, publicFolder);
        if (below.empty()) continue;
        copy.Source = (publicFolder / below).string();
        copy.Target = (userData / below).string();
        copies.push_back(std::move(copy));
    }
    return copies;
}

int32_t ApplyInstalledUserFiles(const TInstalledUserFolders& folders) {
    const double userStamp = ReadInstallStamp(folders.UserSettings);
    const double machineStamp = ReadInstallStamp(folders.Hidden);
    if (!(machineStamp > userStamp)) return 0;
    int32_t copied = 0;
    std::string sharedData = folders.SharedData;
    AddTrailingBackslash(sharedData);
    const fs::path userData = CanonicalFolder(folders.UserData);
    for (const TInstalledFileCopy& copy :
         InstalledFileCopies(ReadUpdateLog(sharedData + "Update.log"), folders, userStamp)) {
        const fs::path below = BelowFolder(fs::path(copy.Target), userData);
        if (CopyInto(copy.Source, userData, below, copy.KeepExisting)) ++copied;
    }
    // The Hidden tree, its stamp last: a start-up that stops half-way does the work again.
    const fs::path hidden = CanonicalFolder(folders.Hidden);
    const fs::path settings = CanonicalFolder(folders.UserSettings);
    if (hidden.empty() || settings.empty()) return copied;
    std::error_code e;
    for (auto it = fs::recursive_directory_iterator(hidden, e);
         !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
        const fs::file_status status = it->symlink_status(e);
        if (!fs::is_regular_file(status)) continue; // folders come with their files; no links
        const fs::path below = it->path().lexically_relative(hidden);
        if (below == InstallStampName) continue;
        if (CopyInto(it->path(), settings, below, false)) ++copied;
    }
    if (CopyInto(hidden / InstallStampName, settings, InstallStampName, false)) ++copied;
    return copied;
}

void ApplyInstalledUserFiles() {
    try {
        ApplyInstalledUserFiles(InstalledUserFolders());
    } catch (const std::exception&) {
        // Copy failures are ignored: the program starts with the user's files as they are.
    }
}

} // namespace vel
