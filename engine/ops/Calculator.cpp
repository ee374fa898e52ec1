/*
 * Evaluates arithmetic in document text, with brackets, percentages and currency words, and
 * formats the result. EvaluateExpression cuts a range at its sums, then at its products, and hands
 * the pieces back to itself until bare numbers remain, so the loosest operators are applied last.
 * The pieces are index ranges of one text, which lets an error point into the whole of it. Errors
 * are thrown as TCalcError and end in TryEvaluateExpression, which copies them into the TCalcState
 * where the numbers also leave their currencies and decimals. On top of this, selected paragraphs
 * are added up and the longest expression around the caret is found.
 */
#include "engine/ops/Calculator.h"

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vel {

namespace {

// Pos and Length count units of the evaluated text, not document offsets; a length of 0 marks a
// point.
struct TCalcError {
    std::string Message;
    int32_t Pos = 0, Length = 0;
};

// Longer words come before their own beginnings: were "dollar" tried first, the "s" of "dollars"
// would stay behind and spoil the number. FormatCalculationResult refers to the entries by index,
// so a reordering has to be matched there.
const std::u16string_view kCurrencies[] = {u"dollars", u"dollar", u"euros",  u"euro",   u"usd",
                                           u"eur",     u"$",      u"\u20AC", u"\u00A3", u"\u00A5"};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool IsProductOperator(char16_t c) {
    return c == u'*' || c == u'/' || c == u':' || c == u'\u00B7';
}
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

[[noreturn]] void Raise(std::string message, int32_t pos, int32_t length) {
    throw TCalcError{std::move(message), pos, length};
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A value that left the finite numbers says why, for the whole text evaluated.
long double Checked(long double value, int32_t begin, int32_t end) {
    if (std::isinf(value)) Raise("overflow", begin, end - begin);
    if (std::isnan(value)) Raise("unknown error", begin, end - begin);
    return value;
}

void Trim(std::u16string_view text, int32_t& begin, int32_t& end) {
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
}

// The sign of an exponent: third character or later, after an "E" that follows a digit, and
// followed by a digit.
bool IsExponentSign(std::u16string_view t, int32_t begin, int32_t end, int32_t i) {
    // In "1E-5" the "-" at index 2 follows "E" and the digit 1 and precedes 5, so it belongs to
    // the number and does not split it.
    return i - begin >= 2 && (t[i - 1] == u'E' || t[i - 1] == u'e') && IsDigit(t[i - 2]) &&
           i + 1 < end && IsDigit(t[i + 1]);
}

// Operators at bracket depth 0: their positions, and for products a zero-length implicit
// multiplication before the character at that position.
struct TOperator {
    // Pos + Length is where the right operand begins: after a written operator, or on the
    // character itself for an implicit one.
    int32_t Pos;
    char16_t Kind;
    int32_t Length;
};

std::vector<TOperator> SumOperators(std::u16string_view t, int32_t begin, int32_t end) {
    std::vector<TOperator> ops;
    int32_t depth = 0;
    for (int32_t i = begin; i < end; ++i) {
        const char16_t c = t[i];
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        // A sign inside brackets is left for the recursive call on their content. At depth 0 each
        // sign but an exponent's splits, so a negative factor needs brackets: "2*(-3)" gives -6,
        // while "2*-3" leaves "2*" without its operand and raises "expression expected".
        if (depth != 0 || (c != u'+' && c != u'-')) continue;
        if (i == begin || !IsExponentSign(t, begin, end, i)) ops.push_back({i, c, 1});
    }
    return ops;
}

// previous is the last non-space character before i, so i is past the start and t[i - 1] exists.
// "5 eur" is a product of 5 and a bare currency, "2(3)" one of two numbers. "5 6" is not split and
// later fails as an invalid number.
bool ImplicitProduct(std::u16string_view t, int32_t end, int32_t i, int32_t previous) {
    const char16_t c = t[i], p = t[previous];
    const bool spaceBefore = t[i - 1] == u' ';
    if (p == u')') return IsLetter(c) || IsDigit(c) || c == u'(';
    if (IsDigit(p)) {
        if (c == u'(') return true;
        if (!IsLetter(c)) return false;
        // "2E3" stays one number, while in "2eur" the "e" is followed by "u" and starts a new
        // factor.
        const bool exponent = (c == u'E' || c == u'e') && i + 1 < end &&
                              (t[i + 1] == u'+' || t[i + 1] == u'-' || IsDigit(t[i + 1]));
        return !exponent || spaceBefore;
    }
    if (IsLetter(p)) return c == u'(' || (spaceBefore && (IsLetter(c) || IsDigit(c)));
    return false;
}

std::vector<TOperator> ProductOperators(std::u16string_view t, int32_t begin, int32_t end) {
    std::vector<TOperator> ops;
    int32_t depth = 0, previous = -1;
    for (int32_t i = begin; i < end; ++i) {
        const char16_t c = t[i];
        if (c == u' ') continue;
        if (depth == 0 && IsProductOperator(c))
            ops.push_back({i, c, 1});
        else if (depth == 0 && previous >= 0 && !IsProductOperator(t[previous]) &&
                 ImplicitProduct(t, end, i, previous))
            ops.push_back({i, u'*', 0});
        // Depth changes after the test, so an opening bracket is still seen at the outer depth and
        // can start an implicit factor.
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        previous = i;
    }
    return ops;
}

long double EvaluateSum(std::u16string_view t, int32_t begin, int32_t end, int32_t depth,
                        const std::vector<TOperator>& ops, TCalcState& state) {
    const bool leading = ops.front().Pos == begin;
    size_t next = leading ? 1 : 0;
    const int32_t firstEnd = next < ops.size() ? ops[next].Pos : end;
    bool empty = false, percent = false;
    long double value =
        EvaluateExpression(t, leading ? begin + 1 : begin, firstEnd, depth, empty, percent, state);
    if (leading && ops.front().Kind == u'-') value = -value;
    for (; next < ops.size(); ++next) {
        const int32_t from = ops[next].Pos + 1;
        const int32_t to = next + 1 < ops.size() ? ops[next + 1].Pos : end;
        long double operand = EvaluateExpression(t, from, to, depth, empty, percent, state);
        // A percentage is taken of the running total: "100 + 10% - 10%" goes to 110 and then to
        // 99.
        if (percent) operand = value * operand * 0.01L;
        value = Checked(ops[next].Kind == u'-' ? value - operand : value + operand, begin, end);
    }
    return value;
}

// The end of an operand without its trailing spaces: where "division by zero" points.
int32_t TrimmedEnd(std::u16string_view t, int32_t from, int32_t to) {
    Trim(t, from, to);
    return to;
}

long double EvaluateProduct(std::u16string_view t, int32_t begin, int32_t end, int32_t depth,
                            const std::vector<TOperator>& ops, TCalcState& state) {
    const bool leading = ops.front().Pos == begin && ops.front().Length == 1;
    size_t next = leading ? 1 : 0;
    const int32_t firstEnd = next < ops.size() ? ops[next].Pos : end;
    const int32_t firstBegin = leading ? begin + 1 : begin;
    bool empty = false, percent = false;
    long double value = EvaluateExpression(t, firstBegin, firstEnd, depth, empty, percent, state);
    // A bare currency counts as 1 here, so "5 eur" is 5 * 1 and "euro 5" is 1 * 5.
    if (empty) value = 1;
    // A leading division gives the reciprocal: "/4" is 0.25.
    if (leading && (ops.front().Kind == u'/' || ops.front().Kind == u':')) {
        if (value == 0) Raise("division by zero", TrimmedEnd(t, firstBegin, firstEnd), 0);
        value = 1 / value;
    }
    // Written and implicit operators have equal rank and run from left to right: "6/2(3)" is 3 * 3
    // = 9.
    for (; next < ops.size(); ++next) {
        const int32_t from = ops[next].Pos + ops[next].Length;
        const int32_t to = next + 1 < ops.size() ? ops[next + 1].Pos : end;
        long double operand = EvaluateExpression(t, from, to, depth, empty, percent, state);
        if (empty) operand = 1;
        if (percent) operand = value * operand * 0.01L;
        const char16_t kind = ops[next].Kind;
        if (kind == u'/' || kind == u':') {
            if (operand == 0) Raise("division by zero", TrimmedEnd(t, from, to), 0);
            value /= operand;
        } else {
            value *= operand;
        }
        value = Checked(value, begin, end);
    }
    return value;
}

// Spaces, a sign, digits with at most one "." followed by digits, an exponent: nothing else.
// Read without the process locale.
bool ParseNumber(const std::string& text, long double& value) {
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t numberStart = i;
    size_t count = digits();
    if (i < n && text[i] == '.') {
        ++i;
        const size_t decimals = digits();
        if (decimals == 0) return false;
        count += decimals;
    }
    if (count == 0) return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    // std::from_chars takes no leading "+", so it starts behind the sign, which is applied at the
    // end.
    const char* first = text.data() + numberStart;
    const auto [end, error] = std::from_chars(first, text.data() + n, value);
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves value unchanged when the number is out of range; infinity in its place
        // makes Checked raise "overflow".
        value = HUGE_VALL;
    } else if (error != std::errc() || end != text.data() + n) {
        return false;
    }
    if (text[0] == '-') value = -value;
    return true;
}

long double EvaluateNumber(std::u16string_view t, int32_t begin, int32_t end, bool& empty,
                           TCalcState& state) {
    std::u16string part(t.substr(begin, end - begin));
    // Lower maps unit for unit, so an index found in lower is valid in part, and erasing from both
    // keeps them in step.
    std::u16string lower;
    for (char16_t c : part)
        lower += Lower(c);
    for (size_t k = 0; k < std::size(kCurrencies); ++k)
        for (size_t at = lower.find(kCurrencies[k]); at != std::u16string::npos;
             at = lower.find(kCurrencies[k], at)) {
            lower.erase(at, kCurrencies[k].size());
            part.erase(at, kCurrencies[k].size());
            state.Currencies.push_back(static_cast<int32_t>(k));
        }
    int32_t from = 0, to = static_cast<int32_t>(part.size());
    Trim(part, from, to);
    if (from == to) {
        empty = true;
        return 0;
    }
    std::string number;
    for (int32_t i = from; i < to; ++i) {
        const char16_t c = part[i];
        // A comma is a decimal sign: "1,50" reads as 1.5. A character outside ASCII becomes
        // '\x01', which ParseNumber rejects.
        number += c == u',' ? '.' : (c < 128 ? static_cast<char>(c) : '\x01');
    }
    long double value = 0;
    if (!ParseNumber(number, value)) {
        std::string shown = Narrow(t.substr(begin, end - begin));
        if (shown.size() > 64) shown = shown.substr(0, 64) + "...";
        Raise("invalid number \"" + shown + "\"", begin, end - begin);
    }
    if (number.size() > 3 && number[number.size() - 3] == '.') state.TwoDecimals = true;
    return Checked(value, begin, end);
}

std::string FormatNumber(long double value, bool twoDecimals) {
    char buffer[128];
    // 1234.5 is written as "1234.500000" and cut back to "1234.50" with two decimals or "1234.5"
    // without; 7 loses its dot as well. From 1e10 on the form is like "1.234568E+10".
    if (std::fabs(value) < 1e10L) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        std::string text(buffer, result.ptr);
        const size_t keep = twoDecimals ? 2 : 0;
        const size_t dot = text.find('.');
        while (text.size() > dot + 1 + keep && text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        if (text == "-0") text = "0";
        return text;
    }
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    std::string text(buffer, result.ptr);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c == 'e' ? 'E' : c; });
    return text;
}

