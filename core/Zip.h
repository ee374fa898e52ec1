#pragma once
// ZIP archives: a writer of deflated or stored entries, a whole folder packer with the
// stored "mimetype" entry that e-books need, and a reader that holds an archive in memory
// and unpacks single entries on demand. No encryption or multi-disk archives; ZIP64 end
// records are read, and written when an archive has more entries than 16 bits count.

#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vel {

// When not empty, ZipFolder starts the archive with a stored entry "mimetype" holding it.
extern std::string ZipMimeType;
// The writer reports each entry's progress (to a progress it is given) while this is 1.
extern uint8_t ZipShowProgress;

// What the writer tells the status bar. Begin gets the message ("Zipping file "%s" ...")
// and the entry's size in bytes; any of the three may be empty.
struct TZipProgress {
    std::function<void(const std::string& message, int64_t maximum)> Begin;
    std::function<void(int64_t position)> SetProgress;
    std::function<void(bool complete)> End;
};

// Limits of the reader, sized for documents: a word processor's package parts are far
// below them. An archive past them is damaged or hostile; its entries that pass them are
// refused, so a small archive never costs much memory or time to open.
inline constexpr int64_t ZipMaxArchiveSize = 0x7FFFFFFF;       // bytes of the archive itself
inline constexpr int64_t ZipMaxEntrySize = int64_t{256} << 20; // one entry, unpacked
inline constexpr int64_t ZipMaxTotalSize = int64_t{1} << 30;   // all listed entries together
// All listed entries together unpack to at most ZipMaxRatio times the archive's size, or
// to ZipRatioFloor where that is more: small archives of repetitive text are fine.
inline constexpr int64_t ZipMaxRatio = 100;
inline constexpr int64_t ZipRatioFloor = int64_t{16} << 20;

// What reading an archive or an entry met. The first problem is kept, with the byte
// offset in the archive where reading stopped or the refused record stands.
enum class TZipStatus : uint8_t {
    Ok,
    ReadFailed,       // the archive could not be read through its handle
    NotAnArchive,     // empty, too large, or not led by a local header
    NoEndRecord,      // no end-of-directory record
    MultiDisk,        // spread over several disks
    DamagedDirectory, // a central record or local header is missing, cut short or outside
    CountMismatch,    // the directory holds more records than its end record counts
    Unsupported,      // an encrypted entry, or a method other than stored or deflated
    UnsafeName,       // refused: a name that would write outside the destination
    BadSize,          // refused: sizes past the limits, or that no genuine entry has
    SharedData,       // refused: data that overlaps another entry's or the directory
    DuplicateName,    // refused: a second entry of the same path
    NotListed,        // no listed entry of that index or path
    DamagedData,      // the data does not unpack to the entry's size
    BadCrc,           // the unpacked bytes do not match the entry's CRC
    WriteFailed,      // the extracted file could not be written
    Stopped,          // the caller stopped reading the entry
};
struct TZipResult {
    TZipStatus Status = TZipStatus::Ok;
    int64_t Offset = 0; // byte offset in the archive
    bool Ok() const { return Status == TZipStatus::Ok; }
};
const char* ZipStatusText(TZipStatus status);

// A package path from a part name or link target: "%XX" escapes decoded, "." and ".."
// taken away. False when the path climbs above the package's root or names something
// outside it (a drive, a scheme, a network share).
bool PackagePath(std::string_view folder, std::string_view target, std::string& out);

// Damaged entry data or an unwritable target while extracting.
class EZipError : public std::runtime_error {
public:
    EZipError(const std::string& message, TZipResult result)
        : std::runtime_error(message), Result(result) {}
    TZipResult Result;
};

// CRC-32 as ZIP uses it, continued from a previous value (0 to start).
uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t length);

class TZipFile {
public:
    // Progress, when given, must outlive the writer.
    explicit TZipFile(const TZipProgress* progress = nullptr) : Progress(progress) {}
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    // Starts a new archive. It is built in memory and replaces the target only when Close
    // succeeds; false when the target's folder cannot take a file.
    bool Open(const std::string& archiveName);
    // Starts an archive that stays in memory: CloseInto hands its bytes over, and the
    // caller writes them where it wants (a save writes them through its own atomic file).
    void OpenInMemory();
    // Adds one entry under the name (a second entry of the same name, ignoring case,
    // becomes "name (2).ext", then "(3)"...). False, with LastError set, on failure; the
    // archive is then marked failed.
    bool AddFile(const std::string& sourcePath, const std::string& entryName);
    // Adds one entry holding the bytes, dated now, by the same rules.
    bool AddBytes(std::string_view bytes, const std::string& entryName);
    // Writes the central directory and the end records and saves the archive, keeping the
    // permissions of a file it replaces. False when anything failed; the target is then
    // left as it was.
    bool Close();
    // Ends an archive opened in memory: its bytes go to bytes. False when anything failed.
    bool CloseInto(std::string& bytes);

