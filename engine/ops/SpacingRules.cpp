/*
 * Builds the spacing rules afresh on each call, from the language's AutoCorrect settings or from
 * the built-in punctuation tables.
 */
#include "engine/ops/SpacingRules.h"

#include "core/CharTables.h"
#include "engine/model/AutocorrectLookup.h"

#include <algorithm>

namespace vel {

TSpacingRules SpacingRulesFor(int32_t language) {
    TSpacingRules rules;
    const TAutocorrectLookup* ruleSets = AutocorrectLookup();
    if (!ruleSets) {
        // The language plays no part here; QuoteStyle stays 0 and TwoSpacesAfterSentence false.
        std::copy(std::begin(OpeningPunctuation), std::end(OpeningPunctuation),
                  rules.Opening.begin());
        std::copy(std::begin(ClosingPunctuation), std::end(ClosingPunctuation),
                  rules.Closing.begin());
        return rules;
    }
    const TAutocorrectLanguageSettings settings = ruleSets->LanguageSettings(language);
    for (size_t c = 0; c < rules.Opening.size(); ++c) {
        // No space after a byte makes it opening, none before it closing; a byte can be both.
        rules.Opening[c] = settings.NoSpaceAfter[c] ? 1 : 0;
        rules.Closing[c] = settings.NoSpaceBefore[c] ? 1 : 0;
    }
    rules.QuoteStyle = settings.QuoteStyle;
    rules.TwoSpacesAfterSentence = settings.TwoSentenceSpaces;
    return rules;
}

} // namespace vel
