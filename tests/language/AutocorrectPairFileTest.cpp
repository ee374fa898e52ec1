// The pair-list files of the AutoCorrect options: UTF-8 with or without a byte order mark,
// lines that cannot be pairs dropped and counted, and a saved list read back the same.

#include "language/AutocorrectPairFile.h"

#include "language/AutocorrectRules.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// Decodes raw list items through GetPair, so the tests can compare UTF-16 values. Assigning
// `Replacements` discards whatever the constructor put there, so pair i belongs to item i.
std::vector<TReplaceTextPair> Pairs(const std::vector<std::string>& items) {
    TAutocorrectLangOptions rules(0x409);
    rules.Replacements = items;
    std::vector<TReplaceTextPair> pairs;
    for (size_t i = 0; i < items.size(); ++i)
        pairs.push_back(rules.GetPair(i));
    return pairs;
}

TEST(AutocorrectPairFile, ReadsUtf8WithAndWithoutAByteOrderMark) {
    // One body mixes a CRLF, a bare LF and a last line without an end; each must close a pair.
    const std::string body = "teh\tthe\r\n->\t\xE2\x86\x92\ncaf\tcaf\xC3\xA9";
    for (const std::string& file : {body, "\xEF\xBB\xBF" + body}) {
        const TPairFileRead read = ReadAutocorrectPairFile(file, 0x409);
        ASSERT_EQ(read.Items.size(), 3u);
        EXPECT_EQ(read.DroppedLines, 0);
        const auto pairs = Pairs(read.Items);
        EXPECT_EQ(pairs[0].Key, "teh");
        EXPECT_EQ(pairs[0].WideValue, u"the");
        EXPECT_EQ(pairs[1].WideValue, u"\u2192");
        EXPECT_EQ(pairs[2].WideValue, u"caf\u00E9");
    }
}

TEST(AutocorrectPairFile, LinesThatCannotBePairsAreDroppedAndCounted) {
    const std::string longKey(33, 'k');
    // Of the seven lines four are dropped: no TAB, an empty key, a key of 33 characters, and a key
    // outside code page 1252. The 32-character key and "ok" are kept, which puts the limit at 32.
    // The blank line is neither kept nor counted.
    const std::string file = "no tab here\n\tempty key\n" + longKey + "\tx\n" +
                             std::string(32, 'k') + "\tkept\n\xE4\xB8\xAD\tnot in 1252\n\nok\tfine";
    const TPairFileRead read = ReadAutocorrectPairFile(file, 0x409);
    EXPECT_EQ(read.Items.size(), 2u);
    EXPECT_EQ(read.DroppedLines, 4);
}

TEST(AutocorrectPairFile, ASavedListReadsBackTheSame) {
    TAutocorrectLangOptions rules(0x409);
    rules.Replacements.clear();
    rules.SetReplacement("teh", "the");
    rules.SetReplacement("(c)", "\xA9");
    const std::string file = WriteAutocorrectPairFile(rules);
    EXPECT_EQ(file.find("\xEF\xBB\xBF"), std::string::npos);
    // The last pair has no line end after it, so a saved file ends with the pair's text.
    EXPECT_FALSE(file.ends_with("\r\n"));
    // Raw items are compared, so the reader must also encode values exactly as SetReplacement
    // does.
    EXPECT_EQ(ReadAutocorrectPairFile(file, 0x409).Items, rules.Replacements);
}

} // namespace
