#pragma once
// One run of TBox::FlowParagraphs: the state that the flow of paragraphs and the flow of
// tables share (Flow.cpp, TableFlow.cpp). Used only inside the layout.
//
// The flow places content tentatively and takes it back when a rule fails. Its checkpoints
// form a stack of page checkpoints, each with an id: 0 before a new line box, 1 before a
// table, 2 before a table row, 3 at the start of a keep-with-next chain. Every operation
// works on the most recent entry with the id; the stack is empty again when the run ends.

#include "engine/layout/Box.h"
#include "engine/model/Formats.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace vel {

class TDoc;
class TPar;
class TCellBox;
class TTableBox;

enum TFlowCheckpointId : uint8_t {
    fcLineBox = 0,
    fcTable = 1,
    fcRow = 2,
    fcKeepChain = 3,
};

// start >= end: nothing is left (a range may end mid-paragraph, while flows move on to the
// start of the next paragraph).
inline bool RangeEmpty(const TDocRange& range) {
    return ComparePositions(range.Start, range.End) >= 0;
}

// The page a box belongs to (the box itself for a page).
TPage& PageOf(TBox& box);
// Goes back to a checkpoint record of the page: later records are discarded, the record is
// restored and stays on the list.
void RestoreTo(TPage& page, TCheckpoint* record);
// Lines are broken in layout units: the width in twips less the right indent (a negative
// right indent counts as 0 in the draft views), as TPar::RebuildLines converts it.
int32_t LineLayoutWidth(const TDoc& doc, const TPar& paragraph, int32_t widthTwips);

class TFlow {
public:
    TFlow(TBox& box, TDocRange& range);
    ~TFlow();
    TFlow(const TFlow&) = delete;
    TFlow& operator=(const TFlow&) = delete;

    uint8_t Run();

private:
    // Text: table paragraphs without a row record, flowed as plain text.
    enum class TTableOutcome { Continue, Stop, StopNothing, Text };
    struct TEntry {
        TCheckpoint* Record;
        uint8_t Id;
        uint8_t Result;
        TDocPosition RangeStart;
    };

    void Push(uint8_t id);
    bool RollBack(uint8_t id);
    void Commit(uint8_t id);
    bool HasEntry(uint8_t id) const;
    bool ChainOpen() const { return chainEnd_ != INT32_MIN; }

    bool KeepsWithNext(int32_t paragraph) const;
    void BeginKeepChain();
    TBox* NewChild(TBoxKind kind, uint16_t flags);

    // ---- tables (TableFlow.cpp) ----
    struct TTablePart;
    TTableOutcome FlowTable();
    void OpenTablePart(TTablePart& part);
    bool ChooseRow(TTablePart& part);
    void StartTableRows(TTablePart& part);
    bool ChooseNextRow(TTablePart& part, int32_t aboveNumber, int32_t aboveEnd,
                       const TTableRow* above);
    void SettleRowAbove(TTablePart& part, int32_t aboveNumber, const TTableRow* above);
    void PlaceRowCells(TTablePart& part);
    bool ContinueMergedCell(TTablePart& part, const TDocRange& cellRange, int32_t cellIndex,
                            const TCellRecord& record);
    void AddRowCell(TTablePart& part, const TDocRange& cellRange, int32_t cellIndex,
                    const TCellRecord* record);
    void PlaceCellBox(TTablePart& part, TCellBox& cell, const TCellRecord* record);
    void AddRowEndBox(TTablePart& part);
    void FillRowCells(TTablePart& part);
    bool RowMustMoveOn(TTablePart& part);
    void CloseRow(TTablePart& part);
    void FlowRowEndMark(TTablePart& part);
    TTableOutcome CloseTablePart(TTablePart& part);
    bool SettleKeepChain(TTablePart& part);
    TCellBox* NewCellBox(TTableBox& table, uint16_t flags);
    void AddHiddenCell(TTableBox& table, int32_t paragraph, int32_t cellIndex, TTableRow* row,
                       const TDocRange& rowRange);
    void FillCellPadding(TCellBox& cell) const;
    TTableBox* FindPreviousTablePart(const TTableBox& table, int32_t firstParagraph) const;
    TTableBox* FindTableStartPart(const TTableBox& table, int32_t firstParagraph) const;

    TBox& box_;
    TDocRange& range_;
    TDoc& doc_;
    TPage& page_;
    std::vector<TEntry> stack_;
    uint8_t result_ = 0;
    int32_t chainEnd_ = INT32_MIN; // the last paragraph of the open keep chain
    bool chainAtTop_ = false;      // the open chain began at the column top
    TTableBox* table_ = nullptr;   // the table part being flowed
};

// Rows and cells.
// Every cell holds no line or ends its text in this part (merges going on below the row may be
// ignored); the cells checked are marked complete.
bool RowCellsComplete(const std::vector<TCellBox*>& cells, bool ignoreRunningMerges);
// The row's cells get its tallest bottom; a part that starts its table records the height
// of its heading rows once that many rows are placed.
void EqualizeRowHeights(const std::vector<TCellBox*>& cells, TTableBox& current,
                        int32_t rowsPlaced);
int32_t MaxRowNumber(const std::vector<TCellBox*>& cells);
// Links the rows, fits their cells to the width and computes every border's effective and
// collapsed width; nothing when none of that changed since the last time.
void ResolveTableBorders(const std::vector<TTableRow*>& rows, int32_t width);
// The real cells of a part's last row.
std::vector<TCellBox*> CollectLastRowCells(const TTableBox& part);
// Aligns the part's cells by the table's alignment and computes its cell bounds.
void FinishTableBox(TTableBox& table, const std::vector<TTableRow*>& rows, const TDoc& doc);

} // namespace vel
