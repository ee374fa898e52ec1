#include "platform/system/Drives.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Heap.h"
#include "platform/system/Trash.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vel {
namespace {

namespace fs = std::filesystem;

struct TScratch {
    TScratch() {
        std::string pattern = (fs::temp_directory_path() / "velsysXXXXXX").string();
        Root = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TScratch() {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(Root + rel).parent_path());
        WriteFileAtomic(Root + rel, text);
    }
    std::string Root;
};

// A made-up sysfs: sda a fixed SATA disk, sdb a fixed disk on USB, sdc a card reader that
// reports removable media, and a mount table naming them, a network share and a RAM disk.
TDriveProbe MakeMachine(TScratch& s) {
    const char* disks[][3] = {{"pci0/ata1/host0/block/sda", "sda1", "0"},
                              {"pci0/usb2/2-1/host6/block/sdb", "sdb1", "0"},
                              {"pci0/mmc0/block/sdc", "sdc1", "1"}};
    fs::create_directories(s.Root + "sys/class/block");
    for (auto& d : disks) {
        std::string disk = s.Root + "sys/devices/" + d[0];
        s.Write("sys/devices/" + std::string(d[0]) + "/removable", std::string(d[2]) + "\n");
        s.Write("sys/devices/" + std::string(d[0]) + "/" + d[1] + "/partition", "1\n");
        fs::create_directory_symlink(disk + "/" + d[1], s.Root + "sys/class/block/" + d[1]);
    }
    s.Write("mounts", "/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/sdb1 /media/u/My\\040Stick vfat rw 0 0\n"
                      "/dev/sdc1 /media/u/CARD exfat rw 0 0\n"
                      "server:/home /net nfs4 rw 0 0\n"
                      "tmpfs /run tmpfs rw 0 0\n");
    TDriveProbe probe;
    probe.MountsFile = s.Root + "mounts";
    probe.SysRoot = s.Root + "sys";
    return probe;
}

TEST(Drives, TypesComeFromTheMountTableAndSysfs) {
    TScratch s;
    TDriveProbe probe = MakeMachine(s);
    const std::pair<std::string, TDriveType> cases[] = {
        {"/home/user/a.rtf", TDriveType::Fixed},
        {"/media/u/My Stick/Velmoran/velmoran", TDriveType::Removable}, // USB hard disk
        {"/media/u/CARD/x", TDriveType::Removable},
        {"/media/u/My Sticky/x", TDriveType::Fixed}, // only a prefix of the mount point
        {"/net/docs/a.rtf", TDriveType::Remote},
        {"/run/user/1000/x", TDriveType::RamDisk},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(DriveTypeOfMount(MountOfPath(path, probe), probe), type) << path;
    EXPECT_EQ(MountOfPath("/media/u/My Stick/a", probe).MountPoint, "/media/u/My Stick");
    EXPECT_FALSE(IsRemovableBlockDevice("../../etc", probe));
}

TEST(Files, WholeFileReadsStopAtTheirLimit) {
    TScratch s;
    s.Write("ten", "0123456789");
    EXPECT_EQ(ReadWholeFile(s.Root + "ten", 10), "0123456789");
    try {
        ReadWholeFile(s.Root + "ten", 9);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EFBIG);
    }
    EXPECT_EQ(ReadFileOrEmpty(s.Root + "missing"), "");
}

// The atomic replace follows a link to a file (the link stays a link) and refuses a file
// that may not be written and a loop of links before it makes anything.
TEST(Files, AtomicReplaceFollowsLinksButRefusesLoopsAndReadOnlyFiles) {
    TScratch s;
    s.Write("real/target", "old");
    fs::create_symlink("real/target", s.Root + "link");
    WriteFileAtomic(s.Root + "link", "new");
    EXPECT_TRUE(fs::is_symlink(s.Root + "link"));
    EXPECT_EQ(ReadWholeFile(s.Root + "real/target"), "new");

    s.Write("locked", "kept");
    chmod((s.Root + "locked").c_str(), 0444);
    fs::create_symlink("loop2", s.Root + "loop1");
    fs::create_symlink("loop1", s.Root + "loop2");
    const std::pair<const char*, int> refused[] = {{"locked", EACCES}, {"loop1", ELOOP}};
    for (const auto& [name, error] : refused) {
        try {
            WriteFileAtomic(s.Root + name, "replaced");
            ADD_FAILURE() << name << " was replaced";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), error) << name;
        }
    }
    EXPECT_EQ(ReadWholeFile(s.Root + "locked"), "kept");
    EXPECT_EQ(fs::read_symlink(s.Root + "loop1"), "loop2");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s.Root))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "locked", "loop1", "loop2", "real"}));
    chmod((s.Root + "locked").c_str(), 0644);
}

// The caller of a commit is called while the flush to disk runs (a long step reports its
// progress meanwhile); a caller that stops there leaves the old file and no temporary one.
TEST(Files, AtomicReplaceCallsBackWhileFlushingAndAStopThereKeepsTheOldFile) {
    TScratch s;
    s.Write("dir/doc.rtf", "old");
    const std::string target = s.Root + "dir/doc.rtf";
    {
        TAtomicFile file(target);
        file.Write("new", 3);
        EXPECT_THROW(file.Commit([] { throw std::runtime_error("stopped"); }),
                     std::runtime_error);
    }
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(s.Root + "dir"), fs::directory_iterator()), 1);

    int calls = 0;
    TAtomicFile file(target);
    file.Write("new", 3);
    file.Commit([&calls] { ++calls; });
    EXPECT_GE(calls, 1);
    EXPECT_EQ(ReadWholeFile(target), "new");
}

