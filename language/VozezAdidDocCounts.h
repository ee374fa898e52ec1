#pragma once
// How often the words and phrases of a document occur, for ranking word-completion
// candidates. Counting a whole document costs far more than a keystroke may take, so the
// counts are kept per paragraph and brought up to date in idle time: a paragraph is read
// again only when its characters changed, and paragraphs that went away drop out at the end
// of each pass. A keystroke only looks the candidates up.
//
// Words are runs of word characters (hyphens included) of the paragraph's text in the
// checker's code page, folded to small letters; a phrase is words joined by single spaces.
// Paragraphs are known by their address and the hash of their characters, never
// dereferenced from here, so a paragraph freed in the meantime is harmless.

#include "language/VozezAdid.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vel {

class TDoc;
class TPar;
class TSpellchecker;

class TVozezAdidDocumentCounts {
public:
    // Reads the paragraphs that changed, for about `budget`; true when every paragraph is up
    // to date. The counts belong to one checker: another one starts them afresh.
    bool Refresh(const TDoc& doc, const TSpellchecker& checker, std::chrono::microseconds budget);
    // Adds the document's occurrences to the scores as the completion ranking counts them:
    // 3 for each occurrence of a candidate word, 1 for each of a phrase candidate, which takes
    // 3 back from the shorter candidate it extends there. The paragraph `skip` (the caret's,
    // which the ranking reads as it is now) is left out.
    void Score(std::vector<TVozezAdidCandidate>& candidates, const TPar* skip) const;
    const TSpellchecker* Checker() const { return checker_; }
    // Occurrences of a word (any case) in the counted paragraphs.
    int32_t WordCount(std::string_view word) const;
    bool Complete() const { return complete_; }

private:
    struct TParagraphWords {
        uint64_t Stamp = 0;
        uint32_t Pass = 0;
        std::vector<std::string> Words; // folded
        std::vector<uint8_t> Joined;    // Joined[i]: one space between word i and i + 1
    };
    void Add(const TPar* key, const TParagraphWords& words);
    void Remove(const TPar* key, const TParagraphWords& words);
    void Clear();

    const TSpellchecker* checker_ = nullptr;
    std::unordered_map<const TPar*, TParagraphWords> paragraphs_;
    std::unordered_map<std::string, int32_t> totals_;
    std::unordered_map<std::string, std::unordered_set<const TPar*>> where_;
    int32_t cursor_ = 0;
    uint32_t pass_ = 1;
    uint64_t passStartState_ = 0, doneState_ = 0;
    bool complete_ = false;
};

// The counts of every open document.
class TVozezAdidDocuments {
public:
    TVozezAdidDocumentCounts& Of(const TDoc& doc);
    // nullptr when the document has none for this checker yet.
    const TVozezAdidDocumentCounts* Find(const TDoc& doc, const TSpellchecker& checker) const;
    // Forgets the documents not in the list (closed ones).
    void Keep(const std::vector<TDoc*>& open);
    void Clear() { documents_.clear(); }

private:
    std::unordered_map<const TDoc*, std::unique_ptr<TVozezAdidDocumentCounts>> documents_;
};

// The paragraph's words as the counts read them (folded), for tests and the ranking.
std::vector<std::string> VozezAdidCountedWords(const std::string& text);

} // namespace vel
