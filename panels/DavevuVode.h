#pragma once
// The Davevu Vode: one long-lived clip document into which the user collects copies over
// time. It is kept between runs as "Davevu Vode.rtf" in the documents data folder, is made
// from its template when that file does not exist, and can be pasted as a whole into a
// document, into every range of a multiple selection at once (operation 15).
//
// The clipboard manager owns it (TClipboardManager::GetDavevuVode); this file holds what it
// does to its document.

#include "core/HookSlots.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace vel {

class TDoc;
class TDavevuVode;
class TClipboardManager;

// The documents data folder followed by "Davevu Vode.rtf".
std::string GetDavevuVodeFileName();

// What the Davevu Vode needs from the program above it. Empty entries: no template (an empty
// document is used) and nobody to tell.
struct TDavevuVodeServices {
    // The template "Davevu Vode.rtf"; nullptr when unreadable.
    std::function<std::shared_ptr<TDoc>()> OpenTemplate;
    // Tells the user about a problem (a message box in the program).
    std::function<void(const std::string&)> ShowWarning;
};
VEL_HOOK_SLOTS(TDavevuVodeServices, OpenTemplate, ShowWarning)
TDavevuVodeServices& DavevuVodeServices();

// The document of a new, empty Davevu Vode: a copy of the template.
std::unique_ptr<TDoc> MakeEmptyDavevuVode();

// The Davevu Vode's document from its file; an empty one when the file does not exist. A
// file that does not load is not written over by the next save: it is renamed beside itself
// with the time of the failure in its name ("Davevu Vode (unreadable 2026-12-17
// 03.05.09).rtf"), the user is told, and an empty Davevu Vode takes its place. keptAs
// receives the new name of such a file ("" otherwise).
std::unique_ptr<TDoc> LoadDavevuVodeDocument(const std::string& fileName, std::string* keptAs,
                                             std::time_t now = std::time(nullptr));

// The name an unreadable Davevu Vode file is kept under.
std::string UnreadableDavevuVodeName(const std::string& fileName, std::time_t when);

// What the user is told about an unreadable Davevu Vode file.
std::string UnreadableDavevuVodeMessage(const std::string& fileName, const std::string& keptAs);

// Writes the Davevu Vode to the file as RTF; on success the document is no longer modified.
bool SaveDavevuVodeDocument(TDoc& doc, const std::string& fileName);

// Puts the Davevu Vode's paste in place as operation 15 of the engine: it pastes the
// Davevu Vode of the running program's clipboard manager, when there is one and it is not
// empty. Its first parameter may be a bool that is set when the paste failed.
void InstallDavevuVodePaste();

// Appends the source's selection to the end of the Davevu Vode as undoable steps: a paragraph
// mark first when the last paragraph holds text (undo name "paste"), then the copy, joined
// into one undo step. False when nothing could be appended.
bool AppendSelectionToDavevuVode(TDavevuVode& vode, TDoc& source);

// Appends what the open clipboard holds (plain text only when plainText) in the same way.
bool AppendClipboardToDavevuVode(TDavevuVode& vode, TClipboardManager& clipboard,
                                 bool plainText);

} // namespace vel
