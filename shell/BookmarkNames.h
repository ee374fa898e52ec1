#pragma once
// The rules a bookmark name given by the user must keep, and the check the "New bookmark"
// command hands to its one-line text dialog. Each refusal is explained in an Information box.

#include <string>
#include <string_view>

namespace vel {

class TDoc;

// True (after saying so) for the reserved name "_PictureBullets", in any letter case.
bool IsReservedBookmarkName(std::u16string_view name);
// Characters that separate words and quote characters become "_".
std::u16string ReplaceBookmarkSeparators(std::u16string_view name);
// The check of a new bookmark name in the command document: empty, reserved, a refused
// character, a digit first, a name the document already has. True when the dialog may close.
bool ValidateBookmarkName(const std::string& proposed);
// The same against a given document (nullptr: no document, no duplicate check).
bool ValidateBookmarkNameIn(TDoc* doc, const std::string& proposed);
// The check of a bookmark's new name when it is renamed: empty, reserved, a digit first (after
// separators and quotes became "_"), or the name of another bookmark of the document, letter
// case ignored; the renamed bookmark's own name, in any case, is no duplicate. True when the
// dialog may close.
bool ValidateBookmarkRename(TDoc& doc, std::u16string_view oldName, const std::string& proposed);

extern const char* const BookmarkNameMissingMessage;
extern const char* const BookmarkNameReservedMessage;
extern const char* const BookmarkNameCharacterMessage;
extern const char* const BookmarkNameLetterMessage;
extern const char* const BookmarkNameExistsMessage;

} // namespace vel
