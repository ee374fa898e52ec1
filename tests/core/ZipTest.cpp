/*
 * Round-trips ZIP archives through the writer (TZipFile, ZipFolder) and the reader (TUnpackedZip),
 * and compares UpdateCrc32 with zlib. Archives come from three sources: the writer itself,
 * BuildArchive, which emits headers that may contradict the data, and the external zip program run
 * by RunTool. The reader's answers are then checked through its listed paths, entry contents,
 * refused names and listing status. Tests that write to disk get a folder emptied by OutputFolder,
 * so they can count the files left in it. ZipMimeType is state shared by the whole process: a test
 * that sets it has to clear it before any assertion that can return early.
 */
#include "core/Zip.h"

#include "core/StepProgress.h"
#include "platform/system/Files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunTool hands it to posix_spawnp so that tools
// inherit the environment of the test process.
extern char** environ;

namespace vel {
namespace {

namespace fs = std::filesystem;

// Deletes whatever an earlier run left before creating the folder, because tests count its files
// and check that some are absent. Another call with the same name empties it again, so keep the
// returned path while its files are needed.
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

// Compresses in a single call: the output is sized for the worst case, so Z_FINISH can complete
// without a loop, and is then cut to the bytes produced.
std::string Deflate(std::string_view data) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
    // which is the form a ZIP entry holds.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the settings given to deflateInit2, so it has to come after it.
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
    // Written as given, with no cleaning, so a test can store parent steps, drive letters or
    // backslashes. Tests fill this struct by position, so the order of the fields must not change.
    std::string Name;
    // The unpacked contents. The CRC is computed from this field even when Packed supplies the
    // stored bytes.
    std::string Data;
    bool Deflated = true;
    bool Descriptor = false;   // sizes and CRC after the data, zero in the local header
    int64_t DeclaredSize = -1; // overrides the unpacked size in the headers
    // Inverts some bits of the middle packed byte while the CRC stays that of the intact data. It
    // needs at least one packed byte.
    bool CorruptData = false;
    // The method in the headers still follows Deflated, so with Deflated set this should begin
    // with a raw deflate stream, as Deflate returns.
    std::string Packed; // when not empty, the entry's data as it is
};

// Appends the value with its lowest byte first, as ZIP stores numbers: 0x04034B50 in 4 bytes
// becomes 50 4B 03 04, the letters PK followed by 3 and 4. Higher bytes that do not fit are
// dropped. Past the eighth byte it writes zeros, since shifting a 64-bit value by 64 or more is
// undefined; the 12-byte filler relies on that.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? value >> (8 * i) : 0);
}

// Grows two strings side by side: local headers with their data go to the archive, central records
// to the directory, which is appended once all offsets are known. The end record closes it.
// Nothing is range-checked, so 70000 entries are written with the 16-bit count 70000 - 65536 =
// 4464, which one test uses on purpose.
std::string BuildArchive(const std::vector<RawEntry>& entries, std::string_view comment = {}) {
    std::string archive;
    std::string directory;
    for (const RawEntry& e : entries) {
        // Packed wins over compressing Data, which also spares a test from compressing the same
        // large contents again for several entries.
        std::string packed = !e.Packed.empty() ? e.Packed : e.Deflated ? Deflate(e.Data) : e.Data;
        if (e.CorruptData) packed[packed.size() / 2] ^= 0x5A;
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
        // An overridden size goes into the local header, the descriptor and the central record
        // alike, so the headers agree with one another and disagree with the data alone.
        const uint64_t size =
            e.DeclaredSize >= 0 ? static_cast<uint64_t>(e.DeclaredSize) : e.Data.size();
        // Bit 3 of the flags announces that the CRC and sizes follow the data.
        const uint16_t flags = e.Descriptor ? 8 : 0;
        const uint16_t method = e.Deflated ? 8 : 0;
        // Taken before the local header is appended, because the central record has to point at
        // the start of that header.
        const size_t offset = archive.size();
        Put(archive, 0x04034B50, 4);
        Put(archive, 20, 2);
        Put(archive, flags, 2);
        Put(archive, method, 2);
        Put(archive, 0, 4);
        // With a descriptor the local header holds zeros for the CRC and both sizes; the central
        // record further down still gets the real values.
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
        // Covers the extra and comment lengths, the disk number and the attributes in one go. The
        // record has 30 bytes so far, so the local header offset that follows lands at byte 42,
        // where a later test overwrites it.
        Put(directory, 0, 12);
        Put(directory, offset, 4);
        directory += e.Name;
    }
    const size_t directoryOffset = archive.size();
    archive += directory;
    Put(archive, 0x06054B50, 4);
    // Both disk numbers are zero, for an archive in one piece.
    Put(archive, 0, 4);
    // The count is stored twice, for this disk and for the whole archive. The two copies sit at
    // bytes 8 and 10 of the end record, and code that patches one must patch the other.
    Put(archive, entries.size(), 2);
    Put(archive, entries.size(), 2);
    Put(archive, directory.size(), 4);
    Put(archive, directoryOffset, 4);
    Put(archive, comment.size(), 2);
    archive += comment;
    return archive;
}

