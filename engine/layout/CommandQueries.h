#pragma once
// What the command states ask of a document's selection beyond the selection model's own
// queries: whether it crosses paragraphs, cells and notes, holds breaks, the rows of a table
// it covers, and the tests of the list and table commands.

#include "engine/model/Formats.h"

#include <cstdint>
#include <vector>

namespace vel {

class TDoc;

// The selection's ranges, or an empty range at the caret.
std::vector<TDocRange> GetSelectionOrCaretRanges(const TDoc& doc);
bool SelectionSpansParagraphs(const TDoc& doc);
// The selection starts and ends in different table cells (or one end outside tables).
bool SelectionEndsInDifferentCells(const TDoc& doc);
// Both ends of the selection lie in the text of one note.
bool SelectionInOneNote(const TDoc& doc);
// Page, column or section breaks in the selected (or the caret's) paragraphs.
bool SelectedParagraphsHaveHardBreaks(const TDoc& doc);
// Bookmarks or fields that run across paragraphs touch the selected paragraphs.
bool SelectedParagraphsCrossFields(const TDoc& doc);
// The break type of the section break ending the caret paragraph; -1 for none.
int32_t GetCaretSectionBreakType(const TDoc& doc);
// Some selected fragment is not one of the locked fragments already.
bool SelectionHasUnlockedFragment(const TDoc& doc);
// Cells of the paragraph's row that take part in a vertical merge (0 outside tables).
int32_t CountMergedCellsOfRow(const TDoc& doc, int32_t paragraph);
// The ordinals of the table rows the selection (or the caret) touches, ascending.
std::vector<int32_t> GetSelectedRowOrdinals(const TDoc& doc);
// The table commands' tests; a refusal leaves its reason code (the command reasons'
// numbering: 49 no several cells, 50 not mergeable, 51-53 rows, 54-57 columns).
bool CanMergeCells(const TDoc& doc, uint8_t& reason);
bool CanDistributeRows(const TDoc& doc, uint8_t& reason);
bool CanDistributeColumns(const TDoc& doc, uint8_t& reason);
// Some selected fragment is more than a row end of one cell (or the caret is off one).
bool SelectionHasCellContent(const TDoc& doc);
// The selected rows can repeat as header rows: one is a header row already, or they are
// contiguous from the table's first row or from just below a header row.
bool CanRepeatHeaderRows(const TDoc& doc);
// The most distinct colours among the selected pictures (counting stops above 256).
int32_t MostColoursOfSelectedPictures(TDoc& doc);
// Some selected list item can move one level up (promote) or down; a refusal leaves 42 or
// 43, or 44 when a style-controlled list has no style for the level.
bool CanMoveListLevel(const TDoc& doc, bool promote, uint8_t& reason);
// Restart: an earlier paragraph of the story has the selection's list; resume: one has a
// list of the same definition. The list must have a numbered level.
bool CanRestartOrResumeList(const TDoc& doc, bool resume);
// An entry of the hyperlink history before (or at) the current one, or after it, is still
// a hyperlink of the document.
bool HyperlinkHistoryAvailable(const TDoc& doc, bool forward);
// A selected table of contents holds PAGEREF fields.
bool SelectedTocHasPageRefs(TDoc& doc);
// A selected hyperlink shows a text other than its target.
bool SomeHyperlinkShowsOtherText(TDoc& doc);

} // namespace vel
