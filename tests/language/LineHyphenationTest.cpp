#include "engine/layout/HyphenationLookup.h"
#include "engine/layout/Line.h"
#include "language/Hyphenation.h"
#include "tests/engine/LayoutFixture.h"

#include <gtest/gtest.h>

using namespace vel;
using test::RunBuilder;

// Widths of the pinned Times New Roman twin at 12 points in layout units: n 64, space 32,
// hyphen 43; "hy" is 128, "hyphen" 377, "hyphena" 434, "hyphenation" 634. English patterns
// break hy-phen-ation.

namespace {

class LineHyphenation : public test::LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        InstallHyphenation();
        doc.Hyphenation.Automatic = 1;
    }
    void TearDown() override { RegisterHyphenationLookup(nullptr); }

    // English text, whatever language the process started with.
    static RunBuilder English() { return In(Times()).Attr(cfLanguage, 0x0409); }
    TPar* AddText(std::string_view text, const TParFormat& format = DefaultParFormat) {
        return Add(English().Text(text).ParMark(), format);
    }
    static bool Hyphenated(const TLine* line) { return (line->Flags & lfHyphenated) != 0; }
};

// "nnnnnn " ends at 416: "nnnnnn hyphen" at 793 with its hyphen at 836; the "a" after it
// would end at 850, beyond a line of 840 (1575 twips).
constexpr int32_t kWidth = 1575;

} // namespace

TEST_F(LineHyphenation, AnOverflowingWordBreaksAtItsLastPointThatFits) {
    TPar* p = AddText("nnnnnn hyphenation");
    EXPECT_EQ(Break(p, kWidth), (std::vector<std::string>{"nnnnnn hyphen", "ation\x02"}));
    EXPECT_TRUE(Hyphenated(p->Lines[0]));
    EXPECT_EQ(p->Lines[0]->Positions[13], 793 + 43) << "the end includes the hyphen";
    EXPECT_FALSE(Hyphenated(p->Lines[1]));

    // Without automatic hyphenation, or with the paragraph's no-hyphenation set, the word
    // moves to the next line whole.
    const std::vector<std::string> whole{"nnnnnn ", "hyphenation\x02"};
    doc.Hyphenation.Automatic = 0;
    EXPECT_EQ(Break(p, kWidth), whole);
    doc.Hyphenation.Automatic = 1;
    TParFormat noHyphenation = DefaultParFormat;
    noHyphenation[paNoHyphenation] = 1;
    EXPECT_EQ(Break(AddText("nnnnnn hyphenation", noHyphenation), kWidth), whole);
    // Without any hyphenation registered nothing is hyphenated either.
    RegisterHyphenationLookup(nullptr);
    EXPECT_EQ(Break(p, kWidth), whole);
}

TEST_F(LineHyphenation, TheZoneKeepsShortRestsFromBeingHyphenated) {
    // After "nnnnnn " 424 layout units (795 twips) would be left on the line.
    TPar* p = AddText("nnnnnn hyphenation");
    doc.Hyphenation.Zone = 790;
    EXPECT_EQ(Break(p, kWidth), (std::vector<std::string>{"nnnnnn hyphen", "ation\x02"}));
    doc.Hyphenation.Zone = 800;
    EXPECT_EQ(Break(p, kWidth), (std::vector<std::string>{"nnnnnn ", "hyphenation\x02"}));
}

TEST_F(LineHyphenation, WhichWordsAreHyphenated) {
    const struct {
        const char* Name;
        std::string Text;
        bool Capitals;
        bool Hyphenated;
    } cases[] = {
        {"capitals allowed", "nnnnnn HYPHENATION", true, true},
        {"capitals refused", "nnnnnn HYPHENATION", false, false},
        {"a possessive is hyphenated without its ending", "nnnnnn hyphenation's", true, true},
        {"a web address", "nnnnnn www.hyphenation.com", true, false},
        {"a word of 49 letters", "nnnnnn hyphenation" + std::string(38, 'n'), true, false},
        {"an optional hyphen chose the break", "", true, false},
    };
    for (const auto& c : cases) {
        doc.Hyphenation.Capitals = c.Capitals;
        TPar* p = c.Text.empty() ? Add(English()
                                           .Text("nnnnnn hy")
                                           .Special(scOptionalHyphen)
                                           .Text("phenation")
                                           .ParMark())
                                 : AddText(c.Text);
        Break(p, kWidth);
        EXPECT_EQ(Hyphenated(p->Lines[0]), c.Hyphenated) << c.Name;
    }
    doc.Hyphenation.Capitals = 1;
}

TEST_F(LineHyphenation, ConsecutiveHyphenatedLinesStopAtTheLimit) {
    // Every line of these would end inside a word.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "hyphenation ";
    doc.Hyphenation.Zone = 0; // the gaps here are narrower than the default zone
    for (const int32_t limit : {0, 1, 2}) {
        doc.Hyphenation.ConsecutiveLimit = limit;
        TPar* p = AddText(text);
        Break(p, kWidth);
        int32_t run = 0, longest = 0, hyphenated = 0;
        for (const TLine* line : p->Lines) {
            run = Hyphenated(line) ? run + 1 : 0;
            longest = std::max(longest, run);
            hyphenated += Hyphenated(line);
        }
        EXPECT_GT(hyphenated, 0) << limit;
        if (limit > 0)
            EXPECT_EQ(longest, limit) << limit;
        else
            EXPECT_GT(longest, 2);
    }
    doc.Hyphenation.ConsecutiveLimit = 0;
}

TEST_F(LineHyphenation, ManualHyphenationReadsTheWordAndItsOverflow) {
    TPar* p = AddText("nnnnnn hyphenation");
    doc.Hyphenation.Automatic = 0;
    TManualHyphenation& manual = doc.ManualHyphenation;
    manual.Active = 1;
    manual.Paragraph = p->Index;
    manual.Line = 0;
    Break(p, kWidth);
    EXPECT_EQ(manual.WordText, "hyphenation");
    EXPECT_EQ(manual.Word.Position.Offset, 7);
    EXPECT_EQ(manual.Language, 0x0409);
    EXPECT_TRUE(manual.WordMayBreak);
    manual = {};
}
