#include "core/ConstTables.h"
#include "engine/readers/rtf/RtfReader.h"
#include "platform/system/Files.h"
#include "tests/engine/SampleDocuments.h"
#include "tests/engine/SaveTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace vel;
using namespace vel::test;

namespace {

mode_t ModeOf(const std::string& file) {
    struct stat st {};
    stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

// Names in the folder other than the ones given: temporary files left behind.
std::vector<std::string> OtherFiles(const std::filesystem::path& folder,
                                    std::initializer_list<std::string> known) {
    std::vector<std::string> other;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) other.push_back(name);
    }
    return other;
}

// A document of many paragraphs, so a save takes a while.
void BuildLargeDocument(TDoc& doc, int32_t paragraphs) {
    DocBuilder b(doc);
    for (int32_t i = 0; i < paragraphs; ++i)
        b.Add(RunBuilder()
                  .Text("Paragraph " + std::to_string(i) + " of a long document, ")
                  .Attr(cfBold, 1)
                  .Text("with some bold text")
                  .Attr(cfBold, 0)
                  .Text(" and more words to fill the line.")
                  .ParMark());
    b.Finish();
}

} // namespace

// A save replaces the file whole (a shorter document leaves no tail of the old one), keeps the
// file's permissions, and brings the document to its saved state.
TEST_F(SaveTest, AFileSaveReplacesTheFileAndMarksTheDocumentSaved) {
    const std::string file = (folder_ / "letter.rtf").string();
    WriteFileBytes(file, std::string(100000, 'x'));
    chmod(file.c_str(), 0640);
    TDoc doc(true);
    BuildSample(doc, "formatting");
    doc.SetModified(true);
    doc.SetFlag(flNeverSaved, true);
    doc.FormatCode = dfTXT;
    ASSERT_EQ(SaveToFile(doc, file, dfRTF), 0);
    const std::string written = ReadFileBytes(file);
    EXPECT_EQ(written.substr(0, 6), "{\\rtf1");
    EXPECT_EQ(written.back(), '}');
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(doc.Modified, 0);
    EXPECT_EQ(doc.Flag(flNeverSaved), 0);
    EXPECT_EQ(doc.FormatCode, dfRTF);
    EXPECT_NE(doc.Props.Modified, 0);
    EXPECT_EQ(doc.Props.LastModifiedBy, u"Tester");
    EXPECT_EQ(doc.Flag(flSaving), 0);
    EXPECT_EQ(services_.RecentDocuments, std::vector<std::string>{file});
    EXPECT_EQ(services_.SavedStates, 1);
    ASSERT_EQ(services_.ProgressTexts.size(), 1u);
    EXPECT_EQ(services_.ProgressTexts[0], "Saving document \"" + file + "\" ...");
    EXPECT_TRUE(OtherFiles(folder_, {"letter.rtf"}).empty());
    EXPECT_TRUE(box_.Asked.empty());
}

// Copies, backups, safe copies and selections saved to another file leave the document's
// saved state as it was.
TEST_F(SaveTest, CopiesLeaveTheSavedStateAlone) {
    struct Case {
        const char* Name;
        uint8_t Flags;
        bool TDocFileState::*Kind;
        const char* Progress;
        bool Recent;
    };
    const Case cases[] = {
        {"copy", sfCopy, nullptr, "Saving document", false},
        {"selection", sfCopy, &TDocFileState::SavingSelection, "Saving document", true},
        {"safe copy", sfCopy, &TDocFileState::WritingSafeCopy, "Creating a Safe Copy for \"own",
         false},
        {"backup", sfCopy, &TDocFileState::MakingBackup, "Creating backup for \"own", false},
    };
    for (const Case& c : cases) {
        services_ = TRecordingSaveServices{};
        TDoc doc(true);
        BuildSample(doc, "lists");
        doc.SetModified(true);
        doc.FormatCode = dfTXT;
        doc.Props.Modified = 1234;
        if (c.Kind) doc.File.*c.Kind = true;
        const std::string file = (folder_ / "copy.rtf").string();
        doc.FileName = file;
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Flags = c.Flags;
        options.OwnFileName = "own.rtf";
        ASSERT_EQ(doc.Save(options), 0) << c.Name;
        EXPECT_EQ(doc.Modified, 1) << c.Name;
        EXPECT_EQ(doc.FormatCode, dfTXT) << c.Name;
        EXPECT_EQ(doc.Props.Modified, 1234) << c.Name;
        EXPECT_EQ(services_.SavedStates, 0) << c.Name;
        EXPECT_EQ(services_.RecentDocuments.size(), c.Recent ? 1u : 0u) << c.Name;
        ASSERT_EQ(services_.ProgressTexts.size(), 1u) << c.Name;
        EXPECT_EQ(services_.ProgressTexts[0].rfind(c.Progress, 0), 0u)
            << services_.ProgressTexts[0];
    }
}

