// AutoCorrect while typing: text typed a character at a time, with the correction that the
// document window performs after each separator, checked against what the rules promise.
// The rule sets are a small fake lookup, so that each case states the pairs it relies on.

#include "tests/engine/EditFixture.h"
#include "tests/engine/PunctuationRules.h"

#include "core/CharTables.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/ShapeProperties.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/AutoCorrectNow.h"
#include "engine/ops/AutoCorrectText.h"
#include "engine/ops/EditHelpers.h"
#include "platform/text/Locale.h"

#include <map>

namespace vel::test {
namespace {

class TFakeRuleSets : public TAutocorrectLookup {
public:
    std::vector<std::pair<std::u16string, std::u16string>> Pairs;
    std::vector<std::u16string> Exceptions;
    std::map<std::u16string, uint8_t> Decisions;
    TAutocorrectLanguageSettings Settings;

    // The program's default punctuation, which smart spacing reads too; the single quotes
    // take no space either.
    TFakeRuleSets() {
        BuildCharacterTables();
        Settings = DefaultPunctuationSettings();
        Settings.NoSpaceAfter[0x91] = Settings.NoSpaceBefore[0x92] = true;
    }
    bool IsAbbreviation(int32_t, std::string_view text) const override {
        return text == "e.g" || text == "Mr";
    }
    TAutocorrectLanguageSettings LanguageSettings(int32_t) const override {
        TAutocorrectLanguageSettings s = Settings;
        for (const auto& pair : Pairs)
            s.LongestKey =
                std::max<uint32_t>(s.LongestKey, static_cast<uint32_t>(pair.first.size()));
        return s;
    }
    std::vector<TAutocorrectPair> PairsForKey(int32_t, std::u16string_view key) const override {
        std::vector<TAutocorrectPair> out;
        for (size_t i = 0; i < Pairs.size(); ++i)
            if (LocaleLowerCase(0x409, Pairs[i].first) == LocaleLowerCase(0x409, key))
                out.push_back({static_cast<int32_t>(i), Pairs[i].first, Pairs[i].second});
        return out;
    }
    bool IsOtherException(int32_t, std::u16string_view word) const override {
        for (const auto& e : Exceptions)
            if (LocaleLowerCase(0x409, e) == LocaleLowerCase(0x409, word)) return true;
        return false;
    }
    uint8_t PairDecision(int32_t, std::u16string_view key) const override {
        const auto it = Decisions.find(std::u16string(key));
        return it == Decisions.end() ? 0 : it->second;
    }
    void SetPairDecision(int32_t, std::u16string_view key, uint8_t decision) override {
        Decisions[std::u16string(key)] = decision;
    }
    void EndPass() override { Decisions.clear(); }
    std::pair<int32_t, int32_t> OrdinalSuffix(int32_t, std::u16string_view word) const override {
        // English ordinals: digits then st, nd, rd or th.
        size_t k = 0;
        while (k < word.size() && word[k] >= u'0' && word[k] <= u'9')
            ++k;
        const std::u16string_view suffix = word.substr(k);
        if (k == 0 || (suffix != u"st" && suffix != u"nd" && suffix != u"rd" && suffix != u"th"))
            return {0, 0};
        return {static_cast<int32_t>(k), 2};
    }
};

class AutoCorrectTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        savedSwitches_ = Options().AutocorrectFlags;
        Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES;
        rules.Pairs = {{u"teh", u"the"},        {u"(c)", u"\u00A9"}, {u"dont", u"don't"},
                       {u"Velmo", u"Velmoran"}, {u"hte", u"the"},    {u"mr^", u"Mr.^s^"}};
        RegisterAutocorrectLookup(&rules);
        Para("");
        doc.SetCaret(0, 0);
    }
    void TearDown() override {
        RegisterAutocorrectLookup(nullptr);
        Options().AutocorrectFlags = savedSwitches_;
        EditTest::TearDown();
    }
    // Types the text as the window does: each character, then op 26 after the characters
    // that trigger it.
    void TypeCorrected(std::u16string_view text) {
        for (char16_t ch : text) {
            TMemory memory;
            memory.AppendWideString(std::u16string(1, ch));
            int32_t flags = 0x0800;
            doc.Perform(otTypeText, {&memory, &flags});
            if (ch == u' ' || ch == u'\r' || ch == u'\t' || ch == u'"' || ch == u'\'' ||
                ch == u'.' || ch == u',' || ch == u')') {
                TDocPosition at = doc.Caret;
                uint8_t code = static_cast<uint8_t>(ch < 256 ? ch : 0);
                doc.Perform(otAutoCorrectAfterTyping, {&code, &at, &last});
            }
        }
    }
    // A document of one paragraph that holds the text, typed without corrections.
    void StartOver(std::u16string_view text) {
        doc.ClearSelection(0); // a change that a rule left selected
        doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        for (char16_t ch : text) {
            TMemory memory;
            memory.AppendWideString(std::u16string(1, ch));
            int32_t flags = 0x0800;
            doc.Perform(otTypeText, {&memory, &flags});
        }
    }
    // The paragraph's text as UTF-16, its mark left out.
    std::u16string Wide(int32_t paragraph) {
        std::u16string out;
        const TPar* p = doc.GetParagraph(paragraph);
        for (int32_t o = 0; p && o < p->CharCount() - 1; ++o) {
            const uint8_t code = p->Companion.Bytes()[o];
            out += code == scNonBreakingSpace ? char16_t(0x00A0) : doc.GetCharAt(paragraph, o);
        }
        return out;
    }
    // The vertical position of the character at the offset.
    int32_t VertPosAt(int32_t paragraph, int32_t offset) {
        TCharFormat format;
        doc.GetParagraphCharFormat(paragraph, offset + 1, format);
        return format[cfVertPos];
    }

