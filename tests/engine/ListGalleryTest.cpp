// The List Gallery: the program's built-in lists by kind, what their labels read in a
// document, and a saved gallery that lacks a kind or names a default past its end.

#include "tests/engine/EditFixture.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/ListGallery.h"
#include "ui/FontManager.h"
#include "ui/Png.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel::test {
namespace {

class ListGalleryTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        FreeListGallery();
        saved_ = Options().Internal;
        savedGallery_ = Options().ListGallery;
        savedLibrary_ = Options().ClipLib.ClipLibraryFolder;
        Options().ClipLib.ClipLibraryFolder.clear();
    }
    void TearDown() override {
        FreeListGallery();
        Options().Internal = saved_;
        Options().ListGallery = savedGallery_;
        Options().ClipLib.ClipLibraryFolder = savedLibrary_;
        EditTest::TearDown();
    }
    // The document's copy of a gallery list, on one paragraph per level given.
    std::vector<std::u16string> Labels(const TAutoList& pattern, std::vector<int32_t> levels) {
        auto own = std::make_unique<TAutoList>(&doc);
        own->AssignToDoc(pattern, doc);
        const TAutoList* list = doc.AddList(std::move(own));
        const int32_t first = doc.StoryCounts[0];
        for (int32_t level : levels) {
            TParFormat format = DefaultParFormat;
            format[paList] = static_cast<int32_t>(list->Handle());
            format[paListLevel] = level;
            Para("Item", format);
        }
        doc.RenumberLists();
        std::vector<std::u16string> out;
        for (size_t i = 0; i < levels.size(); ++i) {
            std::u16string label =
                doc.GetParagraph(first + static_cast<int32_t>(i))->GetListLabelText();
            if (!label.empty() && (label.back() == u' ' || label.back() == u'\t'))
                label.pop_back(); // what follows the label
            out.push_back(label);
        }
        return out;
    }

private:
    TInternalOptions saved_;
    std::string savedGallery_, savedLibrary_;
};