// A save that cannot create its file says so, asks Retry or Cancel (Cancel when nobody is
// there to answer), and leaves the document as it was.
TEST_F(SaveTest, AFailedSaveSaysSoAndChangesNothing) {
    TDoc doc(true);
    BuildSample(doc, "tables");
    doc.SetModified(true);
    doc.FormatCode = dfTXT;
    const std::string file = (folder_ / "missing" / "doc.rtf").string();
    box_.Answers = {mrRetry}; // the second box gets the default answer: Cancel
    EXPECT_EQ(SaveToFile(doc, file), 2);
    ASSERT_EQ(box_.Asked.size(), 2u);
    EXPECT_EQ(box_.Asked[0].Text, "Cannot create file \"" + file + "\".");
    EXPECT_EQ(box_.Asked[0].MsgType, mtError);
    EXPECT_EQ(box_.Asked[0].Buttons, ButtonBit(mbRetry) | ButtonBit(mbCancel));
    EXPECT_EQ(doc.Modified, 1);
    EXPECT_EQ(doc.FormatCode, dfTXT);
    EXPECT_EQ(doc.Flag(flSaving), 0);
    EXPECT_TRUE(services_.RecentDocuments.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Saving through a symbolic link writes the link's target; the link stays a link.
TEST_F(SaveTest, SavingThroughALinkWritesItsTarget) {
    std::filesystem::create_directories(folder_ / "real");
    const std::string target = (folder_ / "real" / "doc.rtf").string();
    WriteFileBytes(target, "old");
    chmod(target.c_str(), 0600);
    const std::string link = (folder_ / "link.rtf").string();
    std::filesystem::create_symlink("real/doc.rtf", link);
    TDoc doc(true);
    BuildSample(doc, "fields");
    ASSERT_EQ(SaveToFile(doc, link), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target).substr(0, 6), "{\\rtf1");
    EXPECT_EQ(ModeOf(target), 0600u);
}

// A file without write permission and a loop of links are refused with the box of a file
// that cannot be created; nothing is touched.
TEST_F(SaveTest, AReadOnlyFileAndALinkLoopAreRefusedUntouched) {
    const std::string readOnly = (folder_ / "locked.rtf").string();
    WriteFileBytes(readOnly, "old");
    chmod(readOnly.c_str(), 0444);
    const std::string loop = (folder_ / "loop.rtf").string();
    std::filesystem::create_symlink("back.rtf", loop);
    std::filesystem::create_symlink("loop.rtf", folder_ / "back.rtf");
    for (const std::string& file : {readOnly, loop}) {
        SCOPED_TRACE(file);
        box_.Asked.clear();
        TDoc doc(true);
        BuildSample(doc, "fields");
        doc.SetModified(true);
        EXPECT_EQ(SaveToFile(doc, file), 2);
        ASSERT_EQ(box_.Asked.size(), 1u);
        EXPECT_EQ(box_.Asked[0].Text, "Cannot create file \"" + file + "\".");
        EXPECT_EQ(box_.Asked[0].MsgType, mtError);
        EXPECT_EQ(doc.Modified, 1);
    }
    EXPECT_EQ(ReadFileBytes(readOnly), "old");
    EXPECT_EQ(ModeOf(readOnly), 0444u);
    EXPECT_EQ(std::filesystem::read_symlink(loop), "back.rtf");
    EXPECT_EQ(std::filesystem::read_symlink(folder_ / "back.rtf"), "loop.rtf");
    EXPECT_TRUE(OtherFiles(folder_, {"locked.rtf", "loop.rtf", "back.rtf"}).empty());
    chmod(readOnly.c_str(), 0644);
}

// The handle a document keeps on its file, and its lock, move to the file that replaced it.
TEST_F(SaveTest, TheKeptHandleMovesToTheNewFile) {
    const std::string file = (folder_ / "kept.rtf").string();
    WriteFileBytes(file, "old");
    TDoc doc(true);
    BuildSample(doc, "formatting");
    doc.File.Handle = open(file.c_str(), O_RDONLY);
    ASSERT_GE(doc.File.Handle, 0);
    ASSERT_EQ(flock(doc.File.Handle, LOCK_SH | LOCK_NB), 0);
    doc.File.Locked = true;
    ASSERT_EQ(SaveToFile(doc, file), 0);
    struct stat kept {
    }, named{};
    ASSERT_EQ(fstat(doc.File.Handle, &kept), 0);
    ASSERT_EQ(stat(file.c_str(), &named), 0);
    EXPECT_EQ(kept.st_ino, named.st_ino);
    EXPECT_TRUE(doc.File.Locked);
    const int other = open(file.c_str(), O_RDONLY);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0); // the shared lock holds the new file
    close(other);
    doc.CloseFileHandle();
    EXPECT_EQ(doc.File.Handle, -1);
}

