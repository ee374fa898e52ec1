/*
 * Finds the part of an ordinal such as "21st" that is to be raised, classifies quotation marks and
 * brackets, and converts between "ae"/"oe" and their ligatures. FindOrdinalSuffix splits the token
 * into number and suffix, sorts the language's ordinal list if that is still to be done, and scans
 * it for the entry with the longest matching number ending. That scan relies on the sort order,
 * which the OrdinalsSorted flag in the shared rules vouches for. Ligatures are made run by run and
 * expanded in place, both from the end backwards so that changes in length don't disturb the
 * positions still to be visited.
 */
#include "language/Ordinals.h"

#include "core/Languages.h"
#include "core/NumberFormat.h"
#include "language/WordForms.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace vel {

namespace {

// Capitals only: a lower-case word such as "dix" is never taken for a numeral.
bool IsRomanLetter(char c) {
    return c == 'C' || c == 'D' || c == 'I' || c == 'L' || c == 'M' || c == 'V' || c == 'X';
}

// A plain range test also rejects bytes above 127, whether char is signed or not.
bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

bool SameIgnoringCase(int32_t language, std::string_view a, std::string_view b) {
    return CaseFoldKey(language, a) == CaseFoldKey(language, b);
}

// French words that look like a Roman numeral with an ordinal suffix (de = 500 + "e").
bool IsFrenchNumeralLookalike(std::string_view lower) {
    static constexpr std::array<std::string_view, 10> words = {"le",    "les", "ce",  "ces", "cet",
                                                               "cette", "de",  "des", "me",  "mes"};
    return std::find(words.begin(), words.end(), lower) != words.end();
}

// French words in which "ae" and "oe" are two letters (UTF-8, lower case).
const std::unordered_set<std::string>& FrenchLigatureExceptions() {
    // Built on the first call and kept. It is searched with the CaseFoldKey of a word, not the
    // word itself, so an entry has to be spelled just as that key is.
    static const std::unordered_set<std::string> words = {"autoextinguibilité",
                                                          "autoextinguibilités",
                                                          "autoextinguible",
                                                          "autoextinguibles",
                                                          "boer",
                                                          "boers",
                                                          "caen",
                                                          "coempereur",
                                                          "coempereurs",
                                                          "coemption",
                                                          "coemptions",
                                                          "coentreprise",
                                                          "coentreprises",
                                                          "coenzyme",
                                                          "coenzymes",
                                                          "coercibilité",
                                                          "coercibilités",
                                                          "coercible",
                                                          "coercibles",
                                                          "coercitif",
                                                          "coercitifs",
                                                          "coercition",
                                                          "coercitions",
                                                          "coercitive",
                                                          "coercitives",
                                                          "coexista",
                                                          "coexistai",
                                                          "coexistaient",
                                                          "coexistais",
                                                          "coexistait",
                                                          "coexistâmes",
                                                          "coexistant",
                                                          "coexistante",
                                                          "coexistantes",
                                                          "coexistants",
                                                          "coexistas",
                                                          "coexistasse",
                                                          "coexistassent",
                                                          "coexistasses",
                                                          "coexistassiez",
                                                          "coexistassions",
                                                          "coexistât",
                                                          "coexistâtes",
                                                          "coexiste",
                                                          "coexisté",
                                                          "coexistence",
                                                          "coexistences",
                                                          "coexistent",
                                                          "coexister",
                                                          "coexistera",
                                                          "coexisterai",
                                                          "coexisteraient",
                                                          "coexisterais",
                                                          "coexisterait",
                                                          "coexisteras",
                                                          "coexistèrent",
                                                          "coexisterez",
                                                          "coexisteriez",
                                                          "coexisterions",
                                                          "coexisterons",
                                                          "coexisteront",
                                                          "coexistes",
                                                          "coexistez",
                                                          "coexistiez",
                                                          "coexistions",
                                                          "coexistons",
                                                          "defoe",
                                                          "électroencéphalogramme",
                                                          "électroencéphalogrammes",
                                                          "électroencéphalographie",
                                                          "électroencéphalographies",
                                                          "foehn",
                                                          "foehns",
                                                          "gastroentérite",
                                                          "gastroentérites",
                                                          "gastroentéropathie",
                                                          "gastroentéropathies",
                                                          "goethe",
                                                          "groenland",
                                                          "groenlandais",
                                                          "groenlandaise",
                                                          "groenlandaises",
                                                          "hypoesthésie",
                                                          "hypoesthésies",
                                                          "hypoeutectique",
                                                          "hypoeutectiques",
                                                          "incoercibilité",
                                                          "incoercibilités",
                                                          "incoercible",
                                                          "incoercibles",
                                                          "incoercitif",
                                                          "incoercitifs",
                                                          "incoercition",
                                                          "incoercitions",
                                                          "incoercitive",
                                                          "incoercitives",
                                                          "maelström",
                                                          "maerl",
                                                          "maestoso",
                                                          "maestria",
                                                          "maestro",
                                                          "maestros",
                                                          "minoens",
                                                          "neuroendocrinologie",
                                                          "neuroendocrinologies",
                                                          "paella",
                                                          "paellas",
                                                          "paléoethnologiste",
                                                          "paléoethnologistes",
                                                          "reggae",
                                                          "roentgen",
                                                          "roentgens"};
    return words;
}

// Windows-1252 bytes of the ligatures.
constexpr char kOeLower = '\x9C', kOeUpper = '\x8C', kAeLower = '\xE6', kAeUpper = '\xC6';

// Outside French there is no exception list, but the doubled-consonant rule still applies. In
// French "loess" and "loessique" are freed from that rule, so they do get the ligature despite
// their double s.
std::string ApplyLigaturesToWord(const TAutocorrectLangOptions& rules, std::string word) {
    bool doubledConsonantRule = true;
    if (rules.Language == primary::French) {
        const std::string key = CaseFoldKey(rules.Language, word);
        if (FrenchLigatureExceptions().contains(key)) return word;
        doubledConsonantRule = key != "loess" && key != "loessique";
    }
    // Stops at index 1, so word[i - 1] always exists, and words of fewer than two bytes are left
    // alone. Going backwards, an erase shifts only letters already visited.
    for (size_t i = word.size(); i-- > 1;) {
        if (word[i] != 'e' && word[i] != 'E') continue;
        const char before = word[i - 1];
        if (before == 'a' || before == 'A') {
            word.erase(i, 1);
            // The first letter alone decides the case: "AE" and "Ae" both give the capital
            // ligature, "aE" the small one.
            word[i - 1] = before == 'A' ? kAeUpper : kAeLower;
        } else if (before == 'o' || before == 'O') {
            // In "moelle" the e at index 2 is followed by "ll", so the word stays. OR with 0x20
            // folds ASCII case, which makes "MOELLE" behave the same. Two letters must follow the
            // e, and the rule covers "oe" only, not "ae".
            const bool doubled =
                doubledConsonantRule && i + 2 < word.size() &&
                (word[i + 1] | 0x20) == (word[i + 2] | 0x20) &&
                std::string_view("lftsnm").find(static_cast<char>(word[i + 1] | 0x20)) !=
                    std::string_view::npos;
            if (doubled) continue;
            word.erase(i, 1);
            word[i - 1] = before == 'O' ? kOeUpper : kOeLower;
        }
    }
    return word;
}

// The return values of the splits are ignored on purpose to order every entry: one without a
// number has an empty number part and so sorts last.
int32_t CompareOrdinals(int32_t language, const std::string& a, const std::string& b) {
    std::string na, nb, sa, sb;
    bool ra = false, rb = false;
    SplitOrdinalToken(a, true, na, ra, sa);
    SplitOrdinalToken(b, true, nb, rb, sb);
    // Reversed, so that longer numbers come first. Roman entries count by their decimal digits:
    // "XIe" has the number "11" and ranks with the two-digit entries.
    if (na.size() != nb.size()) return na.size() > nb.size() ? -1 : 1;
    return LocaleCompare(static_cast<uint32_t>(language), LanguageTextToWide(language, a),
                         LanguageTextToWide(language, b), true);
}

} // namespace

