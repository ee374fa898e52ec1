#include "language/AutocorrectLookupImpl.h"

#include "core/Settings.h"
#include "language/AutocorrectRules.h"
#include "language/Ordinals.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <cctype>

namespace vel {

namespace {

// The rule sets keep one-byte text of the language's code page: a text that the page cannot
// hold matches nothing there.
bool ToRuleText(int32_t language, std::u16string_view text, std::string& out) {
    bool lossy = false;
    out = WideToAnsi(SpellingCodePage(language), text, &lossy);
    return !lossy;
}

std::u16string ToWide(int32_t language, std::string_view text) {
    return AnsiToWide(SpellingCodePage(language), text);
}

} // namespace

const TAutocorrectLangOptions& AutocorrectRulesFor(int32_t language,
                                                   const TAutocorrectLangOptions& fallback) {
    if (const auto* sets = dynamic_cast<const TAutocorrectRuleSets*>(AutocorrectLookup()))
        return sets->Manager().GetLangOptions(language);
    return fallback;
}

bool AddAutocorrectPair(int32_t language, std::string_view key, std::string_view value) {
    const auto* sets = dynamic_cast<const TAutocorrectRuleSets*>(AutocorrectLookup());
    if (!sets || key.empty()) return false;
    TAutocorrectLangOptions& rules = sets->Manager().GetLangOptions(language);
    rules.SetReplacement(key, value);
    rules.Save(OptionsHolder().GetStorage());
    return true;
}

bool AddAutocorrectException(int32_t language, std::u16string_view word) {
    const auto* sets = dynamic_cast<const TAutocorrectRuleSets*>(AutocorrectLookup());
    std::string text;
    if (!sets || word.empty() || !ToRuleText(language, word, text)) return false;
    TAutocorrectLangOptions& rules = sets->Manager().GetLangOptions(language);
    if (rules.IsOtherException(text)) return true;
    std::string joined = text;
    for (const std::string& s : rules.OtherExceptions)
        joined += "||" + s;
    rules.OtherExceptions = LoadMergedList(rules.Language, joined, "", "", false, false);
    rules.Save(OptionsHolder().GetStorage());
    return true;
}

bool TAutocorrectRuleSets::IsAbbreviation(int32_t language, std::string_view text) const {
    return manager_.GetLangOptions(language).IsCapSentException(std::string(text));
}

TAutocorrectLanguageSettings TAutocorrectRuleSets::LanguageSettings(int32_t language) const {
    const TAutocorrectLangOptions& r = manager_.GetLangOptions(language);
    TAutocorrectLanguageSettings s;
    s.QuotesOn = r.AllowQuotes;
    s.QuoteStyle = r.Quotes;
    s.TwoSentenceSpaces = r.TwoSentSpcs;
    s.NonBreakingSpaces = r.NonbrSpcs;
    s.NoSpaceAfter = r.SepL;
    s.NoSpaceBefore = r.SepR;
    s.LanguageFlagCount = r.LanguageOptionsEntry == 0 ? 3 : r.LanguageOptionsEntry == 1 ? 1 : 0;
    s.LanguageFlags = r.Flags;
    s.LongestKey = r.LongestKey;
    return s;
}

std::vector<TAutocorrectPair> TAutocorrectRuleSets::PairsForKey(int32_t language,
                                                                std::u16string_view key) const {
    std::vector<TAutocorrectPair> pairs;
    if (language != pairsLanguage_ || !pairsRules_) {
        pairsRules_ = &manager_.GetLangOptions(language);
        pairsKeys_ = &foundKeys_[language];
        pairsLanguage_ = language;
    }
    const TAutocorrectLangOptions& r = *pairsRules_;
    if (key.empty() || key.size() > r.LongestKey) return pairs;
    TFoundKeys& known = *pairsKeys_;
    if (known.Revision != r.IndexRevision || known.Found.size() > 65536) {
        known.Revision = r.IndexRevision;
        known.Found.clear();
        known.Leads.fill(0);
    }
    // No key starts with the letter: the list is not searched (the index is by lower case).
    // An ASCII character is the same one byte at the start of any text of the code page.
    auto mayLead = [&](uint8_t lead) {
        return lead >= 128 || r.FirstIndex[static_cast<uint8_t>(std::tolower(lead))] != NO_INDEX;
    };
    if (key[0] < 128) {
        uint8_t& leads = known.Leads[key[0]];
        if (leads == 0) {
            std::string text;
            leads = !ToRuleText(language, key.substr(0, 1), text) ||
                            mayLead(static_cast<uint8_t>(text[0]))
                        ? 2
                        : 1;
        }
        if (leads == 1) return pairs;
    }
    auto at = known.Found.find(key);
    if (at == known.Found.end()) {
        int32_t place = -1;
        std::string text;
        if (ToRuleText(language, key, text) && mayLead(static_cast<uint8_t>(text[0])))
            place = r.FindReplacement(text);
        at = known.Found.emplace(key, place).first;
    }
    const int32_t found = at->second;
    if (found < 0) return pairs;
    const auto id = static_cast<uint32_t>(language & 0x3FF) | 0x400;
    const std::u16string wanted = LocaleLowerCase(id, key);
    // The keys equal without regard to case stand together in the sorted list.
    auto sameKey = [&](int32_t i) {
        if (i < 0 || i >= static_cast<int32_t>(r.Replacements.size())) return false;
        return LocaleLowerCase(id, ToWide(language, r.GetPair(static_cast<size_t>(i)).Key)) ==
               wanted;
    };
    int32_t first = found;
    while (sameKey(first - 1))
        --first;
    for (int32_t i = first; sameKey(i); ++i) {
        const TReplaceTextPair pair = r.GetPair(static_cast<size_t>(i));
        pairs.push_back({i, ToWide(language, pair.Key), pair.WideValue});
    }
    return pairs;
}

bool TAutocorrectRuleSets::IsOtherException(int32_t language, std::u16string_view word) const {
    std::string text;
    const bool ok = ToRuleText(language, word, text);
    const bool r = ok && manager_.GetLangOptions(language).IsOtherException(text);
    return r;
}

bool TAutocorrectRuleSets::EndsOtherException(int32_t language, std::u16string_view text) const {
    const TAutocorrectLangOptions& r = manager_.GetLangOptions(language);
    if (text.empty()) return false;
    const auto id = static_cast<uint32_t>(language & 0x3FF) | 0x400;
    const std::u16string lower = LocaleLowerCase(id, text);
    TLoweredExceptions& cached = loweredExceptions_[language];
    if (cached.Source != r.OtherExceptions) {
        cached.Source = r.OtherExceptions;
        cached.Lowered.clear();
        for (const std::string& entry : r.OtherExceptions)
            cached.Lowered.push_back(LocaleLowerCase(id, ToWide(language, entry)));
    }
    return std::any_of(cached.Lowered.begin(), cached.Lowered.end(),
                       [&](const std::u16string& e) { return e.ends_with(lower); });
}

uint8_t TAutocorrectRuleSets::PairDecision(int32_t language, std::u16string_view key) const {
    std::string text;
    if (!ToRuleText(language, key, text)) return 0;
    return manager_.GetLangOptions(language).GetPassDecision(text);
}

void TAutocorrectRuleSets::SetPairDecision(int32_t language, std::u16string_view key,
                                           uint8_t decision) {
    std::string text;
    if (!ToRuleText(language, key, text) || decision > pdRejectAll) return;
    manager_.GetLangOptions(language).SetPassDecision(text, static_cast<TPassDecision>(decision));
}

void TAutocorrectRuleSets::EndPass() {
    manager_.ClearPassDecisions();
}

std::pair<int32_t, int32_t> TAutocorrectRuleSets::OrdinalSuffix(int32_t language,
                                                                std::u16string_view word) const {
    std::string text;
    if (!ToRuleText(language, word, text)) return {0, 0};
    const TSuffixRange range = FindOrdinalSuffix(manager_.GetLangOptions(language), text);
    return {range.Start, range.Length};
}

std::u16string TAutocorrectRuleSets::ApplyLigatures(int32_t language,
                                                    std::u16string_view word) const {
    std::string text;
    if (!ToRuleText(language, word, text)) return std::u16string(word);
    return ToWide(language, vel::ApplyLigatures(manager_.GetLangOptions(language), text));
}

} // namespace vel
