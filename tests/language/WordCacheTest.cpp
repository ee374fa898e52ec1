// Word completion's counts: the ".cache" file, read by a thread of its own and written with
// the checker's description.

#include "language/WordCache.h"

#include "core/Compression.h"
#include "core/Settings.h"
#include "language/Spellcheck.h"
#include "platform/system/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vel;

namespace {

// Gives the value as four bytes, lowest first: 1033 (0x0409) becomes 09 04 00 00.
std::string U32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A file of the stated lengths around the body.
std::string File(uint32_t s1, uint32_t n1, uint32_t s2, uint32_t n2, std::string_view body) {
    // The four lengths are written as passed, not measured from the body, so a case can state
    // lengths that do not fit it. The header takes 20 bytes; only the body is compressed.
    return U32(WORD_CACHE_MAGIC) + U32(s1) + U32(n1) + U32(s2) + U32(n2) + Deflate(body);
}

} // namespace

TEST(WordCache, ListsSurviveTheFileInTheirOrder) {
    TCountedWordList learned(1033), typed(1033);
    // The first count of a word stores the value passed, here 0, and each later one adds 1
    // whatever its case: "zebra", "Zebra", "zebra" end at 2 under the first spelling.
    for (const char* w : {"zebra", "Apple", "mango", "apple", "Zebra", "zebra"})
        learned.Count(w, 0);
    typed.Count("see you soon", 1);
    typed.Count("Best regards", 1);
    typed.Count("see you soon", 1);
    EXPECT_EQ(learned.Items, (std::vector<std::string>{"Apple", "mango", "zebra"}));
    EXPECT_EQ(learned.Counts, (std::vector<int32_t>{1, 0, 2}));
    TCountedWordList a(1033), b(1033);
    ASSERT_TRUE(DecodeWordCache(EncodeWordCache(learned, typed), a, b));
    EXPECT_EQ(a.Items, learned.Items);
    EXPECT_EQ(a.Counts, learned.Counts);
    EXPECT_EQ(b.Items, (std::vector<std::string>{"Best regards", "see you soon"}));
    EXPECT_EQ(b.Counts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a.IndexOf("MANGO"), 1);
    EXPECT_EQ(a.IndexOf("melon"), -1);
}

TEST(WordCache, DamagedFilesLoadNothing) {
    // Each list is a text block and a count block. "one", CR LF, "two" and a zero byte take 9
    // bytes and their two counts 8; "x" with its zero takes 2 and its count 4.
    const std::string body =
        std::string("one\r\ntwo", 9) + U32(1) + U32(2) + std::string("x\0", 2) + U32(3);
    ASSERT_EQ(body.size(), 23u);
    TCountedWordList a, b;
    ASSERT_TRUE(DecodeWordCache(File(9, 8, 2, 4, body), a, b));
    EXPECT_EQ(a.Counts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(b.Items, (std::vector<std::string>{"x"}));
    // The lengths 9, 4, 2, 8 still add up to the 23 bytes of the body, so a check of the sum alone
    // would accept them. 9, 8, 2, 8 make 27, which runs past its end.
    const std::string cases[] = {
        "",
        U32(WORD_CACHE_MAGIC) + std::string(16, '\0'), // 20 bytes: no body
        U32(0xBFE54C02) + File(9, 8, 2, 4, body).substr(4),
        File(9, 4, 2, 8, body),               // one count for two words
        File(9, 8, 2, 8, body),               // a block beyond the data
        File(0xFFFFFFFF, 8, 2, 4, body),      // a length beyond any file
        File(9, 8, 2, 4, body).substr(0, 30), // the stream cut short
    };
    for (const std::string& file : cases) {
        // Fills the list before each decode, so that the size check proves a refused file empties
        // both lists instead of leaving old words.
        a.Count("kept", 1);
        EXPECT_FALSE(DecodeWordCache(file, a, b)) << file.size();
        EXPECT_EQ(a.Size() + b.Size(), 0u);
    }
}

TEST(WordCache, TheCheckerReadsItInTheBackgroundAndWritesItWithItsDescription) {
    const std::string folder = std::string(VELMORAN_TEST_OUTPUT) + "/wordcache/";
    // A cache left by an earlier run would break the "no file yet" check below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WriteFileAtomic(folder + "en.vsc", "[General]\r\nLanguage=1033\r\n");
    {
        // This checker lives in a block of its own: it is gone before the second one reads what it
        // saved.
        TSpellchecker checker(folder + "en.vsc");
        ASSERT_TRUE(checker.LoadConfiguration());
        EXPECT_FALSE(checker.WordCacheLoading()) << "no file yet";
        checker.CountCollectedWord("of"); // too short to learn
        checker.CountCollectedWord("paragraph");
        checker.CountCollectedWord("Paragraph");
        checker.CountTypedWord("with kind regards");
        ASSERT_TRUE(checker.SaveConfiguration());
    }
    EXPECT_EQ(TSpellchecker(folder + "en.vsc").WordCachePath(), folder + "en.cache");
    TSpellchecker checker(folder + "en.vsc");
    ASSERT_TRUE(checker.LoadConfiguration());
    // The lists are filled by the reading thread, so they may be looked at only after this wait.
    checker.WaitForWordCache();
    EXPECT_FALSE(checker.WordCacheLoading());
    EXPECT_EQ(checker.LearnedWords().Items, (std::vector<std::string>{"paragraph"}));
    EXPECT_EQ(checker.LearnedWords().Counts, (std::vector<int32_t>{1}));
    EXPECT_EQ(checker.TypedPhrases().Items, (std::vector<std::string>{"with kind regards"}));
}
