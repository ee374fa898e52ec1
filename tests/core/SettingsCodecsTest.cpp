/*
 * Checks the packed forms used for stored settings: names coded against the name before them,
 * blocks of named records, zlib compression with a size limit, and lists or numbers kept as text.
 * Most checks go both ways, and the others feed in cut or bad data, which must give less or
 * nothing but never wrong records.
 */
#include "core/SettingsCodecs.h"
#include "core/Compression.h"
#include "core/FrontCoding.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(FrontCoding, SharedStartsOfTwoTo18CharactersAreCoded) {
    struct Case {
        // The first byte is 13 plus the shared length, so 10 gives 0x17 and 18 gives 0x1F, the
        // last code below the space. A name without a code starts with its own first character.
        const char *previous, *name, *coded;
    } cases[] = {
        {"/docs/letters/a.rtf", "/docs/lettersX",
         "\x1A"
         "X"},                                         // 13 shared: code 26
        {"0123456789abc", "0123456789xyz", "\x17xyz"}, // 10 shared: code 23
        {"0123456789abcdefghijkl", "0123456789abcdefghijZ",
         "\x1F"
         "ijZ"},            // 20 shared, 18 count
        {"ab", "ax", "ax"}, // one shared: whole
        {"", "name", "name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrontCode(c.previous, c.name), c.coded) << c.name;
        EXPECT_EQ(FrontExpand(c.previous, FrontCode(c.previous, c.name)), c.name) << c.name;
    }
}

TEST(FrontCoding, NamedBlocksRoundTripAndStopWhereTheyAreCut) {
    // The data is 12 bytes long in both records, as coded with true. The sized records further
    // down use false and differ in length, 4 and 2 bytes.
    const TNamedRecords records = {{"%a/one.rtf", std::string(12, '\1')},
                                   {"%a/two.rtf", std::string(12, '\2')}};
    const std::string block = EncodeNamedBlock(records, true);
    EXPECT_EQ(DecodeNamedBlock(block, true), records);
    // A cut block gives the records that are whole, never more.
    EXPECT_EQ(DecodeNamedBlock(block.substr(0, block.size() - 1), true).size(), 1u);
    const TNamedRecords sized = {{"x", "meta"}, {"xy", std::string("\0\1", 2)}};
    EXPECT_EQ(DecodeNamedBlock(EncodeNamedBlock(sized, false), false), sized);
}

TEST(Compression, InflatingStopsAtItsLimit) {
    const std::string zeros(1 << 20, '\0');
    const std::string packed = Deflate(zeros);
    EXPECT_LT(packed.size(), 2000u);
    EXPECT_EQ(Inflate(packed), zeros);
    EXPECT_EQ(Inflate(packed, 1000), ""); // a bomb gives nothing, not a megabyte
    // A stream cut in half gives nothing, not the part that could be unpacked, so a caller sees
    // the same result as for empty contents.
    EXPECT_EQ(Inflate(packed.substr(0, packed.size() / 2)), "");
    EXPECT_EQ(Inflate("not zlib"), "");
}

TEST(SettingsCodecs, ListsAndLittleEndianNumbers) {
    // The separator is two pipes, so four in a row enclose an empty item. Empty text is a list of
    // none, not of one empty item.
    EXPECT_EQ(SplitList(""), std::vector<std::string>{});
    EXPECT_EQ(SplitList("a||||b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(JoinList({"a", "", "b"}), "a||||b");
    const std::vector<uint32_t> values = {16, 0xFF000000};
    // Each number takes eight digits, lowest byte first: 16 is 10000000. With 15 digits the second
    // number is incomplete and dropped.
    EXPECT_EQ(Le32ListToHex(values), "10000000000000ff");
    EXPECT_EQ(HexToLe32List("10000000000000ff"), values);
    EXPECT_EQ(HexToLe32List("10000000000000f"), std::vector<uint32_t>{16}); // whole numbers only
}

} // namespace
} // namespace vel