    TFakeRuleSets rules;
    TAutoCorrectResult last;
    uint16_t savedSwitches_ = 0;
};

TEST_F(AutoCorrectTest, TypedTextIsCorrectedByTheRules) {
    struct Case {
        std::u16string_view Typed, Expected;
    };
    const Case cases[] = {
        // Pairs: the key's case forms give the value's.
        {u"i saw teh ", u"I saw the "},
        {u"Teh end ", u"The end "},
        {u"TEH END ", u"THE END "},
        // A key that ends in ")" is found with the character just typed.
        {u"x (c) ", u"X \u00A9 "},
        // A capitalised key wants a capitalised word typed.
        {u"a Velmo ", u"A Velmoran "},
        {u"velmo ", u"Velmo "},
        // Two initial capitals; a word in capitals stays.
        {u"THis is ", u"This is "},
        {u"NASA is ", u"NASA is "},
        // Sentences: capitals after a full stop, none after an abbreviation.
        {u"one. two ", u"One. Two "},
        {u"see e.g. this ", u"See e.g. this "},
        // Quotes: opening after a space, closing after a word; an apostrophe before a year.
        {u"say \"hi\" ", u"Say \u201Chi\u201D "},
        {u"in '99 ", u"In \u201999 "},
        {u"dont go ", u"Don\u2019t go "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.begin(), c.Typed.end()));
        doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        TypeCorrected(c.Typed);
        EXPECT_EQ(Wide(0), c.Expected);
    }
}

TEST_F(AutoCorrectTest, OneUndoTakesBackTheCorrectionOnly) {
    TypeCorrected(u"teh ");
    EXPECT_EQ(Wide(0), u"The ");
    EXPECT_EQ(last.LastRule, acrCapitalizeSentence);
    doc.Undo(true);
    EXPECT_EQ(Wide(0), u"teh ");
    EXPECT_EQ(doc.Caret.Offset, 4);
}

TEST_F(AutoCorrectTest, ReplacementReportsThePairAndFollowsTheCaret) {
    TypeCorrected(u"a hte ");
    EXPECT_EQ(Wide(0), u"A the ");
    EXPECT_EQ(doc.Caret.Offset, 6);
}

TEST_F(AutoCorrectTest, APairAnsweredNeverIsLeftAlone) {
    rules.Decisions[u"teh"] = 2;
    TypeCorrected(u"x teh ");
    EXPECT_EQ(Wide(0), u"X teh ");
}

TEST_F(AutoCorrectTest, SwitchesTurnRulesOff) {
    Options().AutocorrectFlags =
        AUTOCORRECT_DEFAULT_SWITCHES & ~(acsReplaceText | acsCapitalizeSentences);
    TypeCorrected(u"teh ");
    EXPECT_EQ(Wide(0), u"teh ");
}

