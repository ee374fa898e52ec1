/*
 * Exercises the growable byte block TMemory: how its capacity follows its size, how edits and
 * appends lay out the bytes, how a block goes to a file and back, and how bad positions are
 * refused. Tests build their own blocks and compare them as text, or as raw bytes where byte order
 * matters. The file test works in one folder under the system's temporary directory and removes it
 * at the end.
 */
#include "core/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <system_error>

using vel::TMemory;

namespace {
// Copies the bytes, so the result stays valid after the block moves or changes.
std::string Text(const TMemory& m) {
    return std::string(m.View());
}
} // namespace

TEST(Memory, GrowsInPowersOfTwoFrom128) {
    TMemory m;
    EXPECT_EQ(m.Size, 0);
    EXPECT_EQ(m.Capacity, 0);
    m.AppendByte('x');
    EXPECT_EQ(m.Size, 1);
    EXPECT_EQ(m.Capacity, 128);
    // The rows run in order on one block. 129 passes 128 and doubles the capacity, and the last
    // row drops from 1000 to 10 without giving anything back.
    struct Row {
        int32_t size, capacity;
    } rows[] = {{128, 128}, {129, 256}, {256, 256}, {257, 512}, {1000, 1024}, {10, 1024}};
    for (const Row& r : rows) {
        m.SetSize(r.size);
        EXPECT_EQ(m.Capacity, r.capacity) << "size " << r.size;
    }
    // Size zero, unlike a smaller size, frees the memory, and the next append starts again at 128.
    m.SetSize(0);
    EXPECT_EQ(m.Capacity, 0);
    EXPECT_EQ(m.Data, nullptr);
    m.Append("abc", 3);
    EXPECT_EQ(m.Capacity, 128);
}

// Room made ahead is kept by an empty block and by one with contents, and writing into it
// never moves the block: a long write into memory is not copied as it grows.
TEST(Memory, ReservedRoomIsKeptAndFilledInPlace) {
    for (const char* start : {"", "head"}) {
        SCOPED_TRACE(start);
        TMemory m;
        m.AppendString(start);
        m.Reserve(1 << 20);
        EXPECT_EQ(Text(m), start);
        EXPECT_EQ(m.Capacity, 1 << 20);
        const void* block = m.Data;
        // At 1000 bytes a round, 1048 rounds fit into 1048576 bytes with either start, so the loop
        // stops before more room is needed.
        while (m.Size + 1000 <= (1 << 20))
            m.AppendString(std::string(1000, 'x'));
        EXPECT_EQ(m.Data, block);
        m.Reserve(10); // never shrinks
        EXPECT_EQ(m.Capacity, 1 << 20);
    }
}

TEST(Memory, InsertDeleteAndAppends) {
    TMemory m;
    m.AppendString("abcd");
    m.Insert("XYZ", 0, 3);
    EXPECT_EQ(Text(m), "XYZabcd");
    // A position equal to Size is valid and appends.
    m.Insert("!", m.Size, 1);
    EXPECT_EQ(Text(m), "XYZabcd!");
    m.SetData("abcdef", 6);
    // The arguments are position and count: two bytes from index 1, "bc", go.
    m.Delete(1, 2);
    EXPECT_EQ(Text(m), "adef");
    // Inserting a block's own bytes into itself survives the reallocation.
    TMemory self;
    self.SetData(std::string(127, 'a').data(), 127);
    self.Insert(self.Data, 0, 100);
    EXPECT_EQ(self.Size, 227);
    EXPECT_EQ(Text(self), std::string(227, 'a'));

    TMemory w;
    w.AppendWideString(u"A\u0416");
    ASSERT_EQ(w.Size, 4);
    // Two UTF-16 units give four bytes, low byte first, with no terminator counted.
    EXPECT_EQ(std::memcmp(w.Data, "\x41\x00\x16\x04", 4), 0);
    w.Clear();
    w.AppendWord(0x1234);
    w.AppendDWord(0xA1B2C3D4);
    EXPECT_EQ(std::memcmp(w.Data, "\x34\x12\xD4\xC3\xB2\xA1", 6), 0);

    TMemory copy;
    copy.Assign(m);
    EXPECT_EQ(Text(copy), "adef");
    void* raw = std::malloc(5);
    std::memcpy(raw, "hello", 5);
    // The test never frees raw, because the block takes it over. Its capacity is the exact 5
    // given, and the next append moves to the usual 128.
    copy.Attach(raw, 5);
    EXPECT_EQ(copy.Capacity, 5);
    copy.AppendByte('!');
    EXPECT_EQ(Text(copy), "hello!");
    EXPECT_EQ(copy.Capacity, 128);
}

TEST(Memory, SavesAndLoadsFiles) {
    auto dir = std::filesystem::temp_directory_path() / "vel-memory-test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "block.bin").string();
    TMemory empty;
    // An empty block still makes a file, of zero bytes, and loading that file replaces the old
    // contents with nothing.
    empty.SaveToFile(path);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    TMemory loaded;
    loaded.AppendString("old");
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Size, 0);
    EXPECT_EQ(loaded.Capacity, 0);

    TMemory m;
    m.AppendString("some bytes\0with a zero");
    m.SaveToFile(path);
    loaded.LoadFromFile(path);
    EXPECT_EQ(Text(loaded), Text(m));

    EXPECT_THROW(loaded.LoadFromFile((dir / "missing").string()), std::system_error);
    EXPECT_THROW(m.SaveToFile((dir / "no-such-folder" / "x").string()), std::system_error);
    EXPECT_EQ(Text(loaded), Text(m)) << "a failed load is reported, not half-done";
    std::filesystem::remove_all(dir);
}

// Positions and sizes outside the block are refused in every build, before any byte moves.
TEST(Memory, OutOfRangeEditsThrowAndLeaveTheBlockAlone) {
    TMemory m;
    m.AppendString("abcd");
    EXPECT_THROW(m.Insert("x", 5, 1), std::logic_error);
    EXPECT_THROW(m.Insert("x", -1, 1), std::logic_error);
    // Start 2 plus count 3 reaches 5, one past the four bytes held.
    EXPECT_THROW(m.Delete(2, 3), std::logic_error);
    EXPECT_THROW(m.Delete(-1, 1), std::logic_error);
    EXPECT_THROW(m.SetSize(-1), std::logic_error);
    EXPECT_EQ(Text(m), "abcd");
    try {
        m.Delete(3, 2);
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("core/Memory.cpp:"), std::string::npos) << e.what();
    }
}
