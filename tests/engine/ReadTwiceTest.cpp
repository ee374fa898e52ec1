// A file read twice in one process gives the same model both times: nothing a read leaves
// behind (in the managers the program shares, or in the readers themselves) may change the
// next one.

#include "engine/model/AutoList.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "tests/engine/LoadTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

class ReadTwice : public LoadTest {
protected:
    // The styles whose list word names no list of the document: a number the file gave
    // that a handle of whatever lists live in the process may happen to equal.
    static std::string StylesNamingNoOwnList(const TDoc& doc) {
        std::string out;
        for (int32_t i = 0; doc.Styles && i < doc.Styles->Count(); ++i) {
            const int32_t list = doc.Styles->Get(i)->ParFormat[paList];
            if (list != 0 && list != UNDEFINED_VALUE &&
                !TAutoList::ResolveFor(static_cast<THandle>(list), &doc).Own())
                out += " " + std::to_string(i) + ":" + std::to_string(list);
        }
        return out;
    }
};

} // namespace

// Every shared sample and every RTF fixture, read twice from its file and twice from memory.
TEST_F(ReadTwice, EverySampleGivesTheSameModel) {
    VELMORAN_NEEDS_SHARED_SAMPLES();
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SharedFolder() + "samples"))
        if (entry.path().extension() != ".md") files.push_back(entry.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VELMORAN_TEST_DATA))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        bool ok = false;
        TDocOpeningOptions options;
        auto first = LoadFile(path.string(), dfDetect, &ok, &options);
        ASSERT_TRUE(ok) << Asked();
        const std::string model = DumpDocument(*first);
        auto again = LoadFile(path.string(), dfDetect, &ok);
        ASSERT_TRUE(ok) << Asked();
        EXPECT_EQ(DumpDocument(*again), model);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        auto fromMemory = LoadMemory(bytes, options.Format, nullptr, &ok);
        ASSERT_TRUE(ok) << Asked();
        const std::string memoryModel = DumpDocument(*fromMemory);
        EXPECT_EQ(DumpDocument(*LoadMemory(bytes, options.Format)), memoryModel);
    }
}

// The RTF reader alone (as the list gallery, envelopes and a DOCX file's embedded RTF use it)
// ends with every style naming its list by the document's handle: the file's list-override
// number (\ls9) is a handle only by chance, another list's in the next document read.
TEST_F(ReadTwice, RtfStylesNameTheirListsByHandle) {
    struct TCase {
        const char* Rtf;
        bool FirstListed, SecondListed; // styles 1 and 2
    };
    const TCase cases[] = {
        // a list table after the style sheet; a style of an override the file lacks
        {"{\\rtf1{\\stylesheet{Normal;}{\\s1\\ls2 One;}{\\s2\\ls7 Two;}}{\\*\\listtable{"
         "\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5"
         "\\listoverridecount0\\ls2}}\\pard\\s1\\ls2 a\\par\\pard\\s2 b\\par}",
         true, false},
        // no list table: a style's \ls names nothing, its old-style numbering a list
        {"{\\rtf1{\\stylesheet{Normal;}{\\s1\\ls1 One;}{\\s2{\\*\\pn\\pnlvlbody\\pndec"
         "{\\pntxta .}} Two;}}\\pard\\s1 a\\par\\pard\\s2 b\\par}",
         false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rtf);
        TDoc doc(true);
        ASSERT_TRUE(LoadRtfFromMemory(doc, c.Rtf).Ok());
        EXPECT_EQ(StylesNamingNoOwnList(doc), "");
        ASSERT_GE(doc.Styles->Count(), 3);
        auto listed = [&](int32_t style) {
            const int32_t list = doc.Styles->Get(style)->ParFormat[paList];
            return list != 0 && list != UNDEFINED_VALUE;
        };
        EXPECT_EQ(listed(1), c.FirstListed);
        EXPECT_EQ(listed(2), c.SecondListed);
    }
    VELMORAN_NEEDS_SHARED_SAMPLES();
    TDoc sample(true);
    ASSERT_TRUE(
        LoadRtfFromMemory(sample, SampleFile("jsword-doc-apachepoi-57603-seven_columns.rtf")).Ok());
    EXPECT_EQ(StylesNamingNoOwnList(sample), "");
}
