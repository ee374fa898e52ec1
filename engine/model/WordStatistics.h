#pragma once
// The words and phrases of a document with where each occurs, counted for the overused-words
// tool: one entry per distinct word or phrase (without regard to case), its occurrences in
// document order. The count is kept by the document and made again only after an edit, an
// undo or a redo.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TDoc;

inline constexpr char RetrievingWordFrequenciesMessage[] =
    "Retrieving word frequencies... Press Esc to cancel.";
// The progress of a count runs from 0 to this.
inline constexpr int32_t WordFrequenciesProgressEnd = 410;

// One occurrence: a paragraph's word record with its third byte used as the unwanted mark,
// and in the first record of an entry's run the entry's number of occurrences.
struct TWordOccurrenceRecord {
    int32_t Paragraph = 0;
    int32_t Start = 0;
    int32_t End = 0; // exclusive
    uint8_t Numeric = 0;
    uint8_t Phrase = 0;
    uint8_t Unwanted = 0;
    uint8_t Reserved = 0;
    int32_t Count = 0;
};
static_assert(sizeof(TWordOccurrenceRecord) == 20, "20-byte occurrence records");

struct TWordStatistics {
    // Sorted without regard to case; the object is the byte offset of the entry's run of
    // records in Occurrences (20 bytes a record).
    std::vector<std::pair<std::string, int32_t>> Entries;
    std::vector<TWordOccurrenceRecord> Occurrences;
    int32_t Language = 0; // the predominant language of the text when counted
    // The document's last operation serial and next redo serial at the count; the first is
    // ForgottenSerial while counting and after the statistics were forgotten.
    uint32_t Stamps[2] = {0, 0};

    static constexpr uint32_t ForgottenSerial = 0x80000000u;
    const TWordOccurrenceRecord& First(int32_t offset) const {
        return Occurrences[size_t(offset) / sizeof(TWordOccurrenceRecord)];
    }
    // The records of the entry whose run starts at the offset.
    std::pair<const TWordOccurrenceRecord*, const TWordOccurrenceRecord*>
    Run(int32_t offset) const {
        const TWordOccurrenceRecord* first = &First(offset);
        return {first, first + first->Count};
    }
};

// What the count asks of the program around it. Every member may be empty.
struct TWordCountHooks {
    // Called every 50 paragraphs and between the steps: lets pending messages through and
    // says whether the user cancelled (Esc).
    std::function<bool()> Cancelled;
    // Position of the status-bar progress, 0 to WordFrequenciesProgressEnd.
    std::function<void(int32_t)> Progress;
    // The language's list of unwanted words and phrases (compared without regard to case).
    std::function<std::vector<std::string>(int32_t language)> UnwantedWords;
};

// Compares words and phrases without regard to case, in the user's code page: the order
// and the equality of the statistics' entries.
int CompareWordsIgnoringCase(std::string_view a, std::string_view b);

} // namespace vel
