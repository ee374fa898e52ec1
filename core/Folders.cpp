/*
 * Works out where the program runs from and builds portable paths and temporary names on that,
 * beside helpers for file facts and path texts. One TProgramPlace, reached through Place(), holds
 * the shared state. DetectPortableMode only reports; the flag changes through SetPortableMode, and
 * GetTempFolder and EncodePortablePath then answer differently. Temporary names start from
 * GetTempFolder, and its empty result is passed on as an empty name.
 */
#include "core/Folders.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "platform/text/Locale.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vel {

namespace {

struct TProgramPlace {
    std::string File, Folder, Drive;
    bool Portable = false;
    bool DrivePaths = true;
    // Shared by the "~Vel" and "Vel" names and advanced for each candidate tried, so two calls in
    // a row give different names even before the first file is created.
    uint32_t TempCounter = 0;
    std::map<std::string, bool> RemovableCache;
    std::vector<std::string> FolderStack;
};

TProgramPlace& Place() {
    static TProgramPlace place = [] {
        TProgramPlace p;
        std::string exe = ExecutableFile();
        p.File = exe;
        p.Folder = exe.substr(0, exe.rfind('/') + 1);
        TMountEntry m = MountOfPath(p.Folder);
        p.Drive = m.MountPoint == "/" ? std::string() : m.MountPoint;
        return p;
    }();
    return place;
}

// Folds one byte: ASCII capitals and the Latin-1 capitals 0xC0 to 0xDE, whose small forms lie 32
// higher. 0xD7 is the multiplication sign, which has no small form.
unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    return c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return PathsEqual(text.substr(0, prefix.size()), prefix);
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as a taken
// name.
bool EntryExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

const std::string& ProgramFile() {
    return Place().File;
}
const std::string& ProgramFolder() {
    return Place().Folder;
}
const std::string& ProgramDrive() {
    return Place().Drive;
}

// Recomputes file, folder and drive together so that they agree; the rest of the shared state
// stays as it was.
void SetProgramFile(const std::string& file) {
    TProgramPlace& p = Place();
    p.File = file;
    p.Folder = file.substr(0, file.rfind('/') + 1);
    TMountEntry m = MountOfPath(p.Folder);
    p.Drive = m.MountPoint == "/" ? std::string() : m.MountPoint;
}

bool PortableMode() {
    return Place().Portable;
}
void SetPortableMode(bool on) {
    Place().Portable = on;
}
void SetProgramDrivePathsEnabled(bool on) {
    Place().DrivePaths = on;
}

bool DetectPortableMode() {
    return IsRegularFile(ProgramFolder() + "Velmoran.ini") || IsRemovableDrive(ProgramFile());
}

std::string EncodePortablePath(const std::string& path) {
    std::string data = GetDataFolder(4);
    // The folder's own trailing "/" is part of the match: "/x/VelmoranOld" is not below it.
    if (StartsWithNoCase(path, data)) return "%" + path.substr(data.size());
    const std::string& drive = ProgramDrive();
    // The byte after the drive must be "/": with drive "/media/stick" the path
    // "/media/stick/a.vad" becomes "%%/a.vad", while "/media/stick2/a.vad" stays whole. An empty
    // drive accepts every absolute path.
    if (PortableMode() && Place().DrivePaths && !path.empty() && path[0] == '/' &&
        (drive.empty() || (path.compare(0, drive.size(), drive) == 0 &&
                           path.size() > drive.size() && path[drive.size()] == '/')))
        return "%%" + path.substr(drive.size());
    return path;
}

std::string DecodePortablePath(const std::string& text) {
    // "%%" is tested first because it also begins with "%". The current drive is put in front, so
    // "%%/a.vad" follows the program to a new mount point.
    if (text.compare(0, 2, "%%") == 0) return ProgramDrive() + text.substr(2);
    if (!text.empty() && text[0] == '%') return GetDataFolder(4) + text.substr(1);
    return text;
}

bool IsRemovableDrive(const std::string& path) {
    TMountEntry mount = MountOfPath(path);
    auto& cache = Place().RemovableCache;
    auto it = cache.find(mount.MountPoint);
    if (it != cache.end()) return it->second;
    bool removable = DriveTypeOfMount(mount) == TDriveType::Removable;
    // An empty mount point is not cached, as all paths without one would share the same key.
    if (!mount.MountPoint.empty()) cache[mount.MountPoint] = removable;
    return removable;
}

void ClearRemovableCache() {
    Place().RemovableCache.clear();
}

const char* const TempFolderFailureMessage =
    "Cannot create a private folder for temporary files. Check that the temporary folder "
    "(TMPDIR or /tmp) exists and can be written.";

std::string GetTempFolder() {
    if (PortableMode()) {
        std::string folder = GetDataFolder(3) + "Temp/";
        MakeFolders(folder, 0700);
        if (IsPrivateFolder(folder)) return folder;
        // A drive that cannot keep a folder private, or a "Temp" folder someone else made:
        // the clean-up at start must not act there.
    }
    return PrivateTempFolder();
}

namespace {
// Only finds a free name, without creating the file. With the counter at 7 and "~Vel7.rtf" on
// disk, the prefix "~Vel" and extension ".rtf" yield "~Vel8.rtf" and leave the counter at 9.
std::string MakeName(const char* prefix, std::string_view extension) {
    TProgramPlace& p = Place();
    std::string folder = GetTempFolder();
    if (folder.empty()) return folder;
    while (true) {
        std::string name = folder + prefix + std::to_string(p.TempCounter) + std::string(extension);
        ++p.TempCounter;
        if (!EntryExists(name)) return name;
    }
}
} // namespace

std::string MakeTempFileName(std::string_view extension) {
    return MakeName("~Vel", extension);
}

std::string MakeTempFileNameOfKind(int kind) {
    static const char* const extensions[] = {"tmp", "vad", "rtf", "bmp"};
    if (kind < 0 || kind > 3) kind = 0;
    return MakeTempFileName(std::string(".") + extensions[kind]);
}

std::string MakeInstallerTempName(std::string_view extension) {
    return MakeName("Vel", extension);
}

std::string MakeTempWorkFolder() {
    std::string folder = GetTempFolder();
    if (folder.empty()) return folder;
    for (int n = 0;; ++n) {
        std::string name = folder + "~Vel" + std::to_string(n);
        if (EntryExists(name)) continue;
        // Unlike MakeName, this claims the name by creating the folder. EEXIST means that
        // something took the name after the check, so the next number is tried; any other error
        // ends the search with an empty result.
        if (mkdir(name.c_str(), 0700) == 0) return name + "/";
        if (errno != EEXIST) return std::string();
    }
}

void CleanTempFolder(bool otherInstanceRunning) {
    if (otherInstanceRunning) return;
    std::string folder = GetTempFolder();
    if (!IsPrivateFolder(folder)) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Names are collected before anything is deleted, so this function does not change the
    // directory while readdir walks it.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, 4, "~Vel") == 0 || name == "Velmoran Word Processor Setup.exe")
            names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        std::string path = folder + name;
        struct stat st {};
        // lstat judges the entry itself: a symbolic link to a folder is unlinked as a link, and
        // the folder it points to is left alone.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            DeleteFolderTree(path + "/");
        else
            unlink(path.c_str());
    }
}

