#include "shell/SafeCopies.h"

#include "core/FileFacts.h"
#include "dialogs/BackupFiles.h"
#include "platform/system/Files.h"
#include "platform/system/Trash.h"
#include "shell/FileCommands.h"
#include "shell/Startup.h"
#include "shell/Timers.h"
#include "tests/shell/SaveFixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, error))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the file a last-write time (local time) so that its backup stamp is known.
void SetFileTime(const std::string& path, int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    const timespec when{std::mktime(&tm), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class SafeCopiesTest : public SaveFixture {
protected:
    SafeCopiesTest() : savedBackupFolder(OptionsHolder().BackupFolder) {
        Backups = Home.Root + "backup/";
        OptionsHolder().BackupFolder = Backups;
        Options().LoadSave.LoadSaveFlags |= 0x10;  // "CreateBackup"
        Options().LoadSave.LoadSaveFlags &= ~0x20; // one folder for all documents
    }
    ~SafeCopiesTest() override { OptionsHolder().BackupFolder = savedBackupFolder; }
    std::string Backups;
    std::string savedBackupFolder;
};

TEST_F(SafeCopiesTest, WrittenOnlyWhenDueAndKeptUnderOneName) {
    TDoc& doc = Open("letter.rtf");
    EXPECT_FALSE(WriteSafeCopy(doc)) << "an unmodified document needs no safe copy";
    doc.SetModified(true);
    doc.SetFlag(flChangedSinceSafeCopy, true);
    ASSERT_TRUE(WriteSafeCopy(doc));
    const std::string copy = doc.File.SafeCopyName;
    EXPECT_EQ(copy.rfind(InstanceSafeCopyFolder(), 0), 0u);
    EXPECT_TRUE(copy.ends_with(".vad"));
    const std::string rtf = Read(copy);
    EXPECT_NE(rtf.find("autosavedorigname"), std::string::npos);
    EXPECT_NE(rtf.find("Hello world"), std::string::npos);
    EXPECT_EQ(doc.FileName, Folder + "letter.rtf") << "the document keeps its own name";
    EXPECT_FALSE(doc.Flag(flChangedSinceSafeCopy));

    EXPECT_FALSE(WriteSafeCopy(doc)) << "nothing changed since the last one";
    doc.SetFlag(flChangedSinceSafeCopy, true);
    doc.PushFlagOn(flSaving);
    EXPECT_FALSE(WriteSafeCopy(doc)) << "not while the document is being saved";
    doc.PopFlag();
    ASSERT_TRUE(WriteSafeCopy(doc));
    EXPECT_EQ(doc.File.SafeCopyName, copy);

    // The safe-copy folder is the user's alone.
    struct stat info {};
    ASSERT_EQ(stat(SafeCopyRootFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Closing the document takes its safe copy with it.
    D().CloseDocument(&doc, true);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(SafeCopiesTest, ScheduleFollowsTheAutoSaveMinutes) {
    TDoc& doc = OpenModified("letter.rtf");
    Options().LoadSave.AutoSave = 3;
    int64_t now = 1000;
    TSafeCopySchedule schedule;
    schedule.Clock = [&] { return now; };
    EXPECT_FALSE(schedule.Tick(D()));
    now += 3 * 60000 - 1;
    EXPECT_FALSE(schedule.Tick(D()));
    EXPECT_TRUE(doc.File.SafeCopyName.empty());
    now += 1;
    EXPECT_TRUE(schedule.Tick(D()));
    EXPECT_FALSE(doc.File.SafeCopyName.empty());
    Options().LoadSave.AutoSave = 0;
    now += 60 * 60000;
    EXPECT_FALSE(schedule.Tick(D())) << "0 minutes: never";
}

// A run killed while editing leaves its safe copy; while it still runs, its copies are not
// offered; the next start restores the text.
TEST_F(SafeCopiesTest, CopiesOfAKilledRunAreRestoredButNotWhileItRuns) {
    const std::string original = File("letter.rtf");
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        TDoc& doc = OpenModified("letter.rtf");
        const char ok = WriteSafeCopy(doc) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(hold[0], &c, 1); // until killed
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // The file changes after the copy was taken: the copy, not the file, is restored.
    WriteFileAtomic(original, "{\\rtf1\\ansi Changed on disk\\par}");
    EXPECT_FALSE(D().FindSafeCopies()) << "the other instance still runs";

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(hold[1]);

    ASSERT_TRUE(D().FindSafeCopies());
    Box.Answers = {mrYes};
    Options().General.GeneralFlags &= ~1; // no blank document
    D().OpenAtStartup();
    ASSERT_TRUE(Asked("Velmoran has found Safe Copies (1). Restore documents?"));
    ASSERT_EQ(D().DocumentCount(), 1);
    TDoc& restored = *D().GetDocument(0);
    EXPECT_EQ(FirstParagraph(restored), "Hello world");
    EXPECT_EQ(restored.FileName, original);
    EXPECT_TRUE(restored.Modified);
    // The restored document keeps the copy as its own, in this instance's folder; the dead
    // instance's folder is gone.
    EXPECT_EQ(restored.File.SafeCopyName.rfind(InstanceSafeCopyFolder(), 0), 0u);
    EXPECT_TRUE(fs::exists(restored.File.SafeCopyName));
    EXPECT_EQ(FilesIn(SafeCopyRootFolder()).size(), 2u); // our lock file and the copy
}

TEST_F(SafeCopiesTest, EmptyCopiesGoUnaskedAndDeclinedOnesToTheTrash) {
    const std::string dead = SafeCopyRootFolder() + "instance-dead/";
    fs::create_directories(dead);
    Touch(dead + "~Vel1.vad", "");
    Touch(dead + "~Vel2.vadx", HelloRtf); // not a safe copy
    EXPECT_FALSE(D().FindSafeCopies()) << "an empty copy is nothing to offer";
    D().OpenAtStartup();
    EXPECT_TRUE(Box.Asked.empty());
    EXPECT_FALSE(fs::exists(dead + "~Vel1.vad"));

    SetDocDispatcher(std::make_unique<TDocDispatcher>());
    Touch(dead + "~Vel3.vad", HelloRtf);
    const std::string trash = TrashFolderFor(dead + "~Vel3.vad");
    ASSERT_TRUE(D().FindSafeCopies());
    Box.Answers = {mrNo};
    D().OpenAtStartup();
    EXPECT_TRUE(Asked("Safe Copies (1)"));
    EXPECT_FALSE(fs::exists(dead + "~Vel3.vad"));
    EXPECT_EQ(Read(trash + "files/~Vel3.vad"), HelloRtf) << "a misclick loses nothing";
    EXPECT_TRUE(fs::exists(dead + "~Vel2.vadx"));
}

// Pruning by the version limit deletes only stamped backups, per document; files the user
// keeps in the folder survive.
TEST_F(SafeCopiesTest, BackupsArePrunedByVersionLimitBesideUnrelatedFiles) {
    Options().LoadSave.Backup_MaxFiles = 2; // 3 versions
    const std::vector<std::string> unrelated = {"notes.txt", "Report final.rtf",
                                                "Report 24-13-45 9999.rtf", "Report.rtf"};
    for (const std::string& name : unrelated)
        Touch(Backups + name);
    for (int day = 1; day <= 4; ++day)
        for (const std::string name : {"Report", "Other"}) {
            const std::string path =
                Backups + name + " 20-01-0" + std::to_string(day) + " 1000.rtf";
            Touch(path);
            SetFileTime(path, 2020, 1, day, 10, 0);
        }
    TDoc& doc = Open("Report.rtf");
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));

    std::vector<std::string> expected = unrelated;
    // Report keeps its two newest and gets the new one; Other keeps its three newest.
    expected.insert(expected.end(), {"Report 20-01-03 1000.rtf", "Report 20-01-04 1000.rtf",
                                     "Report 24-05-31 1742.rtf", "Other 20-01-02 1000.rtf",
                                     "Other 20-01-03 1000.rtf", "Other 20-01-04 1000.rtf"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Backups), expected);
    EXPECT_EQ(Read(Backups + "Report 24-05-31 1742.rtf"), HelloRtf);
    // The copy keeps the file's last-write time.
    EXPECT_EQ(GetBackupStamp(Backups + "Report 24-05-31 1742.rtf"), " 24-05-31 1742");
}

TEST_F(SafeCopiesTest, BackupsRespectTheIntervalAndNeverOverwriteOneAnother) {
    TDoc& doc = Open("Report.rtf");
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));
    // A second save within the minimum interval (2 minutes): no second backup, but go on.
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 43);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));
    EXPECT_EQ(FilesIn(Backups), std::vector<std::string>{"Report 24-05-31 1742.rtf"});
    // Save to Backups ignores the interval; a backup of the same minute gets the next one.
    doc.File.BackupStoring = true;
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    WriteFileAtomic(doc.FileName, "second");
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));
    EXPECT_EQ(FilesIn(Backups),
              (std::vector<std::string>{"Report 24-05-31 1742.rtf", "Report 24-05-31 1743.rtf"}));
    EXPECT_EQ(Read(Backups + "Report 24-05-31 1742.rtf"), HelloRtf);
    EXPECT_EQ(Read(Backups + "Report 24-05-31 1743.rtf"), "second");

    // Without the option nothing is stored, unless Save to Backups asks.
    Options().LoadSave.LoadSaveFlags &= ~0x10;
    doc.File.BackupStoring = false;
    SetFileTime(doc.FileName, 2024, 6, 1, 9, 0);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));
    EXPECT_EQ(FilesIn(Backups).size(), 2u);
}

