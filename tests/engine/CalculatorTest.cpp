// The calculator: the evaluator's rules and bounds as a table, and the selection and caret
// paths over a real document.

#include "engine/ops/Calculator.h"

#include "tests/engine/EditFixture.h"

#include <clocale>
#include <string>

namespace vel::test {
namespace {

// Result holds whichever text Calculate returns. An error position of -1 means the case expects no
// error span to be checked.
struct TCase {
    const char16_t* Text;
    const char* Result; // or the error message
    int32_t ErrorPos = -1, ErrorLength = -1;
};

// The same state goes through parsing and formatting, since the result's currency and decimals
// follow from how the input was written: 12.50 + 1 gives 13.50.
std::string Calculate(std::u16string_view text, TCalcState& state) {
    long double value = 0;
    if (!TryEvaluateExpression(text, value, state)) return state.Error;
    return FormatCalculationResult(value, state);
}

// A percentage is taken of the left operand (200 + 20), a leading slash divides 1, and a comma
// works as a decimal sign but is refused together with a point. An error at the end of the text
// has length 0, as in 10/0 at position 4.
TEST(Calculator, EvaluatesAndFormats) {
    const TCase cases[] = {
        {u"2+3*4", "14"},
        {u"(2+3)*4", "20"},
        {u"2(3+4)", "14"},
        {u"(2)(3)", "6"},
        {u"1+2*3", "7"},
        {u"-2 * 3", "-6"},
        {u"200 + 10%", "220"},
        {u"1,5 + 1.5", "3"},
        {u"1E+3 + 1", "1001"},
        {u"$10 + 5 dollars", "$15"},
        {u"12.50 + 1", "13.50"},
        {u"1/3", "0.333333"},
        {u"6 \u00B7 7", "42"},
        {u"/4", "0.25"},
        {u"10 EUR + 2", "12 EUR"},
        {u"3 \u20AC", "3 \u20AC"},
        {u"99999 * 99999 * 9", "8.999820E+10"},
        {u"2 3", "invalid number \"2 3\"", 0, 3},
        {u"1,000.50", "invalid number \"1,000.50\"", 0, 8},
        {u"10/0", "division by zero", 4, 0},
        {u"2+", "expression expected", 2, 0},
        {u"(2+3", "closing bracket \")\" expected", 4, 0},
        {u"12 apples", "invalid number \"apples\"", 3, 6},
    };
    for (const TCase& c : cases) {
        // A fresh state for each case keeps an error or a currency from reaching the next one.
        TCalcState state;
        EXPECT_EQ(Calculate(c.Text, state), c.Result) << std::string(c.Result);
        if (c.ErrorPos >= 0) {
            EXPECT_EQ(state.ErrorPos, c.ErrorPos) << c.Result;
            EXPECT_EQ(state.ErrorLength, c.ErrorLength) << c.Result;
        }
    }
}

TEST(Calculator, IsBoundedAndNeverFormatsInfinity) {
    std::u16string deep(100, u'(');
    deep += u"1";
    deep += std::u16string(100, u')');
    // One character over the limit, the shortest text that must be refused for its length.
    std::u16string longText(kMaxCalcLength + 1, u'1');
    // Where long double reaches about 1E4932, one factor still fits and the first product, 1E8000,
    // does not; the later factors check that the overflow stays an error.
    std::u16string huge = u"1E4000";
    for (int i = 0; i < 3; ++i)
        huge += u" * 1E4000";
    const std::pair<std::u16string, const char*> cases[] = {
        {deep, "expression too complex"},
        {longText, "expression too long"},
        {u"1E4000 * 1E4000", "overflow"},
        {u"1E99999", "overflow"},
        {huge, "overflow"},
    };
    for (const auto& [text, message] : cases) {
        TCalcState state;
        EXPECT_EQ(Calculate(text, state), message);
    }
}

TEST(Calculator, ReadsNumbersWhateverTheProcessLocale) {
    // Copied into a string because the next setlocale call may overwrite the buffer this one
    // returns.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, so number reading that followed the locale would stop at the
    // point in 1.25. Where that locale is not installed, the test runs in the C locale.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C");
    TCalcState state;
    EXPECT_EQ(Calculate(u"1.25 + 1,25", state), "2.50");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

class CalculatorDocTest : public EditTest {};

// Each selected paragraph is evaluated by itself and the results are added: 7 + 10 = 17.
TEST_F(CalculatorDocTest, SelectionSumsItsPartsAndAnErrorSelectsItsSpan) {
    Para("1+2*3");
    Para("10");
    doc.SetSelection(0, 0, 1, 2, 0);
    TCalculationResult result = CalculateExpression(doc);
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(result.Text, "17");

    Para("5 + 2 x");
    doc.SetSelection(2, 0, 2, 7, 0);
    result = CalculateExpression(doc);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Message, "Calculation error: invalid number \"x\".");
    ASSERT_TRUE(doc.HasSelection());
    // The error's place in the expression is turned back into document offsets, so the selection
    // of the whole text shrinks to the x at 6 to 7.
    EXPECT_EQ(doc.Selection->GetItem(0).Start.Offset, 6);
    EXPECT_EQ(doc.Selection->GetItem(0).End.Offset, 7);
}

// The range grows from the caret over both numbers and the operator, from 13 to 20, leaving out
// the spaces and words around them.
TEST_F(CalculatorDocTest, DetectionFindsTheSumAroundTheCaret) {
    Para("the total is 12 + 30 items");
    doc.SetCaret(0, 19); // inside "30"
    ASSERT_TRUE(DetectExpression(doc));
    const TDocRange range = doc.Selection->GetItem(0);
    EXPECT_EQ(range.Start.Offset, 13);
    EXPECT_EQ(range.End.Offset, 20);

    Para("no numbers here");
    doc.SetCaret(1, 3);
    // The search stays in the caret's paragraph: the sum in the one above is not picked up.
    EXPECT_FALSE(DetectExpression(doc));
}

} // namespace
} // namespace vel::test
