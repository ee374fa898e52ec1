#pragma once
// Section commands that other commands build on.

#include "engine/model/OpParams.h"

namespace vel {

class TDoc;
class TSection;

// The two neighbouring sections become one with the source's formatting (section format,
// page setup, headers and footers, page numbering, notes): the break between them goes. Both
// steps are recorded in the open operation.
// Sections that are not neighbours are left alone.
void MergeSections(TDoc& doc, TSection* target, TSection* source);

// Operation 44: p0 a paragraph (int32_t), p1 the break kind of its section (0 continuous,
// 1 next page, 2 even page, 3 odd page); the kind it has already records nothing.
void ChangeSectionBreakCommand(TDoc& doc, const TOpParams& params);
// Operation 46: p0 the target section, p1 the source section.
void MergeSectionsCommand(TDoc& doc, const TOpParams& params);
// Operation 45, while a header or footer is edited: the section's own text gives way to
// the earlier section's, or an inherited text becomes the section's own copy.
void ToggleSameAsPreviousCommand(TDoc& doc, const TOpParams& params);

} // namespace vel
