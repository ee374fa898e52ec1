/*
 * Checks the settings stores behind one set of calls: the ini file, the registry, and the base
 * class, which keeps nothing. A caller opens a section and then reads with a default or writes;
 * integers are also held within a range. Long strings, binary data and wide text are built on
 * plain strings, so they are checked through the raw entries as well. Many tests write in an inner
 * scope, because a writing TIniFile saves when it is destroyed, and read the file afterwards with
 * a new object.
 */
#include "core/SettingsStorage.h"

#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "tests/core/ScratchHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace vel {
namespace {

// Replaces the file with exactly this text and opens it for reading, so a test can offer contents
// the writer would never produce.
std::unique_ptr<TIniFile> IniFrom(const std::string& file, const std::string& text) {
    WriteFileAtomic(file, text);
    return std::make_unique<TIniFile>(file, false);
}

TEST(IniFile, ReadsTheDialectWithItsQuirks) {
    test::TScratchHome home;
    // The text mixes CR LF, CR and LF on purpose; all three end a line.
    auto ini = IniFrom(home.Root + "a.ini",
                       "junk before=any section\r\n"
                       "[S]\r\nX=12\nY=-3\rZ=abc\r\nD=99\nT=true\nO=1\nB= 1\nA=\nAB=\n"
                       "Key = spaced\n[Genera\n[s]\nLater=2\n[General\nG=1");
    ini->OpenSection("S");
    // The arguments are lowest, highest and default. 12 is brought down to 10 and -3 up to 0,
    // while a missing key or the text abc gives the default.
    EXPECT_EQ(ini->ReadInteger("X", 0, 10, 5), 10);
    EXPECT_EQ(ini->ReadInteger("Y", 0, 10, 5), 0);
    EXPECT_EQ(ini->ReadInteger("Missing", 0, 10, 5), 5);
    EXPECT_EQ(ini->ReadInteger("Z", 0, 10, 5), 5);
    EXPECT_EQ(ini->ReadInteger("D", 0, 10, 99), 99); // the default stays unclamped
    // Only the exact text 1 reads as true here. The word "true" and a 1 after a blank are false,
    // even with a default of true.
    EXPECT_FALSE(ini->ReadBool("T", true));
    EXPECT_TRUE(ini->ReadBool("O", false));
    EXPECT_FALSE(ini->ReadBool("B", true));
    EXPECT_EQ(ini->ReadString("A", "def"), "def"); // "A=" is too short a line
    EXPECT_EQ(ini->ReadString("AB", "def"), "");
    // Nothing is trimmed: the blank before the equals sign belongs to the key, the one after it to
    // the value.
    EXPECT_EQ(ini->ReadString("Key ", ""), " spaced");
    EXPECT_EQ(ini->ReadString("later", ""), "2"); // same section twice, any case
    // A header's last character is dropped as if it were the closing bracket, so [General without
    // one opens as Genera.
    EXPECT_TRUE(ini->SectionExists("Genera"));
    ini->OpenSection("GENERA");
    EXPECT_EQ(ini->ReadString("G", ""), "1");
    EXPECT_TRUE(ini->Damaged()); // the line before the first section was dropped
}

// Every line ends with CR LF, the last one too: a file cut short is known by its last line.
TEST(IniFile, WritesSectionsWithPrefixAndEveryLineEnded) {
    test::TScratchHome home;
    std::string file = home.Root + "w.ini";
    {
        TIniFile ini(file, true);
        // The prefix goes in front of the section name in every header, so callers use short
        // names.
        ini.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
        ini.OpenSection("General");
        ini.WriteInteger("DocsToKeep", -5);
        ini.WriteBool("B", true);
        ini.OpenSection("View");
        ini.WriteString("S", "x=y");
        ini.Save();
    }
    // Only the first equals sign separates key and value, so x=y is stored as it is. The comment
    // line at the end is what shows later that the file is whole.
    EXPECT_EQ(ReadWholeFile(file),
              "; Velmoran Word Processor settings (a whole file ends with the line \"; end\")\r\n"
              "[\\Software\\Velmoran Word Processor\\General]\r\n"
              "DocsToKeep=-5\r\nB=1\r\n\r\n"
              "[\\Software\\Velmoran Word Processor\\View]\r\nS=x=y\r\n\r\n; end\r\n");
}

// A file whose last line has no line end was cut while it was written or copied: it is
// damaged, and kept as a copy before the next save replaces it.
TEST(IniFile, AFileCutShortIsDamagedAndKept) {
    test::TScratchHome home;
    const std::string file = home.Root + "cut.ini";
    // Plain LF endings and an empty file are whole too; only an unfinished last line counts as a
    // cut.
    for (const char* whole : {"[S]\r\nWidth=1234\r\n", "[S]\nWidth=1234\n", ""})
        EXPECT_FALSE(IniFrom(file, whole)->Damaged()) << whole;
    const std::string cut = "[S]\r\nWidth=1234\r\nHeight=12";
    EXPECT_TRUE(IniFrom(file, cut)->Damaged());
    // Opening for writing over the cut file must not lose it: the save first puts the old bytes
    // into a .damaged copy.
    TIniFile out(file, true);
    out.OpenSection("S");
    out.WriteInteger("Height", 1234);
    out.Save();
    EXPECT_EQ(ReadWholeFile(file + ".damaged"), cut);
    EXPECT_FALSE(TIniFile(file, false).Damaged());
}

// A file of ours cut while it was written is damaged wherever the cut fell, between two
// lines too; the lines before the cut are read, a cut line is not.
TEST(IniFile, AFileOfOursCutAnywhereIsDamagedAndKeepsWhatCameBefore) {
    test::TScratchHome home;
    const std::string file = home.Root + "ours.ini";
    {
        // There is no call to Save, so the file is written when ini goes out of scope, before it
        // is read below.
        TIniFile ini(file, true);
        ini.OpenSection("S");
        ini.WriteInteger("Width", 1234);
        ini.WriteInteger("Height", 5678);
    }
    const std::string whole = ReadWholeFile(file);
    EXPECT_FALSE(IniFrom(file, whole)->Damaged());
    // Length is where the text is cut. The first cut falls after a complete line, so only the
    // absent end line gives it away. The second leaves Height=56, which must read as missing and
    // not as 56. The third loses no setting and is still damaged.
    struct Case {
        const char* Name;
        size_t Length;
        int32_t Width, Height; // as read; 0 for the default
    } cases[] = {
        {"between two lines", whole.find("Height"), 1234, 0},
        {"inside a value", whole.find("5678") + 2, 1234, 0},
        {"before the end line", whole.rfind("; end"), 1234, 5678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto ini = IniFrom(file, whole.substr(0, c.Length));
        EXPECT_TRUE(ini->Damaged());
        ini->OpenSection("S");
        EXPECT_EQ(ini->ReadInteger("Width", 0, 100000, 0), c.Width);
        EXPECT_EQ(ini->ReadInteger("Height", 0, 100000, 0), c.Height);
    }
}

TEST(IniFile, KeysAndValuesThatCouldSplitTheFileReadBackUnchanged) {
    test::TScratchHome home;
    std::string file = home.Root + "esc.ini";
    // Each pair holds something the line format gives a meaning to: a line break, an equals sign
    // in a key, a bracket at the start, or a leading escape character. The key A with an empty
    // value is here because a bare "A=" would be skipped as too short. The value with a zero byte
    // needs its length given, or it would end after the a.
    const std::pair<std::string, std::string> cases[] = {
        {"Plain", "C:\\new\\file.rtf"},
        {"Multi", "line1\r\nline2\rline3\nend"},
        {"Eq=Key", "a=b"},
        {"[NotSection", "v"},
        {"Esc", "\x1B"
                "starts with escape"},
        {"A", ""},
        {"Nul", std::string("a\0b", 3)},
        {"Tail", "ends with newline\n"},
    };
    {
        TIniFile ini(file, true);
        ini.OpenSection("S");
        for (const auto& [k, v] : cases)
            ini.WriteString(k, v);
        ini.OpenSection("T");
        // A section after the difficult one shows that none of those entries ended it early or
        // swallowed what follows.
        ini.WriteString("After", "still here");
    }
    TIniFile ini(file, false);
    EXPECT_FALSE(ini.Damaged());
    ini.OpenSection("S");
    for (const auto& [k, v] : cases)
        EXPECT_EQ(ini.ReadString(k, "absent"), v) << k;
    ini.OpenSection("T");
    EXPECT_EQ(ini.ReadString("After", ""), "still here");
    // Values an older writer could hold are written unchanged.
    EXPECT_EQ(TIniFile::EncodeField("C:\\a=b", false), "C:\\a=b");
}

TEST(SettingsStorage, LongStringsAreChunkedAwayFromBlanks) {
    test::TScratchHome home;
    std::string file = home.Root + "long.ini";
    std::string spaced = std::string(511, 'a') + " b" + std::string(600, 'c');
    {
        TIniFile ini(file, true);
        // A long string gets a section of its own name, with Count and the pieces under 0, 1 and
        // so on. A piece normally holds 512 characters, so 513 make two and the second is a single
        // x.
        ini.WriteLongString("L512", std::string(512, 'x'));
        ini.WriteLongString("L513", std::string(513, 'x'));
        ini.WriteLongString("Spaced", spaced);
        ini.WriteLongString("Empty", "");
        ini.WriteBinary("Bin", "\x01\xAB\xFF");
    }
    TIniFile ini(file, false);
    ini.OpenSection("L512");
    EXPECT_EQ(ini.ReadInteger("Count", 0, 100, 0), 1);
    ini.OpenSection("L513");
    EXPECT_EQ(ini.ReadInteger("Count", 0, 100, 0), 2);
    EXPECT_EQ(ini.ReadString("1", ""), "x");
    ini.OpenSection("Spaced");
    std::string first = ini.ReadString("0", "");
    EXPECT_EQ(first.size(), 513u); // the 512th character is the blank: "b" joins the chunk
    EXPECT_EQ(first.back(), 'b');
    EXPECT_EQ(ini.ReadLongString("Spaced", ""), spaced);
    // A stored empty string is told apart from an absent one, which gives the default.
    EXPECT_EQ(ini.ReadLongString("Empty", "def"), "");
    EXPECT_EQ(ini.ReadLongString("Absent", "def"), "def");
    ini.OpenSection("Bin");
    EXPECT_EQ(ini.ReadString("0", ""), "01abff");
    EXPECT_EQ(ini.ReadBinary("Bin"), "\x01\xAB\xFF");
}

TEST(SettingsStorage, BinaryDecodingStopsAtTheFirstBadPairAndHugeCountsEndEarly) {
    test::TScratchHome home;
    // The pairs 0A and fF decode, zz ends it, and the good 11 behind is ignored. The huge Count
    // must end at the first missing piece, or reading would go through two billion lookups.
    auto ini =
        IniFrom(home.Root + "b.ini", "[Bin]\nCount=1\n0=0AfFzz11\n[Huge]\nCount=2147483647\n0=abc");
    EXPECT_EQ(ini->ReadBinary("Bin"), "\x0A\xFF");
    EXPECT_EQ(ini->ReadLongString("Huge", ""), "abc");
}

TEST(SettingsStorage, WideStringsGoAsUtf8) {
    test::TScratchHome home;
    std::string file = home.Root + "wide.ini";
    // The euro sign takes three bytes in UTF-8 and the next three characters one each, so the last
    // character starts at 6. It is a surrogate pair in UTF-16 but must become one sequence of four
    // bytes.
    std::u16string text = u"\u20AC x \U0001F600";
    {
        TIniFile ini(file, true);
        ini.OpenSection("S");
        ini.WriteWideString("W", text);
        ini.WriteWideString("E", u"");
    }
    TIniFile ini(file, false);
    ini.OpenSection("S");
    std::string raw = ini.ReadString("W", "");
    EXPECT_EQ(raw.substr(0, 3), "\xE2\x82\xAC");
    EXPECT_EQ(raw.substr(6), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ini.ReadWideString("W", u""), text);
    // An empty wide string that was stored wins over the default.
    EXPECT_EQ(ini.ReadWideString("E", u"def"), u"");
    EXPECT_EQ(ini.ReadWideString("Absent", u"def"), u"def");
}

TEST(SettingsStorage, NullStoreReadsDefaultsAndKeepsNothing) {
    // The base class can be used by itself: writes vanish, reads give their defaults, and a
    // section doesn't exist even after it was opened.
    TSettingsStorage null;
    null.OpenSection("General");
    null.WriteInteger("X", 3);
    EXPECT_EQ(null.ReadInteger("X", 0, 10, 7), 7);
    EXPECT_FALSE(null.SectionExists("General"));
    EXPECT_EQ(null.ReadWideString("W", u"w"), u"w");
    EXPECT_EQ(null.ReadBinary("B"), "");
}

TEST(RegistryEx, ClampsTypesAndResolvesPaths) {
    test::TScratchHome home;
    // Declared outside the inner scope so that its keys can still be examined once reg is gone.
    TRegistryFile file(home.Root + "reg.txt");
    {
        TRegistryEx reg(file);
        reg.KeyPrefix = "\\Software\\Velmoran Word Processor\\";
        EXPECT_FALSE(reg.SectionExists("General"));
        // Opening a section creates its key, as the checks before and after show.
        reg.OpenSection("General");
        EXPECT_TRUE(reg.SectionExists("General"));
        reg.WriteInteger("Big", 12);
        reg.WriteInteger("Neg", -3);
        reg.WriteBool("B", true);
        reg.WriteString("S", "text");
        reg.WriteString("Empty", "");
        // The range applies on reading: 12 was stored and comes back as 10.
        EXPECT_EQ(reg.ReadInteger("Big", 0, 10, 5), 10);
        EXPECT_EQ(reg.ReadInteger("Neg", 0, 10, 5), 0);
        EXPECT_EQ(reg.ReadInteger("None", 0, 10, 5), 5);
        EXPECT_EQ(reg.ReadInteger("S", 0, 10, 5), 5); // a string is no integer
        EXPECT_TRUE(reg.ReadBool("B", false));
        EXPECT_EQ(reg.ReadString("Empty", "def"), "");
        EXPECT_EQ(reg.ReadString("None", "def"), "def");
        // Without a prefix, a name that has no leading backslash is taken below the open key, so
        // Sub lands under General.
        reg.KeyPrefix.clear();
        reg.OpenSection("Sub"); // relative to the open key
    }
    EXPECT_TRUE(file.KeyExists("Software\\Velmoran Word Processor\\General\\Sub"));
    // A second object on the same path reads what reached the disk. Lookups ignore case, and the
    // leading backslash is optional.
    TRegistryFile again(home.Root + "reg.txt");
    ASSERT_NE(again.FindValue("\\software\\velmoran word processor\\general", "s"), nullptr);
    EXPECT_EQ(again.FindValue("Software\\Velmoran Word Processor\\General", "S")->Text, "text");
}

} // namespace
} // namespace vel