// Documents saved inside the clip library stay out of the recent list and keep their state;
// the library is told it changed. The folder is compared on a path boundary.
TEST_F(SaveTest, TheClipLibraryIsComparedOnAFolderBoundary) {
    struct Case {
        const char* Path;
        const char* Folder;
        bool Inside;
    };
    const Case cases[] = {
        {"/a/Clip Library/x.rtf", "/a/Clip Library/", true},
        {"/a/clip library/sub/x.rtf", "/a/Clip Library", true},
        {"/a/Clip Library", "/a/Clip Library/", true},
        {"/a/Clip Library2/x.rtf", "/a/Clip Library/", false},
        {"/a/Clip Librar", "/a/Clip Library/", false},
        {"/a/x.rtf", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInFolder(c.Path, c.Folder), c.Inside) << c.Path << " in " << c.Folder;

    Options().ClipLib.ClipLibraryFolder = (folder_ / "Clip Library").string();
    for (const char* folder : {"Clip Library", "Clip Library2"}) {
        services_ = TRecordingSaveServices{};
        std::filesystem::create_directories(folder_ / folder);
        TDoc doc(true);
        BuildSample(doc, "formatting");
        doc.SetFlag(flNeverSaved, true);
        const bool inside = std::string_view(folder) == "Clip Library";
        ASSERT_EQ(SaveToFile(doc, (folder_ / folder / "clip.rtf").string()), 0);
        EXPECT_EQ(doc.Flag(flNeverSaved), inside ? 1 : 0) << folder;
        EXPECT_EQ(services_.RecentDocuments.size(), inside ? 0u : 1u) << folder;
        EXPECT_EQ(services_.ClipLibraryChanges, inside ? 1 : 0) << folder;
    }
}

// Word 97-2003 goes through the door like every written format: no message, a compound file.
TEST_F(SaveTest, TheWordFormatIsWritten) {
    TDoc doc(true);
    BuildSample(doc, "formatting");
    const std::string file = (folder_ / "written.doc").string();
    EXPECT_EQ(SaveToFile(doc, file, dfDOC), 0);
    EXPECT_TRUE(box_.Asked.empty());
    EXPECT_EQ(ReadFileBytes(file).substr(0, 4), "\xD0\xCF\x11\xE0");
    EXPECT_EQ(doc.FormatCode, dfDOC);
}

// A format this version only reads is refused at the door, never written as another format.
TEST_F(SaveTest, AReadOnlyFormatIsRefused) {
    for (const int32_t format : {int32_t{dfODT}, int32_t{dfWRI}}) {
        TDoc doc(true);
        BuildSample(doc, "formatting");
        const std::string file = (folder_ / "refused.odt").string();
        EXPECT_NE(SaveToFile(doc, file, format), 0) << format;
        EXPECT_FALSE(std::filesystem::exists(file)) << format;
        EXPECT_FALSE(box_.Asked.empty()) << format;
    }
}

// What the Word writer does not keep yet is named before a save, so nothing goes silently.
TEST_F(SaveTest, WhatTheWordFormatLosesIsNamed) {
    // pictures are written, and so are lists whose bullet is a picture
    for (const char* name : {"formatting", "fields", "notes", "sections", "lists", "pictures"}) {
        TDoc doc(true);
        BuildSample(doc, name);
        std::string losses;
        EXPECT_FALSE(doc.CollectFormatLosses(nullptr, dfDOC, losses)) << name;
        EXPECT_EQ(losses, "") << name;
    }
    auto read = [](TDoc& doc, const char* name) {
        return LoadRtfFromMemory(doc, ReadWholeFile(std::string(VELMORAN_TEST_DATA) + name)).Status;
    };
    TDoc bulleted(true);
    ASSERT_EQ(read(bulleted, "/rtf/lists.rtf"), TLoadStatus::Ok);
    std::string losses;
    EXPECT_FALSE(bulleted.CollectFormatLosses(nullptr, dfDOC, losses));
    // an embedded object keeps only the picture it shows
    TDoc objects(true);
    ASSERT_EQ(read(objects, "/rtf/pictures.rtf"), TLoadStatus::Ok);
    EXPECT_TRUE(objects.CollectFormatLosses(nullptr, dfDOC, losses));
    EXPECT_EQ(losses, "\r\n* Pictures.");
}

// What a format would lose is asked once per document; formats that keep everything ask
// nothing, and formats that cannot be written are refused at once.
TEST_F(SaveTest, TheFormatLossQuestion) {
    TDoc doc(true);
    DocBuilder b(doc);
    TDocObject* picture = b.Picture(VELMORAN_TEST_DATA "/pictures/seed-rgb.png", 100, 100);
    b.Add(RunBuilder()
              .Text("Only a ")
              .Rec(ccObject, static_cast<int32_t>(picture->Handle()))
              .ParMark());
    b.Finish();
    std::string losses;
    EXPECT_TRUE(doc.CollectFormatLosses(nullptr, dfTXT, losses));
    EXPECT_EQ(losses, "\r\n* Pictures.");
    EXPECT_FALSE(doc.CollectFormatLosses(nullptr, dfRTF, losses));

    EXPECT_FALSE(doc.CheckFormatLoss(nullptr, dfRTF));
    EXPECT_TRUE(box_.Asked.empty());
    box_.Answers = {mrYes};
    EXPECT_FALSE(doc.CheckFormatLoss(nullptr, dfTXT));
    ASSERT_EQ(box_.Asked.size(), 1u);
    EXPECT_NE(box_.Asked[0].Text.find("* Pictures."), std::string::npos);
    EXPECT_FALSE(doc.CheckFormatLoss(nullptr, dfTXT)); // the whole document asks once
    EXPECT_EQ(box_.Asked.size(), 1u);

    EXPECT_TRUE(doc.CheckFormatLoss(nullptr, dfODT));
    EXPECT_NE(box_.Asked.back().Text.find("\"OpenDocument ODF\" format"), std::string::npos);
}

// A save killed at any point leaves the old file whole: it is either the old file or the
// new one, never a mixture or a piece.
TEST_F(SaveTest, AKilledSaveNeverDamagesTheOriginal) {
    TDoc doc(true);
    BuildLargeDocument(doc, 4000);
    const std::string file = (folder_ / "big.rtf").string();
    const std::string original = "{\\rtf1 the original file}" + std::string(50000, ' ');
    // a file save stamps the revision time; the rest is what memory gets
    auto withoutTime = [](const std::string& rtf) {
        return std::regex_replace(rtf, std::regex("\\{\\\\revtim[^}]*\\}"), "");
    };
    const std::string fresh = SaveToMemory(doc);
    std::mt19937 random(17);
    for (int attempt = 0; attempt < 6; ++attempt) {
        WriteFileBytes(file, original);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            // every paragraph written says so through the pipe
            struct Tell : TRecordingSaveServices {
                int Fd = -1;
                void SetProgress(int32_t) override {
                    const char c = 'p';
                    (void)!write(Fd, &c, 1);
                }
            } tell;
            tell.Fd = pipeFds[1];
            SetSaveServices(&tell);
            TDocSavingOptions options;
            options.Range = doc.GetMainTextRange();
            doc.FileName = file;
            const uint8_t result = doc.Save(options);
            _exit(result);
        }
        close(pipeFds[1]);
        // kill after a random number of paragraphs (the first attempt at once, the last never)
        const int32_t stop = attempt == 0 ? 0 : attempt == 5 ? INT32_MAX : random() % 4000;
        char c;
        for (int32_t seen = 0; seen < stop && read(pipeFds[0], &c, 1) == 1; ++seen) {
        }
        if (stop != INT32_MAX) kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        const std::string now = withoutTime(ReadFileBytes(file));
        EXPECT_TRUE(now == original || now == fresh)
            << "attempt " << attempt << ": " << now.size() << " bytes";
        if (attempt == 5) {
            EXPECT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(now, fresh);
        }
    }
}

