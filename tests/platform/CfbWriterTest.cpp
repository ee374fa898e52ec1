// Compound files we build are read back byte for byte, by our reader and by an independent
// one (python3-olefile), for stream sizes on both sides of the mini-stream cut-off and for a
// file whose FAT outgrows the header's 109 slots and needs DIFAT sectors.

#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vel;

namespace {

// Takes bits 16 to 23 of each state, because the low bits of such a generator repeat after short
// periods. The same size and seed give the same bytes, so expected contents are generated again
// when needed.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// The name comes from the size alone, so the sizes in the test have to differ from one another.
std::u16string NameOf(size_t size) {
    const std::string ascii = "s" + std::to_string(size);
    return std::u16string(ascii.begin(), ascii.end());
}

// The exit status is dropped, and a pipe that cannot be opened gives an empty string, so callers
// judge success by the text alone. Error output is included only when the command redirects it.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Each stream's name, size and a checksum as olefile reads them, one line each, sorted.
constexpr const char* OlefileScript = R"(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in sorted(ole.listdir()):
    data = ole.openstream(entry).read()
    print('/'.join(entry), len(data), zlib.crc32(data))
)";

} // namespace

// Sizes 63 to 65 lie around one 64-byte mini sector, and 4095 to 4097 around the cut-off. The
// largest stream takes 14,649 sectors of 512 bytes; at 128 entries per FAT sector it needs 115 FAT
// sectors by itself.
TEST(CfbWriterTest, StreamsOfEverySizeReadBackByteForByte) {
    // about 7.5 MB in all: more than 109 FAT sectors
    const size_t sizes[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000, 7500000};
    TCompoundFileWriter writer;
    for (size_t i = 0; i < std::size(sizes); ++i)
        writer.AddStream(NameOf(sizes[i]), Pattern(sizes[i], static_cast<uint32_t>(i)));
    writer.AddStream(u"Store/inner", Pattern(5000, 99));
    const std::vector<uint8_t> file = writer.Finish();
    // the header counts DIFAT sectors once the FAT has more than 109 sectors
    ASSERT_GE(file.size(), 512u);
    // Both counts are taken straight from the header bytes, so this check does not depend on our
    // reader.
    const uint32_t fatSectors = file[44] | file[45] << 8 | file[46] << 16 | file[47] << 24;
    const uint32_t difatSectors = file[72] | file[73] << 8 | file[74] << 16 | file[75] << 24;
    EXPECT_GT(fatSectors, 109u);
    EXPECT_GE(difatSectors, 1u);

    TMemoryCfbSource source(file);
    TCompoundFile cfb;
    ASSERT_TRUE(cfb.Open(source).Ok());
    for (size_t i = 0; i < std::size(sizes); ++i) {
        TCfbStream stream;
        ASSERT_TRUE(cfb.OpenStream(NameOf(sizes[i]), stream).Ok()) << sizes[i];
        EXPECT_EQ(stream.ReadAll(), Pattern(sizes[i], static_cast<uint32_t>(i))) << sizes[i];
    }
    const int32_t store = cfb.Find(u"Store");
    ASSERT_GE(store, 0);
    TCfbStream inner;
    ASSERT_TRUE(cfb.OpenStream(cfb.Find(u"inner", store), inner).Ok());
    EXPECT_EQ(inner.ReadAll(), Pattern(5000, 99));

    // Debian's own interpreter, which the package installs into
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // The shell prints ok only if the import succeeds. The skip comes after the checks with our
    // own reader, so those run on machines without olefile too.
    if (RunCommand(python + " -c 'import olefile' 2>&1 && echo ok").find("ok") == std::string::npos)
        GTEST_SKIP() << "python3-olefile is not installed";
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cfbwriter-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "streams.cfb", script = folder / "read.py";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Python opens it. The script below is written the same way.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    std::ofstream(script) << OlefileScript;
    // With error output merged in, a Python traceback ends up in the listing and shows in the
    // failed comparison.
    const std::string listing =
        RunCommand(python + " '" + script.string() + "' '" + path.string() + "' 2>&1");
    std::filesystem::remove_all(folder);
    std::vector<std::string> expected;
    auto crc = [](const std::vector<uint8_t>& bytes) {
        // the same CRC-32 as zlib's
        uint32_t c = 0xFFFFFFFF;
        for (uint8_t b : bytes) {
            c ^= b;
            // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch. Empty input gives 0, as zlib does for the
            // stream s0.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return c ^ 0xFFFFFFFF;
    };
    for (size_t i = 0; i < std::size(sizes); ++i)
        expected.push_back("s" + std::to_string(sizes[i]) + " " + std::to_string(sizes[i]) + " " +
                           std::to_string(crc(Pattern(sizes[i], static_cast<uint32_t>(i)))));
    expected.push_back("Store/inner 5000 " + std::to_string(crc(Pattern(5000, 99))));
    // Sorts by byte value, capitals first, so Store/inner leads the list just as it does in the
    // script's sort of names.
    std::sort(expected.begin(), expected.end());
    std::string want;
    for (const std::string& line : expected)
        want += line + "\n";
    EXPECT_EQ(listing, want);
}

TEST(CfbWriterTest, PropertySetStringsReadBack) {
    TPropertySetStrings set;
    // 65001 is above 32767: taken as a signed 16-bit number it would come back as -535.
    set.CodePage = 65001;
    set.Text[2] = "Title \xC3\xA9";
    set.Text[4] = "";
    set.Text[18] = "Velmoran Word Processor";
    const auto bytes =
        BuildPropertySetStrings(set, std::span<const uint8_t, 16>(kSummaryInformationId));
    TPropertySetStrings back;
    ASSERT_TRUE(ReadPropertySetStrings(bytes, back));
    EXPECT_EQ(back.CodePage, 65001);
    // Compares all the strings at once, so one that turned up under an index not set here would
    // fail as well.
    EXPECT_EQ(back.Text, set.Text);
}
