/*
 * Writes registry files through TRegistryFile, reads them back with a second object, and checks
 * values, the damage flag and the copy kept of a damaged file. Data goes from SetValue or
 * DeleteValue through Flush to disk, and a new TRegistryFile on the same path parses it. The
 * damage tests write broken text themselves, or cut a flushed file and put it back with
 * WriteFileAtomic before opening it. Each test has its own TTempFolder, declared first so that it
 * is removed last.
 */
#include "platform/registry/Registry.h"

#include "platform/system/Files.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

struct TTempFolder {
    // mkdtemp fills in the six X's in the string's own buffer, so the pattern must be writable.
    // Path ends in a slash, and file names are appended to it directly.
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velregXXXXXX").string();
        Path = std::string(mkdtemp(pattern.data())) + "/";
    }
    ~TTempFolder() {
        // With the error code a failed removal is ignored; without it, an exception would leave
        // the destructor and end the test run.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
};

TEST(RegistryFile, KeepsAwkwardNamesAndTextsThroughTheFile) {
    TTempFolder dir;
    const std::string texts[] = {"plain",
                                 "quote \" and \\ backslash",
                                 "line\r\nbreak\ttab",
                                 std::string("ctl\x01\x7f", 5),
                                 "caf\xC3\xA9",
                                 ""};
    {
        TRegistryFile reg(dir.Path + "r.txt");
        // Each text serves twice, as the value and, after an N, as its name, so both must survive
        // quotes, control bytes and line breaks. The empty text gives the name N alone.
        for (size_t i = 0; i < std::size(texts); ++i)
            reg.SetValue("Software\\Odd]Key%50\\K", "N" + texts[i],
                         {TRegKind::String, 0, texts[i]});
        // The key is set with a leading backslash and found below without it.
        reg.SetValue("\\Software\\D", "Flags", {TRegKind::Dword, 0xFFFFFFFF, ""});
        reg.Flush();
    }
    TRegistryFile reg(dir.Path + "r.txt");
    EXPECT_FALSE(reg.Damaged());
    for (const std::string& t : texts) {
        // Key and name differ in case from what was set: lookups ignore case.
        const TRegValue* v = reg.FindValue("software\\odd]key%50\\k", "n" + t);
        ASSERT_NE(v, nullptr) << t;
        EXPECT_EQ(v->Text, t);
    }
    EXPECT_EQ(reg.FindValue("Software\\D", "FLAGS")->Dword, 0xFFFFFFFFu);
    EXPECT_TRUE(reg.KeyExists("Software"));
    std::string text = ReadWholeFile(dir.Path + "r.txt");
    EXPECT_NE(text.find("\"Flags\"=dword:ffffffff"), std::string::npos); // readable by a person
}

TEST(RegistryFile, DamagedFileKeepsWhatParsesAndIsCopiedBeforeItIsReplaced) {
    TTempFolder dir;
    std::string name = dir.Path + "r.txt";
    // Three lines are bad: a number that is not hex, a bare word and a string without its closing
    // quote. That string must end with its line, or it would swallow the next key.
    std::string damaged = "[Software\\A]\n\"Good\"=dword:00000005\n\"Bad\"=dword:zz\ngarbage\n"
                          "\"Text\"=\"unterminated\n[Software\\B]\n\"S\"=\"ok\"\n";
    WriteFileAtomic(name, damaged);
    TRegistryFile reg(name);
    EXPECT_TRUE(reg.Damaged());
    EXPECT_EQ(reg.FindValue("Software\\A", "Good")->Dword, 5u);
    EXPECT_EQ(reg.FindValue("Software\\A", "Bad"), nullptr);
    EXPECT_EQ(reg.FindValue("Software\\B", "S")->Text, "ok");
    reg.SetValue("Software\\A", "New", {TRegKind::Dword, 1, ""});
    reg.Flush();
    EXPECT_EQ(reg.DamagedCopy(), name + ".damaged");
    EXPECT_EQ(ReadWholeFile(name + ".damaged"), damaged);
    EXPECT_FALSE(TRegistryFile(name).Damaged());
}

// The file ends every line, the last one too: a last line without its line end was cut.
TEST(RegistryFile, AFileCutShortIsDamaged) {
    TTempFolder dir;
    const std::string name = dir.Path + "r.txt";
    {
        TRegistryFile reg(name);
        reg.SetValue("Software\\A", "N", {TRegKind::Dword, 7, ""});
        reg.Flush();
    }
    const std::string whole = ReadWholeFile(name);
    ASSERT_EQ(whole.back(), '\n');
    EXPECT_FALSE(TRegistryFile(name).Damaged());
    WriteFileAtomic(name, whole.substr(0, whole.size() - 1));
    TRegistryFile cut(name);
    EXPECT_TRUE(cut.Damaged());
    EXPECT_EQ(cut.FindValue("Software\\A", "N")->Dword, 7u); // the line itself is whole
    // No value was set since the read, yet after this flush the damaged copy exists.
    cut.Flush();
    EXPECT_EQ(cut.DamagedCopy(), name + ".damaged");
}

// A file cut where a line ended lacks its end line: damaged, and what came before stays.
TEST(RegistryFile, AFileCutBetweenTwoLinesIsDamaged) {
    TTempFolder dir;
    const std::string name = dir.Path + "r.txt";
    {
        TRegistryFile reg(name);
        reg.SetValue("Software\\A", "First", {TRegKind::Dword, 1, ""});
        reg.SetValue("Software\\A", "Second", {TRegKind::String, 0, "two"});
        reg.Flush();
    }
    const std::string whole = ReadWholeFile(name);
    // The first length cuts just before the second value's line, the other just before the end
    // line. Both leave a text ending in a line break, so only the absent end line can show the
    // damage.
    for (const size_t length : {whole.find("\"Second\""), whole.rfind("; end")}) {
        WriteFileAtomic(name, whole.substr(0, length));
        TRegistryFile cut(name);
        EXPECT_TRUE(cut.Damaged()) << length;
        const TRegValue* first = cut.FindValue("Software\\A", "First");
        ASSERT_NE(first, nullptr) << length;
        EXPECT_EQ(first->Dword, 1u);
    }
    // a file made by hand has no header and needs no end line
    WriteFileAtomic(name, "[Software\\A]\n\"First\"=dword:00000001\n");
    EXPECT_FALSE(TRegistryFile(name).Damaged());
}

TEST(RegistryFile, DeletedValuesAreGoneAfterTheNextRead) {
    TTempFolder dir;
    TRegistryFile reg(dir.Path + "sub/r.txt"); // the folder is made on the first write
    reg.SetValue("K", "A", {TRegKind::String, 0, "a"});
    reg.SetValue("K", "B", {TRegKind::String, 0, "b"});
    // The value was set as A; the second call returns false because nothing is left to delete.
    EXPECT_TRUE(reg.DeleteValue("K", "a"));
    EXPECT_FALSE(reg.DeleteValue("K", "a"));
    reg.Flush();
    TRegistryFile again(dir.Path + "sub/r.txt");
    EXPECT_EQ(again.ValueNames("K"), std::vector<std::string>{"B"});
}

} // namespace
} // namespace vel
