// The style dialog's rules without the dialog: the name of a new style, and the checks of
// OK in their order with the messages they give.

#include "tests/engine/FormattingFixture.h"

#include "engine/ops/StyleEditRules.h"

namespace vel::test {
namespace {

// Runs the two rule functions against small hand-built style sheets and compares the name,
// verdict, message and key takeover they give. Both tests walk a table of cases and put the case
// name into the failure trace. The check of the dialog's values learns about keys through a lookup
// of three callbacks, which the test fills with its own answers. Messages go to the fixture's box,
// which records the texts asked and hands out queued answers, so it is emptied and loaded again
// before each check.
class StyleEditRulesTest : public FormattingTest {};

TEST_F(StyleEditRulesTest, ANewStyleTakesTheFirstNumberNoStyleIsNamedWith) {
    struct {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Styles; // stored, displayed
        const char* Expected;
    } cases[] = {
        {"none taken", {}, "Style 1"},
        {"stored name taken", {{"Style 1", "Quote"}}, "Style 2"},
        {"displayed name taken", {{"quote", "Style 1"}}, "Style 2"},
        {"any case", {{"STYLE 1", "x"}, {"y", "style 2"}}, "Style 3"},
        {"a gap is used", {{"Style 2", "Style 2"}}, "Style 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStyleList sheet(&doc);
        for (const auto& [stored, displayed] : c.Styles) {
            auto style = std::make_unique<TStyle>(&sheet);
            style->Name = stored;
            style->DisplayName = displayed;
            sheet.Add(std::move(style));
        }
        // A number is free only if neither name of any style uses it, whatever the case. In the
        // "any case" row the stored "STYLE 1" blocks 1 and the displayed "style 2" blocks 2, which
        // leaves 3.
        EXPECT_EQ(NewStyleName(sheet), c.Expected);
    }
}

TEST_F(StyleEditRulesTest, TheChecksRunInOrderAndStopAtTheFirstRefusal) {
    // The messages below show keys in decimal: 0x4204 is K16900, 0x7302 is K29442 and 0x4104 is
    // K16644.
    const int32_t ctrlB = 0x4204, ctrlAltQ = 0x5106, reserved = 0x7302, style = 0x4104;
    TStyleList sheet(&doc);
    // Returns the place the sheet gave the style, read from the stored object because s is empty
    // after the move.
    auto add = [&](const char* stored, const char* displayed, int32_t key) {
        auto s = std::make_unique<TStyle>(&sheet);
        s->Name = stored;
        s->DisplayName = displayed;
        s->HotKey = key;
        return sheet.Add(std::move(s))->ParFormat[paStyle];
    };
    add("Normal", "Normal", 0);
    add("Quote", "Citation", style);
    const int32_t edited = add("Mine", "Mine", 0);
    TStyleHotKeyLookup lookup;
    lookup.IsReserved = [=](int32_t key) { return key == reserved; };
    lookup.KeyText = [](int32_t key) { return "K" + std::to_string(key); };
    // Only ctrlB has a holder. The default holder returned for other keys means a free key, so
    // ctrlAltQ passes without a question.
    lookup.Holder = [=](int32_t key) {
        return key == ctrlB ? THotKeyHolder{hhCommand, 100, -1, "Bold"} : THotKeyHolder{};
    };
    const std::string longName(256, 'a');
    struct {
        const char* Name;
        std::string StyleName;
        // The refused names come with the reserved key, so checking the key ahead of the name
        // would fail those rows with scHotKey and another text.
        int32_t Key;
        std::vector<uint16_t> Answers;
        TStyleCheckField Failed;
        std::string Message; // "" no box
        bool TakesKey;
    } cases[] = {
        {"blank", "", reserved, {}, scName, "Style name cannot be blank.", false},
        {"256 characters",
         longName,
         reserved,
         {},
         scName,
         "Style name cannot be longer than 255 characters.",
         false},
        {"255 characters", std::string(255, 'a'), 0, {}, scPassed, "", false},
        {"displayed duplicate",
         "CITATION",
         reserved,
         {},
         scName,
         "Style \"CITATION\" is already present in the style list being edited.",
         false},
        {"stored duplicate",
         "quote",
         reserved,
         {},
         scName,
         "Style \"quote(Citation)\" is already present in the style list being edited.",
         false},
        {"own name", "MINE", 0, {}, scPassed, "", false},
        {"reserved key",
         "Mine",
         reserved,
         {},
         scHotKey,
         "The \"K29442\" hot key is reserved. Please choose another hot key.",
         false},
        {"another style's key",
         "Mine",
         style,
         {},
         scHotKey,
         "The \"K16644\" hot key is already assigned to style \"Citation\" in the style list "
         "being edited.",
         false},
        {"a command's key, Yes",
         "Mine",
         ctrlB,
         {mrYes},
         scPassed,
         "The \"K16900\" hot key is already assigned to the \"Bold\" command.\rWould you like "
         "to reassign this hot key to style \"Mine\"?",
         true},
        {"a command's key, No",
         "Mine",
         ctrlB,
         {mrNo},
         scHotKey,
         "The \"K16900\" hot key is already assigned to the \"Bold\" command.\rWould you like "
         "to reassign this hot key to style \"Mine\"?",
         false},
        {"a free key", "Mine", ctrlAltQ, {}, scPassed, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        box.Asked.clear();
        box.Answers.assign(c.Answers.begin(), c.Answers.end());
        // The style at edited is left out of the duplicate search: "MINE" passes as its own name,
        // while "CITATION" and "quote" meet the two names of the style before it.
        const TStyleCheckResult result =
            CheckStyleToConfirm(sheet, edited, c.StyleName, c.Key, lookup);
        EXPECT_EQ(result.Failed, c.Failed);
        if (c.Message.empty()) {
            EXPECT_TRUE(box.Asked.empty());
        } else {
            // Stops the test unless exactly one box came up, as the next line reads the first
            // text.
            ASSERT_EQ(box.Asked.size(), 1u);
            EXPECT_EQ(box.Asked[0].Text, c.Message);
        }
        EXPECT_EQ(result.TakesKey, c.TakesKey);
        // The takeover is read only when the key is taken from a command; 100 is the Id that
        // Holder gives for ctrlB.
        if (c.TakesKey) {
            EXPECT_EQ(result.Takeover.Key, c.Key);
            EXPECT_EQ(result.Takeover.Holder.Id, 100);
        }
    }
}

} // namespace
} // namespace vel::test
