#include "core/Zip.h"

#include "platform/system/Files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vel {
namespace {

namespace fs = std::filesystem;

fs::path OutputFolder(const std::string& name) {
    fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "zip" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    WriteFileAtomic(path.string(), bytes);
}

std::string Deflate(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Builds archives byte by byte, so tests can show what other writers (and attackers) do.
struct RawEntry {
    std::string Name;
    std::string Data;
    bool Deflated = true;
    bool Descriptor = false;   // sizes and CRC after the data, zero in the local header
    int64_t DeclaredSize = -1; // overrides the unpacked size in the central record
    bool CorruptData = false;
};

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? value >> (8 * i) : 0);
}

std::string BuildArchive(const std::vector<RawEntry>& entries, std::string_view comment = {}) {
    std::string archive;
    std::string directory;
    for (const RawEntry& e : entries) {
        std::string packed = e.Deflated ? Deflate(e.Data) : e.Data;
        if (e.CorruptData) packed[packed.size() / 2] ^= 0x5A;
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
        const uint64_t size =
            e.DeclaredSize >= 0 ? static_cast<uint64_t>(e.DeclaredSize) : e.Data.size();
        const uint16_t flags = e.Descriptor ? 8 : 0;
        const uint16_t method = e.Deflated ? 8 : 0;
        const size_t offset = archive.size();
        Put(archive, 0x04034B50, 4);
        Put(archive, 20, 2);
        Put(archive, flags, 2);
        Put(archive, method, 2);
        Put(archive, 0, 4);
        Put(archive, e.Descriptor ? 0 : crc, 4);
        Put(archive, e.Descriptor ? 0 : packed.size(), 4);
        Put(archive, e.Descriptor ? 0 : size, 4);
        Put(archive, e.Name.size(), 2);
        Put(archive, 0, 2);
        archive += e.Name + packed;
        if (e.Descriptor) {
            Put(archive, 0x08074B50, 4);
            Put(archive, crc, 4);
            Put(archive, packed.size(), 4);
            Put(archive, size, 4);
        }
        Put(directory, 0x02014B50, 4);
        Put(directory, 20, 2);
        Put(directory, 20, 2);
        Put(directory, flags, 2);
        Put(directory, method, 2);
        Put(directory, 0, 4);
        Put(directory, crc, 4);
        Put(directory, packed.size(), 4);
        Put(directory, size, 4);
        Put(directory, e.Name.size(), 2);
        Put(directory, 0, 12);
        Put(directory, offset, 4);
        directory += e.Name;
    }
    const size_t directoryOffset = archive.size();
    archive += directory;
    Put(archive, 0x06054B50, 4);
    Put(archive, 0, 4);
    Put(archive, entries.size(), 2);
    Put(archive, entries.size(), 2);
    Put(archive, directory.size(), 4);
    Put(archive, directoryOffset, 4);
    Put(archive, comment.size(), 2);
    archive += comment;
    return archive;
}

std::vector<std::string> Paths(const TUnpackedZip& zip) {
    std::vector<std::string> paths;
    for (int32_t i = 0; i < zip.Count(); ++i)
        paths.push_back(zip.Path(i));
    return paths;
}

TUnpackedZip OpenArchive(const fs::path& path, const std::string& prefix = {}) {
    const int fd = open(path.c_str(), O_RDONLY);
    TUnpackedZip zip(fd, prefix);
    if (fd >= 0) close(fd);
    return zip;
}

// Runs a tool without a shell; -1 when it cannot be started. Its output is collected, or
// sent to a file when one is named.
int RunTool(std::vector<std::string> arguments, std::string* output,
            const std::string& stdoutFile = {}, const std::string& workingFolder = {}) {
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile.empty()) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string collected;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        collected.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = collected;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZipTest, WrittenArchivesReadBack) {
    const fs::path folder = OutputFolder("roundtrip");
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += "line " + std::to_string(i % 977) + "\n";
    WriteFile(folder / "src" / "big.txt", big);
    WriteFile(folder / "src" / "small.bin", std::string("\0\x01\xFF", 3));
    WriteFile(folder / "src" / "empty.txt", "");

    TZipFile zip;
    ASSERT_TRUE(zip.Open((folder / "out.zip").string()));
    EXPECT_TRUE(zip.AddFile((folder / "src" / "big.txt").string(), "word/document.xml"));
    zip.StoreOnly = 1;
    EXPECT_TRUE(zip.AddFile((folder / "src" / "small.bin").string(), "media/Image.bin"));
    zip.StoreOnly = 0;
    EXPECT_TRUE(zip.AddFile((folder / "src" / "empty.txt").string(), "empty.txt"));
    EXPECT_TRUE(zip.AddFile((folder / "src" / "small.bin").string(), "caf\xC3\xA9.bin"));
    EXPECT_TRUE(zip.Close());
    EXPECT_EQ(zip.EntryCount, 4);

    // The empty entry is not listed; paths carry the prefix and sort ignoring case.
    TUnpackedZip unpacked = OpenArchive(folder / "out.zip", "/tmp/T/");
    EXPECT_EQ(Paths(unpacked),
              (std::vector<std::string>{"/tmp/T/caf\xC3\xA9.bin", "/tmp/T/media/Image.bin",
                                        "/tmp/T/word/document.xml"}));
    const int32_t document = unpacked.IndexOf("/TMP/t/WORD/document.XML");
    ASSERT_GE(document, 0);
    EXPECT_TRUE(unpacked.Entry(document).Deflated);
    EXPECT_LT(unpacked.Entry(document).PackedSize, static_cast<int32_t>(big.size()) / 4);
    EXPECT_EQ(unpacked.ReadEntry(document), big);
    const int32_t image = unpacked.IndexOf("/tmp/T/media/image.bin");
    EXPECT_FALSE(unpacked.Entry(image).Deflated);
    EXPECT_EQ(unpacked.ReadEntry(image), std::string("\0\x01\xFF", 3));
    EXPECT_EQ(unpacked.IndexOf("/tmp/T/empty.txt"), -1);
}