// The archive with the first central record repeated until there are `records`, all
// pointing at the same local header, as crafted archives do.
std::string WithRepeatedRecord(std::string archive, int records) {
    // The end record is 22 bytes long when the archive has no comment, so this helper needs an
    // archive built without one.
    const size_t end = archive.size() - 22;
    const auto* e = reinterpret_cast<const uint8_t*>(archive.data()) + end;
    // The directory's offset, lowest byte first. The top byte is widened before the shift because
    // a shift by 24 could overflow an int.
    const size_t directory = e[16] | e[17] << 8 | e[18] << 16 | static_cast<size_t>(e[19]) << 24;
    const auto* r = reinterpret_cast<const uint8_t*>(archive.data()) + directory;
    // A record is 46 fixed bytes plus the name. Extra field and comment are left out of the sum
    // because BuildArchive writes none. For word/document.xml, 17 characters, that makes 63 bytes.
    const std::string record = archive.substr(directory, 46 + (r[28] | r[29] << 8));
    // Saved before the resize below cuts the end record off, as the copies have to be inserted in
    // front of it.
    std::string tail = archive.substr(end);
    archive.resize(end);
    // Starts at 1 because the archive already holds one record.
    for (int i = 1; i < records; ++i)
        archive += record;
    // Both copies of the count get the low byte here and the high byte below: 300 is 0x012C, so
    // 0x2C and then 0x01. The directory still starts where it did, so its offset needs no change.
    tail[8] = tail[10] = static_cast<char>(records & 0xFF);
    tail[9] = tail[11] = static_cast<char>(records >> 8);
    // Measured after the copies are in, so that the end record states the enlarged directory: 300
    // records of 63 bytes make 18900.
    const size_t size = archive.size() - directory;
    for (int i = 0; i < 4; ++i)
        tail[12 + i] = static_cast<char>(size >> (8 * i));
    return archive + tail;
}

// Peak resident memory since the last reset, in bytes; -1 where the system does not keep
// it (or lets nobody reset it).
bool ResetPeakMemory() {
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr) return false;
    // Writing 5 to clear_refs tells Linux to reset the peak resident size to the current one.
    const bool ok = std::fputs("5", file) >= 0;
    // The text may stay in the stdio buffer until fclose, so a refusal by the kernel can first
    // show there. Calling fclose ahead of the check of ok also closes the file when fputs failed.
    return std::fclose(file) == 0 && ok;
}
// A memory figure of this process from /proc/self/status ("VmHWM", "VmRSS"), in bytes.
int64_t MemoryFigure(const char* key) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return -1;
    // The blank in the pattern matches any run of tabs and spaces, so the padding in front of the
    // number does not matter.
    const std::string pattern = std::string(key) + ": %lld kB";
    char line[256];
    int64_t bytes = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        long long kilobytes = 0;
        // Lines with another key do not match and leave the result alone, so it stays -1 if the
        // key is absent. A figure of 5120 kB becomes 5242880.
        if (std::sscanf(line, pattern.c_str(), &kilobytes) == 1) bytes = kilobytes * 1024;
    }
    std::fclose(file);
    return bytes;
}
// The high-water mark since ResetPeakMemory last succeeded. Subtracting a CurrentMemory figure
// taken just after the reset tells how far later work pushed it up.
int64_t PeakMemory() {
    return MemoryFigure("VmHWM");
}
int64_t CurrentMemory() {
    return MemoryFigure("VmRSS");
}

