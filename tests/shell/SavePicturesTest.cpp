/*
 * Checks which file names are proposed and used when pictures and document clips are saved. Each
 * test scripts the dialog answers, runs the command, then compares the files on disk and the
 * proposals the dialogs recorded. A dialog without a scripted answer counts as cancelled but still
 * records its proposal, which is how the tests look at the next suggested name.
 */
#include "shell/SavePictures.h"

#include "engine/model/DocObjectImage.h"
#include "engine/writers/Save.h"
#include "output/PictureFiles.h"
#include "tests/shell/SaveFixture.h"
#include "ui/Png.h"

namespace vel {
namespace {

using namespace vel::test;
namespace fs = std::filesystem;

class SavePicturesTest : public SaveFixture {
protected:
    SavePicturesTest() {
        // The naming pattern and the last picture file are global and steer later proposals, so
        // they are reset both before and after each test.
        PictureNaming() = TPictureNaming{};
        LastPictureFile().clear();
        TPNGImage png;
        png.SetPixelFormat(24);
        png.SetSize(2, 2);
        std::string bytes;
        png.SaveToStream(bytes);
        for (auto& image : images) {
            image = std::make_unique<TDocObjectImage>(nullptr);
            image->Kind = ikPng;
            image->StoreToTempFile(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
        // The three pictures share these bytes, so a saved file can be compared with them exactly.
        Png = bytes;
    }
    ~SavePicturesTest() override {
        PictureNaming() = TPictureNaming{};
        LastPictureFile().clear();
    }
    std::vector<TDocObjectImage*> All() {
        return {images[0].get(), images[1].get(), images[2].get()};
    }
    std::unique_ptr<TDocObjectImage> images[3];
    std::string Png;
};

TEST_F(SavePicturesTest, TheRestFollowTheChosenNameSkippingTakenNumbers) {
    Touch(Folder + "Picture6.png", "taken");
    // One answer serves three pictures: the first takes Picture5, number 6 is occupied and stays
    // untouched, and the others become Picture7 and Picture8.
    Dialogs.Answers = {ChooseFile(Folder + "Picture5.png", pftPng + 1)};
    TRecordingSaveServices services;
    SetSaveServices(&services);
    EXPECT_EQ(SavePictures(nullptr, All()), 3);
    // The services object is local to the test, so it is unregistered before it goes out of scope.
    SetSaveServices(nullptr);
    EXPECT_EQ(services.ProgressTexts, std::vector<std::string>{"Saving pictures..."});
    ASSERT_EQ(Dialogs.Asked.size(), 1u);
    EXPECT_EQ(Dialogs.Asked[0].Title, "Save Picture As");
    for (const char* name : {"Picture5.png", "Picture7.png", "Picture8.png"})
        EXPECT_EQ(Read(Folder + name), Png) << name;
    EXPECT_EQ(Read(Folder + "Picture6.png"), "taken");

    // The next proposal goes on from there, in the folder last chosen.
    Dialogs.Asked.clear();
    EXPECT_FALSE(SavePictureAs(nullptr, *images[0], true, true));
    EXPECT_EQ(Dialogs.Asked[0].FileName, Folder + "Picture9.png");
}

TEST_F(SavePicturesTest, CancelledDialogSavesNothing) {
    EXPECT_EQ(SavePictures(nullptr, All()), 0);
    EXPECT_TRUE(fs::is_empty(Folder));
}

} // namespace
} // namespace vel

namespace vel {
namespace {

using namespace vel::test;

class ClipLibraryTest : public SaveFixture {};

TEST_F(ClipLibraryTest, DocumentClipsStayInTheLibraryAndTakeAProposedName) {
    const std::string library = GetClipLibraryFolder();
    TDoc& doc = Open("a.rtf", "{\\rtf1\\ansi Quarterly figures.\\par Second\\par}");
    doc.SetSelection(0, 0, 1, 3, 0);
    ASSERT_TRUE(doc.HasSelection());
    // The selection reaches into the second paragraph, yet the name comes from the first, without
    // its full stop.
    EXPECT_EQ(SuggestClipName(doc), "Quarterly figures");
    // The first answer lies outside the library, so it is refused with a message and the dialog
    // comes up again; the second one is accepted.
    Dialogs.Answers = {ChooseFile(Folder + "outside.rtf"),
                       ChooseFile(library + "Tables/Quarterly figures.rtf")};
    ASSERT_TRUE(AddToClipLibrary(doc));
    EXPECT_TRUE(Asked("Clips must be saved to the"));
    EXPECT_FALSE(std::filesystem::exists(Folder + "outside.rtf"));
    const std::string clip = library + "Tables/Quarterly figures.rtf";
    EXPECT_NE(Read(clip).find("Quarterly figures"), std::string::npos);
    EXPECT_EQ(Dialogs.Asked[0].FileName, library + "Quarterly figures.rtf");
    EXPECT_EQ(Options().ClipLib.RecentClip, clip);
    // The folder is remembered relative to the library: the clip's path without the library prefix
    // and the file name leaves "Tables".
    EXPECT_EQ(Options().ClipLib.AddTextClip_RecentFolder, "Tables");

    // Nothing to name it after: the first free "Clip %d".
    TDoc& blank = Open("b.rtf", "{\\rtf1\\ansi \\tab\\par Next\\par}");
    blank.SetSelection(0, 0, 1, 2, 0);
    // Forgets the folder left by the first clip, so that the proposal is expected directly in the
    // library.
    Options().ClipLib.AddTextClip_RecentFolder.clear();
    Dialogs.Asked.clear();
    EXPECT_FALSE(AddToClipLibrary(blank));
    EXPECT_EQ(Dialogs.Asked[0].FileName, library + "Clip 1.rtf");
}

} // namespace
} // namespace vel
