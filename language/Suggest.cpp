/*
 * Builds the replacement list offered for one word the spelling checker rejected. Run lets each
 * edit rule append candidates to the shared list_, most of them only after Found has confirmed
 * them in the checker's lexicons, and OrderAndTrim then ranks, recases and cuts the result.
 * CaseVariants and FrenchAccents come first because they fill plain_ and corrections_, which
 * Splits and OrderAndTrim read later. The order of the rules matters further on as well, since
 * candidates with equal scores keep the order in which they were added. Lookups are cached in
 * found_, so rules that arrive at the same candidate cost one lookup.
 */
#include "language/Suggest.h"

#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "language/AutocorrectRules.h"
#include "language/Spellcheck.h"
#include "language/WordForms.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

constexpr size_t kMaxEditedLength = 63;

// Code page 1252 bytes of the typographic quotes.
constexpr char kLowQuote = '\x84', kLeftQuote = '\x93', kRightQuote = '\x94';
constexpr char kLeftGuillemet = '\xAB', kRightGuillemet = '\xBB';

bool IsQuoteChar(char c) {
    return c == '"' || c == kLowQuote || c == kLeftQuote || c == kRightQuote ||
           c == kLeftGuillemet || c == kRightGuillemet;
}

// Marks at which PunctuationSplit may divide a word: the quotes of IsQuoteChar plus sentence
// punctuation. The period is left out because PeriodSplit handles it under stricter conditions.
bool IsSplitMark(char c) {
    return std::string_view("!\"(),:;?").find(c) != std::string_view::npos || c == kLowQuote ||
           c == kLeftQuote || c == kRightQuote || c == kLeftGuillemet || c == kRightGuillemet;
}

// Second parts that English never writes as a word of their own after a split.
bool IsSplitExclusion(std::string_view lower) {
    static constexpr std::string_view kExclusions[] = {"able",  "hood", "ion",    "ling",
                                                       "mania", "ness", "ology",  "phobia",
                                                       "ship",  "some", "tropism"};
    return std::find(std::begin(kExclusions), std::end(kExclusions), lower) !=
           std::end(kExclusions);
}

// English prefixes that a word may be written after, with a space or a hyphen.
struct TPrefixForm {
    std::string_view Prefix;
    bool Spaced;  // also propose the prefix and the rest as two words
    uint8_t Mode; // 2: always hyphenated; 0: by the vowel rule; 1: by the rest's case
};

// SuggestPrefixForms takes the first match and stops once a prefix's first letter is past the
// word's, so first letters must ascend. A prefix that begins another must come after it: CON and
// COUNTER stand before CO, PROTO before PRO, or the longer one would not be reached.
constexpr TPrefixForm kPrefixForms[] = {
    {"AGRO", false, 1},  {"ALL", true, 2},    {"ANTI", false, 1},   {"AUTO", false, 2},
    {"BACK", true, 2},   {"BIO", false, 1},   {"CON", false, 0},    {"COUNTER", true, 1},
    {"CO", false, 2},    {"DE", false, 1},    {"ECO", false, 2},    {"EX", false, 2},
    {"FORE", false, 0},  {"HALF", true, 2},   {"INTER", false, 1},  {"KILO", false, 0},
    {"MICRO", false, 1}, {"MID", false, 1},   {"MINI", false, 1},   {"MONO", false, 1},
    {"MULTI", false, 1}, {"NEO", false, 1},   {"NEURO", false, 1},  {"NON", false, 1},
    {"OFF", true, 2},    {"OUT", true, 2},    {"OVER", true, 1},    {"PRE", false, 1},
    {"PROTO", false, 2}, {"PRO", false, 1},   {"PSEUDO", false, 1}, {"QUARTER", true, 2},
    {"QUASI", false, 2}, {"RE", false, 1},    {"SELF", true, 2},    {"SEMI", false, 1},
    {"SUB", false, 1},   {"SUPER", false, 1}, {"TRANS", false, 1},  {"ULTRA", false, 1},
    {"UN", false, 0},
};

constexpr std::string_view kNegationPrefixes[] = {"AB", "DIS", "IL", "IM", "IN", "IR", "NON", "UN"};

bool IsPlainVowel(char c) {
    return std::string_view("aeiouAEIOU").find(c) != std::string_view::npos;
}

// The alternatives of a French vowel in the order they are tried; empty for other letters.
std::string_view AccentAlternatives(char c) {
    switch (c) {
    case 'a':
        // The literal is in two pieces because a hex escape takes in every hex digit that follows:
        // "\xE0a" would be read as one escape. The plain letter stands last, so the accented forms
        // are tried before it.
        return "\xE2\xE0"
               "a";
    case 'e':
        return "\xEB\xEA\xE9\xE8"
               "e";
    case 'i':
        return "\xEF\xEE"
               "i";
    case 'o':
        return "\xF4"
               "o";
    case 'u':
        return "\xFC\xFB\xF9"
               "u";
    default:
        return {};
    }
}

} // namespace

