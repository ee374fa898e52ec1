#pragma once
// The List Gallery: the lists the Bullets, Numbering and Outline commands and the list
// dialog offer, by kind (0 simple bulleted, 1 simple numbered, 2 outline), with a default
// list of each kind. One per process, made on first use from the saved gallery or, failing
// that, from the program's built-in one.

#include <cstdint>
#include <vector>

namespace vel {

class TAutoList;

// Makes the gallery once; a second call while it exists does nothing. With useDefaults the
// saved gallery is not read.
void LoadListGallery(bool useDefaults);
// The gallery's lists of a kind, in gallery order; empty before LoadListGallery.
const std::vector<const TAutoList*>& ListGalleryKind(int32_t kind);
// The default list of a kind ("DefBulList", "DefNumList", "DefOutlList"); nullptr when the
// gallery is not loaded.
const TAutoList* ListGalleryDefault(int32_t kind);
// Frees the gallery (tests, and the end of the process).
void FreeListGallery();

} // namespace vel
