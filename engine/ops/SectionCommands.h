#pragma once
// Section commands that other commands build on.

namespace vel {

class TDoc;
class TSection;

// The two neighbouring sections become one with the source's formatting (section format,
// page setup, headers and footers, page numbering, notes): the break between them goes. Both
// steps are recorded in the open operation.
void MergeSections(TDoc& doc, TSection* target, TSection* source);

} // namespace vel
