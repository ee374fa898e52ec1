#pragma once
// The rule sets as the document model and the AutoCorrect engine read them: the manager's
// lists turned to UTF-16 answers. RegisterAutocorrectLookup installs one at start-up.

#include "engine/model/AutocorrectLookup.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TAutocorrectManager;
struct TAutocorrectLangOptions;

class TAutocorrectRuleSets : public TAutocorrectLookup {
public:
    explicit TAutocorrectRuleSets(TAutocorrectManager& manager) : manager_(manager) {}

    bool IsAbbreviation(int32_t language, std::string_view text) const override;
    TAutocorrectLanguageSettings LanguageSettings(int32_t language) const override;
    std::vector<TAutocorrectPair> PairsForKey(int32_t language,
                                              std::u16string_view key) const override;
    bool IsOtherException(int32_t language, std::u16string_view word) const override;
    bool EndsOtherException(int32_t language, std::u16string_view text) const override;
    uint8_t PairDecision(int32_t language, std::u16string_view key) const override;
    void SetPairDecision(int32_t language, std::u16string_view key, uint8_t decision) override;
    void EndPass() override;
    std::pair<int32_t, int32_t> OrdinalSuffix(int32_t language,
                                              std::u16string_view word) const override;
    std::u16string ApplyLigatures(int32_t language, std::u16string_view word) const override;

    TAutocorrectManager& Manager() const { return manager_; }

private:
    TAutocorrectManager& manager_;
    // Per language: the "Other Exceptions" as last read, and the same in lower-case UTF-16,
    // which every word of a pass is compared with.
    struct TLoweredExceptions {
        std::vector<std::string> Source;
        std::vector<std::u16string> Lowered;
    };
    mutable std::map<int32_t, TLoweredExceptions> loweredExceptions_;
    // Per language: where keys, as the engine asks for them, were found in the replacements
    // (-1 nowhere), for the index revision they were looked up in. A pass asks for the same
    // few words again and again.
    struct TKeyHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view key) const {
            uint64_t h = 14695981039346656037u; // FNV-1a over the code units: keys are short
            for (const char16_t unit : key)
                h = (h ^ unit) * 1099511628211u;
            return static_cast<size_t>(h);
        }
    };
    struct TFoundKeys {
        uint64_t Revision = 0;
        std::unordered_map<std::u16string, int32_t, TKeyHash, std::equal_to<>> Found;
        // Per ASCII character: 1 when no key starts with it, 2 when one may, 0 not known yet.
        std::array<uint8_t, 128> Leads{};
    };
    mutable std::map<int32_t, TFoundKeys> foundKeys_;
    // The language last asked for pairs, with its rule set and its keys looked up: a pass asks
    // of one language word after word. The manager keeps each rule set for its lifetime.
    mutable int32_t pairsLanguage_ = -1;
    mutable const TAutocorrectLangOptions* pairsRules_ = nullptr;
    mutable TFoundKeys* pairsKeys_ = nullptr;
};

// The user's rule set of the language when the manager's rule sets are registered, else the
// fallback (the program's defaults the caller made).
const TAutocorrectLangOptions& AutocorrectRulesFor(int32_t language,
                                                   const TAutocorrectLangOptions& fallback);
// Adds the pair (one-byte text of the language's code page) to the user's rule set of the
// language, or gives the key the value, and writes the set to the settings; false when no
// rule sets are registered or the key is empty.
bool AddAutocorrectPair(int32_t language, std::string_view key, std::string_view value);
// Adds the word to the "Do&n't correct:" list of the language's rule set and writes the set;
// false when no rule sets are registered, the word is empty or the code page cannot hold it.
bool AddAutocorrectException(int32_t language, std::u16string_view word);

} // namespace vel
