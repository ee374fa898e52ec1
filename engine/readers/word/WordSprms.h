#pragma once
// Word property modifiers (sprms) decoded into the reader's three working records: the
// paragraph record (a paragraph format and the row of the table it ends), the character
// record (a character format and the reader's own values) and the section record. Both
// layouts: two-byte opcodes (Word 97) and one-byte opcodes (Word 6 and 95).
//
// A grpprl is walked sprm by sprm within its bytes: a sprm whose length runs past the end
// ends the walk, an operand is never read past its sprm, and cell indexes stay within the
// row's 63 cells.

#include "engine/model/Formats.h"
#include "engine/readers/word/WordTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vel {

// Paragraph record: values 0-19 a TParFormat, then the row.
enum TWordPapValue : int32_t {
    wpRowEnd = 20,
    wpRowAlignment = 21,
    wpGapHalf = 22,
    wpRowHeight = 23,
    wpCantSplit = 24,
    wpHeaderRow = 25,
    wpTableShading = 26,
    wpCellCount = 27,
    wpBoundaries = 28,     // cell count + 1 of them, at most 64
    wpCells = 92,          // 63 cell records of kCellValues
    wpCellShading = 1884,  // 63
    wpTableBorders = 1947, // six slots of 6: top, left, bottom, right, inside h, inside v
    wpCellPadding = 1983,  // 4 per cell: left, top, right, bottom
    wpDefaultPadding = 2239,
    wpPreferredWidth = 2243,
    wpTablePattern = 2244, // the pattern colour and its share in hundredths, as in the cells
    wpTableShadingPercent = 2245,
    wpCellPattern = 2246,        // 63
    wpCellShadingPercent = 2309, // 63
    wpRightToLeft = 2372,        // the paragraph reads from the right
    wpCellJoin = 2373, // 63: 2 first of cells merged side by side, 1 merged with the one before
    WORD_PAP_VALUES = 2436
};
// Within a cell record.
enum TWordCellValue : int32_t {
    wcMerged = 0,
    wcMergeFirst = 1,
    wcVerticalAlign = 2,
    wcTop = 3, // border slots of 6: width, style, colour, three unused
    wcLeft = 9,
    wcBottom = 15,
    wcRight = 21,
    wcRelative = 27,
    kCellValues = 28
};
// Character record: values 0-22 a TCharFormat, then the reader's own.
enum TWordChpValue : int32_t {
    wcSpecial = 23,
    wcSymbol = 24,
    wcObject = 25,
    wcData = 26,
    wcOle = 27,
    wcPictureLocation = 28,
    wcObjectLocation = 29,
    wcDeleted = 31,
    wcEastAsianFont = 32,
    wcFontHint = 33,
    WORD_CHP_VALUES = 34
};

struct TWordPapRecord {
    std::array<int32_t, WORD_PAP_VALUES> V;
    TWordPapRecord() { V.fill(UNDEFINED_VALUE); }
};
struct TWordChpRecord {
    std::array<int32_t, WORD_CHP_VALUES> V;
    TWordChpRecord() { V.fill(UNDEFINED_VALUE); }
};
struct TWordSepRecord {
    std::array<int32_t, WORD_SEP_VALUES> V;
    std::array<int32_t, 64> ColumnWidth, ColumnSpacing;
    TWordSepRecord() {
        V.fill(UNDEFINED_VALUE);
        ColumnWidth.fill(UNDEFINED_VALUE);
        ColumnSpacing.fill(UNDEFINED_VALUE);
    }
};

// The total length of the sprm at the start of bytes, opcode included; 0 when it cannot be
// told (too few bytes).
size_t SprmLength(std::span<const uint8_t> bytes, bool word97);

class TWordSprms {
public:
    bool Word97 = true;
    // Font manager indexes of the file's fonts, by font number.
    const std::vector<int32_t>* FontMap = nullptr;
    int32_t DefaultFont = 0;
    // The document style index of a file style number (paragraph sprmPIstd).
    std::function<int32_t(int32_t)> StyleIndex;
    // The bytes of a sprmPHugePapx grpprl at a data-stream offset; empty when none.
    std::function<std::vector<uint8_t>(uint32_t)> HugePapx;
    // Tab stops: the table the changes start from, by tab table index (-1 none).
    std::function<int32_t(const std::vector<int32_t>& stops)> RegisterTabs;
    std::function<std::vector<int32_t>(int32_t table)> TabsOf;
    // Set when a paragraph sprm says the paragraph is in a table; cleared by the reader
    // while tables are not wanted.
    bool TablesWanted = true;
    // A paragraph's list override (sprmPIlfo, 1-based): its list and level formats.
    std::function<void(int32_t number, TWordPapRecord& pap)> ListOverride;
    // The older layout's paragraph numbering (sprmPAnld): the ANLD bytes.
    std::function<void(std::span<const uint8_t> anld, TWordPapRecord& pap)> Anld;
    uint8_t NumberLevelByte = 0; // the last sprmPNLvlAnm: 12 leaves sprmPAnld unread
    // The alignment as seen on the page (-1 none) and whether the one seen from the side the
    // paragraph starts at came, in the grpprl being applied.
    int32_t PageAlignment = -1;
    bool StartAlignment = false;
    bool MetTable = false;

    void ApplyPar(std::span<const uint8_t> grpprl, TWordPapRecord& pap, int depth = 0);
    void ApplyChar(std::span<const uint8_t> grpprl, TWordChpRecord& chp);
    // A picture's scale in tenths of a percent, horizontal and vertical (0 = not given), from
    // a character grpprl.
    void ApplyPic(std::span<const uint8_t> grpprl, std::array<uint16_t, 2>& scale);
    void ApplySect(std::span<const uint8_t> grpprl, TWordSepRecord& sep);

private:
    void ParSprm(uint16_t op, std::span<const uint8_t> operand, TWordPapRecord& pap, int depth);
    void OldParSprm(uint8_t op, std::span<const uint8_t> operand, TWordPapRecord& pap);
    void CharSprm(uint16_t op, std::span<const uint8_t> operand, TWordChpRecord& chp);
    void OldCharSprm(uint8_t op, std::span<const uint8_t> operand, TWordChpRecord& chp);
    void SectSprm(uint16_t op, std::span<const uint8_t> operand, TWordSepRecord& sep);
    void OldSectSprm(uint8_t op, std::span<const uint8_t> operand, TWordSepRecord& sep);
    void InsertCells(std::span<const uint8_t> operand, TWordPapRecord& pap);
    void DeleteCells(std::span<const uint8_t> operand, TWordPapRecord& pap);
    void CellWidths(std::span<const uint8_t> operand, TWordPapRecord& pap);
    void TableDefinition(std::span<const uint8_t> operand, TWordPapRecord& pap);
    void ChangeTabs(std::span<const uint8_t> operand, bool tolerance, TWordPapRecord& pap);
    int32_t FontOf(int32_t number) const;
    template <typename F> void Walk(std::span<const uint8_t> grpprl, F&& apply);
};

// Toggles of the character record resolved against the style's value: 128 takes it, 129
// its opposite.
void ResolveToggles(TWordChpRecord& chp, const TCharFormat& style);

} // namespace vel
