#pragma once
// The commands on fields, bookmarks, hyperlinks and locked selections: page number fields,
// bookmark steps, following hyperlinks and their history, the field context menu, updating
// every field (Shift+F9) and locking the selection.

#include "shell/Links.h"

#include <string>
#include <vector>

namespace vel {

class TCommandManager;
class TDoc;
class TField;

void RegisterFieldCommands(TCommandManager& manager);

// Copies the fields' ranges to the clipboard; the selection and caret stay as they were.
void CopyFields(TCommandManager& manager, TDoc& doc, const std::vector<TField*>& fields);
// Removes the fields and deletes their ranges, joined into one undo step.
void DeleteFields(TDoc& doc, std::vector<TField*> fields);

// Follows a document's hyperlink (OpenLink): a web or e-mail address with the location as
// its fragment; a file resolved against the document's folder, and when the program has it
// open, its window comes to the front at the location. False when nothing was opened.
bool OpenHyperlinkTarget(TDoc& doc, const std::string& address, const std::u16string& location,
                         const TDesktopOpener& openWithDesktop);

} // namespace vel
