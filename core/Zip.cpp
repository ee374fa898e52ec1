// Writing ZIP archives: TZipFile and ZipFolder.

#include "core/Zip.h"

#include "core/StepProgress.h"
#include "core/ZipFormat.h"
#include "platform/system/Files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vel {

// Builds a ZIP archive entirely in memory and, on a successful Close, writes it to disk in one go;
// CloseInto hands the bytes over instead. Open or OpenInMemory must come first. AddFile and
// AddBytes then wrap their input in a TSource and pass it to AddEntry, which appends the entry to
// Archive and its matching record to CentralDirectory. FinishArchive joins the two at closing. A
// failed entry is cut out again but sets Failed, and from then on the archive cannot be closed
// successfully. ZipFolder drives these steps for a directory tree, and PackagePath resolves link
// targets to names inside a package.
std::string ZipMimeType;
// Zero silences the TZipProgress callbacks only; WriteEntryData and Close call ReportStepProgress
// either way.
uint8_t ZipShowProgress = 1;

namespace zipformat {

// The size test comes first because strncasecmp compares just the given number of bytes and would
// call "ab" and "abc" equal.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// When one name is a prefix of the other the shorter sorts first, so "ab" comes before "abc".
// Names differing only in case are equal here, and the caller must break that tie.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
    const int order = strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

// Makes the keys of TakenNames. Bytes outside A to Z, including those of UTF-8 sequences, stay as
// they are, so "É" and "é" count as different names.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Replaces the first "%s" only and never scans the argument, so a file name that itself contains a
// percent sign comes through unchanged.
std::string FormatMessage(std::string_view pattern, std::string_view argument) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

} // namespace zipformat

using namespace zipformat;

