/*
 * Checks how settings are saved, loaded and applied: option values pass through an INI file or the
 * registry and are compared field by field, using the settings catalogue as the list of what to
 * compare. Most loading tests write a short INI text with LoadFromIniText and check the values
 * that come out, including those that are missing, out of range or damaged. The round-trip test
 * fills the options with EditEverything, saves them, loads them through a second holder and
 * compares both sides with ExpectSame. Fields that the catalogue cannot compare generically need
 * explicit checks in the tests. Each test that touches files first creates a scratch home and
 * builds its paths under it.
 */
#include "core/Settings.h"

#include "core/ConstTables.h"

#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStorage.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vel {
namespace {

using K = TSettingKind;

// Turns short test text into the form the store expects: SettingsKeyPrefix goes in right after the
// "[" of each section line, and lines end in CRLF. "[General]\nDocsToKeep=5" becomes "[", the
// prefix, "General]\r\nDocsToKeep=5\r\n". Without the prefix the section names would not match
// those the settings are read from.
std::string Prefixed(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // On a last line without a newline, end is npos; npos - pos is still longer than what
        // remains, so substr takes the rest and the loop stops after adding it.
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '[')
            line = "[" + std::string(SettingsKeyPrefix) + line.substr(1);
        out += line + "\r\n";
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

using test::Touch;

// Replaces the file's contents, then gives the holder a new INI store on that file and loads from
// it. A test can therefore call it again with the same holder and options, as the template test
// does to see what changed outside the settings.
void LoadFromIniText(TOptionsHolder& h, TOptions& o, const std::string& file,
                     const std::string& text) {
    WriteFileAtomic(file, Prefixed(text));
    h.Env.ChangeCurrentFolder = false;
    h.SetStorage(std::make_unique<TIniFile>(file, false));
    h.LoadAll(o);
}

// Sets every value the table binds to something other than its default.
void EditEverything(TOptions& o, TOptionsHolder& h, const std::string& data) {
    // Counts rows before any are skipped, so each row has its own number. The text and path values
    // carry that number, and a value that lands under the wrong key shows up as a mismatch.
    int n = 0;
    for (const TSettingDef& d : SettingsCatalogue()) {
        ++n;
        // Rows without a getter have no field to write. Special rows have no generic value that
        // would be valid, so those that matter are set by hand after the loop.
        if (!d.Field.Get || d.Kind == K::Special) continue;
        void* f = d.Field.Get(o, h);
        // Hard on a line-based format by design of its contents: a line break, an equals sign at
        // the start of the second line, and a run of 520 characters that must not be cut short.
        std::string text = "v" + std::to_string(n) + " \r\n= " + std::string(520, 'x') + " end";
        switch (d.Kind) {
        case K::Bool:
            SetIntField(d, o, h, d.Default ? 0 : 1);
            break;
        case K::Int: {
            TIntRule r = IntRule(d, h.Env);
            // Picks an end of the allowed range, so the value passes the loader's clamping
            // unchanged. The minimum is used unless it is also the default, since a default value
            // could come back without ever having been stored.
            SetIntField(d, o, h, r.Min != r.Default ? r.Min : r.Max);
            break;
        }
        case K::Flags:
            SetIntField(d, o, h, 0x1F5);
            break;
        case K::Str:
        case K::LongStr:
            *static_cast<std::string*>(f) = text;
            break;
        case K::Blob: {
            std::string bytes;
            // The cast wraps after 255, so the 300 bytes run through 0 to 255 and then 0 to 43.
            // Zero bytes, line breaks and bytes above 127 must all survive storage.
            for (int i = 0; i < 300; ++i)
                bytes += static_cast<char>(i);
            *static_cast<std::string*>(f) = bytes;
            break;
        }
        case K::Path:
            *static_cast<std::string*>(f) = data + "p" + std::to_string(n) + "/f.rtf";
            break;
        case K::List:
        case K::LongList:
            *static_cast<std::vector<std::string>*>(f) = {"one", text, "three"};
            break;
        case K::Wide:
            *static_cast<std::u16string*>(f) = u"\u20AC\U0001F600 w";
            break;
        default:
            break;
        }
    }
    // From here on, fixed values replace some that the loop may have set, so this part has to stay
    // after the loop. They must already obey the loader's limits, or the comparison after loading
    // would fail: 20 stays below the cap of 30 that the clamping test shows.
    o.General.DocsToKeep = 20;
    // Bits 1 and 2, with bit 0 left clear because loading drops it (1023 comes back as 1022).
    o.View.DisabledControlBoardTabs = 6;
    o.Internal.RunCount = 7;
    o.Internal.SaveSelAs_DefDocFmt = 2;
    o.Internal.LastBulPic = data + "bul.png";
    o.Internal.NoteKind = 2;
    o.Internal.OptMsgs = std::string(60, '\x05');
    o.MainWnd = {0, 10, 20, 800, 600};
    o.FindReplace.FindHistory = {u"find \U0001F600", u"second"};
    o.FindReplace.ReplaceHistory = {u"repl"};
    o.General.GeneralFlags |= 4;
    o.General.NewDoc_Index = 42;
    o.General.FontSizes = {20, 30};
    o.General.DefDocTemplates.DefDocFmt = 4;
    o.View.Toolbars = 2;
    o.View.DocBarAlign = 3;
    o.LoadSave.LoadSaveFlags |= 0x40;
    o.LoadSave.DocsToReload = ";%a.rtf;%b.rtf";
    o.LoadSave.ReloadDoc_ToActivate = data + "b.rtf";
    o.LoadSave.DocFolder = data + "MyDocs/";
    ForceFolder(o.LoadSave.DocFolder);
    h.BackupFolder = data + "Other Backup/";
    // A size that loading leaves alone: 30 would come back as 28, and anything above 64 as 64.
    o.Print.BookletSize = 32;
    o.CustomPalette = {0xFF000000, 0x123456, 0xABCDEF};
    o.CustomColors.fill(0x00010203);
    o.UserSchemes = {{"Mine", "00112233"}, {"Yours", "44556677"}};
    // Contains bit 0x20, which loading turns on even when the stored word is 0; a value without it
    // would not come back the same.
    o.SpellcheckFlags2 = 0x1A0;
    o.DateTime.Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(1036, "a\nb", 5, 29, 3));
    o.DateTime.Items.back()->Stored = true;
    o.OverusedX = 5;
    o.OverusedY = 6;
    o.RecentLists[0].Items = {data + "r1.rtf", "/elsewhere/r2.rtf"};
    o.RecentLists[1].Items = {data};
    o.RecentLists[1].Locked = true;
    // Entries of files that are gone are dropped at saving, so these exist.
    WriteFileAtomic(data + "x.rtf", "{\\rtf1}");
    TWritingDataEntry w{data + "x.rtf", {}};
    // Bytes 8 to 10 hold the day, lowest byte first. The round-trip test uses day 739312, or
    // 0x0B47F0, which gives F0, 47, 0B. The day must be recent in terms of Env.Today, because
    // entries older than 180 days are not kept.
    w.Data = {1,
              0,
              0,
              0,
              2,
              0,
              0,
              0,
              static_cast<uint8_t>(h.Env.Today & 0xFF),
              static_cast<uint8_t>(h.Env.Today >> 8),
              static_cast<uint8_t>(h.Env.Today >> 16),
              0};
    o.WritingData = {w};
    // The explicit length of 9 keeps the zero byte and the four letters after it; a plain literal
    // would end at "meta".
    o.EbookMeta = {{data + "x.rtf", std::string("meta\0data", 9)}};
}