// A save to a full disk (a file-size limit here) reports the failure and keeps the original.
TEST_F(SaveTest, ASaveBeyondTheFileSizeLimitFails) {
    TDoc doc(true);
    BuildLargeDocument(doc, 2000);
    const std::string file = (folder_ / "limited.rtf").string();
    const std::string original = "{\\rtf1 small}";
    WriteFileBytes(file, original);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        doc.SetModified(true);
        int code = 0;
        if (SaveToFile(doc, file) != 2) code |= 1;
        if (ReadFileBytes(file) != original) code |= 2;
        if (box_.Asked.empty() || box_.Asked[0].Text != "Error writing file \"" + file + "\".")
            code |= 4;
        if (doc.Modified != 1) code |= 8;
        if (!OtherFiles(folder_, {"limited.rtf"}).empty()) code |= 16;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The output layer writes a block larger than its buffer whole, and hexadecimal data across
// buffer flushes, in order; every save turns progress back on.
TEST_F(SaveTest, TheOutputLayerKeepsBlocksWholeAndInOrder) {
    TDoc doc(true);
    doc.FileName = (folder_ / "output.bin").string();
    SaveEnvironment().ProgressFlag = false;
    TDocSavingOptions options;
    TSaveContext ctx(doc, options);
    ctx.OpenFile();
    std::string block(200000, 'b');
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    ctx.WriteText("head");
    ctx.WriteText(block);
    ctx.WriteHex(data.data(), static_cast<int32_t>(data.size()));
    ctx.WriteWord(0x4142);
    ctx.Flush();
    ASSERT_TRUE(ctx.CommitFile());
    std::string hex;
    for (uint8_t byte : data) {
        static constexpr char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    EXPECT_EQ(ReadFileBytes(doc.FileName), "head" + block + hex + "BA");

    BuildSample(doc, "formatting");
    SaveToMemory(doc);
    EXPECT_TRUE(SaveEnvironment().ProgressFlag);
}
