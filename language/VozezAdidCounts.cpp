/*
 * Feeds a checker's learned and typed counts from words as they are typed, collected or chosen in
 * the completion list. Additions pass through Add, which applies them at once or, while that
 * checker's cache is loading, queues them; Flush later replays the queue. Choosing a completion
 * bypasses the queue and adjusts the counts directly. Queue entries hold bare checker pointers
 * that Flush dereferences, so Forget has to run before a checker is destroyed.
 */
#include "language/VozezAdidCounts.h"

#include "language/VozezAdid.h"

#include <algorithm>

namespace vel {

namespace {

bool KeptOut(const TSpellchecker& checker, uint32_t editFlags, bool encryptedDocument) {
    return !checker.CollectsWords() ||
           (encryptedDocument && (editFlags & EDIT_VOZEZADID_EXCLUDE_ENCRYPTED) != 0);
}

bool IsCapitalByte(char c) {
    const auto b = static_cast<uint8_t>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}
char LowerCountByte(char c) {
    return IsCapitalByte(c) ? static_cast<char>(static_cast<uint8_t>(c) + 32) : c;
}
char UpperCountByte(char c) {
    const auto b = static_cast<uint8_t>(c);
    // Accepts just the bytes whose partner 32 lower is a capital for IsCapitalByte: 0xE9 gives
    // 0xC9, while 0xF7 and 0xFF would land on 0xD7 and 0xDF, which are not capitals.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b != 0xF7 && b != 0xFF))
        return static_cast<char>(b - 32);
    return c;
}

// The form a finished word is learned in: small letters only, or a mixture such as "iPod",
// as typed; a capitalised or all-capitals word in small letters when the dictionary knows
// that form, else with only its first letter a capital when known, else as typed.
std::string LearnedForm(TSpellchecker& checker, const std::string& word) {
    const bool anyCapital = std::any_of(word.begin(), word.end(), IsCapitalByte);
    if (!anyCapital || word.size() < 2) return word;
    // Bytes without case, such as digits and hyphens, come out equal from both conversions, so
    // "MP3" still counts as all capitals.
    const bool restCapitals = std::all_of(word.begin() + 1, word.end(), [](char c) {
        return IsCapitalByte(c) || LowerCountByte(c) == UpperCountByte(c);
    });
    const bool restSmall = std::none_of(word.begin() + 1, word.end(), IsCapitalByte);
    if (!restCapitals && !restSmall) return word; // irregular case
    std::string lower = word;
    for (char& c : lower)
        c = LowerCountByte(c);
    // "PARIS" is tried as "paris", then as "Paris"; "NASA" stays as typed when the dictionary
    // accepts neither "nasa" nor "Nasa".
    if (checker.CheckWord(lower, true, nullptr) == srCorrect) return lower;
    std::string capitalised = lower;
    capitalised[0] = UpperCountByte(capitalised[0]);
    if (checker.CheckWord(capitalised, true, nullptr) == srCorrect) return capitalised;
    return word;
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
    if (KeptOut(checker, editFlags, encryptedDocument)) return;
    for (std::string& phrase : CollectTypedWords(paragraph, start, length))
        Add(checker, std::move(phrase), true);
}

void TVozezAdidCounts::CountCollectedWord(TSpellchecker& checker, const std::string& word,
                                          uint32_t editFlags, bool encryptedDocument) {
    if (KeptOut(checker, editFlags, encryptedDocument) || word.size() < 3) return;
    Add(checker, word, false);
}

void TVozezAdidCounts::CountFinishedWord(TSpellchecker& checker, const std::string& paragraph,
                                         int32_t start, int32_t length, uint32_t editFlags,
                                         bool encryptedDocument) {
    // The sum is taken in size_t after the sign tests, so a large start and length cannot overflow
    // int32_t and substr gets a range inside the paragraph.
    if (KeptOut(checker, editFlags, encryptedDocument) || start < 0 || length <= 0 ||
        static_cast<size_t>(start) + static_cast<size_t>(length) > paragraph.size())
        return;
    const std::string word =
        paragraph.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    // Only this count uses the dictionary's form; the typed phrases below are cut from the
    // paragraph itself.
    CountCollectedWord(checker, LearnedForm(checker, word), editFlags, encryptedDocument);
    CountTypedWords(checker, paragraph, start, length, editFlags, encryptedDocument);
}

void TVozezAdidCounts::CountChosenCompletion(TSpellchecker& checker, const std::string& chosen) {
    // A choice made while the cache loads is dropped, not queued.
    if (chosen.empty() || checker.WordCacheLoading()) return;
    checker.AdjustLearnedCount(chosen, 2);
    // The loop ends before the full length, so the whole phrase is not lowered: "as soon as" gets
    // +2, while "as" (end 2) and "as soon" (end 7) get -1.
    for (size_t end = 1; end < chosen.size(); ++end) {
        const bool wordEnd =
            IsVozezAdidWordChar(chosen[end - 1], false) && !IsVozezAdidWordChar(chosen[end], false);
        if (!wordEnd) continue;
        const std::string part = chosen.substr(0, end);
        checker.AdjustLearnedCount(part, -1);
        checker.AdjustTypedCount(part, -1);
    }
}

// Builds a new queue from the counts whose checker is still loading, in their old order, so one
// slow checker does not hold up the others.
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
