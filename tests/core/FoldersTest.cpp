/*
 * Checks where the program keeps its data and temporary files, and the tree operations that copy,
 * move, list and delete folders, followed by the helpers for names, sizes and processes. Folder
 * places follow from things the whole process shares: the environment, the program's file name and
 * the portable mode. So a test first makes a scratch home, then if needed a placed program, whose
 * destructor runs first and undoes its settings before the home goes away. Clean-up and deletion
 * are tried against files that must survive, not just ones that must go.
 */
#include "core/Folders.h"
#include "core/ProgramData.h"
#include "core/Settings.h"

#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"
#include "tests/core/SettingsTestSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    WriteFileAtomic(path, text);
}

// Puts the program into a scratch folder; restores the real place afterwards.
struct TPlacedProgram {
    // The folder must end in a slash, as the file name is simply appended. No program file is
    // written there; the name is enough for these tests.
    explicit TPlacedProgram(const std::string& folder) {
        fs::create_directories(folder);
        SetProgramFile(folder + "velmoran");
    }
    ~TPlacedProgram() {
        SetPortableMode(false);
        SetProgramFile(ExecutableFile());
    }
};

TEST(PortablePaths, EncodeAndDecodeAroundTheUserDataFolder) {
    test::TScratchHome home;
    std::string data = GetDataFolder(4);
    EXPECT_EQ(data, home.Root + "home/Documents/Velmoran/");
    EXPECT_EQ(EncodePortablePath(data + "Backup/a.rtf"), "%Backup/a.rtf");
    // VelmoranOld starts with the same letters as the data folder, yet is another folder; the
    // match has to include the closing slash.
    EXPECT_EQ(EncodePortablePath(home.Root + "home/Documents/VelmoranOld/a.rtf"),
              home.Root + "home/Documents/VelmoranOld/a.rtf");
    EXPECT_EQ(EncodePortablePath("/elsewhere/a.rtf"), "/elsewhere/a.rtf"); // not portable
    EXPECT_EQ(DecodePortablePath("%"), data);
    EXPECT_EQ(DecodePortablePath("%Backup/a.rtf"), data + "Backup/a.rtf");
    EXPECT_EQ(DecodePortablePath(""), "");
    EXPECT_EQ(DecodePortablePath("/plain"), "/plain");
}

TEST(PortablePaths, PortableModeFollowsTheProgram) {
    test::TScratchHome home;
    TPlacedProgram program(home.Root + "stick/Velmoran/");
    // Detection turns on the ini file beside the program; the mode itself is switched on by the
    // separate call below.
    EXPECT_FALSE(DetectPortableMode());
    Touch(home.Root + "stick/Velmoran/Velmoran.ini");
    EXPECT_TRUE(DetectPortableMode());
    SetPortableMode(true);
    EXPECT_EQ(GetDataFolder(4), ProgramFolder());
    EXPECT_EQ(GetDataFolder(5), ProgramFolder() + "Spellcheck/");
    EXPECT_EQ(GetTempFolder(), ProgramFolder() + "Temp/");
    std::string other = home.Root + "docs/a.rtf";
    std::string encoded = EncodePortablePath(other);
    // The file lies outside the program folder but on its drive: %% stands for the drive, and the
    // rest of the path follows. The stored path thus holds when the drive turns up under another
    // name.
    EXPECT_EQ(encoded, "%%" + other.substr(ProgramDrive().size()));
    EXPECT_EQ(DecodePortablePath(encoded), other);
    SetProgramDrivePathsEnabled(false);
    EXPECT_EQ(EncodePortablePath(other), other);
    // The switch outlives the test, so it goes back on for the tests that follow.
    SetProgramDrivePathsEnabled(true);
}

TEST(ProgramData, DataFoldersAreCreatedOnFirstUse) {
    test::TScratchHome home;
    std::string spell = home.Root + "home/Documents/Velmoran/Spellcheck/";
    // Must come before GetDataFolder(5), which creates the folder it names.
    EXPECT_FALSE(FolderExists(spell));
    EXPECT_EQ(GetDataFolder(5), spell);
    EXPECT_TRUE(FolderExists(spell));
    EXPECT_EQ(GetDataFolder(3), home.Root + "home/.config/Velmoran/");
    EXPECT_EQ(GetDataFolder(1), home.Root + "home/.local/share/Velmoran/Hidden/");
    ForceFolder(home.Root + "a/b/c/");
    EXPECT_TRUE(FolderExists(home.Root + "a/b/c"));
    EXPECT_TRUE(IsFolderEmpty(home.Root + "a/b/c"));
    // A folder that doesn't exist counts as empty, while one that holds just a subfolder, as a
    // does, is not.
    EXPECT_TRUE(IsFolderEmpty(home.Root + "none"));
    EXPECT_FALSE(IsFolderEmpty(home.Root + "a"));
    std::vector<std::string> parts;
    SplitPathToList("/x/y z/w/", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"x", "y z", "w"}));
}

