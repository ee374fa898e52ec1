#pragma once
// Text to table and back: which separator the selected paragraphs share, and how many of it
// each holds (what the conversion dialog proposes).

#include <cstdint>
#include <vector>

namespace vel {

class TDoc;

// Separator codes: 2 paragraph marks, 9 tabs, 44 commas, any other value that character.
inline constexpr int32_t kSeparatorParagraphs = 2;
inline constexpr int32_t kSeparatorTab = 9;
inline constexpr int32_t kSeparatorComma = 44;

// Occurrences of the separator in each selected paragraph (the first and last only within
// the selection); '-' counts non-breaking hyphens, em dashes and en dashes too.
std::vector<int32_t> CountSeparators(const TDoc& doc, int32_t separator);
// Tab, comma and hyphen in this order: the first that every selected paragraph holds equally
// often, and at least once; else paragraph marks.
int32_t DetectTableSeparator(const TDoc& doc);

} // namespace vel