TEST_F(SafeCopiesTest, TheBackupTimerKeepsTheFileAndTheCurrentStateAtItsInterval) {
    TDoc& doc = OpenModified("Report.rtf");
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    int64_t now = 0;
    TTimerEnvironment env;
    env.Clock = [&] { return now; };
    env.OpenDocuments = [&] { return std::vector<TDoc*>{&doc}; };
    InstallBackupTimer(env);
    TMainTimers timers(env);
    Options().LoadSave.Backup_MinDiff = 2; // every 5 minutes
    timers.Tick(tmHousekeeping);           // the document is met: its interval starts
    now = 5 * 60000 + 1;
    timers.Tick(tmHousekeeping);
    const std::vector<std::string> first = FilesIn(Backups);
    ASSERT_EQ(first.size(), 2u) << "the file as saved and the state being edited";
    EXPECT_EQ(first[0], "Report 24-05-31 1742.rtf");
    EXPECT_EQ(Read(Backups + first[0]), HelloRtf);
    EXPECT_TRUE(doc.Modified) << "a backup is no save";

    // Nothing changed since: no backup at the next interval; the option off: none at all.
    now += 5 * 60000 + 1;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(FilesIn(Backups), first);
    Options().LoadSave.LoadSaveFlags &= ~0x10;
    ++doc.UndoIndex;
    now += 5 * 60000 + 1;
    timers.Tick(tmHousekeeping);
    EXPECT_EQ(FilesIn(Backups), first);
}