TEST(ProgramData, ListFilesInTreeGoesDepthFirst) {
    test::TScratchHome home;
    std::string t = home.Root + "t/";
    Touch(t + "a.xml");
    Touch(t + "b.txt");
    Touch(t + "sub/b.xml");
    fs::create_directories(t + "e");
    std::vector<std::string> list;
    ListFilesInTree(t, "*.xml", list, false);
    // Subfolders come before the files beside them, so sub/b.xml precedes a.xml; b.txt fails the
    // mask.
    EXPECT_EQ(list, (std::vector<std::string>{t + "sub/b.xml", t + "a.xml"}));
    list.clear();
    ListFilesInTree(t, "*.xml", list, true);
    // The last argument adds empty folders, marked by a closing slash; sub/ holds a file and is
    // not listed itself.
    EXPECT_EQ(list, (std::vector<std::string>{t + "e/", t + "sub/b.xml", t + "a.xml"}));
    RemoveEmptySubfolders(t);
    EXPECT_FALSE(FolderExists(t + "e"));
    EXPECT_TRUE(FolderExists(t + "sub"));
}

TEST(ProgramData, CopyingIntoItselfCopiesOnlyWhatExistedAtTheStart) {
    test::TScratchHome home;
    std::string s = home.Root + "s/";
    Touch(s + "a.txt", "A");
    Touch(s + "d/b.txt", "B");
    // The target lies inside the source. A copy that read the tree while writing it would meet
    // copy/ and descend into its own output; the list below has no copy/copy/.
    ASSERT_TRUE(CopyFolderTree(s, s + "copy/", false, false));
    std::vector<std::string> list;
    ListTreeEntries(s + "copy/", list);
    EXPECT_EQ(list,
              (std::vector<std::string>{s + "copy/a.txt", s + "copy/d/", s + "copy/d/b.txt"}));
    EXPECT_EQ(ReadWholeFile(s + "copy/d/b.txt"), "B");
}

TEST(ProgramData, MovingOntoANameClashKeepsBothFiles) {
    test::TScratchHome home;
    std::string s = home.Root + "s/", d = home.Root + "d/";
    Touch(s + "clash.txt", "source");
    Touch(s + "free.txt", "free");
    Touch(d + "clash.txt", "dest");
    // Arguments three and four are overwrite and move. The clash makes the call return false, but
    // it doesn't stop the rest: free.txt still moves.
    EXPECT_FALSE(CopyFolderTree(s, d, false, true));
    EXPECT_EQ(ReadWholeFile(s + "clash.txt"), "source"); // never deleted uncopied
    EXPECT_EQ(ReadWholeFile(d + "clash.txt"), "dest");
    EXPECT_EQ(ReadWholeFile(d + "free.txt"), "free");
    EXPECT_FALSE(fs::exists(s + "free.txt"));
    EXPECT_TRUE(CopyFolderTree(s, d, true, true)); // with overwrite the move completes
    EXPECT_EQ(ReadWholeFile(d + "clash.txt"), "source");
    EXPECT_TRUE(IsFolderEmpty(s)); // the top folder itself stays
}

TEST(ProgramData, TreeOperationsNeverFollowLinksOutOfTheTree) {
    test::TScratchHome home;
    std::string outside = home.Root + "outside/", t = home.Root + "t/";
    Touch(outside + "precious.txt", "keep");
    Touch(t + "own.txt");
    fs::create_directory_symlink(outside, t + "link");
    EXPECT_TRUE(CopyFolderTree(t, home.Root + "c/", false, false));
    EXPECT_TRUE(fs::is_symlink(home.Root + "c/link"));
    // own.txt is one byte and takes one whole cluster. Following the link would add another for
    // precious.txt.
    EXPECT_EQ(GetFolderDiskUsage(t), GetClusterSize(t)); // the link's target is not counted
    EXPECT_TRUE(DeleteFolderTree(t));
    EXPECT_FALSE(fs::exists(t));
    EXPECT_EQ(ReadWholeFile(outside + "precious.txt"), "keep");
}