std::string NewGuidText() {
    std::random_device rd;
    uint8_t b[16];
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(rd());
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string GetCurrentFolder() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::string();
    std::string folder = buf;
    AddTrailingBackslash(folder);
    return folder;
}

void PushCurrentFolder() {
    Place().FolderStack.push_back(GetCurrentFolder());
}

void PopCurrentFolder() {
    auto& stack = Place().FolderStack;
    if (stack.empty()) return;
    if (chdir(stack.back().c_str()) != 0) {
        // The folder vanished meanwhile; the current directory stays where it is.
    }
    // The entry is dropped even when chdir fails, so each pop still matches its own push. An empty
    // entry, pushed when getcwd failed, also leaves the directory unchanged.
    stack.pop_back();
}

bool PathsEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string CanonicalizePath(const std::string& path) {
    if (path.empty()) return path;
    std::string abs = path[0] == '/' ? path : GetCurrentFolder() + path;
    char buf[PATH_MAX];
    if (realpath(abs.c_str(), buf)) {
        std::string r = buf;
        // realpath drops a trailing "/", so it is put back when the caller gave one; the root
        // already ends in it.
        if (abs.back() == '/' && r.back() != '/') r += '/';
        return r;
    }
    // Not there (yet): resolve "." and ".." by text.
    std::vector<std::string> parts;
    // Only the text counts from here on, so symbolic links are not followed: "/a/./b/../c" gives
    // "/a/c", and a ".." at the root is ignored.
    size_t i = 0;
    while (i < abs.size()) {
        size_t next = abs.find('/', i);
        if (next == std::string::npos) next = abs.size();
        std::string part = abs.substr(i, next - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string r;
    for (const std::string& p : parts)
        r += "/" + p;
    if (r.empty() || abs.back() == '/') r += '/';
    return r;
}

// The sizes are compared first, so files of different length are not read; otherwise both are held
// in memory whole. A missing file gives false, even when compared with itself.
bool SameFileContents(const std::string& a, const std::string& b) {
    int64_t sa = GetFileSizeByName(a);
    if (sa < 0 || sa != GetFileSizeByName(b)) return false;
    try {
        return ReadWholeFile(a) == ReadWholeFile(b);
    } catch (const std::system_error&) {
        return false;
    }
}

std::string RemoveFileExt(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    // A dot before the last "/" belongs to a folder name: "/a.b/c" comes back unchanged,
    // "/a.b/c.txt" as "/a.b/c".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

int64_t GetFileSizeByName(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t GetAllocatedFileSize(const std::string& name) {
    int64_t size = GetFileSizeByName(name);
    if (size < 0) return size;
    int64_t cluster = GetClusterSize(name.substr(0, name.rfind('/') + 1));
    if (cluster <= 0) return size;
    // Rounds up to whole clusters: 5000 bytes at 4096 per cluster give 9095 / 4096 = 2, so 8192.
    // An empty file stays 0.
    return (size + cluster - 1) / cluster * cluster;
}

namespace {
std::string GroupThousands(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string r;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) r += ' ';
        r += digits[i];
    }
    return value < 0 ? "-" + r : r;
}
} // namespace

// Plain bytes below 65535 and two-decimal megabytes from 16777215. In between, an exact multiple
// of 1048576 is shown in megabytes and the rest in rounded kilobytes: 2097152 gives "2 MB",
// 2097153 gives "2 048 KB".
std::string FormatFileSize(int64_t size, char decimalSeparator) {
    if (size < 65535) return GroupThousands(size) + " bytes";
    if (size >= 16777215) {
        // Two decimals, rounded half away from zero as the number formatting does.
        int64_t hundredths = (size * 100 + 524288) / 1048576;
        // 20000000 bytes make 1907 hundredths, shown as "19.07"; without the added zero the
        // remainder 7 would read as 19.7.
        std::string frac = std::to_string(hundredths % 100);
        if (frac.size() < 2) frac = "0" + frac;
        return GroupThousands(hundredths / 100) + decimalSeparator + frac + " MB";
    }
    if (size % 1048576 == 0) return GroupThousands(size / 1048576) + " MB";
    return GroupThousands((size + 512) / 1024) + " KB";
}

std::string StripInvalidFileNameChars(std::string_view text) {
    std::string r;
    for (char c : text)
        if (std::string_view("\"*/:<>?\\|").find(c) == std::string_view::npos) r += c;
    return r;
}

std::string EscapeAmpersands(std::string_view text) {
    // In menus a lone "-" conventionally means a separator line and "&" marks the access key; the
    // added blank and the doubled "&" let both show as text.
    if (text == "-") return "- ";
    std::string r;
    for (char c : text) {
        r += c;
        if (c == '&') r += '&';
    }
    return r;
}

std::string GetUserName() {
    return LoginName();
}

void SaveStringToFile(const std::string& fileName, std::string_view bytes) {
    WriteFileAtomic(fileName, bytes);
}

namespace {

char UserDecimalSeparator() {
    std::string sep = LocaleDecimalSeparator(LOCALE_USER_DEFAULT);
    return sep.size() == 1 ? sep[0] : '.';
}

TDateTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    TDateTime v = 0;
    EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec, v);
    return v;
}

// Local time with the seconds rounded down to even, as a DOS date and time holds it.
TDateTime FromFileTime(std::time_t t) {
    std::tm local{};
    // A time that cannot be converted or encoded falls back to the current time, which is not
    // rounded to even seconds.
    if (!localtime_r(&t, &local)) return Now();
    TDateTime v = 0;
    if (!EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec / 2 * 2, v))
        return Now();
    return v;
}

} // namespace

