/*
 * Checks how string lists are decoded from bytes, written to disk, read back and tidied after
 * loading. Strings in memory are in an 8-bit code page passed by the caller, while saved files are
 * UTF-8. The file tests work in a StringListFile folder under the test output path, which they
 * create first.
 */
#include "ui/StringListFile.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vel {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(StringListFile, DecodesWhateverTheFileHolds) {
    // Bytes that are not valid UTF-8 count as code page text if there is no mark, so a lone E9
    // survives. After a mark the encoding is settled and a bad sequence becomes "?": C3 before "("
    // gives "?(". An odd last byte in UTF-16 also gives "?". A final line break adds no empty
    // line.
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t codePage;
        Lines lines;
    } cases[] = {
        {"line breaks of every kind",
         "one\r\ntwo\rthree\nfour\n",
         1252,
         {"one", "two", "three", "four"}},
        {"UTF-8 into the code page", "caf\xC3\xA9\n", 1252, {"caf\xE9"}},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBFna\xC3\xAFve",
         1252,
         {"na\xEF"
          "ve"}},
        {"8-bit text as it stands", "caf\xE9\r\n", 1252, {"caf\xE9"}},
        {"UTF-16 little-endian",
         std::string("\xFF\xFEh\0i\0\n\0\x16\x04", 10),
         1251,
         {"hi", "\xC6"}},
        {"UTF-16 big-endian, cut short", std::string("\xFE\xFF\0a\0", 5), 1252, {"a?"}},
        {"a broken sequence after the mark",
         "\xEF\xBB\xBF"
         "ab\xC3(\n",
         1252,
         {"ab?("}},
        {"NUL bytes dropped", std::string("a\0b\n", 4), 1252, {"ab"}},
        {"a character the page lacks", "\xE2\x82\xAC \xD0\x96\n", 1252, {"\x80 ?"}},
        {"empty", "", 1252, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeStringListText(c.bytes, c.codePage), c.lines);
    }
}

TEST(StringListFile, SavedListsLoadBackInTheirCodePage) {
    const fs::path file = fs::path(VELMORAN_TEST_OUTPUT) / "StringListFile" / "words.txt";
    fs::create_directories(file.parent_path());
    const Lines words = {"\xC4\xE0", "\xEF\xF0\xE8\xE2\xE5\xF2", "plain"}; // cp1251
    SaveStringListFile(file.string(), words, 1251);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // C4 E0 in cp1251 are two Cyrillic letters of two UTF-8 bytes each, so with the line feed the
    // first line takes five bytes.
    EXPECT_EQ(bytes.substr(0, 5), "\xD0\x94\xD0\xB0\n") << "written as UTF-8";
    EXPECT_EQ(LoadStringListFile(file.string(), 1251), words);
    // Saving does not create the parent folder; the failure is reported as an exception.
    EXPECT_THROW(
        SaveStringListFile((file.parent_path() / "missing" / "x.txt").string(), words, 1251),
        std::system_error);
}

TEST(StringListFile, FilesOverSixteenMegabytesAreRefused) {
    const fs::path file = fs::path(VELMORAN_TEST_OUTPUT) / "StringListFile" / "huge.txt";
    fs::create_directories(file.parent_path());
    { std::ofstream(file) << "x"; }
    // One byte past the limit is the smallest size that must be refused.
    fs::resize_file(file, kMaxStringListFileSize + 1);
    try {
        LoadStringListFile(file.string(), 1252);
        FAIL() << "a file over the limit loaded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_too_large);
    }
    // Growing the file filled it with zero bytes, so it now holds "x" and two NULs, which decode
    // to one line.
    fs::resize_file(file, 3);
    EXPECT_EQ(LoadStringListFile(file.string(), 1252).size(), 1u);
    fs::remove(file);
}

TEST(StringListFile, LoadedListsAreSortedWithoutBlanksDuplicatesAndRefusedLines) {
    Lines lines = {"pear", "", "Apple", "pear", "banana", "", "apple", "x1", "banana"};
    CleanLoadedStringList(lines, 0x0409, nullptr);
    EXPECT_EQ(lines, (Lines{"Apple", "apple", "banana", "pear", "x1"}));
    // The predicate returns true for items to keep, so "x1" goes because of its digit. "Apple" and
    // "apple" both stay, since duplicates are matched by case.
    CleanLoadedStringList(lines, 0x0409, [](const std::string& item) {
        return item.find_first_of("0123456789") == std::string::npos;
    });
    EXPECT_EQ(lines, (Lines{"Apple", "apple", "banana", "pear"}));
}

} // namespace
} // namespace vel