// Central-directory order of an archive's entry names.
std::vector<std::string> DirectoryOrder(const std::string& archive) {
    std::vector<std::string> names;
    // Finds records by their signature instead of parsing the end record, so entry data must not
    // contain the same four bytes. Each step skips the 46 fixed bytes of the record just read.
    for (size_t at = archive.find(std::string("PK\x01\x02", 4)); at != std::string::npos;
         at = archive.find(std::string("PK\x01\x02", 4), at + 46)) {
        const auto* r = reinterpret_cast<const uint8_t*>(archive.data()) + at;
        names.push_back(archive.substr(at + 46, r[28] | r[29] << 8));
    }
    return names;
}

// Keeps the reader's index order, so comparing the result checks the order of the listing as well
// as the names.
std::vector<std::string> Paths(const TUnpackedZip& zip) {
    std::vector<std::string> paths;
    for (int32_t i = 0; i < zip.Count(); ++i)
        paths.push_back(zip.Path(i));
    return paths;
}

// Closes its descriptor before returning, while tests read entries afterwards, so TUnpackedZip
// must not depend on the caller keeping the descriptor open. If the file cannot be opened, -1 is
// passed on and nothing is closed.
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
    // These pointers lead into the strings of arguments, which is taken by value and must stay
    // unchanged until the tool has been started.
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
        // File actions run in the order they are added, so a relative output path is resolved
        // before the change of folder below.
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Errors go to the pipe even when standard output goes to a file; in that case they are all
    // that is collected.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to be closed, or the read loop below would wait for
    // an end of file that does not come.
    close(pipeFds[1]);
    std::string collected;
    char buffer[4096];
    ssize_t n = 0;
    // Reads to the end before waiting for the tool: one that fills the pipe would block, and
    // waiting first would then hang both sides.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        collected.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Checked after the descriptors are closed, so a failed start leaves none open. The loop above
    // ends at once in that case, as no process holds the write end.
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = collected;
    // A tool ended by a signal also gives -1, the same value as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Covers a compressed, a stored, an empty and a non-ASCII entry in one archive written by TZipFile