std::string FileSizeText(const std::string& name) {
    return FormatFileSize(GetFileSizeByName(name), UserDecimalSeparator());
}

std::string FolderSizeText(const std::string& folder) {
    return FormatFileSize(GetFolderDiskUsage(folder), UserDecimalSeparator());
}

TDateTime GetFileCreatedTime(const std::string& name) {
    struct statx sx {};
    if (statx(AT_FDCWD, name.c_str(), 0, STATX_BTIME | STATX_CTIME, &sx) != 0) return Now();
    // The mask tells whether the file system supplied a birth time; without that bit stx_btime
    // must not be used.
    return FromFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
}

TDateTime GetFileModifiedTime(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return Now();
    return FromFileTime(st.st_mtime);
}

int64_t DateTimeToSeconds(TDateTime value) {
    double day = std::trunc(value);
    // The fraction counts forward from midnight even for negative days, so -1.25 is day -1 at
    // 06:00: -86400 + 21600 = -64800. Rounding to milliseconds first keeps a fraction stored
    // slightly too low from losing a whole second.
    auto ms = static_cast<int64_t>(std::llround(std::fabs(value - day) * 86400000.0));
    return static_cast<int64_t>(day) * 86400 + ms / 1000;
}

bool RewindFileHandle(int fileDescriptor) {
    return lseek(fileDescriptor, 0, SEEK_SET) == 0;
}

