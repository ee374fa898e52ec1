/*
 * Turns numbers into text and typed text into numbers: fixed-point decimals, note symbols,
 * repeated letters, Roman numerals and plain integers. The functions share no state. Those that
 * parse into text return an empty string for input they reject, while TextToInt32 returns false
 * and leaves its output alone.
 */
#include "ui/ValidationText.h"

#include "core/NumberFormat.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <charconv>

namespace vel {

std::string FormatFixedPoint(int32_t value, int32_t digits, std::string_view separator) {
    // Negated in 64 bits, because the lowest int32_t has no positive counterpart.
    std::string text = std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
    if (digits > 0) {
        const auto n = static_cast<size_t>(digits);
        // Leaves at least one digit before the separator: 5 with 2 digits becomes "005" and then
        // "0.05".
        if (text.size() <= n) text.insert(0, n + 1 - text.size(), '0');
        text.insert(text.size() - n, separator);
        // The separator stops the stripping: 1000 with 2 digits goes from "10.00" to "10." to
        // "10".
        while (text.back() == '0')
            text.pop_back();
        if (std::string_view(text).ends_with(separator))
            text.resize(text.size() - separator.size());
    }
    if (value < 0) text.insert(0, "-");
    return text;
}

std::string DecimalTextToFixedPoint(std::string_view text, int32_t digits) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    std::string out(text);
    if (digits <= 0) return out;
    const auto n = static_cast<size_t>(digits);
    std::string separator = LocaleDecimalSeparator(LOCALE_USER_DEFAULT);
    // The locale's separator is tried first, then the comma, then the point.
    size_t at = separator.empty() ? std::string::npos : out.find(separator);
    for (const char* fallback : {",", "."}) {
        if (at != std::string::npos) break;
        separator = fallback;
        at = out.find(separator);
    }
    if (at == std::string::npos) return out.append(n, '0');
    if (at == 0 || (at == 1 && out[0] == '-')) out.insert(at++, "0");
    const size_t decimals = at + separator.size();
    // Extra decimals are cut, not rounded: "1.239" with 2 digits gives "123", and ".5" gives
    // "050".
    if (out.size() > decimals + n) out.resize(decimals + n);
    out.append(decimals + n - out.size(), '0');
    out.erase(at, separator.size());
    return out;
}

std::string NoteSymbolsValueText(std::string_view text) {
    static constexpr std::string_view symbols[] = {"*", "\u2020", "\u2021", "\u00A7"};
    for (size_t k = 0; k < std::size(symbols); ++k) {
        const std::string_view symbol = symbols[k];
        if (text.empty() || text.size() % symbol.size() != 0) continue;
        size_t count = 0;
        while (count * symbol.size() < text.size() &&
               text.substr(count * symbol.size(), symbol.size()) == symbol)
            ++count;
        if (count * symbol.size() != text.size()) continue;
        return std::to_string(static_cast<int64_t>(k) + 1 + (static_cast<int64_t>(count) - 1) * 4);
    }
    return {};
}

std::string LettersValueText(std::string_view text) {
    if (text.empty()) return {};
    const char first = text[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!letter || std::any_of(text.begin(), text.end(), [&](char c) { return c != first; }))
        return {};
    const int upper = first >= 'a' ? first - 32 : first;
    // "C" gives 3 and "CC" gives 3 + 26 = 29; mixed case was rejected above.
    return std::to_string(int64_t{upper - 64} + 26 * (static_cast<int64_t>(text.size()) - 1));
}

std::string RomanValueText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const int32_t value = RomanToNumber(upper, 0);
    return value > 0 ? std::to_string(value) : std::string();
}

bool TextToInt32(std::string_view text, int32_t& value) {
    // from_chars takes no plus sign, so one is removed here; "+-5" must then be refused by hand.
    const bool plus = !text.empty() && text[0] == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text[0] == '-')) return false;
    int32_t parsed = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Fails on overflow and on characters left over, such as a trailing space.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

} // namespace vel
