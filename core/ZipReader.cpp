// Reading ZIP archives: TUnpackedZip. Nothing in an archive is trusted: every offset and
// size is checked against the image before use, entries are sized by what their data can
// really give, and memory is taken as inflating produces bytes, never as a header claims.

#include "core/Zip.h"

#include "core/ZipFormat.h"
#include "platform/text/CodePage.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vel {

using namespace zipformat;

const char* ZipStatusText(TZipStatus status) {
    switch (status) {
    case TZipStatus::Ok:
        return "no error";
    case TZipStatus::ReadFailed:
        return "the archive could not be read";
    case TZipStatus::NotAnArchive:
        return "not a ZIP archive";
    case TZipStatus::NoEndRecord:
        return "no end of the central directory";
    case TZipStatus::MultiDisk:
        return "archive spread over several disks";
    case TZipStatus::DamagedDirectory:
        return "damaged central directory";
    case TZipStatus::CountMismatch:
        return "more directory records than counted";
    case TZipStatus::Unsupported:
        return "encrypted entry or unknown method";
    case TZipStatus::UnsafeName:
        return "entry name outside the destination";
    case TZipStatus::BadSize:
        return "entry size past the limits or impossible";
    case TZipStatus::SharedData:
        return "entry data shared with another entry";
    case TZipStatus::DuplicateName:
        return "entry name repeated";
    case TZipStatus::NotListed:
        return "no such entry";
    case TZipStatus::DamagedData:
        return "damaged entry data";
    case TZipStatus::BadCrc:
        return "entry data does not match its CRC";
    case TZipStatus::WriteFailed:
        return "the entry could not be written";
    case TZipStatus::Stopped:
        return "reading stopped";
    }
    return "unknown error";
}

