#pragma once
// The List Gallery: the lists the Bullets, Numbering and Outline commands and the list
// dialog offer, by kind (0 simple bulleted, 1 simple numbered, 2 outline), with a default
// list of each kind. One per process, made on first use from the saved gallery or, failing
// that, from the program's built-in one.

#include <array>
#include <cstdint>
#include <vector>

namespace vel {

class TAutoList;
struct TListLevel;
class TDoc;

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

// The levels the list dialog falls back on when a level switches type: the nine levels of
// the built-in bulleted outline (list 65552) and of the numbered outline (65551). False when
// the built-in gallery cannot be read.
bool GetBuiltInLevelDefaults(std::array<TListLevel, 9>& bulleted,
                             std::array<TListLevel, 9>& numbered);

// ---- changing the gallery (the list dialog's gallery commands) ----
// Each change marks the gallery modified ("LstGal_Modified"); the options saver writes a
// modified gallery back. Gallery lists own their picture bullets: a list added from a
// document has its pictures copied into the gallery document, so closing that document
// never leaves the gallery pointing at its pictures.

// The hidden document that holds the gallery's lists and their pictures; nullptr before
// LoadListGallery.
TDoc* ListGalleryDocument();
bool ListGalleryModified();
// The first gallery list formatted like the given one (start numbers included); nullptr
// when there is none.
const TAutoList* FindInListGallery(const TAutoList& list);
// A copy of the list joins the gallery after the last list of its kind or a smaller one;
// returns the gallery's copy.
const TAutoList* AddToListGallery(const TAutoList& list);
// The gallery entry takes the list's formatting (pictures copied into the gallery).
void ReplaceInListGallery(const TAutoList* entry, const TAutoList& list);
bool IsListGalleryDefault(const TAutoList* entry);
// False (nothing happens) for the default list of its kind or a list not in the gallery.
bool DeleteFromListGallery(const TAutoList* entry);
// Moves the entry one place left (-1) or right (+1) among the lists of its kind; the default
// of the kind stays the same list. False when it cannot move that way.
bool MoveInListGallery(const TAutoList* entry, int32_t direction);
void SetListGalleryDefault(const TAutoList* entry);
// The built-in gallery again, with the first list of each kind as default.
void RestoreListGallery();

} // namespace vel
