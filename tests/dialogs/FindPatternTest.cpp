/*
 * Compiles find and replacement patterns and compares the resulting token tree with a short text
 * picture, without any document. Find and Replace return "ok:" with the picture drawn by Describe,
 * or "error:" with the compiler's message, so one table can hold both good and bad patterns. Both
 * work on the same patterns object: a replacement is checked against the groups of the find
 * pattern compiled before it, so Find must come first where groups are used. Flags such as
 * AutoPattern are read from that object after the call.
 */
#include "dialogs/find/FindPattern.h"

#include "core/CharTables.h"
#include "core/Languages.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

// A compact picture of a compiled level: characters as themselves (codes below 32 as #n,
// "^" ones with a leading ^), sets in brackets, counts in braces with "g" when greedy.
std::string Describe(const TToken& level) {
    std::string out;
    for (size_t i = 0; i < level.Tokens.size(); ++i) {
        const TToken& t = *level.Tokens[i];
        // The bars are indexes into the token list, drawn before the token they point at: in
        // "net|work" the bar is at index 3.
        if (static_cast<int32_t>(i) == level.FirstBar || static_cast<int32_t>(i) == level.SecondBar)
            out += "|";
        switch (t.Kind) {
        case ptChar:
            if (t.Escaped) out += "^";
            // The space after a number keeps it apart from what follows, so code 23 followed by
            // the character 1 reads "#23 1" and not "#231".
            out += t.Code < 32 || t.Code > 126 ? "#" + std::to_string(t.Code) + " "
                                               : std::string(1, static_cast<char>(t.Code));
            break;
        case ptSet:
        case ptNotSet:
            out += t.Kind == ptSet ? "[" : "[!";
            // A range packs its first code in the low 16 bits and its last in the high 16: a-c is
            // 97 and 99, shown as "97-99,". A single code has both halves equal and is shown once.
            for (int32_t r : t.Ranges) {
                out += std::to_string(r & 0xFFFF);
                if ((r >> 16) != (r & 0xFFFF)) out += "-" + std::to_string(r >> 16);
                out += ",";
            }
            out += "]";
            break;
        case ptRef:
            // GroupIndex counts from zero and patterns count from one. The whole match, "^&",
            // therefore has index -1 and is shown as \0.
            out += "\\" + std::to_string(t.GroupIndex + 1);
            break;
        case ptWordStart:
            out += "<";
            break;
        case ptWordEnd:
            out += ">";
            break;
        case ptParStart:
            out += "<<";
            break;
        case ptGroup:
            // A group holds a token list of its own, so the same function draws it.
            out += "(" + Describe(t) + ")";
            break;
        }
        // A plain single token shows no count. An empty maximum means no upper limit, and "g"
        // tells a greedy count from a lazy one: "a@" gives {1,} but "a{2-}" gives {2,g}.
        if (t.MinCount != 1 || t.MaxCount != 1 || t.Greedy)
            out += "{" + std::to_string(t.MinCount) + "," +
                   (t.MaxCount == UNBOUNDED_COUNT ? std::string("") : std::to_string(t.MaxCount)) +
                   (t.Greedy ? "g" : "") + "}";
    }
    // A second bar can stand after the last token, where the loop no longer looks.
    if (static_cast<int32_t>(level.Tokens.size()) == level.SecondBar) out += "|";
    return out;
}

class FindPatternTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the shared tables are ready before any
    // pattern is compiled.
    static void SetUpTestSuite() { BuildCharacterTables(); }

    // "ok:<picture>" or "error:<message>".
    std::string Find(std::string_view text, bool wildcards, TPatternSettings settings = {}) {
        // The settings are a copy, so the wildcard option can be set here to agree with the
        // argument without touching the caller's object.
        settings.WildcardOption = wildcards;
        if (!patterns.CompileFind(Utf8ToWide(text), wildcards, settings))
            return "error:" + patterns.PatternError;
        return "ok:" + Describe(patterns.FindRoot);
    }
    // The pattern is checked against the groups left by the last Find, so the result depends on
    // that call.
    std::string Replace(std::string_view text, bool wildcards) {
        if (!patterns.CompileReplace(Utf8ToWide(text), wildcards, {}))
            return "error:" + patterns.PatternError;
        return "ok:" + Describe(patterns.ReplaceRoot);
    }

    TFindPatterns patterns;
};

