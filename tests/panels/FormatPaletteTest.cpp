// The Format Palette without a window: the built-in items, naming and name checks, moves and
// deletions, what is stored at exit (including a stored palette that cannot be read), the
// Format Brush test and the sizes of the drawn samples.

#include "panels/FormatPalette.h"

#include "core/SettingsStorage.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "platform/gdi/Canvas.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/FontManager.h"

#include <gtest/gtest.h>

#include <map>

namespace vel::test {
namespace format_palette_test {

// Each test starts from the freshly loaded built-in palette and an empty Format Brush. The brush
// state is reached through FormatBrushState() and shared by whatever runs in the process, so it is
// reset both before and after a test.
class FormatPaletteTest : public RtfReaderTest {
protected:
    void SetUp() override {
        Palette.LoadDefaults();
        FormatBrushState() = TFormatBrushState();
    }
    void TearDown() override { FormatBrushState() = TFormatBrushState(); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Palette.Count(); ++i)
            names.push_back(Palette.Item(i)->Name);
        return names;
    }
    // Gives the index of the first item with exactly this name, or -1. Indexes follow the
    // palette's present order, so a result is stale after a move or a deletion.
    int32_t Find(const std::string& name) const {
        for (int32_t i = 0; i < Palette.Count(); ++i)
            if (Palette.Item(i)->Name == name) return i;
        return -1;
    }

