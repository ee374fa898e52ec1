#pragma once
// The commands on fields, bookmarks, hyperlinks and locked selections: page number fields,
// bookmark steps, following hyperlinks and their history, the field context menu, updating
// every field (Shift+F9) and locking the selection.

#include <functional>
#include <optional>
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
void DeleteFields(TCommandManager& manager, int32_t id, TDoc& doc, std::vector<TField*> fields);

// The local document a hyperlink names: a file of a type the program reads, resolved against
// the folder of the linking document (never the process's current folder). Nothing for a
// program, a script, a ".desktop" file or any other kind of file.
std::optional<std::string> LinkedDocumentPath(const std::string& documentPath, std::string address);

// What a document's hyperlink may open: a web or e-mail address goes to the desktop opener,
// a document the program reads is opened inside it (and its bookmark gone to); anything else
// is refused with a status message. False when nothing was opened.
bool OpenHyperlinkTarget(TDoc& doc, const std::string& address, const std::u16string& location,
                         const std::function<bool(const std::string&)>& openWithDesktop);

} // namespace vel