TEST(TempFiles, NamesStayInsideThePrivateFolder) {
    test::TScratchHome home;
    std::string temp = GetTempFolder();
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    CleanTempFolder(false);
    fs::create_directories(temp + "~Vel0");
    fs::create_directories(temp + "~Vel1");
    // The first free number is taken: 0 and 1 exist, so the folder is ~Vel2.
    EXPECT_EQ(MakeTempWorkFolder(), temp + "~Vel2/");
    std::string name = MakeTempFileNameOfKind(2);
    EXPECT_EQ(name.compare(0, temp.size() + 4, temp + "~Vel"), 0);
    EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
    Touch(temp + "~Vel9/deep/x.tmp");
    std::string keep = MakeInstallerTempName(".sh");
    Touch(keep);
    // With true, ~Vel0, made moments ago, stays; with false it goes, as does ~Vel9 with its nested
    // file. The installer's file outlives both calls, so the test removes it itself.
    CleanTempFolder(true);
    EXPECT_TRUE(fs::exists(temp + "~Vel0"));
    CleanTempFolder(false);
    EXPECT_FALSE(fs::exists(temp + "~Vel0"));
    EXPECT_FALSE(fs::exists(temp + "~Vel9"));
    EXPECT_TRUE(fs::exists(keep));
    fs::remove(keep);
}

// Clean-up deletes every "~Vel" entry of the temporary folder, so that folder must be one
// this program made private: never the documents folder, never a folder others can enter.
TEST(TempFiles, CleanUpActsOnlyInAPrivateFolderOfOurOwn) {
    test::TScratchHome home;
    std::string docs = home.Root + "home/Documents/";
    // Both names match the clean-up pattern, so they would be lost if the documents folder ever
    // stood in for the temporary one.
    Touch(docs + "~Vel notes.txt", "mine");
    fs::create_directories(docs + "~Vel project/");
    setenv("TMPDIR", (home.Root + "missing").c_str(), 1); // no private folder can be made
    EXPECT_EQ(GetTempFolder(), "");
    EXPECT_EQ(MakeTempFileName(".tmp"), "");
    EXPECT_EQ(MakeTempWorkFolder(), "");
    CleanTempFolder(false);
    EXPECT_TRUE(fs::exists(docs + "~Vel notes.txt"));
    EXPECT_TRUE(fs::exists(docs + "~Vel project/"));

    // In portable mode a "Temp" folder beside the program that others can enter is left
    // alone; the private folder of the system is used instead.
    setenv("TMPDIR", (home.Root + "tmp").c_str(), 1);
    TPlacedProgram program(home.Root + "stick/");
    SetPortableMode(true);
    std::string shared = home.Root + "stick/Temp/";
    Touch(shared + "~Vel keep.txt", "keep");
    // Mode 755: others may read and enter but not write, which is already enough to rule the
    // folder out. It is set outright because the umask decides what Touch creates.
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string temp = GetTempFolder();
    EXPECT_NE(temp, shared);
    EXPECT_TRUE(IsPrivateFolder(temp));
    CleanTempFolder(false);
    EXPECT_TRUE(fs::exists(shared + "~Vel keep.txt"));
}