// Picks the vowels that branch, then counts through their alternatives like an odometer. Letters
// that already carry an accent have no alternatives and stay as they are. A word without a
// branching vowel gives an empty result, not the word itself.
std::vector<std::string> FrenchAccentVariants(std::string_view lowerWord, size_t limit) {
    std::vector<size_t> positions;
    size_t variants = 1;
    for (size_t i = 0; i < lowerWord.size() && positions.size() < 7; ++i) {
        const size_t choices = AccentAlternatives(lowerWord[i]).size();
        if (choices == 0) continue;
        // Stops at the first vowel that would exceed the limit, even if a later one with fewer
        // choices would still fit. With seven "e" and a limit of 1000, four branch (5^4 = 625),
        // because a fifth would make 3125.
        if (variants * choices > limit) break;
        variants *= choices;
        positions.push_back(i);
    }
    std::vector<std::string> out;
    if (positions.empty() || limit == 0) return out;
    out.reserve(variants);
    std::vector<size_t> choice(positions.size(), 0);
    std::string variant(lowerWord);
    for (;;) {
        // The alternatives are looked up from lowerWord, since variant may already hold an
        // accented byte at this position, for which AccentAlternatives returns nothing.
        for (size_t k = 0; k < positions.size(); ++k)
            variant[positions[k]] = AccentAlternatives(lowerWord[positions[k]])[choice[k]];
        out.push_back(variant);
        // The rightmost branching vowel varies fastest.
        size_t k = positions.size();
        // Advances the rightmost choice and carries to the left when it wraps to 0. A carry out of
        // position 0 means that every combination has been produced.
        while (k > 0) {
            --k;
            if (++choice[k] < AccentAlternatives(lowerWord[positions[k]]).size()) break;
            choice[k] = 0;
            if (k == 0) return out;
        }
    }
}

// Works on the byte ranges of code page 1252. Bytes outside the five ranges stay, among them Ç
// (0xC7), Ë (0xCB), Ï (0xCF) and Ü (0xDC), as do all lower-case letters.
std::string StripCapitalAccents(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0xC0 && b <= 0xC2)
            c = 'A';
        else if (b >= 0xC8 && b <= 0xCA)
            c = 'E';
        else if (b >= 0xCC && b <= 0xCE)
            c = 'I';
        else if (b >= 0xD2 && b <= 0xD4)
            c = 'O';
        else if (b >= 0xD9 && b <= 0xDB)
            c = 'U';
    }
    return out;
}

// word and list are held by reference and must outlive the builder; the results are written
// straight into the caller's list. The low ten bits of a Windows language identifier give the
// primary language, 9 for English and 12 for French, so all regional variants of each are covered.
TSuggestionBuilder::TSuggestionBuilder(TSpellchecker& checker, const std::string& word,
                                       std::vector<std::string>& list)
    : checker_(checker), word_(word), list_(list), language_(checker.Language()),
      english_((checker.Language() & 0x3FF) == 9), french_((checker.Language() & 0x3FF) == 12) {
    // Only one final period is taken off: "etc." gives n_ = 3, and "." alone gives 0. The rules
    // must therefore cope with n_ = 0 although word_ is not empty.
    n_ = word.size() - (!word.empty() && word.back() == '.' ? 1 : 0);
    n_ = std::min(n_, kMaxEditedLength);
}

uint8_t TSuggestionBuilder::Upper(char c) const {
    return checker_.UpperBytes()[static_cast<uint8_t>(c)];
}

uint8_t TSuggestionBuilder::Lower(char c) const {
    return checker_.LowerBytes()[static_cast<uint8_t>(c)];
}

// The second test excludes digits and punctuation, whose upper and lower forms are the same byte.
bool TSuggestionBuilder::IsUpperLetter(char c) const {
    return static_cast<uint8_t>(c) == Upper(c) && Upper(c) != Lower(c);
}

char TSuggestionBuilder::MatchCase(char model, char c) const {
    return static_cast<char>(IsUpperLetter(model) ? Upper(c) : Lower(c));
}

// Leading characters without case are passed over, so "'tis" becomes "'Tis".
std::string TSuggestionBuilder::CapitalizeFirst(std::string text) const {
    for (char& c : text)
        if (IsLetter(c)) {
            c = static_cast<char>(Upper(c));
            break;
        }
    return text;
}

