// The clip library's image of its folder tree: scan order, what a rescan reports, look-ups,
// collecting clips for the completion, and what the typed text before the caret asks for.

#include "panels/ClipLibrary.h"
#include "panels/ClipNameCompletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

// Builds a real folder tree on disk for each test and compares the library's image of it with
// expected names, paths and change codes. File adds clips, Names flattens one folder into a list,
// and a test then scans, changes the disk and scans again. The tree's path contains the process id
// and the test's name, so tests running side by side don't touch each other's files.
class ClipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(VELMORAN_TEST_OUTPUT) / "cliplib" /
                (std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                "Clip Library";
        // The parent folder is removed, not only the root, so nothing is left of an earlier run
        // under the same name. The root's own last part must stay "Clip Library", because a scan
        // takes the library's name from it.
        fs::remove_all(root_.parent_path());
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_.parent_path()); }

    // Creates the folders it needs and overwrites an existing file. The stream is a temporary, so
    // the bytes are on disk before the path is returned and a scan can follow at once.
    fs::path File(const std::string& relative, std::string_view bytes = "x") {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static void SetTime(const fs::path& path, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Subfolders come first, marked with a slash, then the clips. Nothing is sorted here, so
    // comparing the result also checks the library's own order.
    static std::vector<std::string> Names(const TClipLibFolder& folder) {
        std::vector<std::string> names;
        for (const auto& sub : folder.SubFolders)
            names.push_back(sub->Name + "/");
        for (const TClipFile& clip : folder.Clips)
            names.push_back(clip.Name);
        return names;
    }
    std::string Root() const { return root_.string(); }

    fs::path root_;
};

// The folders are created in neither name order nor listing order. "Images" would sort between
// "Alpha" and "Zebra" but has to come after both, next to "Symbols".
TEST_F(ClipLibraryTest, AScanListsFoldersByNameWithImagesAndSymbolsLastAndNoHiddenEntries) {
    for (const char* folder : {"Zebra", "Symbols", "Alpha"})
        fs::create_directories(root_ / folder);
    File("b.rtf");
    File("a.png");
    File("A.png");
    File(".hidden.rtf");
    fs::create_directories(root_ / ".git");
    File("Alpha/one.rtf");

    TClipLibFolder library;
    library.Scan(Root());
    EXPECT_EQ(library.Name, "Clip Library");
    EXPECT_EQ(library.Path, Root() + "/");
    // "Images" is made when it is missing; "a.png" and "A.png" are two clips.
    EXPECT_EQ(Names(library), (std::vector<std::string>{"Alpha/", "Zebra/", "Images/",
                                                        "Symbols/", "A.png", "a.png", "b.rtf"}));
    EXPECT_EQ(Names(*library.SubFolders[0]), std::vector<std::string>{"one.rtf"});
    EXPECT_EQ(library.SubFolders[0]->Parent, &library);
    EXPECT_EQ(library.SubFolders[0]->Path, Root() + "/Alpha/");

    EXPECT_TRUE(IsImagesFolder(library.SubFolders[2].get()));
    EXPECT_TRUE(IsSymbolsFolder(library.SubFolders[3].get()));
    EXPECT_FALSE(IsImagesFolder(&library));
    // A look-up works without the trailing slash that stored paths have, but the letter case must
    // match.
    EXPECT_EQ(FindClipFolderByPath(&library, Root() + "/Alpha"), library.SubFolders[0].get());
    EXPECT_EQ(FindClipFolderByPath(&library, Root() + "/alpha/"), nullptr); // exact
}

TEST_F(ClipLibraryTest, ARescanSaysWhatChanged) {
    File("Texts/letter.rtf", "dear");
    // The picture lies two folders down, so the cases that touch it also show that changes deep in
    // the tree are noticed.
    const fs::path picture = File("Images/Deep/photo.png", "png1");
    SetTime(picture, 1'700'000'000);
    struct Case {
        const char* what;
        std::function<void()> change;
        uint8_t expected;
    };
    // The cases run in order on one library, and each is compared with the state the one before
    // left. Moving or removing a case can therefore change what the later ones should report.
    const std::vector<Case> cases = {
        {"nothing", [] {}, crUnchanged},
        {"a renamed clip",
         [&] { fs::rename(root_ / "Texts/letter.rtf", root_ / "Texts/Letter.rtf"); },
         crClipsChanged},
        {"the same time of day, another day",
         [&] { SetTime(picture, 1'700'000'000 + 86'400); }, crClipsChanged},
        {"the same time, another size",
         [&] {
             // Writing the file also changes its time, so the time is set back to the previous
             // case's value. Only the size then differs, 5 bytes against 4.
             std::ofstream(picture, std::ios::binary) << "png22";
             SetTime(picture, 1'700'000'000 + 86'400);
         },
         crClipsChanged},
        {"a new clip", [&] { File("Texts/more.rtf"); }, crClipsChanged},
        {"a new folder", [&] { fs::create_directories(root_ / "Texts/Old"); }, crFoldersChanged},
        {"a link back up the tree",
         [&] { fs::create_directory_symlink(root_, root_ / "Texts/Loop"); }, crFoldersChanged},
        {"nothing after the loop", [] {}, crUnchanged},
    };
    TClipLibrary library(Root());
    EXPECT_EQ(library.Rescan(), crFoldersChanged); // no tree before
    for (const Case& c : cases) {
        // The first folder is "Texts", since "Images" is listed after it. The pointer is taken
        // before the change, to be compared after a rescan that reports only changed clips.
        TClipLibFolder* texts = library.Root()->SubFolders[0].get();
        c.change();
        EXPECT_EQ(library.Rescan(), c.expected) << c.what;
        if (c.expected == crClipsChanged) {
            // The folder objects stay; their clip lists are the new ones.
            EXPECT_EQ(library.Root()->SubFolders[0].get(), texts) << c.what;
        }
    }
    // The folder is looked up again because only a rescan that reports changed clips is expected
    // to keep the folder objects; the last cases changed folders.
    TClipLibFolder* texts = FindClipFolderByPath(library.Root(), Root() + "/Texts/");
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(Names(*texts), (std::vector<std::string>{"Loop/", "Old/", "Letter.rtf", "more.rtf"}));
    EXPECT_TRUE(texts->SubFolders[0]->SubFolders.empty()); // the loop is not followed
}

TEST_F(ClipLibraryTest, AWorkerThreadScansAndTheCallerAppliesTheTree) {
    File("Texts/a.rtf");
    TClipLibrary library(Root());
    // With no scan finished there is nothing to apply, which is reported as -1 and not as
    // crUnchanged.
    EXPECT_EQ(library.ApplyFinishedScan(), -1);
    library.StartRescan();
    EXPECT_TRUE(library.ScanRunning());
    // Waits for the worker and puts its tree in place, returning the same codes as a direct
    // Rescan: folders changed when there was no tree before, unchanged the second time.
    EXPECT_EQ(library.FinishRescan(), crFoldersChanged);
    EXPECT_FALSE(library.ScanRunning());
    ASSERT_TRUE(library.HasTree());
    EXPECT_EQ(library.Root()->SubFolders.size(), 2u); // Texts, Images
    library.StartRescan();
    EXPECT_EQ(library.FinishRescan(), crUnchanged);
}

TEST_F(ClipLibraryTest, CollectingClipsByModeIgnoresLetterCaseInThePrefixOnly) {
    File("Texts/Abc.rtf");
    File("Texts/abd.rtf");
    File("Images/abstract.png");
    File("Images/Ärger.png");
    File("Abroad/x.rtf");
    TClipLibrary library(Root());
    library.Rescan();
    auto collect = [&](std::string_view prefix, uint8_t mode, std::string_view current = "") {
        std::vector<TCollectedClip> found;
        CollectClips(library.Root(), prefix, mode, current, found);
        std::vector<std::string> paths;
        for (const TCollectedClip& c : found)
            paths.push_back(c.Path.substr(Root().size()));
        // The paths are sorted so that the test doesn't depend on the order of collection. They
        // begin with a slash because Root() has none at its end.
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // The prefix is matched against clip names only: "Abroad" begins with "ab" too, but neither
    // the folder nor the clip in it is listed in this mode.
    EXPECT_EQ(collect("ab", cmAllClips),
              (std::vector<std::string>{"/Images/abstract.png", "/Texts/Abc.rtf",
                                        "/Texts/abd.rtf"}));
    EXPECT_EQ(collect("abc", cmAllClips), std::vector<std::string>{"/Texts/Abc.rtf"});
    EXPECT_EQ(collect("är", cmAllClips), std::vector<std::string>{"/Images/Ärger.png"});
    EXPECT_EQ(collect("AB", cmFolders), std::vector<std::string>{"/Abroad/"});
    // An empty prefix accepts every clip of the current folder. With no current folder given the
    // same mode finds nothing.
    EXPECT_EQ(collect("", cmCurrentFolderClips, Root() + "/Images"),
              (std::vector<std::string>{"/Images/abstract.png", "/Images/Ärger.png"}));
    EXPECT_TRUE(collect("", cmCurrentFolderClips, "").empty());
    TCollectedClip first;
    std::vector<TCollectedClip> found;
    CollectClips(library.Root(), "abc", cmAllClips, "", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Folder->Name, "Texts");
}

// One to three asterisks count, and four give no trigger. After one or two the name needs three
// letters, so "*ab" and "**ab" give nothing, while "***" works with a short name or none. Start is
// the offset of the first asterisk of the group: in "a*b ***Ä" that is 4, and the asterisk inside
// "a*b" is ignored.
TEST_F(ClipLibraryTest, TheTypedAsterisksAndNameDecideWhatIsListed) {
    struct Case {
        std::u16string_view before;
        int32_t asterisks;
        std::u16string_view name;
        int32_t start;
    };
    const Case cases[] = {
        {u"text *ab", 0, u"", 0},     {u"text *abc", 1, u"abc", 5}, {u"***", 3, u"", 0},
        {u"****abc", 0, u"", 0},      {u"x **abc", 2, u"abc", 2},   {u"**ab", 0, u"", 0},
        {u"no asterisk", 0, u"", 0},  {u"a*b ***Ä", 3, u"Ä", 4},
    };
    for (const Case& c : cases) {
        const TClipNameTrigger t = ReadClipNameTrigger(c.before);
        EXPECT_EQ(t.Asterisks, c.asterisks) << std::string(c.before.begin(), c.before.end());
        if (c.asterisks == 0) continue;
        EXPECT_EQ(t.Name, c.name);
        EXPECT_EQ(t.Start, c.start);
    }
}

// The first request finds no tree, so it returns nothing and starts a scan instead of holding up
// the typing. Once that scan is applied, the same trigger finds the clip, with "gre" matching
// "Greeting" regardless of case.
TEST_F(ClipLibraryTest, CompletionWaitsForTheFirstScan) {
    File("Texts/Greeting.rtf");
    TClipLibrary library(Root());
    const TClipNameTrigger trigger = ReadClipNameTrigger(u"*gre");
    EXPECT_TRUE(CollectClipNameMatches(library, trigger, "").empty());
    EXPECT_TRUE(library.ScanRunning()); // started, not waited for
    library.FinishRescan();
    const std::vector<TCollectedClip> matches = CollectClipNameMatches(library, trigger, "");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].Path, Root() + "/Texts/Greeting.rtf");
}

} // namespace
} // namespace vel::test
