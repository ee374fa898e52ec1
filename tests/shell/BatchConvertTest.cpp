/*
 * Runs the batch converter over a small folder tree that the fixture builds for each test. A
 * typical test passes the sorted paths from Collect to Batch, which fills a TBatchConversion, and
 * RunAll then calls Step until it returns false. After that the test compares Converted, Skipped,
 * Failed and Summary with the files found under Target. Two tests call the folder check and the
 * collecting function without converting anything.
 */
#include "output/BatchConvert.h"

#include "core/Zip.h"
#include "tests/shell/SaveFixture.h"

#include <filesystem>

namespace vel::test {
namespace {

namespace fs = std::filesystem;

class BatchConvertTest : public SaveFixture {
protected:
    // The names cover the collecting rules: an upper-case extension, two levels of subfolders, a
    // hidden folder, and "notes.docx.bak", whose last extension is not one that is asked for.
    // Nothing is written to Target here.
    BatchConvertTest() {
        Source = Home.Root + "src";
        Target = Home.Root + "out";
        Touch(Source + "/a.rtf", HelloRtf);
        Touch(Source + "/Upper.RTF", HelloRtf);
        Touch(Source + "/x/y.txt", "Hello from y\n");
        Touch(Source + "/x/deeper/z.rtf", HelloRtf);
        Touch(Source + "/.hidden/h.rtf", HelloRtf);
        Touch(Source + "/notes.docx.bak", "x");
    }
    std::vector<std::string> Collect(const std::vector<std::string>& extensions, bool sub) {
        std::vector<std::string> files;
        // The function appends to the list, so the results of several extensions add up. Sorting
        // afterwards makes the order independent of how the file system lists a folder.
        for (const std::string& e : extensions) CollectBatchFiles(Source, e, sub, files);
        std::sort(files.begin(), files.end());
        return files;
    }
    TBatchConversion Batch(const std::vector<std::string>& files, const std::string& format) {
        TBatchConversion batch;
        batch.SourceFolder = Source;
        batch.TargetFolder = Target;
        batch.Files = files;
        batch.FormatIndex = BatchFormatIndex(format);
        return batch;
    }
    static void RunAll(TBatchConversion& batch) {
        // The loop body is empty because Step does the work itself and returns false when nothing
        // is left to do.
        while (batch.Step()) {
        }
    }
    std::string Source, Target;
};

TEST_F(BatchConvertTest, CollectsByExactExtensionSkippingHiddenFoldersAndLinks) {
    // If links were followed, a.rtf would be collected twice and the files of "x" would come back
    // under "linkdir".
    fs::create_symlink(Source + "/a.rtf", Source + "/link.rtf");
    fs::create_symlink(Source + "/x", Source + "/linkdir");
    Touch(Source + "/.shown.rtf", HelloRtf); // a hidden file is converted
    Touch(Source + "/d.docx", "x");
    EXPECT_EQ(Collect({"rtf"}, false),
              (std::vector<std::string>{Source + "/.shown.rtf", Source + "/Upper.RTF",
                                        Source + "/a.rtf"}));
    EXPECT_EQ(Collect({"rtf", "txt"}, true),
              (std::vector<std::string>{Source + "/.shown.rtf", Source + "/Upper.RTF",
                                        Source + "/a.rtf", Source + "/x/deeper/z.rtf",
                                        Source + "/x/y.txt"}));
    EXPECT_TRUE(Collect({"doc"}, true).empty()); // ".docx" is not ".doc"
}

TEST_F(BatchConvertTest, TargetFolderInsideTheSourceTreeIsRefused) {
    // A prefix comparison of the texts is not enough: "src2" begins with "src" but lies beside it,
    // while "src/x/../new" resolves to "src/new" and lies inside. The parent of the source is
    // allowed as a target.
    struct Case {
        std::string target;
        bool refused;
    } cases[] = {{Source, true},           {Source + "/", true},        {Source + "/x", true},
                 {Source + "/x/../new", true}, {Home.Root + "src2", false}, {Home.Root, false},
                 {Target, false}};
    for (const Case& c : cases)
        EXPECT_EQ(!CheckBatchFolders(Source, c.target).empty(), c.refused) << c.target;
    // An empty result means accepted, so a source folder that does not exist must give a message
    // too.
    EXPECT_FALSE(CheckBatchFolders(Home.Root + "missing", Target).empty());
}

TEST_F(BatchConvertTest, ConvertedTreeMirrorsTheSourceTree) {
    for (const char* format : {"RTF", "DOCX", "EPUB"}) {
        SCOPED_TRACE(format);
        // Each format starts without a target folder, so the batch has to create "x" and
        // "x/deeper" itself.
        fs::remove_all(Target);
        TBatchConversion batch = Batch(Collect({"rtf", "txt"}, true), format);
        RunAll(batch);
        EXPECT_EQ(batch.Converted.size(), 4u) << batch.Summary();
        EXPECT_TRUE(batch.Failed.empty()) << batch.Summary();
        std::string extension = format;
        // The target keeps the letter case of the base name but gets a lower-case extension:
        // "Upper.RTF" becomes "Upper.docx".
        for (char& ch : extension) ch = static_cast<char>(std::tolower(ch));
        for (const char* name : {"/a.", "/Upper.", "/x/y.", "/x/deeper/z."})
            EXPECT_TRUE(fs::is_regular_file(Target + name + extension)) << name;
        EXPECT_FALSE(fs::exists(Target + "/.hidden"));
    }
    // EPUB is the last format of the loop, so its output is still there. An EPUB file is a ZIP
    // archive and begins with "PK".
    EXPECT_EQ(Read(Target + "/x/y.epub").substr(0, 2), "PK");
}

TEST_F(BatchConvertTest, DamagedFileIsListedAndTheRestConvert) {
    // a package that names a Word document but holds none
    TZipFile zip;
    ASSERT_TRUE(zip.Open(Source + "/b.docx"));
    ASSERT_TRUE(zip.AddBytes("<Types><Override ContentType=\"application/vnd.openxmlformats-"
                             "officedocument.wordprocessingml.document.main+xml\"/></Types>",
                             "[Content_Types].xml"));
    ASSERT_TRUE(zip.Close());
    // The damaged package and the missing "gone.rtf" stand before y.txt, so y.txt converts only if
    // the batch goes on after both. A missing file counts as skipped, not as failed.
    const std::vector<std::string> files = {Source + "/a.rtf", Source + "/b.docx",
                                            Source + "/gone.rtf", Source + "/x/y.txt"};
    TBatchConversion batch = Batch(files, "RTF");
    RunAll(batch);
    EXPECT_EQ(batch.Converted, (std::vector<std::string>{Source + "/a.rtf", Source + "/x/y.txt"}));
    ASSERT_EQ(batch.Failed.size(), 1u);
    EXPECT_EQ(batch.Failed[0].File, Source + "/b.docx");
    EXPECT_EQ(batch.Skipped.size(), 1u);
    const std::string summary = batch.Summary();
    EXPECT_NE(summary.find("Converted: 2. Skipped: 1. Failed: 1."), std::string::npos) << summary;
    EXPECT_NE(summary.find("b.docx"), std::string::npos);
    EXPECT_NE(Read(Target + "/x/y.rtf").find("Hello from y"), std::string::npos);
}

TEST_F(BatchConvertTest, ExistingTargetsAreSkippedWhenNotOverwritten) {
    Touch(Target + "/a.txt", "old");
    TBatchConversion batch = Batch({Source + "/a.rtf", Source + "/Upper.RTF"}, "TXT");
    // Only a.txt was put there beforehand, so Upper.txt is not reported. With overwriting off,
    // a.rtf is then skipped and Upper.RTF converted.
    EXPECT_EQ(batch.ExistingTargets(), std::vector<std::string>{Target + "/a.txt"});
    batch.OverwriteExisting = false;
    RunAll(batch);
    EXPECT_EQ(Read(Target + "/a.txt"), "old");
    EXPECT_EQ(batch.Converted.size(), 1u);
    EXPECT_EQ(batch.Skipped.size(), 1u);
}

TEST_F(BatchConvertTest, EncryptedBatchAsksThePasswordOnce) {
    // Two files need the password, so a count of 1 shows that the first answer serves the whole
    // batch.
    int asked = 0;
    TBatchConversion batch = Batch(Collect({"rtf"}, false), "COD");
    batch.AskPassword = [&](std::string& password) {
        ++asked;
        password = "secret";
        return true;
    };
    RunAll(batch);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(batch.Converted.size(), 2u) << batch.Summary();
    EXPECT_TRUE(fs::is_regular_file(Target + "/a.cod"));
    EXPECT_EQ(Read(Target + "/a.cod").find("Hello"), std::string::npos);

    TBatchConversion cancelled = Batch(Collect({"rtf"}, false), "COD");
    cancelled.AskPassword = [&](std::string&) { return false; };
    // The first batch left its files here; without removing them, the check for Upper.cod below
    // would find the old one.
    fs::remove_all(Target);
    RunAll(cancelled);
    EXPECT_TRUE(cancelled.Converted.empty());
    EXPECT_TRUE(cancelled.PasswordCancelled);
    EXPECT_FALSE(fs::exists(Target + "/Upper.cod"));
}

TEST_F(BatchConvertTest, StoppedBatchSaysWhatWasLeft) {
    TBatchConversion batch = Batch(Collect({"rtf"}, false), "RTF");
    // Two files are collected. The first Step converts one and returns true because another waits;
    // after Stop, the next Step returns false and the summary counts the one left.
    EXPECT_TRUE(batch.Step());
    batch.Stop();
    EXPECT_FALSE(batch.Step());
    EXPECT_NE(batch.Summary().find("1 documents were not converted"), std::string::npos);
    EXPECT_EQ(BatchProgressMessage(2, 5, Source + "/x/y.txt"),
              "Converting document 2 of 5 (y.txt) ...");
}

} // namespace
} // namespace vel::test