TEST(ZipTest, DuplicateNamesGetCounters) {
    const fs::path folder = OutputFolder("duplicates");
    WriteFile(folder / "a.txt", "a");
    TZipFile zip;
    ASSERT_TRUE(zip.Open((folder / "out.zip").string()));
    for (const char* name : {"x.txt", "X.TXT", "x.txt", "dir.v/readme", "dir.v/readme"})
        EXPECT_TRUE(zip.AddFile((folder / "a.txt").string(), name));
    ASSERT_TRUE(zip.Close());
    EXPECT_EQ(Paths(OpenArchive(folder / "out.zip")),
              (std::vector<std::string>{"dir.v/readme", "dir.v/readme (2)", "X (2).TXT",
                                        "x (3).txt", "x.txt"}));
}

TEST(ZipTest, FolderArchiveStartsWithStoredMimetype) {
    const fs::path folder = OutputFolder("folder");
    WriteFile(folder / "book" / "OEBPS" / "content.opf", "<package/>");
    WriteFile(folder / "book" / "META-INF" / "container.xml", "<container/>");
    ZipMimeType = "application/epub+zip";
    const std::string archive = (folder / "book.epub").string();
    const bool packed = ZipFolder((folder / "book").string() + "/", archive);
    ZipMimeType.clear();
    ASSERT_TRUE(packed);

    const std::string bytes = ReadWholeFile(archive);
    ASSERT_GT(bytes.size(), 58u);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(bytes.substr(6, 4), std::string(4, '\0'));          // flags 0, method 0: stored
    EXPECT_EQ(bytes.substr(26, 4), std::string("\x08\0\0\0", 4)); // no extra field
    EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");
    EXPECT_EQ(
        Paths(TUnpackedZip(bytes, "")),
        (std::vector<std::string>{"META-INF/container.xml", "mimetype", "OEBPS/content.opf"}));
}

TEST(ZipTest, FailedEntryLeavesTheOldArchive) {
    const fs::path folder = OutputFolder("failed");
    const std::string archive = (folder / "out.zip").string();
    WriteFile(archive, "old archive");
    TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    const std::string missing = (folder / "missing.txt").string();
    EXPECT_FALSE(zip.AddFile(missing, "missing.txt"));
    EXPECT_EQ(zip.LastError, "Cannot open file \"" + missing + "\".");
    EXPECT_FALSE(zip.Close());
    EXPECT_EQ(ReadWholeFile(archive), "old archive");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(
        ZipFolder((folder / "no-such-folder/").string(), (folder / "b.zip").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder / "b.zip"));
}

TEST(ZipTest, CommentsAndDataDescriptorsAreRead) {
    const std::string text(5000, 'q');
    const std::string archive =
        BuildArchive({{"streamed.txt", text, true, true}, {"stored.txt", "plain", false, true}},
                     "an archive comment PK\x05\x06 with a false signature");
    TUnpackedZip zip(archive, "");
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("streamed.txt")), text);
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("stored.txt")), "plain");
}

TEST(ZipTest, UnsafeNamesAndSizesAreRefused) {
    const std::string big(64 << 10, '\0');
    TUnpackedZip zip(BuildArchive({
                         {"../evil.txt", "x"},
                         {"/etc/passwd", "x"},
                         {"C:\\Windows\\x.txt", "x"},
                         {"word\\..\\..\\up.txt", "x"},
                         {"a/./b..c/ok.txt", "fine"},
                         {"bomb.xml", big, true, false, int64_t{900} << 20},
                         {"huge.xml", "x", true, false, int64_t{3} << 30},
                         {"liar.bin", "abc", false, false, 10},
                         {"folder/", ""},
                     }),
                     "/dest/");
    EXPECT_EQ(Paths(zip), (std::vector<std::string>{"/dest/a/./b..c/ok.txt"}));
    EXPECT_EQ(zip.Refused,
              (std::vector<std::string>{"../evil.txt", "/etc/passwd", "C:/Windows/x.txt",
                                        "word/../../up.txt", "bomb.xml", "huge.xml", "liar.bin"}));
}