TEST_F(AutoCorrectTest, QuoteStylesGiveTheirMarks) {
    struct Case {
        uint8_t Style;
        std::u16string_view Expected;
    };
    const Case cases[] = {{0, u"A \u201Cb\u201D "},
                          {1, u"A \u00ABb\u00BB "},
                          {2, u"A \u201Eb\u201C "},
                          {3, u"A \u00BBb\u00AB "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        rules.Settings.QuoteStyle = c.Style;
        doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        TypeCorrected(u"a \"b\" ");
        EXPECT_EQ(Wide(0), c.Expected);
    }
}

TEST_F(AutoCorrectTest, QuotesInAJapaneseFontAreTheQuotationMarksThemselves) {
    // In a font of a double-byte character set a code page 1252 byte would start another
    // character: the marks go in as text.
    constexpr int32_t kShiftJisCharset = 128;
    doc.DeleteParagraph(0);
    Para(In(FontVariant(Times(), kShiftJisCharset)).Text("A ").ParMark());
    doc.SetCaret(0, 2);
    TypeCorrected(u"\"b\" ");
    EXPECT_EQ(Wide(0), u"A \u201Cb\u201D ");
}

TEST_F(AutoCorrectTest, FrenchSpacingPutsNoBreakSpacesInsideGuillemets) {
    rules.Settings.QuoteStyle = 1;
    rules.Settings.NoSpaceAfter[0xAB] = false;  // « listed under "Space AFTER"
    rules.Settings.NoSpaceBefore[0xBB] = false; // » listed under "Space BEFORE"
    TypeCorrected(u"a \"b\" ");
    EXPECT_EQ(Wide(0), u"A \u00AB\u00A0b\u00A0\u00BB ");
}

TEST_F(AutoCorrectTest, OrdinalsAndFractionsAreRaised) {
    TypeCorrected(u"the 1st and 1/2 ");
    EXPECT_EQ(Wide(0), u"The 1st and 1/2 ");
    // "1st" at 4..7: the suffix is raised.
    EXPECT_EQ(VertPosAt(0, 4), 0);
    EXPECT_EQ(VertPosAt(0, 5), 1);
    EXPECT_EQ(VertPosAt(0, 6), 1);
    // "1/2" at 12..15: numerator up, denominator down.
    EXPECT_EQ(VertPosAt(0, 12), 1);
    EXPECT_EQ(VertPosAt(0, 14), 2);
}

// Text a command inserts in one step (a date, say) is corrected by the rules it asks for,
// only inside what was inserted, without asking; one Undo takes the text and its corrections.
TEST_F(AutoCorrectTest, InsertedTextIsCorrectedByTheRulesAskedFor) {
    constexpr uint32_t kOrdinals = 1u << acrOrdinals;
    auto insert = [&](std::u16string_view text) {
        TMemory memory;
        memory.AppendWideString(std::u16string(text));
        int32_t flags = 0x0800; // the text is UTF-16
        doc.Perform(otTypeText, {&memory, &flags});
    };
    insert(u"the 1st ");
    const std::string before = ModelDump(doc);
    insert(u"teh 2nd and 3rd day");
    EXPECT_TRUE(doc.AutoCorrectRange({{0, 8, 0, 0}, 19}, kOrdinals));
    EXPECT_TRUE(doc.Flag(flAutoCorrectChanged));
    EXPECT_EQ(Wide(0), u"the 1st teh 2nd and 3rd day") << "only the rules asked for";
    EXPECT_EQ(VertPosAt(0, 5), 0) << "before the insertion";
    EXPECT_EQ(VertPosAt(0, 13), 1);
    EXPECT_EQ(VertPosAt(0, 21), 1);
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);

    // Nothing to correct: false, and the flag says so.
    insert(u"no numbers here");
    EXPECT_FALSE(doc.AutoCorrectRange({{0, 8, 0, 0}, 15}, kOrdinals));
    EXPECT_FALSE(doc.Flag(flAutoCorrectChanged));
}

TEST_F(AutoCorrectTest, FractionsNeedDelimitersAndANonZeroNumerator) {
    for (std::u16string_view typed : {u"x 0/2 ", u"x a1/2 "}) {
        doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        TypeCorrected(typed);
        for (int32_t o = 0; o < static_cast<int32_t>(typed.size()); ++o)
            EXPECT_EQ(VertPosAt(0, o), 0) << o;
    }
}

TEST_F(AutoCorrectTest, TypedAddressesBecomeLinks) {
    struct Case {
        std::u16string_view Typed, Target;
    };
    const Case cases[] = {{u"see www.example.com ", u"http://www.example.com"},
                          {u"see ftp.example.com ", u"ftp.example.com"},
                          {u"see me@example.com ", u"mailto:me@example.com"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.begin(), c.Typed.end()));
        doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        TypeCorrected(c.Typed);
        doc.RebuildFieldIndex();
        ASSERT_EQ(doc.FieldIndex.Fields.size(), 1u);
        const std::u16string& instruction = doc.FieldIndex.Fields[0]->Instruction;
        EXPECT_NE(instruction.find(std::u16string(c.Target) + u"\""), std::u16string::npos)
            << std::string(instruction.begin(), instruction.end());
        doc.Undo(true);
        doc.RebuildFieldIndex();
        EXPECT_TRUE(doc.FieldIndex.Fields.empty());
    }
}

TEST_F(AutoCorrectTest, CapsLockWordIsInvertedAndTheLockCleared) {
    TDocPosition at{};
    TypeCorrected(u"x");
    // "hELLO" typed with Caps Lock on, Shift held for the first letter.
    for (char16_t ch : std::u16string_view(u" hELLO ")) {
        TMemory memory;
        memory.AppendWideString(std::u16string(1, ch));
        int32_t flags = 0x0800;
        doc.Perform(otTypeText, {&memory, &flags});
    }
    at = doc.Caret;
    uint8_t code = ' ';
    uint8_t capsLock = 1;
    doc.Perform(otAutoCorrectAfterTyping, {&code, &at, &last, &capsLock});
    EXPECT_EQ(Wide(0), u"x Hello ");
    EXPECT_TRUE(last.ClearCapsLock);
}

TEST_F(AutoCorrectTest, WithoutRuleSetsOnlyTheCaseRulesAct) {
    RegisterAutocorrectLookup(nullptr);
    TypeCorrected(u"teh \"x\" ");
    EXPECT_EQ(Wide(0), u"Teh \"x\" ");
}

