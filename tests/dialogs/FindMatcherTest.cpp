/*
 * Checks what the matcher finds for given text, pattern and options. Most tests fill the document
 * with Para or Row and compare FindAll's joined list of matches with a literal; those that need an
 * exact start, limit or step budget compile into patterns themselves and call FindFrom directly.
 * The pattern has to be compiled before the search runs, and the document filled before either
 * kind of search.
 */
#include "dialogs/find/FindMatcher.h"

#include "FindFixture.h"

#include <gtest/gtest.h>

namespace vel::test {
namespace {

constexpr uint8_t W = foWildcards;

// Expected is the list FindAll returns: matches joined by commas, special codes as #n, and an
// empty string when nothing is found.
struct TMatchCase {
    const char* Pattern;
    uint8_t Options;
    const char* Expected;
};

class FindMatcherTest : public FindTest {
protected:
    // Each row compiles its pattern afresh and searches the whole document, so rows do not depend
    // on each other. A failing row is reported with its pattern and the rest still run.
    void Check(std::initializer_list<TMatchCase> cases) {
        for (const TMatchCase& c : cases)
            EXPECT_EQ(FindAll(c.Pattern, c.Options), c.Expected)
                << c.Pattern << " options " << int(c.Options);
    }
};

TEST_F(FindMatcherTest, LooseAndExactComparison) {
    Para("Caf\xE9 CAFE cafe");
    Para(In(Times())
             .Text("a-b a")
             .Special(scEnDash)
             .Text("b a")
             .Special(scEmDash)
             .Text("b a")
             .Special(scNonBreakingHyphen)
             .Text("b a\xADz \x93q\x94 it\x92s")
             .ParMark());
    Para(In(Times()).Text("x y x").Special(scNonBreakingSpace).Text("y").ParMark());
    // A loose search ignores case and accents and lets a plain hyphen, quote or space match its
    // typographic forms: "a-b" also finds codes 15, 14 and 13. A named special is stricter: "x^sy"
    // finds only the non-breaking space, while "x y" finds both.
    Check({
        {"cafe", 0, "Caf\xC3\xA9,CAFE,cafe"},
        {"cafe", foExactMatch, "cafe"},
        {"a-b", 0, "a-b,a#15b,a#14b,a#13b"},
        {"\"q\"", 0, "\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"it's", 0, "it\xE2\x80\x99s"},
        {"x^sy", 0, "x#12y"},
        {"x y", 0, "x y,x#12y"},
    });
}

TEST_F(FindMatcherTest, OptionalHyphensAreInvisibleUnlessNamed) {
    Para(In(Times())
             .Text("exam")
             .Special(scOptionalHyphen)
             .Text("ple ")
             .Special(scOptionalHyphen)
             .Text("ab")
             .ParMark());
    // A skipped hyphen inside a match stays in the range, so "example" gives "exam#16ple"; one
    // just before a match is left out, so "ab" starts at its letter.
    Check({
        {"example", 0, "exam#16ple"},
        {"ab", 0, "ab"},
        {"m^-p", 0, "m#16p"},
        {"^-", 0, "#16,#16"},
    });
}

TEST_F(FindMatcherTest, ParagraphsStoriesAndTables) {
    Para("one a");
    Para("b two");
    Row({"a", "b"});
    Para("after");
    Check({
        {"a^pb", 0, "a|b"},
        {"o^p", 0, "o|"},
        {"two^p?", W, ""},   // never from body text into a table
        {"a^?", 0, "a|,af"}, // not the "a" before a cell end
        {"<<after", W, "after"},
        {"<<b", W, "b,b"},
    });
}

TEST_F(FindMatcherTest, WildcardsGroupsReferencesAndContext) {
    Para("in inside abab abAB network <The> The end");
    // The parts outside the bars are context: "net|work" needs "net" but reports only "work". "@"
    // is lazy, so at the end of a pattern it takes one character, while "{1,}" is greedy and takes
    // "AB" whole. Without foExactMatch, [A-Z] accepts small letters too.
    Check({
        {"<(in)>", W, "in"},
        {"(ab)\\1", W, "abab,abAB"},
        {"net|work", W, "work"},
        {"<|The|>", W, "The,The"},
        {"a*b", W, "ab,ab,ab,AB"},
        {"[A-Z]@", W, "i,n,i,n,s,i,d,e,a,b,a,b,a,b,A,B,n,e,t,w,o,r,k,T,h,e,T,h,e,e,n,d"},
        {"[A-Z]@", W | foExactMatch, "A,B,T,T"},
        {"[A-Z]{1,}", W | foExactMatch, "AB,T,T"},
        {"?@k", W, "rk"}, // a leading run takes one character
        {"<[a-z]{3}>", W, "The,The,end"},
        {"<[a-z]{3}>", W | foExactMatch, "end"},
        {"<[a-z]{5,}>", W, "inside,network"},
        {"e[!a-z]", W, "e ,e>,e "},
    });
    Check({{"(ab)\\1", W | foExactMatch, "abab"}});
}

TEST_F(FindMatcherTest, EmptyMatchesAreNeverReported) {
    Para("abc");
    // "*" stands for a run of any characters and does not repeat the letter before it, so "x*"
    // still needs an "x", which "abc" lacks.
    Check({
        {"x*", W, ""}, {"a*", W, "a"}, // the lazy run stays empty
    });
}

TEST_F(FindMatcherTest, BackwardSearchStopsBeforeTheLimit) {
    Para("ab ab ab");
    EXPECT_EQ(FindAll("ab", foBackward), "ab,ab,ab");
    patterns.CompileFind(u"ab", false, {});
    TDocMatcher matcher(doc, patterns);
    TSearchRequest request;
    request.Options = foBackward;
    TFindResult found;
    // The words start at 0, 3 and 6. The match from 3 ends at 5, exactly on this limit, and is
    // accepted; with the limit at 4 below it would end too late, so the search goes back to 0.
    matcher.FindFrom({0, 3, 0, 0}, {0, 5, 0, 0}, request, found);
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Start.Offset, 3) << "the nearest match that ends by the limit";
    matcher.FindFrom({0, 3, 0, 0}, {0, 4, 0, 0}, request, found);
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Start.Offset, 0) << "no match reaches beyond the limit";
}

TEST_F(FindMatcherTest, FormatCriteria) {
    Para(In(Times())
             .Text("plain ")
             .Attr(cfBold, 1)
             .Text("bold")
             .Attr(cfBold, 0)
             .Text(" plain")
             .Attr(cfHighlight, 0x00FFFF)
             .Text(" lit")
             .ParMark());
    // With an empty pattern the format alone decides the match, which runs as far as the format
    // holds.
    TFindFormat bold;
    bold.Char[cfBold] = 1;
    EXPECT_EQ(FindAll("", 0, &bold), "bold");
    EXPECT_EQ(FindAll("o", 0, &bold), "o");
    TFindFormat anyHighlight;
    // This value is not the colour set above, yet the highlighted run matches it. The highlight is
    // still on when the paragraph mark is added, so the mark is part of the match.
    anyHighlight.Char[cfHighlight] = static_cast<int32_t>(0xFE000000u);
    EXPECT_EQ(FindAll("", 0, &anyHighlight), " lit|");
    TFindFormat context;
    context.Char[cfBold] = 1;
    EXPECT_EQ(FindAll("plain |bold", W, &context), "bold") << "the context is not checked";
}

TEST_F(FindMatcherTest, ParagraphFormatPatternTakesWholeParagraphs) {
    TParFormat centred = DefaultParFormat;
    centred[paAlignment] = 1;
    Para("left");
    Para("centre one", centred);
    Para("centre two", centred);
    TFindFormat criteria;
    criteria.Par[paAlignment] = 1;
    // The two neighbouring paragraphs are reported separately, each with its mark, although the
    // same format runs through both.
    EXPECT_EQ(FindAll("", 0, &criteria), "centre one|,centre two|");
}

TEST_F(FindMatcherTest, ScopeLimitsMatches) {
    Para("ab ab ab");
    doc.FindScope = 1;
    // The scope covers offsets 2 to 5, so only the "ab" at 3 lies wholly inside it; those at 0 and
    // 6 are left out.
    doc.Find.ScopeFragment.SetSingle(0, 2, 0, 5);
    EXPECT_EQ(FindAll("ab"), "ab");
}

TEST_F(FindMatcherTest, PathologicalPatternsEndWithinTheBudget) {
    std::string as(2500, 'a');
    Para(as);
    // The text has no "b", so every way of sharing out the letters among the repeats fails. Trying
    // each of them in turn would grow explosively with the length; the searches must still end as
    // Finished.
    for (const char* pattern : {"*a*a*a*b", "a@a@a@b", "(a@)@b", "(a{1,})@b"}) {
        EXPECT_EQ(FindAll(pattern, W), "") << pattern;
        EXPECT_EQ(lastEnd, TSearchEnd::Finished) << pattern << " ends without the budget";
    }
}

TEST_F(FindMatcherTest, DeepRepetitionStopsAsTooComplex) {
    Para(std::string(10000, 'a'));
    // The same pattern finishes over 2500 letters in the test above; over 10000 the search has to
    // give up and report it.
    EXPECT_EQ(FindAll("(a@)@b", W), "");
    EXPECT_EQ(lastEnd, TSearchEnd::TooComplex);
}

TEST_F(FindMatcherTest, TheStepBudgetStopsASearch) {
    Para(std::string(3000, 'a'));
    patterns.CompileFind(u"(a)\\1@b", true, {});
    TDocMatcher matcher(doc, patterns);
    TSearchRequest request;
    // Were each of the 3000 starts to run on to the end of the paragraph, that would take about
    // 4.5 million steps, far beyond this budget.
    request.StepBudget = 100000;
    TFindResult found;
    EXPECT_EQ(matcher.FindFrom({0, 0, 0, 0}, {0, 0, 0, 0}, request, found), TSearchEnd::TooComplex);
    EXPECT_FALSE(found.Found);
}

TEST_F(FindMatcherTest, InstancesOfAWordInOneParagraph) {
    Para("word words Word sword word");
    TCompoundFragment instances;
    FindInstancesInParagraph(doc, 0, u"word", false, instances);
    ASSERT_EQ(instances.GetCount(), 3);
    // Only whole words count, so "words" and "sword" are passed over and the matches start at 0,
    // 11 and 22. The exact search below also drops "Word" at 11.
    EXPECT_EQ(instances.GetItem(1).Start.Offset, 11);
    TCompoundFragment exact;
    FindInstancesInParagraph(doc, 0, u"word", true, exact);
    EXPECT_EQ(exact.GetCount(), 2);
}

} // namespace
} // namespace vel::test
