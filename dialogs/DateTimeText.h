#pragma once
// Texts of the date and time formats: the case styles a formatted date is written in, and
// the legend of the picture elements the format editor shows.

#include <cstdint>
#include <string>

namespace vel {

// The case style of the options ("LastUsedDateTimeCaseFormat": 0 as formatted, 1 upper,
// 2 lower, 3 first letter upper, 4 every word's first letter upper and the rest lower).
std::u16string ApplyDateCaseStyle(std::u16string text, uint8_t style, uint32_t language);

// The elements of a date/time picture with their explanations and the two closing notes;
// the time elements only when timeOnly. Lines end with "\r\n".
std::string DateTimeLegend(bool timeOnly);

} // namespace vel
