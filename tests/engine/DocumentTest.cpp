/*
 * Exercises a document object that has no window: its defaults, flag stack, story lookup, zoom,
 * scrolling, print preview, save and naming rules, and the wording of formatting descriptions. The
 * fixture prepares the engine's global tables and copies the global options before a test, then
 * puts the copy back, because several tests write to Options() or OptionsHolder() directly. Tests
 * that need a document build a TDoc on the stack, set its public fields by hand and read back what
 * a method makes of them. The style and tab managers installed globally are local objects, so a
 * test takes them out again before they go out of scope.
 */
#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/Units.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/FormatDescription.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "engine/model/TableRow.h"
#include "tests/engine/RunBuilder.h"
#include "ui/Tabs.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

class Document : public ::testing::Test {
protected:
    // The options are copied after EngineUnitInit, so the copy holds what the initialisation left
    // there and TearDown returns to that state. The preview zoom sits in OptionsHolder() and is
    // copied separately.
    void SetUp() override {
        EngineUnitInit(0x0407);
        BuildCharacterTables();
        saved_ = Options();
        savedPreviewZoom_ = OptionsHolder().PreviewZoom;
    }
    void TearDown() override {
        Options() = saved_;
        OptionsHolder().PreviewZoom = savedPreviewZoom_;
    }

private:
    TOptions saved_;
    int32_t savedPreviewZoom_ = 100;
};

} // namespace

TEST_F(Document, NewHiddenDocument) {
    TDoc first;
    TDoc doc;
    EXPECT_EQ(doc.Serial, first.Serial + 1);
    EXPECT_EQ(doc.ParagraphCount(), 1);
    EXPECT_EQ(doc.StoryCounts[0], 1);
    ASSERT_EQ(doc.Sections.size(), 1u);
    EXPECT_EQ(doc.Sections[0]->PageSetup[psWidth], 12240);
    EXPECT_EQ(doc.Zoom, 100);
    EXPECT_EQ(doc.DefaultTab, 720);
    EXPECT_EQ(doc.Window, nullptr);
    EXPECT_EQ(doc.Flag(flHidden), 1);
    EXPECT_EQ(doc.Flag(flConstructing), 0);
    EXPECT_EQ(doc.Flag(flSectionRangesStale), 1);
    // 12240 twips are 8.5 inches, which makes 816 pixels at 96 dpi.
    EXPECT_EQ(doc.Sections[0]->PageSetup[psWidthPixels], 816) << "pixel metrics at zoom 100";
}

TEST_F(Document, FlagStackRestoresNestedChanges) {
    TDoc doc;
    const uint8_t before = doc.Flag(flStoreScrollOnly);
    // The pops undo the pushes in reverse order: off goes back to on, and on goes back to the
    // value held before the first push.
    doc.PushFlagOn(flStoreScrollOnly);
    doc.PushFlagOff(flStoreScrollOnly);
    EXPECT_EQ(doc.Flag(flStoreScrollOnly), 0);
    doc.PopFlag();
    EXPECT_EQ(doc.Flag(flStoreScrollOnly), 1);
    doc.PopFlag();
    EXPECT_EQ(doc.Flag(flStoreScrollOnly), before);
    for (int i = 0; i < 100; ++i)
        doc.PushFlagOn(i % 5 + 10);
    doc.PopFlags(100);
    EXPECT_EQ(doc.FlagStackDepth(), 0);
    doc.PopFlag(); // an empty stack is left alone
    // Comparing addresses catches a number that is registered twice: the lookup returns one entry
    // for it, so the other entry fails.
    for (const TDocFlagInfo& f : DocFlagRegistry)
        EXPECT_EQ(FindDocFlag(f.Number), &f) << "each number registered once: " << f.Number;
}

// Counts of 3, 2, 1 and 2 lay the stories out as paragraphs 0 to 2, 3 to 4, 5, and 6 to 7. An
// index past the end, such as 100, is answered with the last story.
TEST_F(Document, StoriesByParagraphIndex) {
    TDoc doc;
    doc.StoryCounts[0] = 3;
    doc.StoryCounts[1] = 2;
    doc.StoryCounts[2] = 1;
    doc.StoryCounts[3] = 2;
    EXPECT_EQ(doc.GetStoryOfParagraph(2), 0);
    EXPECT_EQ(doc.GetStoryOfParagraph(3), 1);
    EXPECT_EQ(doc.GetStoryOfParagraph(5), 2);
    EXPECT_EQ(doc.GetStoryOfParagraph(6), 3);
    EXPECT_EQ(doc.GetStoryOfParagraph(100), 3);
    EXPECT_EQ(doc.GetStoryFirstParagraph(3), 6);
    EXPECT_EQ(doc.GetStoryLastParagraph(1), 4);
    // The counts were invented for the lookups; the document still holds one paragraph, so they
    // are set back to that before it is destroyed.
    doc.StoryCounts[1] = doc.StoryCounts[2] = doc.StoryCounts[3] = 0;
    doc.StoryCounts[0] = 1;
}

