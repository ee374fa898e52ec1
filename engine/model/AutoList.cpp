#include "engine/model/AutoList.h"

namespace vel {

namespace {

std::string Roman(int32_t n, bool upper) {
    static const struct {
        int value;
        const char* text;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                 {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                 {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto& t : table)
        while (n >= t.value) {
            out += t.text;
            n -= t.value;
        }
    if (upper)
        for (char& c : out)
            c = static_cast<char>(c - 32);
    return out;
}

// 1 = a, 26 = z, 27 = aa, 53 = aaa: the letter repeated.
std::string Letters(int32_t n, bool upper) {
    char letter = static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
    return std::string(static_cast<size_t>((n - 1) / 26 + 1), letter);
}

} // namespace

std::string FormatNoteNumber(int32_t number, int32_t format) {
    if (number <= 0) return std::to_string(number);
    switch (format) {
    case 0:
        return std::to_string(number);
    case 1:
        return Roman(number, true);
    case 2:
        return Roman(number, false);
    case 3:
        return Letters(number, true);
    case 4:
        return Letters(number, false);
    default: {
        static const char symbols[] = {'*', '\x86', '\x87', '\xA7'};
        return std::string(static_cast<size_t>((number + 3) / 4), symbols[(number - 1) % 4]);
    }
    }
}

} // namespace vel