// The outputs are filled in even when the result is false, and CompareOrdinals uses them then.
// True means only that both parts are there: "Vous" splits into 5 and "ous", so callers need
// further checks of their own.
bool SplitOrdinalToken(std::string_view token, bool allowRoman, std::string& number, bool& roman,
                       std::string& suffix) {
    size_t n = 0;
    // The first character settles the kind of number; a token starting with a Roman letter is not
    // tried as digits afterwards.
    roman = allowRoman && !token.empty() && IsRomanLetter(token[0]);
    if (roman) {
        while (n < token.size() && IsRomanLetter(token[n]))
            ++n;
        // A run that is no valid numeral leaves the number empty, which makes the split fail
        // below. "XIe" gives the number "11" and the suffix "e".
        const int32_t value = RomanToNumber(token.substr(0, n), 0);
        number = value > 0 ? std::to_string(value) : std::string();
    } else {
        while (n < token.size() && IsDigitChar(token[n]))
            ++n;
        number = std::string(token.substr(0, n));
    }
    suffix = std::string(token.substr(n));
    return !number.empty() && !suffix.empty();
}

// Every comparison splits both entries again, so the list is sorted once and flagged. Code that
// changes Ordinals has to clear the flag, or FindOrdinalSuffix will scan a list in the wrong
// order.
void SortOrdinals(TAutocorrectLangOptions& rules) {
    std::stable_sort(rules.Ordinals.begin(), rules.Ordinals.end(),
                     [&](const std::string& a, const std::string& b) {
                         return CompareOrdinals(rules.Language, a, b) < 0;
                     });
    rules.OrdinalsSorted = true;
}

