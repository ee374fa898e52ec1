#include "tests/engine/RtfTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Each fixture shows one group of what RTF carries; its dump beside it is what the model
// must hold after reading. A changed dump is written to the test output folder for review.
TEST_F(RtfReaderTest, FixturesReadIntoTheirDumps) {
    const std::filesystem::path folder = VELMORAN_TEST_DATA "/rtf";
    const std::filesystem::path output = VELMORAN_TEST_OUTPUT "/rtf";
    std::filesystem::create_directories(output);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rtf") continue;
        TLoadError error;
        TRtfReadNotes notes;
        auto doc = Read(ReadFile(entry.path()), &error, &notes);
        EXPECT_TRUE(error.Ok()) << entry.path();
        EXPECT_FALSE(notes.Truncated) << entry.path();
        const std::string dump = DumpDocument(*doc);
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".dump");
        std::ofstream(output / expected.filename(), std::ios::binary) << dump;
        EXPECT_EQ(dump, ReadFile(expected)) << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
TEST_F(RtfReaderTest, Debug) {
    std::printf("%s|%d\n", FontManager()->GetRegFont(0)->Name.c_str(), DefaultCharFormat[0]);
    std::printf("%s", Runs("{\\rtf1\\deflang1033{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\\pard\\plain\\f1 x}").c_str());
}