TEST_F(SafeCopiesTest, SeparateFoldersPerDocumentWhenMoreThanOneVersionIsKept) {
    Options().LoadSave.LoadSaveFlags |= 0x20;
    TDoc& doc = Open("Report.rtf");
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    ASSERT_TRUE(SaveToBackups(doc, doc.FileName, doc.FileName));
    EXPECT_EQ(FilesIn(Backups), std::vector<std::string>{"Report.rtf/Report 24-05-31 1742.rtf"});
}

TEST_F(SafeCopiesTest, SizeLimitQuestion) {
    struct Case {
        const char* name;
        uint16_t answer;
        bool result;
        std::vector<std::string> left;
        int32_t limit;
    };
    const std::string big(700 * 1024, 'x');
    const Case cases[] = {
        {"Yes removes the oldest until it fits",
         mrYes,
         true,
         {"A 20-01-02 1000.rtf", "Report 24-05-31 1742.rtf"},
         2},
        // 2 MB do not hold 2.1 MB: 2 * 120 % rounds to 2, so one more megabyte
        {"No raises the limit until it holds",
         mrNo,
         true,
         {"A 20-01-01 1000.rtf", "A 20-01-02 1000.rtf", "Report 24-05-31 1742.rtf"},
         3},
        {"Cancel stores nothing",
         mrCancel,
         false,
         {"A 20-01-01 1000.rtf", "A 20-01-02 1000.rtf"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Backups);
        Touch(Backups + "A 20-01-01 1000.rtf", big);
        Touch(Backups + "A 20-01-02 1000.rtf", big);
        SetFileTime(Backups + "A 20-01-01 1000.rtf", 2020, 1, 1, 10, 0);
        SetFileTime(Backups + "A 20-01-02 1000.rtf", 2020, 1, 2, 10, 0);
        Options().LoadSave.Backup_MaxAmount = 2;
        SetDocDispatcher(std::make_unique<TDocDispatcher>());
        TDoc& doc = Open("Report.rtf", big);
        SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
        Box.Asked.clear();
        Box.Answers = {c.answer};
        EXPECT_EQ(SaveToBackups(doc, doc.FileName, doc.FileName), c.result);
        EXPECT_TRUE(Asked("Your backup folder has reached its size limit."));
        EXPECT_EQ(FilesIn(Backups), c.left);
        EXPECT_EQ(Options().LoadSave.Backup_MaxAmount, c.limit);
    }
}

// A backup that cannot be written (a full disk) costs none of the backups there were: the
// new copy is made before the old versions are pruned.
TEST_F(SafeCopiesTest, AFailedBackupCopyKeepsTheOldVersion) {
    Options().LoadSave.Backup_MaxFiles = 0; // one version
    const std::string old = Backups + "Report 20-01-01 1000.rtf";
    TDoc& doc = Open("Report.rtf", std::string(256 * 1024, 'x'));
    SetFileTime(doc.FileName, 2024, 5, 31, 17, 42);
    fs::create_directories(Backups);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small disk of its own where this process may mount one (in a mount namespace
        // that ends with it), else a file-size limit that fails the copy the same way.
        const bool disk = unshare(CLONE_NEWNS) == 0 &&
                          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          mount("tmpfs", Backups.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!disk) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{65536, 65536};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        Touch(old, HelloRtf);
        SetFileTime(old, 2020, 1, 1, 10, 0);
        int code = 0;
        if (SaveToBackups(doc, doc.FileName, doc.FileName)) code |= 1;
        if (!Asked("Error creating backup file (Report 24-05-31 1742.rtf)")) code |= 2;
        if (Read(old) != HelloRtf) code |= 4;
        if (FilesIn(Backups) != std::vector<std::string>{"Report 20-01-01 1000.rtf"}) code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SafeCopiesTest, TooLongABackupNameIsRefusedWithItsMessage) {
    TDoc& doc = Open("Report.rtf");
    const std::string longName = Folder + std::string(250, 'n') + ".rtf";
    ASSERT_FALSE(SaveToBackups(doc, longName, doc.FileName));
    EXPECT_TRUE(Asked("because this filename is too long"));
    EXPECT_TRUE(FilesIn(Backups).empty());
}

} // namespace
} // namespace vel
