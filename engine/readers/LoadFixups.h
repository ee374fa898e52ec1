#pragma once
// What loading does to a document after its reader, so that every format leaves the model in
// the same shape: the program's own bookmarks are applied and removed, styles are reduced to
// their differences and linked to lists, old paragraph numbering is merged into real lists,
// list levels are completed, linked pictures are fetched, note references get their
// character style and tables are made consistent. TDoc::Load calls them in this order.

#include <cstdint>
#include <string>

namespace vel {

class TDoc;
class TField;
class TDocObject;
class TDocLoadState;

void ApplyPictureBullets(TDocLoadState& state);
// The caret ("_CursorPos_") and writing-target ("_WritingTarget_") bookmarks of Word files.
void ApplyProgramBookmarks(TDocLoadState& state);
void FixStyles(TDocLoadState& state);
void MergeLists(TDocLoadState& state);
void FixListLevels(TDocLoadState& state);
// INCLUDEPICTURE fields: a linked picture is loaded into the document in place of the
// field's result, from the document's own folder (or below it) only: a received document
// must not read files of its choosing into itself. documentFolder is empty for memory
// input, which links nothing.
void ResolvePictureLinks(TDocLoadState& state, const std::string& documentFolder);
void ApplyNoteReferenceStyles(TDocLoadState& state);
void FixTables(TDocLoadState& state);
// Columns of their own none of which has a width (a file that gave the number of columns
// only) are equal columns, as the layout and every writer take them.
void FixColumns(TDocLoadState& state);

// Every pixel of the top and the bottom third of the picture's rows is white (a picture
// that cannot be drawn is blank).
bool IsPictureBlank(const TDocObject& picture);
// Removes a field's two marks and the field itself, without an undo record (the text and
// objects between the marks stay).
void UnlinkField(TDoc& doc, TField* field);

} // namespace vel