// Compares two option sets row by row, casting each field to the type its Kind implies, the same
// pairing that EditEverything uses. A new Kind that is not integer-like needs its own case here,
// because the default branch reads the field as an integer.
void ExpectSame(TOptions& a, TOptionsHolder& ha, TOptions& b, TOptionsHolder& hb) {
    for (const TSettingDef& d : SettingsCatalogue()) {
        if (!d.Field.Get) continue;
        std::string what = std::string(d.Section) + "\\" + d.Key;
        void* fa = d.Field.Get(a, ha);
        void* fb = d.Field.Get(b, hb);
        switch (d.Kind) {
        case K::Str:
        case K::Path:
        case K::LongStr:
        case K::Blob:
            if (d.Kind == K::Special) break;
            EXPECT_EQ(*static_cast<std::string*>(fa), *static_cast<std::string*>(fb)) << what;
            break;
        case K::List:
        case K::LongList:
            EXPECT_EQ(*static_cast<std::vector<std::string>*>(fa),
                      *static_cast<std::vector<std::string>*>(fb))
                << what;
            break;
        case K::Wide:
            EXPECT_EQ(*static_cast<std::u16string*>(fa), *static_cast<std::u16string*>(fb)) << what;
            break;
        case K::Special:
            // Loading changes these two itself, so equality cannot be expected; the round-trip
            // test checks their new values directly.
            if (std::string_view(d.Key) == "RunCount" || std::string_view(d.Key) == "LastRunVer")
                break;
            // Only Special rows that have a real range and fit in four bytes can be read as
            // integers. The others are structures or lists and are left to explicit checks in the
            // tests.
            if (d.Field.Size <= 4 && d.Min != d.Max) {
                EXPECT_EQ(GetIntField(d, a, ha), GetIntField(d, b, hb)) << what;
            }
            break;
        default:
            EXPECT_EQ(GetIntField(d, a, ha), GetIntField(d, b, hb)) << what;
        }
    }
}

