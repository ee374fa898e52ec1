#pragma once
// What line formatting asks of hyphenation: whether a language can be hyphenated, and where
// a word may break. The language tools register their hyphenation here at start-up; until
// one is registered no word is ever hyphenated.

#include <cstdint>
#include <string_view>
#include <vector>

namespace vel {

class THyphenationLookup {
public:
    virtual ~THyphenationLookup() = default;
    // True when words of the language can be hyphenated (patterns or the user's own).
    virtual bool CanHyphenate(int32_t language) = 0;
    // Clears points and fills it with the places the word may break, smallest first: each
    // the number of characters before the break. The word is ANSI text (code page 1252 for
    // the languages it serves), as the document stores it.
    virtual void HyphenateWord(int32_t language, std::string_view word,
                               std::vector<int32_t>& points) = 0;
};

// nullptr while no hyphenation is registered.
THyphenationLookup* HyphenationLookup();
void RegisterHyphenationLookup(THyphenationLookup* lookup);

} // namespace vel
