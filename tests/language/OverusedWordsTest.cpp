// The overused-words tool's word data: the carried groups and their cache file, the user's
// sets and stored lists, and the tests of two words the repetition search is built on.

#include "language/OverusedWords.h"

#include "core/Compression.h"
#include "language/Spellcheck.h"
#include "platform/system/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vel;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kEnglishUS = 0x0409, kFrench = 0x040C;

// Names the folder after the running test and empties it first, so a cache file left by an earlier
// run cannot pass for one written by this run. A test calls it once, before it creates files,
// because a second call would delete them.
std::string TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/overused/" + info->name() + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Drops the number stored beside each form and keeps the order, so a group can be compared with a
// plain list of words.
std::vector<std::string> Words(const std::vector<std::pair<std::string, int32_t>>& pairs) {
    std::vector<std::string> out;
    for (const auto& pair : pairs) out.push_back(pair.first);
    return out;
}

} // namespace

TEST(OverusedWords, RepetitionTestFollowsTheOptions) {
    TOverusedWordsStore store("", "");
    TOverusedWords_LangData& data = store.Get(kEnglishUS);
    // A user's set is one string with its words joined by commas. Lookups go through the index, so
    // IndexCustomLists has to follow the assignment.
    data.CustomHomophones = {"colour,collar"};
    data.IndexCustomLists();
    // A difference of case alone is the same word even with both options off. "go" and "went" need
    // the inflected option, "their" and "there" the homophones option, and "collar" meets "Colour"
    // through the user's set above. With both options on, unrelated words still differ.
    struct Case {
        const char *a, *b;
        bool inflected, homophones, same;
    } cases[] = {
        {"the", "The", false, false, true},      {"go", "went", false, false, false},
        {"go", "went", true, false, true},       {"Children", "child", true, false, true},
        {"their", "there", false, false, false}, {"their", "There", false, true, true},
        {"collar", "Colour", false, true, true}, {"apple", "orange", true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameOrRelatedWord(data, c.a, c.b, {c.inflected, c.homophones}), c.same)
            << c.a << " " << c.b << " " << c.inflected << c.homophones;
    // The inflection test leaves an entry keyed by the two words with a slash between them.
    EXPECT_TRUE(data.InflectionTestCache.count("go/went"));
}

TEST(OverusedWords, GroupsAreFoundThroughEveryForm) {
    TOverusedWordsStore store("", "");
    const TOverusedWords_LangData& english = store.Get(kEnglishUS);
    std::vector<std::pair<std::string, int32_t>> forms;
    // The word asked for is the last form of its group and is capitalised, yet the whole group
    // comes out in lower case from its first form on. The 7 passed in is stored beside the form.
    AppendWordGroup(english, "Swum", 7, forms, english.InflectionIndex, english.InflectionGroups);
    EXPECT_EQ(Words(forms), (std::vector<std::string>{"swim", "swims", "swimming", "swam", "swum"}));
    EXPECT_EQ(forms[0].second, 7);
    // AppendWordGroup adds to the end of the list, so the earlier forms must go before the check
    // that an unknown word adds nothing.
    forms.clear();
    EXPECT_TRUE(InSameWordGroup(english, "Abandoned", "abandons", english.InflectionIndex))
        << "regular forms are grouped too";
    AppendWordGroup(english, "xylyl", 0, forms, english.InflectionIndex, english.InflectionGroups);
    EXPECT_TRUE(forms.empty());
    // "lay" belongs to both "lay" and "lie": either group links it.
    EXPECT_TRUE(InSameWordGroup(english, "lay", "lain", english.InflectionIndex));
    EXPECT_TRUE(InSameWordGroup(english, "lay", "laid", english.InflectionIndex));
    // A shared word does not merge carried groups: "lay" stands in one group with "laid" and in
    // another with "lain", but no group holds both of those.
    EXPECT_FALSE(InSameWordGroup(english, "laid", "lain", english.InflectionIndex));
    // Only English carries groups; another language still has its own data.
    const TOverusedWords_LangData& french = store.Get(kFrench);
    EXPECT_TRUE(french.InflectionIndex.empty());
    EXPECT_TRUE(french.WordsToIgnore.empty());
    // The low ten bits of a language number give its primary language: 0x080C and 0x040C both end
    // in 0x00C, so they share one object, compared here by address.
    EXPECT_EQ(&store.Get(0x080C), &french) << "one set per primary language";
}

TEST(OverusedWords, CustomSetsSharingAWordAreJoined) {
    TOverusedWords_LangData data(kEnglishUS);
    // The first two sets share "closing" and become one set; the third shares no word with them
    // and stays alone.
    data.CustomInflectedForms = {"close,closing", "closing,closed", "Open,opened"};
    data.IndexCustomLists();
    // Joining appends the second set whole, so "closing" stands twice in the result. The stored
    // text keeps the capital of "Open", while the lookups below ignore case.
    EXPECT_EQ(data.CustomInflectedForms,
              (std::vector<std::string>{"close,closing,closing,closed", "Open,opened"}));
    for (const char* w : {"close", "closing", "closed"})
        EXPECT_TRUE(InSameWordGroup(data, w, "close", data.CustomInflectionIndex)) << w;
    EXPECT_TRUE(InSameWordGroup(data, "open", "OPENED", data.CustomInflectionIndex));
    EXPECT_FALSE(InSameWordGroup(data, "open", "closed", data.CustomInflectionIndex));
    // A form of a user's set reaches the forms its words have in the carried groups.
    TOverusedWordsStore store("", "");
    TOverusedWords_LangData& english = store.Get(kEnglishUS);
    // The link runs in two steps: "stroll" reaches "went" through this set, and "went" reaches
    // "gone" through the carried groups.
    english.CustomInflectedForms = {"stroll,went"};
    english.IndexCustomLists();
    EXPECT_TRUE(SameOrRelatedWord(english, "stroll", "gone", {true, false}));
}

TEST(OverusedWords, IgnoredPairsDigitsAndApostrophes) {
    const TOverusedWords_LangData english(kEnglishUS);
    // The pair is ignored in whichever order its two words appear in the text.
    EXPECT_TRUE(IsIgnoredPair(english, "a", "an"));
    EXPECT_TRUE(IsIgnoredPair(english, "an", "a"));
    EXPECT_FALSE(IsIgnoredPair(english, "an", "the"));
    EXPECT_TRUE(IsIgnoredPair(english, "The", "the")) << "a sentence may start with either";
    EXPECT_TRUE(IsAllDigits("2026"));
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("4th"));
    // The range starts at 10 and ends at 10 plus the length. "''tis'" has six characters, so 10 to
    // 16 becomes 12 to 15 after two marks in front and one behind. In the last case the front
    // trimming takes all three marks, so the empty range stands at 13.
    struct Case {
        const char *word, *trimmed;
        int32_t start, end;
    } cases[] = {{"''tis'", "tis", 12, 15}, {"dogs'", "dogs", 10, 14}, {"'''", "", 13, 13}};
    for (const Case& c : cases) {
        std::string word = c.word;
        int32_t start = 10, end = 10 + int32_t(word.size());
        TrimApostrophes(word, start, end);
        EXPECT_EQ(word, c.trimmed);
        EXPECT_EQ(start, c.start) << c.word;
        EXPECT_EQ(end, c.end) << c.word;
    }
}