// Compares byte for byte, so "polish" and "Polish" can both be in the list. Returns false when the
// candidate was already there.
bool TSuggestionBuilder::Add(std::string candidate) {
    if (std::find(list_.begin(), list_.end(), candidate) != list_.end()) return false;
    list_.push_back(std::move(candidate));
    return true;
}

// An empty candidate is refused without a lookup. Only lookups that miss the cache are counted in
// the statistics.
bool TSuggestionBuilder::Found(const std::string& candidate, bool caseCompatible) {
    if (candidate.empty()) return false;
    // The option is applied before the cache is chosen. With the option off, both kinds of request
    // share one cache, and no answer is stored under a mode that was not used.
    caseCompatible = caseCompatible && (Options().SpellcheckFlags2 & soCaseCompatible) != 0;
    auto& cache = found_[caseCompatible ? 1 : 0];
    if (const auto it = cache.find(candidate); it != cache.end()) return it->second;
    ++checker_.suggestStats_.Lookups;
    const bool found = checker_.LookupInLexicons(candidate, caseCompatible);
    cache.emplace(candidate, found);
    return found;
}

void TSuggestionBuilder::AddWhenFound(std::string candidate, bool caseCompatible) {
    if (Found(candidate, caseCompatible)) Add(std::move(candidate));
}

// Asks each active lexicon in the way its kind allows. A counter rises only when an entry is
// really appended, so duplicates already in `into` do not distort plain_ and corrections_.
void TSuggestionBuilder::Collect(const std::string& word, std::vector<std::string>& into,
                                 int32_t& plain, int32_t& corrections, bool anyCase) {
    auto add = [&](std::string entry, int32_t& counter) {
        if (std::find(into.begin(), into.end(), entry) != into.end()) return;
        into.push_back(std::move(entry));
        ++counter;
    };
    ++checker_.suggestStats_.Lookups;
    for (const auto& lexicon : checker_.active_) {
        if (lexicon->Kind == TSpellcheckLexicon::lkWordList) {
            if (const std::string* entry = lexicon->Find(word)) add(*entry, plain);
            continue;
        }
        if (checker_.engineKind_ == 1) {
            // The library keeps its entries to itself: the form it accepts stands for its
            // entry, so that accent variants and case variants are found in it too.
            std::vector<std::string> forms{word};
            // The forms are tried as written, then in lower case, then capitalised, and the first
            // one accepted ends the search. For "PARIS" the order is "PARIS", "paris", "Paris".
            if (anyCase) {
                const std::string lower = ToLowerCase(language_, word);
                for (std::string form : {lower, CapitalizeFirst(lower)})
                    if (std::find(forms.begin(), forms.end(), form) == forms.end())
                        forms.push_back(std::move(form));
            }
            for (const std::string& form : forms)
                if (checker_.SpellWithHunspell(form)) {
                    add(form, plain);
                    break;
                }
            continue;
        }
        const int32_t e = lexicon->FindCompressed(word);
        if (e < 0) continue;
        // Entries that differ only in case stand side by side.
        const std::string key = CaseFoldKey(language_, word);
        // FindCompressed gives one index of the group, not necessarily its first, so the range is
        // widened in both directions while the folded key stays the same. Both loops stop at the
        // ends of the lexicon.
        int32_t first = e, last = e;
        while (first > 0 && CaseFoldKey(language_, lexicon->WordAt(first - 1)) == key)
            --first;
        while (last + 1 < lexicon->WordCount() &&
               CaseFoldKey(language_, lexicon->WordAt(last + 1)) == key)
            ++last;
        for (int32_t i = first; i <= last; ++i) {
            // A correction entry is itself a misspelling, so its replacements are added in its
            // place.
            if (!lexicon->IsCorrectionEntry(i)) {
                add(std::string(lexicon->WordAt(i)), plain);
                continue;
            }
            for (std::string& replacement : lexicon->Corrections(i))
                add(std::move(replacement), corrections);
        }
    }
}

// Reads word_[0], which is valid because Run returns early on an empty word. Only entries added
// here are capitalised; those in the list before the call keep their case. If "teh" has the
// correction "the", then "Teh" gets "The".
void TSuggestionBuilder::CaseVariants() {
    const size_t before = list_.size();
    Collect(word_, list_, plain_, corrections_, true);
    if (!IsUpperLetter(word_[0])) return;
    for (size_t i = before; i < list_.size(); ++i)
        if (IsAllLowerCase(language_, list_[i])) list_[i] = CapitalizeFirst(list_[i]);
}

