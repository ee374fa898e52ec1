/*
 * Checks how toolbar settings are kept as bytes, how a layout turns them into pixel widths, and
 * the helpers around them: button metrics, glyph lookup, pixel tinting, typed combo values, banner
 * texts and drag editing. Most settings tests start from Defaults, change a few fields and set
 * Customized, without which WriteToBytes gives an empty string. The bytes then go into a second
 * object that also starts from defaults, so a value lost on the way shows up as a default. Record
 * builds single records by hand for damaged input, and ExpectSame compares two settings field by
 * field.
 */
#include "shell/ToolbarSettings.h"

#include "core/SettingsStorage.h"
#include "shell/ControlBoard.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarMetrics.h"
#include "tests/core/ScratchHome.h"
#include "tests/shell/FakeCommandDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vel {
namespace {

// Stored ids of some categories (resources/strings/COMMANDCATEGORIES.txt).
constexpr int32_t FileId = 1, EditId = 2, FontId = 3, ViewId = 6, Custom1Id = 8, HelpId = 26,
                  DocBarId = 27;

// Builds one stored record: a two-byte tag, a two-byte length, then the values as four-byte
// integers, all low byte first. Record(80, {2}) gives 50 00 04 00 02 00 00 00. The cut drops bytes
// from the end of the values and must not exceed four times their count, or the subtraction wraps.
std::string Record(int32_t tag, std::initializer_list<int32_t> values, int32_t cut = 0) {
    std::string value;
    for (const int32_t v : values)
        for (int32_t shift = 0; shift < 32; shift += 8)
            value += static_cast<char>(static_cast<uint32_t>(v) >> shift & 0xFF);
    // The cut comes before the length is written, so a shortened record is still consistent:
    // Record(20, {4}, 2) declares two bytes and holds two. A record that runs past the end of the
    // data is made by the caller with substr instead.
    value.resize(value.size() - static_cast<size_t>(cut));
    std::string out;
    out += static_cast<char>(tag & 0xFF);
    out += static_cast<char>(tag >> 8);
    out += static_cast<char>(value.size() & 0xFF);
    out += static_cast<char>(value.size() >> 8);
    return out + value;
}

// Kind has to be set before Reset, because Reset picks the defaults by it: kind 0 hides bars 7, 8
// and 9, kind 1 hides none.
TToolbarSettings Defaults(uint8_t kind) {
    TToolbarSettings settings;
    settings.Kind = kind;
    settings.Reset();
    return settings;
}

// Customized and Kind are not compared here, so a caller that cares about them must check them
// itself. A new stored field needs a line here, or the round-trip test will not notice its loss.
void ExpectSame(const TToolbarSettings& a, const TToolbarSettings& b) {
    EXPECT_EQ(a.CustomizeContextBars, b.CustomizeContextBars);
    EXPECT_EQ(a.IconBrightness, b.IconBrightness);
    EXPECT_EQ(a.CommandRows, b.CommandRows);
    EXPECT_EQ(a.CompactSpacing, b.CompactSpacing);
    EXPECT_EQ(a.ButtonSize, b.ButtonSize);
    // Hidden bars are a set in effect, so copies are sorted before comparing; the order of
    // BarCommands does matter and is compared as it stands.
    std::vector<int32_t> ha = a.HiddenBars, hb = b.HiddenBars;
    std::sort(ha.begin(), ha.end());
    std::sort(hb.begin(), hb.end());
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(a.Banners, b.Banners);
    EXPECT_EQ(a.AdvancedTooltips, b.AdvancedTooltips);
    EXPECT_EQ(a.BarWidths, b.BarWidths);
    EXPECT_EQ(a.SideRows, b.SideRows);
    EXPECT_EQ(a.BarCommands, b.BarCommands);
    EXPECT_EQ(a.BackgroundColor, b.BackgroundColor);
    EXPECT_EQ(a.SideBandWidth, b.SideBandWidth);
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves this helper
    // only, and the calling test goes on.
    ASSERT_EQ(a.ComboWidths.size(), b.ComboWidths.size());
    for (size_t i = 0; i < a.ComboWidths.size(); ++i) {
        EXPECT_EQ(a.ComboWidths[i].StoredId, b.ComboWidths[i].StoredId);
        EXPECT_EQ(a.ComboWidths[i].Width, b.ComboWidths[i].Width);
    }
}

TEST(ToolbarSettings, DefaultsDependOnKindAndScreen) {
    TToolbarSettings bands = Defaults(0), classic = Defaults(1);
    EXPECT_EQ(bands.HiddenBars, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(bands.IconBrightness, 1);
    EXPECT_EQ(bands.CommandRows, 2);
    EXPECT_EQ(bands.BackgroundColor, 0xFFFFFFu);
    EXPECT_TRUE(classic.HiddenBars.empty());
    EXPECT_EQ(classic.IconBrightness, 4);
    EXPECT_EQ(classic.CommandRows, 2);
    EXPECT_EQ(classic.BackgroundColor, 0xC0C0C0u);
    EXPECT_EQ(classic.ButtonSize, 0);

    // Buttons as tall as other programs' toolbars on any screen.
    for (const auto& [width, dpi] : {std::pair{1920, 96}, {1280, 96}, {2560, 192}}) {
        // Calls Reset again on the same object, now for a given screen width and resolution.
        bands.Reset(width, dpi);
        EXPECT_EQ(bands.ButtonSize, 1) << width;
    }

    // The classic toolbar shows its own fixed list, with separators and a row break.
    const std::vector<int32_t> classicList = classic.BarCommandList(TOOLBAR_CLASSIC);
    ASSERT_EQ(classicList.size(), 46u);
    // The row break is an entry in the list like a command, so it is part of the 46 counted above.
    EXPECT_EQ(std::count(classicList.begin(), classicList.end(), TOOLBAR_ROW_BREAK), 1);
    EXPECT_TRUE(bands.BarCommandList(TOOLBAR_CLASSIC).empty());
    EXPECT_EQ(bands.BarCommandList(1).size(), 27u);
}

TEST(ToolbarSettings, UncustomizedStoresNothingAndEmptyReadsDefaults) {
    TToolbarSettings settings = Defaults(0);
    settings.CommandRows = 5;
    // The changed row count is not written, since Customized is still false.
    EXPECT_EQ(settings.WriteToBytes(), "");
    settings.ReadFromBytes("");
    EXPECT_FALSE(settings.Customized);
    EXPECT_EQ(settings.CommandRows, 5); // reading keeps what the record does not overwrite
}

// Runs each change for both kinds, because the two start from different defaults and a value equal
// to one kind's default may differ from the other's.
TEST(ToolbarSettings, RoundTrips) {
    const std::vector<std::pair<const char*, std::function<void(TToolbarSettings&)>>> cases = {
        {"defaults", [](TToolbarSettings&) {}},
        {"hidden bars",
         [](TToolbarSettings& s) {
             // Bar indexes, not stored ids, and out of order, which ExpectSame allows.
             s.HiddenBars = {19, 2, 28};
         }},
        {"flags and sizes",
         [](TToolbarSettings& s) {
             s.CustomizeContextBars = true;
             s.IconBrightness = 0;
             s.CommandRows = 1;
             s.CompactSpacing = false;
             s.ButtonSize = 2;
             s.Banners = false;
             s.AdvancedTooltips = false;
             s.BackgroundColor = 0x102030;
         }},
        {"widths and rows",
         [](TToolbarSettings& s) {
             s.BarWidths[0] = 300;
             s.BarWidths[29] = 400;
             s.SideRows[5] = 4;
             s.SideBandWidth = 220;
         }},
        {"lists, one emptied",
         [](TToolbarSettings& s) {
             // An empty list has to come back empty and not as the bar's default contents.
             s.SetBarCommands(2, {});
             // Separators and row breaks are stored among the commands and must keep their places.
             s.SetBarCommands(7, {100, TOOLBAR_SEPARATOR, 120, TOOLBAR_ROW_BREAK, 12120});
         }},
        {"combo widths",
         [](TToolbarSettings& s) {
             SetComboWidth(s, 2, FONT_COMBO, 150);
             SetComboWidth(s, 3, STYLE_COMBO, 90);
         }},
    };
    for (uint8_t kind : {0, 1})
        for (const auto& [name, change] : cases) {
            SCOPED_TRACE(std::string(name) + (kind ? " classic" : " bands"));
            TToolbarSettings written = Defaults(kind);
            change(written);
            // Set after the change and for every case, "defaults" included; otherwise nothing
            // would be written and read.Customized would stay false.
            written.Customized = true;
            TToolbarSettings read = Defaults(kind);
            read.ReadFromBytes(written.WriteToBytes());
            EXPECT_TRUE(read.Customized);
            ExpectSame(written, read);
        }
}

// A bar with no record of its own shows its default contents, so emptying a bar must leave a trace
// in the bytes: a record with tag 80 that holds the category id and no commands.
TEST(ToolbarSettings, EmptiedListDiffersFromDefaultContents) {
    TToolbarSettings written = Defaults(0);
    written.Customized = true;
    written.SetBarCommands(1, {});
    const std::string bytes = written.WriteToBytes();
    // Bar 1 is stored under EditId, which is 2: the file holds category ids, not bar indexes.
    EXPECT_NE(bytes.find(Record(80, {EditId})), std::string::npos);
    TToolbarSettings read = Defaults(0);
    read.ReadFromBytes(bytes);
    EXPECT_TRUE(read.BarCommandList(1).empty());
    // Bar 0 was not touched, so it still falls back to its defaults.
    EXPECT_EQ(read.BarCommandList(0), DefaultToolbarCommands(0));
}

// One bad record must not spoil the others: the reader skips or limits it and goes on with the
// next. Each case is read over the defaults of kind 0, so an expected 2 for CommandRows or 1 for
// IconBrightness means that the stored value was refused.
TEST(ToolbarSettings, DamagedValuesAreSkippedOrLimited) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::function<void(const TToolbarSettings&)> Check;
    };
    const std::vector<Case> cases = {
        {"short record", Record(20, {4}, 2) + Record(10, {3}),
         [](const TToolbarSettings& s) {
             // Two bytes are too few for an integer, so the rows keep their default, while the
             // record after it is still found through the declared length.
             EXPECT_EQ(s.CommandRows, 2);
             EXPECT_EQ(s.IconBrightness, 3);
         }},
        {"record past the end", Record(10, {3}) + Record(20, {4}).substr(0, 6),
         [](const TToolbarSettings& s) {
             // The second record is cut to six of its eight bytes: its header promises four bytes
             // and two are there. What was read before it stays.
             EXPECT_EQ(s.IconBrightness, 3);
             EXPECT_EQ(s.CommandRows, 2);
         }},
        {"unknown tag", Record(77, {1, 2, 3}) + Record(20, {4}),
         [](const TToolbarSettings& s) { EXPECT_EQ(s.CommandRows, 4); }},
        {"tag 80 twice", Record(80, {FileId, 100}) + Record(80, {FileId, 120, 180}),
         [](const TToolbarSettings& s) {
             // The first list for a category wins; the second is ignored, neither merged nor put
             // in its place.
             EXPECT_EQ(s.BarCommandList(0), std::vector<int32_t>{100});
         }},
        {"document bar hidden", Record(40, {FontId, DocBarId, 9999}),
         [](const TToolbarSettings& s) { EXPECT_EQ(s.HiddenBars, std::vector<int32_t>{2}); }},
        {"out of range", Record(10, {9}) + Record(20, {0}) + Record(35, {7}) + Record(100, {5}),
         [](const TToolbarSettings& s) {
             // Brightness 9 and zero rows are refused and leave the defaults, whereas button size
             // 7 is lowered to 2 and side band width 5 is raised to the minimum.
             EXPECT_EQ(s.IconBrightness, 1);
             EXPECT_EQ(s.CommandRows, 2);
             EXPECT_EQ(s.ButtonSize, 2);
             EXPECT_EQ(s.SideBandWidth, MIN_TOOLBAR_WIDTH_96);
         }},
        {"rows above five", Record(20, {6}),
         [](const TToolbarSettings& s) { EXPECT_EQ(s.CommandRows, 2); }},
        {"help widths, small widths, unknown ids",
         Record(70, {HelpId, 500, ViewId, 20, EditId, 200, 4242, 300}) +
             Record(75, {HelpId, 3, ViewId, 0, FileId, 2}),
         [](const TToolbarSettings& s) {
             // The values are pairs of category id and width. Bar 28 is Help, whose width is not
             // taken; 20 is too small for View; the pair with the unknown id 4242 is passed over.
             // Only Edit's 200 arrives.
             EXPECT_EQ(s.BarWidths[28], 0);
             EXPECT_EQ(s.BarWidths[5], 0);
             EXPECT_EQ(s.BarWidths[1], 200);
             // The same pairs for row counts: Help's 3 and View's 0 leave zero, and File's 2 is
             // kept.
             EXPECT_EQ(s.SideRows[28], 0);
             EXPECT_EQ(s.SideRows[5], 0);
             EXPECT_EQ(s.SideRows[0], 2);
         }},
        {"combo record not a multiple of 12", Record(110, {FontId, FONT_COMBO, 150, 1}),
         [](const TToolbarSettings& s) { EXPECT_TRUE(s.ComboWidths.empty()); }},
        {"list of an unknown category", Record(80, {4242, 100}) + Record(80, {Custom1Id, 100}),
         [](const TToolbarSettings& s) {
             // The list for the unknown id is dropped, yet the next record with the same tag is
             // still read. Custom1Id is 8 and its bar index is 7.
             EXPECT_EQ(s.BarCommandList(7), std::vector<int32_t>{100});
         }},
        {"three bytes", std::string("\x0a\x00\x04", 3),
         [](const TToolbarSettings& s) { EXPECT_EQ(s.IconBrightness, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TToolbarSettings settings = Defaults(0);
        settings.ReadFromBytes(c.Bytes);
        // Any bytes at all mark the settings as customized, even the three that are too short for
        // a record header; an empty string does not.
        EXPECT_TRUE(settings.Customized);
        c.Check(settings);
    }
}

// A record's length has 16 bits. With its category id, a list of 20000 commands would take 80004
// bytes, which wraps to 14468, and the reader would then take the rest of the list for further
// records.
TEST(ToolbarSettings, LongListsAreCappedSoLengthsNeverWrap) {
    TToolbarSettings settings = Defaults(0);
    settings.Customized = true;
    // Assigned straight to the field, so the limit checked below must hold on the way through the
    // bytes, whatever SetBarCommands does.
    settings.BarCommands[0] = std::vector<int32_t>(20000, 100); // more than a record holds
    TToolbarSettings read = Defaults(0);
    read.ReadFromBytes(settings.WriteToBytes());
    EXPECT_EQ(read.BarCommandList(0).size(), MAX_TOOLBAR_COMMANDS);
    EXPECT_EQ(read.CommandRows, settings.CommandRows); // later records still read
    EXPECT_EQ(read.BackgroundColor, settings.BackgroundColor);
}

TEST(ToolbarSettings, WidthsFollowTheTablesAndTheContents) {
    TToolbarSettings settings = Defaults(0);
    settings.ButtonSize = 1;
    settings.CompactSpacing = true;
    // The layout sees later changes to the settings, so the settings object must outlive it. The
    // last value, 333, comes back as the minimum width of bar 29.
    TToolbarLayout layout{settings, {}, 333};
    EXPECT_EQ(layout.GetBarWidth(0), 180);
    EXPECT_EQ(layout.GetBarWidth(28), 47);
    EXPECT_EQ(layout.GetSideBandWidth(), 143);
    EXPECT_EQ(layout.GetSideRows(5), 2);
    EXPECT_EQ(layout.GetBarMinWidth(29), 333);
    // The Paragraph bar's widest item is its style box: 128 + 2 gaps + 2.
    EXPECT_EQ(layout.GetBarMinWidth(3), 128 + 2 * 2 + 2);
    // A stored width below the widest item is raised to it when used.
    settings.BarWidths[3] = 40;
    // The stored 40 gives way to the minimum of 134 worked out above.
    EXPECT_EQ(layout.GetBarWidth(3), 134);
    settings.SideRows[5] = 4;
    EXPECT_EQ(layout.GetSideRows(5), 4);

    // At 144 dpi the tables scale, the row counts do not.
    TToolbarLayout wide{settings, {1920, 144, 17}, 0};
    EXPECT_EQ(wide.GetBarWidth(0), 180 * 3 / 2);
    EXPECT_EQ(wide.GetSideRows(5), 4);

    // The classic toolbar's width follows the button metrics.
    TToolbarSettings classic = Defaults(1);
    TToolbarLayout classicLayout{classic, {}, 0};
    // The arguments are spacing, button size and resolution; they have to match what the classic
    // defaults hold, or the sum below describes another toolbar.
    const TToolbarMetrics m = ComputeToolbarMetrics(1, 0, 96);
    EXPECT_EQ(classicLayout.GetBarDefaultWidth(7),
              20 * m.ButtonStep + 15 * m.SeparatorWidth + 26 * m.Gap + 2);
}

TEST(ToolbarSettings, ComboWidthsAreKeptWithinTheScreen) {
    TToolbarSettings settings = Defaults(0);
    TToolbarLayout layout{settings, {1000, 96, 17}, 0};
    EXPECT_EQ(layout.GetComboWidth(2, FONT_COMBO), 132);
    // A command that is not a combo box has no width here and gives 0.
    EXPECT_EQ(layout.GetComboWidth(2, 12120), 0);
    SetComboWidth(settings, 2, FONT_COMBO, 5);
    // The width in use is limited on both sides: 5 becomes 34, and 5000 becomes 250, a quarter of
    // this 1000-pixel screen.
    EXPECT_EQ(layout.GetComboWidth(2, FONT_COMBO), 34);
    SetComboWidth(settings, 2, FONT_COMBO, 5000);
    EXPECT_EQ(layout.GetComboWidth(2, FONT_COMBO), 250);
    // Setting the same box twice replaced its entry instead of adding a second.
    EXPECT_EQ(settings.ComboWidths.size(), 1u);
    EXPECT_EQ(layout.GetComboWidth(3, FONT_COMBO), 132); // another bar's box keeps its default
    // Zero removes the entry, which puts the box back to its default width.
    SetComboWidth(settings, 2, FONT_COMBO, 0);
    EXPECT_TRUE(settings.ComboWidths.empty());
}

TEST(ToolbarSettings, StoredInTheSettingsFile) {
    test::TScratchHome home;
    const std::string file = home.Root + "settings.ini";
    TToolbarManager written;
    // Needed for the two changes below to be stored; Settings[1] is left alone and must come back
    // uncustomized.
    written.Settings[0].Customized = true;
    written.Settings[0].SetBarHidden(5, true);
    written.Settings[0].BarWidths[2] = 250;
    {
        // The inner block ends the writing file object before the file is opened again, so the
        // values below can only come from disk.
        TIniFile ini(file, true);
        written.WriteAll(ini);
        ini.Save();
    }
    TIniFile ini(file, false);
    TToolbarManager read;
    read.ReadAll(ini);
    EXPECT_TRUE(read.Settings[0].IsBarHidden(5));
    EXPECT_EQ(read.Settings[0].BarWidths[2], 250);
    EXPECT_FALSE(read.Settings[1].Customized);
}

TEST(ToolbarMetrics, SizesFollowButtonSizeSpacingAndResolution) {
    const TToolbarMetrics large = ComputeToolbarMetrics(1, 2, 96);
    EXPECT_EQ(large.GlyphSize, 28);
    EXPECT_EQ(large.ButtonStep, 34);
    // The first argument is the spacing: 1 gives gaps of 2 pixels, 0 gives gaps of 4.
    EXPECT_EQ(large.Gap, 2);
    EXPECT_EQ(large.SeparatorWidth, 12);
    const TToolbarMetrics normal = ComputeToolbarMetrics(0, 1, 96);
    EXPECT_EQ(normal.ButtonStep, 32);
    EXPECT_EQ(normal.Gap, 4);
    EXPECT_EQ(normal.SeparatorWidth, 13);
    EXPECT_EQ(normal.NarrowGlyph, 9);
    EXPECT_EQ(ComputeToolbarMetrics(0, 1, 144).GlyphSize, 36);
}

TEST(ToolbarMetrics, GlyphLookupUsesTheListAndItsAliases) {
    EXPECT_EQ(GetGlyphIndex(100), 1);
    // An alias: 4234 shares the glyph of command 100.
    EXPECT_EQ(GetGlyphIndex(4234), 1);
    // Entry 0 of the list holds command 0, yet looking up 0 reports no glyph. Real glyphs
    // therefore start at 1, which is why the checks below ask for more than 0.
    EXPECT_EQ(GetGlyphIndex(0), -1);
    EXPECT_EQ(GetGlyphIndex(50), -1);
    EXPECT_EQ(GetGlyphIndex(99999999), -1);
    const std::span<const int32_t> list = GlyphCommands();
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(list[0], 0);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // is_sorted accepts equal neighbours, so this rules out duplicates and makes the list strictly
    // ascending.
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
    // Every command of the default bars and the classic toolbar has a glyph of its own.
    for (int32_t bar = 0; bar < TOOLBAR_COUNT; ++bar)
        for (const int32_t command : DefaultToolbarCommands(bar))
            if (!IsToolbarCombo(command)) {
                // Combo boxes are left out, as they need no glyph. A command added to a default
                // bar without one fails here.
                EXPECT_GT(GetGlyphIndex(command), 0) << command;
            }
    for (const int32_t command :
         {150100, 151120, 151121, 151122, 151123, 151130, 1000000000, 1000000032})
        EXPECT_GT(GetGlyphIndex(command), 0) << command;
    // So has every button of the Control Board's bottom bars.
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page)
        for (const int32_t command : BoardPageInfo(page).Commands)
            if (command != 0) {
                EXPECT_GT(GetGlyphIndex(command), 0) << BoardPageInfo(page).Name << " " << command;
            }
}

TEST(ToolbarMetrics, BackgroundTintAndButtonPixels) {
    EXPECT_EQ(ToolbarTint({255, 255, 255}), (TRgb{255, 255, 255}));
    // Fits a move of three quarters of the way to white: 192 / 4 + 255 x 3 / 4 = 239.25, so 239.
    EXPECT_EQ(ToolbarTint({192, 192, 192}), (TRgb{239, 239, 239}));
    const TRgb red{200, 0, 0};
    TButtonLook look;
    look.Brightness = 4;
    EXPECT_EQ(TintButtonPixel(red, 0, 0, look), red); // full brightness keeps the glyph
    look.Brightness = 0;
    // Fits a 40% blend with white: 200 x 0.6 + 255 x 0.4 = 222 for red, and 0 + 102 for the other
    // two.
    EXPECT_EQ(TintButtonPixel(red, 0, 0, look), (TRgb{222, 102, 102}));
    // Mixed: the light-blue tint on a checkerboard only.
    look.State = 2;
    const TRgb white{255, 255, 255};
    EXPECT_EQ(TintButtonPixel(white, 0, 0, look), (TRgb{200, 223, 247}));
    // Same column, two pixels away, and untinted: the squares of the checkerboard are larger than
    // one pixel.
    EXPECT_EQ(TintButtonPixel(white, 0, 2, look), white);
    look.State = 1;
    // State 1 tints the very pixel that state 2 left white, so its tint is not limited to the
    // checkerboard.
    EXPECT_EQ(TintButtonPixel(white, 0, 2, look), (TRgb{200, 223, 247}));
    // Disabled: grey.
    look = {};
    look.Enabled = false;
    const TRgb grey = TintButtonPixel(red, 0, 0, look);
    EXPECT_EQ(grey.R, grey.G);
    EXPECT_EQ(grey.G, grey.B);
}

// Font sizes come back in half points, so "10.5" gives 21 and "14" gives 28; zoom comes back in
// whole percent, with or without the sign. A number too long for 32 bits is reported as invalid,
// not as out of range.
TEST(ToolbarCombos, TypedValuesAreCheckedBeforeTheyApply) {
    struct Case {
        bool Zoom;
        const char* Text;
        bool Ok;
        int32_t Value;
        const char* Warning;
    };
    const Case cases[] = {
        {true, "150 %", true, 150, ""},
        {true, "75%", true, 75, ""},
        {true, "5", false, 0, "The number must be between 10% and 500%."},
        {true, "abc", false, 0, "The specified number is invalid."},
        {false, "10.5", true, 21, ""},
        {false, "14", true, 28, ""},
        {false, "0.5", false, 0, "The number must be between 1 and 1000."},
        {false, "1001", false, 0, "The number must be between 1 and 1000."},
        {false, "x", false, 0, "The specified number is invalid."},
        {false, "99999999999", false, 0, "The specified number is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TComboValue v = c.Zoom ? ParseZoomText(c.Text) : ParseFontSizeText(c.Text);
        EXPECT_EQ(v.Ok, c.Ok);
        // A refused text promises no particular Value, but its warning is checked either way, and
        // is empty on success.
        if (c.Ok) {
            EXPECT_EQ(v.Value, c.Value);
        }
        EXPECT_EQ(v.Warning, c.Warning);
    }
}

TEST(ToolbarBanners, NameTheCategoryOrCountTheSelection) {
    // Only outline is in a list, so one gets the plain "Bulleted List" for category 16. The \r in
    // the expected texts parts the banner's two lines.
    TFakeCommandDoc three, one, outline, notes;
    three.Pictures = 3, three.Lines = 2, three.Hyperlinks = 4;
    one.Pictures = 1, one.Hyperlinks = 1;
    outline.List = true, outline.SingleLevel = false;
    notes.Footnotes = 1, notes.Endnotes = 2;
    struct Case {
        int32_t Category;
        const TCommandDocQueries* Doc;
        bool Customizing;
        std::string Text;
    } cases[] = {
        {20, &three, false, "Pictures (3)"},
        {20, &one, false, "Picture"},  // one picture: the category's name
        {20, &three, true, "Picture"}, // customising: only the name
        {20, nullptr, false, "Picture"},
        {21, &three, false, "Horizontal\rLines (2)"},
        {11, &three, false, "Hyperlinks (4)"},
        {11, &one, false, "Hyperlink"},
        {16, &outline, false, "Bulleted\rOutline List"},
        {17, &outline, false, "Numbered\rOutline List"},
        {16, &one, false, "Bulleted List"},
        {22, &notes, false, "Footnote"},
        {23, &notes, false, "Endnotes (2)"},
        {24, &notes, false, "Footnotes (1) &\rEndnotes (2)"}, // counted even below two
        {15, &three, false, "Header &\rFooter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandBarBannerText(c.Category, c.Customizing, c.Doc), c.Text) << c.Category;
}

TEST(ToolbarEditing, DragsMoveInsertAndRemoveEntries) {
    TToolbarSettings settings = Defaults(0);
    const std::vector<int32_t> before = settings.BarCommandList(2);
    // The moves below use index 3, so the default list must have at least four entries.
    ASSERT_GE(before.size(), 4u);
    // Before its own place or the next one, an entry stays where it is.
    EXPECT_FALSE(MoveToolbarCommand(settings, 2, 1, 1));
    // The target is the gap in front of an entry, counted before the dragged one is taken out.
    // Gaps 1 and 2 both touch entry 1, so nothing moves and the settings stay uncustomized.
    EXPECT_FALSE(MoveToolbarCommand(settings, 2, 1, 2));
    EXPECT_FALSE(settings.Customized);
    // Two places on, it moves by one.
    ASSERT_TRUE(MoveToolbarCommand(settings, 2, 1, 3));
    std::vector<int32_t> expected = before;
    // Entry 1 dropped in front of entry 3 lands at index 2 once its old place closes up, which is
    // a swap with its neighbour.
    std::swap(expected[1], expected[2]);
    EXPECT_EQ(settings.BarCommandList(2), expected);
    EXPECT_TRUE(settings.Customized);
    // To the front, and to the end.
    ASSERT_TRUE(MoveToolbarCommand(settings, 2, 3, 0));
    EXPECT_EQ(settings.BarCommandList(2).front(), expected[3]);
    ASSERT_TRUE(MoveToolbarCommand(settings, 2, 0, DROP_AT_END));
    EXPECT_EQ(settings.BarCommandList(2).back(), expected[3]);

    ASSERT_TRUE(InsertToolbarCommand(settings, 2, 3840, DROP_AT_END));
    EXPECT_EQ(settings.BarCommandList(2).back(), 3840);
    ASSERT_TRUE(InsertToolbarCommand(settings, 2, 3860, 0));
    EXPECT_EQ(settings.BarCommandList(2).front(), 3860);
    ASSERT_TRUE(RemoveToolbarCommand(settings, 2, 0));
    // Taking out 3860 brings expected[0] back to the front, since expected[3] had gone to the end.
    EXPECT_EQ(settings.BarCommandList(2).front(), expected[0]);
    // Indexes off the list change nothing.
    const std::vector<int32_t> now = settings.BarCommandList(2);
    // The size itself is the first index off the list.
    EXPECT_FALSE(RemoveToolbarCommand(settings, 2, static_cast<int32_t>(now.size())));
    EXPECT_FALSE(MoveToolbarCommand(settings, 2, -1, 0));
    EXPECT_FALSE(InsertToolbarCommand(settings, 30, 3840, 0));
    EXPECT_EQ(settings.BarCommandList(2), now);
    // A full list takes no more.
    settings.SetBarCommands(3, std::vector<int32_t>(MAX_TOOLBAR_COMMANDS, 12120));
    // The same limit that the byte format applies, so a list built by dragging is not cut when it
    // is stored.
    EXPECT_FALSE(InsertToolbarCommand(settings, 3, 12140, 0));
}

TEST(ToolbarEditing, WidthForRowsFollowsTheBarsFitRule) {
    TToolbarSettings settings = Defaults(0);
    settings.CompactSpacing = true, settings.ButtonSize = 1; // 30-pixel buttons, 2-pixel gaps
    // Replaces the bar's default contents with plain buttons, so no combo box sets the minimum
    // width. With four rows there is one button a row, and 1 + 34 + 1 = 36 equals the widest-item
    // rule for a 30-pixel button, 30 + 2 x 2 + 2.
    settings.SetBarCommands(2, {12120, 12140, 12161, 12170});
    const TToolbarLayout layout{settings, TToolbarScreen{}};
    // Four plain buttons take 34 each, advancing 32: one row needs 1 + 3 x 32 + 34 + 1.
    EXPECT_EQ(layout.GetWidthForRows(2, 1), 132);
    // Two rows: two buttons a row, 1 + 32 + 34 + 1.
    EXPECT_EQ(layout.GetWidthForRows(2, 2), 68);
    // Never below the widest item.
    EXPECT_EQ(layout.GetWidthForRows(2, 4), layout.GetBarMinWidth(2));
}

} // namespace
} // namespace vel
