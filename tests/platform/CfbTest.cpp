/*
 * Checks how compound files held in memory are read, and how the strings of a property set are.
 * Many tests start from one small written file and read it back as it is, or after overwriting
 * header, FAT or directory words at known offsets; two larger layouts are put together by hand.
 * Stream contents come from a formula of size and seed, so a test computes the expected bytes
 * again instead of keeping them. Patches go into the byte vector before a source wraps it and Open
 * runs, and streams are looked up only after that.
 */
#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

// The i >> 9 term tells 512-byte sectors apart. Without it bytes i and i + 512 would be equal,
// since 512 * 7 = 3584 is a multiple of 256, and sectors read in the wrong order would go
// unnoticed. With seed 1, byte 0 is 1 and byte 512 is 2.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
}

// Writes the low byte first over four bytes that must already exist; the vector is not grown.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// The top byte becomes unsigned before its shift, because as an int it could run into the sign
// bit.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A file with a big stream, a small one (mini stream), and a storage holding a stream.
std::vector<uint8_t> SampleFile() {
    // 10,000 bytes fill 20 sectors of 512, enough to relink the first few. The other two streams
    // stay under the 4,096-byte cut-off. Slashes make storages, which are looked up one level at a
    // time.
    TCompoundFileWriter writer;
    writer.AddStream(u"WordDocument", Pattern(10000, 1));
    writer.AddStream(u"1Table", Pattern(700, 2));
    writer.AddStream(u"ObjectPool/_1/Contents", Pattern(100, 3));
    return writer.Finish();
}

TEST(CompoundFile, StreamsReadBackWhateverTheirSizeAndNameCase) {
    const auto file = SampleFile();
    TMemoryCfbSource source(file);
    TCompoundFile cfb;
    ASSERT_TRUE(cfb.Open(source).Ok());
    // Names compare without case, as the format says.
    for (auto [name, size, seed] : {std::tuple{u"WORDDOCUMENT", 10000, 1}, {u"1table", 700, 2}}) {
        TCfbStream stream;
        ASSERT_TRUE(cfb.OpenStream(name, stream).Ok());
        EXPECT_EQ(stream.ReadAll(), Pattern(static_cast<size_t>(size), static_cast<uint8_t>(seed)));
    }
    // Find returns an entry index, or -1, and searches the children of the entry given second, or
    // of the root when none is given.
    const int32_t pool = cfb.Find(u"ObjectPool");
    ASSERT_GE(pool, 0);
    const int32_t object = cfb.Find(u"_1", pool);
    TCfbStream contents;
    ASSERT_TRUE(cfb.OpenStream(cfb.Find(u"Contents", object), contents).Ok());
    EXPECT_EQ(contents.ReadAll(), Pattern(100, 3));
    EXPECT_EQ(cfb.Find(u"Contents"), -1); // not at the root
    // Reading at an offset crosses sector edges; past the end is refused.
    TCfbStream word;
    ASSERT_TRUE(cfb.OpenStream(u"WordDocument", word).Ok());
    uint8_t part[600];
    // Bytes 500 to 1099 cross the edges at 512 and 1024, so three sectors contribute. Further
    // down, 9990 + 20 passes the 10,000 bytes, and the read is refused, not shortened.
    ASSERT_TRUE(word.Read(500, part, sizeof part));
    EXPECT_EQ(part[0], Pattern(10000, 1)[500]);
    EXPECT_EQ(part[599], Pattern(10000, 1)[1099]);
    EXPECT_FALSE(word.Read(9990, part, 20));
}

// The FAT, directory and stream chains of SampleFile, found by reading the header.
struct TLayout {
    // These are sector numbers, not byte offsets: the header fills the first 512 bytes, so sector
    // n begins at 512 * (n + 1).
    uint32_t FatSector, DirSector, WordStart;
};
TLayout LayoutOf(const std::vector<uint8_t>& f) {
    const uint32_t dir = Get32(f, 48);
    const size_t dirAt = 512 * (dir + 1);
    uint32_t word = 0;
    // Looks only at the four 128-byte entries of the first directory sector and knows WordDocument
    // by its first letter. SampleFile must keep it among those four, with no other name there
    // starting with W.
    for (size_t e = dirAt; e < dirAt + 512; e += 128)
        if (f[e] == 'W') word = Get32(f, e + 116);
    return {Get32(f, 76), dir, word};
}