// The word is lowered first because FrenchAccentVariants branches on lower-case vowels only; the
// original case is put back on the new entries afterwards. Collect is called without anyCase,
// which would multiply the dictionary calls for up to 1000 variants.
void TSuggestionBuilder::FrenchAccents() {
    const size_t before = list_.size();
    for (const std::string& variant : FrenchAccentVariants(ToLowerCase(language_, word_))) {
        ++checker_.suggestStats_.AccentVariants;
        Collect(variant, list_, plain_, corrections_, false);
    }
    const bool allUpper = IsAllUpperCase(language_, word_);
    const bool capital = IsUpperLetter(word_[0]);
    for (size_t i = before; i < list_.size(); ++i) {
        if (allUpper)
            list_[i] = ToUpperCase(language_, list_[i]);
        else if (capital && IsAllLowerCase(language_, list_[i]))
            list_[i] = CapitalizeFirst(list_[i]);
    }
}

// Replaces one negating prefix by each of the others: "inpossible" leads to "impossible",
// "unrespectful" to "disrespectful". No prefix in the table begins another, so at most one of them
// matches the word.
void TSuggestionBuilder::NegationPrefixes() {
    if (!english_ || n_ < 6) return;
    auto begins = [&](std::string_view prefix) {
        for (size_t i = 0; i < prefix.size(); ++i) {
            const char c = word_[i];
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            if (upper != prefix[i]) return false;
        }
        return true;
    };
    const bool firstUpper = IsUpperLetter(word_[0]), restUpper = IsUpperLetter(word_[1]);
    for (const std::string_view x : kNegationPrefixes) {
        // At least four characters must follow the prefix. Together with the minimum of six for
        // n_, this also keeps the reads in begins inside the word.
        if (x.size() + 4 > n_ || !begins(x)) continue;
        for (const std::string_view y : kNegationPrefixes) {
            if (y == x) continue;
            std::string candidate;
            // The new prefix may differ in length from the old one, so its first letter takes the
            // case of the word's first letter and all its others that of the second.
            for (size_t i = 0; i < y.size(); ++i)
                candidate +=
                    (i == 0 ? firstUpper : restUpper) ? y[i] : static_cast<char>(Lower(y[i]));
            candidate += word_.substr(x.size(), n_ - x.size());
            AddWhenFound(std::move(candidate));
        }
    }
}

// Tries at most one repair, chosen by the ending, and the new letters are capitals only when the
// part they are matched against is all capitals. The length test keeps the subtractions from n_
// from wrapping.
void TSuggestionBuilder::Endings() {
    if (!english_ || n_ < 6) return;
    const std::string tail3 = ToUpperCase(language_, word_.substr(n_ - 3));
    const std::string tail2 = ToUpperCase(language_, word_.substr(n_ - 2));
    const char last = word_[n_ - 1];
    std::string candidate;
    if (tail3 == "CLY") {
        // basicly: basically
        candidate = word_.substr(0, n_ - 2) + (IsAllUpperCase(language_, word_) ? "AL" : "al") +
                    word_.substr(n_ - 2);
    } else if (last == 'y' || last == 'Y') {
        // The y is left out of the case test, so the case of the remaining letters decides.
        // "genety" becomes "genetics".
        const std::string without = word_.substr(0, n_ - 1) + word_.substr(n_);
        candidate = word_.substr(0, n_ - 1) + (IsAllUpperCase(language_, without) ? "ICS" : "ics") +
                    word_.substr(n_);
    } else if (tail2 == "YS") {
        // "countrys" becomes "countries".
        const std::string rest = word_.substr(0, n_ - 2);
        candidate = rest + (IsAllUpperCase(language_, rest) ? "IES" : "ies");
    } else {
        return;
    }
    AddWhenFound(std::move(candidate));
}

// Case belongs to the position and not to the letter, so "Hte" gives "The" and not "tHe".
void TSuggestionBuilder::Transpositions() {
    for (size_t i = 0; i + 1 < n_; ++i) {
        std::string candidate = word_;
        candidate[i] = MatchCase(word_[i], word_[i + 1]);
        candidate[i + 1] = MatchCase(word_[i + 1], word_[i]);
        AddWhenFound(std::move(candidate));
    }
}

// Words of one or two characters are skipped, as nearly nothing would be left of them.
void TSuggestionBuilder::Deletions() {
    if (n_ <= 2) return;
    for (size_t j = 0; j < n_; ++j) {
        std::string candidate = word_;
        candidate.erase(j, 1);
        if (Found(candidate)) {
            Add(std::move(candidate));
            continue;
        }
        // Jean-luc: the letter after a dropped hyphen or apostrophe joins the word before.
        const char removed = word_[j];
        if (j == 0 || j + 1 >= n_ || (removed != '\'' && removed != '-')) continue;
        if (!IsLetter(word_[j - 1]) || !IsLetter(word_[j + 1])) continue;
        // The letter that moves up takes the case of the letter before the mark, but only if the
        // letter after it has that case too, or if it is the last one edited. "foot-Ball" is tried
        // as "football", while "foot-BALL" is left alone.
        const bool sameCase = j + 2 < word_.size() && IsLetter(word_[j + 2]) &&
                              IsUpperLetter(word_[j + 2]) == IsUpperLetter(word_[j - 1]);
        if (j + 2 != n_ && !sameCase) continue;
        candidate[j] = MatchCase(word_[j - 1], candidate[j]);
        AddWhenFound(std::move(candidate));
    }
}