bool Met(const TCalcState& state, std::initializer_list<int32_t> indexes) {
    for (int32_t index : indexes)
        if (std::find(state.Currencies.begin(), state.Currencies.end(), index) !=
            state.Currencies.end())
            return true;
    return false;
}

// A paragraph part as evaluated text, with the document offset of each of its code units.
struct TPartText {
    std::u16string Text;
    std::vector<int32_t> Offsets; // one more than the text: the part's end
};

TPartText PartText(const TDoc& doc, int32_t par, int32_t from, int32_t to) {
    TPartText part;
    // Characters are read one at a time to learn which offset each unit comes from; when one
    // yields several units, they share its offset.
    for (int32_t offset = from; offset < to; ++offset) {
        TSpan span;
        span.Position.Par = par;
        span.Position.Offset = offset;
        span.Length = 1;
        for (char16_t c : doc.GetSpanTextW(span, tmOneLine | tmUnicodeNbsp)) {
            part.Text += c == u'\u00A0' ? u' ' : c;
            part.Offsets.push_back(offset);
        }
    }
    part.Offsets.push_back(to);
    return part;
}

// The paragraph's characters without its mark.
int32_t TextLength(const TDoc& doc, int32_t par) {
    const TPar* p = doc.GetParagraph(par);
    if (!p) return 0;
    const int32_t count = p->CharCount();
    const auto view = p->Companion.View();
    return count > 0 && static_cast<uint8_t>(view[count - 1]) == scParagraphMark ? count - 1
                                                                                 : count;
}