TEST_F(AutoCorrectTest, OneRuleRunsInReportModeAndSelectsTheChange) {
    for (char16_t ch : std::u16string_view(u"a teh b")) {
        TMemory memory;
        memory.AppendWideString(std::u16string(1, ch));
        int32_t flags = 0x0800;
        doc.Perform(otTypeText, {&memory, &flags});
    }
    TDocPosition at{0, 5, 0, 0}; // after "teh "
    uint8_t rule = acrReplaceText;
    TAutoCorrectResult result;
    ASSERT_EQ(doc.Perform(otAutoCorrectRule, {&at, &rule, &result}), TPerformResult::Done);
    EXPECT_EQ(Wide(0), u"a the b");
    EXPECT_EQ(result.Typed, u"teh");
    EXPECT_EQ(result.Replacement, u"the");
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 2);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 5);
}

// The pass asks the replacement rule only where some text it looks up before the position is
// a key; where it does not ask, the rule would have left the text alone. The texts looked up
// grow leftwards over whole words and signs, with their apostrophes made straight.
TEST_F(AutoCorrectTest, TheReplacementRuleIsAskedWhereAKeyMayEnd) {
    rules.Pairs.push_back({u"isn't", u"is not"});
    struct Case {
        std::u16string_view Text;
        bool May;
        std::u16string_view Expected;
    };
    const Case cases[] = {
        {u"a teh ", true, u"a the "},
        {u"a the ", false, u"a the "},
        {u"it is teh.", true, u"it is the."},
        {u"x (c)", true, u"x \u00A9"},
        {u"dont", true, u"don\u2019t"},
        // Curly and grave apostrophes are looked up as straight ones.
        {u"isn\u2019t ", true, u"is not "},
        {u"isn`t ", true, u"is not "},
        // A key inside a longer word or number is not looked up.
        {u"ateh ", false, u"ateh "},
        {u"12teh ", false, u"12teh "},
        {u"teh12 ", false, u"teh12 "},
        // Keys reach no further back than the longest one.
        {u"teh                 ", false, u"teh                 "},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        StartOver(c.Text);
        const auto end = static_cast<int32_t>(c.Text.size());
        EXPECT_EQ(MayReplaceTextBefore(ReadParagraph(doc, 0).Text, end, 0x409,
                                       rules.LanguageSettings(0x409)),
                  c.May);
        TDocPosition at{0, end, 0, 0};
        uint8_t rule = acrReplaceText;
        doc.Perform(otAutoCorrectRule, {&at, &rule});
        EXPECT_EQ(Wide(0), c.Expected);
    }
}