void TSuggestionBuilder::WildcardMatches() {
    // A pattern is the word with one character inserted (at 0 to n) or replaced (at 0 to
    // n - 1) by a wildcard. An entry of the pattern's length matches where it equals the
    // word without regard to case before and after the wildcard: one pass over each lexicon
    // finds the matches of every pattern from the common prefix and suffix.
    struct TMatch {
        size_t Pattern; // insertions first, then replacements
        std::string Entry;
    };
    std::vector<TMatch> matches;
    // The full size is compared, including a final period or characters past the 63rd, so the
    // uneditable end must match as well. Only the wildcard's position is bounded by n_.
    const size_t size = word_.size();
    auto equal = [&](char a, char b) { return Upper(a) == Upper(b); };
    auto consider = [&](std::string_view entry) {
        const bool inserted = entry.size() == size + 1;
        // The test of n_ refuses replacing the only letter, which would match every entry of that
        // length, and keeps n_ - 1 below from wrapping when n_ is 0.
        if (!inserted && (entry.size() != size || n_ <= 1)) return;
        size_t prefix = 0, suffix = 0;
        while (prefix < size && equal(entry[prefix], word_[prefix]))
            ++prefix;
        while (suffix < size && equal(entry[entry.size() - 1 - suffix], word_[size - 1 - suffix]))
            ++suffix;
        // Inserted at q: entry[0, q) = word[0, q) and entry[q + 1, ) = word[q, ).
        // Replaced at q: entry[0, q) = word[0, q) and entry[q + 1, ) = word[q + 1, ).
        const size_t tail = inserted ? size : size - 1;
        // The wildcard may stand wherever the common prefix reaches up to it and the common suffix
        // covers the rest. For "leter" and "letter" both are 3 long, so q runs from 5 - 3 = 2 to
        // 3, and Add drops the second copy. For "hause" and "house" the prefix is 1 and the suffix
        // 3, so q is 1 alone. If from exceeds to, the entry does not match.
        const size_t from = tail > suffix ? tail - suffix : 0;
        const size_t to = std::min(prefix, inserted ? n_ : n_ - 1);
        for (size_t q = from; q <= to; ++q)
            matches.push_back({inserted ? q : n_ + 1 + q, std::string(entry)});
    };
    for (const auto& lexicon : checker_.active_) {
        if (lexicon->Kind == TSpellcheckLexicon::lkWordList) {
            lexicon->ForEachWord([&](const std::string& entry) { consider(entry); });
        } else if (checker_.engineKind_ != 1) {
            // Correction entries are passed over because they hold misspellings. A Hunspell
            // dictionary takes no part here, since its entries cannot be listed.
            for (int32_t i = 0; i < lexicon->WordCount(); ++i)
                if (!lexicon->IsCorrectionEntry(i)) consider(lexicon->WordAt(i));
        }
    }
    // Puts the matches in the order that trying one pattern after another would give. Stability
    // keeps the lexicon order within a pattern.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const TMatch& a, const TMatch& b) { return a.Pattern < b.Pattern; });
    for (TMatch& match : matches)
        Add(std::move(match.Entry));
}

// "foto" becomes "photo". The inserted letters are lower case even for a capital F, so the lookup
// is made without the case-compatible mode; OrderAndTrim can restore the capital afterwards.
void TSuggestionBuilder::FToPh() {
    for (size_t j = 0; j < n_; ++j) {
        if (word_[j] != 'f' && word_[j] != 'F') continue;
        std::string candidate = word_;
        candidate.replace(j, 1, "ph");
        AddWhenFound(std::move(candidate), false);
    }
}

// "cooky" leads to "cookie" and "countrie" to "country". The length limits leave at least four
// letters before the exchanged ending.
void TSuggestionBuilder::YAndIe() {
    if (!english_ || n_ < 4) return;
    if (n_ >= 5 && Lower(word_[n_ - 1]) == 'y') AddWhenFound(word_.substr(0, n_ - 1) + "ie", false);
    if (n_ >= 6 && Lower(word_[n_ - 2]) == 'i' && Lower(word_[n_ - 1]) == 'e')
        AddWhenFound(word_.substr(0, n_ - 2) + "y", false);
}

