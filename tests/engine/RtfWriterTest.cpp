#include "tests/engine/SaveTestSupport.h"

using namespace vel;
using namespace vel::test;

// Every fixture of the reader keeps what it holds through a save and a second reading: in
// memory, and through a file (raw 8-bit text there). The program's own words are written
// where the program reads them: a safe copy of a clip carries them all.
TEST_F(SaveTest, FixturesRoundTripThroughTheWriter) {
    SetCompactSaving(true);
    const std::filesystem::path fixtures = VELMORAN_TEST_DATA "/rtf";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".rtf") continue;
        for (bool toFile : {false, true}) {
            auto original = Read(ReadFileBytes(entry.path()));
            TMemory memory;
            TDocSavingOptions options;
            options.ToMemory = !toFile;
            options.Memory = &memory;
            options.Range = original->GetMainTextRange();
            if (entry.path().filename() == "program.rtf") {
                original->File.WritingSafeCopy = original->File.ClipDocument = true;
                // a clipboard copy (a clip saved to a file would add a closing paragraph)
                SaveEnvironment().Copying = true;
                SaveEnvironment().SavedTableSelectionKind = original->Settings.TableSelectionType;
                options.OwnFileName = original->FileName;
            }
            const std::string file = (folder_ / entry.path().filename()).string();
            if (toFile) original->FileName = file;
            ASSERT_EQ(original->Save(options), 0) << entry.path();
            SaveEnvironment() = TSaveEnvironment{};
            const std::string rtf = toFile ? ReadFileBytes(file) : std::string(memory.View());
            if (toFile) original->FileName = options.OwnFileName;
            const std::string expected = ContentDump(*original);
            auto again = Read(rtf);
            EXPECT_EQ(ContentDump(*again), expected) << entry.path() << (toFile ? " file\n" : "\n") << rtf;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