TEST_F(AutoCorrectTest, CapitalsAreTheLettersWithASmallForm) {
    struct Case {
        char16_t Letter;
        int32_t Language;
        bool Upper;
    };
    const Case cases[] = {
        {u'A', 0x409, true},    {u'z', 0x409, false},   {u'Q', 0, true},
        {u'I', 0x41F, true},    {u'i', 0x41F, false},   {u'I', 0x42C, true},
        {0x0130, 0x41F, true},  {0x0131, 0x41F, false}, {0x00C9, 0x40C, true},
        {0x00E9, 0x40C, false}, {0x00DF, 0x407, false}, {0x03A3, 0x408, true},
        {0x03C3, 0x408, false}, {u'1', 0x409, false},   {u'-', 0x409, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUpperLetter(c.Letter, c.Language), c.Upper)
            << std::hex << static_cast<int>(c.Letter) << " in " << c.Language;
}

// The smart-space rules of the pass, with the English tables: a sign that takes no space
// before it takes the run, opening and closing signs keep their words, and a no-break space
// goes only beside a sign that needs one.
TEST_F(AutoCorrectTest, SpareAndNoBreakSpacesFollowTheSignsAroundThem) {
    for (int i = 0; i < 256; ++i) {
        rules.Settings.NoSpaceAfter[static_cast<size_t>(i)] = OpeningPunctuation[i] != 0;
        rules.Settings.NoSpaceBefore[static_cast<size_t>(i)] = ClosingPunctuation[i] != 0;
    }
    rules.Settings.TwoSentenceSpaces = true;
    rules.Settings.NonBreakingSpaces = true;
    struct {
        uint8_t Rule;
        std::u16string_view Text;
        int32_t At;
        std::u16string_view After; // empty: the rule does nothing
    } cases[] = {
        {acrRemoveSpaces, u"Hello , world", 6, u"Hello, world"},
        {acrRemoveSpaces, u"word )", 5, u"word)"},
        {acrRemoveSpaces, u"( word", 2, u"(word"},
        {acrRemoveSpaces, u"one  two", 5, u"one two"},
        {acrRemoveSpaces, u"End.  Next", 6, u""},
        {acrRemoveSpaces, u"End.   Next", 7, u"End.  Next"},
        {acrRemoveSpaces, u"the \u201Cquote\u201D is", 4, u""},
        {acrRemoveSpaces, u"the \u201Cquote\u201D is", 12, u""},
        {acrNonBreakingSpace, u"the \u201Cquote\u201D is", 5, u""},
        {acrNonBreakingSpace, u"the \u201Cquote\u201D is", 13, u""},
        {acrNonBreakingSpace, u"\u201C quote", 2, u"\u201C\u00A0quote"},
        {acrNonBreakingSpace, u"word \u201D", 5, u"word\u00A0\u201D"},
        {acrNonBreakingSpace, u"x : y", 2, u""},
        {acrNonBreakingSpace, u"a & b", 2, u"a\u00A0& b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()) + " at " + std::to_string(c.At));
        while (!doc.Paragraphs.empty())
            doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        doc.Selection->Clear(); // the last case's rule selected its change
        TMemory memory;
        memory.AppendWideString(std::u16string(c.Text));
        int32_t flags = 0x0800;
        doc.Perform(otTypeText, {&memory, &flags});
        TDocPosition at{0, c.At, 0, 0};
        uint8_t rule = c.Rule;
        const TPerformResult result = doc.Perform(otAutoCorrectRule, {&at, &rule});
        if (c.After.empty()) {
            EXPECT_EQ(result, TPerformResult::Nothing);
            EXPECT_EQ(Wide(0), c.Text);
        } else {
            EXPECT_EQ(result, TPerformResult::Done);
            EXPECT_EQ(Wide(0), c.After);
        }
    }
}

TEST_F(AutoCorrectTest, MissingSpacesAreAddedAfterAndBeforeSigns) {
    struct Case {
        std::u16string_view Text;
        int32_t After; // the position just after the sign
        std::u16string_view Expected;
    };
    const Case cases[] = {
        {u"Hello,world", 6, u"Hello, world"},
        {u"one.Two", 4, u"one. Two"},
        {u"3,5 and 1.5", 2, u"3,5 and 1.5"},   // a decimal separator between digits
        {u"word(s) here", 5, u"word(s) here"}, // a plural in parentheses
        {u"Hello, world", 6, u"Hello, world"}, // nothing missing
        {u"don't", 4, u"don't"},               // the apostrophe is no sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        StartOver(c.Text);
        TDocPosition at{0, c.After, 0, 0};
        uint8_t rule = acrAddSpaces;
        TAutoCorrectResult result;
        doc.Perform(otAutoCorrectRule, {&at, &rule, &result});
        EXPECT_EQ(Wide(0), c.Expected);
        EXPECT_EQ(result.Changed, c.Expected != c.Text);
        if (result.Changed) EXPECT_TRUE(result.SpaceAddedAfter);
    }
}

TEST_F(AutoCorrectTest, OperationsWithoutAPositionChangeNothing) {
    TypeCorrected(u"teh");
    const std::string before = ModelDump(doc);
    EXPECT_EQ(doc.Perform(otAutoCorrectAfterTyping), TPerformResult::Nothing);
    uint8_t rule = 40;
    TDocPosition at{0, 3, 0, 0};
    EXPECT_EQ(doc.Perform(otAutoCorrectRule, {&at, &rule}), TPerformResult::Nothing);
    EXPECT_EQ(ModelDump(doc), before);
}

// A document typed without corrections, then corrected by a pass that answers each prompt
// from a script (the last answer repeats); the prompts' rules are collected.
class AutoCorrectPassTest : public AutoCorrectTest {
protected:
    void TypePlain(std::u16string_view text) {
        for (char16_t ch : text) {
            TMemory memory;
            memory.AppendWideString(std::u16string(1, ch));
            int32_t flags = 0x0800;
            if (ch == u'\r') {
                memory = {};
                memory.AppendByte(13);
                flags = 0;
            }
            doc.Perform(otTypeText, {&memory, &flags});
        }
    }
    TAutoCorrectPass& Run(std::vector<TAutoCorrectAnswer> answers) {
        pass_ = std::make_unique<TAutoCorrectPass>(doc);
        size_t next = 0;
        TPassStatus status = pass_->Step();
        for (int guard = 0;
             guard < 1000 && (status == TPassStatus::Running || status == TPassStatus::NeedsAnswer);
             ++guard) {
            if (status == TPassStatus::NeedsAnswer) {
                prompts.push_back(pass_->Prompt().Rule);
                texts.push_back(pass_->Prompt().Description);
                status = pass_->Answer(answers[std::min(next++, answers.size() - 1)]);
            } else {
                status = pass_->Step();
            }
        }
        return *pass_;
    }
    std::unique_ptr<TAutoCorrectPass> pass_;
    std::vector<int32_t> prompts;
    std::vector<std::u16string> texts;
};

TEST_F(AutoCorrectPassTest, AcceptingEveryChangeCorrectsTheDocumentAndUndoesAsOne) {
    TypePlain(u"teh cat\rsaw teh dog");
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    TAutoCorrectPass& pass = Run({acaAccept});
    EXPECT_EQ(pass.Status(), TPassStatus::Finished);
    EXPECT_EQ(Wide(0), u"The cat");
    EXPECT_EQ(Wide(1), u"Saw the dog");
    EXPECT_EQ(pass.AcceptedChanges(), static_cast<int32_t>(prompts.size()));
    EXPECT_EQ(pass.CompletionMessage(),
              "AutoCorrect complete.\r" + std::to_string(prompts.size()) + " change(s) made.");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], u"Replace\r\"teh\" with\r\"the\"");
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
}