// The rules are not const because the first lookup may sort the list. A Length of 0 means nothing
// is to be raised; otherwise the range runs to the end of the token, so "21st" matched by the
// entry "1st" gives Start 2 and Length 2.
TSuffixRange FindOrdinalSuffix(TAutocorrectLangOptions& rules, std::string_view token) {
    TSuffixRange result;
    if (rules.Ordinals.empty()) return result;
    const int32_t language = rules.Language;
    std::string number, suffix;
    bool roman = false;
    // This limits the token only. Entries are split with Roman numerals allowed in every language.
    const bool allowRoman = language == primary::English || language == primary::French;
    if (!SplitOrdinalToken(token, allowRoman, number, roman, suffix)) return result;
    // Keeps capitalised words and abbreviations from passing as numerals: the suffix must be lower
    // case and the value at most 30, so "XXXe" can match but "XXXIe" can't. stoi is reached only
    // for Roman numbers, which come from a positive int32_t and therefore fit; digit strings of
    // any length never get there.
    if (roman && (!IsAllLowerCase(language, suffix) || std::stoi(number) > 30)) return result;
    if (roman && language == primary::French &&
        IsFrenchNumeralLookalike(ToLowerCase(language, token)))
        return result;
    if (!rules.OrdinalsSorted) SortOrdinals(rules);
    size_t longest = 0;
    for (const std::string& entry : rules.Ordinals) {
        std::string entryNumber, entrySuffix;
        bool entryRoman = false;
        if (!SplitOrdinalToken(entry, true, entryNumber, entryRoman, entrySuffix)) continue;
        // An entry stands for every number that ends in its digits: "1st" serves 21 and 121. Both
        // sides are decimal by now, so the entry "1e" also matches "XXIe", which is 21.
        if (number.size() < entryNumber.size() || !number.ends_with(entryNumber)) continue;
        // Once a longer number ending has fitted with a different suffix, shorter ones may no
        // longer answer. With the entries "11th" and "1st", the token "11st" fits 11 but not "th",
        // and the scan stops before "1st" could accept it. This works only because longer numbers
        // come first.
        if (entryNumber.size() < longest) break;
        // French also wants the suffix in exactly the entry's case, so "1ER" is not matched by
        // "1er"; other languages ignore case.
        const bool same = SameIgnoringCase(language, suffix, entrySuffix) &&
                          (language != primary::French || suffix == entrySuffix);
        // The exception test gets the whole token, number included, and is made only after a
        // suffix has matched.
        if (same && !rules.IsOtherException(std::string(token))) {
            result.Length = static_cast<int32_t>(suffix.size());
            result.Start = static_cast<int32_t>(token.size() - suffix.size());
            return result;
        }
        // Entries with a number of the same length are still tried, so one number can have several
        // suffixes in the list.
        longest = entryNumber.size();
    }
    return result;
}

