/*
 * Decides whether two words are forms of one word by collecting the related forms of each and
 * looking for a form that both lists hold. Forms come from the user's groups and the carried
 * inflection groups in the language data; when the carried groups give nothing, they are guessed
 * by taking at most one prefix and one suffix off the word and undoing common spelling changes.
 * The guesses need not be real words: a wrong one matters only if the other word's list holds it
 * too. Forms are compared in lower case, and a form already in a list is not added again.
 */
#include "language/WordStems.h"

#include "core/Languages.h"
#include "language/OverusedWords.h"
#include "language/Spellcheck.h"
#include "language/WordForms.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace vel {

namespace {

// Every prefix that fits is tried, not just the longest: "interview" gives both "view" (inter) and
// "terview" (in). The order of the table therefore has no effect on which stems are found.
constexpr std::array<std::string_view, 34> kEnglishPrefixes = {
    "anti",  "counter", "de",   "dis",   "dys",   "extra", "fore", "hyper", "im",
    "in",    "inter",   "ir",   "mega",  "micro", "mid",   "mini", "mis",   "mono",
    "multi", "non",     "out",  "over",  "post",  "pre",   "pro",  "re",    "semi",
    "sub",   "super",   "tele", "trans", "ultra", "un",    "under"};

// Ordered by their last character.
constexpr std::array<std::string_view, 441> kEnglishSuffixes = {
    "'",           "ic",          "istic",       "'d",         "ed",          "anced",
    "enced",       "ified",       "ioned",       "ered",       "ised",        "icised",
    "alised",      "tionised",    "erised",      "atised",     "itised",      "ated",
    "icated",      "erated",      "ested",       "ized",       "icized",      "alized",
    "tionized",    "erized",      "atized",      "itized",     "hood",        "ee",
    "ance",        "ence",        "icide",       "age",        "like",        "able",
    "ionable",     "isable",      "erisable",    "izable",     "erizable",    "ible",
    "aire",        "ure",         "ture",        "ature",      "ise",         "alise",
    "tionise",     "erise",       "atise",       "itise",      "ate",         "icate",
    "erate",       "ite",         "ive",         "ative",      "ize",         "alize",
    "tionize",     "erize",       "atize",       "itize",      "ing",         "ancing",
    "encing",      "ioning",      "ering",       "ising",      "alising",     "tionising",
    "erising",     "atising",     "itising",     "ating",      "icating",     "erating",
    "esting",      "ifying",      "izing",       "alizing",    "tionizing",   "erizing",
    "atizing",     "itizing",     "ish",         "al",         "ical",        "istical",
    "ial",         "atorial",     "ential",      "inal",       "ional",       "ational",
    "ational",     "itional",     "ental",       "mental",     "estal",       "ual",
    "estual",      "ival",        "atival",      "full",       "ifull",       "ful",
    "ism",         "alism",       "entialism",   "inalism",    "ationalism",  "ionism",
    "tionism",     "ationism",    "atism",       "ivism",      "ativism",     "ian",
    "ician",       "arian",       "itarian",     "ion",        "tion",        "ation",
    "cation",      "ification",   "isation",     "icisation",  "alisation",   "erisation",
    "atisation",   "itisation",   "ization",     "alization",  "atization",   "itization",
    "ition",       "erisazion",   "ship",        "anceship",   "atorship",    "antship",
    "er",          "eer",         "ancer",       "ier",        "ifier",       "iser",
    "atiser",      "izer",        "atizer",      "or",         "ator",        "icator",
    "s",           "'s",          "ics",         "istics",     "ereds",       "hoods",
    "es",          "ances",       "ences",       "icides",     "ees",         "ages",
    "cies",        "acies",       "eracies",     "ancies",     "encies",      "ifies",
    "aries",       "onaries",     "ionaries",    "eries",      "ories",       "atories",
    "ties",        "ities",       "icities",     "alities",    "entialities", "inalities",
    "abilities",   "isabilities", "izabilities", "ibilities",  "arities",     "ivities",
    "alties",      "ables",       "isables",     "izables",    "ibles",       "aires",
    "ures",        "tures",       "atures",      "ises",       "ises",        "alises",
    "tionises",    "erises",      "atises",      "itises",     "enses",       "nesses",
    "ednesses",    "ienesses",    "ablenesses",  "iblenesses", "atenesses",   "ivenesses",
    "ativenesses", "ingnesses",   "alnesses",    "ousnesses",  "ates",        "icates",
    "erates",      "ites",        "entes",       "ives",       "atives",      "izes",
    "alizes",      "tionizes",    "erizes",      "atizes",     "itizes",      "ings",
    "ancings",     "erings",      "isings",      "alisings",   "atings",      "ifyings",
    "izings",      "alizings",    "als",         "icals",      "ials",        "atorials",
    "entials",     "inals",       "ionals",      "ationals",   "ationals",    "itionals",
    "mentals",     "uals",        "estuals",     "ivals",      "ativals",     "fulls",
    "ifulls",      "fuls",        "isms",        "alisms",     "inalisms",    "ationalisms",
    "ionisms",     "tionisms",    "ationisms",   "atisms",     "ivisms",      "ians",
    "icians",      "arians",      "itarians",    "ions",       "tions",       "ations",
    "cations",     "ifications",  "isations",    "icisations", "alisations",  "erisations",
    "atisations",  "itisations",  "izations",    "alizations", "erizations",  "atizations",
    "itizations",  "itions",      "ships",       "anceships",  "atorships",   "antships",
    "ers",         "ancers",      "eers",        "iers",       "ifiers",      "isers",
    "atisers",     "izers",       "atizers",     "ors",        "ators",       "icators",
    "less",        "ateless",     "iveless",     "ionless",    "tionless",    "ness",
    "edness",      "ieness",      "ableness",    "ibleness",   "ateness",     "iveness",
    "ativeness",   "ingness",     "ishness",     "iness",      "liness",      "ariness",
    "itariness",   "alness",      "entialness",  "fullness",   "fulness",     "tionness",
    "lessness",    "ousness",     "uousness",    "ants",       "ents",        "ients",
    "ments",       "isements",    "izements",    "ests",       "iests",       "ists",
    "alists",      "entialists",  "ationalists", "ionists",    "tionists",    "ationists",
    "erists",      "atists",      "us",          "ous",        "ious",        "itious",
    "uous",        "ivous",       "ant",         "ent",        "ient",        "ment",
    "isement",     "izement",     "est",         "iest",       "ist",         "alist",
    "entialist",   "ationalist",  "ionist",      "tionist",    "ationist",    "erist",
    "atist",       "cy",          "acy",         "eracy",      "ancy",        "ency",
    "ify",         "ly",          "ably",        "isably",     "izably",      "ibly",
    "edly",        "atedly",      "ately",       "ively",      "atively",     "ingly",
    "atingly",     "ishly",       "ily",         "arily",      "orily",       "ally",
    "ically",      "istically",   "ially",       "atorially",  "entially",    "ionally",
    "ationally",   "ationally",   "entally",     "estally",    "ually",       "estually",
    "fully",       "ifully",      "arly",        "lessly",     "ionlessly",   "ousnessly",
    "ously",       "iously",      "uously",      "antly",      "ently",       "ary",
    "onary",       "ionary",      "tionary",     "itary",      "ery",         "ory",
    "atory",       "icatory",     "ty",          "ity",        "icity",       "ality",
    "entiality",   "inality",     "ability",     "isability",  "izability",   "ibility",
    "arity",       "ivity",       "alty",
};

// French loses only a final s, and none of the English spelling changes are applied to what is
// left.
constexpr std::array<std::string_view, 1> kFrenchSuffixes = {"s"};

// Here y counts as a vowel, and IsConsonant leaves it out to match. Both know only plain
// lower-case letters, so an accented letter or an apostrophe is neither vowel nor consonant.
bool IsVowel(char c) {
    return std::string_view("aeiouy").find(c) != std::string_view::npos;
}

bool IsConsonant(char c) {
    return std::string_view("bcdfghjklmnpqrstvwxz").find(c) != std::string_view::npos;
}

// n must not exceed the length of w: the subtraction would wrap round and the whole word would
// come back. Callers check the length first.
std::string Without(std::string_view w, size_t n) {
    return std::string(w.substr(0, w.size() - n));
}

// The stems a suffix leaves, with the spelling changes English makes before endings.
void AddSuffixStemCandidates(std::string_view w, std::string_view suffix, bool english,
                             std::vector<std::string>& out) {
    // At least three bytes must stay, so the stem always has a last letter to look at below.
    // "added" less "ed" leaves "add" (2 + 3 = 5) and passes; "used" would leave "us" and is passed
    // over.
    if (suffix.size() + 3 > w.size() || !w.ends_with(suffix)) return;
    const std::string stem = Without(w, suffix.size());
    // The bare stem is kept even when a changed spelling is added below, because the code cannot
    // tell which is right: "adding" needs "add" as it stands, while "stopping" needs the doubled
    // letter undone.
    out.push_back(stem);
    if (!english) return;
    const char c = stem.back();
    if (IsVowel(suffix[0])) {
        const bool doubled = stem.size() >= 2 && stem[stem.size() - 2] == c && IsConsonant(c);
        // A consonant doubled before the ending is made single, "stopped" to "stopp" to "stop",
        // and the k added after c is taken off, "panicking" to "panick" to "panic".
        if (doubled || stem.ends_with("ck")) out.push_back(Without(stem, 1));
        // A y that became i before the ending is put back: "carried" leaves "carri", which gives
        // "carry".
        if (c == 'i') out.push_back(Without(stem, 1) + "y");
        // The ending may have swallowed an e or a y: "making" leaves "mak", which gives "make" and
        // also the idle guess "maky".
        if (IsConsonant(c)) {
            out.push_back(stem + "e");
            out.push_back(stem + "y");
        }
        // Words in ee take only a d, so taking off "ed" removes one e too many: "agreed" leaves
        // "agre", and the e added here gives "agree".
        if (suffix == "ed" && c == 'e') out.push_back(stem + "e");
        // Undoes f turned to v in plurals. Both spellings are offered, as the plural does not show
        // which applies: "wolves" gives "wolf" and "wolfe", "knives" gives "knif" and "knife".
        if (suffix == "es" && c == 'v') {
            out.push_back(Without(stem, 1) + "f");
            out.push_back(Without(stem, 1) + "fe");
        }
    } else if (suffix.starts_with("tion") && c == 'i') {
        // Reached only for suffixes that begin with a consonant: "abolition" less "tion" leaves
        // "aboli", which gives "abolish".
        out.push_back(stem + "sh");
    }
}

// The English spellings of y, ie and ies endings, and ph for f.
void AddEnglishEndingVariants(const std::string& w, std::vector<std::string>& out) {
    const size_t n = w.size();
    // Counts from the end of the word, 0 being the last letter, so the number passed is the length
    // of the ending and the letter tested is the one just before it. A position past the start
    // gives false.
    auto consonantAt = [&](size_t from_end) {
        return n > from_end && IsConsonant(w[n - 1 - from_end]);
    };
    // "happy" gives "happ" and "happe". The minimum lengths here and below grow with the ending,
    // so that a usable stem remains.
    if (n > 4 && w.ends_with("y") && consonantAt(1)) {
        out.push_back(Without(w, 1));
        out.push_back(Without(w, 1) + "e");
    }
    // "cookie" gives "cook", "cooke" and "cooky"; the ies case below does the same for "cookies",
    // so that singular and plural reach the same stems.
    if (n > 5 && w.ends_with("ie") && consonantAt(2)) {
        for (const char* tail : {"", "e", "y"})
            out.push_back(Without(w, 2) + tail);
    }
    if (n > 6) {
        if (w.ends_with("ies") && consonantAt(3))
            for (const char* tail : {"", "e", "y"})
                out.push_back(Without(w, 3) + tail);
        // Only "ry" goes and the t stays: "chemistry" gives "chemist". The "tries" case further
        // down takes four letters off "chemistries" for the same result.
        if (w.ends_with("try")) out.push_back(Without(w, 2));
        if (w.find("ph") != std::string::npos) {
            std::string f = w;
            // Every ph is replaced in the one copy, so "photograph" gives "fotograf" and no
            // half-changed spelling. The search can go on one place further because the two
            // letters have become one.
            for (size_t at = f.find("ph"); at != std::string::npos; at = f.find("ph", at + 1))
                f.replace(at, 2, "f");
            out.push_back(f);
        }
    }
    if (n > 8 && w.ends_with("tries")) out.push_back(Without(w, 4));
}

// phobia to phobe, men to man.
void AddEnglishWordEndings(const std::string& word, std::vector<std::string>& out) {
    // No word ends in more than one of these, so at most one candidate is added. Three letters
    // must stand before the ending: "firemen" gives "fireman", but "women" is too short.
    static constexpr std::pair<std::string_view, std::string_view> endings[] = {
        {"phobiacs", "phobe"}, {"phobiac", "phobe"}, {"phobia", "phobe"}, {"men", "man"}};
    for (const auto& [ending, replacement] : endings)
        if (ending.size() + 3 <= word.size() && word.ends_with(ending))
            out.push_back(Without(word, ending.size()) + std::string(replacement));
}

// Lets a long word in e meet forms that lost the e: "believe" gives "believ", which is also what
// "believing" leaves without "ing". Words of six letters or fewer keep their e.
void AddTrimmedE(const std::string& w, std::vector<std::string>& out) {
    if (w.size() > 6 && w.back() == 'e') out.push_back(Without(w, 1));
}

} // namespace

