#pragma once
// Small services the editing engine's files share.

#include "engine/model/Formats.h"

#include <cstdint>
#include <vector>

namespace vel {

class TMemory;
class TDoc;
class TField;
class TCompoundFragment;
class TAutoList;

// The registered font with the face of `font` in a character set (the font itself when
// there is no font manager or the font is not registered).
int32_t FontVariant(int32_t font, int32_t charset);
// The character set of a registered font; the ANSI set when unknown.
int32_t FontCharsetOf(int32_t font);
// Appends one attribute record per word of the format (23 records).
void AppendFormatRecords(TMemory& out, const TCharFormat& format);
// Appends records for the words where `to` differs from `from`.
void AppendFormatChange(TMemory& out, const TCharFormat& from, const TCharFormat& to);
// Milliseconds of a steady clock, for the field time stamp.
uint32_t TickCount();

// The hyperlinks touching a range, in one paragraph, not exactly the range, whose shown
// text is their address: their address follows edits of that text.
std::vector<TField*> CollectFollowingHyperlinks(TDoc& doc, const TDocRange& range);
// Each of them that still exists and whose text now differs gets the text as its address.
void FollowHyperlinkTexts(TDoc& doc, const std::vector<TField*>& links);

// The notes whose references lie between s and e of the main story; a deletion that takes
// the references deletes their note texts after it (DeleteNoteTexts), as one undo step.
std::vector<TField*> NotesReferencedIn(TDoc& doc, const TDocPosition& s, const TDocPosition& e);
void DeleteNoteTexts(TDoc& doc, const std::vector<TField*>& notes);

// The ranges a formatting command acts on: the range, else the fragment, else the selection
// (normalised); with nothing selected (no fragment, or the document's collapsed selection),
// the caret as an empty range.
std::vector<TDocRange> FormattingRanges(TDoc& doc, const TCompoundFragment* fragment,
                                        const TDocRange* range);
// The post actions keep the caret and the selection as they are.
void KeepCaretAndSelection(TDoc& doc);
// The document's list a paragraph format names; nullptr for none or a stale handle.
TAutoList* ListOfFormat(const TDoc& doc, const TParFormat& format);

} // namespace vel
