// AutoCorrect on a generated 300-page document with the program's rule sets (English):
// - typing: 1,000 characters typed at the start of page 1, each followed, after a separator,
//   by the AutoCorrect operation as the document window performs it; the keystroke's p99 is
//   compared with the same typing without AutoCorrect. Goal: at most 0.5 ms added.
// - the pass over the whole document answered "AutoCorrect All" at its first prompt, driven a
//   step at a time as the event loop drives it, where one word in seven is a misspelling.
//   Goals: at most 2 s, no step above 50 ms.
// - the same pass over 300 pages of text as people write it, where only the first word of each
//   paragraph wants a capital. Goal: at most 1 s.
//   Both passes also print the floor beside their figure: the time of only walking the words
//   of the document as the pass does (each paragraph read twice, the word before each stop
//   found), without asking any rule.
// - completion: the same typing with word completion on, each keystroke asking for the
//   candidates at the caret as the document window does, with the English checker's learned
//   words fed and the document's word counts kept up to date (as idle time keeps them). Goal:
//   at most 0.5 ms added to the keystroke's p99. Skipped without an English dictionary.
// - completion in a paragraph of 10 MB: the candidates asked for at keystrokes spread over
//   the paragraph. Goal: at most 1 ms a key, whatever the paragraph's length.

#include "bench/EngineSetup.h"
#include "core/Settings.h"
#include "engine/layout/DocView.h"
#include "engine/model/AutocorrectLookup.h"
#include "engine/model/Document.h"
#include "engine/ops/AutoCorrect.h"
#include "engine/ops/AutoCorrectNow.h"
#include "engine/ops/AutoCorrectText.h"
#include "engine/ops/Operation.h"
#include "language/AutocorrectLookupImpl.h"
#include "language/AutocorrectRules.h"
#include "language/SpellcheckManager.h"
#include "language/VozezAdidLookup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace vel;

constexpr int32_t kPages = 300;

std::unique_ptr<TDoc> Document() {
    static constexpr std::string_view words[] = {"teh",  "of",  "editing", "and",  "paragraph",
                                                 "undo", "a",   "typing",  "line", "is",
                                                 "to",   "adn", "page",    "with"};
    return BuildWordDocument(kPages * 19 / 2, words, 2026);
}