// Works in two lists: working holds the spellings whose endings are to be taken off, found gathers
// all that may be reported. The length and index filter comes last and is applied to the word
// itself too, so a word such as "cat" adds nothing.
void GetStemCandidates(std::string_view typed, int32_t language, std::vector<std::string>& list,
                       const std::function<bool(const std::string&)>& inInflectionIndex,
                       bool removePrefixes) {
    // The low ten bits of a language id are the primary language, so 0x409 and 0x809 both give 9
    // and all kinds of English share the tables.
    const int32_t primary = language & 0x3FF;
    const bool english = primary == primary::English;
    const std::string word = ToLowerCase(language, typed);
    std::vector<std::string> found{word};
    if (primary == primary::English || primary == primary::French) {
        std::vector<std::string> working{word};
        if (english) AddTrimmedE(word, working);
        if (english && removePrefixes)
            for (std::string_view prefix : kEnglishPrefixes) {
                // At least four letters must follow the prefix: "rebuild" gives "build", but
                // "redo" is left whole. The first-letter test merely spares the longer comparison.
                if (prefix[0] != word[0] || prefix.size() + 4 > word.size() ||
                    !word.starts_with(prefix))
                    continue;
                const std::string rest = word.substr(prefix.size());
                // The rest joins the working list so that it loses its suffix too: "rebuilding"
                // gives "building" here and "build" in the loop below. What AddEnglishWordEndings
                // makes goes to found instead and is not cut further.
                working.push_back(rest);
                AddTrimmedE(rest, working);
                AddEnglishWordEndings(rest, found);
            }
        // The count is fixed before any suffix is taken off, so the stems the loop appends are not
        // cut again. One suffix per spelling is the rule, which is why the table spells out joined
        // endings such as "ationally".
        const size_t before = working.size();
        for (size_t i = before; i-- > 0;) {
            // This has to be a copy: the calls below append to working, which may move its strings
            // and leave a reference dangling.
            const std::string w = working[i];
            if (w.empty()) continue;
            const auto suffixes = english ? std::span<const std::string_view>(kEnglishSuffixes)
                                          : std::span<const std::string_view>(kFrenchSuffixes);
            for (std::string_view suffix : suffixes)
                if (suffix.back() == w.back()) AddSuffixStemCandidates(w, suffix, english, working);
            if (english) AddEnglishEndingVariants(w, working);
        }
        found.insert(found.end(), working.begin(), working.end());
        if (english) AddEnglishWordEndings(word, found);
    }
    // Each candidate once; too short to tell a word, or an irregular form the inflection
    // data knows better, it goes.
    for (std::string& candidate : found) {
        if (candidate.size() < 4 || (inInflectionIndex && inInflectionIndex(candidate))) continue;
        if (std::find(list.begin(), list.end(), candidate) == list.end())
            list.push_back(std::move(candidate));
    }
}