TEST(FileUtilities, FormattingAndNames) {
    const std::pair<int64_t, std::string> sizes[] = {
        {1023, "1 023 bytes"}, {2097152, "2 MB"}, {2097153, "2 048 KB"}, {20000000, "19.07 MB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(FormatFileSize(size), text);
    EXPECT_EQ(FormatFileSize(20000000, ','), "19,07 MB");
    EXPECT_EQ(EscapeAmpersands("-"), "- ");
    EXPECT_EQ(EscapeAmpersands("Save & Close"), "Save && Close");
    // Both slashes go as well, so the result is a single name and can't lead into another folder.
    EXPECT_EQ(StripInvalidFileNameChars("a<b>:c\"d/e\\f|g?h*i"), "abcdefghi");
    EXPECT_EQ(RemoveFileExt("/a.b/c"), "/a.b/c");
    EXPECT_EQ(RemoveFileExt("/a/c.rtf"), "/a/c");
    EXPECT_TRUE(PathsEqual("/A/B", "/a/b"));
    EXPECT_EQ(CanonicalizePath("/x/./y/../z"), "/x/z");
    EXPECT_EQ(NewGuidText().size(), 36u);
}

TEST(FileUtilities, CurrentFolderStackRestores) {
    test::TScratchHome home;
    std::string before = GetCurrentFolder();
    PushCurrentFolder();
    ASSERT_EQ(chdir(home.Root.c_str()), 0);
    EXPECT_NE(GetCurrentFolder(), before);
    PopCurrentFolder();
    EXPECT_EQ(GetCurrentFolder(), before);
    // Assumes no other test left an entry on the stack, which the process shares.
    PopCurrentFolder(); // empty stack: nothing
    EXPECT_EQ(GetCurrentFolder(), before);
}

TEST(FileUtilities, ShortenPathToWidthDropsMiddleFoldersThenCutsTheName) {
    const TTextMeasure chars = [](std::string_view t) { return static_cast<int32_t>(t.size()); };
    uint8_t& flags = Options().General.GeneralFlags;
    const uint8_t saved = flags;
    flags = 8; // FullPaths
    // The text shown may be wider than the width: at 12 the result has 13 characters, because
    // june.rtf is too short to cut. At 23, replacing ann alone still leaves 31 characters, so
    // letters goes too.
    struct Case {
        std::string path;
        int32_t width;
        std::string shown;
    } cases[] = {
        {"/home/ann/letters/2024/june.rtf", 40, "/home/ann/letters/2024/june.rtf"},
        // The second part goes first, the root stays, "..." marks the gap.
        {"/home/ann/letters/2024/june.rtf", 23, "/home/.../2024/june.rtf"},
        {"/home/ann/letters/2024/june.rtf", 18, "/home/.../june.rtf"},
        // Two parts left: the first one goes.
        {"/home/ann/letters/2024/june.rtf", 12, "/.../june.rtf"},
        // A long last part loses characters from its middle.
        {"/a/averyveryverylongname.rtf", 20, "/.../averyv...me.rtf"},
        {"short.rtf", 3, "short.rtf"}, // no separator and too short to cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenPathToWidth(c.path, chars, c.width), c.shown) << c.width;
    // The closing slash is what tells a folder from a file here; the width of 100 would have room
    // for both paths.
    flags = 0; // a file shows its name alone, a folder its whole path
    EXPECT_EQ(ShortenPathToWidth("/home/ann/june.rtf", chars, 100), "june.rtf");
    EXPECT_EQ(ShortenPathToWidth("/home/ann/", chars, 100), "/home/ann/");
    flags = saved;
}

TEST(FileUtilities, FileTimesSizesAndPendingProgram) {
    test::TScratchHome home;
    std::string file = home.Root + "a.txt";
    Touch(file, "12345");
    EXPECT_EQ(FileSizeText(file), "5 bytes");
    std::tm when{};
    when.tm_year = 2021 - 1900, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 10;
    when.tm_min = 20, when.tm_sec = 31, when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);
    fs::last_write_time(
        file, fs::file_time_type::clock::now() +
                  (std::chrono::system_clock::from_time_t(t) - std::chrono::system_clock::now()));
    TSystemTime st = DecodeDateTime(GetFileModifiedTime(file));
    EXPECT_EQ(st.Year, 2021);
    EXPECT_EQ(st.Month, 3);
    EXPECT_EQ(st.Day, 4);
    EXPECT_EQ(st.Hour, 10);
    EXPECT_EQ(st.Second, 30); // DOS times have two-second steps
    // A missing file gives the current time.
    EXPECT_GT(GetFileCreatedTime(home.Root + "missing"), GetFileModifiedTime(file));

    // Times count in days, so 1.5 is one day of 86400 seconds plus half a day, 43200.
    EXPECT_EQ(DateTimeToSeconds(1.5), 86400 + 43200);

    // Programs start without a shell: the argument is a file name, not a command.
    std::string made = home.Root + "made; echo no";
    int pid = 0;
    // A shell would cut the name at the semicolon and run echo; here touch must create one file
    // with the whole name.
    ASSERT_TRUE(StartProgram("touch", {made}, home.Root, &pid));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::exists(made));
    PendingProgram = "/no/such/program";
    EXPECT_FALSE(RunPendingProgram());
    PendingProgram.clear();
    PendingParameters.clear();
}

} // namespace
} // namespace vel
