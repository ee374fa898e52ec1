#pragma once
// The command handlers for documents and files: new, open, close and close all, the save
// family, save all, save to backups, the backup folder and its options, the file histories,
// new documents by format, and exit. They are registered with the command manager by
// InstallFileCommands; commands that hand over to parts of the program not built yet
// (templates, archives, e-mail, web pages, ebooks, printing, envelopes, favourites,
// projects, page settings, writing data) get no handler, so the manager shows them
// unavailable.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TCommandManager;
class TDoc;
class TDocDispatcher;

// Event sounds of the file commands.
enum TFileCommandSound : int32_t {
    fsNewDocument = 2000,
    fsOpenDocument = 2020,
    fsCloseDocument = 2040,
    fsSaveDocument = 2060,
};

// Registers the handlers with the manager and fills the shell's safe-copy slot.
void InstallFileCommands(TCommandManager& manager);
// The ids that have a handler here (for tests and the menus).
const std::vector<std::pair<int32_t, int32_t>>& FileCommandIds();
void ExecuteFileCommand(int32_t id);

// Whether the document may close: a modified document (not the Davevu Vode) asks optional
// message 6, "Document "%s" has been modified. Save changes?"; Cancel keeps it open, Yes saves
// it and keeps it open when that fails, No closes it without saving. The document window's
// close query asks the same.
bool DocumentCloseQuery(TDoc& doc);

// Closes every open document but (with keepActive) the active one: all are asked first, in
// list order, and the first refusal ends the command with nothing closed; then they close
// from the last to the first. False when one refused.
bool CloseAllDocuments(TDocDispatcher& dispatcher, bool keepActive);
// Saves every document that needs it, in list order; the first failure or cancellation ends
// with false.
bool SaveAllDocuments(TDocDispatcher& dispatcher);
// Writes the document's current state to a temporary file and stores it as its next backup.
bool SaveToBackupsCommand(TDoc& doc);
// The name a backup of the document's current state is filed under: "Davevu Vode.rtf" for
// the Davevu Vode, the file name with ".rtf" for ODT and Write documents, else its own.
std::string BackupDisplayName(const TDoc& doc);

} // namespace vel
