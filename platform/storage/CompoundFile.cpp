// The compound-file reader and writer (CompoundFile.h).

#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <unicode/uchar.h>

namespace vel {

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxRegular = 0xFFFFFFFA; // sector numbers from here on are special
// Same value as kFree, but for links between directory entries, not for sector tables.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

TCfbResult Fail(TCfbStatus status, int64_t offset) {
    return {status, offset};
}

// Maps one UTF-16 unit at a time: ASCII directly, the rest through ICU's simple upper case, which
// never changes the number of units. That is why SameName may compare lengths first.
char16_t Upper(char16_t c) {
    return static_cast<char16_t>(c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c)
                                          : static_cast<char16_t>(u_toupper(c) & 0xFFFF));
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

} // namespace

// The texts are string literals, so the caller may keep the pointer and must not free it.
const char* CfbStatusText(TCfbStatus status) {
    switch (status) {
    case TCfbStatus::Ok:
        return "no error";
    case TCfbStatus::NotCompoundFile:
        return "not a compound file";
    case TCfbStatus::BadHeader:
        return "damaged compound-file header";
    case TCfbStatus::ChainLoop:
        return "a sector chain loops";
    case TCfbStatus::ChainPastEnd:
        return "a sector chain runs past the end of the file";
    case TCfbStatus::ChainIntoFree:
        return "a sector chain runs into a free sector";
    case TCfbStatus::ChainTooShort:
        return "a stream is shorter than its size";
    case TCfbStatus::DirectoryCycle:
        return "the directory has a cycle";
    case TCfbStatus::BadDirectoryLink:
        return "a directory link points past the directory";
    case TCfbStatus::ReadFailed:
        return "the file could not be read";
    case TCfbStatus::NotFound:
        return "a stream is missing";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new status lacks its text.
    return "unknown error";
}

// ---- sources ----

bool TMemoryCfbSource::ReadAt(int64_t offset, void* out, size_t count) const {
    // The offset is checked before it is subtracted, so neither a huge count nor a huge offset can
    // wrap the comparison.
    if (offset < 0 || static_cast<uint64_t>(offset) > bytes_.size() ||
        count > bytes_.size() - static_cast<size_t>(offset))
        return false;
    // An empty source may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(out, bytes_.data() + offset, count);
    return true;
}

bool TFileCfbSource::ReadAt(int64_t offset, void* out, size_t count) const {
    if (offset < 0 || offset > size_ || static_cast<int64_t>(count) > size_ - offset) return false;
    size_t done = 0;
    while (done < count) {
        // pread leaves the handle's file position alone and may return fewer bytes than asked, so
        // the loop goes on from done. Zero means the file ended before the size known here, and
        // counts as a failure.
        const ssize_t n = pread(handle_, static_cast<char*>(out) + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- streams ----

bool TCfbStream::Read(uint64_t offset, void* out, size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    auto* dest = static_cast<uint8_t*>(out);
    while (count > 0) {
        const size_t index = static_cast<size_t>(offset / sectorSize_);
        const uint32_t within = static_cast<uint32_t>(offset % sectorSize_);
        if (index >= sectorOffsets_.size()) return false;
        // sectors that follow each other in the file are read at once: a stream is mostly
        // written in one piece
        size_t n = std::min<size_t>(count, sectorSize_ - within);
        // With 512-byte sectors, offset 500 and count 600, n starts at 12. If the next two sectors
        // follow on in the file it grows to 524 and then to 600, and one ReadAt fetches
        // everything. A gap ends the run, and the outer loop starts again at the next sector.
        for (size_t next = index + 1;
             n < count && next < sectorOffsets_.size() &&
             sectorOffsets_[next] == sectorOffsets_[next - 1] + sectorSize_;
             ++next)
            n = std::min<size_t>(count, n + sectorSize_);
        if (!source_->ReadAt(sectorOffsets_[index] + within, dest, n)) return false;
        dest += n;
        offset += n;
        count -= n;
    }
    return true;
}

// A failed read gives an empty vector, just as a stream of size zero does; a caller that must tell
// them apart has to use Read.
std::vector<uint8_t> TCfbStream::ReadAll() const {
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    if (!Read(0, bytes.data(), bytes.size())) bytes.clear();
    return bytes;
}

// ---- the reader ----

bool TCompoundFile::HasSignature(std::span<const uint8_t> first) {
    return first.size() >= 8 && std::equal(kSignature, kSignature + 8, first.begin());
}

// Reads in the order the parts depend on each other: the header gives the sector size, the FAT
// lets Chain follow the directory, and the directory must be in memory before its tree is checked.
// The source is kept by pointer, also in streams opened later, so it must outlive both. Find and
// OpenStream are meant for use after an Ok result.
TCfbResult TCompoundFile::Open(const TCfbSource& source) {
    source_ = &source;
    header_.assign(512, 0);
    if (!source.ReadAt(0, header_.data(), 512) || !HasSignature(header_))
        return Fail(TCfbStatus::NotCompoundFile, 0);
    const uint8_t* h = header_.data();
    shift_ = Get16(h + 30);
    if (shift_ != 9 && shift_ != 12) return Fail(TCfbStatus::BadHeader, 30);
    if (Get16(h + 28) != 0xFFFE) return Fail(TCfbStatus::BadHeader, 28);
    if (Get16(h + 32) != 6) return Fail(TCfbStatus::BadHeader, 32);
    sectorSize_ = 1u << shift_;
    const int64_t size = source.Size();
    if (size < sectorSize_) return Fail(TCfbStatus::NotCompoundFile, size);
    // A last sector cut short by the end of the file does not count.
    sectorCount_ = static_cast<uint32_t>(
        std::min<int64_t>((size - sectorSize_) / sectorSize_, kMaxRegular - 1));
    miniCutoff_ = Get32(h + 56);
    if (miniCutoff_ != 4096) return Fail(TCfbStatus::BadHeader, 56);
    TCfbResult r = ReadDifatAndFat();
    if (!r.Ok()) return r;
    r = ReadDirectory();
    if (!r.Ok()) return r;
    return CheckTree();
}

TCfbResult TCompoundFile::ReadDifatAndFat() {
    const uint8_t* h = header_.data();
    std::vector<uint32_t> fatSectors;
    // Adds one FAT sector number to the list. Free and end marks are skipped, not taken as the end
    // of the list, so unused slots may stand between used ones. The argument at is the file offset
    // of the slot, for the error report.
    auto take = [&](uint32_t n, int64_t at) -> TCfbResult {
        if (n == kFree || n == kEndOfChain) return {};
        if (n >= sectorCount_) return Fail(TCfbStatus::ChainPastEnd, at);
        // More FAT sectors than the file has sectors: the DIFAT repeats itself.
        if (fatSectors.size() >= sectorCount_) return Fail(TCfbStatus::ChainLoop, at);
        fatSectors.push_back(n);
        return {};
    };
    for (int i = 0; i < 109; ++i) {
        const TCfbResult r = take(Get32(h + 76 + 4 * i), 76 + 4 * i);
        if (!r.Ok()) return r;
    }
    // The DIFAT chain: each sector lists FAT sectors and ends with the next DIFAT sector.
    std::vector<bool> seen(sectorCount_, false);
    std::vector<uint8_t> block(sectorSize_);
    // The last of the 4-byte slots links to the next DIFAT sector, which leaves 127 numbers in a
    // 512-byte sector and 1023 in one of 4096 bytes.
    const uint32_t perSector = sectorSize_ / 4 - 1;
    for (uint32_t d = Get32(h + 68); d != kEndOfChain && d != kFree;) {
        const int64_t at = SectorOffset(d);
        if (d >= sectorCount_) return Fail(TCfbStatus::ChainPastEnd, 68);
        // Marking each DIFAT sector visited bounds the walk: a chain that returns to an earlier
        // sector ends here instead of running forever.
        if (seen[d]) return Fail(TCfbStatus::ChainLoop, at);
        seen[d] = true;
        if (!source_->ReadAt(at, block.data(), sectorSize_))
            return Fail(TCfbStatus::ReadFailed, at);
        for (uint32_t i = 0; i < perSector; ++i) {
            const TCfbResult r = take(Get32(block.data() + 4 * i), at + 4 * i);
            if (!r.Ok()) return r;
        }
        d = Get32(block.data() + 4 * perSector);
    }
    // fat_[n] is the sector that follows sector n, so the blocks must be laid down in the order
    // the DIFAT lists them. With 512-byte sectors, block k fills the entries from k * 128 on.
    fat_.assign(fatSectors.size() * (sectorSize_ / 4), kFree);
    for (size_t k = 0; k < fatSectors.size(); ++k) {
        const int64_t at = SectorOffset(fatSectors[k]);
        if (!source_->ReadAt(at, block.data(), sectorSize_))
            return Fail(TCfbStatus::ReadFailed, at);
        for (uint32_t i = 0; i < sectorSize_ / 4; ++i)
            fat_[k * (sectorSize_ / 4) + i] = Get32(block.data() + 4 * i);
    }
    return {};
}

// Collects the sector numbers of a chain in table, beginning at start. With wanted at UINT64_MAX
// it runs to the end mark; otherwise it stops after exactly wanted sectors and does not look at
// what follows. A wanted of zero succeeds with an empty list whatever start holds, so an empty
// stream needs no valid start.
TCfbResult TCompoundFile::Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t wanted,
                                bool mini, std::vector<uint32_t>& out) const {
    out.clear();
    // For regular chains a FAT entry past the end of the file must not count, since the table is
    // filled in whole sectors and often covers more numbers than the file has.
    const uint64_t limit = mini ? table.size() : std::min<uint64_t>(table.size(), sectorCount_);
    std::vector<bool> seen(static_cast<size_t>(limit), false);
    uint32_t s = start;
    while (out.size() < wanted) {
        // The end mark lies above kMaxRegular, so it has to be tested before the check for special
        // numbers.
        if (s == kEndOfChain) {
            if (wanted == UINT64_MAX) return {};
            return Fail(TCfbStatus::ChainTooShort, out.empty() ? 0 : SectorOffset(out.back()));
        }
        const int64_t at = out.empty() ? 0 : (mini ? 0 : SectorOffset(out.back()));
        if (s >= kMaxRegular) return Fail(TCfbStatus::ChainIntoFree, at);
        if (s >= limit) return Fail(TCfbStatus::ChainPastEnd, at);
        if (seen[s]) return Fail(TCfbStatus::ChainLoop, mini ? 0 : SectorOffset(s));
        seen[s] = true;
        out.push_back(s);
        s = table[s];
    }
    return {};
}

TCfbResult TCompoundFile::ReadDirectory() {
    const uint8_t* h = header_.data();
    std::vector<uint32_t> chain;
    TCfbResult r = Chain(fat_, Get32(h + 48), UINT64_MAX, false, chain);
    if (!r.Ok()) return r;
    if (chain.empty()) return Fail(TCfbStatus::BadHeader, 48);
    std::vector<uint8_t> block(sectorSize_);
    entries_.clear();
    directoryOffsets_.clear();
    for (uint32_t sector : chain) {
        const int64_t at = SectorOffset(sector);
        directoryOffsets_.push_back(at);
        if (!source_->ReadAt(at, block.data(), sectorSize_))
            return Fail(TCfbStatus::ReadFailed, at);
        // Unused entries are stored too: links and indexes count 128-byte slots from the start of
        // the directory, so skipping one would shift the numbers of those after it.
        for (uint32_t e = 0; e + 128 <= sectorSize_; e += 128) {
            const uint8_t* p = block.data() + e;
            TCfbEntry entry;
            // The length field counts bytes including the closing zero. It is capped at the 64
            // bytes of the name field, so a false length cannot pull the fields behind it into the
            // name.
            const uint16_t nameBytes = std::min<uint16_t>(Get16(p + 64), 64);
            for (uint16_t k = 0; k + 1 < nameBytes; k += 2) {
                const char16_t c = static_cast<char16_t>(Get16(p + k));
                if (c == 0) break;
                entry.Name += c;
            }
            entry.Type = p[66];
            entry.Left = Get32(p + 68);
            entry.Right = Get32(p + 72);
            entry.Child = Get32(p + 76);
            entry.Start = Get32(p + 116);
            entry.Size = Get32(p + 120);
            // Version 4 files may use the high word of the size; version 3 writers left
            // rubbish in it.
            if (shift_ == 12) entry.Size |= static_cast<uint64_t>(Get32(p + 124)) << 32;
            entries_.push_back(std::move(entry));
        }
    }
    if (entries_.empty() || entries_[0].Type != cetRoot) return Fail(TCfbStatus::BadHeader, 48);
    // The mini stream lives in the root entry's chain; its table in the mini FAT chain.
    std::vector<uint32_t> miniChain;
    // Rounded up to whole sectors: a mini stream of 1000 bytes needs (1000 + 511) / 512 = 2
    // sectors of 512 bytes.
    const uint64_t rootSectors = (entries_[0].Size + sectorSize_ - 1) / sectorSize_;
    r = Chain(fat_, entries_[0].Start, rootSectors, false, miniChain);
    if (!r.Ok()) return r;
    miniStreamSize_ = entries_[0].Size;
    miniStreamSectors_.clear();
    for (uint32_t s : miniChain)
        miniStreamSectors_.push_back(SectorOffset(s));
    std::vector<uint32_t> miniFatChain;
    // A start of kEndOfChain means there is no mini FAT; Chain then returns an empty list and
    // miniFat_ stays empty.
    r = Chain(fat_, Get32(h + 60), UINT64_MAX, false, miniFatChain);
    if (!r.Ok() && Get32(h + 60) != kEndOfChain) return r;
    miniFat_.clear();
    for (uint32_t s : miniFatChain) {
        const int64_t at = SectorOffset(s);
        if (!source_->ReadAt(at, block.data(), sectorSize_))
            return Fail(TCfbStatus::ReadFailed, at);
        for (uint32_t i = 0; i < sectorSize_ / 4; ++i)
            miniFat_.push_back(Get32(block.data() + 4 * i));
    }
    return {};
}

// Walks the links between entries from the root and fills children_, which Find and Children read.
// Every entry may be reached once only, which catches cycles and entries shared by two storages,
// and also bounds the walk by the number of entries.
TCfbResult TCompoundFile::CheckTree() {
    const uint32_t count = static_cast<uint32_t>(entries_.size());
    auto entryOffset = [&](uint32_t e) {
        // Entry 5 lies at byte 640 of the directory; with 512-byte sectors that is 128 bytes into
        // its second sector, whose place in the file directoryOffsets_ holds.
        const uint64_t at = uint64_t{e} * 128;
        return directoryOffsets_[static_cast<size_t>(at / sectorSize_)] +
               static_cast<int64_t>(at % sectorSize_);
    };
    std::vector<bool> seen(count, false);
    children_.assign(count, {});
    // Each storage's children form a tree of siblings; walked without recursion. A fault is
    // reported at the entry that holds the link.
    struct TLink {
        uint32_t Entry, Storage, From;
    };
    std::vector<TLink> work;
    // The root is marked first, so a link that leads back to it is reported as a cycle.
    seen[0] = true;
    if (entries_[0].Child != kNoStream) work.push_back({entries_[0].Child, 0, 0});
    while (!work.empty()) {
        const TLink link = work.back();
        work.pop_back();
        const uint32_t e = link.Entry;
        if (e >= count) return Fail(TCfbStatus::BadDirectoryLink, entryOffset(link.From));
        if (seen[e]) return Fail(TCfbStatus::DirectoryCycle, entryOffset(link.From));
        seen[e] = true;
        const TCfbEntry& entry = entries_[e];
        // Entries of other types are not listed as children, but their sibling links are still
        // followed, so what hangs behind them stays reachable.
        if (entry.Type == cetStream || entry.Type == cetStorage)
            children_[link.Storage].push_back(static_cast<int32_t>(e));
        if (entry.Left != kNoStream) work.push_back({entry.Left, link.Storage, e});
        if (entry.Right != kNoStream) work.push_back({entry.Right, link.Storage, e});
        // Siblings keep the storage they were reached under, while the child link of a storage
        // opens a new level with e as the owner.
        if (entry.Type == cetStorage && entry.Child != kNoStream)
            work.push_back({entry.Child, e, e});
    }
    return {};
}

// Looks through the direct children of one storage, ignoring case; a slash in the name is not
// split, so a nested stream takes one call for each level. The result is an index into the
// directory, or -1. The search is linear and does not depend on how the siblings are sorted.
int32_t TCompoundFile::Find(std::u16string_view name, int32_t storage) const {
    if (storage < 0 || static_cast<size_t>(storage) >= children_.size()) return -1;
    for (int32_t child : children_[static_cast<size_t>(storage)])
        if (SameName(entries_[static_cast<size_t>(child)].Name, name)) return child;
    return -1;
}

const std::vector<int32_t>& TCompoundFile::Children(int32_t storage) const {
    static const std::vector<int32_t> none;
    if (storage < 0 || static_cast<size_t>(storage) >= children_.size()) return none;
    return children_[static_cast<size_t>(storage)];
}

// Resolves the whole sector chain now, so that Read needs only the source and the offsets stored
// in out. out is reset first and may be partly filled when the call fails; use it only after an Ok
// result. The -1 of a failed Find ends as NotFound here.
TCfbResult TCompoundFile::OpenStream(int32_t index, TCfbStream& out) const {
    out = TCfbStream{};
    if (index < 0 || static_cast<size_t>(index) >= entries_.size() ||
        entries_[static_cast<size_t>(index)].Type != cetStream)
        return Fail(TCfbStatus::NotFound, 0);
    const TCfbEntry& e = entries_[static_cast<size_t>(index)];
    out.source_ = source_;
    out.size_ = e.Size;
    std::vector<uint32_t> chain;
    // Streams below the cutoff live in 64-byte pieces of the mini stream, chained by miniFat_; the
    // rest have regular sectors of their own, chained by fat_.
    if (e.Size < miniCutoff_) {
        out.sectorSize_ = 64;
        const TCfbResult r = Chain(miniFat_, e.Start, (e.Size + 63) / 64, true, chain);
        if (!r.Ok()) return r;
        const uint32_t perSector = sectorSize_ / 64;
        for (uint32_t m : chain) {
            // Mini sector 19 with 512-byte sectors, 8 pieces in each, is in page 19 / 8 = 2 of the
            // mini stream, (19 % 8) * 64 = 192 bytes in.
            const uint64_t page = m / perSector;
            // The last piece may be partly used, so the mini stream's size is rounded up to 64
            // before comparing. At a size of 100 the limit is 128: pieces 0 and 1 pass, piece 2
            // does not.
            if (uint64_t{m} * 64 + 64 > (miniStreamSize_ + 63) / 64 * 64 ||
                page >= miniStreamSectors_.size())
                return Fail(TCfbStatus::ChainPastEnd, 0);
            out.sectorOffsets_.push_back(miniStreamSectors_[page] + (m % perSector) * 64);
        }
        return {};
    }
    out.sectorSize_ = sectorSize_;
    const TCfbResult r =
        Chain(fat_, e.Start, (e.Size + sectorSize_ - 1) / sectorSize_, false, chain);
    if (!r.Ok()) return r;
    out.sectorOffsets_.reserve(chain.size());
    for (uint32_t s : chain)
        out.sectorOffsets_.push_back(SectorOffset(s));
    return {};
}

TCfbResult TCompoundFile::OpenStream(std::u16string_view name, TCfbStream& out) const {
    return OpenStream(Find(name), out);
}

// ---- the writer ----

int32_t TCompoundFileWriter::StorageFor(std::u16string_view path, std::u16string_view& leaf) {
    int32_t parent = 0;
    for (size_t slash; (slash = path.find(u'/')) != std::u16string_view::npos;) {
        const std::u16string part(path.substr(0, slash));
        path.remove_prefix(slash + 1);
        int32_t found = -1;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].Storage && items_[i].Parent == parent && items_[i].Name == part)
                found = static_cast<int32_t>(i);
        if (found < 0) {
            items_.push_back(TItem{part, true, {}, parent});
            found = static_cast<int32_t>(items_.size() - 1);
        }
        parent = found;
    }
    leaf = path;
    return parent;
}

// Copies name and bytes, so the caller's buffers may go once this returns. An existing stream is
// not looked for: adding a path twice makes two entries.
void TCompoundFileWriter::AddStream(std::u16string_view path, std::span<const uint8_t> bytes) {
    std::u16string_view leaf;
    const int32_t parent = StorageFor(path, leaf);
    items_.push_back(TItem{std::u16string(leaf), false, {bytes.begin(), bytes.end()}, parent});
}

// Lays the file out as header, large streams, mini stream, mini FAT, directory, FAT and DIFAT.
// Sector numbers are given out as sectors are appended, so each part can be written only after the
// parts whose start it records. The items are not changed.
std::vector<uint8_t> TCompoundFileWriter::Finish() const {
    constexpr uint32_t S = 512;
    std::vector<uint8_t> mini;                 // the mini stream
    std::vector<uint32_t> miniFat;             // its table
    std::vector<std::vector<uint8_t>> sectors; // regular sectors after the header
    std::vector<uint32_t> fat;
    auto chainOf = [](std::vector<uint32_t>& table, size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i)
            table[first + i] = i + 1 < count ? static_cast<uint32_t>(first + i + 1) : kEndOfChain;
    };
    // Splits bytes into zero-padded sectors, chains them in the FAT and returns the first number.
    // Empty input takes no sector and returns the end mark, which serves as the start of an empty
    // stream.
    auto addSectors = [&](const std::vector<uint8_t>& bytes) -> uint32_t {
        if (bytes.empty()) return kEndOfChain;
        const size_t first = sectors.size(), count = (bytes.size() + S - 1) / S;
        for (size_t i = 0; i < count; ++i) {
            std::vector<uint8_t> s(S, 0);
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(i * S),
                        std::min<size_t>(S, bytes.size() - i * S), s.begin());
            sectors.push_back(std::move(s));
        }
        fat.resize(sectors.size(), kFree);
        chainOf(fat, first, count);
        return static_cast<uint32_t>(first);
    };
    std::vector<uint32_t> starts(items_.size(), kEndOfChain);
    for (size_t i = 1; i < items_.size(); ++i) {
        const auto& b = items_[i].Bytes;
        if (items_[i].Storage || b.empty()) continue;
        // A stream of 100 bytes takes 2 mini sectors: mini grows by 128 bytes, the last 28 of them
        // zero, so the next stream starts on a 64-byte boundary. The limit must match the cutoff
        // written to the header at 56, since a reader picks the table by it.
        if (b.size() < 4096) {
            const size_t first = miniFat.size(), count = (b.size() + 63) / 64;
            mini.insert(mini.end(), b.begin(), b.end());
            mini.resize((first + count) * 64, 0);
            miniFat.resize(first + count, kFree);
            chainOf(miniFat, first, count);
            starts[i] = static_cast<uint32_t>(first);
        } else {
            starts[i] = addSectors(b);
        }
    }
    // Entry 0 is the root, whose start and size describe the mini stream. This has to wait until
    // the loop has put all small streams into mini.
    starts[0] = addSectors(mini);
    std::vector<uint8_t> miniFatBytes(miniFat.size() * 4);
    for (size_t i = 0; i < miniFat.size(); ++i)
        Put32(miniFatBytes, 4 * i, miniFat[i]);
    const uint32_t miniFatStart = addSectors(miniFatBytes);
    // The directory: each storage's children are chained through their right links, which
    // any reader walking the tree finds.
    std::vector<uint8_t> dir(((items_.size() + 3) / 4) * 4 * 128, 0);
    std::vector<uint32_t> firstChild(items_.size(), kNoStream), right(items_.size(), kNoStream);
    // Going backwards puts the children in the order they were added. If the root has children 1,
    // 3 and 4, firstChild[0] ends as 1, right[1] as 3 and right[3] as 4.
    for (size_t i = items_.size(); i-- > 1;) {
        right[i] = firstChild[static_cast<size_t>(items_[i].Parent)];
        firstChild[static_cast<size_t>(items_[i].Parent)] = static_cast<uint32_t>(i);
    }
    for (size_t i = 0; i < dir.size() / 128; ++i) {
        const size_t at = i * 128;
        Put32(dir, at + 68, kNoStream);
        Put32(dir, at + 72, kNoStream);
        Put32(dir, at + 76, kNoStream);
        if (i >= items_.size()) continue;
        const TItem& item = items_[i];
        // 31 characters and the closing zero fill the 64-byte name field; a longer name is cut.
        // The length counts that zero, so "Data" is stored as 2 * (4 + 1) = 10.
        const size_t n = std::min<size_t>(item.Name.size(), 31);
        for (size_t k = 0; k < n; ++k)
            Put16(dir, at + 2 * k, item.Name[k]);
        Put16(dir, at + 64, static_cast<uint32_t>(2 * (n + 1)));
        dir[at + 66] = i == 0 ? cetRoot : item.Storage ? cetStorage : cetStream;
        dir[at + 67] = 1; // black
        Put32(dir, at + 72, right[i]);
        Put32(dir, at + 76, item.Storage ? firstChild[i] : kNoStream);
        Put32(dir, at + 116, starts[i]);
        Put32(dir, at + 120, static_cast<uint32_t>(i == 0 ? mini.size() : item.Bytes.size()));
    }
    // The last call of addSectors: the FAT's position is computed from sectors.size() below, so a
    // sector added after that would shift the numbers.
    const uint32_t dirStart = addSectors(dir);
    // The FAT covers itself and the DIFAT sectors that list it once it outgrows the header's
    // 109 slots: grow both until everything fits.
    size_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        // The header lists 109 FAT sectors, so 110 need one DIFAT sector, and so do 236; 237 need
        // two.
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        // Each FAT sector has 128 slots. With 127 other sectors one FAT sector is enough, as 127 +
        // 1 = 128; with 128 the sum is 129, so a second one is added.
        if (sectors.size() + fatSectors + difatSectors <= fatSectors * (S / 4)) break;
        ++fatSectors;
    }
    const size_t fatFirst = sectors.size(), difatFirst = fatFirst + fatSectors;
    fat.resize(difatFirst + difatSectors, kFree);
    for (size_t i = 0; i < fatSectors; ++i)
        fat[fatFirst + i] = 0xFFFFFFFD; // FAT sector
    for (size_t i = 0; i < difatSectors; ++i)
        fat[difatFirst + i] = 0xFFFFFFFC; // DIFAT sector
    // Fills the last FAT sector with free marks, so the table written below is exactly fatSectors
    // sectors long.
    fat.resize(fatSectors * (S / 4), kFree);
    std::vector<uint8_t> out(S, 0);
    std::copy(kSignature, kSignature + 8, out.begin());
    Put16(out, 24, 0x3E);
    Put16(out, 26, 3);
    // Open insists on this mark, on a shift of 9 or 12 at 30, on 6 at 32 (64-byte mini sectors)
    // and on 4096 at 56. The 9 stands for S: 1 << 9 is 512.
    Put16(out, 28, 0xFFFE);
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, static_cast<uint32_t>(fatSectors));
    Put32(out, 48, dirStart);
    Put32(out, 56, 4096);
    Put32(out, 60, miniFat.empty() ? kEndOfChain : miniFatStart);
    Put32(out, 64, static_cast<uint32_t>((miniFatBytes.size() + S - 1) / S));
    Put32(out, 68, difatSectors ? static_cast<uint32_t>(difatFirst) : kEndOfChain);
    Put32(out, 72, static_cast<uint32_t>(difatSectors));
    for (size_t i = 0; i < 109; ++i)
        Put32(out, 76 + 4 * i, i < fatSectors ? static_cast<uint32_t>(fatFirst + i) : kFree);
    out.reserve(S * (1 + sectors.size() + fatSectors + difatSectors));
    for (const auto& s : sectors)
        out.insert(out.end(), s.begin(), s.end());
    std::vector<uint8_t> fatBytes(fat.size() * 4);
    for (size_t i = 0; i < fat.size(); ++i)
        Put32(fatBytes, 4 * i, fat[i]);
    // The FAT and then the DIFAT must directly follow the other sectors, because fatFirst and
    // difatFirst were computed for that order.
    out.insert(out.end(), fatBytes.begin(), fatBytes.end());
    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    std::vector<uint8_t> difat(difatSectors * S, 0xFF);
    for (size_t i = 109; i < fatSectors; ++i) {
        const size_t slot = i - 109;
        // FAT sector 240 has slot 131, so its number goes to the second DIFAT sector at byte 4 * 4
        // = 16, or byte 528 of the block.
        Put32(difat, (slot / 127) * S + (slot % 127) * 4, static_cast<uint32_t>(fatFirst + i));
    }
    for (size_t d = 0; d < difatSectors; ++d)
        Put32(difat, d * S + 508,
              d + 1 < difatSectors ? static_cast<uint32_t>(difatFirst + d + 1) : kEndOfChain);
    out.insert(out.end(), difat.begin(), difat.end());
    return out;
}

} // namespace vel