// The parameter picks the store: true for an INI file, false for the registry.
class SettingsRoundTrip : public ::testing::TestWithParam<bool> {};

// Saves a fully edited option set through one holder and loads it through another, so nothing can
// pass merely because it was still in memory.
TEST_P(SettingsRoundTrip, EveryKeyComesBack) {
    // Declared first so that it is destroyed last, after the holders and the stores they own.
    test::TScratchHome home;
    bool ini = GetParam();
    std::string data = GetDataFolder(4);
    TOptionsHolder saver;
    // Has to be set before EditEverything, which stamps the writing data with this day.
    saver.Env.Today = 2025 * 365 + 6 * 31 + 1;
    TOptions edited;
    // Gives a valid value to the fields that EditEverything does not touch.
    saver.SetDefaults(edited);
    EditEverything(edited, saver, data);
    std::string file = home.Root + "Velmoran.ini";
    if (ini)
        saver.SaveToIniFile(edited, file);
    else
        saver.SaveToRegistry(edited);

    TOptionsHolder loader;
    // Both sides must work with the same environment: it supplies the current day and feeds the
    // integer ranges.
    loader.Env = saver.Env;
    loader.Env.ChangeCurrentFolder = false;
    if (ini)
        loader.SetStorage(std::make_unique<TIniFile>(file, false));
    else
        loader.SetStorage(std::make_unique<TRegistryEx>());
    TOptions back;
    loader.LoadAll(back);
    loader.LoadAll(back); // loading again replaces everything; no list grows
    ExpectSame(edited, saver, back, loader);
    // The edited count was 7. After two loads it is 8 and not 9, so the count rises once for the
    // round trip and not once for each load.
    EXPECT_EQ(back.Internal.RunCount, 8);
    EXPECT_EQ(back.Internal.LastRunVer, ThisVersion);
    EXPECT_EQ(back.Internal.LastBulPic, edited.Internal.LastBulPic);
    EXPECT_EQ(back.Internal.OptMsgs, edited.Internal.OptMsgs);
    EXPECT_EQ(back.MainWnd.CX, 800);
    EXPECT_EQ(back.FindReplace.FindHistory, edited.FindReplace.FindHistory);
    EXPECT_EQ(back.FindReplace.ReplaceHistory, edited.FindReplace.ReplaceHistory);
    EXPECT_EQ(back.General.FontSizes, edited.General.FontSizes);
    EXPECT_EQ(back.LoadSave.DocsToReload, edited.LoadSave.DocsToReload);
    EXPECT_EQ(back.LoadSave.DocFolder, edited.LoadSave.DocFolder);
    EXPECT_EQ(loader.BackupFolder, saver.BackupFolder);
    EXPECT_EQ(back.CustomPalette, edited.CustomPalette);
    EXPECT_EQ(back.CustomColors, edited.CustomColors);
    // The size is asserted, not just expected, because the next line indexes into the list. It
    // also shows that the second load did not add the schemes again.
    ASSERT_EQ(back.UserSchemes.size(), 2u);
    EXPECT_EQ(back.UserSchemes[0].Name, "Yours"); // read from the last to the first
    ASSERT_EQ(back.DateTime.Items.size(), 1u);
    EXPECT_EQ(back.DateTime.Items[0]->Lang, 1036u);
    EXPECT_EQ(back.DateTime.Items[0]->Overrides, edited.DateTime.Items[0]->Overrides);
    EXPECT_EQ(back.RecentLists[0].Items, edited.RecentLists[0].Items);
    EXPECT_TRUE(back.RecentLists[1].Locked);
    ASSERT_EQ(back.WritingData.size(), 1u);
    EXPECT_EQ(back.WritingData[0].Data, edited.WritingData[0].Data);
    ASSERT_EQ(back.EbookMeta.size(), 1u);
    EXPECT_EQ(back.EbookMeta[0].Data, edited.EbookMeta[0].Data);
}

