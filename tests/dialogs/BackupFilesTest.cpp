/*
 * Checks the handling of backup files whose names carry a date and time stamp: forming and
 * recognising the stamp, then listing, trimming, deleting and transferring the files and limiting
 * their space. The tests work on real files in scratch folders that remove themselves. The
 * BackupFolder fixture mixes stamped backups with unrelated files and with links that lead
 * outside. Its deleting tests first count what went and then call ExpectUnrelatedFilesSurvive, so
 * a rule that deletes too much fails as surely as one that deletes too little.
 */
#include "dialogs/BackupFiles.h"

#include "DialogTestTools.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace vel {
namespace {

TEST(BackupNames, StampGoesBeforeTheExtensionAndComesOffAgain) {
    TSystemTime t;
    t.Year = 2023;
    t.Month = 5;
    t.Day = 17;
    t.Hour = 14;
    t.Minute = 32;
    // The stamp is a space, yy-mm-dd, a space and hhmm: 1 + 8 + 1 + 4 = 14 characters. The leading
    // space is part of it and is cut off with it.
    EXPECT_EQ(FormatBackupStamp(t), " 23-05-17 1432");

    test::TScratchFolder folder;
    const std::string source = folder.File("Report.docx");
    // The stamp's value is not fixed here, so only its length is checked and the text itself is
    // used in the expected names.
    const std::string stamp = GetBackupStamp(source);
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_EQ(InsertBackupStamp("/backup/Report.docx", source), "/backup/Report" + stamp + ".docx");
    EXPECT_EQ(InsertBackupStamp("/b.d/Notes", source), "/b.d/Notes" + stamp)
        << "a dot in a folder name is no extension";

    // The folder is dropped along with the stamp, so the result is the bare document name.
    EXPECT_EQ(RemoveBackupStamp("/backup/Report 23-05-17 1432.docx"), "Report.docx");
    EXPECT_EQ(RemoveBackupStamp("Notes 23-05-17 1432"), "Notes");
    // Removal cuts 14 characters before the extension without checking that they are a stamp. The
    // stem "a" is shorter than that, so the cut stops at the start of the name and leaves ".txt".
    EXPECT_EQ(RemoveBackupStamp("a.txt"), ".txt") << "the cut never starts before the name";
}

// A stamp needs the right shape and must also be a real date and time. Month 13, day 00 and the
// time 2460 are refused, and so are an underscore or hyphen in place of a space and a letter among
// the digits.
TEST(BackupNames, OnlyARealStampCounts) {
    const struct {
        const char* Name;
        bool Stamped;
    } cases[] = {
        {"Report 23-05-17 1432.docx", true}, {"dir/Report 24-02-29 0000.rtf", true}, // leap day
        {"Report 23-02-29 1200.rtf", false},                                         // no such day
        {"Report 23-13-01 1200.rtf", false}, {"Report 23-05-17 2460.rtf", false},
        {"Report 23-05-00 1200.rtf", false}, {"Report 23-05-17 1432", true},
        {"Report_23-05-17 1432.rtf", false}, {"Report 23-05-17-1432.rtf", false},
        {"Report 2a-05-17 1432.rtf", false}, {"Report.docx", false},
        {"23-05-17 1432.docx", false}, // no space before the stamp: 13 characters
        {"holiday photo.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasBackupStamp(c.Name), c.Stamped) << c.Name;
}

// A backup folder the user also keeps other things in.
class BackupFolder : public ::testing::Test {
protected:
    // Nine backups in all: five of Report.docx and one of Letter.rtf in the root, and three in
    // "sub", one of them spelled with a small r.
    void SetUp() override {
        for (const char* name :
             {"Report 23-05-10 0900.docx", "Report 23-05-11 0900.docx", "Report 23-05-12 0900.docx",
              "Report 23-05-13 0900.docx", "Report 23-05-14 0900.docx", "Letter 23-01-01 1000.rtf",
              "sub/Report 23-05-01 0800.docx", "sub/Report 23-05-02 0800.docx",
              "sub/report 23-05-03 0800.docx"})
            folder.File(name);
        // "Report.docx" has no stamp, and the 99th of May is no real day, so that file only looks
        // like a backup.
        for (const char* name :
             {"taxes.xls", "Report.docx", "photos/Report 23-05-99 0900.docx", "photos/cat.jpg"})
            folder.File(name);
        // A link that leads out of the folder, to stamped files that are not ours.
        outside.File("Report 23-05-15 0900.docx");
        fs::create_directory_symlink(outside.Root, folder.Root + "elsewhere");
        // The link's own name carries a valid stamp, so nothing but its being a link keeps it off
        // the list.
        fs::create_symlink(outside.Root + "Report 23-05-15 0900.docx",
                           folder.Root + "Report 23-05-16 0900.docx");
    }
    // Exists looks at a link itself and not at its target, so the files behind the links are
    // checked separately in the outside folder.
    void ExpectUnrelatedFilesSurvive() {
        for (const char* name : {"taxes.xls", "Report.docx", "photos/Report 23-05-99 0900.docx",
                                 "photos/cat.jpg", "elsewhere", "Report 23-05-16 0900.docx"})
            EXPECT_TRUE(folder.Exists(name)) << name;
        EXPECT_TRUE(outside.Exists("Report 23-05-15 0900.docx"));
    }
    test::TScratchFolder folder, outside;
};

TEST_F(BackupFolder, ListsStampedFilesAndDocumentsOnce) {
    const std::vector<TBackupFile> files = ListBackupFiles(folder.Root);
    EXPECT_EQ(files.size(), 9u) << "links and unstamped files are not backups";
    EXPECT_EQ(ListBackedUpDocuments(folder.Root),
              (std::vector<std::string>{"Letter.rtf", "Report.docx"}))
        << "a name with backups in several sub-folders appears once";
    EXPECT_TRUE(HasBackupFiles(folder.Root));
}

TEST_F(BackupFolder, TrimmingKeepsTheNewestOfEachDocumentAndNothingElseGoes) {
    // The limit holds for each document in each folder. The root has five Report backups, 10 to 14
    // May, and loses the oldest two; "sub" has three and loses none, as it would if the folders
    // were counted together.
    const TBackupDeletion result = TrimBackupFiles(folder.Root, 3);
    EXPECT_TRUE(result.Failed.empty());
    EXPECT_EQ(result.Deleted, 2);
    EXPECT_FALSE(folder.Exists("Report 23-05-10 0900.docx"));
    EXPECT_FALSE(folder.Exists("Report 23-05-11 0900.docx"));
    for (const char* kept :
         {"Report 23-05-12 0900.docx", "Report 23-05-14 0900.docx", "Letter 23-01-01 1000.rtf",
          "sub/Report 23-05-01 0800.docx", "sub/report 23-05-03 0800.docx"})
        EXPECT_TRUE(folder.Exists(kept)) << kept;
    ExpectUnrelatedFilesSurvive();

    // Of the three left in the root two go, and of the three in "sub" two go, which makes four. If
    // case mattered, "report" would be a document of its own and only three would go.
    EXPECT_EQ(TrimBackupFiles(folder.Root, 1).Deleted, 4);
    EXPECT_TRUE(folder.Exists("sub/report 23-05-03 0800.docx"))
        << "names differing in case are one document; the newest stays";
    ExpectUnrelatedFilesSurvive();
}

TEST_F(BackupFolder, DeletingLeavesOtherFilesAndFoldersThatHoldThem) {
    // The name matches whatever its case, and in sub-folders too: five files in the root and three
    // in "sub".
    TBackupDeletion result = DeleteBackupsOfDocuments(folder.Root, {"report.DOCX"});
    EXPECT_EQ(result.Deleted, 8);
    EXPECT_TRUE(folder.Exists("Letter 23-01-01 1000.rtf"));
    EXPECT_FALSE(folder.Exists("sub")) << "an emptied sub-folder is removed";
    ExpectUnrelatedFilesSurvive();

    folder.File("deep/er/Letter 23-01-02 1000.rtf");
    result = DeleteAllBackupFiles(folder.Root);
    // The two are the Letter in the root and the one just added. With its only file gone,
    // "deep/er" is empty, and then "deep" is as well.
    EXPECT_EQ(result.Deleted, 2);
    EXPECT_FALSE(folder.Exists("deep"));
    EXPECT_TRUE(fs::is_directory(folder.Root)) << "the backup folder itself stays";
    ExpectUnrelatedFilesSurvive();
}

TEST(BackupFolderTransfer, CopyAndMoveReportWhatDidNotArrive) {
    // A exists on both sides, which makes the clash. B exists only in the source, in a sub-folder
    // that the target does not have yet.
    test::TScratchFolder from, to;
    from.File("A 23-01-01 1000.rtf", "new");
    from.File("sub/B 23-01-01 1000.rtf", "b");
    to.File("A 23-01-01 1000.rtf", "old");
    // Without overwrite the clash is reported and, when moving, the source stays.
    std::vector<std::string> failed = TransferBackupFolder(from.Root, to.Root, 2, false);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], from.Root + "A 23-01-01 1000.rtf");
    EXPECT_TRUE(from.Exists("A 23-01-01 1000.rtf"));
    EXPECT_TRUE(to.Exists("sub/B 23-01-01 1000.rtf"));
    EXPECT_FALSE(from.Exists("sub/B 23-01-01 1000.rtf"));
    // A is the only file left in the source by now, and with overwrite on it no longer counts as a
    // failure.
    EXPECT_TRUE(TransferBackupFolder(from.Root, to.Root, 1, true).empty());
    EXPECT_NE(BackupFailureMessage(failed, true).find(failed[0]), std::string::npos);
    EXPECT_EQ(BackupFailureMessage({}, false), "");
}

TEST(BackupFolderLimits, DiskLimitIsAFifthOfTheDriveAndRootsAreRefused) {
    test::TScratchFolder folder;
    struct statvfs info {};
    ASSERT_EQ(statvfs(folder.Root.c_str(), &info), 0);
    // f_blocks is the size of the whole file system, not its free space, counted in units of
    // f_frsize bytes. A drive of 102400 MB gives a limit of about 20480; the tolerance of 1.0
    // leaves room for rounding.
    const double mb = static_cast<double>(info.f_blocks) * info.f_frsize / (1024.0 * 1024.0);
    EXPECT_NEAR(BackupDiskLimit(folder.Root), mb / 5, 1.0);
    EXPECT_EQ(BackupDiskLimit(folder.Root + "not/yet/made"), BackupDiskLimit(folder.Root))
        << "a folder not made yet is measured on the drive that will hold it";
    EXPECT_TRUE(IsDriveRootPath("/"));
    EXPECT_TRUE(IsDriveRootPath(folder.Root)) << "a path ending in a separator";
    EXPECT_FALSE(IsDriveRootPath(folder.Root + "Backup"));
    // The argument is a position and not the number of files: 4 reads as "6" and 9 as "Max".
    EXPECT_EQ(BackupFileLimitText(9), "Max");
    EXPECT_EQ(BackupFileLimitText(4), "6");
}

} // namespace
} // namespace vel
