// LibreOffice opens the RTF we write after index entries were marked and the index generated:
// its flat ODT export has every entry as an index mark with its text and sub-entry, and the
// generated index's text.

#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/writers/Save.h"
#include "platform/system/Process.h"
#include "tests/engine/RtfTestSupport.h"
#include "tests/engine/SaveTestSupport.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace vel;
using namespace vel::test;

namespace {

bool HaveLibreOffice() {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (access((folder + "/soffice").c_str(), X_OK) == 0) return true;
    return false;
}

class IndexInterop : public RtfReaderTest {};

} // namespace

// Slow: one LibreOffice conversion.
TEST_F(IndexInterop, LibreOfficeFindsTheEntriesWeMarkedAndTheIndexWeMade) {
    if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
    std::unique_ptr<TDoc> doc = Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 "
                                     "Apples grow here.\\par Pears grow there.\\par \\par}");
    doc->SetFlag(flHidden, false); // as a window's document: every step is recorded
    doc->SetCaret(0, 0);
    std::u16string apple = u"XE \"Fruit:apple\"";
    ASSERT_EQ(doc->Perform(otMarkIndexEntry, {&apple}), TPerformResult::Done);
    std::vector<std::u16string> texts = {u"Pears"};
    std::vector<std::u16string> instructions = {u"XE \"Fruit:pear\""};
    int32_t added = 0;
    doc->Perform(otMarkAllIndexEntries, {&texts, &instructions, &added});
    ASSERT_EQ(added, 1);
    doc->SetCaret(2, 0);
    std::u16string index = u"INDEX";
    ASSERT_EQ(doc->Perform(otIndexGenerate, {&index}), TPerformResult::Done);

    const std::filesystem::path folder =
        std::filesystem::path(VELMORAN_TEST_OUTPUT) / ("index-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "out");
    doc->FileName = (folder / "index.rtf").string();
    TDocSavingOptions options;
    options.Range = doc->GetMainTextRange();
    ASSERT_EQ(doc->Save(options), 0);

    int pid = 0;
    ASSERT_TRUE(
        StartProgram("soffice",
                     {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                      "--convert-to", "fodt", "--outdir", (folder / "out").string(), doc->FileName},
                     {}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string odt = ReadFileBytes(folder / "out" / "index.fodt");
    // LibreOffice keeps an entry's whole text, sub-entry included, as its first key.
    const std::regex mark("<text:alphabetical-index-mark [^>]*text:key1=\"([^\"]*)\"");
    std::vector<std::string> keys;
    for (auto it = std::sregex_iterator(odt.begin(), odt.end(), mark); it != std::sregex_iterator();
         ++it)
        keys.push_back((*it)[1].str());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Fruit:apple", "Fruit:pear"}));
    // The index's own text, as we generated it.
    EXPECT_NE(odt.find("Fruit"), std::string::npos);
    EXPECT_NE(odt.find("apple, 1"), std::string::npos);
    EXPECT_NE(odt.find("pear, 1"), std::string::npos);
    std::filesystem::remove_all(folder);
}
