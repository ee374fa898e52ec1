#pragma once
// The quote and space settings of a rule set the user never changed, for test doubles of the
// autocorrect rule sets: the program's default punctuation takes no space (the character
// tables must be built).

#include "core/CharTables.h"
#include "engine/model/AutocorrectLookup.h"

namespace vel::test {

inline TAutocorrectLanguageSettings DefaultPunctuationSettings() {
    TAutocorrectLanguageSettings s;
    for (size_t i = 0; i < 256; ++i) {
        s.NoSpaceAfter[i] = OpeningPunctuation[i] != 0;
        s.NoSpaceBefore[i] = ClosingPunctuation[i] != 0;
    }
    return s;
}

} // namespace vel::test
