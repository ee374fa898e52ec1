// The document previewer: a file's first page as a picture, read without a word to the user
// and without disturbing a load of the user's that is running.

#include "docwindow/gui/DocPreview.h"

#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/readers/Load.h"
#include "engine/readers/LoadServices.h"
#include "platform/system/Files.h"
#include "tests/docwindow/gui/DocWindowSuite.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vel {
namespace {

// Runs files through a previewer and checks the bitmap it draws, the zoom it picks, what it frees
// and how it fails. A successful load provides the document and a hidden window, from which the
// bitmap is then drawn; a further load or a clear discards them. Recorders stand in for the
// message box and the load services during each test, so silence can be checked as empty records.
const std::string kData = VELMORAN_TEST_DATA;

class DocPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::SetUpDocWindowSuite(); }
    static void TearDownTestSuite() { FreeSharedManagers(); }
    void SetUp() override {
        SetMessageBoxService(&box_);
        SetLoadServices(&services_);
        // The process id keeps test programs running side by side out of each other's folder,
        // which matters because the teardown deletes it whole.
        folder_ =
            std::filesystem::temp_directory_path() / ("docpreview-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Both recorders are fixture members registered by address, so they are unregistered
        // before they are destroyed.
        SetLoadServices(nullptr);
        SetMessageBoxService(nullptr);
        std::filesystem::remove_all(folder_);
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        WriteFileAtomic(path, content);
        return path;
    }
    TRecordingMessageBox box_;
    TRecordingLoadServices services_;
    std::filesystem::path folder_;
};

TEST_F(DocPreviewTest, APageAtFullSizeGivesABitmapAtLeastTheScreen) {
    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.LoadFile(kData + "/rtf/formatting.rtf", dfDetect));
    ASSERT_TRUE(previewer.Loaded && previewer.Doc);
    // The window renders but is never shown.
    ASSERT_NE(previewer.Window(), nullptr);
    EXPECT_FALSE(previewer.Window()->isVisible());
    EXPECT_TRUE(previewer.Window()->FState & dfDetached);

    std::unique_ptr<gdi::TCanvas> bitmap;
    // The pointer is still null here, so the call has to create the bitmap itself.
    previewer.DrawToBitmap(bitmap, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GE(bitmap->Width(), 1920);
    EXPECT_GE(bitmap->Height(), 1080);
    EXPECT_EQ(previewer.Doc->Zoom, 100);
    // The rectangle is measured against white, so an empty one would mean that nothing was drawn
    // on the page.
    EXPECT_FALSE(GetBitmapContentRect(*bitmap, gdi::MakeRgb(255, 255, 255)).IsEmpty());

    // A page larger than the screen sizes the bitmap to the page and 20 pixels.
    previewer.ScreenWidth = previewer.ScreenHeight = 100;
    // The bitmap from the first call is passed in again, yet without fitting its old size does not
    // count: the page decides.
    previewer.DrawToBitmap(bitmap, false);
    const TPageSetup& page = previewer.Doc->GetSectionGroupStart(0)->PageSetup;
    // At 96 dots per inch a pixel is 15 twips, so a page 12240 twips wide would give 816 + 20 =
    // 836 pixels.
    EXPECT_EQ(bitmap->Width(), TDoc::TwipsToScreenPixels(page[psWidth]) + 20);
    EXPECT_EQ(bitmap->Height(), TDoc::TwipsToScreenPixels(page[psHeight]) + 20);
}

TEST_F(DocPreviewTest, FitZoomsTheTextWidthIntoTheBitmap) {
    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.LoadFile(kData + "/rtf/formatting.rtf", dfRTF));
    // When fitting, the caller's bitmap sets the size and the zoom adapts to it, the reverse of
    // the full-size case.
    std::unique_ptr<gdi::TCanvas> bitmap = gdi::TCanvas::CreateImage(250, 600);
    previewer.DrawToBitmap(bitmap, true);
    EXPECT_EQ(bitmap->Width(), 250); // kept
    EXPECT_EQ(bitmap->Height(), 600);
    EXPECT_EQ(previewer.Doc->ZoomMode, 2);
    // At 50 percent, 250 pixels would show 500 pixels of full-size width; a lower zoom means that
    // more than this had to fit.
    EXPECT_LT(previewer.Doc->Zoom, 50);
    const gdi::TRect content = GetBitmapContentRect(*bitmap, gdi::MakeRgb(255, 255, 255));
    ASSERT_FALSE(content.IsEmpty());
    // The text reaches across most of the bitmap.
    EXPECT_GT(content.Width(), 150);
}