// and read through OpenArchive.
TEST(ZipTest, WrittenArchivesReadBack) {
    const fs::path folder = OutputFolder("roundtrip");
    std::string big;
    // The line numbers repeat after 977 lines, so the text compresses far below the quarter of its
    // size demanded further down.
    for (int i = 0; i < 100000; ++i)
        big += "line " + std::to_string(i % 977) + "\n";
    WriteFile(folder / "src" / "big.txt", big);
    // The length is given because the contents start with a zero byte, which would end a plain C
    // string.
    WriteFile(folder / "src" / "small.bin", std::string("\0\x01\xFF", 3));
    WriteFile(folder / "src" / "empty.txt", "");

    TZipFile zip;
    ASSERT_TRUE(zip.Open((folder / "out.zip").string()));
    EXPECT_TRUE(zip.AddFile((folder / "src" / "big.txt").string(), "word/document.xml"));
    // The switch applies to entries added while it is set, so it is turned on for this file and
    // off again for the next.
    zip.StoreOnly = 1;
    EXPECT_TRUE(zip.AddFile((folder / "src" / "small.bin").string(), "media/Image.bin"));
    zip.StoreOnly = 0;
    EXPECT_TRUE(zip.AddFile((folder / "src" / "empty.txt").string(), "empty.txt"));
    EXPECT_TRUE(zip.AddFile((folder / "src" / "small.bin").string(), "caf\xC3\xA9.bin"));
    EXPECT_TRUE(zip.Close());
    // The writer counts the empty entry too, so it reports 4 while the reader lists 3.
    EXPECT_EQ(zip.EntryCount, 4);

    // The empty entry is not listed; paths carry the prefix and sort ignoring case.
    TUnpackedZip unpacked = OpenArchive(folder / "out.zip", "/tmp/T/");
    EXPECT_EQ(Paths(unpacked),
              (std::vector<std::string>{"/tmp/T/caf\xC3\xA9.bin", "/tmp/T/media/Image.bin",
                                        "/tmp/T/word/document.xml"}));
    // The lookup ignores case in the prefix as well as in the entry's own path.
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

// Names that differ in case alone count as the same, so X.TXT becomes the second x.txt yet keeps
// its capitals. The counter goes before the extension, and the dot in dir.v belongs to a folder,
// so the counter for readme goes at the end.
TEST(ZipTest, DuplicateNamesGetCounters) {
    const fs::path folder = OutputFolder("duplicates");
    WriteFile(folder / "a.txt", "a");
    TZipFile zip;
    ASSERT_TRUE(zip.Open((folder / "out.zip").string()));
    for (const char* name : {"x.txt", "X.TXT", "x.txt", "dir.v/readme", "dir.v/readme"})
        EXPECT_TRUE(zip.AddFile((folder / "a.txt").string(), name));
    ASSERT_TRUE(zip.Close());
    // X (2).TXT sorts before x.txt because a space comes before a dot.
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
    // The folder is given with a trailing slash here and without one in other tests; entry names
    // come out relative to it either way.
    const bool packed = ZipFolder((folder / "book").string() + "/", archive);
    // Cleared before the assertion, which returns from the test on failure and would leave the
    // value set for the tests that follow.
    ZipMimeType.clear();
    ASSERT_TRUE(packed);

    const std::string bytes = ReadWholeFile(archive);
    // The first entry fills 58 bytes: 30 of fixed header, 8 for the name and 20 for the contents.
    // More has to follow, and the fixed positions read below lie within that length.
    ASSERT_GT(bytes.size(), 58u);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(bytes.substr(6, 4), std::string(4, '\0'));          // flags 0, method 0: stored
    EXPECT_EQ(bytes.substr(26, 4), std::string("\x08\0\0\0", 4)); // no extra field
    EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");
    // The reader sorts its listing, so mimetype appears in the middle here although its bytes come
    // first in the archive.
    EXPECT_EQ(
        Paths(TUnpackedZip(bytes, "")),
        (std::vector<std::string>{"META-INF/container.xml", "mimetype", "OEBPS/content.opf"}));
}

// One failed AddFile is enough to make Close fail, and the file already at the target must
// survive. ZipFolder is held to the same rule: it fails for a missing folder, fills in the error
// and creates no archive.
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
    // A single file in the folder means that the failed attempt left no temporary file beside the
    // old archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    std::string error;
    EXPECT_FALSE(
        ZipFolder((folder / "no-such-folder/").string(), (folder / "b.zip").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(folder / "b.zip"));
}

// A large archive is written to its file in slices, each followed by a progress report, so a
// step that packs a book answers Esc while it writes; stopped, it leaves the old file alone.
TEST(ZipTest, ALargeArchiveReportsWhileItIsWrittenAndStopsLeavingTheOldFile) {
    const fs::path folder = OutputFolder("stopped");
    const std::string archive = (folder / "book.zip").string();
    WriteFile(archive, "old archive");
    TZipFile zip;
    ASSERT_TRUE(zip.Open(archive));
    // Stored, the 12 MiB stay 12 MiB in the archive. Compressed, this run of one letter would
    // shrink to a few KiB and leave little to write.
    zip.StoreOnly = 1;
    ASSERT_TRUE(zip.AddBytes(std::string(12 << 20, 'b'), "big.bin"));
    int64_t of = -1;
    // Installed after the entry was added, so the stop falls within Close. Returning false asks
    // for the stop; the maximum is kept to show that it covers the whole archive, which is a
    // little more than the data because of the headers.
    TStepProgressScope stop([&](int64_t, int64_t maximum) {
        of = maximum;
        return false;
    });
    EXPECT_THROW(zip.Close(), TStepStopped);
    EXPECT_GT(of, int64_t{12} << 20);
    EXPECT_EQ(ReadWholeFile(archive), "old archive");
    // Checked while zip still exists, so the temporary file has to be gone without waiting for its
    // destructor.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(ZipTest, CommentsAndDataDescriptorsAreRead) {
    const std::string text(5000, 'q');
    // The comment contains an end record signature that lies nearer the end of the file than the
    // real one, so a backward search must reject it. Both entries have zero sizes in their local
    // headers, which means the reader has to get them elsewhere, for compressed and for stored
    // data.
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
    // Backslashes are reported as slashes. The folder entry appears neither here nor in the
    // listing: it is skipped without counting as refused.
    EXPECT_EQ(zip.Refused,
              (std::vector<std::string>{"../evil.txt", "/etc/passwd", "C:/Windows/x.txt",
                                        "word/../../up.txt", "bomb.xml", "huge.xml", "liar.bin"}));
    // Later entries are refused for their sizes, yet the status is that of the names refused
    // before them.
    EXPECT_EQ(zip.Listing().Status, TZipStatus::UnsafeName);
}

// For each kind of damage the listing must stop with a fitting status and, where it is compared,
// the file offset of the trouble.
TEST(ZipTest, DamagedArchivesListLessAndNeverReadOutside) {
    const std::string good = BuildArchive({{"a.txt", std::string(3000, 'a')}, {"b.txt", "bb"}});
    struct Case {
        const char* What;
        std::string Bytes;
        int32_t Listed;
        TZipStatus Status;
        int64_t Offset;
    } cases[] = {
        {"empty", "", 0, TZipStatus::NotAnArchive, 0},
        {"no local header first", "junk" + good, 0, TZipStatus::NotAnArchive, 0},
        {"truncated", good.substr(0, good.size() - 10), 0, TZipStatus::NoEndRecord,
         static_cast<int64_t>(good.size() - 10)},
        {"cut in the data", good.substr(0, 40) + good.substr(good.size() - 120), 0,
         TZipStatus::DamagedDirectory, 0},
        {"intact", good, 2, TZipStatus::Ok, 0},
    };
    for (const Case& c : cases) {
        TUnpackedZip zip(c.Bytes, "");
        EXPECT_EQ(zip.Count(), c.Listed) << c.What;
        EXPECT_EQ(zip.Listing().Status, c.Status) << c.What;
        if (c.Status != TZipStatus::DamagedDirectory) {
            EXPECT_EQ(zip.Listing().Offset, c.Offset) << c.What;
        }
    }

    // Entries whose offsets point past the end: the listing stops there.
    std::string wild = good;
    // Searching from the back finds the last record, that of b.txt, so the record of a.txt before
    // it stays valid and is still listed.
    const size_t directory = wild.rfind(std::string("PK\x01\x02", 4));
    // Bytes 42 to 45 hold the local header offset. With 0x7F on top it is about 2 GiB, far past
    // the end of the data but still positive as a signed 32-bit number.
    wild[directory + 42] = '\xFF';
    wild[directory + 45] = '\x7F';
    TUnpackedZip cut(wild, "");
    EXPECT_EQ(cut.Count(), 1);
    EXPECT_EQ(cut.Listing().Status, TZipStatus::DamagedDirectory);
    EXPECT_EQ(cut.Listing().Offset, static_cast<int64_t>(directory));
    // Tries lengths 0, 7, 14 and so on. There is nothing to compare: each shortened archive must
    // merely be opened without a crash or an exception.
    for (int64_t cut = 0; cut < static_cast<int64_t>(good.size()); cut += 7)
        TUnpackedZip(good.substr(0, static_cast<size_t>(cut)), "");

    TUnpackedZip corrupt(BuildArchive({{"bad.txt", std::string(3000, 'z'), true, false, -1, true}}),
                         "");
    ASSERT_EQ(corrupt.Count(), 1);
    EXPECT_THROW(corrupt.ReadEntry(0), EZipError);
    // Filled beforehand to show that a failed read empties the caller's string instead of leaving
    // old contents in it.
    std::string bytes = "old";
    const TZipResult result = corrupt.ReadEntry(0, bytes);
    // A changed byte may make the deflate stream invalid or may still decode to wrong contents, so
    // either status is accepted.
    EXPECT_TRUE(result.Status == TZipStatus::DamagedData || result.Status == TZipStatus::BadCrc);
    EXPECT_GE(result.Offset, corrupt.Entry(0).Data);
    EXPECT_LE(result.Offset, corrupt.Entry(0).Data + corrupt.Entry(0).PackedSize);
    EXPECT_EQ(bytes, "");
    EXPECT_THROW(corrupt.ExtractEntry("bad.txt", (OutputFolder("corrupt") / "x").string()),
                 EZipError);
    EXPECT_FALSE(fs::exists(OutputFolder("corrupt") / "x"));
}

// An unknown path gives false rather than an exception. Extraction to the listed path is
// remembered by the object, not looked up on disk, while a copy to another target is still written
// afterwards.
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
    // RunTool gives a negative value when the program cannot be started, and the test is then
    // skipped instead of failing.
    if (RunTool({"unzip", "-v"}, &output) < 0) GTEST_SKIP() << "unzip is not installed";
    const fs::path folder = OutputFolder("unzip");
    std::string text;
    // The numbers run through 10007 different values before they repeat, so the text is varied but
    // the same on each run, and the product stays within an int.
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
    // Looks for warnings in the text as well, so that an archive unzip merely tolerates does not
    // pass.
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
    // Run from the src folder so that the stored names begin with doc/. With -r, zip also adds an
    // entry for the folder itself, which the reader leaves out of the listing checked below.
    EXPECT_EQ(RunTool({"zip", "-q", "-r", "-X", archive, "doc"}, &output, {}, source), 0) << output;
    // Written to a pipe, zip cannot seek back: sizes follow the data in descriptors.
    const std::string streamed = (folder / "streamed.zip").string();
    // The archive goes to the file named by streamed, so there is no output to collect.
    EXPECT_EQ(RunTool({"zip", "-q", "-", "doc/part.xml"}, nullptr, streamed, source), 0);

    TUnpackedZip zip = OpenArchive(archive, "p/");
    EXPECT_EQ(Paths(zip), (std::vector<std::string>{"p/doc/part.xml", "p/doc/pic.png"}));
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("p/doc/part.xml")), text);
    TUnpackedZip piped = OpenArchive(streamed);
    ASSERT_EQ(piped.Count(), 1);
    EXPECT_EQ(piped.ReadEntry(0), text);
}

