/*
 * Answers questions about files (size, space on disk, times, equal contents) and turns sizes into
 * display text. The size functions rest on one stat lookup that gives -1 for anything but a
 * regular file. The time functions return the current local time when a lookup or conversion
 * fails.
 */
#include "core/FileFacts.h"

#include "core/ProgramData.h"
#include "platform/system/Files.h"
#include "platform/text/Locale.h"

#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vel {

bool SameFileContents(const std::string& a, const std::string& b) {
    int64_t sa = GetFileSizeByName(a);
    // The test for -1 must come first, or two missing files would have equal sizes. Files of
    // different sizes are never read.
    if (sa < 0 || sa != GetFileSizeByName(b)) return false;
    try {
        return ReadWholeFile(a) == ReadWholeFile(b);
    } catch (const std::system_error&) {
        return false;
    }
}

int64_t GetFileSizeByName(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t GetAllocatedFileSize(const std::string& name) {
    int64_t size = GetFileSizeByName(name);
    if (size < 0) return size;
    // The folder keeps its trailing slash. For a bare name rfind gives npos, and adding 1 wraps to
    // 0, so the folder is empty.
    int64_t cluster = GetClusterSize(name.substr(0, name.rfind('/') + 1));
    if (cluster <= 0) return size;
    // Rounds up to whole clusters: 5000 bytes with 4096-byte clusters give 8192, and 0 stays 0.
    return (size + cluster - 1) / cluster * cluster;
}

namespace {
std::string GroupThousands(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string r;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so 1234567 gets spaces before the 2 and the 5.
        if (i && (digits.size() - i) % 3 == 0) r += ' ';
        r += digits[i];
    }
    return value < 0 ? "-" + r : r;
}
} // namespace

std::string FormatFileSize(int64_t size, char decimalSeparator) {
    if (size < 65535) return GroupThousands(size) + " bytes";
    if (size >= 16777215) {
        // Two decimals, rounded half away from zero as the number formatting does.
        int64_t hundredths = (size * 100 + 524288) / 1048576;
        std::string frac = std::to_string(hundredths % 100);
        // Without the padding, 1605 hundredths would read as 16.5 instead of 16.05.
        if (frac.size() < 2) frac = "0" + frac;
        return GroupThousands(hundredths / 100) + decimalSeparator + frac + " MB";
    }
    // Only exact multiples get here as MB: 2097152 gives "2 MB", 2097153 gives "2 048 KB".
    if (size % 1048576 == 0) return GroupThousands(size / 1048576) + " MB";
    return GroupThousands((size + 512) / 1024) + " KB";
}

void SaveStringToFile(const std::string& fileName, std::string_view bytes) {
    WriteFileAtomic(fileName, bytes);
}

namespace {

char UserDecimalSeparator() {
    std::string sep = LocaleDecimalSeparator(LOCALE_USER_DEFAULT);
    // The formatter takes a single char, so an empty or multibyte separator becomes a point.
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
    // Not every file system records a birth time; the returned mask tells, and the inode change
    // time stands in.
    return FromFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
}

TDateTime GetFileModifiedTime(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return Now();
    return FromFileTime(st.st_mtime);
}

int64_t DateTimeToSeconds(TDateTime value) {
    double day = std::trunc(value);
    // The fraction counts forward even for negative dates: -1.25 is day -1 plus 21600 seconds,
    // giving -64800. Rounding to milliseconds first keeps floating-point error from losing a
    // second.
    auto ms = static_cast<int64_t>(std::llround(std::fabs(value - day) * 86400000.0));
    return static_cast<int64_t>(day) * 86400 + ms / 1000;
}

bool RewindFileHandle(int fileDescriptor) {
    return lseek(fileDescriptor, 0, SEEK_SET) == 0;
}

} // namespace vel
