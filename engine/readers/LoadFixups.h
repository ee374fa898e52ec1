#pragma once
// What loading does to a document after its reader, so that every format leaves the model in
// the same shape: the program's own bookmarks are applied and removed, styles are reduced to
// their differences and linked to lists, old paragraph numbering is merged into real lists,
// list levels are completed, linked pictures are fetched, note references get their
// character style and tables are made consistent. TDoc::Load calls them in this order.

#include "engine/model/ObjectHandles.h"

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
// How a load fetches the pictures its document links from the web (PictureDownloads.h).
enum class TPictureFetch : uint8_t {
    None,       // not at all (previews)
    Wait,       // before the load ends, within the deadline
    Background, // after the load, while the document is shown
};
// INCLUDEPICTURE fields: a linked picture is loaded into the document in place of the
// field's result, from the document's own folder (or below it) only: a received document
// must not read files of its choosing into itself. documentFolder is empty for memory
// input, which links nothing. Web pictures (https, when the options let the program
// download them) are fetched as `fetch` says.
void ResolvePictureLinks(TDocLoadState& state, const std::string& documentFolder,
                         TPictureFetch fetch);
struct TLinkPlaceholder;
// A placeholder whose download ended: with the arrived file (empty when the download failed
// or was stopped) it becomes the picture, else it goes back to what the file had. untouched:
// the document holds no undo record, so the field may go; duringLoad: the load itself
// waits. The paragraph that holds the placeholder, -1 when nothing changed.
int32_t SettleLinkPlaceholder(TDoc& doc, const TLinkPlaceholder& placeholder,
                              const std::string& arrivedFile, bool untouched, bool duringLoad);
// Where the record of an object stands: its paragraph and byte offset; false when no
// paragraph holds it (its text was deleted, an undo step holds it).
bool FindObjectRecord(const TDoc& doc, THandle object, int32_t& paragraph, int32_t& offset);
// "host/path" of a web address, as messages name it.
std::string LinkHostAndPath(const std::string& url);
// The largest picture a download may bring: no larger than what the picture memory still
// takes, nor than any picture file we read.
int64_t LinkedPictureRoom();
void ApplyNoteReferenceStyles(TDocLoadState& state);
void FixTables(TDocLoadState& state);
// Columns of their own none of which has a width (a file that gave the number of columns
// only) are equal columns, as the layout and every writer take them.
void FixColumns(TDocLoadState& state);
// The document's fields in the order of their start marks, story by story as the paragraphs
// stand (main text, notes, headers and footers): the order a file gave its stories in, or
// created its fields in, says nothing, and a document saved and read again lists its fields
// as it did.
void OrderFieldsByPosition(TDoc& doc);

// Every pixel of the top and the bottom third of the picture's rows is white (a picture
// that cannot be drawn is blank).
bool IsPictureBlank(const TDocObject& picture);
// Removes a field's two marks and the field itself, without an undo record (the text and
// objects between the marks stay).
void UnlinkField(TDoc& doc, TField* field);

} // namespace vel
