#pragma once
// The counts of the statistics command: words, sentences, characters, paragraphs, lines,
// notes, pictures, tables and pages of the selection, or of the text stories (main text,
// footnotes, endnotes) when nothing is selected.
//
// Two lighter modes share the count. The words-only mode (flWordsOnlyStatistics) paginates
// nothing and counts only words, characters and pictures, for tools that count the selection
// often (find and replace, the writing target). While fields showing word and character
// counts are refreshed (flRefreshingCountFields) paragraphs, lines, tables and sentences are
// left out; everything else is counted.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

inline constexpr char PreparingStatisticsMessage[] = "Preparing statistics...";

// 13 signed 32-bit words, in the order the statistics record keeps them.
struct TDocStatistics {
    int32_t Pages = 0; // distinct page indices touched by the counted ranges
    int32_t Words = 0;
    int32_t Sentences = 0;
    int32_t CharsWithoutSpaces = 0;
    int32_t CharsWithSpaces = 0;
    int32_t Paragraphs = 0;
    int32_t Lines = 0;
    int32_t Footnotes = 0;
    int32_t Endnotes = 0;
    int32_t Pictures = 0;
    int32_t Tables = 0;
    int32_t FileSize = 0;   // bytes, as recorded at the last save
    int32_t FormatCode = 0; // the document's format (0 RTF .. 6 plain text)
};
static_assert(sizeof(TDocStatistics) == 13 * 4, "13 words");

// The status-bar progress a count shows; every member may be empty.
struct TStatisticsProgress {
    std::function<void(int32_t maximum, const std::string& text)> Begin;
    std::function<void(int32_t position)> Position;
    std::function<void()> End; // the progress is drawn complete, then removed
};

// Companion codes 12 to 15, 18 to 21 and the bytes 32 to 255 are characters; codes 12,
// 19, 20, 21 and the space byte are spaces among them.
bool IsCountedCharacter(uint8_t companion);
bool IsCountedSpace(uint8_t companion);

class TDoc;
class TCompoundFragment;

// The count of TDoc::ComputeStatistics over the given ranges instead of the selection, in the
// mode the document's flags choose. No ranges count nothing.
void ComputeRangeStatistics(TDoc& doc, const TCompoundFragment& ranges, TDocStatistics& out,
                            const TStatisticsProgress* progress = nullptr);
// The ranges counted in one of the light modes, flWordsOnlyStatistics or
// flRefreshingCountFields, pushed for the count.
TDocStatistics CountInLightMode(TDoc& doc, const TCompoundFragment& ranges, uint8_t lightMode);
// The main text counted in one of the light modes, flWordsOnlyStatistics or
// flRefreshingCountFields, pushed for the count; the selection is left as it is.
TDocStatistics CountMainText(TDoc& doc, uint8_t lightMode);

} // namespace vel