void SelectError(TDoc& doc, int32_t par, const TPartText& part, const TCalcState& state) {
    const auto at = [&](int32_t pos) {
        // Positions past the text fall on the part's end. Offsets must not be empty, or its size
        // less one would wrap around.
        return part.Offsets[std::clamp<size_t>(pos, 0, part.Offsets.size() - 1)];
    };
    doc.SetSelection(par, at(state.ErrorPos), par, at(state.ErrorPos + state.ErrorLength), 0);
}

} // namespace

long double EvaluateExpression(std::u16string_view text, int32_t begin, int32_t end, int32_t depth,
                               bool& empty, bool& percent, TCalcState& state) {
    empty = percent = false;
    if (depth > kMaxCalcDepth) Raise("expression too complex", begin, end - begin);
    Trim(text, begin, end);
    if (begin == end) Raise("expression expected", end, 0);
    // Sums are split before products, which is what makes products bind tighter: "2+3*4" is 2 plus
    // the piece "3*4", 14.
    if (const auto sums = SumOperators(text, begin, end); !sums.empty())
        return EvaluateSum(text, begin, end, depth, sums, state);
    if (const auto products = ProductOperators(text, begin, end); !products.empty())
        return EvaluateProduct(text, begin, end, depth, products, state);
    if (text[end - 1] == u'%') {
        bool inner = false;
        const long double value =
            EvaluateExpression(text, begin, end - 1, depth + 1, empty, inner, state);
        // The number comes back unscaled, 5 for "5%"; EvaluateSum and EvaluateProduct apply it to
        // their running value.
        percent = true;
        return value;
    }
    // "(1)(2)" has been split as a product above and does not get here as one piece. Both flags
    // pass through the brackets, so "10 + (5%)" is 10.5 like "10 + 5%".
    if (text[begin] == u'(') {
        if (text[end - 1] != u')') Raise("closing bracket \")\" expected", end, 0);
        return EvaluateExpression(text, begin + 1, end - 1, depth + 1, empty, percent, state);
    }
    return EvaluateNumber(text, begin, end, empty, state);
}

