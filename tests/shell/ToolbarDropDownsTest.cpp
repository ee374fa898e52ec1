// What the toolbar drop-downs offer apart from their widgets: the keyboard-layout pairs.

#include "shell/ToolbarDropDowns.h"

#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Formats.h"
#include "engine/ops/ListGallery.h"
#include "platform/system/Files.h"
#include "shell/Command.h"
#include "tests/core/ScratchHome.h"
#include "tests/engine/EditFixture.h"
#include "ui/LangManager.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <string>
#include <vector>

namespace vel {
namespace {

TEST(KeyboardLayoutPairsTest, EveryOrderedPairGroupedBySourceWithTheActivePairMarked) {
    struct Case {
        std::vector<std::string> Names;
        int32_t Active;
        size_t Items, Groups;
        int32_t DefaultSource, DefaultTarget;
    };
    const Case cases[] = {
        {{"us"}, 0, 0, 0, -1, -1},
        {{"us", "ru"}, 0, 2, 0, 0, 1},       // the first's "before" is the last
        {{"us", "ru", "de"}, 2, 6, 3, 2, 1}, // three groups, separators between them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Names.size());
        TLayoutManager layouts({[&c] { return c.Names; }, [&c] { return c.Active; }});
        layouts.Refresh();
        const std::vector<TLayoutPairItem> items = KeyboardLayoutPairs(layouts);
        ASSERT_EQ(items.size(), c.Items);
        size_t groups = 0, defaults = 0;
        for (const TLayoutPairItem& item : items) {
            EXPECT_NE(item.Source, item.Target);
            EXPECT_NE(item.Caption.find(" >>> "), std::string::npos);
            groups += item.StartsGroup;
            if (item.Default) {
                ++defaults;
                EXPECT_EQ(item.Source, c.DefaultSource);
                EXPECT_EQ(item.Target, c.DefaultTarget);
            }
        }
        EXPECT_EQ(groups, c.Groups);
        EXPECT_EQ(defaults, c.Items ? 1u : 0u);
        if (c.Items == 6) {
            // Sources in order, each group starting where the source changes.
            for (size_t i = 0; i < items.size(); ++i)
                EXPECT_EQ(items[i].StartsGroup, i % 2 == 0) << i;
        }
    }
}

// In Format Brush mode a picked colour goes to the brush only: neither the document nor the
// current colours change, and an underline colour brings a single underline with it.
TEST(ColorChosenTest, InFormatBrushModeTheBrushTakesTheColour) {
    TCommandManager manager;
    int32_t ran = 0;
    manager.RegisterHandler({212500, 212500, {}, [&ran](int32_t, const std::any&) { ++ran; }});
    manager.MainFormMode = mmFormatBrush;
    const TFormatBrushState savedBrush = FormatBrushState();
    const int32_t savedHighlight = Options().Internal.HiliteCol;
    FormatBrushState().CharFormat[cfUnderline] = 0;

    ColorChosen(manager, 12150, 0x0000FF);
    EXPECT_EQ(FormatBrushState().CharFormat[cfUnderlineColor], 0x0000FF);
    EXPECT_EQ(FormatBrushState().CharFormat[cfUnderline], 1);
    ColorChosen(manager, 704, 0x00FFFF);
    EXPECT_EQ(FormatBrushState().CharFormat[cfHighlight], 0x00FFFF);
    EXPECT_EQ(Options().Internal.HiliteCol, savedHighlight);
    // An automatic underline colour leaves the kind alone.
    FormatBrushState().CharFormat[cfUnderline] = 0;
    ColorChosen(manager, 12150, AUTOMATIC_COLOR);
    EXPECT_EQ(FormatBrushState().CharFormat[cfUnderline], 0);
    EXPECT_EQ(ran, 0);
    FormatBrushState() = savedBrush;
}

TEST(QuickTableFilesTest, DocumentsOfTheTablesTreeSortedByFullName) {
    test::TScratchHome home;
    const std::string library = home.Root + "Clips";
    for (const char* dir : {"/Tables", "/Tables/more", "/Other"})
        std::filesystem::create_directories(library + dir);
    for (const char* file : {"/Tables/b.rtf", "/Tables/a.docx", "/Tables/more/c.doc",
                             "/Tables/notes.txt", "/Other/d.rtf"})
        WriteFileAtomic(library + file, "x");
    const std::vector<std::string> files = QuickTableFiles(library);
    EXPECT_EQ(files,
              (std::vector<std::string>{library + "/Tables/a.docx", library + "/Tables/b.rtf",
                                        library + "/Tables/more/c.doc"}));
    EXPECT_TRUE(QuickTableFiles(home.Root + "nowhere").empty());
}

// A long drop-down's columns: at most 12 rows, fewer where the room above or below the
// button holds fewer; the quick tables shown are bounded by the screen's columns.
TEST(DropDownColumnsTest, RowsFollowTheRoomAndTheScreenBoundsTheQuickTables) {
    struct Case {
        int32_t Items, Height, Below, Above;
        int32_t Rows, Columns, PerColumn;
    };
    const Case cases[] = {
        {30, 20, 1000, 0, 12, 3, 10}, // 12 rows at most: 30 items in 3 columns of 10
        {5, 134, 980, 100, 7, 1, 5},  // (980 - 6) / 134 = 7 rows
        {10, 134, 200, 700, 5, 2, 5}, // the room above is larger
        {3, 134, 50, 40, 1, 3, 1},    // no room: one row each
    };
    for (const Case& c : cases) {
        const TDropDownColumns columns =
            ComputeDropDownColumns(c.Items, c.Height, c.Below, c.Above);
        EXPECT_EQ(columns.Rows, c.Rows) << c.Items;
        EXPECT_EQ(columns.Columns, c.Columns) << c.Items;
        EXPECT_EQ(columns.PerColumn, c.PerColumn) << c.Items;
    }
    bool more = true;
    EXPECT_EQ(QuickTablesShown(12, 7, 1920, 250, more), 12); // 7 columns of 7 hold them
    EXPECT_FALSE(more);
    EXPECT_EQ(QuickTablesShown(500, 7, 1920, 250, more), 47); // 49 places less two
    EXPECT_TRUE(more);
    EXPECT_EQ(QuickTablesShown(3, 1, 500, 250, more), 0); // two places: the two commands
    EXPECT_TRUE(more);
}

// The cell-shading picker shows the shading the selected cells share, cells covered by a
// vertical merge aside; none when they differ.
class CellShadingSetupTest : public test::EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        SetActiveDocument(&doc);
    }
    void TearDown() override {
        SetActiveDocument(nullptr);
        EditTest::TearDown();
    }
};

