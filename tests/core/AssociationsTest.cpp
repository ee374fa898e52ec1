/*
 * Tests how file types are associated with the program through the desktop's own files: the MIME
 * applications list, the desktop entry and the MIME package. Each test that touches files works in
 * a scratch home, so the real user's settings are not involved. The common pattern is to write a
 * user's list, associate, check the files and the remembered extensions, then undo and compare the
 * list with the original text.
 */
#include "core/Associations.h"
#include "core/PortableMode.h"
#include "core/Settings.h"

#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "tests/core/ScratchHome.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// A scratch home whose system MIME database knows ".doc" and ".txt", with the program in
// a folder of its own and the desktop's caches left alone.
struct TDesktopHome {
    // The data folders point into the scratch home, so the types known to the tests are just those
    // in the globs2 file written here, whatever the machine has installed.
    TDesktopHome() {
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        SavedDataDirs = dirs ? dirs : "";
        setenv("XDG_DATA_DIRS", (Home.Root + "usr/share").c_str(), 1);
        fs::create_directories(Home.Root + "usr/share/mime");
        WriteFileAtomic(Home.Root + "usr/share/mime/globs2",
                        "# weight:type:glob\n50:application/msword:*.doc\n"
                        "50:text/plain:*.txt\n10:text/x-readme:README*\n");
        RefreshDesktopDatabases = false;
        SetProgramFile(Home.Root + "opt/Velmoran 3/velmoran");
    }
    // The environment and these settings are shared by the whole process, so they are put back for
    // the next test. A variable that was unset or empty before ends up unset.
    ~TDesktopHome() {
        if (SavedDataDirs.empty())
            unsetenv("XDG_DATA_DIRS");
        else
            setenv("XDG_DATA_DIRS", SavedDataDirs.c_str(), 1);
        RefreshDesktopDatabases = true;
        SetProgramFile(ExecutableFile());
    }
    void SetMimeApps(const std::string& text) {
        // The configuration folder does not have to exist in a fresh scratch home, so it is made
        // before the file is written.
        MakeFolders(ConfigHomeFolder());
        WriteFileAtomic(MimeAppsListFile(), text);
    }
    static std::string Read(const std::string& file) {
        // Keeps a missing file apart from an empty one.
        return fs::exists(file) ? ReadWholeFile(file) : std::string("(none)");
    }
    static std::string FileAssoc() {
        const TRegValue* v = TRegistryFile::User().FindValue(
            std::string(SettingsKeyPrefix) + "Internal", "FileAssoc");
        return v ? v->Text : std::string("(none)");
    }
    test::TScratchHome Home;
    std::string SavedDataDirs;
};

// The comment, the second section and the blank lines are there on purpose: comparing the whole
// text after an undo shows that nothing else in the user's file was touched.
const std::string UsersList = "# the user's own choices\n"
                              "[Added Associations]\n"
                              "text/plain=gedit.desktop;\n"
                              "\n"
                              "[Default Applications]\n"
                              "application/msword=writer.desktop;\n"
                              "text/html=firefox.desktop;\n"
                              "\n";