// The returned names become the last part of the test names, so they may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, SettingsRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ini" : "Registry"; });

TEST(SettingsLoading, OnlyDocsToKeepGivesDefaultsForTheRest) {
    test::TScratchHome home;
    TOptionsHolder h, hd;
    hd.Env.ChangeCurrentFolder = false;
    TOptions o, defaults;
    hd.SetDefaults(defaults);
    LoadFromIniText(h, o, home.Root + "a.ini", "[General]\nDocsToKeep=5");
    EXPECT_EQ(o.General.DocsToKeep, 5);
    // Makes the one stored key the single permitted difference, so ExpectSame shows that each
    // other compared field fell back to its default.
    defaults.General.DocsToKeep = 5;
    ExpectSame(o, h, defaults, hd);
    EXPECT_EQ(o.Edit.EditFlags, 0xD5BFu);
    // One more than the 72 colours of the built-in palette.
    EXPECT_EQ(o.CustomPalette.size(), 73u);
    EXPECT_EQ(o.FileExts.size(), 55u);
    EXPECT_EQ(o.FontHistory, (std::vector<std::string>{"Arial", "Times New Roman", "Verdana"}));
}

// Without a packed Flags word in a section, the older single keys are read and folded into the
// word. [View] has both kinds, and there the packed word wins.
TEST(SettingsLoading, LegacyKeysFoldIntoFlags) {
    test::TScratchHome home;
    TOptionsHolder h;
    TOptions o;
    LoadFromIniText(h, o, home.Root + "a.ini",
                    "[General]\nFullPaths=1\nNewDocAtStartUp=0\n[Internal]\nBkmkSort=0\n"
                    "SideBySide_Orientation=0\nStyleManViewKind=0\n[View]\nFlags=0\nPicPlchld=1");
    EXPECT_EQ(o.General.GeneralFlags, 0x2C);
    // Works out to 0xA39F0: 0x139F0 with bits 17 and 19 on and bit 16 off.
    EXPECT_EQ(o.Internal.InternalFlags, (0x139F0 | (1 << 17) | (1 << 19)) & ~(1 << 16));
    EXPECT_EQ(o.View.ViewFlags, 0); // a packed 0 is valid; no legacy key is read
}

TEST(SettingsLoading, StoredEditWordsKeepThePasswordProtectedExclusionAsTheyHadIt) {
    // Only a configuration without the word starts with the exclusion (0x4000) on.
    test::TScratchHome home;
    // 38335 is 0x95BF, a stored word without 0x4000, and it comes back as it was. The legacy key
    // in the second case counts as a stored word too, so the bit stays off. The third case has
    // only an unrelated key, so the default applies: 0x95BF + 0x4000 = 0xD5BF.
    const std::pair<const char*, uint32_t> cases[] = {
        {"[Edit]\nFlags=38335", 0x95BFu},
        {"[Edit]\nVozezAdid_DontCollectEncDoc=0", 0x95BFu},
        {"[Edit]\nHLinkULine=1", 0xD5BFu},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // A new holder and new options for each case, so flags from the previous one cannot carry
        // over.
        TOptionsHolder h;
        TOptions o;
        LoadFromIniText(h, o, home.Root + "a.ini", text);
        EXPECT_EQ(o.Edit.EditFlags, expected);
    }
}

