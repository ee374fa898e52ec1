#pragma once
// Constants and conversions the Word 97-2003 reader shares with the Word writer: dates in
// the DTTM form, page-number formats, colour indexes and the defaults of the reader's
// section record.

#include <array>
#include <cstdint>

namespace vel {

struct TCharFormat;
struct TParFormat;

// A DTTM (minute bits 0-5, hour 6-10, day 11-15, month 16-19, year - 1900 20-28) as a
// date-time value (days since 1899-12-30); 0 gives 0, fields that form no date and time
// give the current date and time.
double DttmToDateTime(uint32_t dttm);
// The other way; 0 gives 0, the weekday bits stay 0.
uint32_t DateTimeToDttm(double dateTime);
// Word's page-number formats (0 arabic, 1 upper roman, 2 lower roman, 3 upper letter,
// 4 lower letter) and the section's (0 arabic, 1 lower letter, 2 upper letter, 3 lower
// roman, 4 upper roman) into each other: the map is its own inverse.
uint8_t MapPageNumberFormat(uint8_t format);
// A Word colour index (ico) as a colour; 0 and anything above 16 are automatic.
int32_t WordIndexColor(int32_t ico);
// A shading pattern (ipat) as the share of its pattern colour in hundredths of a percent:
// clear 0, solid 10000; a hatched pattern or an unknown one gives UNDEFINED_VALUE.
int32_t ShadingPatternPercent(uint16_t ipat);
// The other way: the pattern nearest to `hundredths` (0..10000).
uint16_t PercentShadingPattern(int32_t hundredths);

// The reader's section record: 27 values, defaults in kDefaultWordSection.
enum TWordSepValue : int32_t {
    wsOrientation = 0, // 1 portrait, 2 landscape
    wsPageWidth,
    wsPageHeight,
    wsLeft,
    wsRight,
    wsTop,
    wsBottom,
    wsHeader,
    wsFooter,
    wsTitlePage,
    wsHeaderFlags,
    wsColumns,
    wsBreakKind,
    wsEvenColumns,
    wsColumnSpacing,
    wsLineBetween,
    wsPageNumberFormat,
    wsPageNumberStart,
    wsPageNumberRestart,
    wsFootnotePosition,
    wsFootnoteFormat,
    wsFootnoteStart,
    wsFootnoteRestart,
    wsEndnoteFormat,
    wsEndnoteStart,
    wsEndnoteRestart,
    wsEndnotesHere,
    WORD_SEP_VALUES
};
extern const std::array<int32_t, WORD_SEP_VALUES> kDefaultWordSection;

// The formats a style without a base starts from when a Word file is read: Word's own
// defaults (10 points, widow control on) over the program's, in the language `lid`.
void WordRootFormats(int32_t lid, TCharFormat& chr, TParFormat& par);

// The two-byte opcode of a one-sprm piece property (7-bit index), 0 for an index that
// names none.
uint16_t Prm0Opcode(uint8_t index);

} // namespace vel
