#pragma once
// What the document model and the AutoCorrect engine ask of the autocorrect rule sets: the
// abbreviations after which no sentence starts, the replacement pairs, the exception list,
// the quotation style and smart-space tables, the ordinal and ligature rules of a language.
// The language tools register their manager here at start-up; until then no language has
// abbreviations, pairs or exceptions, and every answer is "none".
//
// Texts cross this line as UTF-16; the rule sets keep their own code-page forms.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

// A replacement pair as the engine applies it.
struct TAutocorrectPair {
    int32_t Index = -1; // in the rule set's sorted list
    std::u16string Key, Value;
};

// What one language's rule set says about quotes and spaces.
struct TAutocorrectLanguageSettings {
    bool QuotesOn = true;
    uint8_t QuoteStyle = 0; // 0 “…”, 1 «…», 2 „…“, 3 »…«
    bool TwoSentenceSpaces = true;
    bool NonBreakingSpaces = true;
    // By code page 1252 byte (em dash 14, en dash 15): true when the sign is NOT listed under
    // "Space AFTER" (Left) or "Space BEFORE" (Right), so that no space is wanted there.
    std::array<bool, 256> NoSpaceAfter{}, NoSpaceBefore{};
    // The language's own rules (12 to 14): how many it has and which are on.
    int32_t LanguageFlagCount = 0;
    uint32_t LanguageFlags = 0;
    uint32_t LongestKey = 0; // characters of the longest replacement key
};

class TAutocorrectLookup {
public:
    virtual ~TAutocorrectLookup() = default;
    // An exact entry of the abbreviation list of the language's rule set (its primary
    // language decides).
    virtual bool IsAbbreviation(int32_t language, std::string_view text) const = 0;

    virtual TAutocorrectLanguageSettings LanguageSettings(int32_t /*language*/) const { return {}; }
    // The pairs whose key equals the text without regard to case, in list order; the engine
    // applies the case rules itself.
    virtual std::vector<TAutocorrectPair> PairsForKey(int32_t /*language*/,
                                                      std::u16string_view /*key*/) const {
        return {};
    }
    // The word is in the "Other Exceptions" list (without regard to case).
    virtual bool IsOtherException(int32_t /*language*/, std::u16string_view /*word*/) const {
        return false;
    }
    // An entry of that list at least as long as the text ends with it.
    virtual bool EndsOtherException(int32_t /*language*/, std::u16string_view /*text*/) const {
        return false;
    }
    // The answer a document-wide pass gave for the key: 0 none, 1 always, 2 never.
    virtual uint8_t PairDecision(int32_t /*language*/, std::u16string_view /*key*/) const {
        return 0;
    }
    // Records the answer of a document-wide pass for the key (1 always, 2 never).
    virtual void SetPairDecision(int32_t /*language*/, std::u16string_view /*key*/,
                                 uint8_t /*decision*/) {}
    // A document-wide pass ended: its answers are forgotten.
    virtual void EndPass() {}
    // The suffix of an ordinal to raise in the word: start and length, length 0 when none.
    virtual std::pair<int32_t, int32_t> OrdinalSuffix(int32_t /*language*/,
                                                      std::u16string_view /*word*/) const {
        return {0, 0};
    }
    // The word with "ae" and "oe" turned into their ligatures where the language does so.
    virtual std::u16string ApplyLigatures(int32_t /*language*/, std::u16string_view word) const {
        return std::u16string(word);
    }
};

// nullptr while no autocorrect rule sets are registered.
TAutocorrectLookup* AutocorrectLookup();
void RegisterAutocorrectLookup(TAutocorrectLookup* lookup);

} // namespace vel
