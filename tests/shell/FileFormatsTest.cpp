// The save filter order, and documents handed out as files: a ZIP archive of saved and unsaved
// documents, and mail attachments with their names made unique.

#include "shell/FileFormats.h"

#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "platform/system/Files.h"
#include "shell/DocDisp.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/LayoutFixture.h"
#include "ui/MessageBox.h"

namespace vel::test {
namespace {

TEST(FileFormats, SaveFilterIndexesSkipTheFormatsWithoutAWriter) {
    // Format codes 0 RTF, 1 DOC, 2 DOCX, 3 ODT (read only), 4 encrypted, 5 Write (read
    // only), 6 plain text.
    const int32_t indexOf[] = {1, 2, 3, 0, 4, 0, 5};
    for (int32_t format = 0; format < 7; ++format) {
        EXPECT_EQ(FormatToSaveFilterIndex(format), indexOf[format]) << format;
        if (indexOf[format]) {
            EXPECT_EQ(SaveFilterIndexToFormat(indexOf[format]), format);
        }
    }
    EXPECT_EQ(SaveFilterIndexToFormat(0), -1);
    EXPECT_EQ(SaveFilterIndexToFormat(6), -1);
}

TEST(FileFormats, RepeatedAttachmentNamesAreNumbered) {
    const std::vector<std::string> names = MailAttachmentNames(
        {"/a/Report.rtf", "/b/Report.rtf", "/c/Notes", "/d/Report.rtf", "/e/Notes"});
    const std::vector<std::string> expected = {"Report.rtf", "Report (1).rtf", "Notes",
                                               "Report (2).rtf", "Notes (1)"};
    EXPECT_EQ(names, expected);
}

class SendingTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        SetMessageBoxService(&boxes);
    }
    void TearDown() override {
        SetMailLauncher({});
        SetMessageBoxService(nullptr);
    }
    TScratchHome home;
    TRecordingMessageBox boxes;
    TDocDispatcher dispatcher;
};

TEST_F(SendingTest, ZipHoldsSavedFilesAndCopiesOfUnsavedDocuments) {
    const std::string saved = home.Root + "docs/Saved.rtf";
    Touch(saved, "{\\rtf1\\ansi kept as it is\\par}");
    ASSERT_TRUE(dispatcher.OpenPath(saved));
    ASSERT_TRUE(dispatcher.NewDocument(std::string(), 0, 0));
    TDoc* untitled = dispatcher.GetDocument(1);
    const std::string archive = home.Root + "out/both.zip";
    std::filesystem::create_directories(home.Root + "out");
    ASSERT_TRUE(SaveDocumentsAsZip({dispatcher.GetDocument(0), untitled}, archive));

    TUnpackedZip zip(ReadWholeFile(archive), "");
    ASSERT_EQ(zip.Count(), 2);
    const int32_t own = zip.IndexOf("Saved.rtf");
    ASSERT_GE(own, 0);
    EXPECT_EQ(zip.ReadEntry(own), "{\\rtf1\\ansi kept as it is\\par}");
    const int32_t copy = zip.IndexOf(std::filesystem::path(untitled->FileName).filename().string());
    ASSERT_GE(copy, 0);
    EXPECT_EQ(zip.ReadEntry(copy).compare(0, 6, "{\\rtf1"), 0);
    // The temporary copy is gone again.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetTempFolder()) /
                                         std::filesystem::path(untitled->FileName).filename()));
}

// A document read from a copy of a file another program holds is sent as the copy the user
// sees, not as the file in use.
TEST_F(SendingTest, AWorkingCopyOfAFileInUseIsSentAsATemporaryCopy) {
    const std::string saved = home.Root + "docs/InUse.rtf";
    Touch(saved, "{\\rtf1\\ansi held elsewhere\\par}");
    ASSERT_TRUE(dispatcher.OpenPath(saved));
    TDoc* doc = dispatcher.GetDocument(0);
    doc->SetFlag(flOpenedFromCopy, true);
    std::vector<TFileToSend> files;
    ASSERT_TRUE(PrepareFilesForSending({doc}, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].TemporaryCopy);
    EXPECT_NE(files[0].Path, doc->FileName);
    DeleteTemporaryCopies(files);
}

TEST_F(SendingTest, MailGetsEachFileOnceUnderAUniqueName) {
    Touch(home.Root + "a/Report.rtf", "one");
    Touch(home.Root + "b/Report.rtf", "two");
    std::vector<std::string> attached;
    SetMailLauncher([&](const std::vector<std::string>& files) {
        attached = files;
        return true;
    });
    SendFilesByMail({home.Root + "a/Report.rtf", home.Root + "b/Report.rtf"},
                    {home.Root + "a/Report.rtf", home.Root + "b/Report.rtf"});
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(std::filesystem::path(attached[0]).parent_path(),
              std::filesystem::path(attached[1]).parent_path());
    EXPECT_EQ(std::filesystem::path(attached[1]).filename(), "Report (1).rtf");
    EXPECT_EQ(ReadWholeFile(attached[1]), "two");
    EXPECT_TRUE(boxes.Asked.empty());

    // A mail program that cannot be started: the user is told which file to send.
    SetMailLauncher([&](const std::vector<std::string>& files) {
        attached = files;
        return false;
    });
    SendFilesByMail({home.Root + "a/Report.rtf"}, {home.Root + "a/Report.rtf"});
    ASSERT_EQ(attached.size(), 1u);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Text,
              std::string(MailLaunchErrorMessage) + "\r\rThe file to send is:\r\r" + attached[0]);
}

} // namespace
} // namespace vel::test
