#pragma once
// The words of a run of sentences as the overused-words count reads them: each sentence's
// word keys with the separators between them, once, in one text. A phrase is the stretch of
// that text from one word's key to the end of a later one's, and is never copied: the
// paragraphs' word lists and the document's count both enumerate phrases through
// ForEachPhraseFrom, so they agree on which stretches are phrases.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TPar;

struct TWordTable {
    // What a word's key and the separator after it say about the phrases around it.
    enum : uint8_t {
        wNumeric = 1,         // the word is a number
        wSeparatorStops = 2,  // the separator holds a quote or a bracket: no phrase crosses it
        wSeparatorHyphen = 4, // the separator starts with a hyphen: no phrase ends at the word
        wSeparatorJoined = 8, // the separator ends with a hyphen: no phrase starts after it
    };
    struct TWord {
        uint32_t At = 0;      // the key's offset in Text; its separator follows it
        uint32_t Length : 28; // the key's length
        uint32_t Flags : 4;
        int32_t Start = 0; // in the paragraph
        int32_t End = 0;   // exclusive
    };
    static_assert(sizeof(TWord) == 16, "16 bytes a word of the document");
    static constexpr size_t MaxPhraseExtension = 32; // words after a phrase's first

    std::string Text;
    std::vector<TWord> Words;
    // Each sentence's first word, in order; the last sentence ends at Words.size().
    std::vector<uint32_t> Sentences;

    size_t SentenceEnd(size_t sentence) const {
        return sentence + 1 < Sentences.size() ? Sentences[sentence + 1] : Words.size();
    }
    // The text of words first to last (both included), a word's key for one word.
    std::string_view Span(size_t first, size_t last) const {
        return std::string_view(Text).substr(Words[first].At,
                                             Words[last].At + Words[last].Length - Words[first].At);
    }
    // Calls f(last, numeric) for each phrase that starts at word `first` of the sentence of
    // words [begin, end), by growing last word; numeric when any of its words is a number.
    template <class F> void ForEachPhraseFrom(size_t first, size_t begin, size_t end, F&& f) const {
        if (first > begin && (Words[first - 1].Flags & wSeparatorJoined)) return;
        bool numeric = Words[first].Flags & wNumeric;
        for (size_t last = first + 1; last < end && last <= first + MaxPhraseExtension; ++last) {
            if (Words[last - 1].Flags & wSeparatorStops) break;
            numeric = numeric || (Words[last].Flags & wNumeric);
            if (Words[last].Flags & wSeparatorHyphen) continue;
            f(last, numeric);
        }
    }
};

// Appends the sentences of the paragraph (its controls normalised first) to the table; the
// positions are the paragraph's, which must be at the index in its document.
void AppendParagraphWords(TPar& paragraph, int32_t paragraphIndex, TWordTable& table);

} // namespace vel
