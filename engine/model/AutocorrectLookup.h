#pragma once
// What the document model asks of the autocorrect rule sets: whether a text is one of the
// abbreviations of a language (sentence starts are not found after them). The language tools
// register their manager here at start-up; until then no language has abbreviations.

#include <cstdint>
#include <string_view>

namespace vel {

class TAutocorrectLookup {
public:
    virtual ~TAutocorrectLookup() = default;
    // An exact entry of the abbreviation list of the language's rule set (its primary
    // language decides).
    virtual bool IsAbbreviation(int32_t language, std::string_view text) const = 0;
};

// nullptr while no autocorrect rule sets are registered.
TAutocorrectLookup* AutocorrectLookup();
void RegisterAutocorrectLookup(TAutocorrectLookup* lookup);

} // namespace vel