// Three letters have six orders. The original and the two neighbour swaps, which Transpositions
// has tried, are left out, and the other three are tried here: "aminal" becomes "animal" by
// reversing "min".
void TSuggestionBuilder::AdjacentTriples() {
    if (n_ < 3) return;
    for (size_t k = 0; k + 2 < n_; ++k) {
        const char a = word_[k], b = word_[k + 1], c = word_[k + 2];
        for (const std::array<char, 3> order :
             {std::array{c, b, a}, std::array{b, c, a}, std::array{c, a, b}}) {
            std::string candidate = word_;
            for (size_t i = 0; i < 3; ++i)
                candidate[k + i] = MatchCase(word_[k + i], order[i]);
            AddWhenFound(std::move(candidate));
        }
    }
}

// Collects into a scratch list with counters of its own, because the word asked for is only a part
// of word_ and must not change plain_ or corrections_. The first entry found decides the capitals.
bool TSuggestionBuilder::LookupIgnoringCase(std::string& word) {
    std::vector<std::string> scratch;
    int32_t plain = 0, corrections = 0;
    Collect(word, scratch, plain, corrections, true);
    if (scratch.empty()) return false;
    if (!checker_.IsCaseCompatible(word, scratch[0])) word = scratch[0];
    return true;
}

// Needs a non-empty word. The returned position makes Splits skip the same place, so a prefix not
// marked Spaced is not proposed as a separate word. This holds even when the rest is unknown and
// nothing was added here.
size_t TSuggestionBuilder::SuggestPrefixForms() {
    const std::string upper = ToUpperCase(language_, word_);
    const TPrefixForm* form = nullptr;
    for (const TPrefixForm& f : kPrefixForms) {
        if (upper[0] < f.Prefix[0]) break;
        // At least three characters must follow the prefix. A word too short for a long prefix can
        // still match a shorter one further down the table.
        if (upper.starts_with(f.Prefix) && f.Prefix.size() + 2 < word_.size()) {
            form = &f;
            break;
        }
    }
    if (!form) return std::string::npos;
    const size_t split = form->Prefix.size();
    std::string rest = word_.substr(split);
    if (!LookupIgnoringCase(rest)) return split;
    const std::string written = word_.substr(0, split);
    // Calls for a hyphen where two equal vowels would meet, as in "anti-intellectual". The listed
    // prefixes are written together even then, as in "reelect".
    auto vowelRule = [&] {
        static constexpr std::string_view kNoHyphen[] = {"CO", "DE", "PRE", "PRO", "RE"};
        return IsPlainVowel(rest[0]) && Upper(rest[0]) == Upper(written.back()) &&
               std::find(std::begin(kNoHyphen), std::end(kNoHyphen), form->Prefix) ==
                   std::end(kNoHyphen);
    };
    // Stays true for mode 2, and for mode 1 in any English other than that of the United States
    // (1033). There, mode 1 keeps the hyphen before a capitalised rest, or before an all-capital
    // rest whose lower-case form is unknown, and otherwise follows the vowel rule.
    bool hyphenated = true;
    if (form->Mode == 0) {
        hyphenated = vowelRule();
    } else if (form->Mode == 1 && language_ == 1033) {
        if (HasCapitalizedPart(language_, rest))
            hyphenated = true;
        else if (!IsAllUpperCase(language_, rest) || Found(ToLowerCase(language_, rest)))
            hyphenated = vowelRule();
    }
    if (hyphenated) Add(written + "-" + rest);
    if (form->Spaced) Add(written + " " + rest);
    return split;
}

// Proposes two words at each position where both halves are known: "alot" gives "a lot". Nothing
// is split when a dictionary correction exists, or when the word contains an apostrophe or hyphen.
void TSuggestionBuilder::Splits() {
    if (corrections_ != 0) return;
    if (word_.find_first_of("'-") < n_) return;
    const size_t prefixEnd = english_ ? SuggestPrefixForms() : std::string::npos;
    for (size_t k = 1; k < n_; ++k) {
        if (k == prefixEnd) continue;
        const std::string left = word_.substr(0, k), right = word_.substr(k);
        if (english_ && IsSplitExclusion(ToLowerCase(language_, right))) continue;
        if (Found(left) && Found(right)) Add(left + " " + right);
    }
}

// The shortest case is two characters, the period and two more, hence 5.
void TSuggestionBuilder::PeriodSplit() {
    if (n_ < 5) return;
    const std::string_view head(word_.data(), n_);
    const size_t p = head.find('.');
    // end.Start: the period of a missing space between two sentences.
    if (p == std::string::npos || head.find('.', p + 1) != std::string::npos) return;
    // Two characters are required on each side, which leaves abbreviations such as "e.g." whole.
    // For "end.start", p is 3 and n_ is 9, and the result is "end. Start".
    if (p < 2 || p + 3 > n_) return;
    const std::string before = word_.substr(0, p);
    std::string after = word_.substr(p + 1);
    if (!Found(before) || !Found(after)) return;
    if (IsAllLowerCase(language_, after)) after = CapitalizeFirst(after);
    Add(before + ". " + after);
}