namespace {

// Adds the forms of a word but not the word itself at this level. The list also serves as the
// record of visited forms, which ends the recursion when the user's sets refer to each other in a
// circle.
void CollectRelatedForms(const TOverusedWords_LangData& data, const std::string& word,
                         int32_t language, std::vector<std::string>& list, int depth) {
    std::vector<std::pair<std::string, int32_t>> forms;
    AppendWordGroup(data, word, 0, forms, data.CustomInflectionIndex, data.CustomInflectedForms);
    // Entries below this index come from the user's sets, those from it on from the carried groups
    // or the stems. The loop needs the border to know which forms to follow.
    const size_t custom = forms.size();
    AppendWordGroup(data, word, 0, forms, data.InflectionIndex, data.InflectionGroups);
    // Stems are guessed only when the carried groups added nothing. A hit in the user's sets alone
    // does not prevent it.
    if (forms.size() == custom) {
        std::vector<std::string> stems;
        GetStemCandidates(word, language, stems);
        for (std::string& stem : stems)
            forms.emplace_back(std::move(stem), 0);
    }
    for (size_t i = 0; i < forms.size(); ++i) {
        std::string form = ToLowerCase(language, forms[i].first);
        if (form == word || std::find(list.begin(), list.end(), form) != list.end()) continue;
        // The form has to be in the list before the recursive call, or a set leading back to it
        // would be followed again.
        list.push_back(form);
        // The user's sets reach further: the forms of their forms are related too.
        if (i < custom && depth < 16) CollectRelatedForms(data, form, language, list, depth + 1);
    }
}

} // namespace