// The same byte can change sides with the style: 0x93 opens by default but closes under qsGerman,
// and 0xAB opens in both of those but closes under qsGermanGuillemets. Change this function
// together with IsClosingQuoteChar, so that no byte counts as both within one style.
bool IsOpeningQuoteChar(const TAutocorrectLangOptions& rules, uint8_t c) {
    switch (rules.Quotes) {
    case qsGerman:
        return c == 0x84 || c == 0xAB;
    case qsGermanGuillemets:
        return c == 0x84 || c == 0x93 || c == 0xBB;
    default:
        return c == 0x84 || c == 0x93 || c == 0xAB;
    }
}

// 0x94 closes in every style. The low mark 0x84 is missing here because it opens in all of them.
bool IsClosingQuoteChar(const TAutocorrectLangOptions& rules, uint8_t c) {
    switch (rules.Quotes) {
    case qsGerman:
        return c == 0x94 || c == 0x93 || c == 0xBB;
    case qsGermanGuillemets:
        return c == 0x94 || c == 0xAB;
    default:
        return c == 0x94 || c == 0xBB;
    }
}

// Brackets count in every style; only the quotation marks depend on the rules.
bool IsOpeningContextChar(const TAutocorrectLangOptions& rules, uint8_t c) {
    return c == '(' || c == '[' || c == '{' || IsOpeningQuoteChar(rules, c);
}

bool IsClosingContextChar(const TAutocorrectLangOptions& rules, uint8_t c) {
    return c == ')' || c == ']' || c == '}' || IsClosingQuoteChar(rules, c);
}

// Characters below 32 are copied unchanged and each run between them is handled as one word. A
// space is 32 and so stays inside its run, and the French exception lookup sees that run as a
// whole.
std::string ApplyLigatures(const TAutocorrectLangOptions& rules, std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 32) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        // The cast matters: accented letters lie above 127 and would be negative in a signed char,
        // which would cut the word at each of them.
        while (end < text.size() && static_cast<uint8_t>(text[end]) >= 32)
            ++end;
        out += ApplyLigaturesToWord(rules, std::string(text.substr(i, end - i)));
        i = end;
    }
    return out;
}

// Changes the word in place and knows no exceptions: every ligature is expanded, whatever the
// language. The language is used only to choose the case of the second letter.
bool ExpandLigatures(const TAutocorrectLangOptions& rules, std::string& word) {
    bool changed = false;
    // Backwards, so the inserted pair lies behind the positions still to be visited. By the time
    // index 0 is reached, the rest of the word is already expanded.
    for (size_t i = word.size(); i-- > 0;) {
        const char c = word[i];
        if (c != kOeLower && c != kAeLower && c != kOeUpper && c != kAeUpper) continue;
        const char first = c == kOeLower || c == kOeUpper ? 'o' : 'a';
        std::string pair{first, 'e'};
        if (c == kOeUpper || c == kAeUpper) {
            // Only a capital ligature at the start, with nothing but lower case after it, gives
            // "Oe": "Œuvre" becomes "Oeuvre", "ŒUVRE" becomes "OEUVRE". A lone "Œ" has no
            // following letters to judge by and becomes "OE". Subtracting 32 makes the ASCII
            // letter a capital.
            const bool titled = i == 0 && word.size() > 1 &&
                                IsAllLowerCase(rules.Language, std::string_view(word).substr(1));
            pair = titled ? std::string{static_cast<char>(first - 32), 'e'}
                          : std::string{static_cast<char>(first - 32), 'E'};
        }
        word.replace(i, 1, pair);
        changed = true;
    }
    return changed;
}

} // namespace vel
