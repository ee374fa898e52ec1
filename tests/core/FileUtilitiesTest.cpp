/*
 * Checks the small helpers for showing sizes, names and paths, for remembering the current folder,
 * for reading file times and for starting programs. The tests don't depend on one another, but
 * several touch state the whole process shares: the current folder, the option flags and the
 * pending program. Those tests put that state back at the end, and the ones that touch the disk
 * work in a scratch home.
 */
#include "core/DisplayText.h"

#include "core/FileFacts.h"
#include "core/Identity.h"
#include "core/Paths.h"
#include "core/PendingProgram.h"
#include "core/Settings.h"
#include "platform/system/Process.h"
#include "tests/core/ScratchHome.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;
using test::Touch;

TEST(FileUtilities, FormattingAndNames) {
    // 2097152 is exactly 2 * 1048576 and shows as whole megabytes; one byte more falls back to
    // kilobytes. 20000000 / 1048576 is 19.07 after rounding.
    const std::pair<int64_t, std::string> sizes[] = {
        {1023, "1 023 bytes"}, {2097152, "2 MB"}, {2097153, "2 048 KB"}, {20000000, "19.07 MB"}};
    for (const auto& [size, text] : sizes)
        EXPECT_EQ(FormatFileSize(size), text);
    EXPECT_EQ(FormatFileSize(20000000, ','), "19,07 MB");
    EXPECT_EQ(EscapeAmpersands("-"), "- ");
    EXPECT_EQ(EscapeAmpersands("Save & Close"), "Save && Close");
    EXPECT_EQ(StripInvalidFileNameChars("a<b>:c\"d/e\\f|g?h*i"), "abcdefghi");
    // The dot belongs to the folder a.b, so the name c has no extension to lose.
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
    PopCurrentFolder(); // empty stack: nothing
    EXPECT_EQ(GetCurrentFolder(), before);
}

TEST(FileUtilities, ShortenPathToWidthDropsMiddleFoldersThenCutsTheName) {
    // One unit per character makes the widths below plain character counts: the full path is 31
    // characters, so it fits 40 but not 23.
    const TTextMeasure chars = [](std::string_view t) { return static_cast<int32_t>(t.size()); };
    uint8_t& flags = Options().General.GeneralFlags;
    const uint8_t saved = flags;
    flags = 8; // FullPaths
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
    // tm_year counts from 1900 and tm_mon from 0, so 2 means March; tm_isdst = -1 lets mktime work
    // out whether summer time applies.
    std::tm when{};
    when.tm_year = 2021 - 1900, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 10;
    when.tm_min = 20, when.tm_sec = 31, when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);
    // The file clock may have another epoch than the system clock, so the distance from now is
    // what carries over. The tiny gap between the two now() calls doesn't matter: seconds from 30
    // up to 32 read as 30.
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

    EXPECT_EQ(DateTimeToSeconds(1.5), 86400 + 43200);

    // Programs start without a shell: the argument is a file name, not a command.
    std::string made = home.Root + "made; echo no";
    int pid = 0;
    ASSERT_TRUE(StartProgram("touch", {made}, home.Root, &pid));
    int status = 0;
    // Waiting ends the race with touch and reaps the child, which StartProgram leaves to the
    // caller.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fs::exists(made));
    PendingProgram = "/no/such/program";
    EXPECT_FALSE(RunPendingProgram());
    PendingProgram.clear();
    PendingParameters.clear();
}

} // namespace
} // namespace vel