// A stream whose sectors lie out of order in the file reads back in its own order, whole and
// across the sectors that were swapped.
TEST(CompoundFile, StreamSectorsOutOfFileOrderReadInChainOrder) {
    auto file = SampleFile();
    const TLayout layout = LayoutOf(file);
    // The patches count on the writer putting the stream in consecutive sectors, and on its
    // entries lying in the first FAT sector, which holds 128 of them.
    const uint32_t s = layout.WordStart, fat = 512 * (layout.FatSector + 1);
    // s -> s+2 -> s+1 -> s+3, the two sectors' bytes swapped to match
    Put32(file, fat + 4 * s, s + 2);
    Put32(file, fat + 4 * (s + 2), s + 1);
    Put32(file, fat + 4 * (s + 1), s + 3);
    // Sector s + 1 begins at 512 * (s + 2), so this exchanges sectors s + 1 and s + 2. Links and
    // bytes change together, which leaves the stream's content as it was.
    std::swap_ranges(file.begin() + 512 * (s + 2), file.begin() + 512 * (s + 3),
                     file.begin() + 512 * (s + 3));
    TMemoryCfbSource source(file);
    TCompoundFile cfb;
    ASSERT_TRUE(cfb.Open(source).Ok());
    TCfbStream word;
    ASSERT_TRUE(cfb.OpenStream(u"WordDocument", word).Ok());
    const auto expected = Pattern(10000, 1);
    EXPECT_EQ(word.ReadAll(), expected);
    std::vector<uint8_t> part(1500);
    // Bytes 100 to 1599 begin in the first sector, take in both swapped ones and end in the
    // fourth.
    ASSERT_TRUE(word.Read(100, part.data(), part.size()));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + 100));
}

TEST(CompoundFile, DamagedStructuresEndWithAStatusNeverAHang) {
    struct Case {
        const char* what;
        // Only lambdas without captures convert to this pointer, so each one finds its positions
        // in the file it is given.
        void (*damage)(std::vector<uint8_t>&);
        TCfbStatus open;   // from Open
        TCfbStatus stream; // from opening WordDocument, when Open succeeds
    };
    const Case cases[] = {
        {"sector shift 30", [](auto& f) { f[30] = 30; }, TCfbStatus::BadHeader, {}},
        {"no signature", [](auto& f) { f[0] = 'X'; }, TCfbStatus::NotCompoundFile, {}},
        {"FAT sector past the file",
         [](auto& f) { Put32(f, 76, 100000); },
         TCfbStatus::ChainPastEnd,
         {}},
        {"DIFAT chain loops on itself",
         [](auto& f) {
             // a DIFAT sector that names itself as the next one
             const size_t at = f.size();
             // The new sector's number is its offset / 512 less one for the header. Filled with
             // 0xFF, its entries read as free, and only the last word, at 508, leads on.
             f.resize(at + 512, 0xFF);
             const uint32_t self = static_cast<uint32_t>(at / 512 - 1);
             Put32(f, 68, self);
             Put32(f, at + 508, self);
         },
         TCfbStatus::ChainLoop,
         {}},
        {"FAT loop in the stream",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             // The fourth sector links back to the first, so the chain goes round without reaching
             // an end mark.
             Put32(f, 512 * (l.FatSector + 1) + 4 * (l.WordStart + 3), l.WordStart);
         },
         TCfbStatus::Ok, TCfbStatus::ChainLoop},
        {"stream chain into a free sector",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             Put32(f, 512 * (l.FatSector + 1) + 4 * (l.WordStart + 3), 0xFFFFFFFF);
         },
         TCfbStatus::Ok, TCfbStatus::ChainIntoFree},
        {"stream chain past the end",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             // 5000 is beyond both the file's sectors and the 128 entries of its FAT sector.
             Put32(f, 512 * (l.FatSector + 1) + 4 * (l.WordStart + 3), 5000);
         },
         TCfbStatus::Ok, TCfbStatus::ChainPastEnd},
        {"stream bigger than its chain",
         [](auto& f) {
             // Only the size field changes. The chain still has 20 sectors, 10,240 bytes, so the
             // mismatch shows when the stream is opened, not in Open.
             const TLayout l = LayoutOf(f);
             for (size_t e = 512 * (l.DirSector + 1); e < 512 * (l.DirSector + 2); e += 128)
                 if (f[e] == 'W') Put32(f, e + 120, 2000000000);
         },
         TCfbStatus::Ok, TCfbStatus::ChainTooShort},
        {"directory cycle",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             Put32(f, 512 * (l.DirSector + 1) + 128 + 72, 1); // entry 1's sibling is itself
         },
         TCfbStatus::DirectoryCycle,
         {}},
        {"directory link past its end",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             Put32(f, 512 * (l.DirSector + 1) + 128 + 68, 4000);
         },
         TCfbStatus::BadDirectoryLink,
         {}},
        {"directory chain loops",
         [](auto& f) {
             const TLayout l = LayoutOf(f);
             // The directory's own FAT entry names itself, so the loop is met inside Open.
             Put32(f, 512 * (l.FatSector + 1) + 4 * l.DirSector, l.DirSector);
         },
         TCfbStatus::ChainLoop,
         {}},
        {"file cut inside the directory",
         [](auto& f) { f.resize(1024); },
         TCfbStatus::ChainPastEnd,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file for each case keeps one damage from adding to another.
        auto file = SampleFile();
        c.damage(file);
        TMemoryCfbSource source(file);
        TCompoundFile cfb;
        const TCfbResult opened = cfb.Open(source);
        EXPECT_EQ(opened.Status, c.open) << CfbStatusText(opened.Status);
        // The size is taken after the damage, since some cases lengthen or cut the file.
        EXPECT_LE(opened.Offset, static_cast<int64_t>(file.size()));
        // Cases that fail in Open stop here, which is why their stream status is left as {}.
        if (!opened.Ok()) continue;
        TCfbStream stream;
        EXPECT_EQ(cfb.OpenStream(u"WordDocument", stream).Status, c.stream);
    }
}

