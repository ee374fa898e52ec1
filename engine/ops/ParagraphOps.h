#pragma once
// The operation-table commands of the paragraph, picture and case operations: each reads its
// parameters (p0 to p4) and runs its TDoc command. A missing required parameter does nothing.
//
//  19 JoinParagraphs     first position, last position (TDocPosition)
//  20 SplitParagraphs    fragment (its bounds give the first and last paragraph)
//  21 SortParagraphs     range (TDocRange), descending (uint8_t)
//  22 MoveParagraphs     direction (int32_t: below 0 up, above 0 down)
//  23 FormatObjects      new formats (std::vector<TDocObjFormatParams>), objects
//                        (std::vector<TDocObject*>; missing: those of the selection)
//  24 ConvertText        fragment, range, kind (uint8_t), flags (uint16_t or uint8_t),
//                        request (TConvertTextRequest)
//  57 ReduceImageColors  colour bits (uint8_t, 0..7: 2^(bits + 1) colours)

#include "engine/model/OpParams.h"

#include <cstdint>

namespace vel {

class TDoc;

void JoinParagraphsCommand(TDoc& doc, const TOpParams& p);
void SplitParagraphsCommand(TDoc& doc, const TOpParams& p);
void SortParagraphsCommand(TDoc& doc, const TOpParams& p);
void MoveParagraphsCommand(TDoc& doc, const TOpParams& p);
void FormatObjectsCommand(TDoc& doc, const TOpParams& p);
void ReduceImageColorsCommand(TDoc& doc, const TOpParams& p);
void ConvertTextCommand(TDoc& doc, const TOpParams& p);

// A paragraph whose characters before its end mark are all spaces (ordinary, non-breaking,
// en, em and quarter-em), or none.
bool IsBlankParagraph(const TDoc& doc, int32_t paragraph);

extern const char* const MsgJoinNeedsParagraphs;
extern const char* const MsgMoveNotInNotes;
extern const char* const MsgMoveNotOnTables;
extern const char* const MsgMoveNotOnMultipleSelection;

} // namespace vel