bool TryEvaluateExpression(std::u16string_view text, long double& value, TCalcState& state) {
    const auto length = static_cast<int32_t>(text.size());
    try {
        // Raised inside the try, so the length limit reaches the state like the other errors. On
        // failure value keeps its old content.
        if (length > kMaxCalcLength) Raise("expression too long", 0, length);
        bool empty = false, percent = false;
        value = EvaluateExpression(text, 0, length, 0, empty, percent, state);
        return true;
    } catch (const TCalcError& error) {
        state.Error = error.Message;
        state.ErrorPos = error.Pos;
        state.ErrorLength = error.Length;
        return false;
    }
}

std::string FormatCalculationResult(long double value, const TCalcState& state) {
    const std::string number = FormatNumber(value, state.TwoDecimals);
    // No conversion takes place and the first match decides: "5$ + 3 eur" gives "$8". The numbers
    // index kCurrencies.
    if (Met(state, {0, 1, 6})) return "$" + number;
    if (Met(state, {4})) return "USD" + number;
    if (Met(state, {5})) return number + " EUR";
    if (Met(state, {2, 3, 7})) return number + " \u20AC";
    if (Met(state, {8})) return "\u00A3" + number;
    if (Met(state, {9})) return number + "\u00A5";
    return number;
}

TCalculationResult CalculateExpression(TDoc& doc) {
    TCalculationResult result;
    if (!doc.HasSelection() || !doc.Selection) return result;
    TCalcState total;
    long double sum = 0;
    bool failed = false;
    // The selection changes when an error span is selected: work on a copy of its ranges.
    std::vector<TDocRange> ranges;
    for (int32_t r = 0; r < doc.Selection->GetCount(); ++r)
        ranges.push_back(doc.Selection->GetItem(r));
    for (const TDocRange& range : ranges)
        for (int32_t par = range.Start.Par; par <= range.End.Par; ++par) {
            const int32_t length = TextLength(doc, par);
            const int32_t from = par == range.Start.Par ? std::min(range.Start.Offset, length) : 0;
            const int32_t to = par == range.End.Par ? std::min(range.End.Offset, length) : length;
            // Empty parts are skipped instead of failing with "expression expected"; a part of
            // spaces does fail.
            if (from >= to) continue;
            // A fresh state for each part, merged into total after success, so a failed part
            // leaves no currency behind.
            TCalcState state;
            long double value = 0;
            // Tested in document positions before the text is read; the part then has no offsets
            // and no error span is selected.
            if (to - from > kMaxCalcLength) {
                state.Error = "expression too long";
                state.ErrorLength = 0;
            }
            const TPartText part = state.Error.empty() ? PartText(doc, par, from, to) : TPartText{};
            if (state.Error.empty() && TryEvaluateExpression(part.Text, value, state)) {
                sum += value;
                total.TwoDecimals = total.TwoDecimals || state.TwoDecimals;
                total.Currencies.insert(total.Currencies.end(), state.Currencies.begin(),
                                        state.Currencies.end());
                continue;
            }
            // The first error is the one reported and selected; later ranges are still gone
            // through, but the result stays that error.
            if (!failed) {
                result.Message = "Calculation error: " + state.Error + ".";
                if (!part.Offsets.empty()) SelectError(doc, par, part, state);
            }
            failed = true;
            break; // the rest of this range is skipped
        }
    if (failed) return result;
    if (!std::isfinite(sum)) {
        result.Message = std::string("Calculation error: ") +
                         (std::isnan(sum) ? "unknown error" : "overflow") + ".";
        return result;
    }
    result.Ok = true;
    result.Text = FormatCalculationResult(sum, total);
    return result;
}