TEST_F(AutoCorrectPassTest, RejectAllOnAPairLeavesItsLaterOccurrencesForThePassOnly) {
    TypePlain(u"X teh a teh b teh");
    TAutoCorrectPass& pass = Run({acaRejectAll, acaAccept});
    EXPECT_EQ(pass.Status(), TPassStatus::Finished);
    EXPECT_EQ(Wide(0), u"X teh a teh b teh");
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), acrReplaceText), 1);
    EXPECT_TRUE(rules.Decisions.empty()) << "the answers end with the pass";
}

TEST_F(AutoCorrectPassTest, AutoCorrectAllStopsAskingAndCancelKeepsWhatWasAccepted) {
    TypePlain(u"teh a. teh b. teh");
    Run({acaAutoCorrectAll});
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Wide(0), u"The a. The b. The");

    doc.DeleteParagraph(0);
    Para("");
    doc.SetCaret(0, 0);
    prompts.clear();
    TypePlain(u"teh teh teh");
    TAutoCorrectPass& cancelled = Run({acaAccept, acaCancel});
    EXPECT_EQ(cancelled.Status(), TPassStatus::Cancelled);
    EXPECT_EQ(cancelled.AcceptedChanges(), 1);
    EXPECT_EQ(Wide(0), u"the teh teh");
}

TEST_F(AutoCorrectPassTest, ThePassOffersLinesAndMissingSpaces) {
    const std::string savedProps = Options().Internal.HRProps;
    Options().Internal.HRProps = DefaultHorizontalLineSetting;
    TypePlain(u"Hello,world\r---");
    doc.SetCaret(0, 0);
    const std::string before = ModelDump(doc);
    Run({acaAccept});
    EXPECT_NE(std::find(prompts.begin(), prompts.end(), acrAddSpaces), prompts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Replace hyphens with horizontal line"),
              texts.end());
    EXPECT_EQ(Wide(0), u"Hello, world");
    ASSERT_NE(doc.GetObjectAt({1, 0, 0, 0}), nullptr);
    EXPECT_TRUE(doc.GetObjectAt({1, 0, 0, 0})->IsHorizontalLine());
    doc.Undo(true);
    EXPECT_EQ(ModelDump(doc), before);
    // Rejected, the dashes stay, and the pass goes on past them rather than asking again.
    prompts.clear();
    EXPECT_EQ(Run({acaReject}).Status(), TPassStatus::Finished);
    EXPECT_EQ(Wide(1), u"---");
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), acrHorizontalLine), 1);
    Options().Internal.HRProps = savedProps;
}

TEST_F(AutoCorrectPassTest, NothingToCorrectEndsWithNoChanges) {
    TypePlain(u"All is well.");
    TAutoCorrectPass& pass = Run({acaAccept});
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(pass.CompletionMessage(), "AutoCorrect complete.\r0 change(s) made.");
}

TEST_F(AutoCorrectPassTest, ThePassShowsItsProgressByParagraphAndEndsItHoweverItEnds) {
    TypePlain(u"teh one\rtwo\rthree");
    doc.SetCaret(0, 0);
    for (const TAutoCorrectAnswer answer : {acaAccept, acaCancel}) {
        SCOPED_TRACE(answer);
        TRecordingEditorHost host;
        pass_.reset();
        TAutoCorrectPass& pass = Run({answer});
        EXPECT_EQ(host.Progress, std::vector<std::string>{"Performing AutoCorrect ... / 3"});
        EXPECT_EQ(host.ProgressPosition, answer == acaCancel ? 0 : 3);
        EXPECT_FALSE(host.ProgressRunning());
        EXPECT_EQ(pass.Status(),
                  answer == acaCancel ? TPassStatus::Cancelled : TPassStatus::Finished);
        pass_.reset();
        doc.Undo(true);
    }
}

TEST_F(AutoCorrectTest, TypedMarkersBecomeListsAfterEnter) {
    // As the break command performs it: the position where Enter was typed, the caret in the
    // new paragraph.
    auto fresh = [this] {
        while (!doc.Paragraphs.empty())
            doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
    };
    for (std::u16string_view typed : {u"* item", u"1. one", u"> arrow"}) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        fresh();
        doc.SetCaret(0, 0);
        TypeCorrected(typed);
        TDocPosition at = doc.Caret;
        TMemory enter;
        enter.AppendByte(13);
        doc.Perform(otTypeText, {&enter});
        ASSERT_EQ(doc.Perform(otAutoCorrectAfterTyping, {&at}), TPerformResult::Done);
        const TPar* item = doc.GetParagraph(0);
        EXPECT_NE(item->Format[paList], 0);
        EXPECT_EQ(doc.GetParagraph(1)->Format[paList], item->Format[paList])
            << "the new paragraph continues the list";
        EXPECT_EQ(doc.Caret.Par, 1);
    }
    // A number that does not start a list (no list before it ends with 2) stays text.
    fresh();
    TypeCorrected(u"3. three");
    TDocPosition at = doc.Caret;
    TMemory enter;
    enter.AppendByte(13);
    doc.Perform(otTypeText, {&enter});
    doc.Perform(otAutoCorrectAfterTyping, {&at});
    EXPECT_EQ(doc.GetParagraph(0)->Format[paList], 0);
}

