#pragma once
// Finding a word used again within a few words (the same word, an inflected form of it or a
// homophone, as the options say) in a document's text stories, for the overused-words tool.

#include "engine/model/Formats.h"
#include "engine/model/WordStatistics.h"
#include "language/OverusedWords.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TDoc;

inline constexpr char NoWordRepetitionsMessage[] = "No word repetitions.";
inline constexpr char NoOverlongSentencesMessage[] = "No overlong sentences.";
inline constexpr char WordsInSentenceMessage[] = "Words in sentence: %d";

// A word of the document: letters, digits and apostrophes; Text is its one-byte text in the
// code page of its language, typographic apostrophes made plain.
struct TDocWord {
    int32_t Par = 0, Start = 0, End = 0;
    int32_t Language = 0;
    std::string Text;
};

// The words of the edited header or footer, else of the main text and the notes, in order.
std::vector<TDocWord> CollectDocumentWords(const TDoc& document);

// Widens a repetition, word indexes first..last of each range, over the equal (or related)
// words before and after both that only spaces, hyphens and quotation marks separate, as in
// "in the end ... in the end". Steps over digits or ignored pairs hold only when an ordinary
// step follows. The language's checker, when given, is asked as for the words themselves.
// True when a range grew.
bool ExtendRepetition(const TDoc& document, const std::vector<TDocWord>& words,
                      TOverusedWords_LangData& data, const TRepetitionOptions& options,
                      size_t& first1, size_t& last1, size_t& first2, size_t& last2,
                      TSpellchecker* checker = nullptr);

struct TRepetitionSearch {
    int32_t Distance = 15; // how many following words are compared, 1..500
    TRepetitionOptions Options;
    // The language data for a language id, and its checker (which tells names from words);
    // the program's data and checkers when Data is not given.
    std::function<TOverusedWords_LangData&(int32_t)> Data;
    std::function<TSpellchecker*(int32_t)> Checker;
};

// The next (or previous) repetition from the position: two word ranges, the first word and
// its repetition. A word typed twice with only spaces between ("the the") is reported even
// when the pair is one to ignore: the ignored pairs are meant for words a few words apart. Next begins with the word that starts at the position, or with the one
// after a word the position is inside; Previous looks at words that start before the
// position, or before the word the position is inside (unless fromExactPosition, used while
// a repetition is shown). Nothing when there is none.
std::optional<std::pair<TDocRange, TDocRange>>
FindWordRepetition(const TDoc& document, const TDocPosition& position, bool forward,
                   const TRepetitionSearch& search, bool fromExactPosition = false);

// The frequency list: one entry per word or phrase of the document's statistics (without
// regard to case), or per group of the forms of one word when grouping is on, with where it
// occurs.
struct TWordOccurrence {
    int32_t Par = 0, Start = 0, End = 0;
};
struct TFrequencyEntry {
    std::string Text; // the word or phrase, or the group's forms joined by " / "
    std::vector<TWordOccurrence> Occurrences; // in document order
    int32_t Count = 0;
    bool Numeral = false, Phrase = false, Unwanted = false;
};
struct TFrequencyOptions {
    bool Numerals = false, GroupInflected = false, Alphabetical = false, UnwantedToTop = false;
    bool Phrases = false;
};
std::vector<TFrequencyEntry> BuildFrequencyList(const TWordStatistics& statistics,
                                                const TOverusedWords_LangData& data,
                                                const TFrequencyOptions& options);
// The count's hooks that mark the unwanted words of each language's data (the program's
// data when none is given).
TWordCountHooks WordCountHooks(std::function<TOverusedWords_LangData&(int32_t)> data = {});

// The words of the document within [from, to).
int32_t CountSentenceWords(const std::vector<TDocWord>& words, const TDocPosition& from,
                           const TDocPosition& to);

struct TSentence {
    TDocRange Range;
    int32_t Words = 0;
};
// The next (or previous) sentence of at least minWords words (2..500) from the position: the
// sentence around it is passed over, except that Next without a selection starts at a
// position before its sentence's start. Sentences end at paragraph ends. Nothing when none.
std::optional<TSentence> FindOverlongSentence(const TDoc& document, const TDocPosition& position,
                                              bool forward, int32_t minWords, bool hasSelection);

} // namespace vel
