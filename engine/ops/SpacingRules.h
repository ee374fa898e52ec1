#pragma once
// The punctuation that smart spacing looks at, per language. The AutoCorrect rule set of the
// language owns these settings (the characters after which and before which no space is
// wanted, the quote style, two spaces after a sentence); while no rule sets are registered
// every language has the program's defaults.

#include <array>
#include <cstdint>

namespace vel {

struct TSpacingRules {
    // By companion byte: no space wanted after these (Opening), before these (Closing).
    std::array<uint8_t, 256> Opening{}, Closing{};
    int32_t QuoteStyle = 0; // 2 „…“: the opening “ closes; 3 »…«: the guillemets swap
    bool TwoSpacesAfterSentence = false;
};

// The rules of the language's rule set.
TSpacingRules SpacingRulesFor(int32_t language);

} // namespace vel
