// The List Gallery: the program's built-in lists by kind, what their labels read in a
// document, and a saved gallery that lacks a kind or names a default past its end.

#include "core/CharTables.h"
#include "tests/engine/EditFixture.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Paragraph.h"
#include "engine/ops/ListGallery.h"
#include "engine/ops/ListLevelEditing.h"
#include "ui/FontManager.h"
#include "ui/Png.h"
#include "ui/Tabs.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel::test {
namespace {

// Loads the List Gallery, which is shared by the whole program, and checks its three kinds: 0 for
// bullets, 1 for numbers and 2 for outlines. LoadListGallery(true) gives the built-in lists, while
// false lets the gallery saved in the options count. Changes are written back to those options, so
// freeing and loading again acts as a new start of the program. The fixture therefore frees the
// gallery and restores the options around each test. The ListLevelEditing tests need none of this
// and work on single level values.
class ListGalleryTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        // A gallery left loaded by an earlier test would otherwise be used with that test's
        // changes.
        FreeListGallery();
        saved_ = Options().Internal;
        savedGallery_ = Options().ListGallery;
        savedLibrary_ = Options().ClipLib.ClipLibraryFolder;
        // With no library folder there are no bullet pictures to add, so the counts of built-in
        // lists do not depend on the machine's settings.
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
        // The copy belongs to the test's document and the gallery's pattern stays as it is. Each
        // call makes a new list, so its numbers start afresh even when the document already holds
        // labels from earlier calls.
        auto own = std::make_unique<TAutoList>(&doc);
        own->AssignToDoc(pattern, doc);
        const TAutoList* list = doc.AddList(std::move(own));
        // The number of paragraphs already in the main text is the index the first new one will
        // get. This lets the method be called repeatedly on one document.
        const int32_t first = doc.StoryCounts[0];
        for (int32_t level : levels) {
            TParFormat format = DefaultParFormat;
            format[paList] = static_cast<int32_t>(list->Handle());
            format[paListLevel] = level;
            Para("Item", format);
        }
        // The labels read below are worked out here, after all paragraphs are in place, since a
        // number depends on the paragraphs before it.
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
        // The level's cfFont is a reference into the font manager, not a name, so the face and its
        // character set are looked up there.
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
    // Left plus first-line indent is where a label starts: 360 - 360 = 0, then 792 - 432 = 360,
    // then 1224 - 504 = 720. The labels step by 360 while the room for them widens from 360 to
    // 1440 for the longer numbers.
    const int32_t lefts[] = {360, 792, 1224, 1728, 2232, 2736, 3240, 3744, 4320};
    const int32_t firsts[] = {-360, -432, -504, -648, -792, -936, -1080, -1224, -1440};
    for (size_t l = 0; l < 9; ++l) {
        EXPECT_EQ(legal.Levels[l].ParFormat[paLeftIndent], lefts[l]) << l;
        EXPECT_EQ(legal.Levels[l].ParFormat[paFirstIndent], firsts[l]) << l;
    }
}

TEST_F(ListGalleryTest, TheGallerysListsNumberAsTheirNamesSay) {
    LoadListGallery(true);
    // Levels holds one entry per paragraph, and Labels what each then shows. In the legal outline,
    // levels 0, 1, 2, 1 give 1.2. at the end: going back to level 1 continues its count after 1.1.
    // instead of starting again.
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
    // The built-in kinds have room for 3 and 1, yet both defaults become 0: they were places in
    // the saved gallery, which is dropped as a whole.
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
    // The eight built-in bullets have places 0 to 7, so 99 is replaced, while 2 is valid among the
    // five outlines.
    Options().Internal.DefBulList = 99;
    LoadListGallery(false);
    EXPECT_EQ(Options().Internal.DefBulList, 0);
    EXPECT_EQ(Options().Internal.DefOutlList, 2) << "within the built-in outlines";
    EXPECT_EQ(ListGalleryDefault(2), ListGalleryKind(2)[2]);
}