TEST_F(Document, ZoomConversions) {
    TDoc doc;
    EXPECT_EQ(doc.TwipsToPixelsY(720), 48);
    EXPECT_EQ(doc.ApplyZoom(-7), -7);
    doc.SetZoom(150);
    // One pixel at 150 percent is 1.5 and rounds up to 2; the resolution becomes 96 * 1.5 = 144.
    EXPECT_EQ(doc.ApplyZoom(1), 2);
    EXPECT_EQ(doc.ZoomedResolutionY, 144);
    doc.SetZoom(10);
    // One point at 10 percent is far below a pixel, yet the height stops at 3. The screen height
    // ignores the zoom: 12 points are 16 pixels at 96 dpi.
    EXPECT_EQ(doc.FontSizeToHeight(2), -3);
    EXPECT_EQ(doc.FontSizeToScreenHeight(24), -16);
    TLargestPage page;
    page.ScreenWidth = 816;
    page.ScreenHeight = 1056;
    // The result is held between 10 and 500 percent: 77 over a page of 816 is about 9 and becomes
    // 10, and 1000 over a page of 10 would be 10000 and becomes 500.
    EXPECT_EQ(ZoomForMode(0, 1, 100, 1000, 800, page, 0), 120);
    EXPECT_EQ(ZoomForMode(0, 1, 100, 77, 800, page, 0), 10);
    page.ScreenWidth = 10;
    EXPECT_EQ(ZoomForMode(0, 1, 100, 1000, 8000, page, 0), 500);

    doc.ViewSize[0] = 2000;
    doc.ViewSize[1] = 5000;
    doc.ClientSize[0] = 800;
    doc.ClientSize[1] = 600;
    // The furthest scroll position is the view's height less the client area's, 5000 - 600 = 4400,
    // and a negative position goes to 0.
    int32_t x = -5, y = -10;
    doc.ClampScrollPosition(x, y);
    EXPECT_EQ(y, 0);
    x = 0, y = 9999;
    doc.ClampScrollPosition(x, y);
    EXPECT_EQ(y, 4400);
}

TEST_F(Document, PrintPreviewRestoresTheView) {
    TDoc doc;
    doc.SetZoom(150);
    doc.ViewMode = 1;
    doc.ZoomMode = 0;
    doc.ViewSize[1] = 10000;
    doc.ClientSize[1] = 500;
    doc.ScrollTo(0, 300);
    OptionsHolder().PreviewZoom = 75;
    doc.SetPrintPreview(true);
    EXPECT_EQ(doc.ViewMode, 0);
    EXPECT_EQ(doc.Zoom, 75); // the preview zoom of the options
    doc.SetPrintPreview(false);
    EXPECT_EQ(doc.ViewMode, 1);
    EXPECT_EQ(doc.Zoom, 150);
    EXPECT_EQ(doc.ScrollPos[1], 300);
    EXPECT_EQ(doc.FlagStackDepth(), 0);
}

// A saved, unmodified document still needs saving when it was opened from the templates
// folder itself: saving it must never overwrite the template.
TEST_F(Document, TemplatesAreNeverSavedOverThemselves) {
    TDoc doc;
    // A document that was never saved needs saving anyway, so the flag must be off for the folder
    // to decide the answer.
    doc.SetFlag(flNeverSaved, false);
    const std::string templates = GetTemplatesFolder();
    // The second path reaches the folder by a detour, so comparing the bare text of the paths
    // would not be enough.
    const struct {
        std::string file;
        bool needed;
    } cases[] = {
        {templates + "Letter.rtf", true},
        {templates + "../Templates/Letter.rtf", true},
        {templates + "Private/Letter.rtf", false}, // only the folder itself
        {"/tmp/Letter.rtf", false},
        {"", false},
    };
    for (const auto& c : cases) {
        doc.FileName = c.file;
        EXPECT_EQ(doc.IsSaveNeeded(), c.needed) << c.file;
    }
    doc.FileName = templates + "Letter.rtf";
    doc.SetFlag(flNeverSaved, true);
    EXPECT_FALSE(doc.IsOpenedFromTemplatesFolder());
}

