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

// The file the picture dialog chose last (its folder is where the next proposal goes).
std::string& LastPictureFile();

} // namespace vel
