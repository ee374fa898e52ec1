/*
 * Checks lists stored by front coding, where a leading control byte stands for the characters an
 * entry shares with the one before it. The byte is the shared length plus 13: after "approx.",
 * byte 15 and "r." give "ap" + "r.", so "apr.". In the line form the parts before and after a TAB
 * are coded separately; in the comma form items are coded one by one and the reference carries on
 * across lines. Expansion works in place and runs from the front, since an entry may build on one
 * just expanded.
 */
#include "language/FrontCodedLists.h"

#include <gtest/gtest.h>

using namespace vel;

namespace {

// A helper instead of a hex escape inside the literal, because an escape would swallow a following
// hex digit such as the 'e' of "ed".
std::string B(int b) {
    return std::string(1, static_cast<char>(b));
}

} // namespace

TEST(FrontCodedLists, LineFormExamples) {
    struct Case {
        std::vector<std::string> stored, expanded;
    } cases[] = {
        {{"approx.", B(15) + "r.", B(15) + "t."}, {"approx.", "apr.", "apt."}},
        {{"assoc.", B(16) + "t."}, {"assoc.", "asst."}},
        {{"spec.", B(17) + "if."}, {"spec.", "specif."}},
        {{"Apenines\tApennines", B(15) + "penines\t" + B(22)},
         {"Apenines\tApennines", "Appenines\tApennines"}},
        {{"Athenean\tAthenian", B(21) + "s\t" + B(21) + "s"},
         {"Athenean\tAthenian", "Atheneans\tAthenians"}},
        {{"ab", B(20) + "c"}, {"ab", "abc"}},                       // more than the reference has
        {{B(16) + "first", "second"}, {B(16) + "first", "second"}}, // the first line as it stands
        {{"a\tvalue", "b", "c\t" + B(15) + "x"},
         {"a\tvalue", "b", "c\tx"}}, // no value after no TAB
        {{"only"}, {"only"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.stored;
        ExpandFrontCodedLines(lines);
        EXPECT_EQ(lines, c.expanded);
    }
}

TEST(FrontCodedLists, CommaFormTakesEachItemsReferenceFromTheWholeList) {
    std::vector<std::string> lines = {
        "aah," + B(16) + "s," + B(16) + "ed," + B(16) + "ing",
        "abacus," + B(19) + "es," + B(17) + "i," + B(18) + "st," + B(20) + "s", B(16) + "mp,,x,"};
    ExpandFrontCodedCommaLists(lines);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"aah,aahs,aahed,aahing",
                                        "abacus,abacuses,abaci,abacist,abacists", "abamp,,x"}));
}

TEST(FrontCodedLists, TheWritersRuleIsUndoneByTheExpanders) {
    const std::vector<std::string> keys = {"approx.", "apr.", "apt.", "assoc.\tassociate",
                                           "asst.\tassistant"};
    std::vector<std::string> lines = keys;
    FrontCodeLines(lines);
    // "apr." shares two characters with "approx.", and 2 + 13 is 15.
    EXPECT_EQ(lines[1], B(15) + "r.");
    ExpandFrontCodedLines(lines);
    EXPECT_EQ(lines, keys);
    const std::vector<std::string> groups = {"go,goes,gone,went", "good,goods"};
    lines = groups;
    FrontCodeCommaLists(lines);
    ExpandFrontCodedCommaLists(lines);
    EXPECT_EQ(lines, groups);
}

TEST(FrontCodedLists, TextEndsAtItsFirstNulAndMissingResourcesAreEmpty) {
    // The length is passed because a plain literal would stop at the NUL. CRLF, CR and LF each end
    // a line, the blank line is kept, and the LF before the NUL adds no sixth entry.
    EXPECT_EQ(SplitTxtLines(std::string("a\r\nb\rc\n\nd\n\0e", 13)),
              (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_TRUE(SplitTxtLines(std::string("\0abc", 4)).empty());
    EXPECT_TRUE(LoadTxtResource("NoSuchList_9").empty());
}
