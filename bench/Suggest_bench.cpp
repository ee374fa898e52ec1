// Suggestions for 1,000 misspelt words each in English and French, with the installed Hunspell
// dictionaries: a hundred common misspellings, then words of the dictionary itself with one
// typing slip each (two letters exchanged, one dropped, doubled or replaced, French accents
// left out), every one of them checked to be misspelt. For every word the checker's whole
// suggestion step (what the spelling menu and the dialog ask for) is timed, and within it the
// time of Hunspell's own suggest call: the difference is what our own rules add around
// Hunspell's list, their lookups included. Two suggest calls on one word differ by tens of
// milliseconds on a busy machine, so our rules are not measured as the difference of two
// separate calls.
//
// Goals: our rules add at most 5 ms to Hunspell's median (added_median_ms), and no word takes
// more than 50 ms beyond Hunspell's own call (added_max_ms); Hunspell's median is the floor.
// The spelling menu's word (CheckWordAtCaret with suggestions) is timed too. LibreOffice's
// Hunspell suggestions for the same words, through its scripting interface, are printed after
// ours.

#include "bench/EngineSetup.h"
#include "bench/HunspellClock.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace vel;

constexpr int32_t kEnglishUS = 0x0409, kFrench = 0x040C;

const std::vector<std::string> EnglishCommonMisspellings = {
    "teh",        "hte",        "eht",        "alot",       "acommodate",   "accross",
    "adress",     "agressive",  "apparant",   "arguement",  "basicly",      "begining",
    "beleive",    "buisness",   "calender",   "camoflage",  "catagory",     "cemetary",
    "changable",  "collegue",   "comming",    "commitee",   "completly",    "concious",
    "curiousity", "definately", "dilemna",    "dissapoint", "embarass",     "enviroment",
    "existance",  "experiance", "familar",    "finaly",     "foriegn",      "fourty",
    "freind",     "goverment",  "grammer",    "gaurd",      "happend",      "harrass",
    "heirarchy",  "humerous",   "ignorence",  "immediatly", "independant",  "interupt",
    "irrelevent", "knowlege",   "liason",     "libary",     "lisence",      "maintainance",
    "millenium",  "mispell",    "neccessary", "noticable",  "occassion",    "occured",
    "occurence",  "paralel",    "parliment",  "peice",      "perseverence", "persue",
    "posession",  "potatos",    "prefered",   "presance",   "privelege",    "probaly",
    "publically", "realy",      "recieve",    "reccomend",  "refered",      "relevent",
    "religous",   "remeber",    "resistence", "rythm",      "sieze",        "seperate",
    "similiar",   "sincerly",   "speach",     "succesful",  "suprise",      "tatoo",
    "tendancy",   "threshhold", "tommorow",   "tounge",     "truely",       "unforseen",
    "untill",     "wierd",      "writting",   "Fotograph"};

// One-byte text of the French code page (1252).
const std::vector<std::string> FrenchCommonMisspellings = {
    "acceuil",         "apeller",       "aparament",      "aggresif",
    "ammener",         "appercevoir",   "apartement",     "batiment",
    "bibliotheque",    "boulverser",    "cauchemard",     "comission",
    "courrir",         "dilemne",       "developement",   "embarasser",
    "enmener",         "exellent",      "familliarite",   "fesait",
    "innondation",     "language",      "mourrir",        "nourir",
    "ortographe",      "parmis",        "personalite",    "plutot",
    "quelquechose",    "rapeller",      "receuvoir",      "succes",
    "traffic",         "tranquile",     "vraiement",      "addresse",
    "aujourdhui",      "beaucoups",     "bientot",        "chaqu'un",
    "connection",      "devellopper",   "dizieme",        "exagerrer",
    "enthousiame",     "exeption",      "fonctionement",  "gouvernment",
    "hopital",         "immediatement", "interressant",   "malgres",
    "mechant",         "milieus",       "naturelement",   "occurence",
    "parcequ'il",      "pharmatie",     "poid",           "professionel",
    "quotidiennement", "raisonement",   "recommendation", "reponce",
    "resonnance",      "sincerement",   "sucrre",         "syntaxte",
    "temperatur",      "tradtion",      "univer",         "vehicule",
    "vetement",        "voyagueur",     "accomoder",      "agrandissment",
    "ameliorer",       "anniversair",   "apprentisage",   "assurement",
    "atterir",         "auparavent",    "bizzare",        "boullir",
    "cahos",           "carrefourd",    "cieu",           "collegue",
    "confortablement", "corespondance", "courageu",       "dailleurs",
    "deffendre",       "dehor",         "differant",      "dificile",
    "echaper",         "efficasse",     "enfantillage",   "environement"};

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(percent / 100 * static_cast<double>(values.size() - 1));
    return values[index];
}

