#pragma once
// The counts that word completion learns from: the phrases the user types and the words of
// the user's documents. A checker's counts are read from its cache file by a thread of their
// own; counting never waits for it on the user-interface thread: counts made while it runs are
// queued and applied by the first flush after it ended (the idle-time step calls Flush).

#include "language/Spellcheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

inline constexpr uint32_t EDIT_VOZEZADID_EXCLUDE_ENCRYPTED = 0x4000;

class TVozezAdidCounts {
public:
    // The word [start, start + length) of the paragraph was typed: its phrases count once more
    // for the checker, unless the checker collects no typed words, or the document is encrypted
    // and the edit options keep its words out of the cache.
    void CountTypedWords(TSpellchecker& checker, const std::string& paragraph, int32_t start,
                         int32_t length, uint32_t editFlags, bool encryptedDocument);
    // A word of a document counts once more (the same exclusions).
    void CountCollectedWord(TSpellchecker& checker, const std::string& word, uint32_t editFlags,
                            bool encryptedDocument);
    // The word [start, start + length) of the paragraph was just typed and found correct: it
    // is learned in the form the dictionary gives it ("The" as "the", "paris" as "Paris"),
    // and the phrases it ends count once more.
    void CountFinishedWord(TSpellchecker& checker, const std::string& paragraph, int32_t start,
                           int32_t length, uint32_t editFlags, bool encryptedDocument);
    // The user completed a word with `chosen` from the list: it counts 2 more, and each
    // leading part of it that ends at a word's end counts 1 less (not below 0) in both
    // lists, so that the whole phrase ranks before its beginnings next time.
    void CountChosenCompletion(TSpellchecker& checker, const std::string& chosen);
    // Applies the queued counts of every checker whose loader has ended.
    void Flush();
    // A checker that goes away takes its queued counts along.
    void Forget(const TSpellchecker* checker);
    size_t Pending() const { return pending_.size(); }

private:
    struct TPendingCount {
        TSpellchecker* Checker;
        std::string Text;
        bool Typed;
    };
    void Add(TSpellchecker& checker, std::string text, bool typed);
    std::vector<TPendingCount> pending_;
};

} // namespace vel