TEST(Associations, VersionToNumber) {
    // The first three parts weigh 10,000,000, 100,000 and 1,000, and later ones are added as
    // units: "3.2.11.5.7" gives 30,211,000 + 5 + 7 = 30,211,012. An empty or non-numeric part
    // counts as 0 but keeps its place, so "1..2" gives 10,002,000. "999.0" would exceed 32 bits
    // and stops at INT32_MAX.
    const std::pair<const char*, int32_t> cases[] = {
        {"3.2.11.0", 30211000},      {"3.2", 30200000},    {"10", 100000000},
        {"3.2.11.5.7", 30211012},    {"3.x.11", 30011000}, {"", 0},
        {"1..2", 10002000},          {"-1.0", -10000000},  {"999.0", INT32_MAX},
        {"1.99999999999", 10000000}, // a part beyond 32 bits is no number
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(VersionToNumber(text), number) << text;
}

TEST(Associations, DesktopEntryStartsThisProgramWhateverItsPath) {
    TDesktopHome d;
    // The second path holds characters with a special meaning in a desktop entry's Exec line, such
    // as quotes, a dollar sign, a backslash and a percent sign. The entry must still be recognised
    // when it is read back.
    const char* programs[] = {"opt/Velmoran 3/velmoran", "opt/a\"b$c`d\\e%f g/velmoran"};
    for (const char* program : programs) {
        SetProgramFile(d.Home.Root + program);
        ASSERT_TRUE(RegisterFileTypes()) << program;
        EXPECT_TRUE(IsOwnDesktopEntry(DesktopEntryFile())) << program;
        // With the program elsewhere, the same entry no longer counts as its own.
        SetProgramFile(d.Home.Root + "elsewhere/velmoran");
        EXPECT_FALSE(IsOwnDesktopEntry(DesktopEntryFile())) << program;
    }
    SetProgramFile(d.Home.Root + "opt/Velmoran 3/velmoran");
    ASSERT_TRUE(RegisterFileTypes());
    std::string entry = ReadWholeFile(DesktopEntryFile());
    std::string program = ProgramFile();
    // The path contains a space, so it must stand in quotes. The entry has two Exec lines, one of
    // them with -p.
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" -p %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/rtf;application/x-velmoran-encrypted-document;"
                         "application/x-velmoran-document-project;application/x-velmoran-"
                         "spellchecker;application/x-velmoran-sound-scheme;\n"),
              std::string::npos)
        << entry;
    std::string package = ReadWholeFile(MimePackageFile());
    for (const char* glob : {"*.cod", "*.vdpr", "*.vsc", "*.vsn"})
        EXPECT_NE(package.find("<glob pattern=\"" + std::string(glob) + "\"/>"), std::string::npos);
    EXPECT_EQ(package.find("rtf"), std::string::npos); // the system defines RTF

    // Exec is a single line, so a path with a line break makes registration fail.
    SetProgramFile(d.Home.Root + "opt/line\nbreak/velmoran"); // cannot stand in an entry
    EXPECT_FALSE(RegisterFileTypes());
}

TEST(Associations, UndoingPutsTheEarlierDefaultBack) {
    TDesktopHome d;
    d.SetMimeApps(UsersList);
    // Upper case and a missing dot name the same extension as ".doc" in the next call.
    ASSERT_TRUE(AssociateExtension("DOC", true));
    ASSERT_TRUE(AssociateExtension(".doc", true)); // twice: the first saved entry is kept
    std::string list = ReadWholeFile(MimeAppsListFile());
    // The program goes in front of the user's earlier default, which stays in the list behind it.
    EXPECT_NE(list.find("\napplication/msword=velmoran.desktop;writer.desktop;\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(d.FileAssoc(), ".doc ");
    EXPECT_EQ(AssociatedExtensions(), std::vector<std::string>{".doc"});
    EXPECT_NE(ReadWholeFile(DesktopEntryFile()).find("application/msword;"), std::string::npos);

    ASSERT_TRUE(DissociateExtension("DOC"));
    // The file must match byte for byte, although two associations were made and only one undo.
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), UsersList);
    EXPECT_EQ(d.FileAssoc(), "(none)");
    EXPECT_TRUE(AssociatedExtensions().empty());
}

TEST(Associations, AChoiceMadeSinceIsLeftAlone) {
    TDesktopHome d;
    ASSERT_TRUE(AssociateExtension("rtf", true));
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()),
              "[Default Applications]\napplication/rtf=velmoran.desktop;\n");
    // Stands for the user picking another program after the association was made.
    const std::string theirs = "[Default Applications]\napplication/rtf=other.desktop;\n";
    d.SetMimeApps(theirs);
    EXPECT_TRUE(AssociatedExtensions().empty()); // no longer ours
    // The undo succeeds but must not bring back an older default over the user's newer choice.
    ASSERT_TRUE(DissociateExtension("rtf"));
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), theirs);
    // The old memory went with the undo: a new association saves the new choice.
    ASSERT_TRUE(AssociateExtension("rtf", true));
    ASSERT_TRUE(DissociateExtension("rtf"));
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), theirs);
}