namespace {

constexpr uint32_t FileAttributeReadOnly = 0x01;
constexpr uint32_t FileAttributeArchive = 0x20;
constexpr size_t ChunkSize = 16384;

// MS-DOS time in the low word, date in the high word; the format starts in 1980.
uint32_t DosDateTime(time_t when) {
    // Fields are packed by shifting: 5 March 2024 gives the date 44 << 9 | 3 << 5 | 5 = 22629, and
    // 10:20:30 gives the time 10 << 11 | 20 << 5 | 15 = 21135. Seconds are halved to fit five
    // bits, so odd ones round down.
    std::tm local{};
    localtime_r(&when, &local);
    // An earlier year would make the year field negative; such times become midnight on 1 January
    // 1980, month 1 and day 1.
    if (local.tm_year < 80) return (1 << 5 | 1) << 16;
    const uint32_t date =
        static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uint32_t time =
        static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

void Append(std::string& out, const uint8_t* bytes, size_t length) {
    out.append(reinterpret_cast<const char*>(bytes), length);
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen needs no check here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// Resets all state left by an earlier archive, so one object can write several in turn. While an
// archive is open the call is refused and neither the archive nor LastError changes.
bool TZipFile::Open(const std::string& archiveName) {
    if (IsOpen) return false;
    // Nothing touches the disk before Close; a target that can never be written fails
    // here already, as creating the file would.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(archiveName).parent_path();
    std::error_code error;
    // Creating a name in a folder needs both write and search permission on it. A missing folder
    // fails the same test, and a bare file name has an empty parent, which stands for the current
    // directory.
    if (archiveName.empty() || fs::is_directory(archiveName, error) ||
        access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        LastError = FormatMessage("Cannot create file \"%s\".", archiveName);
        return false;
    }
    ArchiveName = archiveName;
    Archive.clear();
    CentralDirectory.clear();
    TakenNames.clear();
    EntryCount = 0;
    Failed = 0;
    IsOpen = true;
    return true;
}

void TZipFile::OpenInMemory() {
    ArchiveName.clear();
    Archive.clear();
    CentralDirectory.clear();
    TakenNames.clear();
    EntryCount = 0;
    Failed = 0;
    IsOpen = true;
}

// "a.xml" added again becomes "a (2).xml", then "a (3).xml".
std::string TZipFile::UniqueName(const std::string& name) const {
    auto taken = [&](const std::string& candidate) {
        return TakenNames.contains(LowerAscii(candidate));
    };
    if (!taken(name)) return name;
    // The counter goes before the extension. A dot in a folder name is no extension: "a.b/readme"
    // becomes "a.b/readme (2)".
    const size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    for (int counter = 2;; ++counter) {
        std::string candidate =
            name.substr(0, dot) + " (" + std::to_string(counter) + ")" + name.substr(dot);
        if (!taken(candidate)) return candidate;
    }
}

// Where an entry's bytes come from: a file, or bytes in memory.
struct TZipFile::TSource {
    // Borrowed, not owned: AddFile keeps the file open, and the caller of AddBytes keeps the bytes
    // alive, until AddEntry returns.
    std::FILE* File = nullptr;
    std::string_view Bytes;
    // Up to room bytes; 0 at the end; false when the file cannot be read.
    bool Read(uint8_t* out, size_t room, size_t& got) {
        if (File != nullptr) {
            // Bytes read before an error are still delivered; the error then shows on a later call
            // that gets nothing, which is how it is told apart from the end of the file.
            got = std::fread(out, 1, room, File);
            return got > 0 || !std::ferror(File);
        }
        got = std::min(room, Bytes.size());
        std::memcpy(out, Bytes.data(), got);
        Bytes.remove_prefix(got);
        return true;
    }
};

// Appends the entry's data to Archive and adds to crc, packed and size, which the caller must pass
// in as zero. The size is counted from the bytes actually read; sourceSize serves progress reports
// alone, so a file that changes length while being read is still recorded as it was packed.
bool TZipFile::WriteEntryData(TSource& source, uint32_t& crc, int64_t& packed, int64_t& size,
                              const std::string& displayName, int64_t sourceSize) {
    const TZipProgress* progress = ZipShowProgress ? Progress : nullptr;
    if (progress && progress->Begin)
        progress->Begin(FormatMessage("Zipping file \"%s\" ...", displayName), sourceSize);
    // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
    // as ZIP entries require.
    z_stream deflater{};
    if (!StoreOnly && deflateInit2(&deflater, std::clamp(Level, 1, 9), Z_DEFLATED, -MAX_WBITS, 9,
                                   Z_DEFAULT_STRATEGY) != Z_OK) {
        if (progress && progress->End) progress->End(false);
        return false;
    }
    std::vector<uint8_t> input(ChunkSize);
    std::vector<uint8_t> output(ChunkSize);
    bool ok = true;
    // Deflate output goes out whenever the buffer is full and once more at the end.
    auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            deflater.next_out = output.data();
            deflater.avail_out = static_cast<uInt>(output.size());
            status = deflate(&deflater, flush);
            if (status == Z_STREAM_ERROR) return false;
            const size_t produced = output.size() - deflater.avail_out;
            Append(Archive, output.data(), produced);
            // A full output buffer may mean that more is waiting, so the loop runs again. If
            // nothing was left, deflate returns Z_BUF_ERROR with no output, which is harmless: the
            // buffer is then not full and the loop ends. When finishing, only Z_STREAM_END proves
            // that all of the stream is out.
            packed += static_cast<int64_t>(produced);
        } while (deflater.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    };
    for (;;) {
        size_t n = 0;
        ok = source.Read(input.data(), input.size(), n);
        if (!ok || n == 0) break;
        crc = UpdateCrc32(crc, input.data(), n);
        size += static_cast<int64_t>(n);
        if (StoreOnly) {
            Append(Archive, input.data(), n);
            packed += static_cast<int64_t>(n);
        } else {
            deflater.next_in = input.data();
            deflater.avail_in = static_cast<uInt>(n);
            ok = drain(Z_NO_FLUSH);
        }
        if (!ok) break;
        if (progress && progress->SetProgress) progress->SetProgress(size);
        try {
            ReportStepProgress(size, sourceSize); // a long book is packed in a long step
        } catch (const TStepStopped&) {
            // The stop must travel on to the caller, but zlib's state has no destructor and the
            // progress display still waits for its End, so both are dealt with before rethrowing.
            if (!StoreOnly) deflateEnd(&deflater);
            if (progress && progress->End) progress->End(false);
            throw;
        }
    }
    if (!StoreOnly) {
        if (ok) ok = drain(Z_FINISH);
        deflateEnd(&deflater);
    }
    // Entries are never this large in a document; their sizes would need ZIP64 fields.
    if (size >= DWord64Mark || packed >= DWord64Mark) ok = false;
    if (progress && progress->End) progress->End(ok);
    return ok;
}

// Any failure here sets Failed, so a missing source file spoils the whole archive rather than
// being left out silently.
bool TZipFile::AddFile(const std::string& sourcePath, const std::string& entryName) {
    if (!IsOpen) return false;
    FilePtr file(std::fopen(sourcePath.c_str(), "rbe"));
    struct stat info {};
    // The check runs on the open handle, so the time, size and mode belong to the very file being
    // read. Opening a directory for reading can succeed on Linux, hence the test for a regular
    // file.
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        LastError = FormatMessage("Cannot open file \"%s\".", sourcePath);
        Failed = 1;
        return false;
    }
    TSource source{file.get(), {}};
    return AddEntry(source, entryName, info.st_mtime, info.st_size, (info.st_mode & S_IWUSR) == 0);
}

bool TZipFile::AddBytes(std::string_view bytes, const std::string& entryName) {
    if (!IsOpen) return false;
    TSource source{nullptr, bytes};
    return AddEntry(source, entryName, std::time(nullptr), static_cast<int64_t>(bytes.size()),
                    false);
}

// Writes a local header with blank CRC and sizes, appends the data, then fills in the blanks,
// since these values are known only after compression. The central record is added last, once
// everything else has succeeded.
bool TZipFile::AddEntry(TSource& source, const std::string& entryName, time_t modified,
                        int64_t sourceSize, bool readOnly) {
    const uint32_t stamp = DosDateTime(modified);
    const std::string name = UniqueName(entryName);
    // Names are stored as UTF-8, which is what file names are here, and flag bit 11 says
    // so to every other reader. The old OEM code page cannot hold most of the names a
    // Linux folder has; plain ASCII names read the same either way and go without the flag.
    uint16_t flags = StoreOnly ? 0 : FlagMaximumCompression;
    if (HasHighBytes(name)) flags |= FlagUtf8Name;
    const uint16_t method = StoreOnly ? 0 : 8;
    const size_t headerPosition = Archive.size();
    // Both buffers are cut back to these lengths on failure, so no half-written entry stays in
    // either.
    const size_t entryStart = Archive.size();
    const size_t directoryStart = CentralDirectory.size();
    // The central record holds the entry's start in 32 bits and the name length in 16; an entry
    // that fits neither is refused before anything is appended.
    bool ok = headerPosition < DWord64Mark && name.size() <= 0xFFFF;
    if (ok) {
        const auto nameLength = static_cast<uint16_t>(name.size());
        uint8_t header[LocalHeaderSize] = {};
        PutDWord(header, LocalHeaderSignature);
        PutWord(header + 4, VersionNeeded);
        PutWord(header + 6, flags);
        PutWord(header + 8, method);
        PutDWord(header + 10, stamp);
        PutWord(header + 26, nameLength);
        Append(Archive, header, sizeof header);
        Archive += name;

        uint32_t crc = 0;
        int64_t packed = 0;
        int64_t size = 0;
        ok = WriteEntryData(source, crc, packed, size, name, sourceSize);
        if (ok) {
            PutDWord(header + 14, crc);
            PutDWord(header + 18, static_cast<uint32_t>(packed));
            PutDWord(header + 22, static_cast<uint32_t>(size));
            // Located by offset, because appending the data may have moved Archive's buffer. The
            // 12 bytes are the CRC, packed size and full size at 14, 18 and 22.
            std::memcpy(Archive.data() + headerPosition + 14, header + 14, 12);

            // From "version needed" to the name length the central record repeats the
            // local header, two bytes further on.
            uint8_t record[CentralRecordSize] = {};
            PutDWord(record, CentralRecordSignature);
            PutWord(record + 4, VersionNeeded);
            // Copies bytes 4 to 27 of the header to 6 to 29 of the record; the name length moves
            // from 26 to 28. This must follow the filling in of CRC and sizes above.
            std::memcpy(record + 6, header + 4, 24);
            PutDWord(record + 38, FileAttributeArchive | (readOnly ? FileAttributeReadOnly : 0));
            PutDWord(record + 42, static_cast<uint32_t>(headerPosition));
            Append(CentralDirectory, record, sizeof record);
            CentralDirectory += name;
        }
    }
    if (!ok) {
        Archive.resize(entryStart);
        CentralDirectory.resize(directoryStart);
        LastError = FormatMessage("Cannot write file \"%s\".", ArchiveName);
        Failed = 1;
        return false;
    }
    ++EntryCount;
    // Recorded only after success, in the same lower-case form UniqueName looks up.
    TakenNames.insert(LowerAscii(name));
    return true;
}

void TZipFile::FinishArchive() {
    // The offset must be taken before the directory is appended, since it is the length of the
    // entries alone.
    const uint64_t directoryOffset = Archive.size();
    const uint64_t directorySize = CentralDirectory.size();
    Archive += CentralDirectory;
    // More entries than 16 bits count, or a directory past 4 GiB: the real values go
    // into the ZIP64 end record and its locator, the old fields carry their marks.
    const bool zip64 =
        EntryCount > 0xFFFF || directoryOffset >= DWord64Mark || directorySize >= DWord64Mark;
    if (zip64) {
        const uint64_t recordOffset = Archive.size();
        uint8_t record[Zip64EndRecordSize] = {};
        PutDWord(record, Zip64EndRecordSignature);
        // This field counts the bytes after itself, so the 4-byte signature and its own 8 bytes
        // are left out.
        PutQWord(record + 4, Zip64EndRecordSize - 12);
        PutWord(record + 12, Zip64VersionNeeded);
        PutWord(record + 14, Zip64VersionNeeded);
        PutQWord(record + 24, static_cast<uint64_t>(EntryCount));
        PutQWord(record + 32, static_cast<uint64_t>(EntryCount));
        PutQWord(record + 40, directorySize);
        PutQWord(record + 48, directoryOffset);
        Append(Archive, record, sizeof record);
        uint8_t locator[Zip64LocatorSize] = {};
        PutDWord(locator, Zip64LocatorSignature);
        PutQWord(locator + 8, recordOffset);
        // The total number of disks; the disk numbers themselves stay zero.
        PutDWord(locator + 16, 1);
        Append(Archive, locator, sizeof locator);
    }
    const auto count = static_cast<uint16_t>(EntryCount > 0xFFFF ? Word64Mark : EntryCount);
    uint8_t end[EndRecordSize] = {};
    PutDWord(end, EndRecordSignature);
    PutWord(end + 8, count);
    PutWord(end + 10, count);
    // A value below the mark is written as it is, even when the entry count alone called for the
    // ZIP64 record.
    PutDWord(end + 12, static_cast<uint32_t>(std::min<uint64_t>(directorySize, DWord64Mark)));
    PutDWord(end + 16, static_cast<uint32_t>(std::min<uint64_t>(directoryOffset, DWord64Mark)));
    Append(Archive, end, sizeof end);
}

bool TZipFile::Close() {
    if (!IsOpen) return false;
    // Cleared before any work, so a failed Close cannot be repeated; the object has to be opened
    // again.
    IsOpen = false;
    bool ok = !Failed;
    if (ok) {
        FinishArchive();
        try {
            // A book of many megabytes goes out in slices, with a report after each, so a
            // step that packs it still answers Esc; a stop leaves no file behind.
            constexpr size_t Slice = size_t{4} << 20;
            TAtomicFile file(ArchiveName);
            for (size_t at = 0; at < Archive.size(); at += Slice) {
                // The last slice takes what is left: 10 MiB goes out as 4, 4 and 2.
                file.Write(Archive.data() + at, std::min(Slice, Archive.size() - at));
                if (Archive.size() > Slice)
                    ReportStepProgress(static_cast<int64_t>(at),
                                       static_cast<int64_t>(Archive.size()));
            }
            const auto size = static_cast<int64_t>(Archive.size());
            file.Commit([size] { ReportStepProgress(size, size); });
        } catch (const std::system_error&) {
            ok = false;
        }
    }
    if (!ok) {
        // After a failed entry, LastError already names the cause and is kept.
        if (!Failed) LastError = FormatMessage("Cannot write file \"%s\".", ArchiveName);
        Failed = 1;
    }
    // Swapping with an empty string gives the memory back, whereas clear may keep the capacity.
    std::string().swap(Archive);
    std::string().swap(CentralDirectory);
    return ok;
}

bool TZipFile::CloseInto(std::string& bytes) {
    if (!IsOpen) return false;
    IsOpen = false;
    const bool ok = !Failed;
    if (ok) {
        FinishArchive();
        // The caller's former contents land in Archive and are freed by the swap below. On failure
        // bytes is left untouched.
        bytes.swap(Archive);
    }
    std::string().swap(Archive);
    std::string().swap(CentralDirectory);
    return ok;
}

bool ZipFolder(const std::string& folder, const std::string& archiveName, std::string* error,
               const TZipProgress* progress) {
    namespace fs = std::filesystem;
    TZipFile zip(progress);
    auto fail = [&] {
        if (error != nullptr) *error = zip.LastError;
        return false;
    };
    if (!zip.Open(archiveName)) return fail();
    if (!ZipMimeType.empty()) {
        // OpenDocument and EPUB packages expect "mimetype" as the first entry, uncompressed, so
        // that the type can be read at a fixed place. StoreOnly is reset before the result is
        // checked, as the files that follow are to be deflated.
        zip.StoreOnly = 1;
        const bool added = zip.AddBytes(ZipMimeType, "mimetype");
        zip.StoreOnly = 0;
        if (!added) return fail();
    }
    struct TFile {
        fs::path Path;
        std::string Relative;
    };
    std::vector<TFile> files;
    std::error_code code;
    const fs::path root(folder);
    for (fs::recursive_directory_iterator it(root, code), end; !code && it != end;
         it.increment(code)) {
        if (it->is_regular_file(code))
            files.push_back({it->path(), it->path().lexically_relative(root).generic_string()});
    }
    // A folder that cannot be opened, or a step that fails midway, ends the loop with code set;
    // without this test a partial listing would be packed as if complete.
    if (code) {
        zip.LastError = FormatMessage("Cannot open file \"%s\".", folder);
        return fail();
    }
    // Path order ignoring case; names that differ only in case keep a fixed order.
    std::sort(files.begin(), files.end(), [](const TFile& a, const TFile& b) {
        if (LessIgnoringCase(a.Relative, b.Relative)) return true;
        if (LessIgnoringCase(b.Relative, a.Relative)) return false;
        return a.Relative < b.Relative;
    });
    const fs::path archive = fs::absolute(archiveName);
    for (const TFile& file : files) {
        // The archive may be written inside the folder it packs.
        if (fs::absolute(file.Path) == archive) continue;
        if (!zip.AddFile(file.Path.string(), file.Relative)) return fail();
    }
    if (!zip.Close()) return fail();
    return true;
}

namespace {

int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Percent escapes are decoded before the path is split, so an escaped slash or dot acts like a
// plain one. With folder "word/" and target "../media/a%20b.png", the parts are "word", removed
// again by "..", then "media" and "a b.png", giving "media/a b.png". The folder must end with a
// slash, as the target is joined straight on. On false, out keeps its old value.
bool PackagePath(std::string_view folder, std::string_view target, std::string& out) {
    if (target.find(':') != std::string_view::npos || target.substr(0, 2) == "\\\\") return false;
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
        // A percent sign without two hex digits after it is kept as an ordinary character.
        if (target[i] == '%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 &&
            HexValue(target[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2]));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    const bool fromRoot = !decoded.empty() && (decoded[0] == '/' || decoded[0] == '\\');
    const std::string whole = fromRoot ? decoded : std::string(folder) + decoded;
    std::vector<std::string> parts;
    size_t start = 0;
    // Running one step past the end lets the last part be taken like the others.
    for (size_t i = 0; i <= whole.size(); ++i) {
        if (i < whole.size() && whole[i] != '/' && whole[i] != '\\') continue;
        const std::string part = whole.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove would climb above the package root, so the target
            // is rejected.
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Targets such as "" with an empty folder, or "/", name no entry.
    if (parts.empty()) return false;
    out.clear();
    for (const std::string& part : parts)
        out += (out.empty() ? "" : "/") + part;
    return true;
}

} // namespace vel