TEST(SettingsLoading, ValuesAreClampedAndRepaired) {
    test::TScratchHome home;
    // Bad values are handled in different ways. Some move to the nearest limit (45 becomes 30, 100
    // becomes 64), a booklet size of 30 drops to 28, the next lower multiple of four, and a zoom
    // of 5 becomes 0. Unusable lists are replaced as a whole, as the 73 palette entries show. A
    // disabled-tabs value of 1023 has ten bits set and loses bit 0, so page 0 cannot be disabled.
    const std::pair<std::string, std::function<void(const TOptions&)>> cases[] = {
        {"[General]\nDocsToKeep=45",
         [](const TOptions& o) { EXPECT_EQ(o.General.DocsToKeep, 30); }},
        {"[View]\nDefZoom=5", [](const TOptions& o) { EXPECT_EQ(o.View.DefZoom, 0); }},
        {"[Print]\nBookletSize=30", [](const TOptions& o) { EXPECT_EQ(o.Print.BookletSize, 28); }},
        {"[Print]\nBookletSize=100", [](const TOptions& o) { EXPECT_EQ(o.Print.BookletSize, 64); }},
        {"[General]\nFontSizes=01000000b80b0000",
         [](const TOptions& o) { EXPECT_EQ(o.General.FontSizes.size(), 16u); }},
        {"[ColorScheme]\nColPal=123456789",
         [](const TOptions& o) { EXPECT_EQ(o.CustomPalette.size(), 73u); }},
        {"[ColorScheme]\nColPal=?",
         [](const TOptions& o) { EXPECT_EQ(o.CustomPalette.size(), 1u); }},
        {"[Internal\\MainWnd]\nState=1", [](const TOptions& o) { EXPECT_EQ(o.MainWnd.State, 0); }},
        {"[Spellcheck]\nFlags2=0",
         [](const TOptions& o) {
             EXPECT_EQ(o.SpellcheckFlags2, 0x20);
             // A [Spellcheck] key reaches into the edit flags here. The default word 0xD5BF has
             // 0x1000 on and 0x2000 off; a stored Flags2 of 0 swaps the two.
             EXPECT_EQ(o.Edit.EditFlags & 0x3000u, 0x2000u); // VozezAdid off, auto-disabled on
         }},
        {"[View]\nDisabledControlBoardTabs=1023",
         [](const TOptions& o) { EXPECT_EQ(o.View.DisabledControlBoardTabs, 1022); }},
    };
    for (const auto& [text, check] : cases) {
        TOptionsHolder h;
        TOptions o;
        LoadFromIniText(h, o, home.Root + "c.ini", text);
        SCOPED_TRACE(text);
        check(o);
    }
}

// An INI store that counts its reads and gives up long before a runaway loop would end.
class TCountingIni : public TIniFile {
public:
    using TIniFile::TIniFile;
    std::string ReadString(std::string_view name, std::string_view def) override {
        // Throws because a failed expectation would only be recorded and the loop would run on.
        // Only ReadString is counted, so reads by other methods show up here just when they go
        // through it.
        if (++Reads > 20000) throw std::runtime_error("runaway settings loop");
        return TIniFile::ReadString(name, def);
    }
    int Reads = 0;
};

// The counts claim up to 2147483647 entries while only entry 0 exists. The loader must stop by
// what it finds, not by the count, and must still keep the good entry.
TEST(SettingsLoading, DamagedCountsStopAtTheFirstMissingEntry) {
    test::TScratchHome home;
    std::string file = home.Root + "n.ini";
    WriteFileAtomic(file, Prefixed("[ColorScheme\\UsrSchemes2]\nCount=2147483647\nName0=Mine\n"
                                   "Data0=00112233\n[DateTime]\nCount=65535\n[DateTime\\0]\n"
                                   "Lang=1033\n[FontHistory]\nCount=2147483647\n0=Arial||Verdana"));
    TOptionsHolder h;
    h.Env.ChangeCurrentFolder = false;
    auto store = std::make_unique<TCountingIni>(file, false);
    // Taken before the pointer is moved. The holder owns the store from then on, so the reference
    // stays valid only while h keeps this store.
    TCountingIni& counted = *store;
    h.SetStorage(std::move(store));
    TOptions o;
    h.LoadAll(o);
    ASSERT_EQ(o.UserSchemes.size(), 1u);
    EXPECT_EQ(o.UserSchemes[0].Name, "Mine");
    ASSERT_EQ(o.DateTime.Items.size(), 1u);
    EXPECT_EQ(o.DateTime.Items[0]->Lang, 1033u);
    // The empty piece between the two bars is dropped and does not become a font name.
    EXPECT_EQ(o.FontHistory, (std::vector<std::string>{"Arial", "Verdana"}));
    // Well below the 20000 at which the store throws, so a loader that reads far past the real
    // entries but does end is caught as well.
    EXPECT_LT(counted.Reads, 5000);
}