TEST(ZipTest, FolderArchiveSortsPathsIgnoringCase) {
    const fs::path folder = OutputFolder("order");
    for (const char* name : {"b.xml", "A.xml", "C.xml", "a/z.xml", "B/y.xml"})
        WriteFile(folder / "src" / name, name);
    const std::string archive = (folder / "out.zip").string();
    ASSERT_TRUE(ZipFolder((folder / "src").string(), archive));
    // Reads the order from the archive's bytes, because the reader sorts its own listing and would
    // hide the order ZipFolder wrote. A.xml comes before a/z.xml because a dot sorts before a
    // slash.
    EXPECT_EQ(DirectoryOrder(ReadWholeFile(archive)),
              (std::vector<std::string>{"A.xml", "a/z.xml", "b.xml", "B/y.xml", "C.xml"}));
}

TEST(ZipTest, SavingKeepsThePermissionsOfTheArchiveItReplaces) {
    const fs::path folder = OutputFolder("permissions");
    WriteFile(folder / "src" / "a.txt", "a");
    const std::string archive = (folder / "private.zip").string();
    WriteFile(archive, "old");
    // Narrowed to the owner after the file is written, so that a replacement created with default
    // permissions would be noticed.
    fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(ZipFolder((folder / "src").string(), archive));
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TUnpackedZip(ReadWholeFile(archive), "").Count(), 1);
}

