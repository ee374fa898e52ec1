#pragma once
// The punctuation that smart spacing looks at, per language. The AutoCorrect rule sets own
// these settings (the characters after which and before which no space is wanted, the
// quote style, two spaces after a sentence); until they are installed every language has
// the program's defaults.

#include <cstdint>

namespace vel {

struct TSpacingRules {
    const uint8_t* Opening = nullptr; // 256 entries: no space wanted after these
    const uint8_t* Closing = nullptr; // 256 entries: no space wanted before these
    int32_t QuoteStyle = 1;           // 1, 2 or 3
    bool TwoSpacesAfterSentence = false;
};

using TSpacingRulesSource = TSpacingRules (*)(int32_t language);

// The rules of a language's rule set.
TSpacingRules SpacingRulesFor(int32_t language);
// Installs the rule sets' answers (nullptr: the defaults again).
void SetSpacingRulesSource(TSpacingRulesSource source);

} // namespace vel