    TFormatPalette Palette;
};

// Keeps what is written, by section and name.
class RecordingStorage final : public TSettingsStorage {
public:
    // The prefix is joined when the section is opened, not when a value is written. A key in
    // Values therefore shows which KeyPrefix was in force at that moment, even if the caller's
    // prefix is put back afterwards.
    void OpenSection(std::string_view name) override { section_ = KeyPrefix + std::string(name); }
    // Numbers are kept as decimal text so that one map holds both kinds of value; a test compares
    // a count with "0", not 0.
    void WriteInteger(std::string_view name, int32_t value) override {
        Values[section_ + "|" + std::string(name)] = std::to_string(value);
    }
    void WriteString(std::string_view name, std::string_view value) override {
        Values[section_ + "|" + std::string(name)] = std::string(value);
    }
    std::map<std::string, std::string> Values;

private:
    std::string section_;
};

TEST_F(FormatPaletteTest, BuiltInPaletteHoldsTheTwentyTwoItemsWithTheirFormats) {
    const std::vector<std::string> expected{
        "No formatting", "Bold",          "Italic",        "Bold Italic",     "Bold Red",
        "Underline",     "Strikethrough", "Arial",         "Verdana",         "Times New Roman",
        "Font Size 8pt", "Font Size 10pt", "Font Size 12pt", "Font Size 14pt", "Condensed",
        "Expanded",      "Internet Address", "Shadow",     "Outline",         "Shadow+Outline",
        "Embossed",      "Engraved"};
    // The order matters as much as the names: the checks below pick items by index, such as 4 for
    // "Bold Red" and 16 for "Internet Address".
    EXPECT_EQ(Names(), expected);
    EXPECT_FALSE(Palette.Changed);
    EXPECT_TRUE(IsCharFormatUndefined(Palette.Item(0)->CharFormat));
    const TCharFormat& boldRed = Palette.Item(4)->CharFormat;
    EXPECT_EQ(boldRed[cfBold], 1);
    // Colours in a character format have red in the low byte, so 0x0000FF is red here and 0xFF0000
    // below is blue.
    EXPECT_EQ(boldRed[cfColor], 0x0000FF);
    EXPECT_EQ(boldRed[cfItalic], UNDEFINED_VALUE);
    // Given in the override group: only the font, or only the size, is set.
    const TCharFormat& times = Palette.Item(9)->CharFormat;
    const TFontManager* fonts = FontManager();
    // An assertion rather than an expectation, because the next line dereferences the font.
    ASSERT_NE(fonts->GetRegFont(times[cfFont]), nullptr);
    EXPECT_EQ(fonts->GetRegFont(times[cfFont])->GetName(), "Times New Roman");
    EXPECT_EQ(times[cfSize], UNDEFINED_VALUE);
    // Sizes are in half-points: "Font Size 12pt" holds 24.
    EXPECT_EQ(Palette.Item(12)->CharFormat[cfSize], 24);
    EXPECT_EQ(Palette.Item(12)->CharFormat[cfFont], UNDEFINED_VALUE);
    EXPECT_EQ(Palette.Item(14)->CharFormat[cfSpacing], -25);
    EXPECT_EQ(Palette.Item(15)->CharFormat[cfSpacing], 25);
    const TCharFormat& link = Palette.Item(16)->CharFormat;
    EXPECT_EQ(link[cfColor], 0xFF0000);
    EXPECT_EQ(link[cfUnderline], 1);
    EXPECT_EQ(Palette.Item(21)->CharFormat[cfEngrave], 1);
}

// The three added items are "Format 1" to "Format 3" at 22 to 24. Renaming the last two leaves
// only numbers 1 and 3 in use, so the next three items fill the gap at 2 and then go on with 4 and
// 5.
TEST_F(FormatPaletteTest, NewItemsTakeTheSmallestFreeNumbers) {
    Palette.AddItem(nullptr);
    Palette.AddItem(nullptr);
    Palette.AddItem(nullptr);
    ASSERT_EQ(Find("Format 1"), 22);
    Palette.Item(23)->Name = "Format 3";
    Palette.Item(24)->Name = "Other";
    for (int i = 0; i < 3; ++i)
        Palette.AddItem(nullptr);
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Format 2", "Format 4", "Format 5"}));
    EXPECT_TRUE(Palette.Changed);
}

TEST_F(FormatPaletteTest, AddedItemTakesTheGivenCharacterFormatOnly) {
    TCharFormat picked = UndefinedCharFormat;
    picked[cfItalic] = 1;
    picked[cfSize] = 30;
    const int32_t item = Palette.AddItem(&picked);
    EXPECT_EQ(Palette.Item(item)->CharFormat, picked);
    EXPECT_EQ(Palette.Item(item)->ParFormat[paAlignment], UNDEFINED_VALUE);
    EXPECT_EQ(Palette.Item(item)->ParFormat[paLeftIndent], UNDEFINED_VALUE);
}

// Every name is checked as a new name for item 2, "Italic", which is left out of the search for
// duplicates. The comparison ignores case, and the refusal quotes the name as typed ("bold red"),
// not as the palette spells it. The limit is inclusive: 255 characters pass and 256 do not.
TEST_F(FormatPaletteTest, NameCheckRefusesBlankLongAndDuplicateNames) {
    struct Case {
        std::string Name;
        std::string Refusal; // "" accepted
    };
    const std::vector<Case> cases{
        {"", "Format name cannot be blank."},
        {std::string(256, 'x'), "Format name cannot be longer than 255 characters."},
        {std::string(255, 'x'), ""},
        {"bold red", "The Format Palette already includes a format with the \"bold red\" "
                     "name.\rPlease choose another name."},
        {"Italic", ""}, // the item's own name
        {"Normal", ""}, // the hidden style 0 is no item
        {"Bold Red 2", ""},
    };
    // Only the first 20 characters go into the failure message, to keep the 255 and 256 character
    // names out of the log.
    for (const Case& c : cases)
        EXPECT_EQ(Palette.CheckItemName(2, c.Name), c.Refusal) << c.Name.substr(0, 20);
}

TEST_F(FormatPaletteTest, MovesInsideThePaletteOnly) {
    struct Case {
        int32_t Item, Delta;
        bool Moved;
    };
    const int32_t last = Palette.Count() - 1;
    for (const Case& c : {Case{0, -1, false}, Case{last, +1, false}, Case{-1, +1, false},
                          Case{0, +1, true}, Case{last, -1, true}}) {
        // Reloading puts the order back and clears Changed, so that the flag checked below can
        // only come from this case's move.
        Palette.LoadDefaults();
        // The case with index -1 has no item whose name could be read.
        const std::string moving = c.Item >= 0 ? Palette.Item(c.Item)->Name : "";
        EXPECT_EQ(Palette.MoveItem(c.Item, c.Delta), c.Moved) << c.Item << " " << c.Delta;
        EXPECT_EQ(Palette.Changed, c.Moved);
        if (c.Moved) {
            EXPECT_EQ(Palette.Item(c.Item + c.Delta)->Name, moving);
            // An item's paStyle is its index plus one, since style 0 is the hidden "Normal". A
            // move has to renumber both items: moving item 0 down leaves it with style 2 and its
            // former neighbour with style 1.
            EXPECT_EQ(Palette.Item(c.Item + c.Delta)->ParFormat[paStyle], c.Item + c.Delta + 1);
            EXPECT_EQ(Palette.Item(c.Item)->ParFormat[paStyle], c.Item + 1);
        }
    }
}

TEST_F(FormatPaletteTest, DeletingEveryItemLeavesAnEmptyPalette) {
    // The assertion also ends the loop if a deletion is refused; otherwise Count would never reach
    // 0.
    while (Palette.Count() > 0)
        ASSERT_TRUE(Palette.DeleteItem(Palette.Count() - 1));
    EXPECT_FALSE(Palette.DeleteItem(0));
    EXPECT_EQ(Palette.NewItemName(), "Format 1");
    // An empty palette is stored and read back empty, not as the built-in one.
    TFormatPalette next;
    next.LoadStored(Palette.StoredText(), false);
    EXPECT_EQ(next.Count(), 0);
}

TEST_F(FormatPaletteTest, ChangedPaletteIsStoredAndReadBackWithKeys) {
    // An unchanged palette is stored as an empty text, which stands for the built-in one.
    EXPECT_EQ(Palette.StoredText(), "");
    Palette.Item(1)->HotKey = 0x4204; // Ctrl+B
    // The move swaps "No formatting" and "Bold", so the key set on item 1 must be found on item 0
    // after reading back. It also marks the palette as changed.
    Palette.MoveItem(0, +1);
    const int32_t added = Palette.AddItem(nullptr);
    Palette.Item(added)->CharFormat[cfBold] = 1;
    const std::string stored = Palette.StoredText();
    // rfind with position 0 tests the prefix only: the stored text is an RTF document.
    ASSERT_EQ(stored.rfind("{\\rtf", 0), 0u);

    TFormatPalette next;
    next.LoadStored(stored, false);
    EXPECT_TRUE(next.Changed); // written back as it was at the next exit
    ASSERT_EQ(next.Count(), 23);
    EXPECT_EQ(next.Item(0)->Name, "Bold");
    EXPECT_EQ(next.Item(0)->HotKey, 0x4204);
    EXPECT_EQ(next.ItemOfKey(0x4204), 0);
    EXPECT_EQ(next.Item(22)->Name, "Format 1");
    EXPECT_EQ(next.Item(22)->CharFormat[cfBold], 1);
    for (int32_t i = 0; i < next.Count(); ++i)
        EXPECT_EQ(next.Item(i)->CharFormat, Palette.Item(i)->CharFormat) << next.Item(i)->Name;

    // Restoring stores an empty text: the next start uses the built-in palette.
    next.LoadDefaults();
    EXPECT_EQ(next.StoredText(), "");
    RecordingStorage storage;
    // A foreign prefix is set to show that SaveToSettings writes under the program's own key and
    // then gives the storage back its earlier prefix.
    storage.KeyPrefix = "\\Other\\";
    next.SaveToSettings(storage);
    EXPECT_EQ(storage.Values["\\Software\\Velmoran Word Processor\\FormatPalette|Count"], "0");
    EXPECT_EQ(storage.KeyPrefix, "\\Other\\");
}

// An item picked from plain text states every word, defaults too: "not bold" and 12 pt
// come back as the item's own after a restart, and a word it leaves open stays open.
TEST_F(FormatPaletteTest, AnItemsWordsEqualToTheDefaultsAreReadBackAsItsOwn) {
    TCharFormat plain = UndefinedCharFormat;
    plain[cfBold] = 0;
    plain[cfItalic] = 0;
    plain[cfSize] = DefaultCharFormat[cfSize];
    // Words equal to the defaults are the hard case: if they were dropped when storing, they would
    // come back as undefined, and the item would no longer switch bold off.
    const int32_t added = Palette.AddItem(&plain);
    TFormatPalette next;
    next.LoadStored(Palette.StoredText(), false);
    ASSERT_EQ(next.Count(), Palette.Count());
    const TCharFormat& read = next.Item(added)->CharFormat;
    EXPECT_EQ(read[cfBold], 0);
    EXPECT_EQ(read[cfItalic], 0);
    EXPECT_EQ(read[cfSize], DefaultCharFormat[cfSize]);
    EXPECT_EQ(read[cfUnderline], UNDEFINED_VALUE);
}

TEST_F(FormatPaletteTest, StartUpTakesTheStoredPaletteUnlessSettingsAreNotLoaded) {
    Palette.Item(0)->Name = "Mine";
    // The name was written straight into the item, so the palette is told of the change;
    // StoredText gives an empty text for an unchanged palette.
    Palette.MarkChanged();
    const std::string stored = Palette.StoredText();
    struct Case {
        bool DontLoad;
        std::string First;
    };
    for (const Case& c : {Case{false, "Mine"}, Case{true, "No formatting"}}) {
        TFormatPalette next;
        next.LoadStored(stored, c.DontLoad);
        EXPECT_EQ(next.Item(0)->Name, c.First);
        EXPECT_EQ(next.Count(), 22);
    }
}

// A stored palette that cannot be read gives the built-in one for the run, but is written
// back as it was until the user changes the palette.
TEST_F(FormatPaletteTest, DamagedStoredPaletteIsKeptUntilThePaletteChanges) {
    // The text lacks the RTF opening, and its control bytes show that it is handed back byte for
    // byte.
    const std::string damaged = "FormatPalette: not a document \x01\x02";
    TFormatPalette next;
    next.LoadStored(damaged, false);
    EXPECT_EQ(next.Count(), 22);
    EXPECT_FALSE(next.Changed);
    EXPECT_EQ(next.DamagedStoredText, damaged);
    EXPECT_EQ(next.StoredText(), damaged);
    RecordingStorage storage;
    next.SaveToSettings(storage);
    // The damaged text is really written: the count is "1", where a restored built-in palette
    // gives "0".
    EXPECT_EQ(storage.Values["\\Software\\Velmoran Word Processor\\FormatPalette|Count"], "1");

    // The first change ends the protection: from here the palette's own RTF is stored and the
    // damaged text is dropped.
    next.AddItem(nullptr);
    EXPECT_EQ(next.StoredText().rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(next.DamagedStoredText, "");
}

TEST_F(FormatPaletteTest, BrushHoldsAnItemWhileItsFormatsAndNameAreOnIt) {
    const int32_t bold = 1;
    TFormatBrushState& brush = FormatBrushState();
    EXPECT_FALSE(Palette.IsInFormatBrush(0)); // nothing loaded, not even "No formatting"
    // An item counts as loaded when the character format, the paragraph format and the item name
    // all match, so all three are set here.
    brush.CharFormat = Palette.Item(bold)->CharFormat;
    SetParFormatClipboard(Palette.Item(bold)->ParFormat, "");
    brush.PaletteItemName = "Bold";
    EXPECT_TRUE(Palette.IsInFormatBrush(bold));
    EXPECT_FALSE(Palette.IsInFormatBrush(2));
    // One extra word in the character format is enough to lose the match, although the name still
    // says "Bold".
    brush.CharFormat[cfItalic] = 1;
    EXPECT_FALSE(Palette.IsInFormatBrush(bold));
}

TEST_F(FormatPaletteTest, SamplesKeepTheirSizeBetweenFourAndFourteenPointsInATextFont) {
    // Sizes are half-points, so the range of 4 to 14 points is 8 to 28: 144 is cut to 28, 4 is
    // raised to 8 and 20 stays.
    const auto sized = [this](int32_t halfPoints) {
        Palette.Item(1)->CharFormat[cfSize] = halfPoints;
        return Palette.SampleFormat(1)[cfSize];
    };
    EXPECT_EQ(sized(144), 28);
    EXPECT_EQ(sized(4), 8);
    EXPECT_EQ(sized(20), 20);
    EXPECT_EQ(Palette.SampleFormat(0)[cfSize], 22); // no size of its own: 11 points

    // Measured: the same name at 72 points is as wide as at 14, at 2 as at 4.
    TFormatPalette::TDrawOptions options;
    const gdi::TRect rect{0, 0, 300, 28};
    // With no canvas DrawItem paints nothing and its result serves as the measured width.
    const auto width = [&](int32_t halfPoints) {
        Palette.Item(1)->CharFormat[cfSize] = halfPoints;
        return Palette.DrawItem(1, nullptr, rect, options);
    };
    EXPECT_EQ(width(144), width(28));
    EXPECT_EQ(width(4), width(8));
    EXPECT_GT(width(28), width(8));

    // A symbol font is shown in the default font.
    TFontManager* fonts = FontManager();
    const int32_t symbol = fonts->FindOrAddFont("Symbol", 2, false);
    // Charset 2 is the Windows symbol charset. Where the font found has another charset, the check
    // is skipped.
    if (fonts->GetFontCharset(symbol) == 2) {
        Palette.Item(1)->CharFormat[cfSize] = UNDEFINED_VALUE;
        Palette.Item(1)->CharFormat[cfFont] = symbol;
        EXPECT_EQ(Palette.SampleFormat(1)[cfFont], DefaultCharFormat[cfFont]);
    }
}

TEST_F(FormatPaletteTest, DrawingFramesTheBrushItemInRedAndLeavesThePaletteAlone) {
    const std::string before = [&] {
        // Without this the unchanged palette would give an empty text before and after, and the
        // comparison at the end would prove nothing.
        Palette.MarkChanged();
        return Palette.StoredText();
    }();
    auto canvas = gdi::TCanvas::CreateImage(200, 28);
    ASSERT_TRUE(canvas);
    TFormatPalette::TDrawOptions options;
    options.BrushItem = true;
    Palette.DrawItem(4, canvas.get(), {0, 0, 200, 28}, options);
    // The pixels are read from memory, so the reading stays between BeginDirectAccess and
    // EndDirectAccess.
    canvas->BeginDirectAccess();
    const auto* row = reinterpret_cast<const uint32_t*>(canvas->Bits());
    // The mask drops the top byte of the 32-bit pixel. Red is in the high colour byte here, the
    // reverse of the order in a character format.
    EXPECT_EQ(row[100] & 0xFFFFFF, 0xFF0000u); // the top edge, as 0xRRGGBB
    canvas->EndDirectAccess();
    EXPECT_EQ(Palette.StoredText(), before);
}

} // namespace format_palette_test
} // namespace vel::test