constexpr size_t kWordsPerLanguage = 1000;

// One typing slip in a word of the dictionary (one-byte text), chosen by `kind`.
std::string Slip(const std::string& word, size_t kind, int32_t language) {
    std::string out = word;
    const size_t at = 1 + kind % (word.size() - 2);
    switch (kind % 5) {
    case 0:
        std::swap(out[at], out[at + 1]);
        break;
    case 1:
        out.erase(at, 1);
        break;
    case 2:
        out.insert(at, 1, out[at]);
        break;
    case 3:
        out[at] = out[at] == 'e' ? 'a' : 'e';
        break;
    default: {
        // French words lose their accents; English words get a letter of the next key.
        bool changed = false;
        if ((language & 0x3FF) == 12)
            for (char& c : out) {
                const auto b = static_cast<uint8_t>(c);
                if (b >= 0xE8 && b <= 0xEB) c = 'e', changed = true;
                if (b == 0xE0 || b == 0xE2) c = 'a', changed = true;
                if (b == 0xF4) c = 'o', changed = true;
            }
        if (!changed) out[at] = out[at] == 'z' ? 'a' : static_cast<char>(out[at] + 1);
    }
    }
    return out;
}

// The common misspellings, then slips in words spread evenly over the dictionary, up to
// kWordsPerLanguage misspelt words.
std::vector<std::string> MisspeltWords(TSpellchecker& checker, const std::string& dictionary,
                                       const std::vector<std::string>& common) {
    std::vector<std::string> words = common, stems;
    std::ifstream in(dictionary);
    std::string line;
    std::getline(in, line); // the count
    while (std::getline(in, line)) {
        const std::string stem = line.substr(0, line.find_first_of("/ \t"));
        // Plain lower-case words: no names, abbreviations or compounds.
        if (stem.size() < 5 || stem.size() > 16) continue;
        const std::string text = checker.WideToLanguageText(Utf8ToWide(stem));
        if (!IsAllLowerCase(checker.Language(), text) ||
            text.find_first_of("-'. 0123456789") != std::string::npos)
            continue;
        stems.push_back(text);
    }
    const size_t wanted = kWordsPerLanguage - words.size();
    const size_t step = std::max<size_t>(1, stems.size() / (wanted * 2));
    for (size_t i = 0; i < stems.size() && words.size() < kWordsPerLanguage; i += step) {
        std::string slip = Slip(stems[i], i / step, checker.Language());
        if (checker.CheckWord(slip, false, nullptr) == srMisspelt) words.push_back(std::move(slip));
    }
    return words;
}

std::unique_ptr<TSpellcheckManager> MakeManager() {
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/velmoran-suggest-bench/";
    std::filesystem::create_directories(folder);
    auto manager = std::make_unique<TSpellcheckManager>(folder);
    manager->ScanSpellcheckers();
    Options().SpellcheckFlags2 = 0x01F0;
    return manager;
}

// The document of one misspelt word, the caret in it, as the spelling menu meets it.
std::unique_ptr<TDoc> OneWordDocument(const std::string& word, int32_t language) {
    EnsureLayoutReady();
    auto doc = std::make_unique<TDoc>();
    doc->DeleteParagraph(0);
    TMemory run;
    AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
    AppendControlRecord(run, cfLanguage, language);
    run.AppendString("A " + word + " here.");
    AppendControlRecord(run, ccSpecialChar, scParagraphMark);
    TPar* p = doc->InsertParagraph(-1);
    p->RunBuffer = std::move(run);
    p->RebuildCompanion();
    doc->SetCaret(0, 3);
    return doc;
}

