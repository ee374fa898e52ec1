#pragma once
// Where pages stand in the view: the helpers of the view geometry that pagination and
// painting share. The document's own operations (TDoc::ArrangePages and the visible-page
// searches) are declared in Document.h.

#include <cstdint>

namespace vel {

struct TPageSetup;

// (left, right) margins of a page in twips; mirrored margins change sides on the pages of
// odd index.
void GetPageSideMargins(const TPageSetup& setup, int32_t pageIndex, int32_t& left, int32_t& right);

} // namespace vel
