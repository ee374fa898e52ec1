#pragma once
// Word and phrase completion while typing: the entries of a checker's learned word list that
// continue the text typed before the caret, ranked by the words before the caret, by how often
// the user typed them and by how often the document holds them, with inflected forms kept
// together.
//
// Everything here is a function of its arguments: the switches that change what a word
// character is (apostrophes) travel in the request and nothing process-wide is set, so an
// exception leaves nothing behind. Text is one-byte text in the checker's code page, with
// typographic quotes already made plain.

#include "language/WordCache.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

inline constexpr int32_t VOZEZADID_MAX_FRAGMENT = 63;
inline constexpr int32_t VOZEZADID_MAX_PHRASE = 62;
inline constexpr int32_t VOZEZADID_MAX_COUNT = 6;
inline constexpr int32_t VOZEZADID_MAX_COUNT_FRENCH = 10;

struct TVozezAdidCandidate {
    std::string Text;
    int32_t Source = -1; // index in the word list that supplied it; -1 merged from another list
    int32_t Score = 0;
    int32_t Frequency = 0;
};

// What one checker supplies.
struct TVozezAdidSource {
    const TCountedWordList* Words = nullptr;        // learned words and phrases with frequencies
    const TCountedWordList* TypedPhrases = nullptr; // the user's typed phrases with counts
    std::vector<std::string> SingularDeterminers, PluralDeterminers; // lower case
    std::function<bool(const std::string&)> IsCorrect;               // spelling, no ignore options
    // The words of the word's inflection family (its groups and stems); empty when unknown.
    std::function<std::vector<std::string>(const std::string&)> Family;
    bool English = false;
};

struct TVozezAdidRequest {
    std::string Paragraph; // the caret's paragraph
    int32_t Caret = 0;
    // Paragraphs in the order the scan visits them (alternately before and after the caret's).
    std::vector<std::string> OtherParagraphs;
    // The document's counts instead of reading its other paragraphs: adds their occurrences
    // to the candidates' scores (the counts kept in idle time).
    std::function<void(std::vector<TVozezAdidCandidate>&)> ScoreInDocument;
    // Offsets of the caret's paragraph that hold no text (objects, symbols): delimiters here.
    std::vector<int32_t> NonTextOffsets;
    std::function<bool(int32_t offset)> IsSentenceStart; // none: never at a sentence start
    int32_t AddedLength = 2;                            // least characters a candidate adds
    int32_t MaxCount = VOZEZADID_MAX_COUNT;
    bool ApostrophesAsDelimiters = false;
    // A language of elisions (French, Italian): when nothing is found, the search is made
    // again with apostrophes as delimiters.
    bool Elisions = false;
    bool Enabled = true, HasSelection = false, Overwrite = false, LoaderRunning = false;
};

struct TVozezAdidResult {
    std::vector<TVozezAdidCandidate> Candidates;
    int32_t WordStart = 0, WordLength = 0; // the typed range the chosen candidate replaces
};

bool IsVozezAdidWordChar(char c, bool apostrophesAsDelimiters);
// The text in small letters, as candidates and document words are compared.
std::string FoldVozezAdidCase(std::string_view text);

// Entries of `words` that begin with the fragment (ignoring case) and are at least as long,
// capitalised after the fragment, appended to `out`. True when `out` is not empty.
bool CollectPrefixMatches(const TCountedWordList& words, std::string_view fragment,
                          std::vector<TVozezAdidCandidate>& out);
// The caret inside a word: completion still applies when the rest of the word is empty, or the
// whole word is misspelt and its rest is correct or a learned entry.
bool InsideWordRule(const std::string& paragraph, int32_t caret, const TVozezAdidSource& source,
                    bool apostrophesAsDelimiters = false);
// Moves each candidate that shares a family word with an earlier one up after it.
void GroupInflectedCandidates(std::vector<TVozezAdidCandidate>& candidates,
                              const TVozezAdidSource& source);
// The candidates for the caret; an empty list when completion does not apply. In English the
// other English checker's list (`second`: US for UK and the other way round) adds the
// candidates the caret's checker spells correctly, ranked in among its own.
TVozezAdidResult FindVozezAdidCandidates(const TVozezAdidRequest& request,
                                         const TVozezAdidSource& source,
                                         const TVozezAdidSource* second = nullptr);
// The phrases to count once more when the word [start, start + length) of the paragraph has
// been typed: the word with the word before it, then with the two words before it; at the
// start of a paragraph the word alone. Nothing for words of 2 characters or fewer.
std::vector<std::string> CollectTypedWords(const std::string& paragraph, int32_t start,
                                           int32_t length);

} // namespace vel
