#include "language/VozezAdidCounts.h"

#include "language/VozezAdid.h"

#include <algorithm>

namespace vel {

namespace {

bool KeptOut(uint32_t editFlags, bool encryptedDocument) {
    return encryptedDocument && (editFlags & EDIT_VOZEZADID_EXCLUDE_ENCRYPTED) != 0;
}

void Apply(TSpellchecker& checker, const std::string& text, bool typed) {
    if (typed)
        checker.CountTypedWord(text);
    else
        checker.CountCollectedWord(text);
}

} // namespace

void TVozezAdidCounts::Add(TSpellchecker& checker, std::string text, bool typed) {
    if (checker.WordCacheLoading()) {
        pending_.push_back({&checker, std::move(text), typed});
        return;
    }
    Flush(); // what was queued comes first
    Apply(checker, text, typed);
}

void TVozezAdidCounts::CountTypedWords(TSpellchecker& checker, const std::string& paragraph,
                                       int32_t start, int32_t length, uint32_t editFlags,
                                       bool encryptedDocument) {
    if (KeptOut(editFlags, encryptedDocument)) return;
    for (std::string& phrase : CollectTypedWords(paragraph, start, length))
        Add(checker, std::move(phrase), true);
}

void TVozezAdidCounts::CountCollectedWord(TSpellchecker& checker, const std::string& word,
                                          uint32_t editFlags, bool encryptedDocument) {
    if (KeptOut(editFlags, encryptedDocument) || word.size() < 3) return;
    Add(checker, word, false);
}

void TVozezAdidCounts::Flush() {
    std::vector<TPendingCount> waiting;
    for (TPendingCount& count : pending_) {
        if (count.Checker->WordCacheLoading())
            waiting.push_back(std::move(count));
        else
            Apply(*count.Checker, count.Text, count.Typed);
    }
    pending_ = std::move(waiting);
}

void TVozezAdidCounts::Forget(const TSpellchecker* checker) {
    std::erase_if(pending_, [checker](const TPendingCount& count) { return count.Checker == checker; });
}

} // namespace vel
