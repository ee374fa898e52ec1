#include "core/Zip.h"

#include "platform/system/Files.h"
#include "platform/text/CodePage.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

std::string ZipMimeType;
uint8_t ZipShowProgress = 1;
TZipProgress ZipProgress;

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralRecordSignature = 0x02014B50;
constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr int64_t LocalHeaderSize = 30;
constexpr int64_t CentralRecordSize = 46;
constexpr int64_t EndRecordSize = 22;
constexpr uint16_t VersionNeeded = 20;
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagMaximumCompression = 0x0002;
constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint32_t FileAttributeReadOnly = 0x01;
constexpr uint32_t FileAttributeArchive = 0x20;
constexpr size_t ChunkSize = 16384;
constexpr uint32_t Utf8CodePage = 65001;
constexpr uint32_t OemCodePage = 437;

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t DWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutDWord(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string Format(std::string_view pattern, std::string_view argument) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// MS-DOS time in the low word, date in the high word; the format starts in 1980.
uint32_t DosDateTime(time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    if (local.tm_year < 80) return (1 << 5 | 1) << 16;
    const uint32_t date =
        static_cast<uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const uint32_t time =
        static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    const int order = strncasecmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

// "a.xml" added again becomes "a (2).xml", then "a (3).xml".
std::string UniqueName(const std::vector<std::string>& names, const std::string& name) {
    auto taken = [&](const std::string& candidate) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return SameNameIgnoringCase(n, candidate);
        });
    };
    if (!taken(name)) return name;
    const size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    for (int counter = 2;; ++counter) {
        std::string candidate =
            name.substr(0, dot) + " (" + std::to_string(counter) + ")" + name.substr(dot);
        if (!taken(candidate)) return candidate;
    }
}

bool IsValidUtf8Name(std::string_view bytes) {
    return WideToAnsi(Utf8CodePage, AnsiToWide(Utf8CodePage, bytes)) == bytes;
}

