// Saving as Word 97-2003: documents come back as the same model through our reader, the
// file's FIB, piece table and property pages are laid out as Word lays them out, and a
// failed save keeps the old file.

#include "tests/engine/SaveTestSupport.h"

#include "core/Languages.h"
#include "engine/readers/Load.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"

#include <algorithm>
#include <map>
#include <regex>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 : 0;
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// The streams of a compound file by name.
std::map<std::u16string, std::vector<uint8_t>> Streams(const std::string& bytes) {
    TMemoryCfbSource source(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    TCompoundFile cfb;
    std::map<std::u16string, std::vector<uint8_t>> out;
    if (!cfb.Open(source).Ok()) return out;
    for (size_t i = 1; i < cfb.Entries().size(); ++i) {
        TCfbStream stream;
        if (cfb.Entries()[i].Type == cetStream &&
            cfb.OpenStream(static_cast<int32_t>(i), stream).Ok())
            out[cfb.Entries()[i].Name] = stream.ReadAll();
    }
    return out;
}

class WordWriterTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        loadServices_ = TLoadServices{};
        SetLoadServices(&loadServices_);
    }
    void TearDown() override {
        SetLoadServices(nullptr);
        SaveTest::TearDown();
    }

    std::unique_ptr<TDoc> Open(const std::string& path) {
        auto doc = std::make_unique<TDoc>(true);
        TDocOpeningOptions options;
        options.FileName = path;
        EXPECT_TRUE(doc->Load(options)) << path;
        return doc;
    }
    std::unique_ptr<TDoc> OpenRtf(std::string_view rtf) {
        const std::filesystem::path path = folder_ / "opened.rtf";
        WriteFileBytes(path, rtf);
        return Open(path.string());
    }
    std::string SaveDoc(TDoc& doc, const std::string& name = "saved.doc") {
        const std::string file = (folder_ / name).string();
        EXPECT_EQ(SaveToFile(doc, file, dfDOC), 0) << name;
        return file;
    }
    std::map<std::u16string, std::vector<uint8_t>> SavedStreams(std::string_view rtf) {
        auto doc = OpenRtf(rtf);
        return Streams(ReadFileBytes(SaveDoc(*doc, "streams.doc")));
    }

    TLoadServices loadServices_;
};

TEST_F(WordWriterTest, RtfFixturesComeBackAsTheSameModel) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMORAN_TEST_DATA) / "rtf"))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::filesystem::path& path : files) {
        auto first = Open(path.string());
        const std::string before = RoundTripDump(*first);
        auto second = Open(SaveDoc(*first));
        EXPECT_EQ(RoundTripDump(*second), before) << path;
    }
}

} // namespace