struct TCase {
    const char* Text;
    bool Wildcards;
    const char* Expected;
};

TEST_F(FindPatternTest, CompilesCharactersSpecialsAndNumbers) {
    // A number after "^" is an ANSI code with a leading zero and a character code after "u";
    // several spellings can lead to one token, as "^p" and "^013" both give code 2. Numbers that
    // are not allowed, too large for 16 bits or too long to hold are quoted whole in the message.
    // A bare "error:" means that compiling failed with an empty message.
    const TCase cases[] = {
        {"ab", false, "ok:ab"},
        {"^p", false, "ok:^#2 "},
        {"^013", false, "ok:^#2 "},
        {"^0150", false, "ok:^#15 "},  // the ANSI en dash becomes its special code
        {"^u8212", false, "ok:^#14 "}, // the em dash
        {"^u65", false, "ok:^A"},      // no code page for the "^u" form
        {"^9", false, "ok:^#9 "},
        {"^1", false, "ok:^#10 "}, // a picture, find patterns only
        {"^65", false, "ok:^A"},
        {"^5", false, "error:\"^5\" is not allowed."},
        {"^u5", false, "error:\"^u5\" is not allowed."},
        {"^65536", false, "error:\"^65536\" is not allowed."},
        {"^99999999999999", false, "error:\"^99999999999999\" is not allowed."},
        {"^P", false, "error:\"^P\" is not allowed."},
        {"^&", false, "error:\"^&\" is not allowed."},
        {"a^", false,
         "error:\"^\" must be followed by a character to form a valid special character."},
        {"^U^L^l", false, "ok:^#25 ^#26 ^#7 "},
        {"(a*?)", false, "ok:(a*?)"}, // operators are characters without wildcards
        {"^?^w", false, "ok:^#22 [9,12,19,20,21,32,]{1,g}"},
        {"a\tb", false, "ok:a#9 b"}, // a typed tab is the tab code
        {"a\x01", false, "error:"},  // other control characters fail silently
        {"^-x", false, "ok:^#16 x"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Find(c.Text, c.Wildcards), c.Expected) << c.Text;
}

TEST_F(FindPatternTest, OptionalHyphensAreSkippedUnlessThePatternNamesThem) {
    ASSERT_EQ(Find("ab", false), "ok:ab");
    // The flag belongs to the whole pattern: a single "^-" anywhere turns skipping off for all of
    // it.
    EXPECT_TRUE(patterns.SkipOptionalHyphens);
    ASSERT_EQ(Find("a^-b", false), "ok:a^#16 b");
    EXPECT_FALSE(patterns.SkipOptionalHyphens);
}

TEST_F(FindPatternTest, CompilesWildcardOperators) {
    const TCase cases[] = {
        {"a?b", true, "ok:a#22 b"},
        {"a*b", true, "ok:a#22 {0,}b"},
        {"a@", true, "ok:a{1,}"},
        {"a{2}", true, "ok:a{2,2g}"},
        {"a{ 2 ; 4}", true, "ok:a{2,4g}"},
        {"a{2-}", true, "ok:a{2,g}"},
        {"?{2,}", true, "ok:#22 {2,}"}, // a run of any characters stays lazy
        {"?{2,5}", true, "ok:#22 {2,5g}"},
        {"(?\?){2,}", true, "ok:(#22 #22 ){2,}"},
        {"(a?){2,}", true, "ok:(a#22 ){2,g}"},
        {"[a-c]", true, "ok:[97-99,]"},
        {"[a-z]", true, "ok:[97-122,230,339,]"},
        {"[A-Z]", true, "ok:[65-90,198,338,]"},
        {"[!^p^b]", true, "ok:[!2,3,]"},
        {"[\\]x]", true, "ok:[93,120,]"},
        {"[^w]", true, "ok:[9,12,19,20,21,32,]"},
        {"<in>", true, "ok:<in>"},
        {"<<The", true, "ok:<<The"},
        {"<<<a", true, "ok:<<<a"},
        {"(ab)(cd)\\2\\1", true, "ok:(ab)(cd)\\2\\1"},
        {"net|work", true, "ok:net|work"},
        {"a|b|c", true, "ok:a|b|c"},
        {"a\\*", true, "ok:a*"},
        {"<@", true, "error:"}, // a pattern of boundaries only
        {"<>", true, "error:\"<>\" is not allowed."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Find(c.Text, c.Wildcards), c.Expected) << c.Text;
}

TEST_F(FindPatternTest, EveryErrorText) {
    // The message quotes the offending piece, sometimes with "..." for the text around it. A group
    // reference is valid only after its group has closed, so both "\1(ab)" and "(a\1)" fail. A
    // space is refused before the closing brace although it is accepted before a number. "(*)@"
    // and "(*){2,}" put an open-ended repeat on a group that can match nothing, and fail without a
    // message.
    const TCase cases[] = {
        {"((a))", true, "error:\"(...(...)...)\" is not allowed."},
        {"(a", true, "error:Missing closing bracket \")\"."},
        {"a)", true, "error:Closing bracket \")\" with no opening bracket."},
        {"a]", true, "error:Closing bracket \"]\" with no opening bracket."},
        {"a}", true, "error:Closing bracket \"}\" with no opening bracket."},
        {"@a", true, "error:\"@\" must be preceded by a character."},
        {"{2}", true, "error:\"{\" must be preceded by a character."},
        {"a|@", true, "error:\"|@\" is not allowed."},
        {"a|{2}", true, "error:\"|{\" is not allowed."},
        {"a{2", true, "error:Missing closing bracket \"}\"."},
        {"a{x}", true, "error:\"{x}\" is not allowed."},
        {"a{0}", true, "error:\"{0}\" is not allowed."},
        {"a{3,1}", true, "error:\"{3,1}\" is not allowed."},
        {"a{2,4 }", true, "error:\"{2,4 }\" is not allowed."},
        {"a{0,0}", true, "error:\"{0,0}\" is not allowed."},
        {"a><b", true, "error:\"><\" is not allowed."},
        {"<<<<a", true, "error:\"<<<<\" is not allowed."},
        {"a<>", true, "error:\"<>\" is not allowed."},
        {"a[", true, "error:Missing closing bracket \"]\"."},
        {"[ab", true, "error:Missing closing bracket \"]\"."},
        {"[-a]", true, "error:\"[-\" is not allowed."},
        {"[a--b]", true, "error:\"[...--\" is not allowed."},
        {"[^t-z]", true, "error:\"[^...-\" is not allowed."},
        {"[a^?]", true, "error:\"[...^?...]\" is not allowed."},
        {"[z-a]", true, "error:\"[...z-a...\" is not allowed."},
        {"[a-]", true, "error:\"...-]\" is not allowed."},
        {"[]", true, "error:\"[]\" is not allowed."},
        {"a\\", true, "error:\"\\\" must be followed by a character."},
        {"[\\a", true, "error:\"\\\" must be followed by a character."},
        {"\\0", true, "error:\"\\0\" is not a valid group number."},
        {"\\1(ab)", true, "error:\"\\1\" is not a valid group number."},
        {"(a\\1)", true, "error:\"\\1\" is not a valid group number."},
        {"(a|b)", true, "error:\"(...|...)\" is not allowed."},
        {"a||b", true, "error:\"||\" is not allowed."},
        {"a|b|c|d", true, "error:\"...|...|...|...\" is not allowed."},
        {"()", true, "error:"},
        {"(*)@", true, "error:"},
        {"(*){2,}", true, "error:"},
        {"a\\\x02", true, "error:"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Find(c.Text, c.Wildcards), c.Expected) << c.Text;
}

TEST_F(FindPatternTest, CountsOnBoundariesAndGroups) {
    EXPECT_EQ(Find("<{3}a", true), "ok:<a") << "a count on a boundary is one";
    EXPECT_EQ(Find("<@a", true), "ok:<a") << "a repeat on a boundary does nothing";
    EXPECT_EQ(Find("(a*){3}", true), "ok:(a#22 {0,}){3,3g}") << "exact counts are allowed";
    // The number does not fit in 32 bits, so it stops at 2147483646, one below the largest signed
    // value, instead of wrapping round.
    EXPECT_EQ(Find("a{99999999999,}", true), "ok:a{2147483646,g}") << "counts saturate";
}

TEST_F(FindPatternTest, WholeWordsAddsBoundariesWithoutWildcards) {
    TPatternSettings whole;
    whole.WholeWords = true;
    EXPECT_EQ(Find("word", false, whole), "ok:<word>");
    // Each end is judged by its own character: a space and a hyphen get no boundary, while "^#"
    // and "1" in the next case both do.
    EXPECT_EQ(Find(" x-", false, whole), "ok: x-") << "neither end is a word character";
    EXPECT_EQ(Find("^#1", false, whole), "ok:<^#23 1>");
    EXPECT_EQ(Find("word", true, whole), "ok:word") << "wildcards switch whole words off";
}

TEST_F(FindPatternTest, EmptyFindTextBecomesTheFormatPattern) {
    EXPECT_EQ(Find("", false), "ok:#22 {1,g}");
    EXPECT_TRUE(patterns.AutoPattern);
    TPatternSettings paragraph;
    paragraph.FormatHasParagraphOrStyle = true;
    // The pattern takes any run without codes 2 and 3, which "^p" and "^b" stand for, and then at
    // most one of them, so a match ends with its paragraph and cannot run into the next.
    EXPECT_EQ(Find("", false, paragraph), "ok:[!2,3,]{0,g}[2,3,]{0,1g}");
    // Compiling ordinary text must clear the flag that the empty text set.
    EXPECT_EQ(Find("x", false), "ok:x");
    EXPECT_FALSE(patterns.AutoPattern);
}

TEST_F(FindPatternTest, ReplacementPatterns) {
    // This gives the replacements below two groups to refer to, so "\2 \1" is valid and "\3" is
    // not.
    ASSERT_EQ(Find("(north), (south)", true), "ok:(north), (south)");
    // A replacement has to be definite text, so "^?" and "^b" are refused, as is "^1", which find
    // patterns accept. "^&" cannot be mixed with group references, and a bar is dropped: "a|b"
    // gives "ab".
    const TCase cases[] = {
        {"\\2 \\1", true, "ok:\\2 \\1"},
        {"^&^&", false, "ok:\\0\\0"},
        {"^p^c", false, "ok:^#2 ^#31 "},
        {"^b", false, "error:\"^b\" is not allowed."},
        {"^?", false, "error:\"^?\" is not allowed."},
        {"^1", false, "error:\"^1\" is not allowed."},
        {"^2", false, "error:\"^2\" is not allowed."},
        {"\\3", true, "error:\"\\3\" is not a valid group number."},
        {"^&\\1", true, "error:\"^&...\\n\" is not allowed."},
        {"a|b", true, "ok:ab"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Replace(c.Text, c.Wildcards), c.Expected) << c.Text;

    ASSERT_EQ(Find("(a)|(b)", true), "ok:(a)|(b)");
    // What stands before the bar is not part of the match, so a replacement cannot move it.
    EXPECT_EQ(Replace("\\1", true), "error:\"\\1\" is not allowed.") << "group 1 is context";
    ASSERT_EQ(Replace("\\2", true), "ok:\\2");
    // Groups counts from zero, so Groups[0] is \1, which was refused, and Groups[1] is \2, which
    // the accepted replacement uses.
    EXPECT_FALSE(patterns.FindRoot.Groups[0]->Referenced);
    EXPECT_TRUE(patterns.FindRoot.Groups[1]->Referenced);
}

} // namespace
} // namespace vel