void Suggestions(benchmark::State& state, int32_t language, const char* locale,
                 const std::vector<std::string>& common) {
    EnsureLayoutReady();
    std::unique_ptr<TSpellcheckManager> manager = MakeManager();
    TSpellchecker* checker = manager->GetSpellchecker(language, true);
    if (!checker) {
        state.SkipWithError("the language's Hunspell dictionary is not installed");
        return;
    }
    const std::vector<std::string> words =
        MisspeltWords(*checker, checker->FixedLexicons().at(0), common);
    RegisterSpellingLookup(manager.get());
    std::vector<double> alone, ours, hunspell, added, menu, menuOver;
    size_t most = 0, withSuggestions = 0;
    int32_t lookups = 0, accents = 0;
    std::string slowest;
    double slowestAdded = -1;
    for (auto _ : state) {
        alone.clear(), ours.clear(), hunspell.clear(), added.clear();
        menu.clear(), menuOver.clear();
        for (const std::string& word : words) {
            manager->InvalidateResults();
            auto begin = std::chrono::steady_clock::now();
            const std::vector<std::string> own = checker->Suggest(word);
            alone.push_back(Ms(std::chrono::steady_clock::now() - begin));
            std::vector<std::string> suggestions;
            hunspellclock::Reset();
            begin = std::chrono::steady_clock::now();
            checker->CheckWord(word, false, &suggestions);
            const double o = Ms(std::chrono::steady_clock::now() - begin);
            ours.push_back(o);
            hunspell.push_back(hunspellclock::SuggestMilliseconds());
            added.push_back(o - hunspellclock::SuggestMilliseconds());
            if (added.back() > slowestAdded) slowestAdded = added.back(), slowest = word;
            lookups = std::max(lookups, checker->LastSuggestStats().Lookups);
            accents = std::max(accents, checker->LastSuggestStats().AccentVariants);
            most = std::max(most, suggestions.size());
            withSuggestions += !suggestions.empty();
            benchmark::DoNotOptimize(own);
        }
        // The spelling menu's question for a few words, in a document.
        for (size_t i = 0; i < words.size(); i += 50) {
            std::unique_ptr<TDoc> doc = OneWordDocument(words[i], language);
            manager->InvalidateResults();
            hunspellclock::Reset();
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(manager->CheckWordAtCaret(*doc, true).Suggestions.size());
            const double m = Ms(std::chrono::steady_clock::now() - begin);
            menu.push_back(m);
            menuOver.push_back(m - hunspellclock::SuggestMilliseconds());
        }
    }
    RegisterSpellingLookup(nullptr);
    const double addedMedian = Percentile(ours, 50) - Percentile(hunspell, 50);
    const double addedMax = Percentile(added, 100);
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["hunspell_median_ms"] = Percentile(hunspell, 50);
    state.counters["hunspell_alone_median_ms"] = Percentile(alone, 50);
    state.counters["ours_median_ms"] = Percentile(ours, 50);
    state.counters["added_median_ms"] = addedMedian;
    state.counters["goal_added_median_ms"] = 5;
    state.counters["added_word_median_ms"] = Percentile(added, 50);
    state.counters["added_p99_ms"] = Percentile(added, 99);
    state.counters["added_max_ms"] = addedMax;
    state.counters["goal_added_max_ms"] = 50;
    state.counters["lookups_most"] = lookups;
    state.counters["accent_variants_most"] = accents;
    state.counters["menu_p99_ms"] = Percentile(menu, 99);
    state.counters["menu_over_hunspell_p99_ms"] = Percentile(menuOver, 99);
    state.counters["most_suggestions"] = static_cast<double>(most);
    state.counters["with_suggestions"] = static_cast<double>(withSuggestions) / state.iterations();
    std::printf("%s: %zu words; Hunspell's median %.2f ms (the floor); our rules add %.2f ms to "
                "it (goal at most 5 ms: %s); slowest word %.2f ms beyond Hunspell, \"%s\" "
                "(goal at most 50 ms: %s)\n",
                locale, words.size(), Percentile(hunspell, 50), addedMedian,
                addedMedian <= 5 ? "met" : "MISSED", addedMax,
                WideToUtf8(checker->LanguageTextToWide(slowest)).c_str(),
                addedMax <= 50 ? "met" : "MISSED");

    // LibreOffice's suggestions for the same words (UTF-8 for its bridge).
    const std::string file =
        std::filesystem::temp_directory_path().string() + "/velmoran-suggest-words.txt";
    {
        std::ofstream out(file);
        for (const std::string& word : words)
            out << WideToUtf8(checker->LanguageTextToWide(word)) << '\n';
    }
    RunLibreOfficeScripted({"suggest", file, locale, std::to_string(words.size())});
    std::filesystem::remove(file);
}

void BM_SuggestEnglish(benchmark::State& state) {
    Suggestions(state, kEnglishUS, "en_US", EnglishCommonMisspellings);
}
BENCHMARK(BM_SuggestEnglish)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SuggestFrench(benchmark::State& state) {
    Suggestions(state, kFrench, "fr_FR", FrenchCommonMisspellings);
}
BENCHMARK(BM_SuggestFrench)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
