// Suggestions for 100 common misspellings each in English and French, with the installed
// Hunspell dictionaries. For every word the checker's whole suggestion step (what the
// spelling menu and the dialog ask for) is timed, and within it the time of Hunspell's own
// calls: the difference is what our steps add around Hunspell's list. Hunspell's suggest
// call alone on the same word is printed beside (the floor). Two suggest calls on one word
// differ by tens of milliseconds on a busy machine, so our steps are not measured as the
// difference of two separate calls.
//
// Goal: our steps beyond Hunspell's own call at most 5 ms a word at the 99th percentile
// (beyond_p99_ms); the spelling menu's word (CheckWordAtCaret with suggestions) within
// Hunspell's time + 10 ms (menu_over_hunspell_p99_ms). LibreOffice's Hunspell suggestions for
// the same words, through its scripting interface, are printed after ours.

#include "bench/EngineSetup.h"
#include "bench/HunspellClock.h"
#include "bench/LibreOfficeScripted.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/Document.h"
#include "language/SpellcheckManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace vel;

constexpr int32_t kEnglishUS = 0x0409, kFrench = 0x040C;

const std::vector<std::string> EnglishWords = {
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
const std::vector<std::string> FrenchWords = {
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

void Suggestions(benchmark::State& state, int32_t language, const std::vector<std::string>& words,
                 const char* locale) {
    EnsureLayoutReady();
    std::unique_ptr<TSpellcheckManager> manager = MakeManager();
    TSpellchecker* checker = manager->GetSpellchecker(language, true);
    if (!checker) {
        state.SkipWithError("the language's Hunspell dictionary is not installed");
        return;
    }
    RegisterSpellingLookup(manager.get());
    std::vector<double> ours, hunspell, beyond, inside, calls, menu, menuOver;
    size_t most = 0, withSuggestions = 0;
    for (auto _ : state) {
        ours.clear(), hunspell.clear(), beyond.clear(), inside.clear(), calls.clear();
        menu.clear(), menuOver.clear();
        for (const std::string& word : words) {
            manager->InvalidateResults();
            auto begin = std::chrono::steady_clock::now();
            const std::vector<std::string> own = checker->Suggest(word);
            const double h = Ms(std::chrono::steady_clock::now() - begin);
            std::vector<std::string> suggestions;
            hunspellclock::Reset();
            begin = std::chrono::steady_clock::now();
            checker->CheckWord(word, false, &suggestions);
            const double o = Ms(std::chrono::steady_clock::now() - begin);
            hunspell.push_back(h);
            ours.push_back(o);
            beyond.push_back(o - hunspellclock::Milliseconds());
            inside.push_back(hunspellclock::Milliseconds());
            calls.push_back(static_cast<double>(hunspellclock::calls));
            most = std::max(most, suggestions.size());
            withSuggestions += !suggestions.empty();
            benchmark::DoNotOptimize(own);
        }
        // The spelling menu's question for a few words, in a document.
        for (size_t i = 0; i < words.size(); i += 10) {
            std::unique_ptr<TDoc> doc = OneWordDocument(words[i], language);
            manager->InvalidateResults();
            hunspellclock::Reset();
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(manager->CheckWordAtCaret(*doc, true).Suggestions.size());
            const double m = Ms(std::chrono::steady_clock::now() - begin);
            menu.push_back(m);
            menuOver.push_back(m - hunspellclock::Milliseconds());
        }
    }
    RegisterSpellingLookup(nullptr);
    state.counters["words"] = static_cast<double>(words.size());
    state.counters["hunspell_median_ms"] = Percentile(hunspell, 50);
    state.counters["hunspell_p99_ms"] = Percentile(hunspell, 99);
    state.counters["ours_median_ms"] = Percentile(ours, 50);
    state.counters["ours_p99_ms"] = Percentile(ours, 99);
    state.counters["hunspell_inside_median_ms"] = Percentile(inside, 50);
    state.counters["hunspell_calls_most"] = Percentile(calls, 100);
    state.counters["beyond_median_ms"] = Percentile(beyond, 50);
    state.counters["beyond_p99_ms"] = Percentile(beyond, 99);
    state.counters["goal_beyond_p99_ms"] = 5;
    state.counters["menu_p99_ms"] = Percentile(menu, 99);
    state.counters["menu_over_hunspell_p99_ms"] = Percentile(menuOver, 99);
    state.counters["goal_menu_over_hunspell_ms"] = 10;
    state.counters["most_suggestions"] = static_cast<double>(most);
    state.counters["with_suggestions"] = static_cast<double>(withSuggestions) / state.iterations();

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
    Suggestions(state, kEnglishUS, EnglishWords, "en_US");
}
BENCHMARK(BM_SuggestEnglish)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SuggestFrench(benchmark::State& state) {
    Suggestions(state, kFrench, FrenchWords, "fr_FR");
}
BENCHMARK(BM_SuggestFrench)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