// Bounds how far memory rises above its level before the call, for a lying entry and for a large
// honest one. Where the peak cannot be reset or read, the contents are still checked and the
// memory limits are skipped.
TEST(ZipTest, EntriesCostMemoryByWhatTheyHold) {
    // An entry that claims nearly 16 MiB (which its packed size could give) but whose data
    // gives 1 KiB and then ends.
    const std::string start = Deflate(std::string(1024, 'x'));
    const std::string image = BuildArchive(
        {{"liar.xml", "", true, false, (16 << 20) - 4096, false, start + std::string(16384, 'U')}});
    TUnpackedZip zip(image, "");
    ASSERT_EQ(zip.Count(), 1);
    // Reset after the archive is built and opened, so that the memory those steps took does not
    // count against the read.
    bool measured = ResetPeakMemory() && PeakMemory() > 0;
    int64_t before = CurrentMemory();
    std::string bytes;
    const TZipResult result = zip.ReadEntry(0, bytes);
    EXPECT_EQ(result.Status, TZipStatus::DamagedData);
    // The trouble is placed where the deflate stream ended, not at the end of the packed bytes.
    EXPECT_EQ(result.Offset, zip.Entry(0).Data + static_cast<int64_t>(start.size()));
    if (measured) {
        EXPECT_LT(PeakMemory() - before, int64_t{6} << 20);
    }

    // A large entry goes to its file a piece at a time.
    const std::string big(12 << 20, '\0');
    TUnpackedZip archive(BuildArchive({{"big.bin", big}}), "");
    ASSERT_EQ(archive.Count(), 1);
    const std::string target = (OutputFolder("memory") / "big.bin").string();
    measured = ResetPeakMemory() && PeakMemory() > 0;
    before = CurrentMemory();
    EXPECT_TRUE(archive.ExtractEntry("big.bin", target));
    if (measured) {
        EXPECT_LT(PeakMemory() - before, int64_t{6} << 20);
    }
    EXPECT_EQ(fs::file_size(target), big.size());
    // Reads the whole 12 MiB into memory, so it has to come after the peak was checked.
    EXPECT_EQ(ReadWholeFile(target), big);
}