// A file whose name is as long as a name may be is replaced too: its temporary file takes a
// short name in the same folder.
TEST(Files, AtomicReplaceOfTheLongestNameUsesAShortTemporaryName) {
    TScratch s;
    const std::string longest(255, 'n');
    s.Write(longest, "old");
    WriteFileAtomic(s.Root + longest, "new");
    EXPECT_EQ(ReadWholeFile(s.Root + longest), "new");
    std::string temporary;
    close(CreateTempFileBeside(s.Root + longest, temporary));
    EXPECT_EQ(temporary.rfind(s.Root + ".~tmp", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), s.Root.size() + 11);
    close(CreateTempFileBeside(s.Root + "short", temporary));
    EXPECT_EQ(temporary.rfind(s.Root + "short.~tmp", 0), 0u) << temporary;
}

TEST(Trash, ItemsGoToTheUserTrashWithTheirRecord) {
    TScratch s;
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (s.Root + "data").c_str(), 1);
    s.Write("docs/a b.rtf", "one");
    s.Write("docs2/a b.rtf", "two");
    ASSERT_TRUE(MoveToTrash(s.Root + "docs/a b.rtf"));
    ASSERT_TRUE(MoveToTrash(s.Root + "docs2/a b.rtf"));
    EXPECT_FALSE(MoveToTrash(s.Root + "docs/none"));
    std::string trash = s.Root + "data/Trash/";
    EXPECT_EQ(ReadWholeFile(trash + "files/a b.rtf"), "one");
    EXPECT_EQ(ReadWholeFile(trash + "files/a b.rtf.2"), "two");
    std::string info = ReadWholeFile(trash + "info/a b.rtf.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
    EXPECT_NE(info.find("/docs/a%20b.rtf\nDeletionDate="), std::string::npos);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(Folders, PrivateTempFolderIsOursAlone) {
    std::string temp = PrivateTempFolder();
    ASSERT_FALSE(temp.empty());
    struct stat st {};
    ASSERT_EQ(lstat(temp.substr(0, temp.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Sets an environment variable (or removes it, for a null value) until the end of the scope.
class TEnvVar {
public:
    TEnvVar(const char* name, const char* value) : Name(name) {
        const char* old = std::getenv(name);
        Had = old != nullptr;
        Old = old ? old : "";
        Set(value);
    }
    ~TEnvVar() { Set(Had ? Old.c_str() : nullptr); }
    void Set(const char* value) {
        if (value)
            setenv(Name.c_str(), value, 1);
        else
            unsetenv(Name.c_str());
    }

private:
    std::string Name, Old;
    bool Had = false;
};

// A folder of the expected name that someone else made, or that others can enter, is never
// used: a new private folder is made beside it, and with no place at all there is none.
TEST(Folders, PrivateTempFolderIsNeverOneOthersCanEnter) {
    TScratch s;
    TEnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    TEnvVar tmp("TMPDIR", (s.Root + "t").c_str());
    std::string squatted = s.Root + "t/velmoran-" + std::to_string(getuid());
    fs::create_directories(squatted);
    fs::permissions(squatted, fs::perms::all);
    std::string temp = PrivateTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, squatted + "/");
    EXPECT_EQ(temp.rfind(s.Root + "t/velmoran-", 0), 0u);
    EXPECT_TRUE(IsPrivateFolder(temp));
    EXPECT_FALSE(IsPrivateFolder(squatted));
    tmp.Set((s.Root + "missing").c_str());
    EXPECT_EQ(PrivateTempFolder(), "");
}

TEST(Folders, DocumentsFolderComesFromUserDirs) {
    TScratch s;
    const char* oldHome = std::getenv("HOME");
    const char* oldCfg = std::getenv("XDG_CONFIG_HOME");
    std::string savedHome = oldHome ? oldHome : "", savedCfg = oldCfg ? oldCfg : "";
    setenv("HOME", (s.Root + "h").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigHomeFolder(), s.Root + "h/.config/");
    EXPECT_EQ(DocumentsFolder(), s.Root + "h/"); // no Documents folder at all
    s.Write("h/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(DocumentsFolder(), s.Root + "h/Papers/");
    setenv("HOME", savedHome.c_str(), 1);
    if (oldCfg) setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1);
}

} // namespace
} // namespace vel

namespace vel {
namespace {

// Bytes of the heap's mappings the kernel was asked to back by huge pages ("hg" among the
// mapping's flags in /proc/self/smaps).
size_t HeapBytesMarkedForHugePages() {
    std::ifstream smaps("/proc/self/smaps");
    size_t marked = 0, size = 0;
    bool heap = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 &&
            line.find(':') > line.find('-')) {
            heap = line.find("[heap]") != std::string::npos;
            size = to - from;
        } else if (heap && line.rfind("VmFlags:", 0) == 0 &&
                   (line + " ").find(" hg ") != std::string::npos) {
            marked += size;
        }
    }
    return marked;
}

TEST(Heap, TheRoomForTheNextDocumentIsMarkedForHugePagesAgainAfterPagesAreReleased) {
    if (!fs::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the kernel has no huge pages on request";
    PrepareLargeHeap();
    if (HeapBytesMarkedForHugePages() == 0) GTEST_SKIP() << "the heap is not the system's";
    constexpr size_t kDocumentSized = 128 << 20;
    EXPECT_GE(HeapBytesMarkedForHugePages(), kDocumentSized);
    // A document's worth of small blocks, freed, then closing gives the pages back.
    std::vector<void*> blocks;
    for (size_t used = 0; used < 2 * kDocumentSized; used += 4096)
        blocks.push_back(std::malloc(4000));
    for (void* block : blocks)
        std::free(block);
    ReleaseFreeHeapPages();
    EXPECT_GE(HeapBytesMarkedForHugePages(), kDocumentSized);
}

} // namespace
} // namespace vel
