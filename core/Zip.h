#pragma once
// ZIP archives: a streaming writer of disk files (deflated or stored entries), a whole
// folder packer with the stored "mimetype" entry that e-books need, and a reader that
// holds an archive in memory and extracts single entries on demand. No encryption,
// multi-disk archives or ZIP64.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Memory.h"

namespace vel {

// When not empty, ZipFolder starts the archive with a stored entry "mimetype" holding it.
extern std::string ZipMimeType;
// The writer reports each entry's progress through ZipProgress while this is 1.
extern uint8_t ZipShowProgress;

// What the writer tells the status bar; the shell connects these at start-up. Begin gets
// the message ("Zipping file "%s" ...") and the entry's size in bytes.
struct TZipProgress {
    std::function<void(const std::string& message, int64_t maximum)> Begin;
    std::function<void(int64_t position)> SetProgress;
    std::function<void(bool complete)> End;
};
extern TZipProgress ZipProgress;

// Limits of the reader. Deflate cannot expand data more than about 1032 times, and no
// document part comes near these sizes: an entry past them is a damaged or hostile archive.
inline constexpr int64_t ZipMaxEntrySize = int64_t{1} << 30; // bytes, unpacked
inline constexpr int64_t ZipMaxTotalSize = int64_t{4} << 30; // all listed entries together
inline constexpr int64_t ZipRatioFloor = int64_t{16} << 20;  // ratio applies above this size
inline constexpr int64_t ZipMaxRatio = 250;                  // unpacked / packed

// Damaged entry data or an unwritable target while extracting.
class EZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CRC-32 as ZIP uses it, continued from a previous value (0 to start).
uint32_t UpdateCrc32(uint32_t crc, const void* buffer, size_t length);

class TZipFile {
public:
    TZipFile() = default;
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;
    // An archive still open is abandoned: nothing replaces the target.
    ~TZipFile();

    // Starts a new archive; it is written beside the target and replaces it only when
    // Close succeeds. False when the file cannot be created.
    bool Open(const std::string& archiveName);
    // Adds one entry under the name (a second entry of the same name, ignoring case,
    // becomes "name (2).ext", then "(3)"...). False, with LastError set, on failure; the
    // archive is then marked failed.
    bool AddFile(const std::string& sourcePath, const std::string& entryName);
    // Writes the central directory and the end record. False when anything failed; the
    // target is then left as it was.
    bool Close();

    uint8_t StoreOnly = 0; // 1: entries are stored, 0: deflated
    uint8_t Failed = 0;
    int32_t EntryCount = 0;
    std::string LastError; // the user's message for the last failure

private:
    bool WriteEntryData(std::FILE* source, uint32_t& crc, int64_t& packed, int64_t& size,
                        const std::string& displayName, int64_t sourceSize);
    bool Write(const void* data, size_t length);

    std::string ArchiveName;
    std::string TempName;
    std::FILE* Stream = nullptr;
    std::vector<std::string> Names;
    TMemory CentralDirectory;
};

// Packs every file below the folder into the archive, sorted, under paths relative to the
// folder. False (and no archive) when anything failed; *error then holds the message.
bool ZipFolder(const std::string& folder, const std::string& archiveName,
               std::string* error = nullptr);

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

    // Writes the entry to destination or, when none is given, to its listed path (once).
    // False when the path is not listed; throws EZipError when the data is damaged or the
    // file cannot be written.
    bool ExtractEntry(std::string_view path, const std::string& destination = {});
    // The entry's bytes; throws EZipError when the data is damaged.
    std::string ReadEntry(int32_t index) const;

    // Names of entries left out for safety: absolute paths, drives, ".." steps, or sizes
    // past the limits. The caller tells the user the archive was opened without them.
    std::vector<std::string> Refused;

private:
    struct TListed {
        std::string Path;
        TPackedFile File;
    };
    void List(const std::string& folderPrefix);
    std::string_view Unpack(int32_t index, std::string& scratch) const;

    std::string Image;
    std::vector<TListed> Entries; // sorted by path, ignoring case
};

} // namespace vel