bool HasHighBytes(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

// A name that could write outside the destination folder: absolute, with a drive, with a
// ".." step, or with a zero byte that would cut the path short.
bool IsUnsafeName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return true;
    if (name.front() == '/') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t length) {
    const auto* bytes = static_cast<const Bytef*>(buffer);
    while (length > 0) {
        const auto piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

// ---------------------------------------------------------------------------------------
// Writer

TZipFile::~TZipFile() {
    if (Stream != nullptr) {
        std::fclose(Stream);
        unlink(TempName.c_str());
    }
}

bool TZipFile::Open(const std::string& archiveName) {
    if (Stream != nullptr) return false;
    ArchiveName = archiveName;
    TempName = archiveName + ".~zipXXXXXX";
    const int fd = mkstemp(TempName.data());
    if (fd < 0) {
        LastError = Format("Cannot create file \"%s\".", archiveName);
        return false;
    }
    fchmod(fd, 0644);
    Stream = fdopen(fd, "wb");
    if (Stream == nullptr) {
        close(fd);
        unlink(TempName.c_str());
        LastError = Format("Cannot create file \"%s\".", archiveName);
        return false;
    }
    Names.clear();
    CentralDirectory.Clear();
    EntryCount = 0;
    Failed = 0;
    return true;
}

bool TZipFile::Write(const void* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, Stream) == length;
}

bool TZipFile::WriteEntryData(std::FILE* source, uint32_t& crc, int64_t& packed, int64_t& size,
                              const std::string& displayName, int64_t sourceSize) {
    const bool progress = ZipShowProgress && ZipProgress.Begin;
    if (progress) ZipProgress.Begin(Format("Zipping file \"%s\" ...", displayName), sourceSize);
    z_stream deflater{};
    if (!StoreOnly &&
        deflateInit2(&deflater, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        if (progress && ZipProgress.End) ZipProgress.End(false);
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
            const size_t produced = output.size() - deflater.avail_out;
            if (status == Z_STREAM_ERROR || !Write(output.data(), produced)) return false;
            packed += static_cast<int64_t>(produced);
        } while (deflater.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    };
    for (;;) {
        const size_t n = std::fread(input.data(), 1, input.size(), source);
        if (n == 0) {
            ok = !std::ferror(source);
            break;
        }
        crc = UpdateCrc32(crc, input.data(), n);
        size += static_cast<int64_t>(n);
        if (StoreOnly) {
            ok = Write(input.data(), n);
            packed += static_cast<int64_t>(n);
        } else {
            deflater.next_in = input.data();
            deflater.avail_in = static_cast<uInt>(n);
            ok = drain(Z_NO_FLUSH);
        }
        if (!ok) break;
        if (progress && ZipProgress.SetProgress) ZipProgress.SetProgress(size);
    }
    if (!StoreOnly) {
        if (ok) ok = drain(Z_FINISH);
        deflateEnd(&deflater);
    }
    // Without ZIP64 sizes and offsets stop at 4 GiB.
    if (size > 0xFFFFFFFFll || packed > 0xFFFFFFFFll) ok = false;
    if (progress && ZipProgress.End) ZipProgress.End(ok);
    return ok;
}

bool TZipFile::AddFile(const std::string& sourcePath, const std::string& entryName) {
    if (Stream == nullptr) return false;
    FilePtr source(std::fopen(sourcePath.c_str(), "rb"));
    struct stat info {};
    if (!source || fstat(fileno(source.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        LastError = Format("Cannot open file \"%s\".", sourcePath);
        Failed = 1;
        return false;
    }
    const uint32_t stamp = DosDateTime(info.st_mtime);
    const std::string name = UniqueName(Names, entryName);
    // Names are UTF-8 here; the language-encoding flag says so to other readers (plain
    // ASCII names read the same in the old OEM code page, so they go without it).
    uint16_t flags = StoreOnly ? 0 : FlagMaximumCompression;
    if (HasHighBytes(name)) flags |= FlagUtf8Name;
    const uint16_t method = StoreOnly ? 0 : 8;
    const auto nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));

    const off_t headerPosition = ftello(Stream);
    uint8_t header[LocalHeaderSize] = {};
    PutDWord(header, LocalHeaderSignature);
    PutWord(header + 4, VersionNeeded);
    PutWord(header + 6, flags);
    PutWord(header + 8, method);
    PutDWord(header + 10, stamp);
    bool ok = headerPosition >= 0 && headerPosition <= 0xFFFFFFFF && name.size() <= 0xFFFF;
    PutWord(header + 26, nameLength);
    ok = ok && Write(header, sizeof header) && Write(name.data(), nameLength);

    uint32_t crc = 0;
    int64_t packed = 0;
    int64_t size = 0;
    ok = ok && WriteEntryData(source.get(), crc, packed, size, name, info.st_size);
    if (ok) {
        uint8_t sizes[12];
        PutDWord(sizes, crc);
        PutDWord(sizes + 4, static_cast<uint32_t>(packed));
        PutDWord(sizes + 8, static_cast<uint32_t>(size));
        const off_t end = ftello(Stream);
        ok = end >= 0 && fseeko(Stream, headerPosition + 14, SEEK_SET) == 0 &&
             Write(sizes, sizeof sizes) && fseeko(Stream, end, SEEK_SET) == 0;

        uint8_t record[CentralRecordSize] = {};
        PutDWord(record, CentralRecordSignature);
        PutWord(record + 4, VersionNeeded);
        PutWord(record + 6, VersionNeeded);
        PutWord(record + 8, flags);
        PutWord(record + 10, method);
        PutDWord(record + 12, stamp);
        std::memcpy(record + 16, sizes, sizeof sizes);
        PutWord(record + 28, nameLength);
        const bool readOnly = (info.st_mode & S_IWUSR) == 0;
        PutDWord(record + 38, FileAttributeArchive | (readOnly ? FileAttributeReadOnly : 0));
        PutDWord(record + 42, static_cast<uint32_t>(headerPosition));
        CentralDirectory.Append(record, sizeof record);
        CentralDirectory.Append(name.data(), nameLength);
    }
    if (!ok) {
        LastError = Format("Cannot write file \"%s\".", ArchiveName);
        Failed = 1;
        return false;
    }
    ++EntryCount;
    Names.push_back(name);
    return true;
}

bool TZipFile::Close() {
    if (Stream == nullptr) return false;
    const off_t directoryOffset = ftello(Stream);
    bool ok = !Failed && directoryOffset >= 0 && directoryOffset <= 0xFFFFFFFF &&
              EntryCount <= 0xFFFF && Write(CentralDirectory.Data, CentralDirectory.Size);
    uint8_t end[EndRecordSize] = {};
    PutDWord(end, EndRecordSignature);
    PutWord(end + 8, static_cast<uint16_t>(EntryCount));
    PutWord(end + 10, static_cast<uint16_t>(EntryCount));
    PutDWord(end + 12, static_cast<uint32_t>(CentralDirectory.Size));
    PutDWord(end + 16, static_cast<uint32_t>(directoryOffset));
    ok = ok && Write(end, sizeof end) && std::fflush(Stream) == 0 && fsync(fileno(Stream)) == 0;
    ok = std::fclose(Stream) == 0 && ok;
    Stream = nullptr;
    if (ok && std::rename(TempName.c_str(), ArchiveName.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(TempName.c_str());
        if (!Failed) LastError = Format("Cannot write file \"%s\".", ArchiveName);
        Failed = 1;
    }
    return ok;
}

bool ZipFolder(const std::string& folder, const std::string& archiveName, std::string* error) {
    namespace fs = std::filesystem;
    TZipFile zip;
    auto fail = [&] {
        if (error != nullptr) *error = zip.LastError;
        return false;
    };
    if (!zip.Open(archiveName)) return fail();
    if (!ZipMimeType.empty()) {
        std::string temp = (fs::temp_directory_path() / "~VelmimeXXXXXX").string();
        const int fd = mkstemp(temp.data());
        const bool written = fd >= 0 && write(fd, ZipMimeType.data(), ZipMimeType.size()) ==
                                            static_cast<ssize_t>(ZipMimeType.size());
        if (fd >= 0) close(fd);
        zip.StoreOnly = 1;
        const bool added = written && zip.AddFile(temp, "mimetype");
        zip.StoreOnly = 0;
        if (fd >= 0) unlink(temp.c_str());
        if (!added) {
            if (zip.LastError.empty()) zip.LastError = Format("Cannot open file \"%s\".", temp);
            return fail();
        }
    }
    std::vector<fs::path> files;
    std::error_code code;
    const fs::path root(folder);
    for (fs::recursive_directory_iterator it(root, code), end; !code && it != end;
         it.increment(code)) {
        if (it->is_regular_file(code)) files.push_back(it->path());
    }
    if (code) {
        zip.LastError = Format("Cannot open file \"%s\".", folder);
        return fail();
    }
    std::sort(files.begin(), files.end());
    const fs::path archive = fs::absolute(archiveName);
    for (const fs::path& file : files) {
        // The archive may be written inside the folder it packs.
        const fs::path absolute = fs::absolute(file);
        if (absolute == archive ||
            absolute.filename().string().starts_with(archive.filename().string() + ".~zip"))
            continue;
        if (!zip.AddFile(file.string(), file.lexically_relative(root).generic_string()))
            return fail();
    }
    if (!zip.Close()) return fail();
    return true;
}

// ---------------------------------------------------------------------------------------
// Reader

TUnpackedZip::TUnpackedZip(int fileHandle, std::string folderPrefix) {
    if (lseek(fileHandle, 0, SEEK_SET) == 0) {
        std::vector<char> chunk(1 << 20);
        for (;;) {
            const ssize_t n = read(fileHandle, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                Image.clear();
                break;
            }
            if (n == 0) break;
            Image.append(chunk.data(), static_cast<size_t>(n));
        }
    }
    List(folderPrefix);
}

TUnpackedZip::TUnpackedZip(std::string image, std::string folderPrefix) : Image(std::move(image)) {
    List(folderPrefix);
}

void TUnpackedZip::List(const std::string& folderPrefix) {
    const auto* base = reinterpret_cast<const uint8_t*>(Image.data());
    const auto size = static_cast<int64_t>(Image.size());
    if (size < LocalHeaderSize + EndRecordSize || size > INT32_MAX ||
        DWord(base) != LocalHeaderSignature)
        return;

    // The end record ends the file, or a comment of its stated length follows it.
    int64_t endRecord = -1;
    const int64_t lowest = std::max<int64_t>(0, size - EndRecordSize - 0xFFFF);
    for (int64_t at = size - EndRecordSize; at >= lowest; --at) {
        if (DWord(base + at) == EndRecordSignature &&
            at + EndRecordSize + Word(base + at + 20) == size) {
            endRecord = at;
            break;
        }
    }
    if (endRecord < 0) return;
    const int64_t total = Word(base + endRecord + 10);
    int64_t record = DWord(base + endRecord + 16);

    int64_t listedBytes = 0;
    for (int64_t i = 0; i < total; ++i) {
        if (record < 0 || record + CentralRecordSize > size) break;
        const uint8_t* r = base + record;
        const uint16_t flags = Word(r + 8);
        const uint16_t method = Word(r + 10);
        if (DWord(r) != CentralRecordSignature || (flags & FlagEncrypted) != 0 ||
            (method != 0 && method != 8))
            break;
        const int64_t next =
            record + CentralRecordSize + Word(r + 28) + Word(r + 30) + Word(r + 32);
        const int64_t local = DWord(r + 42);
        if (next > size || local + LocalHeaderSize > size ||
            DWord(base + local) != LocalHeaderSignature)
            break;
        const uint8_t* l = base + local;
        const int64_t nameLength = Word(l + 26);
        const int64_t data = local + LocalHeaderSize + nameLength + Word(l + 28);
        if (data > size) break;
        record = next;

        std::string name(reinterpret_cast<const char*>(l + LocalHeaderSize),
                         static_cast<size_t>(nameLength));
        if ((flags & FlagUtf8Name) == 0 && HasHighBytes(name) && !IsValidUtf8Name(name))
            name = WideToAnsi(Utf8CodePage, AnsiToWide(OemCodePage, name));
        std::replace(name.begin(), name.end(), '\\', '/');
        const int64_t packedSize = DWord(r + 20);
        const int64_t unpackedSize = DWord(r + 24);
        if (name.empty() || name.back() == '/' || unpackedSize == 0) continue;

        // Sizes that no genuine entry has: unpacked past the caps, stored sizes that
        // differ, or more expansion than deflate can give.
        const bool oversized = unpackedSize > ZipMaxEntrySize ||
                               listedBytes + unpackedSize > ZipMaxTotalSize ||
                               (method == 0 && packedSize != unpackedSize) ||
                               (method == 8 && unpackedSize > ZipRatioFloor &&
                                unpackedSize > packedSize * ZipMaxRatio);
        if (IsUnsafeName(name) || oversized) {
            Refused.push_back(name);
            continue;
        }
        if (data + packedSize > size) continue; // data cut off: a damaged archive
        listedBytes += unpackedSize;
        TPackedFile file;
        file.Data = data;
        file.PackedSize = static_cast<int32_t>(packedSize);
        file.Size = static_cast<int32_t>(unpackedSize);
        file.Crc = DWord(r + 16);
        file.Deflated = method == 8;
        Entries.push_back({folderPrefix + name, file});
    }
    std::stable_sort(Entries.begin(), Entries.end(), [](const TListed& a, const TListed& b) {
        return LessIgnoringCase(a.Path, b.Path);
    });
}

int32_t TUnpackedZip::IndexOf(std::string_view path) const {
    const auto it = std::lower_bound(
        Entries.begin(), Entries.end(), path,
        [](const TListed& entry, std::string_view p) { return LessIgnoringCase(entry.Path, p); });
    if (it == Entries.end() || !SameNameIgnoringCase(it->Path, path)) return -1;
    return static_cast<int32_t>(it - Entries.begin());
}

// Stored data is answered straight from the image; deflated data is unpacked into scratch.
std::string_view TUnpackedZip::Unpack(int32_t index, std::string& scratch) const {
    const TListed& entry = Entries.at(index);
    const TPackedFile& file = entry.File;
    const char* packed = Image.data() + file.Data;
    std::string_view bytes(packed, static_cast<size_t>(file.Size));
    if (file.Deflated) {
        scratch.resize(static_cast<size_t>(file.Size));
        // A stream of its own per entry: raw deflate, no zlib header or trailer.
        z_stream inflater{};
        if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
            throw EZipError("Out of memory unpacking \"" + entry.Path + "\"");
        inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
        inflater.avail_in = static_cast<uInt>(file.PackedSize);
        inflater.next_out = reinterpret_cast<Bytef*>(scratch.data());
        inflater.avail_out = static_cast<uInt>(scratch.size());
        int status = Z_OK;
        while (inflater.avail_out > 0 && status == Z_OK)
            status = inflate(&inflater, Z_NO_FLUSH);
        const bool complete = inflater.avail_out == 0;
        inflateEnd(&inflater);
        if (!complete) throw EZipError("The archive entry \"" + entry.Path + "\" is damaged");
        bytes = scratch;
    }
    if (UpdateCrc32(0, bytes.data(), bytes.size()) != file.Crc)
        throw EZipError("The archive entry \"" + entry.Path + "\" is damaged");
    return bytes;
}

std::string TUnpackedZip::ReadEntry(int32_t index) const {
    std::string scratch;
    const std::string_view bytes = Unpack(index, scratch);
    if (bytes.data() == scratch.data()) return scratch;
    return std::string(bytes);
}

bool TUnpackedZip::ExtractEntry(std::string_view path, const std::string& destination) {
    const int32_t index = IndexOf(path);
    if (index < 0) return false;
    TListed& entry = Entries[index];
    if (entry.File.Extracted && destination.empty()) return true;
    const std::string& target = destination.empty() ? entry.Path : destination;
    std::string scratch;
    const std::string_view bytes = Unpack(index, scratch);
    try {
        const std::filesystem::path folder = std::filesystem::path(target).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder);
        WriteFileAtomic(target, bytes);
    } catch (const std::exception& error) {
        throw EZipError(error.what());
    }
    if (destination.empty()) entry.File.Extracted = 1;
    return true;
}

} // namespace vel
