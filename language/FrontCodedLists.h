#pragma once
// The word lists the program carries (autocorrect pairs and exceptions, ordinal samples,
// inflected forms, homophones, priority words) are "TXT" resources named list + "_" + the
// primary language in decimal (or "DEF"), sorted and front-coded: a field (a key, a value
// or a comma-separated item) may start with a byte b of 14..31 standing for the first
// b - 13 characters of its reference field (FrontExpand). Two forms exist: lines of a key
// with an optional TAB and value, and lines of comma-separated items.

#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The resource's lines (up to its end or first NUL; LF, CR or CR LF end a line, a break
// after the last line adds none); empty when there is no such resource. Names are found
// without regard to case.
std::vector<std::string> LoadTxtResource(std::string_view name);
// The text split the same way, for lists that do not come from a resource.
std::vector<std::string> SplitTxtLines(std::string_view text);
// Line form: each key against the previous expanded key, each value against the previous
// expanded value (empty after a line without TAB). The first line stays as it is.
void ExpandFrontCodedLines(std::vector<std::string>& lines);
// Comma form: each item against the previous item of the whole list.
void ExpandFrontCodedCommaLists(std::vector<std::string>& lines);
// The writer's rule: n shared leading characters (at most 18) of 2 or more become the byte
// n + 13; the inverse of the expanders for sorted lists.
void FrontCodeLines(std::vector<std::string>& lines);
void FrontCodeCommaLists(std::vector<std::string>& lines);

} // namespace vel