TEST_F(Document, ViewModeBecomesTheDefaultButPreviewDoesNotChangeIt) {
    TDoc doc;
    doc.SetViewMode(1);
    EXPECT_EQ(Options().NewDocViewMode, 1);
    doc.SetPrintPreview(true); // shows print layout for a while
    EXPECT_EQ(doc.ViewMode, 0);
    EXPECT_EQ(Options().NewDocViewMode, 1);
    doc.SetPrintPreview(false);
    EXPECT_EQ(doc.ViewMode, 1);
    EXPECT_EQ(Options().NewDocViewMode, 1);
}

TEST_F(Document, ZoomRecentresTheSpotlightOnlyWhenItKeepsItsBandCentred) {
    TDoc doc;
    doc.PushFlagOff(flNoWindowYet); // a zoom stops early while the window is not there yet
    doc.SpotlightView = 1;
    // The two option values differ in bit 0x40 alone, and the recentre flag follows that bit.
    Options().View.Spotlight = 0x02;
    doc.SetZoom(120);
    EXPECT_EQ(doc.Flag(flSpotlightRecentre), 0);
    Options().View.Spotlight = 0x42;
    doc.SetZoom(130);
    EXPECT_EQ(doc.Flag(flSpotlightRecentre), 1);
}

TEST_F(Document, NewUntitledDocumentIsReadyToType) {
    Options().General.UsrName = "Ana Lima";
    TStyleManager styles;
    // The manager is installed just for InitAsNewDocument and taken out again while the local
    // object still exists.
    SetStyleManager(&styles);
    TDoc doc;
    doc.InitAsNewDocument();
    SetStyleManager(nullptr);
    EXPECT_EQ(doc.Props.Author, u"Ana Lima");
    EXPECT_EQ(doc.Props.LastModifiedBy, u"Ana Lima");
    EXPECT_GT(doc.Props.Created, 0);
    EXPECT_EQ(doc.Props.Modified, doc.Props.Created);
    // A 10-point paragraph mark to type before, and the Normal style to type in.
    const TPar* first = doc.GetParagraph(0);
    EXPECT_EQ(first->CharCount(), 1);
    EXPECT_EQ(test::RunBuilder().Attr(cfSize, 20).ParMark().Bytes(),
              std::string(first->RunBuffer.View()));
    EXPECT_GE(doc.Styles->IndexOfBuiltIn(0), 0);
    EXPECT_TRUE(doc.IsSaveNeeded());
    EXPECT_EQ(doc.Flag(flNoWindowYet), 0);
    EXPECT_EQ(doc.Flag(flRulersFollow), 1);
    EXPECT_EQ(doc.FlagStackDepth(), 0);
}

TEST_F(Document, DefaultAndSuggestedFileNames) {
    TDoc doc;
    // Numbered by the options' counter, in the document folder of the options.
    const std::string folder = VELMORAN_TEST_OUTPUT "/documents";
    Options().LoadSave.LoadSaveFlags |= 0x80;
    Options().LoadSave.DocFolder = folder;
    // The counter goes from 99 back to 1, so the second name is Doc01 and the index is left at 2.
    // Format code 2 gives the .docx extension.
    Options().General.NewDoc_Index = 99;
    EXPECT_EQ(doc.MakeDefaultFileName(), folder + "/Doc99.rtf");
    doc.FormatCode = 2;
    EXPECT_EQ(doc.MakeDefaultFileName(), folder + "/Doc01.docx");
    EXPECT_EQ(Options().General.NewDoc_Index, 2);
    TPar* p = doc.GetParagraph(0);
    // The runs are replaced directly, so the companion has to be rebuilt before the paragraph's
    // text is read.
    p->RunBuffer = test::RunBuilder().Text("  Plan: a/b? next").ParMark().Memory();
    p->RebuildCompanion();
    // Leading blanks go, the colon and the slash become blanks, and the question mark ends the
    // name, as the full stop does below. The extension matches the name passed in, although
    // FormatCode is still 2.
    EXPECT_EQ(doc.SuggestFileName("Doc01.rtf", false), "Plan  a b.rtf");
    p->RunBuffer = test::RunBuilder().Text("A new document. More").ParMark().Memory();
    p->RebuildCompanion();
    EXPECT_EQ(doc.SuggestFileName("Doc01.rtf", false), "A new document.rtf");
    EXPECT_EQ(CleanFileNameChars(" a\tb ", false), "a b");
}

TEST_F(Document, ApplyToScopesWithoutSelection) {
    TDoc doc;
    std::vector<std::pair<std::string, int32_t>> list;
    // 255 is no index of the list, so the later check for 0 proves that the call wrote the value.
    int32_t selected = 255;
    doc.FillApplyToList(0, list, selected);
    ASSERT_EQ(list.size(), 1u) << "caret at the first position: no 'This point forward'";
    EXPECT_EQ(list[0].first, "Whole document");
    EXPECT_EQ(selected, 0);
}

