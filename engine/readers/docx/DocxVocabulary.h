#pragma once
// The vocabulary of WordprocessingML that the DOCX reader switches on, and the name tables
// that the reader and the DOCX writer share: highlight colours, underline kinds, border
// kinds and the conditions of table styles. Colours are COLORREF values (red in the low
// byte); 0xFF000000 is automatic.

#include <cstdint>
#include <string_view>

namespace vel {

// Element names after the "w:" prefix, in byte order; 0 for any other tag.
enum TDocxElement : int32_t {
    deUnlisted = 0,
    deAutoHyphenation = 1,
    deB,
    deBookmarkEnd,
    deBookmarkStart,
    deBr,
    deCaps,
    deCol,
    deColor,
    deCols,
    deContextualSpacing,
    deDefaultTabStop,
    deDoNotHyphenateCaps,
    deDocDefaults,
    deDrawing,
    deDstrike,
    deEmboss,
    deEndnotePr,
    deEndnoteRef,
    deEndnoteReference,
    deEvenAndOddHeaders,
    deFldChar,
    deFldSimple,
    deFooterReference,
    deFootnotePr,
    deFootnoteRef,
    deFootnoteReference,
    deHeaderReference,
    deHighlight,
    deHyperlink,
    deHyphenationZone,
    deI,
    deImprint,
    deInd,
    deInstrText,
    deIsLgl,
    deJc,
    deKeepLines,
    deKeepNext,
    deKern,
    deKerning,
    deLang,
    deLvl,
    deLvlJc,
    deLvlPicBulletId,
    deLvlRestart,
    deLvlText,
    deMirrorMargins,
    deNoBreakHyphen,
    deNoEndnote,
    deNoProof,
    deNumFmt,
    deNumPr,
    deNumRestart,
    deNumStart,
    deNumStyleLink,
    deObject,
    deOutline,
    deOutlineLvl,
    deP,
    dePPr,
    dePStyle,
    dePageBreakBefore,
    dePgMar,
    dePgNum,
    dePgNumType,
    dePgSz,
    dePict,
    dePos,
    dePosition,
    dePtab,
    deR,
    deRFonts,
    deRPr,
    deRStyle,
    deSectPr,
    deShadow,
    deShd,
    deSmallCaps,
    deSoftHyphen,
    deSpacing,
    deStart,
    deStrike,
    deStyle,
    deSuff,
    deSuppressAutoHyphens,
    deSym,
    deSz,
    deT,
    deTab,
    deTabs,
    deTbl,
    deTc,
    deTitlePg,
    deTr,
    deTrPr,
    deType,
    deU,
    deVertAlign,
    deW,
    deWidowControl,
    deZoom,
};
enum TDocxValue : int32_t {
    dvUnlisted = 0,
    dvBar = 1,
    dvBegin,
    dvBeneathText,
    dvBestFit,
    dvBoth,
    dvBullet,
    dvCardinalText,
    dvCenter,
    dvCharacter,
    dvChicago,
    dvClear,
    dvColumn,
    dvContinuous,
    dvDecimal,
    dvDecimalZero,
    dvDefault,
    dvDocEnd,
    dvDot,
    dvEachPage,
    dvEachSect,
    dvEnd,
    dvEven,
    dvEvenPage,
    dvFirst,
    dvFullPage,
    dvHeavy,
    dvHyphen,
    dvLeft,
    dvLowerLetter,
    dvLowerRoman,
    dvMiddleDot,
    dvNone,
    dvNothing,
    dvNumbering,
    dvOddPage,
    dvOrdinal,
    dvOrdinalText,
    dvPage,
    dvPageBottom,
    dvParagraph,
    dvRight,
    dvSectEnd,
    dvSeparate,
    dvSpace,
    dvSubscript,
    dvSuperscript,
    dvTextFit,
    dvTextWrapping,
    dvUnderscore,
    dvUpperLetter,
    dvUpperRoman,
};
// 1..101 for a tag "w:" + a name of the table, else 0 (also for "w:" alone).
int32_t DocxElementIndex(std::string_view tag);
// 1..51 for a value of the table, else 0.
int32_t DocxValueIndex(std::string_view value);

// The highlight colour of a name; automatic for "none" and unknown names.
int32_t DocxHighlightColor(std::string_view name);
// The underline kind of a name (Word's numbering); -1 when the name is unknown.
int32_t DocxUnderlineKind(std::string_view name);
// The border kind of a name (Word's numbering, 255 none); -1 when the name is unknown.
int32_t DocxBorderKind(std::string_view name);
// Conditions of a table style's conditional formats, indexes 0..12.
inline constexpr int32_t DocxTableConditionCount = 13;
extern const std::string_view DocxTableConditions[DocxTableConditionCount];

// The writer's names of a highlight colour (automatic is "none"), an underline kind and a
// border kind; empty when the table has no name for the value.
std::string_view DocxHighlightName(int32_t color);
std::string_view DocxUnderlineName(int32_t kind);
std::string_view DocxBorderName(int32_t kind);

// Sixteen web colour names, looked up ignoring case; 0x80000000 when unknown.
int32_t NamedWebColor(std::string_view name);
// "auto" and text that is no hexadecimal RRGGBB give automatic.
int32_t ParseDocxColor(std::string_view text);

} // namespace vel