TEST(OverusedWords, TheCacheFileHoldsWhatTheResourceGives) {
    const std::string folder = TestFolder();
    const std::string cache = folder + "infl9.tmp";
    TOverusedWordsStore fresh("", folder);
    // This first Get builds the groups and writes the cache file. The file's time is read right
    // after it, so that the load below can be shown to leave the file alone.
    const TOverusedWords_LangData& built = fresh.Get(kEnglishUS);
    ASSERT_TRUE(fs::is_regular_file(cache));
    const auto stamp = fs::last_write_time(cache);

    TWordGroupIndex index;
    EXPECT_EQ(LoadWordGroups(index, kEnglishUS, "INFLECTEDFORMS", cache), built.InflectionGroups);
    EXPECT_EQ(index, built.InflectionIndex);
    EXPECT_EQ(fs::last_write_time(cache), stamp) << "a sound cache is only read";

    // A damaged, a truncated or a removed file is rebuilt with the same content.
    const std::string packed = ReadWholeFile(cache);
    // The empty string stands for the removed file, as the branch below shows. The other two leave
    // a file that exists but cannot be decoded.
    for (const std::string& bad : {std::string("garbage"), packed.substr(0, packed.size() / 2),
                                   std::string()}) {
        if (bad.empty())
            fs::remove(cache);
        else
            WriteFileAtomic(cache, bad);
        EXPECT_EQ(LoadWordGroups(index, kEnglishUS, "INFLECTEDFORMS", cache), built.InflectionGroups);
        EXPECT_EQ(index, built.InflectionIndex);
        // The rebuilt file matches the first one byte for byte, so the same groups have to be
        // encoded the same way each time.
        EXPECT_EQ(ReadWholeFile(cache), packed);
    }
}