// Built by hand: sector 0 is the DIFAT, then the FAT sectors, the directory, and a stream of
// ten sectors at the very end of what the last FAT sector covers.
std::vector<uint8_t> HandBuiltFile(uint32_t shift, uint32_t fatCount, uint32_t& streamStart) {
    // A FAT entry takes 4 bytes, so one FAT sector covers S / 4 sectors. For shift 9 and 110 FAT
    // sectors: perFat 128, total 14,080, directory in sector 111, stream from 14,070.
    const uint32_t S = 1u << shift, perFat = S / 4, total = perFat * fatCount;
    const uint32_t dirSector = 1 + fatCount;
    streamStart = total - 10;
    std::vector<uint8_t> f(static_cast<size_t>(S) * (1 + total), 0);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, f.begin());
    f[26] = shift == 12 ? 4 : 3, f[28] = 0xFE, f[29] = 0xFF, f[30] = static_cast<uint8_t>(shift);
    f[32] = 6;
    Put32(f, 44, fatCount);
    Put32(f, 48, dirSector);
    Put32(f, 56, 4096);
    Put32(f, 60, 0xFFFFFFFE);
    Put32(f, 68, 0);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(f, 76 + 4 * i, i < fatCount ? 1 + i : 0xFFFFFFFF);
    auto sector = [&](uint32_t n) { return static_cast<size_t>(S) * (n + 1); };
    // Goes on where the header's 109 slots stop: with 110 FAT sectors the first entry here is
    // sector 110 and the rest are free. The loop ends one word early because the last word links
    // to the next DIFAT sector.
    for (uint32_t i = 0; i + 1 < perFat; ++i)
        Put32(f, sector(0) + 4 * i, 109 + i < fatCount ? 1 + 109 + i : 0xFFFFFFFF);
    Put32(f, sector(0) + S - 4, 0xFFFFFFFE);
    // Entry 14,070 with 128 per sector goes to slot 118 of sector 110, the one the header cannot
    // list.
    auto fat = [&](uint32_t n, uint32_t v) {
        Put32(f, sector(1 + n / perFat) + 4 * (n % perFat), v);
    };
    // Marks everything free first; the lines below then overwrite the entries in use, so this has
    // to come before them.
    for (uint32_t n = 0; n < total; ++n)
        fat(n, 0xFFFFFFFF);
    fat(0, 0xFFFFFFFC);
    for (uint32_t n = 1; n <= fatCount; ++n)
        fat(n, 0xFFFFFFFD);
    fat(dirSector, 0xFFFFFFFE);
    for (uint32_t n = streamStart; n < total; ++n)
        fat(n, n + 1 < total ? n + 1 : 0xFFFFFFFE);
    const std::u16string names[2] = {u"Root Entry", u"WordDocument"};
    for (int e = 0; e < 2; ++e) {
        const size_t at = sector(dirSector) + 128 * e;
        for (size_t k = 0; k < names[e].size(); ++k)
            f[at + 2 * k] = static_cast<uint8_t>(names[e][k]);
        // The length is in bytes and counts the closing null: 12 letters give 26.
        f[at + 64] = static_cast<uint8_t>(2 * names[e].size() + 2);
        f[at + 66] = e == 0 ? 5 : 2;
        Put32(f, at + 68, 0xFFFFFFFF);
        Put32(f, at + 72, 0xFFFFFFFF);
        Put32(f, at + 76, e == 0 ? 1 : 0xFFFFFFFF);
        Put32(f, at + 116, e == 0 ? 0xFFFFFFFE : streamStart);
        // Ten sectors make at least 5,120 bytes, above the 4,096 cut-off, so the stream is read
        // through the FAT and needs no mini stream.
        Put32(f, at + 120, e == 0 ? 0 : 10 * S);
    }
    // Marks the start of the stream's last sector, which is reached only by following all ten
    // links.
    f[sector(total - 1)] = 0x5A;
    return f;
}

