#pragma once
// Creating, changing and removing fields, hyperlinks, bookmarks and locked selections;
// going to bookmarks and following hyperlinks with a back and forward history. The
// functions that change the document record their steps in the open operation; the
// commands of the operation table wrap them (TDoc::Perform).

#include "engine/model/Formats.h"
#include "engine/model/OpParams.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;
class TField;

// ---- steps inside an open operation ----

// A new field of a kind and type with both marks, each after `skip` of the marks standing
// at its place (INT32_MAX: after all of them).
TField* AddFieldWithMarks(TDoc& doc, uint8_t kind, uint8_t type, std::u16string instruction,
                          const TDocPosition& start, const TDocPosition& end, int32_t startSkip,
                          int32_t endSkip);
void RemoveField(TDoc& doc, TField* field);
// The innermost field of the type at the caret, or at the start of the selection when the
// caret is outside it.
TField* FindFieldAtCaret(TDoc& doc, int32_t type, TDocRange* range = nullptr);
void RemoveHyperlink(TDoc& doc, TField* field);
void InsertHyperlink(TDoc& doc, const std::u16string& instruction, const std::u16string& display);
TField* InsertBookmarks(TDoc& doc, const std::u16string& name);

// ---- the operation commands ----

void InsertBookmarksCommand(TDoc& doc, const TOpParams& p); // name; out TField*
void RemoveBookmarkCommand(TDoc& doc, const TOpParams& p);  // name
void EditFieldCodeCommand(TDoc& doc, const TOpParams& p);   // TField; instruction
void RemoveHyperlinkCommand(TDoc& doc, const TOpParams& p); // none
void DeactivateHyperlinksCommand(TDoc& doc, const TOpParams& p);
void InsertHyperlinkCommand(TDoc& doc, const TOpParams& p); // instruction; display text
void ShowHyperlinkAddressesCommand(TDoc& doc, const TOpParams& p);
void InsertFieldObjectCommand(TDoc& doc, const TOpParams& p);     // std::unique_ptr<TField>
void InsertFieldOfTypeCommand(TDoc& doc, const TOpParams& p);     // type; args; out TField*
void UpdateFieldsCommand(TDoc& doc, const TOpParams& p);          // fragment; range; type set
void RemoveFieldsCommand(TDoc& doc, const TOpParams& p);          // std::vector<TField*>
void ChangeFieldPropertiesCommand(TDoc& doc, const TOpParams& p); // fields; type; args list
void LockSelectionCommand(TDoc& doc, const TOpParams& p);         // std::vector<TField*> or none

// Inserts a field of a type at the caret and brings its result in, joined to the insertion.
TField* PerformInsertFieldOfType(TDoc& doc, int32_t type, const std::u16string& args);

// ---- bookmarks ----

// A free bookmark name made from the range's text (the caret's sentence for an empty range).
std::u16string MakeBookmarkName(TDoc& doc, TDocRange range);
// False for an unknown name.
bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* source);
void GoToPreviousBookmark(TDoc& doc);
void GoToNextBookmark(TDoc& doc);

// ---- hyperlinks ----

void FollowHyperlink(TDoc& doc, TField* field);
void PushHyperlinkHistory(TDoc& doc, TField* field);
bool HyperlinkBack(TDoc& doc);
bool HyperlinkForward(TDoc& doc);
// Hyperlinks of the text whose bookmark no longer exists.
std::vector<TField*> FindBrokenHyperlinks(TDoc& doc);
// After bookmarks went or were renamed: offers to select the hyperlinks left without a
// target. True when they were selected.
bool CheckBrokenHyperlinks(TDoc& doc);
// Selects the fields, one range each, in document order.
void SelectFields(TDoc& doc, const std::vector<TField*>& fields);

} // namespace vel