// A default template named "Brouillon.rtf" (any case) is kept only while its file is in the
// templates folder; otherwise new documents use "Plain.rtf".
TEST(SettingsLoading, MissingBrouillonTemplateBecomesPlain) {
    test::TScratchHome home;
    const std::string text = "[DefDocTemplates]\nTemplate_RTF=BROUILLON.rtf\n"
                             "Template_TXT=Brouillon.rtf\nTemplate_DOC=Mine.rtf";
    TOptionsHolder h;
    TOptions o;
    LoadFromIniText(h, o, home.Root + "t.ini", text);
    // Slot 0 belongs to RTF, slot 1 to DOC and slot 4 to TXT. Slot 0 was given in capitals, which
    // shows that the name is matched without regard to case.
    EXPECT_EQ(o.General.DefDocTemplates.Templates[0], "Plain.rtf");
    EXPECT_EQ(o.General.DefDocTemplates.Templates[4], "Plain.rtf");
    EXPECT_EQ(o.General.DefDocTemplates.Templates[1], "Mine.rtf"); // other names stay
    // The same text is loaded again, so the file that now exists is the only difference. Only the
    // TXT slot is checked afterwards, as its spelling equals the file name exactly.
    Touch(GetTemplatesFolder() + "Brouillon.rtf");
    LoadFromIniText(h, o, home.Root + "t.ini", text);
    EXPECT_EQ(o.General.DefDocTemplates.Templates[4], "Brouillon.rtf");
}

// The settings number Control Board pages by key (0, 1, 7, 2, 3, 4, 9, 8, 5, 6 for pages 0
// to 9); the options hold page numbers.
TEST(SettingsLoading, ControlBoardTabsGoThroughTheTabOrderTable) {
    test::TScratchHome home;
    TOptionsHolder h;
    TOptions o;
    // Key 7 is page 2; keys 2 and 9 are pages 3 and 6; key 12 names no page.
    LoadFromIniText(h, o, home.Root + "v.ini",
                    "[View]\nControlBoardTab=7\nDisabledControlBoardTabs=4612");
    EXPECT_EQ(o.View.ControlBoardTab, 2);
    // 4612 is 4096 + 512 + 4, that is keys 12, 9 and 2. Keys 2 and 9 turn into bits 3 and 6, and
    // key 12 is dropped.
    EXPECT_EQ(o.View.DisabledControlBoardTabs, (1 << 3) | (1 << 6));
    std::string file = home.Root + "back.ini";
    h.SaveToIniFile(o, file);
    TIniFile back(file, false);
    // Set before OpenSection, so that the plain name "View" leads to the prefixed section that the
    // save wrote.
    back.KeyPrefix = SettingsKeyPrefix;
    back.OpenSection("View");
    // The fallback of -1 lies outside the allowed range, so a key that was not written cannot be
    // taken for a stored value.
    EXPECT_EQ(back.ReadInteger("ControlBoardTab", 0, 9, -1), 7);
    // Pages 3 and 6 go back to keys 2 and 9, giving 516 instead of the original 4612; the unknown
    // key 12 is not written back.
    EXPECT_EQ(back.ReadInteger("DisabledControlBoardTabs", 0, INT32_MAX, -1), (1 << 2) | (1 << 9));
}

// Each block uses a fresh holder and sets its switches before asking for the storage.
// KeepsOldValues tells the cases apart: it is true for the registry and false for the stand-by
// store used when nothing can or should be loaded.
TEST(SettingsStorageChoice, SwitchesAndPortableMode) {
    test::TScratchHome home;
    {
        TOptionsHolder h;
        h.Switches.LoadSettingsFromIni = true;
        h.Switches.SettingsFileName = home.Root + "missing.ini";
        EXPECT_FALSE(h.GetStorage().KeepsOldValues());
        ASSERT_EQ(h.Messages.size(), 1u);
        EXPECT_EQ(h.Messages[0], "Cannot open file \"" + home.Root + "missing.ini\".");
    }
    {
        TOptionsHolder h;
        h.Switches.DontLoadSettings = true;
        EXPECT_EQ(dynamic_cast<TIniFile*>(&h.GetStorage()), nullptr);
        EXPECT_FALSE(h.GetStorage().KeepsOldValues());
    }
    {
        SetPortableMode(true);
        TOptionsHolder h; // no INI file beside the program: the registry
        EXPECT_TRUE(h.GetStorage().KeepsOldValues());
        // Portable mode outlives the holder, so it must be switched off again or the code that
        // runs afterwards would still be in it. The check above is an EXPECT, which lets this line
        // run even when it fails.
        SetPortableMode(false);
    }
    {
        TOptionsHolder h;
        h.Switches.DontSaveSettings = true;
        TOptions o;
        h.SaveAtExit(o);
        // Relies on nothing in the earlier blocks having saved to the registry, as the file's
        // absence is the proof that SaveAtExit wrote nothing.
        EXPECT_FALSE(std::filesystem::exists(TRegistryFile::UserFileName()));
    }
}

