#pragma once
// Save Picture As and Save All Pictures: the picture dialog with the proposed, numbered name
// (output/PictureFiles.h keeps the numbering), and the further pictures of a selection under
// the next free numbers.

#include <string>
#include <vector>

namespace vel {

class TDoc;
class TDocObjectImage;

// With ask the picture dialog, else the next free numbered name; true when written.
// singleObject: the selection is this one picture.
bool SavePictureAs(TDoc* doc, TDocObjectImage& image, bool ask, bool singleObject);
// The first picture goes through the dialog; when it was saved, the others follow under the
// next free numbered names. The number of pictures written.
int32_t SavePictures(TDoc* doc, const std::vector<TDocObjectImage*>& images);
// The pictures of the document's selection.
int32_t SaveAllPictures(TDoc& doc);

// Add To Clip Library: the selection as a small document (a document clip) or, when it is
// one picture, as an image file (a picture clip), saved into the clip library's folder tree.
// True when a clip was written.
bool AddToClipLibrary(TDoc& doc);
// The name a document clip proposes: the selection's text up to the end of its first
// paragraph, without trailing separators, at most 50 characters, made a valid file name.
std::string SuggestClipName(TDoc& doc);
inline constexpr const char* ClipOutsideLibraryMessage =
    "Clips must be saved to the \"%s\" folder, or any of its subfolders.";

// The file the picture dialog chose last (its folder is where the next proposal goes).
std::string& LastPictureFile();

} // namespace vel