TEST(ZipTest, ReadersWeighEntriesPieceByPiece) {
    // A reader that has seen enough stops the unpacking: the rest is never inflated
    const std::string data(3 << 20, 'x');
    TUnpackedZip zip(BuildArchive({{"deflated.xml", data}, {"stored.xml", "<a/>", false}}), "");
    ASSERT_EQ(zip.Count(), 2);
    for (bool stop : {false, true}) {
        std::vector<size_t> pieces;
        std::string bytes;
        // The callback gets the total unpacked so far, in steps of 1 MiB. For 3 MiB it is called
        // three times, the last time with the full size; when it returns false it is called once,
        // with 1048576.
        const TZipResult result = zip.ReadEntry(0, bytes, [&](size_t produced) {
            pieces.push_back(produced);
            return !stop;
        });
        EXPECT_EQ(result.Status, stop ? TZipStatus::Stopped : TZipStatus::Ok);
        EXPECT_EQ(bytes, stop ? std::string() : data);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.size(), stop ? 1u : 3u);
        EXPECT_EQ(pieces.back(), stop ? size_t{1} << 20 : data.size());
    }
    std::string bytes;
    // A stored entry passes through the callback too, here with its 4 bytes, and a stop on the
    // last piece still discards the contents.
    EXPECT_EQ(zip.ReadEntry(1, bytes, [](size_t produced) { return produced != 4; }).Status,
              TZipStatus::Stopped);
    EXPECT_TRUE(bytes.empty());
}

TEST(ZipTest, EntriesSharingDataAreRefused) {
    // 300 records of one entry: read once, not 300 times.
    const std::string archive =
        WithRepeatedRecord(BuildArchive({{"word/document.xml", std::string(50000, 'd')}}), 300);
    // The first record is kept and the other 299 are refused because they lead to the same data.
    TUnpackedZip zip(archive, "");
    EXPECT_EQ(Paths(zip), (std::vector<std::string>{"word/document.xml"}));
    EXPECT_EQ(zip.Refused.size(), 299u);
    EXPECT_EQ(zip.Listing().Status, TZipStatus::SharedData);

    // Entries within every limit alone, but together unpacking to far more than a small
    // archive may: the ones past the limit are refused.
    const std::string zeros(10 << 20, '\0');
    const std::string packed = Deflate(zeros);
    std::vector<RawEntry> entries;
    // All three reuse one compressed copy. Data is still given, since BuildArchive takes the size
    // and the CRC from it.
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        entries.push_back({name, zeros, true, false, -1, false, packed});
    TUnpackedZip bomb(BuildArchive(entries), "");
    // The first 10 MiB are accepted; with the second entry the total would be 20 MiB from a few
    // tens of KiB, which is past the limit.
    EXPECT_EQ(Paths(bomb), (std::vector<std::string>{"a.bin"}));
    EXPECT_EQ(bomb.Refused, (std::vector<std::string>{"b.bin", "c.bin"}));
    EXPECT_EQ(bomb.Listing().Status, TZipStatus::BadSize);

    // The same path twice: the second is refused.
    TUnpackedZip twice(BuildArchive({{"a.xml", "1"}, {"A.XML", "2"}}), "");
    // Paths are compared ignoring case, and the entry that comes first wins, so its contents are
    // read back.
    EXPECT_EQ(twice.Count(), 1);
    EXPECT_EQ(twice.ReadEntry(0), "1");
    EXPECT_EQ(twice.Listing().Status, TZipStatus::DuplicateName);
}