TEST_F(Document, FormattingDescriptions) {
    TCharFormat c = UndefinedCharFormat;
    TParFormat p = UndefinedParFormat;
    EXPECT_EQ(DescribeFormatting(c, p, ", ", 0), "");
    c[cfSize] = 21;
    c[cfBold] = 1;
    c[cfStrike] = 0;
    c[cfColor] = 0x0000FF;
    c[cfHighlight] = static_cast<int32_t>(0xFF000000u);
    c[cfKerning] = 21;
    // The left indent is told as the place where the outdented first line begins: 1134 - 567 = 567
    // twips, or 1 cm. A multiple spacing counts 240 as one line, so 360 is 1.5 lines, and -20
    // stands for automatic spacing.
    p[paFirstIndent] = -567;
    p[paLeftIndent] = 1134;
    p[paLineSpacing] = 360;
    p[paLineSpacingMultiple] = 1;
    p[paSpaceBefore] = -20;
    p[paOutlineLevel] = 9;
    SetMeasurementUnit(muCm);
    EXPECT_EQ(DescribeFormatting(c, p, ", ", 0),
              "font size: 10.5 pt, bold, font color: red, highlight color: (None), "
              "kerning: 10 pt and greater, first line outdent: 1 cm, left indent: 1 cm, 1.5 "
              "lines spacing, spacing before: Auto, outline level: body text");
    TAutoList list;
    p = UndefinedParFormat;
    p[paList] = static_cast<int32_t>(list.Handle());
    // Levels count from 0 in the format and from 1 in the description.
    p[paListLevel] = 2;
    EXPECT_EQ(DescribeFormatting(UndefinedCharFormat, p, "; ", 0), "outline list (level 3)");
    p[paTabs] = -1;
    EXPECT_EQ(DescribeFormatting(UndefinedCharFormat, p, "; ", dfOffStates),
              "no tab stops; outline list (level 3)");

    // Colours are named by the colour manager, tab stops read from the tab manager.
    TTabManager tabs;
    // The format stores the number that RegisterTable returns, not the stops themselves, so this
    // manager has to be installed while the description is made. 1440 twips are 2.54 cm; left
    // alignment and the dotted leader get no words.
    SetTabManager(&tabs);
    TTabTable table;
    table.AddTab(PackTabStop(1440, taCenter, tlNone));
    table.AddTab(PackTabStop(2880, taLeft, tlDots));
    p = UndefinedParFormat;
    p[paTabs] = tabs.RegisterTable(table);
    c = UndefinedCharFormat;
    // 0x8CB4D2 is red D2, green B4 and blue 8C, which has the name tan; 0x123456 has no name and
    // is told by its parts 86, 52 and 18. The number between the swatch marks is the whole value
    // in decimal.
    c[cfColor] = 0x8CB4D2;
    c[cfUnderlineColor] = 0x123456;
    const std::string swatch = "\x12"; // around the colour's number
    EXPECT_EQ(DescribeFormatting(c, p, "; ", dfColorSwatch),
              "underline color: " + swatch + "1193046" + swatch + " rgb(86,52,18); font color: " +
                  swatch + "9221330" + swatch + " tan; tab stops: 2.54 cm centered, 5.08 cm");
    SetTabManager(nullptr);
}

TEST_F(Document, TolerancesAndBorders) {
    // A difference of 3 still counts as equal. At 4 the result is the plain difference, first less
    // second.
    EXPECT_EQ(CompareWithTolerance(1000, 1003), 0);
    EXPECT_EQ(CompareWithTolerance(1000, 1004), -4);
    EXPECT_TRUE(EqualWithTolerance(1000, 1003));
    EXPECT_FALSE(EqualWithTolerance(1000, 1004));
    EXPECT_EQ(SnapToNearValue(1002, {500, 1000, 1001}), 1001);
    EXPECT_EQ(CompareBorders({15, 1, 0}, {30, 1, 0}), -1);
    EXPECT_EQ(CompareBorders({15, 1, 0}, {15, 1, static_cast<int32_t>(0xFF000000u)}), 1)
        << "black over automatic";
    EXPECT_EQ(CompareBorders({15, INT32_MIN, 0}, {15, INT32_MIN, 0}), 0);
    // With kind 255 on both sides the widths 15 and 30 no longer matter; it is the kind that
    // DocxBorderKind gives for "nil".
    EXPECT_EQ(CompareBorders({15, 255, 0}, {30, 255, 0}), 0);
}
