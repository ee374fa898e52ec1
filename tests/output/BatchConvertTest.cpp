// A batch as it runs file by file: a damaged file's message goes into the summary instead of
// a message box and the rest convert; the EPUBs of a batch go to KindleGen one at a time,
// its failures listed in the summary; a missing converter is said once.

#include "output/BatchConvert.h"

#include "core/Settings.h"
#include "core/StepProgress.h"
#include "engine/model/StyleSheet.h"
#include "tests/engine/EngineManagersTest.h"
#include "tests/engine/SampleDocuments.h"
#include "ui/MessageBox.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

class BatchRun : public EngineManagersTest {
protected:
    void SetUp() override {
        folder_ = fs::path(VELMORAN_TEST_OUTPUT) /
                  ("batch-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "src" / "sub");
        SetMessageBoxService(&boxes_);
        savedPath_ = getenv("PATH") ? getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        SetMessageBoxService(nullptr);
        fs::remove_all(folder_);
    }
    void Write(const std::string& relative, const std::string& bytes) {
        std::ofstream(folder_ / "src" / relative, std::ios::binary) << bytes;
    }
    // A batch of every file of the source folder to the format.
    TBatchConversion Batch(const char* format) {
        TBatchConversion batch;
        batch.SourceFolder = (folder_ / "src").string();
        batch.TargetFolder = (folder_ / "out").string();
        for (const char* extension : {"rtf", "docx"})
            CollectBatchFiles(batch.SourceFolder, extension, true, batch.Files);
        std::sort(batch.Files.begin(), batch.Files.end());
        batch.FormatIndex = BatchFormatIndex(format);
        return batch;
    }
    // A stand-in converter on PATH: it records its argument and fails (status 3) for a book
    // whose name holds "bad".
    void InstallStandInKindleGen() {
        const fs::path bin = folder_ / "bin";
        fs::create_directories(bin);
        const std::string path = (bin / "kindlegen").string();
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \""
                            << (bin / "books.txt").string()
                            << "\"\ncase \"$1\" in *bad*) echo 'cannot read it'; exit 3;; esac\n"
                               "exit 0\n";
        fs::permissions(path, fs::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
    }
    static std::string FileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Converted() {
        std::ifstream in(folder_ / "bin" / "books.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    TRecordingMessageBox boxes_;

private:
    std::string savedPath_;
};

TEST_F(BatchRun, ADamagedFileIsListedWithTheLoadersMessageAndTheRestConvert) {
    Write("a.rtf", "{\\rtf1\\ansi Hello\\par}");
    Write("broken.docx", "PK\x03\x04 this is no archive at all");
    Write("sub/c.rtf", "{\\rtf1\\ansi World\\par}");
    TBatchConversion batch = Batch("RTF");
    ASSERT_EQ(batch.Files.size(), 3u);
    while (batch.Step()) {
    }
    EXPECT_TRUE(boxes_.Asked.empty()) << boxes_.Asked.front().Text; // no box stopped it
    EXPECT_EQ(batch.Converted.size(), 2u);
    ASSERT_EQ(batch.Failed.size(), 1u);
    EXPECT_NE(batch.Failed[0].File.find("broken.docx"), std::string::npos);
    // What the loader said names the file.
    EXPECT_NE(batch.Failed[0].Reason.find("broken.docx"), std::string::npos)
        << batch.Failed[0].Reason;
    EXPECT_NE(
        batch.Summary().find("Failed " + batch.Failed[0].File + ": " + batch.Failed[0].Reason),
        std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "out" / "a.rtf"));
    EXPECT_TRUE(fs::exists(folder_ / "out" / "sub" / "c.rtf"));
}

// Every converted file follows the user's umask, e-books as documents, and a file converted
// again keeps the mode it was given since.
TEST_F(BatchRun, ConvertedFilesFollowTheUmaskAndKeepTheirMode) {
    struct TUmask {
        mode_t Saved = umask(022);
        ~TUmask() { umask(Saved); }
    } mask;
    Write("a.rtf", "{\\rtf1\\ansi Hello\\par}");
    auto mode = [&](const char* name) {
        return fs::status(folder_ / "out" / name).permissions() & fs::perms::mask;
    };
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read;
    for (const auto& [format, name] : {std::pair{"RTF", "a.rtf"}, {"EPUB", "a.epub"}}) {
        TBatchConversion batch = Batch(format);
        while (batch.Step()) {
        }
        ASSERT_EQ(batch.Converted.size(), 1u) << format;
        EXPECT_EQ(mode(name), shared) << format;
        fs::permissions(folder_ / "out" / name, fs::perms::owner_read | fs::perms::owner_write);
        TBatchConversion again = Batch(format);
        while (again.Step()) {
        }
        EXPECT_EQ(mode(name), fs::perms::owner_read | fs::perms::owner_write) << format;
    }
}

TEST_F(BatchRun, EveryEpubGoesToKindleGenAndItsFailuresJoinTheSummary) {
    Write("good.rtf", "{\\rtf1\\ansi A good book\\par}");
    Write("bad.rtf", "{\\rtf1\\ansi A bad book\\par}");
    InstallStandInKindleGen();
    TBatchConversion batch = Batch("EPUB");
    while (batch.Step()) {
    }
    batch.FinishMobiEditions();
    EXPECT_FALSE(batch.MobiPending());
    EXPECT_EQ(batch.Converted.size(), 2u);
    EXPECT_EQ(batch.MobiMade, 1);
    ASSERT_EQ(batch.MobiFailed.size(), 1u);
    const std::string bad = (folder_ / "out" / "bad.epub").string();
    EXPECT_EQ(batch.MobiFailed[0].File, bad);
    EXPECT_NE(batch.MobiFailed[0].Reason.find("exit status 3"), std::string::npos);
    EXPECT_NE(batch.MobiFailed[0].Reason.find("cannot read it"), std::string::npos);
    // Each book once, as one argument.
    const std::string books = Converted();
    EXPECT_NE(books.find(bad + "\n"), std::string::npos) << books;
    EXPECT_NE(books.find((folder_ / "out" / "good.epub").string() + "\n"), std::string::npos);
    EXPECT_EQ(std::count(books.begin(), books.end(), '\n'), 2);
    const std::string summary = batch.Summary();
    EXPECT_NE(summary.find("MOBI editions made: 1."), std::string::npos) << summary;
    EXPECT_NE(summary.find("No MOBI edition of " + bad), std::string::npos) << summary;
    EXPECT_TRUE(boxes_.Asked.empty());
}

// Stopping a batch's MOBI editions kills the running converter and starts no other: the
// wait for them ends at once and each book is listed as not made.
TEST_F(BatchRun, CancelledMobiEditionsEndTheWaitAndAreListed) {
    Write("one.rtf", "{\\rtf1\\ansi One\\par}");
    Write("two.rtf", "{\\rtf1\\ansi Two\\par}");
    const fs::path bin = folder_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "kindlegen") << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(bin / "kindlegen", fs::perms::owner_all);
    setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
    TBatchConversion batch = Batch("EPUB");
    while (batch.Step()) {
    }
    EXPECT_TRUE(batch.MobiPending());
    batch.CancelMobiEditions();
    batch.FinishMobiEditions();
    EXPECT_FALSE(batch.MobiPending());
    EXPECT_EQ(batch.MobiMade, 0);
    ASSERT_EQ(batch.MobiFailed.size(), 2u);
    for (const auto& failure : batch.MobiFailed)
        EXPECT_NE(failure.Reason.find("it was cancelled"), std::string::npos) << failure.Reason;
}

// Nothing is written through a symbolic link of the target tree (a file linked to one
// outside it, a folder linked to another), two sources of one name get two targets, and a
// loader's question reaches the summary as what happened, without the question.
TEST_F(BatchRun, TargetsAreNeverWrittenThroughLinksNorOverEachOther) {
    Write("good.rtf", "{\\rtf1\\ansi Good\\par}");
    fs::create_directories(folder_ / "src" / "sub" / "deeper");
    Write("sub/deeper/nested.rtf", "{\\rtf1\\ansi Nested\\par}");
    Write("notes.rtf", "{\\rtf1\\ansi Notes in RTF\\par}");
    Write("notes.txt", "Notes in text");
    Write("binary.txt", std::string("\x00\x01\x02\x03\xFF\xFE\x00\x00binary", 14));
    const fs::path outside = folder_ / "outside";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "victim.docx") << "the user's own file";
    fs::create_directories(folder_ / "out");
    fs::create_symlink(outside / "victim.docx", folder_ / "out" / "good.docx");
    fs::create_symlink(outside / "folder", folder_ / "out" / "sub");

    TBatchConversion batch = Batch("DOCX");
    batch.Files.clear();
    for (const char* extension : {"rtf", "txt"})
        CollectBatchFiles(batch.SourceFolder, extension, true, batch.Files);
    std::sort(batch.Files.begin(), batch.Files.end());
    EXPECT_TRUE(batch.ExistingTargets().empty()) << "links are skipped, not replaced";
    while (batch.Step()) {
    }
    EXPECT_EQ(FileText(outside / "victim.docx"), "the user's own file");
    EXPECT_TRUE(fs::is_empty(outside / "folder"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "out" / "good.docx"));
    ASSERT_EQ(batch.Skipped.size(), 2u);
    EXPECT_NE(batch.Skipped[0].find("good.docx is a symbolic link"), std::string::npos)
        << batch.Skipped[0];
    EXPECT_NE(batch.Skipped[1].find("sub is a symbolic link"), std::string::npos)
        << batch.Skipped[1];

    // notes.rtf and notes.txt: notes.docx and notes.txt.docx, both counted, both there
    EXPECT_EQ(batch.Converted.size(), 2u) << batch.Summary();
    EXPECT_TRUE(fs::exists(folder_ / "out" / "notes.docx"));
    EXPECT_TRUE(fs::exists(folder_ / "out" / "notes.txt.docx"));

    ASSERT_EQ(batch.Failed.size(), 1u) << batch.Summary();
    EXPECT_NE(batch.Failed[0].Reason.find("does not seem to be a valid text document"),
              std::string::npos)
        << batch.Failed[0].Reason;
    EXPECT_EQ(batch.Failed[0].Reason.find('?'), std::string::npos) << batch.Failed[0].Reason;
}

// A long file reports how far it is while it converts, and a report answered with stop ends
// the step at once: nothing is written and the file counts among those not converted.
TEST_F(BatchRun, ALongFileReportsItsProgressAndStopsWhenAsked) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "A line of text, number " + std::to_string(i) + ".\n";
    Write("long.txt", text);
    TBatchConversion batch = Batch("RTF");
    batch.Files = {(folder_ / "src" / "long.txt").string()};
    int64_t reported = -1, of = -1;
    TStepProgressScope stopAtOnce([&](int64_t position, int64_t maximum) {
        reported = position;
        of = maximum;
        return false;
    });
    EXPECT_FALSE(batch.Step());
    EXPECT_EQ(of, static_cast<int64_t>(text.size())) << "the load reports bytes of the file";
    EXPECT_GE(reported, 0);
    EXPECT_TRUE(batch.Stopped());
    EXPECT_TRUE(batch.Converted.empty());
    EXPECT_TRUE(batch.Failed.empty());
    EXPECT_FALSE(fs::exists(folder_ / "out" / "long.rtf"));
    EXPECT_NE(batch.Summary().find("1 documents were not converted"), std::string::npos)
        << batch.Summary();
}

TEST_F(BatchRun, AMissingKindleGenIsSaidOnceInTheSummary) {
    Write("one.rtf", "{\\rtf1\\ansi One\\par}");
    Write("two.rtf", "{\\rtf1\\ansi Two\\par}");
    setenv("PATH", "/nonexistent", 1);
    TBatchConversion batch = Batch("EPUB");
    while (batch.Step()) {
    }
    batch.FinishMobiEditions();
    EXPECT_EQ(batch.Converted.size(), 2u);
    EXPECT_TRUE(batch.KindleGenMissing);
    const std::string summary = batch.Summary();
    const size_t said = summary.find("No MOBI editions were made");
    ASSERT_NE(said, std::string::npos) << summary;
    EXPECT_EQ(summary.find("No MOBI editions were made", said + 1), std::string::npos);
    EXPECT_TRUE(boxes_.Asked.empty());

    // A batch to another format never asks for the converter.
    TBatchConversion rtf = Batch("DOCX");
    while (rtf.Step()) {
    }
    EXPECT_FALSE(rtf.KindleGenMissing);
    EXPECT_EQ(rtf.Summary().find("MOBI"), std::string::npos);
}

} // namespace
} // namespace vel