TEST(CompoundFile, LargeSectorsAndFatSectorsBeyondTheHeadersList) {
    // 4,096-byte sectors; and 110 FAT sectors of 512 bytes, the last one named by a DIFAT
    // sector: a stream beyond the header's 109 is found either way.
    for (auto [shift, fatCount] : {std::pair{12u, 2u}, {9u, 110u}}) {
        SCOPED_TRACE(shift);
        uint32_t start = 0;
        const auto f = HandBuiltFile(shift, fatCount, start);
        TMemoryCfbSource source(f);
        TCompoundFile cfb;
        ASSERT_TRUE(cfb.Open(source).Ok());
        TCfbStream stream;
        const TCfbResult r = cfb.OpenStream(u"WordDocument", stream);
        ASSERT_TRUE(r.Ok()) << CfbStatusText(r.Status) << " at " << r.Offset;
        uint8_t b = 0;
        ASSERT_TRUE(stream.Read(stream.Size() - (1u << shift), &b, 1));
        EXPECT_EQ(b, 0x5A);
    }
}

TEST(PropertySet, StringsAndCodePageOfTheFirstSection) {
    std::vector<uint8_t> s(48, 0);
    s[0] = 0xFE, s[1] = 0xFF;
    Put32(s, 24, 1);
    Put32(s, 44, 48);
    const std::vector<std::pair<uint32_t, std::string>> props = {{2, "Title"}, {4, "Ann"}};
    std::vector<uint8_t> section(8 + 8 * 3, 0);
    Put32(section, 4, 3);
    // Offsets count from the section's start, so the size is read before the value is appended.
    // The three values land at 32, 40 and 54.
    auto add = [&](uint32_t pid, const std::vector<uint8_t>& value, size_t slot) {
        Put32(section, 8 + 8 * slot, pid);
        Put32(section, 12 + 8 * slot, static_cast<uint32_t>(section.size()));
        section.insert(section.end(), value.begin(), value.end());
    };
    add(1, {2, 0, 0, 0, 0xE3, 0x04, 0, 0}, 0); // code page 1251
    for (size_t i = 0; i < props.size(); ++i) {
        std::vector<uint8_t> v(8, 0);
        v[0] = 30;
        Put32(v, 4, static_cast<uint32_t>(props[i].second.size() + 1));
        v.insert(v.end(), props[i].second.begin(), props[i].second.end());
        v.push_back(0);
        add(props[i].first, v, i + 1);
    }
    s.insert(s.end(), section.begin(), section.end());
    TPropertySetStrings out;
    ASSERT_TRUE(ReadPropertySetStrings(s, out));
    EXPECT_EQ(out.CodePage, 1251);
    EXPECT_EQ(out.Text[2], "Title");
    EXPECT_EQ(out.Text[4], "Ann");
    // A count that the stream cannot hold is no property set; a string past the end is
    // passed over.
    auto bad = s;
    Put32(bad, 48 + 4, 0x7FFFFFFF);
    EXPECT_FALSE(ReadPropertySetStrings(bad, out));
    bad = s;
    // This is the offset word of slot 1, "Title". Slot 0 is untouched, so the code page still
    // reads.
    Put32(bad, 48 + 8 + 8 + 4, 0x7FFFFFF0);
    ASSERT_TRUE(ReadPropertySetStrings(bad, out));
    EXPECT_EQ(out.CodePage, 1251);
}

} // namespace
} // namespace vel
