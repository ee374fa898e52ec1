// The inputs on which the round-trip fuzz targets once stopped (fuzz/regressions/ and the
// shared fuzz finds) replay with every writer: each document comes back from RTF, DOCX and
// Word 97-2003 files with what it held, as the fuzz targets check it.

#include "tests/engine/RoundTripChecks.h"
#include "tests/engine/SaveTestSupport.h"
#include "tests/engine/SharedFolder.h"

#include "core/ConstTables.h"

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace vel;
using namespace vel::test;

namespace {

class FuzzRegressions : public SaveTest {};

// Every regression input of the round-trip targets, and the finds not yet among them.
std::vector<std::filesystem::path> RoundTripInputs() {
    const std::filesystem::path source = std::filesystem::path(VELMORAN_TEST_DATA) / "../..";
    std::vector<std::filesystem::path> inputs;
    for (const char* folder : {"roundtrip", "rtfroundtrip", "docxroundtrip", "docroundtrip"})
        for (const auto& entry :
             std::filesystem::directory_iterator(source / "fuzz/regressions" / folder))
            inputs.push_back(entry.path());
    std::error_code error;
    const std::string shared = SharedFolder();
    if (!shared.empty())
        for (const auto& entry :
             std::filesystem::directory_iterator(shared + "fuzz-finds", error))
            if (entry.path().filename().string().find("roundtrip-") != std::string::npos)
                inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

TEST_F(FuzzRegressions, EveryWriterGivesTheDocumentBack) {
    const std::vector<std::filesystem::path> inputs = RoundTripInputs();
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const std::string rtf = ReadFileBytes(input);
        EXPECT_EQ(fuzz::RtfRoundTripFault(rtf), "") << "RTF";
        EXPECT_EQ(fuzz::WriterRoundTripFault(rtf, dfDOCX), "") << "DOCX";
        EXPECT_EQ(fuzz::WriterRoundTripFault(rtf, dfDOC), "") << "Word 97-2003";
    }
}