void CollectRelatedForms(const TOverusedWords_LangData& data, std::string_view word,
                         std::vector<std::string>& list) {
    const std::string self = ToLowerCase(data.Language, word);
    CollectRelatedForms(data, self, data.Language, list, 0);
    // The word may be there already, put in by the recursion through a form that leads back to it.
    // Otherwise it is added here, so even a word too short for stems has itself in its list.
    if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void CollectRelatedForms(std::string_view word, int32_t language, std::vector<std::string>& list) {
    // From here on the language stored in the data, not the id passed in, decides the lower-casing
    // and the choice of stem tables.
    CollectRelatedForms(GetOverusedWordsData(language), word, list);
}

bool AreFormsOfSameWord(const std::string& w1, const std::string& w2, int32_t language,
                        TSpellchecker* checker, std::unordered_map<std::string, bool>* cache) {
    return AreFormsOfSameWord(GetOverusedWordsData(language), w1, w2, checker, cache);
}

bool AreFormsOfSameWord(const TOverusedWords_LangData& data, const std::string& w1,
                        const std::string& w2, TSpellchecker* checker,
                        std::unordered_map<std::string, bool>* cache) {
    // The key holds the words as given, so "run/ran" and "ran/run" are two entries. It names
    // neither the language nor the checker, so one cache must be kept to one language's data and
    // one checker.
    const std::string key = w1 + "/" + w2;
    if (cache)
        if (const auto it = cache->find(key); it != cache->end()) return it->second;
    const int32_t language = data.Language;
    // Gives the number of the first group listed for the word, or -1 when it is in none. The index
    // must be sorted by word; the 0 in the searched pair is a filler the comparison ignores.
    const auto firstGroup = [&](const TWordGroupIndex& index, const std::string& w) {
        const std::string lowered = ToLowerCase(language, w);
        const auto it =
            std::lower_bound(index.begin(), index.end(), std::make_pair(lowered, 0),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        return it != index.end() && it->first == lowered ? it->second : -1;
    };
    const auto sameGroup = [&](const TWordGroupIndex& index) {
        const int32_t g = firstGroup(index, w1);
        // Without the test for g >= 0, two words missing from the index would both give -1 and
        // pass as members of one group.
        return g >= 0 && g == firstGroup(index, w2);
    };
    // This is only the gate: passing it leads to the comparison of forms below, while failing it
    // settles the answer as false without collecting any.
    bool same = !checker ||
                GetCaseClass(language, checker->GetWordCaseForm(w1)) ==
                    GetCaseClass(language, checker->GetWordCaseForm(w2)) ||
                sameGroup(data.InflectionIndex) || sameGroup(data.CustomInflectionIndex);
    if (same) {
        std::vector<std::string> a, b;
        // With no carried group for either, "making" gives "make" through "mak" and "makes" gives
        // it by losing its s, so the two lists meet. Only the first list is sorted, as only it is
        // searched.
        CollectRelatedForms(data, w1, a);
        CollectRelatedForms(data, w2, b);
        std::sort(a.begin(), a.end());
        same = std::any_of(b.begin(), b.end(), [&](const std::string& form) {
            return !form.empty() && std::binary_search(a.begin(), a.end(), form);
        });
    }
    if (cache) (*cache)[key] = same;
    return same;
}

} // namespace vel
