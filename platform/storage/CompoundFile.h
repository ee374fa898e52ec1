#pragma once
// Compound files (OLE structured storage): the container of Word 97-2003 documents and of
// other Office files. A compound file is a little file system of sectors: a header, a FAT
// that chains sectors into streams (its own sectors listed by the header and a DIFAT chain),
// a mini FAT and mini stream for streams below the cut-off size, and a directory of
// storages and streams kept as a tree of siblings.
//
// The reader trusts nothing in the file: every sector number, chain, link and size is
// checked before use. A chain that loops, runs past the file or into a free sector, a
// directory tree with a cycle or a link past its end, a sector shift other than 9 or 12
// each end with a status and the byte offset of the fault (TCfbResult). Memory goes by what
// the file holds: tables and streams are sized by the sectors really chained, never by a
// count the header claims. Names compare without case, as the format says.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum class TCfbStatus : uint8_t {
    Ok,
    NotCompoundFile,  // no signature, or a file shorter than its header
    BadHeader,        // a header value out of its range (sector shift, byte order, mini shift)
    ChainLoop,        // a FAT, mini FAT or DIFAT chain comes back to a sector it passed
    ChainPastEnd,     // a chain names a sector beyond the file or its table
    ChainIntoFree,    // a chain runs into a free or special sector
    ChainTooShort,    // a stream's chain ends before its size
    DirectoryCycle,   // the directory tree reaches an entry twice
    BadDirectoryLink, // a directory link beyond the directory
    ReadFailed,       // the source could not be read
    NotFound,         // no stream of that name
};

struct TCfbResult {
    TCfbStatus Status = TCfbStatus::Ok;
    int64_t Offset = 0; // byte offset in the file where reading stopped
    bool Ok() const { return Status == TCfbStatus::Ok; }
};
const char* CfbStatusText(TCfbStatus status);

// Where a compound file's bytes come from: a file (read with pread) or a memory block.
class TCfbSource {
public:
    virtual ~TCfbSource() = default;
    virtual int64_t Size() const = 0;
    // Reads exactly count bytes at offset; false when the source has fewer.
    virtual bool ReadAt(int64_t offset, void* out, size_t count) const = 0;
};

class TMemoryCfbSource : public TCfbSource {
public:
    explicit TMemoryCfbSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
    bool ReadAt(int64_t offset, void* out, size_t count) const override;

private:
    std::span<const uint8_t> bytes_;
};

// The descriptor stays the caller's.
class TFileCfbSource : public TCfbSource {
public:
    TFileCfbSource(int handle, int64_t size) : handle_(handle), size_(size) {}
    int64_t Size() const override { return size_; }
    bool ReadAt(int64_t offset, void* out, size_t count) const override;

private:
    int handle_;
    int64_t size_;
};

enum TCfbEntryType : uint8_t { cetEmpty = 0, cetStorage = 1, cetStream = 2, cetRoot = 5 };

struct TCfbEntry {
    std::u16string Name;
    uint8_t Type = cetEmpty;
    uint32_t Left = 0xFFFFFFFF, Right = 0xFFFFFFFF, Child = 0xFFFFFFFF;
    uint32_t Start = 0;
    uint64_t Size = 0;
};

// One stream, opened: its sectors are chained once, then any part of it is read.
class TCfbStream {
public:
    uint64_t Size() const { return size_; }
    // Reads count bytes at offset within the stream; false (and out untouched past what was
    // read) when they lie beyond the stream or the source fails.
    bool Read(uint64_t offset, void* out, size_t count) const;
    // The whole stream.
    std::vector<uint8_t> ReadAll() const;

private:
    friend class TCompoundFile;
    const TCfbSource* source_ = nullptr;
    std::vector<int64_t> sectorOffsets_; // file offset of each sector (or mini sector)
    uint32_t sectorSize_ = 512;
    uint64_t size_ = 0;
};

class TCompoundFile {
public:
    // True when the bytes begin with the compound-file signature.
    static bool HasSignature(std::span<const uint8_t> first);

    // Reads the header, the FAT (through the DIFAT), the mini FAT and the directory, and
    // checks the directory tree. The source must outlive the object.
    TCfbResult Open(const TCfbSource& source);

    const std::vector<TCfbEntry>& Entries() const { return entries_; }
    // The entry index of the named child of a storage (0 the root), compared without case;
    // -1 when there is none.
    int32_t Find(std::u16string_view name, int32_t storage = 0) const;
    // The children of a storage, in no particular order.
    const std::vector<int32_t>& Children(int32_t storage) const;
    TCfbResult OpenStream(int32_t entry, TCfbStream& out) const;
    TCfbResult OpenStream(std::u16string_view name, TCfbStream& out) const;

    uint32_t SectorSize() const { return sectorSize_; }

private:
    TCfbResult ReadDifatAndFat();
    TCfbResult ReadDirectory();
    TCfbResult CheckTree();
    // Follows a chain of the FAT (or mini FAT) from start for up to `wanted` sectors
    // (UINT64_MAX: to the end of the chain).
    TCfbResult Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t wanted, bool mini,
                     std::vector<uint32_t>& out) const;
    int64_t SectorOffset(uint32_t sector) const {
        return (static_cast<int64_t>(sector) + 1) << shift_;
    }

    const TCfbSource* source_ = nullptr;
    uint32_t shift_ = 9;
    uint32_t sectorSize_ = 512;
    uint32_t sectorCount_ = 0; // sectors the file holds after the header
    uint32_t miniCutoff_ = 4096;
    std::vector<uint32_t> fat_, miniFat_;
    std::vector<TCfbEntry> entries_;
    std::vector<std::vector<int32_t>> children_;
    std::vector<int64_t> directoryOffsets_;  // file offset of each directory sector
    std::vector<int64_t> miniStreamSectors_; // file offset of each 64-byte mini sector's page
    uint64_t miniStreamSize_ = 0;
    std::vector<uint8_t> header_;
};

// Builds a compound file in memory (version 3, 512-byte sectors): streams below 4,096 bytes
// go to the mini stream, as readers expect. Paths name storages with "/" ("ObjectPool/1/x").
// Past 109 FAT sectors (about 7 MB) the FAT is listed by DIFAT sectors. Word documents are
// saved through it, and tests build fixtures with it.
class TCompoundFileWriter {
public:
    void AddStream(std::u16string_view path, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Finish() const;

private:
    struct TItem {
        std::u16string Name;
        bool Storage = false;
        std::vector<uint8_t> Bytes;
        int32_t Parent = 0;
    };
    int32_t StorageFor(std::u16string_view path, std::u16string_view& leaf);
    std::vector<TItem> items_{TItem{u"Root Entry", true, {}, -1}};
};

} // namespace vel