TEST(ZipTest, DamagedArchivesListLessAndNeverReadOutside) {
    const std::string good = BuildArchive({{"a.txt", std::string(3000, 'a')}, {"b.txt", "bb"}});
    struct Case {
        const char* What;
        std::string Bytes;
        int32_t Listed;
    } cases[] = {
        {"empty", "", 0},
        {"no local header first", "junk" + good, 0},
        {"truncated", good.substr(0, good.size() - 10), 0},
        {"cut in the data", good.substr(0, 40) + good.substr(good.size() - 120), 0},
        {"intact", good, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUnpackedZip(c.Bytes, "").Count(), c.Listed) << c.What;

    // Entries whose offsets point past the end: the listing stops there.
    std::string wild = good;
    const size_t directory = wild.rfind(std::string("PK\x01\x02", 4));
    wild[directory + 42] = '\xFF';
    wild[directory + 45] = '\x7F';
    EXPECT_EQ(TUnpackedZip(wild, "").Count(), 1);
    for (int64_t cut = 0; cut < static_cast<int64_t>(good.size()); cut += 7)
        TUnpackedZip(good.substr(0, static_cast<size_t>(cut)), "");

    TUnpackedZip corrupt(BuildArchive({{"bad.txt", std::string(3000, 'z'), true, false, -1, true}}),
                         "");
    ASSERT_EQ(corrupt.Count(), 1);
    EXPECT_THROW(corrupt.ReadEntry(0), EZipError);
}

TEST(ZipTest, ExtractWritesOnceToTheListedPath) {
    const fs::path folder = OutputFolder("extract");
    const std::string prefix = (folder / "unpacked").string() + "/";
    TUnpackedZip zip(BuildArchive({{"word/document.xml", "<w:document/>"}}), prefix);
    const std::string target = prefix + "word/document.xml";
    EXPECT_FALSE(zip.ExtractEntry(prefix + "word/missing.xml"));
    EXPECT_TRUE(zip.ExtractEntry(target));
    EXPECT_EQ(ReadWholeFile(target), "<w:document/>");
    fs::remove(target);
    EXPECT_TRUE(zip.ExtractEntry(target)); // already extracted: nothing written again
    EXPECT_FALSE(fs::exists(target));
    const std::string copy = (folder / "copy.xml").string();
    EXPECT_TRUE(zip.ExtractEntry(target, copy));
    EXPECT_EQ(ReadWholeFile(copy), "<w:document/>");
}

TEST(ZipTest, DebianUnzipAcceptsOurArchives) {
    std::string output;
    if (RunTool({"unzip", "-v"}, &output) < 0) GTEST_SKIP() << "unzip is not installed";
    const fs::path folder = OutputFolder("unzip");
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 10007) + " ";
    WriteFile(folder / "src" / "a.txt", text);
    WriteFile(folder / "src" / "sub" / "b.xml", "<b>caf\xC3\xA9</b>");
    WriteFile(folder / "src" / "sub" / "empty", "");
    ZipMimeType = "application/epub+zip";
    const std::string archive = (folder / "out.zip").string();
    const bool packed = ZipFolder((folder / "src").string(), archive);
    ZipMimeType.clear();
    ASSERT_TRUE(packed);
    EXPECT_EQ(RunTool({"unzip", "-t", archive}, &output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    EXPECT_EQ(RunTool({"unzip", "-q", "-o", archive, "-d", (folder / "x").string()}, &output), 0)
        << output;
    EXPECT_EQ(ReadWholeFile((folder / "x" / "a.txt").string()), text);
}

TEST(ZipTest, ArchivesMadeByZipReadBack) {
    std::string output;
    if (RunTool({"zip", "-v"}, &output) < 0) GTEST_SKIP() << "zip is not installed";
    const fs::path folder = OutputFolder("infozip");
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "row " + std::to_string(i) + "\n";
    WriteFile(folder / "src" / "doc" / "part.xml", text);
    WriteFile(folder / "src" / "doc" / "pic.png", std::string("\x89PNG\r\n", 6));
    const std::string archive = (folder / "made.zip").string();
    const std::string source = (folder / "src").string();
    EXPECT_EQ(RunTool({"zip", "-q", "-r", "-X", archive, "doc"}, &output, {}, source), 0) << output;
    // Written to a pipe, zip cannot seek back: sizes follow the data in descriptors.
    const std::string streamed = (folder / "streamed.zip").string();
    EXPECT_EQ(RunTool({"zip", "-q", "-", "doc/part.xml"}, nullptr, streamed, source), 0);

    TUnpackedZip zip = OpenArchive(archive, "p/");
    EXPECT_EQ(Paths(zip), (std::vector<std::string>{"p/doc/part.xml", "p/doc/pic.png"}));
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("p/doc/part.xml")), text);
    TUnpackedZip piped = OpenArchive(streamed);
    ASSERT_EQ(piped.Count(), 1);
    EXPECT_EQ(piped.ReadEntry(0), text);
}

TEST(ZipTest, Crc32MatchesTheCheckValue) {
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
}

} // namespace
} // namespace vel