TDriveType GetDriveTypeOfPath(const std::string& path) {
    TMountEntry mount = MountOfPath(path);
    return mount.MountPoint.empty() ? TDriveType::Unknown : DriveTypeOfMount(mount);
}

std::string PendingProgram;
std::vector<std::string> PendingParameters;

// Nothing pending counts as success. PendingProgram is not cleared here, so a second call starts
// it again.
bool RunPendingProgram() {
    if (PendingProgram.empty()) return true;
    return StartProgram(PendingProgram, PendingParameters);
}

// Shortens only as far as needed: middle folders go from left to right, then the first folder,
// then characters from the middle of the last part. That part is not cut below ten, so the result
// can still exceed a very small width.
std::string ShortenPathToWidth(const std::string& path, const TTextMeasure& measure,
                               int32_t width) {
    bool fullPaths = (Options().General.GeneralFlags & 8) != 0;
    bool folder = !path.empty() && path.back() == '/';
    std::string text = fullPaths || folder ? path : path.substr(path.rfind('/') + 1);
    if (measure(text) <= width) return text;

    // The root: up to and including the first run of separators.
    std::string root;
    size_t slash = text.find('/');
    if (slash != std::string::npos) {
        size_t end = text.find_first_not_of('/', slash);
        root = text.substr(0, end == std::string::npos ? text.size() : end);
    }
    // The parts are measured against what the root leaves.
    width -= measure(root);
    std::vector<std::string> parts;
    // The <= lets a trailing "/" yield an empty last part, so joining restores the slash; it also
    // leaves at least one part when the root is the whole text.
    for (size_t pos = root.size(); pos <= text.size();) {
        size_t next = text.find('/', pos);
        if (next == std::string::npos) next = text.size();
        parts.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    auto joined = [&] {
        std::string j;
        for (size_t i = 0; i < parts.size(); ++i)
            j += (i ? "/" : "") + parts[i];
        return j;
    };

    bool removed = false, firstRemoved = false;
    // "/home/ann/docs/a.vad" loses "ann", then "docs", then "home", ending as "/.../a.vad". The
    // width of ".../" is added separately because the dots go in only after the loop.
    while (parts.size() >= 2 && measure(joined()) + (removed ? measure(".../") : 0) > width) {
        if (parts.size() > 2) {
            parts.erase(parts.begin() + 1);
        } else {
            parts.erase(parts.begin());
            firstRemoved = true;
        }
        removed = true;
    }
    if (removed) parts.insert(parts.begin() + (firstRemoved ? 0 : 1), "...");

    std::string& last = parts.back();
    bool cut = false;
    // "abcdefghijklm" can lose g, h and f in turn, and the dots then make it "abcde...ijklm".
    while (last.size() >= 11 && measure(joined()) + (cut ? measure("...") : 0) > width) {
        last.erase(last.size() / 2, 1);
        cut = true;
    }
    if (cut) last.insert(last.size() / 2, "...");
    return root + joined();
}

} // namespace vel