namespace {

constexpr uint32_t Utf8CodePage = 65001;
constexpr uint32_t OemCodePage = 437;
// Deflate cannot give more than 1032 bytes per byte of input (258 bytes from two bits);
// an entry that claims more is lying about its size.
constexpr int64_t DeflateMaxRatio = 1032;
constexpr int64_t DeflateSlack = 1024;
// Bytes unpacked at a time: into a string they are added in steps of this size, to a file
// they go through a buffer of this size.
constexpr size_t UnpackStep = size_t{1} << 20;

bool IsValidUtf8Name(std::string_view bytes) {
    return WideToAnsi(Utf8CodePage, AnsiToWide(Utf8CodePage, bytes)) == bytes;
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

// The values of a central record that may stand in its ZIP64 extra field instead.
struct TRecordValues {
    uint64_t Size = 0;
    uint64_t Packed = 0;
    uint64_t Local = 0;
    uint32_t Disk = 0;
};

// Fields marked as too large for their place are read, in their fixed order, from the
// ZIP64 extra field; false when a marked field is missing there.
bool ReadZip64Values(const uint8_t* extra, size_t length, TRecordValues& v) {
    const bool wantSize = v.Size == DWord64Mark;
    const bool wantPacked = v.Packed == DWord64Mark;
    const bool wantLocal = v.Local == DWord64Mark;
    const bool wantDisk = v.Disk == Word64Mark;
    if (!wantSize && !wantPacked && !wantLocal && !wantDisk) return true;
    size_t at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Word(extra + at);
        const size_t size = Word(extra + at + 2);
        if (at + 4 + size > length) return false;
        if (id == Zip64ExtraId) {
            const uint8_t* p = extra + at + 4;
            const uint8_t* end = p + size;
            auto take = [&](bool wanted, uint64_t& field, size_t bytes) {
                if (!wanted) return true;
                if (p + bytes > end) return false;
                field = bytes == 8 ? QWord(p) : DWord(p);
                p += bytes;
                return true;
            };
            uint64_t disk = v.Disk;
            const bool ok = take(wantSize, v.Size, 8) && take(wantPacked, v.Packed, 8) &&
                            take(wantLocal, v.Local, 8) && take(wantDisk, disk, 4);
            v.Disk = static_cast<uint32_t>(disk);
            return ok;
        }
        at += 4 + size;
    }
    return false;
}

// One raw deflate stream over an entry's packed bytes.
class TInflater {
public:
    TInflater(const uint8_t* packed, int32_t packedSize) : Start(packed) {
        Ready = inflateInit2(&Stream, -MAX_WBITS) == Z_OK;
        Stream.next_in = const_cast<Bytef*>(packed);
        Stream.avail_in = static_cast<uInt>(packedSize);
    }
    ~TInflater() {
        if (Ready) inflateEnd(&Stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Fills out with the next bytes, all of room unless the stream ends or is damaged.
    // Returns the count; Damaged or Ended say why it is short.
    size_t Read(uint8_t* out, size_t room) {
        Stream.next_out = out;
        Stream.avail_out = static_cast<uInt>(room);
        while (Ready && !Ended && !Damaged && Stream.avail_out > 0) {
            const int status = inflate(&Stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                Ended = true;
            } else if (status != Z_OK) {
                Damaged = true; // bad data, or the packed bytes ran out
            }
        }
        if (!Ready) Damaged = true;
        return room - Stream.avail_out;
    }
    // After the entry's size: the stream must end there, with nothing more to give.
    bool EndsHere() {
        if (Ended) return true;
        uint8_t extra = 0;
        return Read(&extra, 1) == 0 && Ended;
    }
    int64_t Consumed() const { return Stream.next_in - Start; }
    bool Damaged = false;
    bool Ended = false;

private:
    z_stream Stream{};
    const uint8_t* Start;
    bool Ready = false;
};

// A file written beside its target and renamed over it once whole, so a failed extraction
// never leaves half a file under the entry's name. Extracted parts are working copies:
// they are not flushed to the disk first.
class TExtractedFile {
public:
    explicit TExtractedFile(const std::string& target) : Target(target) {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && Fd < 0; ++attempt) {
            Temp = target + ".~zip" + std::to_string(random() % 1000000);
            Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (Fd < 0 && errno != EEXIST) break;
        }
    }
    ~TExtractedFile() {
        if (Fd >= 0) {
            close(Fd);
            unlink(Temp.c_str());
        }
    }
    TExtractedFile(const TExtractedFile&) = delete;
    TExtractedFile& operator=(const TExtractedFile&) = delete;

    bool Write(const uint8_t* bytes, size_t length) {
        while (Fd >= 0 && length > 0) {
            const ssize_t n = write(Fd, bytes, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            length -= static_cast<size_t>(n);
        }
        return Fd >= 0;
    }
    bool Commit() {
        if (Fd < 0) return false;
        // A file replaced keeps its permissions.
        struct stat old {};
        if (stat(Target.c_str(), &old) == 0) fchmod(Fd, old.st_mode & 07777);
        const bool closed = close(Fd) == 0;
        Fd = -1;
        if (closed && rename(Temp.c_str(), Target.c_str()) == 0) return true;
        unlink(Temp.c_str());
        return false;
    }

private:
    std::string Target;
    std::string Temp;
    int Fd = -1;
};

} // namespace

TUnpackedZip::TUnpackedZip(int fileHandle, std::string folderPrefix) {
    struct stat info {};
    bool ok =
        fileHandle >= 0 && fstat(fileHandle, &info) == 0 && lseek(fileHandle, 0, SEEK_SET) == 0;
    if (ok && S_ISREG(info.st_mode)) {
        if (info.st_size > ZipMaxArchiveSize) {
            Note(TZipStatus::NotAnArchive, 0);
            return;
        }
        Image.reserve(static_cast<size_t>(info.st_size));
    }
    std::vector<char> chunk(1 << 20);
    while (ok) {
        const ssize_t n = read(fileHandle, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (static_cast<int64_t>(Image.size()) + n > ZipMaxArchiveSize) {
            Note(TZipStatus::NotAnArchive, static_cast<int64_t>(Image.size()));
            std::string().swap(Image);
            return;
        }
        Image.append(chunk.data(), static_cast<size_t>(n));
    }
    if (!ok) {
        Note(TZipStatus::ReadFailed, static_cast<int64_t>(Image.size()));
        std::string().swap(Image);
        return;
    }
    List(folderPrefix);
}

TUnpackedZip::TUnpackedZip(std::string image, std::string folderPrefix) : Image(std::move(image)) {
    if (static_cast<int64_t>(Image.size()) > ZipMaxArchiveSize) {
        Note(TZipStatus::NotAnArchive, 0);
        std::string().swap(Image);
        return;
    }
    List(folderPrefix);
}

void TUnpackedZip::Note(TZipStatus status, int64_t offset) {
    if (ListingResult.Ok()) ListingResult = {status, offset};
}

void TUnpackedZip::List(const std::string& folderPrefix) {
    const auto* base = reinterpret_cast<const uint8_t*>(Image.data());
    const auto size = static_cast<int64_t>(Image.size());
    if (size < LocalHeaderSize + EndRecordSize || DWord(base) != LocalHeaderSignature) {
        Note(TZipStatus::NotAnArchive, 0);
        return;
    }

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
    if (endRecord < 0) {
        Note(TZipStatus::NoEndRecord, size);
        return;
    }
    const uint8_t* e = base + endRecord;
    uint32_t disk = Word(e + 4);
    uint32_t directoryDisk = Word(e + 6);
    uint64_t total = Word(e + 10);
    uint64_t directoryOffset = DWord(e + 16);
    // Records must end before the end records that follow them.
    int64_t directoryLimit = endRecord;
    bool zip64 = false;
    const int64_t locator = endRecord - Zip64LocatorSize;
    if (locator >= 0 && DWord(base + locator) == Zip64LocatorSignature) {
        const uint64_t record = QWord(base + locator + 8);
        if (locator >= Zip64EndRecordSize &&
            record <= static_cast<uint64_t>(locator - Zip64EndRecordSize) &&
            DWord(base + record) == Zip64EndRecordSignature) {
            const uint8_t* r = base + record;
            disk = DWord(r + 16);
            directoryDisk = DWord(r + 20);
            total = QWord(r + 32);
            directoryOffset = QWord(r + 48);
            directoryLimit = static_cast<int64_t>(record);
            zip64 = true;
        } else if (total == Word64Mark || directoryOffset == DWord64Mark) {
            // The real values are out of reach: nothing could be listed right.
            Note(TZipStatus::DamagedDirectory, locator);
            return;
        }
    }
    if (disk != 0 || directoryDisk != 0) {
        Note(TZipStatus::MultiDisk, endRecord);
        return;
    }
    if (directoryOffset > static_cast<uint64_t>(directoryLimit)) {
        Note(TZipStatus::DamagedDirectory, endRecord);
        return;
    }

    // Every central record up to the end records, whatever their count says: a count of
    // 16 bits wraps past 65,535 entries in archives written without ZIP64.
    struct TCandidate {
        std::string Name;
        int64_t Record = 0; // offset of the central record
        int64_t Start = 0;  // the entry's bytes: local header to the end of its data
        int64_t End = 0;
        TPackedFile File;
        bool Shared = false;
        bool Sized = true; // sizes plausible and within the per-entry limit
    };
    std::vector<TCandidate> candidates;
    candidates.reserve(static_cast<size_t>(std::min<uint64_t>(
        total, (static_cast<uint64_t>(directoryLimit) - directoryOffset) / CentralRecordSize)));
    uint64_t found = 0;
    int64_t record = static_cast<int64_t>(directoryOffset);
    bool damaged = false;
    while (record + CentralRecordSize <= directoryLimit &&
           DWord(base + record) == CentralRecordSignature) {
        const uint8_t* r = base + record;
        const uint16_t flags = Word(r + 8);
        const uint16_t method = Word(r + 10);
        const int64_t nameLength = Word(r + 28);
        const int64_t next = record + CentralRecordSize + nameLength + Word(r + 30) + Word(r + 32);
        if (next > directoryLimit) {
            Note(TZipStatus::DamagedDirectory, record);
            damaged = true;
            break;
        }
        if ((flags & FlagEncrypted) != 0 || (method != 0 && method != 8)) {
            Note(TZipStatus::Unsupported, record);
            damaged = true;
            break;
        }
        TRecordValues values{DWord(r + 24), DWord(r + 20), DWord(r + 42), Word(r + 34)};
        if (!ReadZip64Values(r + CentralRecordSize + nameLength, Word(r + 30), values)) {
            Note(TZipStatus::DamagedDirectory, record);
            damaged = true;
            break;
        }
        if (values.Disk != 0) {
            Note(TZipStatus::MultiDisk, record);
            damaged = true;
            break;
        }
        const uint64_t local = values.Local;
        if (local > static_cast<uint64_t>(size - LocalHeaderSize) ||
            DWord(base + local) != LocalHeaderSignature) {
            Note(TZipStatus::DamagedDirectory, record);
            damaged = true;
            break;
        }
        const uint8_t* l = base + local;
        const int64_t localNameLength = Word(l + 26);
        const int64_t data =
            static_cast<int64_t>(local) + LocalHeaderSize + localNameLength + Word(l + 28);
        if (data > size) {
            Note(TZipStatus::DamagedDirectory, record);
            damaged = true;
            break;
        }
        const int64_t thisRecord = record;
        record = next;
        ++found;

        std::string name(reinterpret_cast<const char*>(l + LocalHeaderSize),
                         static_cast<size_t>(localNameLength));
        // Names flagged as UTF-8 (bit 11) are taken as they are, as are names that are
        // valid UTF-8 anyway; older writers used the OEM code page.
        if ((flags & FlagUtf8Name) == 0 && HasHighBytes(name) && !IsValidUtf8Name(name))
            name = WideToAnsi(Utf8CodePage, AnsiToWide(OemCodePage, name));
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.empty() || name.back() == '/' || values.Size == 0) continue;

        TCandidate candidate;
        candidate.Name = std::move(name);
        candidate.Record = thisRecord;
        candidate.Start = static_cast<int64_t>(local);
        // Sizes that no genuine entry has: stored sizes that differ, more expansion than
        // deflate can give, or data past the end of the archive.
        candidate.Sized =
            values.Size <= static_cast<uint64_t>(ZipMaxEntrySize) &&
            values.Packed <= static_cast<uint64_t>(size - data) &&
            (method != 0 || values.Packed == values.Size) &&
            (method != 8 || values.Size <= values.Packed * DeflateMaxRatio + DeflateSlack);
        candidate.End = candidate.Sized ? data + static_cast<int64_t>(values.Packed) : data;
        candidate.File.Data = data;
        if (candidate.Sized) {
            candidate.File.PackedSize = static_cast<int32_t>(values.Packed);
            candidate.File.Size = static_cast<int32_t>(values.Size);
        }
        candidate.File.Crc = DWord(r + 16);
        candidate.File.Deflated = method == 8;
        candidates.push_back(std::move(candidate));
    }
    if (!damaged && found != total) {
        // A count that wrapped at 16 bits is no fault; any other difference is said.
        const bool wrapped = !zip64 && found > total && (found & 0xFFFF) == total;
        if (found < total) {
            Note(TZipStatus::DamagedDirectory, record);
        } else if (!wrapped) {
            Note(TZipStatus::CountMismatch, record);
        }
    }

    // Two entries whose bytes overlap, or an entry that runs into the directory, is how
    // archives that unpack to far more than they hold are built: the entry that starts
    // first keeps its bytes, the others are refused.
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return candidates[a].Start < candidates[b].Start; });
    int64_t reach = 0;
    for (size_t index : order) {
        TCandidate& c = candidates[index];
        if (c.Start < reach || c.End > static_cast<int64_t>(directoryOffset)) {
            c.Shared = true;
        } else {
            reach = c.End;
        }
    }