TEST(OverusedWords, DamagedCachesAreRefused) {
    const std::vector<std::string> groups = {"a,b", "c"};
    const TWordGroupIndex index = {{"a", 0}, {"b", 0}, {"c", 1}};
    // 5 and 77 are the length and the hash of the resource the groups came from. Decoding is given
    // both again and accepts the cache when they agree.
    const std::string sound = EncodeWordGroupCache(5, 77, groups, index);
    std::vector<std::string> g;
    TWordGroupIndex i;
    ASSERT_TRUE(DecodeWordGroupCache(sound, 5, 77, g, i));
    EXPECT_EQ(g, groups);
    EXPECT_EQ(i, index);

    std::string hugeCount = sound;
    // Bytes 8 to 11 hold the number of groups, low byte first, so this claims 0x7FFFFFFF groups,
    // which is 2147483647.
    hugeCount.replace(8, 4, "\xFF\xFF\xFF\x7F", 4);
    std::string badGroup = sound;
    // The group number of the last entry fills the final four bytes, low byte first. The two
    // groups are numbered 0 and 1, so 2 is the first number out of range.
    badGroup[badGroup.size() - 4] = 2; // the last entry names a third group
    struct Case {
        std::string data;
        uint32_t length, hash;
    } cases[] = {
        {sound, 6, 77},             // written from a resource of another length
        {sound, 5, 78},             // or other bytes
        {hugeCount, 5, 77},         // more groups than bytes
        {badGroup, 5, 77},          // an entry past the groups
        {sound + "x", 5, 77},       // bytes after the index
        {sound.substr(0, 20), 5, 77},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        EXPECT_FALSE(DecodeWordGroupCache(cases[n].data, cases[n].length, cases[n].hash, g, i)) << n;
        // On the first pass both still hold the result of the successful decoding above, so a
        // refusal has to empty them and not just return false.
        EXPECT_TRUE(g.empty() && i.empty()) << n;
    }
}

TEST(OverusedWords, UserListsSurviveTheStoredBlob) {
    TOverusedWordsStore first("", "");
    TOverusedWords_LangData& english = first.Get(kEnglishUS);
    first.Get(kFrench); // at its defaults: no record
    english.CustomInflectedForms = {"close,closed"};
    english.CustomHomophones = {"colour,collar"};
    english.UnwantedWords = {"basically", "very"};
    english.WordsToIgnore.push_back("of,the");
    // The appended pair is sorted into place because the comparison after reloading goes element
    // by element, where order counts.
    std::sort(english.WordsToIgnore.begin(), english.WordsToIgnore.end());
    const std::string blob = first.BlobToSave();
    // Two languages were opened, but the one whose lists differ from the defaults is the one that
    // gets a record.
    ASSERT_EQ(DecodeLangCustomData(blob).size(), 1u);

    TOverusedWordsStore second(blob, "");
    // This has to come before the first Get on the second store, since that call unpacks the
    // record.
    EXPECT_EQ(second.BlobToSave(), blob) << "never unpacked: kept as stored";
    const TOverusedWords_LangData& back = second.Get(kEnglishUS);
    EXPECT_EQ(back.CustomInflectedForms, english.CustomInflectedForms);
    EXPECT_EQ(back.CustomHomophones, english.CustomHomophones);
    EXPECT_EQ(back.UnwantedWords, english.UnwantedWords);
    EXPECT_EQ(back.WordsToIgnore, english.WordsToIgnore);
    EXPECT_FALSE(back.InflectionIndex.empty()) << "the carried groups are loaded as well";
    EXPECT_TRUE(InSameWordGroup(back, "closed", "close", back.CustomInflectionIndex));

    // Lists at their defaults store nothing; a damaged blob gives the defaults.
    TOverusedWordsStore defaults("", "");
    defaults.Get(kEnglishUS);
    EXPECT_EQ(defaults.BlobToSave(), "");
    // The blob is unpacked, shortened by one byte and packed again, so decompression succeeds and
    // the record decoder has to notice the missing byte itself.
    std::string damaged = Inflate(blob);
    damaged.resize(damaged.size() - 1);
    for (const std::string& bad : {std::string("not zlib"), Deflate(damaged)}) {
        TOverusedWordsStore store(bad, "");
        EXPECT_TRUE(store.Get(kEnglishUS).AtDefaults());
    }
}

TEST(OverusedWords, CheckersKnowTheirPriorityWords) {
    const std::string folder = TestFolder();
    // No dictionary is written to the emptied folder, so the priority words are answered without
    // one.
    auto english = TSpellchecker::ForHunspellDictionary(folder + "en.vsc", kEnglishUS,
                                                        folder + "en_US.dic", nullptr);
    EXPECT_TRUE(english->IsPriorityWord("the"));
    EXPECT_TRUE(english->IsPriorityWord("Would"));
    EXPECT_FALSE(english->IsPriorityWord("zebra"));
    auto french = TSpellchecker::ForHunspellDictionary(folder + "fr.vsc", kFrench,
                                                       folder + "fr.dic", nullptr);
    EXPECT_FALSE(french->IsPriorityWord("the")) << "French carries no list";
}
