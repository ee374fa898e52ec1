#pragma once
// Where pages stand in the view: the helpers of the view geometry that pagination and
// painting share. The document's own operations (TDoc::ArrangePages and the visible-page
// searches) are declared in Document.h.

#include <cstdint>

namespace vel {

class TDoc;
struct TPageSetup;

// The view option "Center spotlight vertically".
inline constexpr uint16_t kSpotlightCentred = 0x40;

// The draft views (1 draft, 2 draft wrapped to the window) show the text without pages.
bool IsDraft(const TDoc& doc);

// (left, right) margins of a page in twips; mirrored margins change sides on the pages of
// odd index.
void GetPageSideMargins(const TPageSetup& setup, int32_t pageIndex, int32_t& left, int32_t& right);

} // namespace vel