    const int64_t totalLimit =
        std::min(ZipMaxTotalSize, std::max(ZipRatioFloor, ZipMaxRatio * size));
    int64_t listedBytes = 0;
    std::unordered_set<std::string> paths;
    for (TCandidate& c : candidates) {
        TZipStatus refusal = TZipStatus::Ok;
        if (IsUnsafeName(c.Name)) {
            refusal = TZipStatus::UnsafeName;
        } else if (!c.Sized || listedBytes + c.File.Size > totalLimit) {
            refusal = TZipStatus::BadSize;
        } else if (c.Shared) {
            refusal = TZipStatus::SharedData;
        } else if (!paths.insert(LowerAscii(c.Name)).second) {
            refusal = TZipStatus::DuplicateName;
        }
        if (refusal != TZipStatus::Ok) {
            Note(refusal, c.Record);
            Refused.push_back(std::move(c.Name));
            continue;
        }
        listedBytes += c.File.Size;
        Entries.push_back({folderPrefix + c.Name, c.File});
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

TZipResult TUnpackedZip::ReadEntry(int32_t index, std::string& bytes) const {
    return ReadEntry(index, bytes, nullptr);
}

TZipResult TUnpackedZip::ReadEntry(int32_t index, std::string& bytes,
                                   const std::function<bool(size_t produced)>& piece) const {
    if (index < 0 || index >= Count()) {
        bytes.clear();
        return {TZipStatus::NotListed, 0};
    }
    const TPackedFile& file = Entries[index].File;
    const auto* packed = reinterpret_cast<const uint8_t*>(Image.data()) + file.Data;
    const auto size = static_cast<size_t>(file.Size);
    // Reserving only claims address space; pages are taken as the bytes arrive. What the
    // string already holds is written over, not cleared first.
    if (bytes.capacity() < size + 4) {
        bytes.clear();
        bytes.reserve(size + 4);
    }
    auto stopped = [&](size_t produced) {
        if (!piece || piece(produced)) return false;
        bytes.clear();
        return true;
    };
    if (!file.Deflated) {
        bytes.assign(reinterpret_cast<const char*>(packed), size);
        if (stopped(size)) return {TZipStatus::Stopped, file.Data};
    } else {
        TInflater inflater(packed, file.PackedSize);
        size_t produced = 0;
        while (produced < size && !inflater.Damaged && !inflater.Ended) {
            const size_t step = std::min(UnpackStep, size - produced);
            if (bytes.size() < produced + step) bytes.resize(produced + step);
            produced += inflater.Read(reinterpret_cast<uint8_t*>(bytes.data()) + produced, step);
            if (stopped(produced)) return {TZipStatus::Stopped, file.Data + inflater.Consumed()};
        }
        bytes.resize(produced);
        if (produced < size || !inflater.EndsHere()) {
            bytes.clear();
            return {TZipStatus::DamagedData, file.Data + inflater.Consumed()};
        }
    }
    if (UpdateCrc32(0, bytes.data(), bytes.size()) != file.Crc) {
        bytes.clear();
        return {TZipStatus::BadCrc, file.Data};
    }
    return {};
}

std::string TUnpackedZip::ReadEntry(int32_t index) const {
    std::string bytes;
    const TZipResult result = ReadEntry(index, bytes);
    if (!result.Ok())
        throw EZipError("The archive entry \"" +
                            (index >= 0 && index < Count() ? Path(index) : "") + "\" is damaged",
                        result);
    return bytes;
}

bool TUnpackedZip::ExtractEntry(std::string_view path, const std::string& destination) {
    const int32_t index = IndexOf(path);
    if (index < 0) return false;
    TListed& entry = Entries[index];
    const TPackedFile& file = entry.File;
    if (file.Extracted && destination.empty()) return true;
    const std::string& target = destination.empty() ? entry.Path : destination;
    auto fail = [&](const std::string& message, TZipResult result) {
        throw EZipError(message, result);
    };
    auto cannotWrite = [&] {
        fail("Cannot create file \"" + target + "\"", {TZipStatus::WriteFailed, file.Data});
    };
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    TExtractedFile out(target);

    const auto* packed = reinterpret_cast<const uint8_t*>(Image.data()) + file.Data;
    const std::string damaged = "The archive entry \"" + entry.Path + "\" is damaged";
    uint32_t crc = 0;
    if (!file.Deflated) {
        crc = UpdateCrc32(0, packed, static_cast<size_t>(file.Size));
        if (crc != file.Crc) fail(damaged, {TZipStatus::BadCrc, file.Data});
        if (!out.Write(packed, static_cast<size_t>(file.Size))) cannotWrite();
    } else {
        // A piece at a time: however large the entry, it never sits in memory whole.
        std::vector<uint8_t> buffer(std::min(UnpackStep, static_cast<size_t>(file.Size)));
        TInflater inflater(packed, file.PackedSize);
        int64_t produced = 0;
        while (produced < file.Size && !inflater.Damaged && !inflater.Ended) {
            const size_t room = std::min(buffer.size(), static_cast<size_t>(file.Size - produced));
            const size_t got = inflater.Read(buffer.data(), room);
            crc = UpdateCrc32(crc, buffer.data(), got);
            if (!out.Write(buffer.data(), got)) cannotWrite();
            produced += static_cast<int64_t>(got);
        }
        if (produced < file.Size || !inflater.EndsHere())
            fail(damaged, {TZipStatus::DamagedData, file.Data + inflater.Consumed()});
        if (crc != file.Crc) fail(damaged, {TZipStatus::BadCrc, file.Data});
    }
    if (!out.Commit()) cannotWrite();
    if (destination.empty()) entry.File.Extracted = 1;
    return true;
}

} // namespace vel