// Whatever a rule adds to the document (a list, a field, a table, a line object) leaves it
// again with the one undo that takes back the correction: the model is as it was.
TEST_F(AutoCorrectTest, UndoOfEveryRuleGivesBackTheExactModel) {
    struct Case {
        std::u16string_view Typed; // the last character triggers the correction
        bool Enter;                // or Enter, typed after all of it
    };
    const Case cases[] = {
        {u"i saw teh ", false}, {u"THis ", false},
        {u"one. two ", false},  {u"say \"hi\"", false},
        {u"in '99 ", false},    {u"the 1st ", false},
        {u"take 1/2 ", false},  {u"www.example.com ", false},
        {u"x (c)", false},      {u"* item", true},
        {u"- dash item", true}, {u"> arrow", true},
        {u"1. one", true},      {u"a) first", true},
        {u"|\t|\t|", true},     {u"---", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.begin(), c.Typed.end()));
        while (!doc.Paragraphs.empty())
            doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        const std::u16string_view lead = c.Enter ? c.Typed : c.Typed.substr(0, c.Typed.size() - 1);
        TypeCorrected(lead);
        TDocPosition at = doc.Caret;
        TMemory last;
        std::string before;
        if (c.Enter) {
            // As the break command performs it: the position where Enter was typed.
            last.AppendByte(13);
            doc.Perform(otTypeText, {&last});
            before = ModelDump(doc);
            doc.Perform(otAutoCorrectAfterTyping, {&at});
        } else {
            last.AppendWideString(std::u16string(1, c.Typed.back()));
            int32_t flags = 0x0800;
            doc.Perform(otTypeText, {&last, &flags});
            at = doc.Caret;
            uint8_t code = static_cast<uint8_t>(c.Typed.back());
            before = ModelDump(doc);
            doc.Perform(otAutoCorrectAfterTyping, {&code, &at});
        }
        ASSERT_NE(ModelDump(doc), before) << "the rule acted";
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
    }
}

// Types the text, then Enter as the break command does: op 26 with the position where Enter
// was typed, the caret in the new paragraph.
class AutoCorrectEnterTest : public AutoCorrectTest {
protected:
    void SetUp() override {
        AutoCorrectTest::SetUp();
        // What Enter formats is looked at; the words keep their case.
        Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES & ~acsCapitalizeSentences;
    }
    void TypeLine(std::u16string_view typed) {
        while (!doc.Paragraphs.empty())
            doc.DeleteParagraph(0);
        Para("");
        doc.SetCaret(0, 0);
        TypeCorrected(typed);
        enteredAt = doc.Caret;
        TMemory enter;
        enter.AppendByte(13);
        doc.Perform(otTypeText, {&enter});
    }
    void CorrectEnter() { doc.Perform(otAutoCorrectAfterTyping, {&enteredAt}); }
    // The paragraph's characters as kind codes.
    std::string Codes(int32_t paragraph) {
        const TPar* p = doc.GetParagraph(paragraph);
        return p ? std::string(p->Companion.View()) : std::string();
    }
    TDocPosition enteredAt{};
};

TEST_F(AutoCorrectEnterTest, TypedBordersBecomeARowOfCellsAtTheTabStops) {
    struct Case {
        std::u16string_view Typed;
        std::vector<int32_t> Edges; // empty: the line stays text
    };
    const Case cases[] = {
        {u"|\t|\t\t|", {720, 2160}}, // the second cell spans two default stops
        {u"+\t+", {720}},
        {u"|\tx|", {}},  // text inside the line
        {u"||\t|", {}},  // a cell without a tab
        {u"|\t|\t", {}}, // no border after the last cell
        {u"\t|\t|", {}}, // not starting with a border
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.begin(), c.Typed.end()));
        TypeLine(c.Typed);
        const std::string before = ModelDump(doc);
        CorrectEnter();
        const TTableRow* row = doc.GetTableRow(0);
        if (c.Edges.empty()) {
            EXPECT_EQ(row, nullptr);
            EXPECT_EQ(ModelDump(doc), before);
            continue;
        }
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->Format.CellCount, static_cast<int32_t>(c.Edges.size()));
        for (size_t k = 0; k < c.Edges.size(); ++k) {
            const TCellRecord& cell = row->Format.Cells[k];
            EXPECT_EQ(cell.RightEdge, c.Edges[k]) << k;
            EXPECT_EQ(cell.Borders[bsLeft].Style, 1);
            EXPECT_EQ(cell.Borders[bsLeft].Width, 10);
        }
        EXPECT_EQ(row->Format.CellPadding[bsLeft], 108);
        // The typed line is gone; the caret is in the first cell; one undo brings the line back.
        EXPECT_EQ(Codes(0), std::string(1, static_cast<char>(scCellEnd))) << "an empty cell";
        EXPECT_EQ(doc.Caret.Par, 0);
        EXPECT_EQ(doc.Caret.Offset, 0);
        doc.Undo(true);
        EXPECT_EQ(ModelDump(doc), before);
        EXPECT_EQ(Wide(0), c.Typed);
    }
}

