#pragma once
// The calculator: arithmetic written in the document (the selection, or an expression found
// around the caret) is evaluated and the result handed back as text for the clipboard. The
// evaluator is our own recursive parser over one paragraph part: signs, the four operations,
// implicit multiplication, brackets, percentages, decimal numbers with either separator,
// exponents and a few currency words and symbols. It reads numbers without the process
// locale, bounds its nesting and the length of a part, and never formats an infinite value.

#include "engine/model/Formats.h"

#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

inline constexpr int32_t kMaxCalcDepth = 64;
inline constexpr int32_t kMaxCalcLength = 4096;

// What one evaluation met; the error's position and length index the evaluated text.
struct TCalcState {
    std::string Error; // empty while no error happened
    int32_t ErrorPos = 0, ErrorLength = 0;
    std::vector<int32_t> Currencies; // indexes met, in the order of the currency table
    bool TwoDecimals = false;        // a number was written with two decimals
};

// Evaluates text[begin, end) at a bracket depth. Throws TCalcError.
long double EvaluateExpression(std::u16string_view text, int32_t begin, int32_t end, int32_t depth,
                               bool& empty, bool& percent, TCalcState& state);
// The whole text: false with the state's error when it does not evaluate.
bool TryEvaluateExpression(std::u16string_view text, long double& value, TCalcState& state);
// The result as the clipboard gets it: fixed-point below 10^10 (trailing zeros dropped, two
// decimals kept when the input had them), else exponent form; with the currency met.
std::string FormatCalculationResult(long double value, const TCalcState& state);

struct TCalculationResult {
    bool Ok = false;
    std::string Text;    // the formatted sum
    std::string Message; // "Calculation error: ..." of the first failed part
};

// Evaluates every paragraph part of the selection and adds the results. A part that fails
// gets its error span selected (the rest of its range is skipped) and no result is given.
TCalculationResult CalculateExpression(TDoc& doc);
// Finds the longest expression around the caret (32 characters each side) and selects it;
// false when none evaluates.
bool DetectExpression(TDoc& doc);

} // namespace vel