TEST(Associations, AssociateSwitchAndRemovalRoundTrip) {
    struct TCase {
        const char* List;
        const char* FileAssoc;
        std::vector<const char*> Types;
    };
    // An empty list selects a default set, which here leaves out .doc. The spellchecker and sound
    // scheme types are associated in both cases without appearing in FileAssoc.
    const TCase cases[] = {
        {"rtf_doc",
         ".rtf .doc ",
         {"application/rtf", "application/msword", "application/x-velmoran-spellchecker",
          "application/x-velmoran-sound-scheme"}},
        {"",
         ".rtf .cod .vdpr ",
         {"application/rtf", "application/x-velmoran-encrypted-document",
          "application/x-velmoran-document-project", "application/x-velmoran-spellchecker",
          "application/x-velmoran-sound-scheme"}},
    };
    for (const TCase& c : cases) {
        // Each case gets a fresh home, so nothing from the previous one can count.
        TDesktopHome d;
        d.SetMimeApps(UsersList);
        ASSERT_TRUE(AssociateFileTypes(c.List)) << c.List;
        EXPECT_EQ(d.FileAssoc(), c.FileAssoc);
        std::string list = ReadWholeFile(MimeAppsListFile());
        // The count and the search for each type work together: every expected type is there, and
        // no further one was added.
        size_t ours = 0;
        for (size_t at = 0; (at = list.find("=velmoran.desktop;", at)) != std::string::npos; ++at)
            ++ours;
        EXPECT_EQ(ours, c.Types.size()) << list;
        for (const char* type : c.Types)
            EXPECT_NE(list.find(std::string(type) + "=velmoran.desktop;"), std::string::npos)
                << type;
        ASSERT_TRUE(RemoveFileAssociations());
        EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), UsersList) << c.List;
        EXPECT_EQ(d.FileAssoc(), "(none)");
    }
}

TEST(Associations, AnExtensionTheSystemDoesNotKnowGetsATypeOfItsOwn) {
    TDesktopHome d;
    // The extension is matched without regard to case against the scratch globs2 file.
    EXPECT_EQ(MimeTypeOfExtension(".TXT"), "text/plain");
    ASSERT_TRUE(AssociateExtension("xyz", true));
    const std::string type = "application/x-velmoran-extension-xyz";
    EXPECT_NE(ReadWholeFile(MimePackageFile())
                  .find("<mime-type type=\"" + type +
                        "\">\n    <comment>Velmoran Document</comment>\n"
                        "    <glob pattern=\"*.xyz\"/>"),
              std::string::npos);
    EXPECT_NE(ReadWholeFile(DesktopEntryFile()).find(type + ";"), std::string::npos);
    ASSERT_TRUE(DissociateExtension("xyz"));
    EXPECT_EQ(ReadWholeFile(MimePackageFile()).find("xyz"), std::string::npos);
    // There was no list before, so the undo leaves the section heading that the association wrote,
    // with no entries under it.
    EXPECT_EQ(ReadWholeFile(MimeAppsListFile()), "[Default Applications]\n");
}

TEST(Associations, NothingIsWrittenForABadExtensionOrAnUnreadableList) {
    TDesktopHome d;
    // These cover empty names, spaces, path separators, a non-ASCII letter and "=", which
    // separates key and value in the list. Normalising turns each into an empty string, and
    // associating then fails.
    for (const char* bad : {"", ".", "a b", "../x", "x/y", "dé", "x=y"}) {
        EXPECT_EQ(NormalizeExtension(bad), "") << bad;
        EXPECT_FALSE(AssociateExtension(bad, true)) << bad;
    }
    EXPECT_EQ(d.FileAssoc(), "(none)");
    EXPECT_EQ(TDesktopHome::Read(MimeAppsListFile()), "(none)");
    // A folder in the list's place makes reading fail. The association must then be refused and
    // the folder left there, not replaced by a new list.
    fs::create_directories(MimeAppsListFile()); // there, but not a list that can be read
    EXPECT_FALSE(AssociateExtension("doc", true));
    EXPECT_TRUE(fs::is_directory(MimeAppsListFile()));
}

} // namespace
} // namespace vel
