#pragma once
// The operation-table commands of the formatting and style operations: each reads its
// parameters (p0 to p4) and runs its TDoc command. A missing parameter takes the command's
// "nothing given" path; a missing required one does nothing.
//
//   2 FormatFont             fragment, range, flags (uint8_t), TCharFormat
//   3 ChangeCharAttributeBy  fragment, range, attribute (int32_t), delta (int32_t)
//   4 ApplyFormatBrush       -
//   5 ShrinkPageCount        -
//   6 FormatTabs             default tab interval (int32_t), tab-stop set (int32_t)
//   7 ResetFormatToStyle     fragment, range, character (uint8_t)
//   8 ChangeParagraphsBy     fragment, range, kind (uint8_t), delta (int32_t)
//   9 ApplyStyle             fragment, range, style (int32_t), full (uint8_t; default 1)
//  10 FormatStyleList        fragment, range, std::unique_ptr<TFormatStyleListInfo> (taken)
//  11 UpdateStyleFromSelection  style (int32_t; default -1, the selection's)
//  25 ChangeDefaultLanguage  language (int32_t)
//  48 FormatPageNumbers      number format (int32_t), first number (int32_t)

#include "engine/model/OpParams.h"

namespace vel {

class TDoc;

void FormatFontCommand(TDoc& doc, const TOpParams& p);
void ChangeCharAttributeCommand(TDoc& doc, const TOpParams& p);
void ApplyFormatBrushCommand(TDoc& doc, const TOpParams& p);
void ShrinkPageCountCommand(TDoc& doc, const TOpParams& p);
void FormatTabsCommand(TDoc& doc, const TOpParams& p);
void ResetToStyleCommand(TDoc& doc, const TOpParams& p);
void ChangeParagraphsCommand(TDoc& doc, const TOpParams& p);
void ApplyStyleCommand(TDoc& doc, const TOpParams& p);
void FormatStyleListCommand(TDoc& doc, const TOpParams& p);
void UpdateStyleCommand(TDoc& doc, const TOpParams& p);
void ChangeDefaultLanguageCommand(TDoc& doc, const TOpParams& p);
void FormatPageNumbersCommand(TDoc& doc, const TOpParams& p);

} // namespace vel