TEST_F(ListGalleryTest, TheBuiltInGalleryHasItsTwentyListsByKind) {
    LoadListGallery(true);
    ASSERT_EQ(ListGalleryKind(0).size(), 8u);
    ASSERT_EQ(ListGalleryKind(1).size(), 7u);
    ASSERT_EQ(ListGalleryKind(2).size(), 5u);
    for (int32_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(ListGalleryDefault(kind), ListGalleryKind(kind).front()) << kind;

    // Bullets are characters of the symbol faces, in gallery order.
    const std::pair<const char*, char16_t> bullets[] = {
        {"Symbol", 0xF0B7}, {"Symbol", 0xF0B0},    {"Wingdings", 0xF0A7}, {"Wingdings", 0xF071},
        {"Symbol", 0xF02D}, {"Wingdings", 0xF076}, {"Wingdings", 0xF0D8}, {"Wingdings", 0xF0FC},
    };
    for (size_t i = 0; i < 8; ++i) {
        const TListLevel& level = ListGalleryKind(0)[i]->Levels[0];
        EXPECT_TRUE(ListGalleryKind(0)[i]->IsSingleLevel()) << i;
        EXPECT_EQ(level.LevelText, std::u16string(1, bullets[i].second)) << i;
        const TRegFont* font = FontManager()->GetRegFont(level.CharFormat[cfFont]);
        ASSERT_TRUE(font) << i;
        EXPECT_EQ(font->Name, bullets[i].first) << i;
        EXPECT_EQ(font->CharacterSet, SYMBOL_CHARSET) << i;
        EXPECT_EQ(level.ParFormat[paFirstIndent], -360) << i;
        EXPECT_EQ(level.ParFormat[paLeftIndent], 720) << i;
    }
    // The Roman numbers stand right-aligned.
    EXPECT_EQ(ListGalleryKind(1)[2]->Levels[0].Alignment, 2);
    EXPECT_EQ(ListGalleryKind(1)[6]->Levels[0].Alignment, 2);
    EXPECT_EQ(ListGalleryKind(1)[0]->Levels[0].Alignment, 0);
    // The legal outline's indents widen level by level.
    const TAutoList& legal = *ListGalleryKind(2)[1];
    const int32_t lefts[] = {360, 792, 1224, 1728, 2232, 2736, 3240, 3744, 4320};
    const int32_t firsts[] = {-360, -432, -504, -648, -792, -936, -1080, -1224, -1440};
    for (size_t l = 0; l < 9; ++l) {
        EXPECT_EQ(legal.Levels[l].ParFormat[paLeftIndent], lefts[l]) << l;
        EXPECT_EQ(legal.Levels[l].ParFormat[paFirstIndent], firsts[l]) << l;
    }
}

TEST_F(ListGalleryTest, TheGallerysListsNumberAsTheirNamesSay) {
    LoadListGallery(true);
    struct Case {
        int32_t Kind, Index;
        std::vector<int32_t> Levels;
        std::vector<std::u16string> Labels;
    } cases[] = {
        {1, 0, {0, 0}, {u"1.", u"2."}},
        {1, 1, {0}, {u"1)"}},
        {1, 2, {0, 0, 0, 0}, {u"I.", u"II.", u"III.", u"IV."}},
        {1, 3, {0, 0}, {u"A.", u"B."}},
        {1, 4, {0}, {u"a)"}},
        {1, 5, {0}, {u"a."}},
        {1, 6, {0, 0}, {u"i.", u"ii."}},
        {2,
         0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {u"1)", u"a)", u"i)", u"(1)", u"(a)", u"(i)", u"1.", u"a.", u"i."}},
        {2, 1, {0, 1, 2, 1}, {u"1.", u"1.1.", u"1.1.1.", u"1.2."}},
        {2, 3, {0, 1, 1, 2, 3}, {u"Article I.", u"Section 1.01", u"Section 1.02", u"(a)", u"(i)"}},
        {2, 4, {0, 1, 2, 3, 4}, {u"I.", u"A.", u"1.", u"a)", u"(1)"}},
    };
    for (const Case& c : cases) {
        const auto& kind = ListGalleryKind(c.Kind);
        ASSERT_LT(static_cast<size_t>(c.Index), kind.size());
        EXPECT_EQ(Labels(*kind[static_cast<size_t>(c.Index)], c.Levels), c.Labels)
            << c.Kind << " " << c.Index;
    }
}

TEST_F(ListGalleryTest, ASavedGalleryWithoutAKindGivesWayToTheBuiltInOne) {
    // bullets and numbers, but no outline
    Options().ListGallery =
        "{\\rtf1\\ansi{\\*\\listtable"
        "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
        "{\\leveltext\\'01*;}{\\levelnumbers;}}\\listid1}"
        "{\\list\\listtemplateid2\\listsimple{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}\\pard\\par}";
    Options().Internal.DefBulList = 3;
    Options().Internal.DefNumList = 1;
    LoadListGallery(false);
    EXPECT_EQ(ListGalleryKind(0).size(), 8u);
    EXPECT_EQ(ListGalleryKind(2).size(), 5u);
    EXPECT_EQ(Options().Internal.DefBulList, 0);
    EXPECT_EQ(Options().Internal.DefNumList, 0);

    // Without a saved gallery the built-in one is used and the defaults it can hold stay;
    // one past its kind's end becomes the first.
    FreeListGallery();
    Options().ListGallery.clear();
    Options().Internal.DefOutlList = 2;
    Options().Internal.DefBulList = 99;
    LoadListGallery(false);
    EXPECT_EQ(Options().Internal.DefBulList, 0);
    EXPECT_EQ(Options().Internal.DefOutlList, 2) << "within the built-in outlines";
    EXPECT_EQ(ListGalleryDefault(2), ListGalleryKind(2)[2]);
}

TEST_F(ListGalleryTest, PicturesOfTheBulletFolderBecomeBulletedListsAfterTheOthers) {
    namespace fs = std::filesystem;
    const fs::path library =
        fs::path(VELMORAN_TEST_OUTPUT) / ("bullet-library-" + std::to_string(getpid()));
    const fs::path folder = library / "Images" / "Bullets";
    fs::create_directories(folder);
    const auto picture = [&](const char* name, int32_t width, int32_t height) {
        TPNGImage png;
        png.SetSize(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                png.SetPixel(x, y, MakeRGB(200, static_cast<uint8_t>(x * 4), 40));
        std::string bytes;
        png.SaveToStream(bytes);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    picture("b-wide.png", 60, 10); // 900 twips: wider than the label's 360
    picture("a-dot.png", 12, 12);
    std::ofstream(folder / "c-notes.png") << "no picture";
    Options().ClipLib.ClipLibraryFolder = library.string() + "/";
    Options().Internal.InternalFlags |= 0x200; // the gallery was changed
    LoadListGallery(false);
    fs::remove_all(library);

    const std::vector<const TAutoList*>& bullets = ListGalleryKind(0);
    ASSERT_EQ(bullets.size(), 10u) << "the file that is no picture is left out";
    EXPECT_EQ(ListGalleryKind(1).size(), 7u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(bullets[i]->Levels[0].PictureBullet, nullptr) << i;
    struct Expected {
        int32_t Width, First, Left;
    } expected[] = {
        {180, -360, 720},  // the dot fits the label
        {900, -990, 1350}, // moved 90 twips at a time until the label is 105 % as wide
    };
    for (size_t i = 0; i < 2; ++i) {
        const TListLevel& level = bullets[8 + i]->Levels[0];
        ASSERT_TRUE(level.PictureBullet) << i;
        EXPECT_EQ(level.PictureBullet->Image.Kind, ikPng);
        EXPECT_EQ(level.PictureBullet->Params.GoalWidth, expected[i].Width) << i;
        EXPECT_EQ(level.ParFormat[paFirstIndent], expected[i].First) << i;
        EXPECT_EQ(level.ParFormat[paLeftIndent], expected[i].Left) << i;
    }
    EXPECT_EQ(Options().Internal.InternalFlags & 0x200, 0) << "the gallery is as built";
}

} // namespace
} // namespace vel::test