bool DetectExpression(TDoc& doc) {
    const int32_t par = doc.Caret.Par, caret = doc.Caret.Offset;
    const int32_t length = TextLength(doc, par);
    if (caret < 0 || caret > length) return false;
    // Up to 32 positions on either side, and what one side lacks goes to the other: with the caret
    // at 10 of 200, before is 10 and after grows from 32 to 54.
    int32_t before = std::min(caret, 32), after = std::min(length - caret, 32);
    before = std::min(caret, 64 - after);
    after = std::min(length - caret, 64 - before);
    const int32_t windowStart = caret - before;
    const TPartText window = PartText(doc, par, windowStart, caret + after);
    // The caret's index in the window's text.
    const auto caretAt =
        static_cast<int32_t>(std::lower_bound(window.Offsets.begin(), window.Offsets.end(), caret) -
                             window.Offsets.begin());
    const auto size = static_cast<int32_t>(window.Text.size());
    int32_t bestFrom = -1, bestTo = -1;
    // Each candidate contains or touches the caret. With one unit per position the window of 64
    // keeps this to about a thousand evaluations at most.
    for (int32_t from = 0; from <= caretAt; ++from)
        for (int32_t to = std::max(caretAt, from + 1); to <= size; ++to) {
            TCalcState state;
            long double value = 0;
            if (!TryEvaluateExpression(std::u16string_view(window.Text).substr(from, to - from),
                                       value, state))
                continue;
            // ": 5" evaluates as 1 / 5, so in "Total: 5" the colon would be selected along with
            // the number; a leading "/" or ":" is therefore cut off.
            int32_t b = from, e = to;
            while (b < e &&
                   (window.Text[b] == u' ' || window.Text[b] == u'/' || window.Text[b] == u':'))
                ++b;
            while (e > b && window.Text[e - 1] == u' ')
                --e;
            // At equal length the span found first, with the earlier start, stays; an empty span
            // cannot beat the initial difference of 0.
            if (e - b > bestTo - bestFrom) {
                bestFrom = b;
                bestTo = e;
            }
        }
    if (bestFrom < 0 || bestTo <= bestFrom) return false;
    doc.SetSelection(par, window.Offsets[bestFrom], par, window.Offsets[bestTo], 0);
    return true;
}

} // namespace vel
