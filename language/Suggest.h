#pragma once
// The suggestions for a misspelt word beside Hunspell's own list. Candidates are made by fixed
// edit rules (case variants and corrections of the user's dictionaries, French accents,
// English prefixes and endings, exchanged, dropped, inserted and replaced letters, letters
// moved within a triple, splits into two words, Roman numerals) and kept only when the
// checker's lexicons know them. The list is then ordered by how often the user wrote each
// word, given the word's case and cut to six.
//
// Words are one-byte text in the code page of the checker's language, as everywhere in the
// spelling tools. Positions below are 0-based; `n` is the length of the word without a final
// period, at most 63: the rules edit only those characters and keep the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vel {

class TSpellchecker;

inline constexpr size_t MAX_SUGGESTIONS = 6;
// A word of seven "e" has 5^7 accent variants: far more lookups than a menu can wait for.
inline constexpr size_t MAX_ACCENT_VARIANTS = 1000;

// The accent variants of a lower-case French word (code page 1252) in the order they are
// tried: walking from left to right, each of the first seven vowels branches over its
// alternatives (a: â à a; e: ë ê é è e; i: ï î i; o: ô o; u: ü û ù u), the leftmost vowel
// varying slowest. Only the leading vowels whose alternatives together stay within `limit`
// variants branch; the vowels after them keep their letter.
std::vector<std::string> FrenchAccentVariants(std::string_view lowerWord,
                                              size_t limit = MAX_ACCENT_VARIANTS);
// The word with the accents of its capital vowels removed (À Á Â to A, È É Ê to E, Ì Í Î to
// I, Ò Ó Ô to O, Ù Ú Û to U; code page 1252).
std::string StripCapitalAccents(std::string_view word);

// One suggestion request: fills the list, which holds Hunspell's suggestions on entry.
class TSuggestionBuilder {
public:
    TSuggestionBuilder(TSpellchecker& checker, const std::string& word,
                       std::vector<std::string>& list);
    void Run();

private:
    bool Add(std::string candidate);
    // A check-mode lookup of a candidate, answered once per request.
    bool Found(const std::string& candidate, bool caseCompatible = true);
    void AddWhenFound(std::string candidate, bool caseCompatible = true);
    // Collect-suggestions lookup: every entry equal to the word without regard to case is
    // added to `into`; the numbers added from plain and correction entries are counted.
    // `anyCase`: a Hunspell dictionary is also asked for the word's lower-case and
    // capitalised forms.
    void Collect(const std::string& word, std::vector<std::string>& into, int32_t& plain,
                 int32_t& corrections, bool anyCase);
    void CaseVariants();
    void FrenchAccents();
    void NegationPrefixes();
    void Endings();
    void Transpositions();
    void Deletions();
    void WildcardMatches();
    void FToPh();
    void YAndIe();
    void AdjacentTriples();
    void Splits();
    // English words after a known prefix (anti-war, half time): the position after the
    // prefix when one was recognised, else npos.
    size_t SuggestPrefixForms();
    // The word looked up without regard to case; takes the dictionary's capitals when its
    // own are not compatible with them.
    bool LookupIgnoringCase(std::string& word);
    void PeriodSplit();
    void PunctuationSplit();
    bool NearestQuoteIsStraight() const;
    void RomanNumeral();
    void OrderAndTrim();

    uint8_t Upper(char c) const;
    uint8_t Lower(char c) const;
    bool IsLetter(char c) const { return Upper(c) != Lower(c); }
    bool IsUpperLetter(char c) const;
    // `c` in upper case when `model` is an upper-case letter, else in lower case.
    char MatchCase(char model, char c) const;
    // The first letter of the text in upper case.
    std::string CapitalizeFirst(std::string text) const;

    TSpellchecker& checker_;
    const std::string& word_;
    std::vector<std::string>& list_;
    const int32_t language_;
    const bool english_, french_;
    size_t n_ = 0; // invariant: n_ <= word_.size() and n_ <= 63
    // Suggestions added from plain lexicon entries and from correction entries.
    int32_t plain_ = 0, corrections_ = 0;
    std::unordered_map<std::string, bool> found_[2]; // by case-compatible matching
};

} // namespace vel