TEST(SettingsFiles, DamagedFileGivesDefaultsAndIsKeptBeforeTheNextSave) {
    test::TScratchHome home;
    std::string file = home.Root + "bad.ini";
    // The length of 27 covers the whole literal: 2 control bytes, 7 letters, a newline, 6 for
    // "[View]", a newline and 10 for "DefZoom=50". Without it the string would end at the leading
    // zero byte and no damage would be written.
    std::string damaged =
        Prefixed("[General]\nDocsToKeep=7") + std::string("\0\x01garbage\n[View]\nDefZoom=50", 27);
    WriteFileAtomic(file, damaged);
    TOptionsHolder h;
    h.Env.ChangeCurrentFolder = false;
    h.SetStorage(std::make_unique<TIniFile>(file, false));
    TOptions o;
    h.LoadAll(o);
    EXPECT_EQ(o.General.DocsToKeep, 7); // what could be read
    EXPECT_EQ(o.View.DefZoom, 0);       // the rest: defaults
    // Saves over the damaged file itself. The old bytes must first be copied to the ".damaged"
    // file, and the file left in place must then read as undamaged.
    h.SaveToIniFile(o, file);
    EXPECT_EQ(ReadWholeFile(file + ".damaged"), damaged);
    TIniFile again(file, false);
    EXPECT_FALSE(again.Damaged());
}

// Four reasons decide what is written: the age of an entry, the length of its name, whether its
// file exists, and for the e-book data the name length again. Of five writing entries, two remain.
TEST(SettingsFiles, WritingDataSkipsOverlongNamesAndOldEntries) {
    test::TScratchHome home;
    TOptionsHolder h;
    h.Env.Today = 800000;
    h.Env.ChangeCurrentFolder = false;
    TOptions o;
    h.SetDefaults(o);
    // Builds an entry last used the given number of days before Today, with the day in bytes 8 to
    // 10, lowest first. For an age of 180 the day is 799820, or 0x0C344C, stored as 4C, 34, 0C.
    auto entry = [&](const std::string& name, int age) {
        TWritingDataEntry e{name, {}};
        int32_t day = h.Env.Today - age;
        e.Data = {9,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  static_cast<uint8_t>(day),
                  static_cast<uint8_t>(day >> 8),
                  static_cast<uint8_t>(day >> 16),
                  0};
        return e;
    };
    std::string d = home.Root + "docs/";
    std::string part(70, 'l');
    // Four folders of 70 letters make the part after d 289 characters long, while each single name
    // stays short enough for common file systems.
    std::string longName = d + part + "/" + part + "/" + part + "/" + part + "/f.rtf";
    for (const char* name : {"aaaa.rtf", "aaab.rtf", "aaac.rtf", "e.rtf"})
        Touch(d + name);
    // The file must exist, so that its entry is left out for its length and not because the file
    // is missing.
    Touch(longName);
    // The ages 180 and 181 sit on either side of the limit: the first is kept and the second
    // dropped.
    o.WritingData = {entry(d + "aaaa.rtf", 180), entry(longName, 0), entry(d + "aaab.rtf", 181),
                     entry(d + "aaac.rtf", 3), entry(d + "missing.rtf", 1)};
    o.EbookMeta = {{longName, "x"}, {d + "e.rtf", "meta"}};
    std::string file = home.Root + "w.ini";
    h.SaveToIniFile(o, file);
    TOptionsHolder l;
    l.Env.ChangeCurrentFolder = false;
    l.SetStorage(std::make_unique<TIniFile>(file, false));
    TOptions back;
    l.LoadAll(back);
    ASSERT_EQ(back.WritingData.size(), 2u);
    EXPECT_EQ(back.WritingData[0].Name, d + "aaaa.rtf");
    EXPECT_EQ(back.WritingData[1].Name, d + "aaac.rtf");
    ASSERT_EQ(back.EbookMeta.size(), 1u);
    EXPECT_EQ(back.EbookMeta[0].Data, "meta");
}