    uint8_t StoreOnly = 0; // 1: entries are stored, 0: deflated
    int32_t Level = 9;     // deflate level, 1 (fastest) to 9 (smallest)
    uint8_t Failed = 0;
    int32_t EntryCount = 0;
    std::string LastError; // the user's message for the last failure

private:
    struct TSource;
    bool AddEntry(TSource& source, const std::string& entryName, time_t modified,
                  int64_t sourceSize, bool readOnly);
    bool WriteEntryData(TSource& source, uint32_t& crc, int64_t& packed, int64_t& size,
                        const std::string& displayName, int64_t sourceSize);
    std::string UniqueName(const std::string& name) const;
    // Appends the central directory and the end records to Archive.
    void FinishArchive();

    const TZipProgress* Progress;
    bool IsOpen = false;
    std::string ArchiveName;
    std::string Archive;                        // the archive's bytes so far
    std::string CentralDirectory;               // the central records so far
    std::unordered_set<std::string> TakenNames; // entry names written, in lower case
};

// Packs every file below the folder into the archive, in path order ignoring case, under
// paths relative to the folder. False (and no archive) when anything failed; *error then
// holds the message.
bool ZipFolder(const std::string& folder, const std::string& archiveName,
               std::string* error = nullptr, const TZipProgress* progress = nullptr);

struct TPackedFile {
    int64_t Data = 0;       // offset of the first data byte in the archive image
    int32_t PackedSize = 0; // invariant: Data + PackedSize <= image size
    int32_t Size = 0;       // unpacked; 0 < Size <= ZipMaxEntrySize
    uint32_t Crc = 0;
    uint8_t Deflated = 0;
    uint8_t Extracted = 0;
};

class TUnpackedZip {
public:
    // Reads the whole archive through the handle (from its start) and lists its entries
    // as folderPrefix + name. An archive that cannot be read lists nothing.
    TUnpackedZip(int fileHandle, std::string folderPrefix);
    // The same over an archive already in memory.
    TUnpackedZip(std::string image, std::string folderPrefix);

    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
    const std::string& Path(int32_t index) const { return Entries.at(index).Path; }
    const TPackedFile& Entry(int32_t index) const { return Entries.at(index).File; }
    // Index of a listed path, ignoring case; -1 when not listed.
    int32_t IndexOf(std::string_view path) const;

    // What listing met: Ok, or the first problem (entries left out, records passed over).
    const TZipResult& Listing() const { return ListingResult; }

    // Unpacks the entry to destination or, when none is given, to its listed path (once),
    // a piece at a time. False when the path is not listed; throws EZipError when the data
    // is damaged or the file cannot be written.
    bool ExtractEntry(std::string_view path, const std::string& destination = {});
    // The entry's bytes into bytes (its memory is reused); the result says what failed.
    // The string gets room for four more bytes, which the XML parser appends.
    TZipResult ReadEntry(int32_t index, std::string& bytes) const;
    // The same, telling the caller how many bytes stand in bytes each time a piece has been
    // unpacked (once for a stored entry); when it answers false, reading stops and bytes is
    // emptied (Stopped). A reader weighs what an entry holds before it is all unpacked.
    TZipResult ReadEntry(int32_t index, std::string& bytes,
                         const std::function<bool(size_t produced)>& piece) const;
    // The same, throwing EZipError when the data is damaged.
    std::string ReadEntry(int32_t index) const;

    // Names of entries left out: unsafe names, sizes past the limits, data shared with
    // another entry, repeated paths. The caller tells the user the archive was opened
    // without them.
    std::vector<std::string> Refused;

private:
    struct TListed {
        std::string Path;
        TPackedFile File;
    };
    void List(const std::string& folderPrefix);
    void Note(TZipStatus status, int64_t offset);

    std::string Image;
    std::vector<TListed> Entries; // sorted by path, ignoring case
    TZipResult ListingResult;
};

} // namespace vel