TEST(ZipTest, ArchivesOfMoreThan65535EntriesListWhole) {
    // More than the 65535 a 16-bit count can hold.
    constexpr int Count = 70000;
    const fs::path folder = OutputFolder("zip64");
    const std::string archive = (folder / "many.zip").string();
    TZipFile writer;
    writer.StoreOnly = 1;
    ASSERT_TRUE(writer.Open(archive));
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(writer.AddBytes(std::to_string(i), "e" + std::to_string(i)));
    ASSERT_TRUE(writer.Close());
    TUnpackedZip ours = OpenArchive(archive);
    EXPECT_EQ(ours.Count(), Count);
    EXPECT_TRUE(ours.Listing().Ok()) << ZipStatusText(ours.Listing().Status);
    EXPECT_EQ(ours.ReadEntry(ours.IndexOf("e69999")), "69999");
    std::string output;
    // Only this cross-check depends on unzip being installed; the rest of the test runs without
    // it.
    if (RunTool({"unzip", "-l", archive}, &output) >= 0) {
        EXPECT_NE(output.find("70000 files"), std::string::npos)
            << output.substr(output.size() > 300 ? output.size() - 300 : 0);
    }

    // Written without ZIP64, the 16-bit count wraps: the records still list whole.
    std::vector<RawEntry> entries;
    for (int i = 0; i < Count; ++i)
        entries.push_back({"e" + std::to_string(i), "x", false});
    // The end record says 70000 - 65536 = 4464 entries, which the reader accepts because the
    // records it finds agree with the wrapped count.
    std::string wrapped = BuildArchive(entries);
    TUnpackedZip all(wrapped, "");
    EXPECT_EQ(all.Count(), Count);
    EXPECT_TRUE(all.Listing().Ok());
    // A count that is neither right nor wrapped is said, and nothing is left out.
    wrapped[wrapped.size() - 12] = wrapped[wrapped.size() - 14] = '\xFF';
    wrapped[wrapped.size() - 11] = wrapped[wrapped.size() - 13] = '\xFF';
    TUnpackedZip capped(wrapped, "");
    EXPECT_EQ(capped.Count(), Count);
    EXPECT_EQ(capped.Listing().Status, TZipStatus::CountMismatch);
}

TEST(ZipTest, Zip64ArchivesMadeByZipReadBack) {
    std::string output;
    if (RunTool({"zip", "-v"}, &output) < 0) GTEST_SKIP() << "zip is not installed";
    const fs::path folder = OutputFolder("infozip64");
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + std::to_string(i) + "\n";
    WriteFile(folder / "src" / "part.xml", text);
    WriteFile(folder / "src" / "small.txt", "small");
    const std::string archive = (folder / "forced.zip").string();
    // The -fz option makes zip write ZIP64 fields even though these files are tiny, so that path
    // is covered without gigabytes of data.
    EXPECT_EQ(RunTool({"zip", "-q", "-fz", "-X", archive, "part.xml", "small.txt"}, &output, {},
                      (folder / "src").string()),
              0)
        << output;
    TUnpackedZip zip = OpenArchive(archive);
    EXPECT_TRUE(zip.Listing().Ok()) << ZipStatusText(zip.Listing().Status);
    EXPECT_EQ(Paths(zip), (std::vector<std::string>{"part.xml", "small.txt"}));
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("part.xml")), text);
    EXPECT_EQ(zip.ReadEntry(zip.IndexOf("small.txt")), "small");
}

TEST(ZipTest, Crc32MatchesTheCheckValue) {
    EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
    // Feeding the result of one call into the next must equal a single call over the joined data.
    EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
    // Long buffers are folded in blocks of 64 and 16 bytes: every length and alignment
    // around those blocks gives zlib's value.
    std::string data(70000, '\0');
    // A fixed starting value gives the same varied bytes on each run, so a failure can be
    // repeated. The higher bits are used because the low ones of such a generator repeat quickly.
    uint32_t state = 1;
    for (char& c : data) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    for (size_t offset : {0, 1, 7, 15}) {
        for (size_t length = 0; length < 300; ++length) {
            const auto* bytes = reinterpret_cast<const Bytef*>(data.data() + offset);
            // Starts from a nonzero CRC to check that the incoming value is carried into the
            // calculation. Lengths up to 299 cover four blocks of 64 with many different
            // remainders.
            ASSERT_EQ(UpdateCrc32(12345, bytes, length),
                      crc32(12345, bytes, static_cast<uInt>(length)))
                << offset << " " << length;
        }
    }
    EXPECT_EQ(
        UpdateCrc32(0, data.data(), data.size()),
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

} // namespace
} // namespace vel