// Tells whether the text around the reported word uses straight quotes. The closest quote before
// the word decides, however far back it is; the text after it is searched only if there is none.
// Without any quote the answer is false, so typographic quotes may be used.
bool TSuggestionBuilder::NearestQuoteIsStraight() const {
    const std::string& text = checker_.reportedParagraph_;
    const auto size = static_cast<int64_t>(text.size());
    // The index is signed and 64 bits wide so that it can pass below 0 and end the loop.
    for (int64_t i = std::min<int64_t>(checker_.reportedOffset_, size) - 1; i >= 0; --i)
        if (IsQuoteChar(text[static_cast<size_t>(i)])) return text[static_cast<size_t>(i)] == '"';
    for (int64_t i = int64_t(checker_.reportedOffset_) + checker_.reportedLength_ + 1; i < size;
         ++i)
        if (i >= 0 && IsQuoteChar(text[static_cast<size_t>(i)]))
            return text[static_cast<size_t>(i)] == '"';
    return false;
}

// Restores a missing space around a single mark inside the word. A second mark, or one at either
// end, makes the place of the space unclear, and nothing is proposed.
void TSuggestionBuilder::PunctuationSplit() {
    if (n_ < 3) return;
    size_t p = std::string::npos;
    for (size_t i = 0; i < n_; ++i) {
        if (!IsSplitMark(word_[i])) continue;
        if (p != std::string::npos) return;
        p = i;
    }
    if (p == std::string::npos || p == 0 || p + 1 >= word_.size()) return;
    const std::string before = word_.substr(0, p);
    std::string after = word_.substr(p + 1);
    if (!Found(before) || !Found(after)) return;
    const char mark = word_[p];
    // The mark decides the side of the space: before an opening mark ("said(he" to "said (he"),
    // after any other ("one,two" to "one, two"). After "!" and "?" a new sentence starts, so a
    // lower-case word is capitalised.
    switch (mark) {
    case '(':
    case kLowQuote:
    case kLeftQuote:
    case kLeftGuillemet:
        Add(before + " " + mark + after);
        return;
    case '!':
    case '?':
        if (IsAllLowerCase(language_, after)) after = CapitalizeFirst(after);
        Add(before + mark + " " + after);
        return;
    // A straight quote does not show whether it opens or closes, so both readings are proposed,
    // the opening one first. Typographic quotes replace it only when the language's rules allow
    // them and the nearest quote in the text is not straight.
    case '"': {
        char opening = '"', closing = '"';
        const TAutocorrectLangOptions rules(language_);
        if (rules.AllowQuotes && !NearestQuoteIsStraight()) {
            static constexpr std::array<std::pair<char, char>, 4> kStyles = {
                {{kLeftQuote, kRightQuote},
                 {kLeftGuillemet, kRightGuillemet},
                 {kLowQuote, kLeftQuote},
                 {kRightGuillemet, kLeftGuillemet}}};
            // A style number outside the table falls back to the first pair.
            const auto& style = kStyles[rules.Quotes < kStyles.size() ? rules.Quotes : 0];
            opening = style.first;
            closing = style.second;
        }
        Add(before + " " + opening + after);
        Add(before + closing + " " + after);
        return;
    }
    default:
        Add(before + mark + " " + after);
        return;
    }
}

// The numeral is added without asking the lexicons, so "xiv" can give "XIV" even if no dictionary
// has it. Values above 2500 are refused.
void TSuggestionBuilder::RomanNumeral() {
    if (IsAllUpperCase(language_, word_)) return;
    const std::string upper = ToUpperCase(language_, word_);
    if (upper.find_first_not_of("CDILMVX") == std::string::npos &&
        RomanToNumber(upper, 2501) <= 2500)
        Add(upper);
}

