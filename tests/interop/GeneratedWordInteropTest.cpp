// Files LibreOffice cannot write, made here: Word 6/95 files with and without a piece
// table, Word 97 pieces with properties and a HugePapx, and Windows Write files with fonts,
// runs across pages, tabs and a running head. LibreOffice reads each (its Word 6 and Write
// imports) and its text export is compared with ours, paragraph by paragraph.

#include "core/CharTables.h"
#include "engine/readers/Load.h"
#include "tests/engine/WordFileBuilder.h"
#include "tests/engine/WriteFileBuilder.h"
#include "tests/interop/InteropText.h"
#include "tests/ui/PictureTestTools.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace vel;
using namespace vel::test;

namespace {

namespace fs = std::filesystem;

// One LibreOffice run turns five generated files into text; each file is then loaded here as well,
// and the two texts are matched line by line. Samples builds the bytes under the names the files
// get on disk. The test writes them, converts them in a single call and finds each export again by
// the stem of its name, so two samples must not share a stem. Text reads an export without its
// byte order mark, which would otherwise stick to the first line.
std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
    return s;
}

std::map<std::string, std::string> Samples() {
    std::map<std::string, std::string> files;
    const std::u16string text = u"First paragraph of the file\rSecond one\tafter a tab\r";
    files["old-plain.doc"] =
        BuildWordFile({.Word97 = false, .PieceTable = false, .Text = text, .Chpx = {85, 1}});
    files["old-pieces.doc"] =
        BuildWordFile({.Word97 = false, .PieceTable = true, .Text = text, .Papx = {5, 1}});
    files["prm.doc"] = BuildWordFile({.Text = text, .PieceGrpprl = {0x35, 0x08, 1}});
    files["huge.doc"] = BuildWordFile(
        {.Text = text, .Papx = {0x46, 0x66, 0, 0, 0, 0}, .Data = {3, 0, 0x61, 0x24, 1}});
    const std::string head = "Running head\r\n", body = "Write text in Arial\r\nA\ttab\r\n";
    // Offsets count from 128, where the text starts: the head is 14 bytes, so h is 142, and the
    // body's 28 bytes put end at 170.
    const uint32_t h = 128 + static_cast<uint32_t>(head.size());
    const uint32_t end = h + static_cast<uint32_t>(body.size());
    std::vector<uint8_t> headPap(17, 0);
    headPap[16] = 0x06;
    // Each entry names the offset where it ends. The first run stops at 147, after "Write", and
    // the second goes on to 170; the head's paragraph properties stop at 142.
    files["letter.wri"] = BuildWrite(head + body, {{h + 5, {}}, {end, {0, 1 | 1 << 2, 24}}},
                                     {{h, headPap}, {end, {}}}, {"Times New Roman", "Arial"}, 1);
    return files;
}

} // namespace

TEST(GeneratedWordInterop, LibreOfficeReadsOurOlderLayoutAndWriteFilesAsWeDo) {
    const std::string soffice = FindTool({"soffice"});
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EngineUnitInit(0x0409);
    BuildCharacterTables();
    CreateSharedManagers();
    const fs::path folder = fs::path(VELMORAN_TEST_OUTPUT) / "generated-word-interop";
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    std::vector<std::string> argv{
        soffice,        "--headless",
        "--norestore",  "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--convert-to", "txt:Text (encoded):UTF8",
        "--outdir",     (folder / "out").string()};
    const auto samples = Samples();
    for (const auto& [name, bytes] : samples) {
        // The stream is a temporary, closed when the statement ends, so the bytes are on disk
        // before LibreOffice starts.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        argv.push_back((folder / name).string());
    }
    const TToolResult converted = RunTool(argv);
    std::ofstream(folder / "soffice.log") << converted.Output;
    ASSERT_EQ(converted.ExitCode, 0) << converted.Output;

    TRecordingMessageBox box;
    SetMessageBoxService(&box);
    for (const auto& [name, bytes] : samples) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = (folder / name).string();
        ASSERT_TRUE(doc->Load(options)) << name;
        std::vector<std::string> ours = Lines(DocumentText(*doc));
        std::vector<std::string> theirs =
            Lines(Text(folder / "out" / (fs::path(name).stem().string() + ".txt")));
        // Only empty lines at the end are forgiven, on both sides; one in the middle still counts
        // as a difference.
        while (!ours.empty() && ours.back().empty())
            ours.pop_back();
        while (!theirs.empty() && theirs.back().empty())
            theirs.pop_back();
        EXPECT_EQ(ours, theirs) << name;
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(box.Asked.empty()) << box.Asked.front().Text;
    SetMessageBoxService(nullptr);
    FreeSharedManagers();
    fs::remove_all(folder);
}