TEST_F(CellShadingSetupTest, TheSharedShadingOfTheSelectedCells) {
    TTableRow* row = Row({"a", "b", "c", "d"});
    row->Format.Cells[0].Shading = 0x0000FF;
    row->Format.Cells[1].Shading = 0x0000FF;
    row->Format.Cells[2].Shading = 0x00FF00;
    row->Format.Cells[3].Shading = 0xFF0000;
    row->Format.Cells[3].Merged = 1; // under the merge of the cell above
    struct Case {
        int32_t FromPar, ToPar;
        uint32_t Selected;
    };
    const Case cases[] = {
        {2, 2, 0x00FF00},    // the caret's cell
        {0, 1, 0x0000FF},    // two cells alike
        {0, 2, 0x80000000u}, // they differ
        {2, 3, 0x00FF00},    // the merged cell does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FromPar * 10 + c.ToPar);
        if (c.FromPar == c.ToPar)
            doc.SetCaret(c.FromPar, 0);
        else
            doc.SetSelection(c.FromPar, 0, c.ToPar, 1, 0);
        const TColorDropDownSetup setup = ColorDropDownSetup(16180);
        EXPECT_EQ(setup.Caption, "(None)");
        EXPECT_EQ(setup.Selected, c.Selected);
    }
}

TEST(ListGalleryCaptionTest, NumberPlacesShowInTheirLevelsNumbering) {
    struct Case {
        std::vector<int32_t> Formats; // of levels 0, 1, ...
        std::u16string Text;          // of the last level given
        bool SingleLevel;
        std::u16string Caption;
    };
    const Case cases[] = {
        {{0}, std::u16string(u"\0.", 2), true, u"1."},
        {{2}, std::u16string(u"\0.", 2), true, u"i."},
        {{4}, std::u16string(u"\0)", 2), true, u"a)"},
        {{1}, std::u16string(u"(\0)", 3), true, u"(I)"},
        {{3}, std::u16string(u"\0.", 2), true, u"A."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Caption.begin(), c.Caption.end()));
        TAutoList list;
        list.KindByte = c.SingleLevel ? 1 : 0;
        for (size_t i = 0; i < c.Formats.size(); ++i)
            list.Levels[i].NumberFormat = c.Formats[i];
        list.Levels[c.Formats.size() - 1].LevelText = c.Text;
        EXPECT_EQ(ListGalleryCaption(list, nullptr), c.Caption);
    }
    // A multi-level label borrows the numbering of the levels above it.
    TAutoList outline;
    outline.Levels[0].NumberFormat = 1;
    outline.Levels[0].LevelText = std::u16string(u"\0.", 2);
    outline.Levels[1].NumberFormat = 3;
    outline.Levels[1].LevelText = std::u16string(u"\0.\1", 3);
    outline.Levels[2].NumberFormat = 4;
    outline.Levels[2].LevelText = std::u16string(u"\2)", 2);
    EXPECT_EQ(ListGalleryCaption(outline, nullptr), u"I.  /  I.A  /  a)");
}

TEST(ListGalleryCaptionTest, TheNumberingGalleryEntriesCanBeToldApart) {
    LoadListGallery(false);
    const std::vector<const TAutoList*>& entries = ListGalleryKind(1);
    ASSERT_GT(entries.size(), 1u);
    std::vector<std::u16string> captions;
    for (const TAutoList* list : entries) captions.push_back(ListGalleryCaption(*list, nullptr));
    for (size_t i = 0; i < captions.size(); ++i)
        for (size_t j = i + 1; j < captions.size(); ++j)
            EXPECT_NE(captions[i], captions[j]) << i << " and " << j;
}

TEST(ListGalleryCaptionTest, SymbolFaceBulletsShowAsTheCharactersTheyStandFor) {
    // The gallery's pictures draw labels in the menu's font, which has no private-use glyphs.
    LoadListGallery(false);
    for (const int32_t kind : {0, 2})
        for (const TAutoList* list : ListGalleryKind(kind)) {
            const std::u16string caption = ListGalleryCaption(*list, nullptr);
            EXPECT_EQ(std::count_if(caption.begin(), caption.end(),
                                    [](char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }),
                      0)
                << kind;
        }
}

} // namespace
} // namespace vel
