// The thesaurus over data files of libmythes's format: a small Latin-1 thesaurus written by
// the test, and the English one the system has.

#include "language/Thesaurus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vel {
namespace {

namespace fs = std::filesystem;

// Writes th_<stem>_v2.idx and .dat: entries of a word and its meaning lines.
void WriteThesaurus(const fs::path& folder, const std::string& stem, const std::string& encoding,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& words) {
    std::string data = encoding + "\n";
    std::vector<std::pair<std::string, size_t>> index;
    for (const auto& [word, meanings] : words) {
        index.emplace_back(word, data.size());
        data += word + "|" + std::to_string(meanings.size()) + "\n";
        for (const std::string& meaning : meanings)
            data += meaning + "\n";
    }
    std::ofstream(folder / ("th_" + stem + "_v2.dat"), std::ios::binary) << data;
    std::ofstream idx(folder / ("th_" + stem + "_v2.idx"), std::ios::binary);
    idx << encoding << "\n" << index.size() << "\n";
    for (const auto& [word, offset] : index)
        idx << word << "|" << offset << "\n";
}

class ThesaurusTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("thesaurus-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        SetThesaurusFolder({});
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(ThesaurusTest, MeaningsComeInTheFilesEncodingAndLowerCaseIsTriedSecond) {
    // "café" in Latin-1, found from a typed capital.
    WriteThesaurus(folder_, "fr_FR", "ISO8859-1",
                   {{"caf\xe9", {"(nom)|bistrot|brasserie", "(nom)|boisson"}}});
    SetThesaurusFolder(folder_.string());
    const TThesaurus* french = ThesaurusOf(0x040C);
    ASSERT_NE(french, nullptr);
    for (const std::u16string word : {u"café", u"Café"}) {
        const std::vector<TThesaurusMeaning> meanings = french->Lookup(word);
        ASSERT_EQ(meanings.size(), 2u);
        EXPECT_EQ(meanings[0].Definition, u"(nom) bistrot");
        EXPECT_EQ(meanings[0].Synonyms, (std::vector<std::u16string>{u"bistrot", u"brasserie"}));
        EXPECT_EQ(meanings[1].Synonyms, std::vector<std::u16string>{u"boisson"});
    }
    EXPECT_TRUE(french->Lookup(u"thé").empty());
    EXPECT_TRUE(french->Lookup(u"€").empty()) << "not in the file's encoding";
    EXPECT_TRUE(french->Lookup(u"").empty());
    // Another country of the language finds the same files; a language without any, none.
    EXPECT_EQ(ThesaurusOf(0x080C), french);
    EXPECT_FALSE(HasThesaurus(0x0407));
}

TEST_F(ThesaurusTest, TheSystemsEnglishThesaurusKnowsCommonWords) {
    const TThesaurus* english = ThesaurusOf(0x0409);
    if (!english) GTEST_SKIP() << "the English thesaurus data (mythes-en-us) is not installed";
    const std::vector<TThesaurusMeaning> meanings = english->Lookup(u"happy");
    ASSERT_FALSE(meanings.empty());
    bool glad = false;
    for (const TThesaurusMeaning& meaning : meanings)
        for (const std::u16string& synonym : meaning.Synonyms)
            glad = glad || synonym == u"glad";
    EXPECT_TRUE(glad);
}

} // namespace
} // namespace vel