std::unique_ptr<TDoc> WrittenDocument() {
    static constexpr std::string_view words[] = {"the",  "of", "editing", "and",  "paragraph",
                                                 "undo", "a",  "typing",  "line", "is",
                                                 "to",   "an", "page",    "with"};
    return BuildWordDocument(kPages * 19 / 2, words, 2026);
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct TRuleSetsScope {
    TAutocorrectManager Manager;
    TAutocorrectRuleSets Lookup{Manager};
    TRuleSetsScope() {
        // The program's English rules, whatever the settings of the machine hold.
        TAutocorrectLangOptions& english = Manager.GetLangOptions(0x409);
        english = DefaultAutocorrectRules(0x409);
        english.SetReplacement("teh", "the");
        english.SetReplacement("adn", "and");
        RegisterAutocorrectLookup(&Lookup);
    }
    ~TRuleSetsScope() { RegisterAutocorrectLookup(nullptr); }
};

// Keystrokes after which completion offered something.
int32_t completionOffers = 0;

std::vector<double> TypeKeys(TDoc& doc, bool autocorrect,
                             TSpellcheckManager* completion = nullptr) {
    const std::u16string_view typed = u"i think teh \"quote\" is 1/2 done adn the 1st. ";
    std::vector<double> keys;
    doc.SetCaret(0, 0);
    for (int32_t k = 0; k < 1000; ++k) {
        const char16_t ch = typed[static_cast<size_t>(k) % typed.size()];
        TMemory text;
        text.AppendWideString(std::u16string(1, ch));
        int32_t flags = 0x0800;
        const auto start = std::chrono::steady_clock::now();
        doc.Perform(otTypeText, {&text, &flags});
        if (autocorrect && (ch == u' ' || ch == u'"' || ch == u'.')) {
            TDocPosition at = doc.Caret;
            char16_t code = ch;
            doc.Perform(otAutoCorrectAfterTyping, {&code, &at});
        }
        if (completion) {
            const TVozezAdidCaretOffer offer = FindVozezAdidCandidatesAtCaret(
                *completion, doc, Options().Edit.EditFlags, 2, false);
            benchmark::DoNotOptimize(offer.Candidates.data());
            if (!offer.Candidates.empty()) ++completionOffers;
        }
        keys.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    return keys;
}

// A document laid out in a view of its own, as a window shows it.
struct TViewedDocument {
    std::unique_ptr<TDoc> Doc = Document();
    TRecordingDocView View{1000, 800};
    TViewedDocument() {
        Doc->View = &View;
        Doc->SetFlag(flHidden, false);
        Doc->PaginateAll();
    }
};

void BM_TypingWithAutoCorrect(benchmark::State& state) {
    Options().Edit.EditFlags = 0x95BF;
    Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES;
    TRuleSetsScope rules;
    double plain = 0, corrected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TViewedDocument a, b;
        state.ResumeTiming();
        plain = Percentile(TypeKeys(*a.Doc, false), 0.99);
        corrected = Percentile(TypeKeys(*b.Doc, true), 0.99);
    }
    state.counters["p99_plain_ms"] = plain;
    state.counters["p99_autocorrect_ms"] = corrected;
    state.counters["p99_added_ms"] = corrected - plain;
    state.counters["goal_added_ms"] = 0.5;
}
BENCHMARK(BM_TypingWithAutoCorrect)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole pass, answered "AutoCorrect All" at its first prompt; the time, the longest step
// and the changes made.
struct TPassFigures {
    double Total = 0, LongestStep = 0, Changes = 0, Walk = 0;
};

// The floor of a pass: its two walks over the words of every paragraph, each reading the
// paragraph's characters and finding the word before each stop, and nothing else.
double WalkTheWords(const TDoc& doc) {
    const auto start = std::chrono::steady_clock::now();
    int64_t letters = 0;
    for (int32_t i = 0; doc.GetParagraph(i); ++i) {
        for (int32_t pass = 0; pass < 2; ++pass) {
            const TParagraphChars chars = ReadParagraph(doc, i);
            const std::u16string& text = chars.Text;
            const int32_t last = chars.Length() - 1;
            for (int32_t o = 0; o < last;) {
                while (o < last && IsAlphaNumeric(text[static_cast<size_t>(o)]))
                    ++o;
                o = std::min(o + 1, last);
                letters += WordBefore(text, o).Length();
            }
        }
    }
    benchmark::DoNotOptimize(letters);
    return Ms(std::chrono::steady_clock::now() - start);
}

void RunWholePass(benchmark::State& state, std::unique_ptr<TDoc> (*make)(), TPassFigures& out) {
    Options().Edit.EditFlags = 0x95BF;
    Options().AutocorrectFlags = AUTOCORRECT_DEFAULT_SWITCHES;
    TRuleSetsScope rules;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = make();
        TRecordingDocView view(1000, 800);
        doc->View = &view;
        doc->SetFlag(flHidden, false);
        doc->PaginateAll();
        doc->SetCaret(0, 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        TAutoCorrectPass pass(*doc);
        TPassStatus status = TPassStatus::Running;
        out.LongestStep = 0;
        while (status == TPassStatus::Running || status == TPassStatus::NeedsAnswer) {
            const auto step = std::chrono::steady_clock::now();
            status =
                status == TPassStatus::NeedsAnswer ? pass.Answer(acaAutoCorrectAll) : pass.Step();
            out.LongestStep =
                std::max(out.LongestStep, Ms(std::chrono::steady_clock::now() - step));
        }
        out.Total = Ms(std::chrono::steady_clock::now() - start);
        out.Changes = pass.AcceptedChanges();
        state.PauseTiming();
        out.Walk = WalkTheWords(*doc);
        state.ResumeTiming();
    }
}

void BM_AutoCorrectAllOverTheDocument(benchmark::State& state) {
    TPassFigures figures;
    RunWholePass(state, Document, figures);
    state.counters["total_ms"] = figures.Total;
    state.counters["longest_step_ms"] = figures.LongestStep;
    state.counters["changes"] = figures.Changes;
    state.counters["walk_floor_ms"] = figures.Walk;
    state.counters["goal_total_ms"] = 2000;
    state.counters["goal_step_ms"] = 50;
}
BENCHMARK(BM_AutoCorrectAllOverTheDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AutoCorrectAllOverWrittenText(benchmark::State& state) {
    TPassFigures figures;
    RunWholePass(state, WrittenDocument, figures);
    state.counters["total_ms"] = figures.Total;
    state.counters["changes"] = figures.Changes;
    state.counters["walk_floor_ms"] = figures.Walk;
    state.counters["goal_total_ms"] = 1000;
}
BENCHMARK(BM_AutoCorrectAllOverWrittenText)->Unit(benchmark::kMillisecond)->Iterations(1);

// A spelling manager of its own with the English checker started and its word cache read;
// no checker without an English dictionary.
struct TCompletionChecker {
    static std::string Folder() {
        const std::string folder =
            std::filesystem::temp_directory_path().string() + "/velmoran-completion-bench/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    TSpellcheckManager Manager{Folder()};
    TSpellchecker* Checker = [this] {
        Manager.ScanSpellcheckers();
        TSpellchecker* checker = Manager.GetSpellchecker(0x409, true);
        if (checker) checker->WaitForWordCache();
        return checker;
    }();
};

void BM_TypingWithCompletion(benchmark::State& state) {
    Options().Edit.EditFlags = 0xD5BF;
    Options().SpellcheckFlags2 = 0x01F0;
    TCompletionChecker english;
    TSpellcheckManager& manager = english.Manager;
    TSpellchecker* checker = english.Checker;
    if (!checker) {
        state.SkipWithError("no English dictionary");
        return;
    }
    // What typing teaches it: the document's words and a few phrases.
    for (const char* word :
         {"think", "thinking", "thinks", "editing", "paragraph", "paragraphs", "typing",
          "quote", "quoted",   "quotes", "done",    "double",    "document",   "the",
          "then",  "there",    "these",  "line",    "lines",     "page",       "pages"})
        for (int32_t n = 0; n < 3; ++n)
            checker->CountCollectedWord(word);
    for (const char* phrase : {"i think", "the line", "the page", "is done", "the quote"})
        checker->CountTypedWord(phrase);
    double plain = 0, completing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TViewedDocument a, b;
        while (!manager.VozezAdidDocuments.Of(*b.Doc).Refresh(*b.Doc, *checker,
                                                              std::chrono::seconds(5))) {
        }
        state.ResumeTiming();
        plain = Percentile(TypeKeys(*a.Doc, false), 0.99);
        completionOffers = 0;
        completing = Percentile(TypeKeys(*b.Doc, false, &manager), 0.99);
    }
    state.counters["keys_with_candidates"] = completionOffers;
    state.counters["p99_plain_ms"] = plain;
    state.counters["p99_completion_ms"] = completing;
    state.counters["p99_added_ms"] = completing - plain;
    state.counters["goal_added_ms"] = 0.5;
}
BENCHMARK(BM_TypingWithCompletion)->Unit(benchmark::kMillisecond)->Iterations(1);

// One body paragraph of about 10 MB of the document's words.
std::unique_ptr<TDoc> LongParagraphDocument() {
    static constexpr std::string_view words[] = {"think",  "editing", "and", "paragraph", "the",
                                                 "typing", "line",    "is",  "page",      "with"};
    EnsureLayoutReady();
    auto doc = std::make_unique<TDoc>();
    TMemory run;
    AppendControlRecord(run, cfFont, FontManager()->TimesNewRomanIndex());
    AppendControlRecord(run, cfSize, 24);
    AppendControlRecord(run, cfLanguage, 0x0409);
    std::string text;
    // Every 997th word is one being typed: "thi", which completion continues.
    for (size_t w = 0; text.size() < (10u << 20); ++w) {
        text += w % 997 == 996 ? "thi" : words[(w * 7 + w / 3) % std::size(words)];
        text += ' ';
    }
    run.AppendString(text);
    AppendControlRecord(run, ccSpecialChar, scParagraphMark);
    TPar* p = doc->GetParagraph(0);
    p->RunBuffer = std::move(run);
    p->RebuildCompanion();
    return doc;
}

void BM_CompletionInALongParagraph(benchmark::State& state) {
    Options().Edit.EditFlags = 0xD5BF;
    TCompletionChecker english;
    TSpellcheckManager& manager = english.Manager;
    TSpellchecker* checker = english.Checker;
    if (!checker) {
        state.SkipWithError("no English dictionary");
        return;
    }
    for (const char* word : {"thinking", "thinks", "paragraphs", "typist", "lines", "pages"})
        checker->CountCollectedWord(word);
    std::unique_ptr<TDoc> doc = LongParagraphDocument();
    const int32_t length = doc->GetParagraph(0)->CharCount();
    std::vector<double> keys;
    int32_t offers = 0;
    for (auto _ : state) {
        keys.clear();
        for (int32_t k = 0; k < 40; ++k) {
            // Just after a word being typed, from the start of the paragraph to its end.
            const std::string_view chars(
                reinterpret_cast<const char*>(doc->GetParagraph(0)->Companion.Bytes()),
                static_cast<size_t>(length));
            const size_t at = chars.find(" thi ", static_cast<size_t>(int64_t{length} * k / 41));
            doc->SetCaret(0, static_cast<int32_t>(at) + 4);
            const auto start = std::chrono::steady_clock::now();
            const TVozezAdidCaretOffer offer =
                FindVozezAdidCandidatesAtCaret(manager, *doc, Options().Edit.EditFlags, 2, false);
            keys.push_back(Ms(std::chrono::steady_clock::now() - start));
            if (!offer.Candidates.empty()) ++offers;
        }
    }
    state.counters["paragraph_mb"] = length / 1048576.0;
    state.counters["keys_with_candidates"] = offers;
    state.counters["median_ms"] = Percentile(keys, 0.5);
    state.counters["worst_ms"] = Percentile(keys, 1.0);
    state.counters["goal_ms"] = 1;
}
BENCHMARK(BM_CompletionInALongParagraph)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