TEST_F(ListGalleryTest, PicturesOfTheBulletFolderBecomeBulletedListsAfterTheOthers) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that share the output folder apart.
    const fs::path library =
        fs::path(VELMORAN_TEST_OUTPUT) / ("bullet-library-" + std::to_string(getpid()));
    const fs::path folder = library / "Images" / "Bullets";
    fs::create_directories(folder);
    // The file is a real PNG, as its size is read back. Colours stay in a byte for the widths used
    // here: the last column of 60 gives 59 * 4 = 236.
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
    // Written before a-dot.png, yet expected after it, so the order of the lists comes from the
    // names and not from when the files were made.
    picture("b-wide.png", 60, 10); // 900 twips: wider than the label's 360
    picture("a-dot.png", 12, 12);
    // The name ends in .png but the content is plain text, so a check of the name alone would let
    // it in.
    std::ofstream(folder / "c-notes.png") << "no picture";
    Options().ClipLib.ClipLibraryFolder = library.string() + "/";
    Options().Internal.InternalFlags |= 0x200; // the gallery was changed
    LoadListGallery(false);
    // Removed before the first ASSERT, so a failing check leaves no files behind. The lists must
    // also hold their pictures without the folder from here on.
    fs::remove_all(library);

    const std::vector<const TAutoList*>& bullets = ListGalleryKind(0);
    ASSERT_EQ(bullets.size(), 10u) << "the file that is no picture is left out";
    EXPECT_EQ(ListGalleryKind(1).size(), 7u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(bullets[i]->Levels[0].PictureBullet, nullptr) << i;
    // Widths are 15 twips a pixel: 12 give 180 and 60 give 900. The wide one needs 900 * 1.05 =
    // 945 for its label. From 360, seven steps of 90 reach 990, the first value not below 945, and
    // the left indent grows by the same 630, from 720 to 1350. The label still starts at 360.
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

namespace vel::test {
namespace {

// Inherits the set-up and clean-up, so changes made to the gallery and its options end with each
// test.
class ListGalleryChangesTest : public ListGalleryTest {};

TEST_F(ListGalleryChangesTest, TheDefaultStaysTheSameListThroughDeletesAndMoves) {
    LoadListGallery(true);
    // A copy of the pointers in their first order, since deleting and moving rearrange the
    // gallery's own vector.
    const std::vector<const TAutoList*> before = ListGalleryKind(1);
    ASSERT_GE(before.size(), 4u);
    SetListGalleryDefault(before[2]);
    EXPECT_TRUE(ListGalleryModified());
    EXPECT_FALSE(DeleteFromListGallery(before[2])) << "a kind's default is not deleted";
    // Deleting an earlier list moves the default from place 2 to place 1. The default has to be
    // adjusted along with it, or it would name the next list instead.
    EXPECT_TRUE(DeleteFromListGallery(before[0]));
    EXPECT_EQ(ListGalleryDefault(1), before[2]);
    EXPECT_TRUE(MoveInListGallery(before[2], -1));
    EXPECT_EQ(ListGalleryKind(1).front(), before[2]);
    EXPECT_EQ(ListGalleryDefault(1), before[2]);
    EXPECT_FALSE(MoveInListGallery(before[2], -1)) << "the first of its kind";
    // The order goes from 2, 1, 3 to 1, 2, 3, numbered as in the first order. Moving another list
    // past the default changes the default's place from 0 to 1.
    EXPECT_TRUE(MoveInListGallery(before[1], -1));
    EXPECT_EQ(ListGalleryDefault(1), before[2]);
    // The gallery document keeps the kind's lists in the same order.
    std::vector<const TAutoList*> numbered;
    // The gallery document keeps all kinds in one sequence, so the numbered lists are picked out
    // before the order is compared.
    for (const auto& list : ListGalleryDocument()->Lists)
        if (list->GetKind() == 1) numbered.push_back(list.get());
    EXPECT_EQ(numbered, ListGalleryKind(1));
    RestoreListGallery();
    EXPECT_EQ(ListGalleryKind(1).size(), before.size());
    EXPECT_EQ(ListGalleryDefault(1), ListGalleryKind(1).front());
}

// A list added from a document keeps its picture when the document goes.
TEST_F(ListGalleryChangesTest, AddedListsOwnTheirPictures) {
    LoadListGallery(true);
    const size_t bulleted = ListGalleryKind(0).size();
    const TAutoList* added = nullptr;
    {
        auto other = std::make_unique<TDoc>(true);
        auto list = std::make_unique<TAutoList>(other.get());
        list->Assign(*ListGalleryKind(0).front());
        auto picture = std::make_unique<TDocPicture>(other.get());
        picture->Params.GoalWidth = picture->Params.GoalHeight = 240;
        // Taken before the move, after which the unique_ptr is empty. The document owns the
        // picture and the level merely points to it.
        TDocObject* owned = picture.get();
        other->AddObject(std::move(picture));
        list->Levels[0].PictureBullet = owned;
        added = AddToListGallery(*list);
        // The list looked for is the document's, not the gallery's copy, so it has to be found by
        // what it contains, picture included.
        EXPECT_EQ(FindInListGallery(*list), added);
    }
    ASSERT_TRUE(added);
    ASSERT_TRUE(added->Levels[0].PictureBullet);
    EXPECT_EQ(added->Levels[0].PictureBullet->OwnerDocument(), ListGalleryDocument());
    EXPECT_EQ(ListGalleryKind(0).size(), bulleted + 1);
    EXPECT_EQ(ListGalleryKind(0).back(), added);
    // Placed after the last bulleted list of the gallery document.
    const auto& lists = ListGalleryDocument()->Lists;
    const auto at = std::find_if(lists.begin(), lists.end(),
                                 [added](const auto& l) { return l.get() == added; });
    ASSERT_NE(at, lists.end());
    // Numbered lists follow the bulleted ones in the gallery document, so a list put last among
    // the bullets has a numbered one directly after it.
    EXPECT_EQ((*std::next(at))->GetKind(), 1);
}

// The options keep the changed gallery: the next start finds the same lists in the same
// order, pictures included.
TEST_F(ListGalleryChangesTest, ChangesAreKeptForTheNextStart) {
    LoadListGallery(true);
    const TAutoList* moved = ListGalleryKind(1)[2];
    // The values are copied because the moved list goes away when the gallery is freed, and they
    // are compared after loading.
    TAutoList snapshot;
    snapshot.Assign(*moved);
    ASSERT_TRUE(MoveInListGallery(moved, -1));
    auto other = std::make_unique<TDoc>(true);
    auto list = std::make_unique<TAutoList>(other.get());
    list->Assign(*ListGalleryKind(0).front());
    TPNGImage png;
    png.SetSize(4, 4);
    std::string bytes;
    png.SaveToStream(bytes);
    auto picture = std::make_unique<TDocPicture>(other.get());
    picture->Image.Kind = ikPng;
    // The picture needs real image data here, because it must survive being written into the saved
    // gallery and read back. Its 4 pixels at 15 twips make the size of 60.
    ASSERT_TRUE(picture->Image.StoreToTempFile(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    picture->Params.GoalWidth = picture->Params.GoalHeight = 60;
    list->Levels[0].PictureBullet = picture.get();
    other->AddObject(std::move(picture));
    AddToListGallery(*list);
    size_t sizes[3];
    for (int32_t kind = 0; kind < 3; ++kind)
        sizes[kind] = ListGalleryKind(kind).size();
    // No save was asked for: moving and adding have already stored the gallery in the options.
    ASSERT_FALSE(Options().ListGallery.empty());

    FreeListGallery();
    LoadListGallery(false);
    for (int32_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(ListGalleryKind(kind).size(), sizes[kind]) << kind;
    ASSERT_GE(ListGalleryKind(1).size(), 3u);
    // The moved list is back at its new place, its level's tab stop with it.
    const TListLevel& level = ListGalleryKind(1)[1]->Levels[0];
    // paTabs refers to a table held by the tab manager. The stops themselves are compared, as
    // equal stops need not mean the same reference.
    const TTabTable* keptTabs = TabManager()->Table(level.ParFormat[paTabs]);
    const TTabTable* builtTabs = TabManager()->Table(snapshot.Levels[0].ParFormat[paTabs]);
    ASSERT_TRUE(builtTabs) << "the built-in list has a tab stop";
    ASSERT_TRUE(keptTabs);
    EXPECT_EQ(keptTabs->Stops(), builtTabs->Stops());
    EXPECT_EQ(level.LevelText, snapshot.Levels[0].LevelText);
    EXPECT_EQ(level.NumberFormat, snapshot.Levels[0].NumberFormat);
    // The comparison is limited to the low byte, where the alignment values checked above, 0 and
    // 2, lie.
    EXPECT_EQ(level.Alignment & 0xFF, snapshot.Levels[0].Alignment & 0xFF);
    EXPECT_EQ(level.ParFormat[paLeftIndent], snapshot.Levels[0].ParFormat[paLeftIndent]);
    EXPECT_EQ(level.ParFormat[paFirstIndent], snapshot.Levels[0].ParFormat[paFirstIndent]);
    const TAutoList* added = ListGalleryKind(0).back();
    ASSERT_TRUE(added->Levels[0].PictureBullet);
    EXPECT_EQ(added->Levels[0].PictureBullet->OwnerDocument(), ListGalleryDocument());

    // Restoring forgets the kept gallery.
    RestoreListGallery();
    EXPECT_TRUE(Options().ListGallery.empty());
}

// The label starts at left plus first-line indent, and moving the text must keep that sum: 720 -
// 360 = 360, so a new left indent of 1080 needs a first-line indent of 360 - 1080 = -720. Both
// indents are held within 31680 either way: 31000 + 31000 + 31000 = 93000 becomes 31680.
TEST(ListLevelEditing, IndentsKeepTheLabelInPlaceWithinRange) {
    struct Case {
        const char* What;
        int32_t Left, First, NewLeft;
        int32_t ExpectLeft, ExpectFirst;
    } cases[] = {
        {"text 720 -> 1080 with the bullet at 360", 720, -360, 1080, 1080, -720},
        {"unset indents count as 0", UNDEFINED_VALUE, UNDEFINED_VALUE, 720, 720, -720},
        {"a first-line indent past the range is clamped", 31000, 31000, -31000, -31000, 31680},
        {"the left indent is clamped too", 0, 0, 40000, 31680, -31680},
    };
    for (const Case& c : cases) {
        TListLevel level;
        level.ParFormat = UndefinedParFormat;
        level.ParFormat[paLeftIndent] = c.Left;
        level.ParFormat[paFirstIndent] = c.First;
        MoveLevelTextIndent(level, c.NewLeft);
        EXPECT_EQ(level.ParFormat[paLeftIndent], c.ExpectLeft) << c.What;
        EXPECT_EQ(level.ParFormat[paFirstIndent], c.ExpectFirst) << c.What;
    }
    TListLevel level;
    level.ParFormat[paLeftIndent] = 720;
    // The opposite move: the text stays at 720 and the label goes to 0, so the first-line indent
    // is 0 - 720.
    MoveLevelLabel(level, 0);
    EXPECT_EQ(level.ParFormat[paFirstIndent], -720);
}

TEST(ListLevelEditing, NumberStylesTakeAndGiveBackThePlaceholder) {
    BuildCharacterTables(); // the punctuation the placeholder goes before
    // The placeholder of a level is the character whose code is the level's index, so this one
    // belongs to level 1, the level passed to SetLevelNumberStyle below.
    const std::u16string p1(1, u'\1');
    struct Case {
        const char* What;
        std::u16string Text;
        int32_t Style;
        std::u16string Expected;
    } cases[] = {
        {"(None) removes it", u"(" + p1 + u")", 255, u"()"},
        {"a style puts it back before \")\"", u"()", 0, u"(" + p1 + u")"},
        {"at the end after a letter", u"Step ", 0, u"Step " + p1},
        {"before a single full stop", u".", 0, p1 + u"."},
        {"after a lone closing bracket that follows a letter", u"a)", 0, u"a)" + p1},
        {"kept when present", std::u16string(1, u'\0') + u"." + p1, 1,
         std::u16string(1, u'\0') + u"." + p1},
    };
    for (const Case& c : cases) {
        TListLevel level;
        level.LevelText = c.Text;
        SetLevelNumberStyle(level, 1, c.Style);
        EXPECT_EQ(level.LevelText, c.Expected) << c.What;
        EXPECT_EQ(level.NumberFormat, c.Style) << c.What;
    }
    TListLevel roman;
    roman.NumberFormat = 1;
    roman.StartNumber = 0;
    EXPECT_EQ(ShownStartNumber(roman), 1) << "a Roman start of 0 shows 1";
    roman.NumberFormat = 0;
    EXPECT_EQ(ShownStartNumber(roman), 0);
    // Losing the placeholder takes the number style; putting it back restores one.
    TListLevel edited;
    edited.NumberFormat = 0;
    edited.LevelText = u"x)";
    // The text has no character for level 0, so the check reports a change and sets the style to
    // 255, the value for no number.
    EXPECT_TRUE(CheckLevelPlaceholder(edited, 0));
    EXPECT_EQ(edited.NumberFormat, 255);
    // The placeholder goes in at offset 1, between the x and the bracket, and the result 2 is the
    // offset just after it.
    EXPECT_EQ(InsertLevelPlaceholder(edited, 0, 0, 1), 2);
    EXPECT_EQ(edited.LevelText, u"x" + std::u16string(1, u'\0') + u")");
    EXPECT_EQ(edited.NumberFormat, 0);
}

TEST(ListLevelEditing, SwitchingTypeAndBackRestoresTheLevel) {
    TRememberedLevels remembered;
    remembered.Numbered[2].NumberFormat = 4;
    remembered.Numbered[2].LevelText = std::u16string(1, u'\2') + u")";
    TListLevel level;
    level.NumberFormat = 23;
    level.LevelText = u"\u2022";
    level.Follow = 1;
    // Switching puts the bulleted level aside before the numbered one is taken from the store.
    // Follow is not 0 here, to show that more than the text and the style comes back.
    remembered.SwitchType(level, 2, false);
    EXPECT_EQ(level.NumberFormat, 4);
    remembered.SwitchType(level, 2, true);
    EXPECT_EQ(level.NumberFormat, 23);
    EXPECT_EQ(level.LevelText, u"\u2022");
    EXPECT_EQ(level.Follow, 1);
}

} // namespace
} // namespace vel::test