TEST_F(AutoCorrectEnterTest, TypedDashesBecomeAHorizontalLine) {
    const std::string savedProps = Options().Internal.HRProps;
    struct Case {
        std::u16string_view Typed;
        bool Line;
    };
    const Case cases[] = {
        {u"---", true},   {u"-----", true}, {u"\u2014-", true}, {u"\u2013\u2013\u2013", true},
        {u"--", false},   {u"-=-", false},  {u"---abc", false}, // a typed word is kept
        {u"a---", false},
    };
    Options().Internal.HRProps = DefaultHorizontalLineSetting;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Typed.begin(), c.Typed.end()));
        TypeLine(c.Typed);
        const std::u16string typedText = Wide(0);
        const std::string before = ModelDump(doc);
        CorrectEnter();
        if (!c.Line) {
            EXPECT_EQ(ModelDump(doc), before);
            continue;
        }
        // The dashes made way for one line object; the caret stays in the new paragraph.
        ASSERT_EQ(Codes(0).size(), 2u);
        EXPECT_EQ(static_cast<uint8_t>(Codes(0)[0]), scObject);
        TDocObject* line = doc.GetObjectAt({0, 0, 0, 0});
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->IsHorizontalLine());
        EXPECT_EQ(line->GetProperty(spFillColor), 8421504);
        EXPECT_EQ(line->GetProperty(spAlignHR), 1);
        EXPECT_EQ(doc.Caret.Par, 1);
        // One undo gives the dashes back, and the line leaves the document.
        doc.Undo(true);
        EXPECT_EQ(Wide(0), typedText);
        EXPECT_EQ(ModelDump(doc), before);
        doc.Redo();
        EXPECT_EQ(static_cast<uint8_t>(Codes(0)[0]), scObject);
    }
    // The line takes the stored setting; a setting that is not shape properties gives the
    // default line and nothing of its text.
    const std::pair<std::string, int32_t> settings[] = {
        {"{\\sp{\\sn fillColor}{\\sv 255}}{\\sp{\\sn pctHR}{\\sv 500}}", 255},
        {"}{\\field{\\*\\fldinst HYPERLINK x}}", 8421504},
    };
    for (const auto& [setting, color] : settings) {
        SCOPED_TRACE(setting);
        Options().Internal.HRProps = setting;
        TypeLine(u"---");
        CorrectEnter();
        TDocObject* line = doc.GetObjectAt({0, 0, 0, 0});
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetProperty(spFillColor), color);
        doc.RebuildFieldIndex();
        EXPECT_TRUE(doc.FieldIndex.Fields.empty());
    }
    Options().Internal.HRProps = savedProps;
}

TEST(AutoCorrectHorizontalLineSetting, OnlyShapePropertyGroupsAreRead) {
    struct Case {
        std::string_view Text;
        bool Ok;
        int32_t Width; // dxWidthHR read, 0 when none
    };
    const Case cases[] = {
        {"", true, 0},
        {"{\\sp{\\sn dxWidthHR}{\\sv 720}}", true, 720},
        {" {\\sp {\\sn dxWidthHR} {\\sv 99999}} ", true, 31680}, // clamped to a page
        {"{\\sp{\\sn unknownName}{\\sv 1}}{\\sp{\\sn dxWidthHR}{\\sv 5}}", true, 5},
        {"{\\sp{\\sn dxWidthHR}{\\sv x}}", false, 0},
        {"{\\sp{\\sn dxWidthHR}{\\sv 720}", false, 0},
        {"}}{\\rtf1 text}", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text));
        TDocObjFormatParams params;
        params.SetProperty(spAlignHR, 2);
        EXPECT_EQ(ParseHorizontalLineSetting(c.Text, params), c.Ok);
        if (!c.Ok) {
            EXPECT_EQ(params.GetProperty(spAlignHR), 2) << "unchanged";
            continue;
        }
        const int32_t* width = params.FindProperty(spDxWidthHR);
        EXPECT_EQ(width ? *width : 0, c.Width);
    }
}

TEST_F(AutoCorrectTest, TheRuleSetOfATypedCharacter) {
    EXPECT_EQ(RulesForTypedCharacter(' '), acRulesAfterSeparator & ~acRulesAfterEnterOnly);
    EXPECT_EQ(RulesForTypedCharacter(13), acRulesAfterSeparator);
    EXPECT_EQ(RulesForTypedCharacter('.'), acRulesAfterOther & ~acRulesAfterEnterOnly);
    EXPECT_FALSE(RulesForTypedCharacter('.') & (1u << acrHyperlinks));
}

} // namespace
} // namespace vel::test