TEST(SettingsCatalogue, KeysAreUniqueAndDefaultsLieInRange) {
    TSettingsEnvironment env;
    for (const TSettingDef& d : SettingsCatalogue()) {
        // Compares addresses, not contents. If two rows shared a section and key, the lookup could
        // return only one of them, and the check would fail for the other.
        EXPECT_EQ(FindSetting(d.Section, d.Key), &d) << d.Section << "\\" << d.Key;
        if (d.Kind != K::Int) continue;
        TIntRule r = IntRule(d, env);
        EXPECT_TRUE(r.Min <= r.Default && r.Default <= r.Max) << d.Key;
    }
}

// The built-in palette is the named colours in their nine rows of eight, looked up by name
// in the predefined colour table (so a colour typed wrong in either table shows).
TEST(SettingsCatalogue, BuiltInPaletteHoldsTheNamedColoursInOrder) {
    // "Medium Slate Blue" stands at both index 18 and index 24, so the names cannot be treated as
    // unique keys.
    const char* const names[72] = {"Black",
                                   "Dark Slate Gray",
                                   "Slate Gray",
                                   "Dim Gray",
                                   "Gray",
                                   "Dark Gray",
                                   "Silver",
                                   "Light Gray",
                                   "Dark Green",
                                   "Green",
                                   "Teal",
                                   "Olive",
                                   "Light Sea Green",
                                   "Medium Aqua Marine",
                                   "Yellow Green",
                                   "Lime",
                                   "Navy",
                                   "Blue",
                                   "Medium Slate Blue",
                                   "Deep Sky Blue",
                                   "Light Blue",
                                   "Aqua",
                                   "Aquamarine",
                                   "Light Cyan",
                                   "Medium Slate Blue",
                                   "Purple",
                                   "Dark Orchid",
                                   "Medium Orchid",
                                   "Magenta",
                                   "Violet",
                                   "Plum",
                                   "Lavender",
                                   "Medium Violet Red",
                                   "Deep Pink",
                                   "Hot Pink",
                                   "Pink",
                                   "Coral",
                                   "Tomato",
                                   "Dark Orange",
                                   "Orange",
                                   "Dark Red",
                                   "Fire Brick",
                                   "Crimson",
                                   "Red",
                                   "Dark Salmon",
                                   "Salmon",
                                   "Light Coral",
                                   "Light Salmon",
                                   "Maroon",
                                   "Rosy Brown",
                                   "Brown",
                                   "Chocolate",
                                   "Sandy Brown",
                                   "Wheat",
                                   "Bisque",
                                   "Cornsilk",
                                   "Dark Khaki",
                                   "Gold",
                                   "Yellow",
                                   "Khaki",
                                   "Peach Puff",
                                   "Moccasin",
                                   "Light Golden Rod Yellow",
                                   "Light Yellow",
                                   "Misty Rose",
                                   "Lavender Blush",
                                   "Linen",
                                   "Ivory",
                                   "Beige",
                                   "Alice Blue",
                                   "Azure",
                                   "White"};
    // Returns a 64-bit value so that the -1 for an unknown name cannot equal an unsigned 32-bit
    // colour such as 0xFFFFFFFF. A misspelt name therefore fails the comparison.
    auto colorOf = [](std::string_view name) -> int64_t {
        for (const TPredefinedColor& c : PredefinedColors)
            if (name == c.Name) return c.Color;
        return -1;
    };
    // Must stop the test on a wrong size, since the loop below reads 72 entries by index.
    ASSERT_EQ(BuiltInPalette().size(), 72u);
    for (size_t i = 0; i < 72; ++i)
        EXPECT_EQ(BuiltInPalette()[i], colorOf(names[i])) << names[i] << " at " << i;
}

// ApplyOptions cuts from the end: with a limit of 2, the first two entries stay and the third
// goes, in the file list and the find history alike. No store is involved, so the limit acts on
// options that are already in memory.
TEST(SettingsApply, ListsAndHistoriesKeepDocsToKeepEntries) {
    TOptionsHolder h;
    TOptions o;
    o.General.DocsToKeep = 2;
    o.RecentLists[0].Items = {"/a", "/b", "/c"};
    o.RecentLists[1].Items = {"/x/", "/y/", "/z/"};
    o.RecentLists[1].Locked = true; // a locked folder list keeps its entries
    o.FindReplace.FindHistory = {u"1", u"2", u"3"};
    h.ApplyOptions(o);
    EXPECT_EQ(o.RecentLists[0].Items, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(o.RecentLists[1].Items.size(), 3u);
    EXPECT_EQ(o.FindReplace.FindHistory, (std::vector<std::u16string>{u"1", u"2"}));
}

} // namespace
} // namespace vel