// The steps build on each other: scores are taken while entries still have their dictionary
// spelling, recasing follows, and duplicates are removed last because recasing can create them.
void TSuggestionBuilder::OrderAndTrim() {
    const auto top = static_cast<size_t>(plain_ + corrections_);
    const auto plain = static_cast<size_t>(plain_);
    if (!list_.empty() && list_[0].empty()) list_.erase(list_.begin());

    // Suggestions in another case class than the word go last.
    const std::string key = CaseFoldKey(language_, word_);
    const bool wordHasUpper = !IsAllLowerCase(language_, word_);
    const bool wordHasLower = !IsAllUpperCase(language_, word_);
    // Starts at the last entry but one, since the last is already at the end, and walks backwards
    // so that an erase shifts only entries already visited. Entries below top are not moved. With
    // fewer than two entries the body does not run.
    for (size_t i = list_.size() >= 2 ? list_.size() - 1 : 0; i-- > top;) {
        const std::string& s = list_[i];
        // An entry that differs from the word only in case is probably what was meant, so it keeps
        // its place.
        if (CaseFoldKey(language_, s) == key) continue;
        if ((HasCapitalizedPart(language_, s) && !wordHasUpper) ||
            (IsAllUpperCase(language_, s) && wordHasLower)) {
            std::string moved = std::move(list_[i]);
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
            list_.push_back(std::move(moved));
        }
    }

    // Sorting needs at least two entries after the first plain ones.
    if (list_.size() > plain + 1) {
        // The counts are read by a thread of their own at start-up; while it runs the menu
        // does not wait for it.
        const bool counts = !checker_.WordCacheLoading();
        if (counts) checker_.WaitForWordCache();
        std::vector<std::pair<int32_t, std::string>> scored;
        // A priority word counts as five uses. One that was learned once and typed twice scores 5
        // + 1 + 2 = 8 and goes before an ordinary word typed seven times.
        auto score = [&](const std::string& s) {
            int32_t value = checker_.IsPriorityWord(s) ? 5 : 0;
            if (counts) {
                const TCountedWordList& learned = checker_.LearnedWords();
                const TCountedWordList& typed = checker_.TypedPhrases();
                if (const int32_t i = learned.IndexOf(s); i >= 0)
                    value += learned.Counts[static_cast<size_t>(i)];
                if (const int32_t i = typed.IndexOf(s); i >= 0)
                    value += typed.Counts[static_cast<size_t>(i)];
            }
            return value;
        };
        auto sortRange = [&](size_t from, size_t to) {
            if (from >= to || to > list_.size()) return;
            scored.clear();
            for (size_t i = from; i < to; ++i)
                scored.emplace_back(score(list_[i]), std::move(list_[i]));
            // Stability leaves entries with equal scores in the order in which the rules added
            // them.
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t i = from; i < to; ++i)
                list_[i] = std::move(scored[i - from].second);
        };
        sortRange(top, list_.size());
        // Corrections are ranked only among themselves, so frequency cannot push them behind
        // ordinary candidates. The upper bound is clamped because removing an empty first entry
        // can leave the list shorter than top.
        if (corrections_ > 1) sortRange(plain, std::min(top, list_.size()));
    }

    // An all-capital word gets all-capital suggestions; a capitalised one changes only those
    // wholly in lower case, so names with inner capitals survive.
    if (!wordHasLower) {
        for (size_t i = plain; i < list_.size(); ++i)
            list_[i] = ToUpperCase(language_, list_[i]);
    } else if (IsUpperLetter(word_[0])) {
        for (size_t i = plain; i < list_.size(); ++i)
            if (IsAllLowerCase(language_, list_[i])) list_[i] = CapitalizeFirst(list_[i]);
    }

    // 3084 is Canadian French, where capitals are also written without accents. The plain form is
    // inserted directly after the accented one, "École" then "Ecole", and going backwards keeps
    // the indices still to be visited valid.
    if (language_ == 3084) {
        for (size_t i = list_.size(); i-- > 0;) {
            std::string stripped = StripCapitalAccents(list_[i]);
            if (std::find(list_.begin(), list_.end(), stripped) == list_.end())
                list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(i + 1),
                             std::move(stripped));
        }
    }

    // The first copy is kept, so a word stays at its best rank. The cut comes after this, so
    // duplicates do not use up places among the six.
    std::vector<std::string> unique;
    for (std::string& s : list_)
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(std::move(s));
    if (unique.size() > MAX_SUGGESTIONS) unique.resize(MAX_SUGGESTIONS);
    list_ = std::move(unique);
}

// Statistics are reset before the empty test, so an empty word does not leave the previous
// request's numbers behind. That test also protects the rules that read word_[0]. OrderAndTrim
// must stay last, because it relies on the final counts and list.
void TSuggestionBuilder::Run() {
    checker_.suggestStats_ = {};
    if (word_.empty()) return;
    CaseVariants();
    if (french_) FrenchAccents();
    NegationPrefixes();
    Endings();
    Transpositions();
    Deletions();
    WildcardMatches();
    FToPh();
    YAndIe();
    AdjacentTriples();
    Splits();
    PeriodSplit();
    PunctuationSplit();
    RomanNumeral();
    OrderAndTrim();
}

} // namespace vel
