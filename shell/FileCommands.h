#pragma once
// The command handlers for documents and files: new (also from a template), open, close and
// close all, the save family, save all, archives and e-mail, save to backups, the backup
// folder and its options, document properties, page orientation, print preview, the file
// histories, new documents by format, favourites, document projects, the writing data and
// exit. They are registered with the command manager by InstallFileCommands; the commands
// that hand over to other parts of the program (web pages, ebooks, batch conversion,
// printing, the page settings dialog, envelopes, the clipboard history list) are registered
// by those parts.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vel {

class TCommandManager;
class TDoc;
class TDocDispatcher;
struct TTimerEnvironment;

// Event sounds of the file commands.
enum TFileCommandSound : int32_t {
    fsNewDocument = 2000,
    fsOpenDocument = 2020,
    fsCloseDocument = 2040,
    fsSaveDocument = 2060,
    fsPrintPreview = 2100,
    fsEmailDocument = 2120,
};

// Registers the handlers with the manager and fills the shell's slots of the safe copy and
// of the engine's reset after a failed operation.
void InstallFileCommands(TCommandManager& manager);

// The dispatcher opens documents for reading only (the Open dialog's "Open as read-only"
// box) for the time of a scope: the loads open the files without writing to them or locking
// them. Put back as it was.
class TReadOnlyOpeningScope {
public:
    TReadOnlyOpeningScope();
    ~TReadOnlyOpeningScope();
    TReadOnlyOpeningScope(const TReadOnlyOpeningScope&) = delete;
    TReadOnlyOpeningScope& operator=(const TReadOnlyOpeningScope&) = delete;

private:
    bool before_;
};
bool IsOpeningReadOnly();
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
// Asks each document in order whether it may close (the first refusal ends with nothing
// closed), then closes them from the last to the first. False when one refused.
bool CloseDocuments(TDocDispatcher& dispatcher, const std::vector<TDoc*>& documents);
// Saves every document that needs it, in list order; the first failure or cancellation ends
// with false.
bool SaveAllDocuments(TDocDispatcher& dispatcher);
// Writes the document's current state to a temporary file and stores it as its next backup.
// On request (the Save to Backups command) the backup option and the minimum interval
// between versions do not apply.
bool SaveToBackupsCommand(TDoc& doc, bool onRequest = true);
// The backup timer's work for one document: a copy of its file as it is on disk, then its
// current state. False when the document could not be written (the user has been told).
bool MakeTimedBackup(TDoc& doc);
// Gives the main window's timers the backups: the option and interval are read at every
// housekeeping tick, and each due document goes through MakeTimedBackup.
void InstallBackupTimer(TTimerEnvironment& timers);
// The name a backup of the document's current state is filed under: "Davevu Vode.rtf" for
// the Davevu Vode, the file name with ".rtf" for ODT and Write documents, else its own.
std::string BackupDisplayName(const TDoc& doc);

// ---- archives and e-mail (FileCommandsSend.cpp) ----
// The archive name the Save As Zip dialog proposes: the command document's name with ".zip"
// for 202 or when one document is open, else "<n>_Documents.zip".
std::string ZipProposal(int32_t id, const TDoc& commandDoc, int32_t openCount);
// 202 and 225: the command document, or all open documents, into an archive the user names.
void ZipDocumentsCommand(TDocDispatcher& dispatcher, int32_t id, TDoc& commandDoc);
// The name of the archive 305 and 325 attach: the command document's name with ".zip" for 305
// or when one document is open, else "<n>_docs.zip".
std::string MailArchiveName(int32_t id, const TDoc& commandDoc, int32_t openCount);
// 305 and 325: the documents zipped into a temporary archive that goes to the mail program.
void EmailZippedDocuments(TDocDispatcher& dispatcher, int32_t id, TDoc& commandDoc);

// ---- document projects and the writing data (FileCommandsProjects.cpp) ----
inline constexpr const char* CloseProjectQuestion =
    "Would you like to close the active document project \"%s\"?";
inline constexpr const char* SaveProjectBeforeClosingQuestion =
    "Would you like to save the active document project \"%s\" before closing?";
// The project's file name without folder and extension.
std::string ProjectDisplayName(const std::string& path);
// 1311 new project, 1312 open, 1313 save, 1314 save as, 1315 close with its documents, 1316
// close the project alone.
void ProjectCommand(TDocDispatcher& dispatcher, int32_t id);
// 1313: saves the documents that need it (not the Davevu Vode) and writes the project file.
bool SaveProject(TDocDispatcher& dispatcher);
// 1315 and 1316: asks whether to save the project first; false when cancelled or the save
// failed (the project stays). With its documents, each document still gets its own save
// question when it has unsaved changes.
bool CloseProject(TDocDispatcher& dispatcher, bool withDocuments);
// After Close and Close All: with a project open and no document left, offers to close it.
void OfferToCloseProject(TDocDispatcher& dispatcher);
// 1260: the project or the command document into the favourites.
void AddToFavoritesCommand(TDoc* doc);
// 1400: the command document's writing time and count start again, and its file's record
// goes; 1401: the same for every document, and the whole store is emptied.
void ResetWritingData(TDocDispatcher& dispatcher, TDoc* doc, bool all);

} // namespace vel
