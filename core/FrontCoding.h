#pragma once
// Front coding of file names in the per-file settings lists ("WritingData", "EbookMeta"):
// a name that shares n (2 to 18) leading characters with the name before it is stored as the
// single character of code n + 13 followed by the rest of the name.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

std::string FrontCode(std::string_view previous, std::string_view name);
// A name whose first character has a code from 14 to 31 is the first (code - 13)
// characters of the previous expanded name followed by the rest; others stand as they are.
std::string FrontExpand(std::string_view previous, std::string_view coded);

// A list of named records: entries of a length byte, the front-coded name and the data.
// With a record size (the "WritingData" form) the block starts with the 16-bit size, 12,
// and every record has that size; without (the "EbookMeta" form) each record carries its
// 32-bit length. Names are stored as given (the caller makes them portable).
using TNamedRecords = std::vector<std::pair<std::string, std::string>>;
// A name too long for its length byte is left out: one entry is lost, never the rest.
std::string EncodeNamedBlock(const TNamedRecords& entries, bool recordHeader);
// Decodes as far as the block is whole; records are as long as the header says (the caller
// takes what it needs of them).
TNamedRecords DecodeNamedBlock(std::string_view block, bool recordHeader);

} // namespace vel