TEST_F(DocPreviewTest, ASecondLoadFreesTheFirstAndClearEmpties) {
    TDocPreviewer previewer;
    ASSERT_TRUE(previewer.LoadFile(kData + "/rtf/formatting.rtf", dfDetect));
    // A QPointer turns null when its object is deleted, so it tells a freed window from one merely
    // replaced.
    QPointer<QObject> first = previewer.Window();
    ASSERT_TRUE(previewer.LoadFile(kData + "/rtf/tables.rtf", dfDetect));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(previewer.Loaded);
    previewer.Clear();
    EXPECT_FALSE(previewer.Loaded);
    EXPECT_EQ(previewer.Doc, nullptr);
    EXPECT_EQ(previewer.Window(), nullptr);
}

// Each of these fails to load with nothing asked and nothing said in the status bar.
TEST_F(DocPreviewTest, AFileThatWouldAskFailsQuietly) {
    // The written file exists before the loop starts, because the initializer calls Write. Naming
    // RTF as its format, instead of detecting it, makes plain words a failure.
    const struct {
        std::string File;
        int32_t Format;
    } cases[] = {
        {Write("plain.rtf", "just some words, not RTF\r\n"), dfRTF},
        {folder_.string(), dfDetect},                     // a folder
        {kData + "/seeds/encrypted/hello.cod", dfDetect}, // wants a password
        {(folder_ / "absent.rtf").string(), dfDetect},
    };
    for (const auto& c : cases) {
        TDocPreviewer previewer;
        EXPECT_FALSE(previewer.LoadFile(c.File, c.Format)) << c.File;
        EXPECT_FALSE(previewer.Loaded);
        EXPECT_EQ(previewer.Doc, nullptr);
    }
    // The recorders are read after the loop, so one stray message from any of the cases fails the
    // test.
    EXPECT_TRUE(box_.Asked.empty());
    EXPECT_EQ(services_.PasswordDialogs, 0);
    EXPECT_TRUE(services_.StatusMessages.empty());
    EXPECT_TRUE(services_.ProgressTexts.empty());
}

TEST_F(DocPreviewTest, AReadOfTheUsersRunningMeanwhileKeepsItsState) {
    // The environment is shared by reference, so the values set here imitate a load in progress
    // that the previewer's own load must leave as it was.
    TLoadEnvironment& environment = LoadEnvironment();
    environment.ShowProgress = true;
    environment.WorkBlockInUse = true;
    // A recognisable fill shows both an overwritten byte and a changed length.
    environment.WorkBlock.assign(64, 0xAB);
    services_.BeginProgress(100, "Loading document \"mine.rtf\" ...");
    services_.SetProgress(40);

    TDocPreviewer previewer;
    // EXPECT rather than ASSERT lets a failed load still reach the reset at the end.
    EXPECT_TRUE(previewer.LoadFile(kData + "/rtf/tables.rtf", dfDetect));

    EXPECT_TRUE(environment.ShowProgress);
    EXPECT_TRUE(environment.WorkBlockInUse);
    EXPECT_EQ(environment.WorkBlock, std::vector<uint8_t>(64, 0xAB));
    // The single text is the one from BeginProgress above; a second would come from the previewer.
    EXPECT_EQ(services_.ProgressTexts.size(), 1u);
    EXPECT_EQ(services_.ProgressPosition, 40);
    EXPECT_TRUE(services_.StatusMessages.empty());
    // The environment outlives this test, so its flags and block are reset, or later tests in the
    // process would start with a load seemingly under way.
    environment.ShowProgress = environment.WorkBlockInUse = false;
    environment.WorkBlock.clear();
}

} // namespace
} // namespace vel
