#pragma once
// Saving a document: the door every save, copy, backup, safe copy and clipboard rendering
// passes through (TDoc::Save), with the services of the main window, the dispatcher and the
// undo list that a save calls. The argument record and the state one save shares with its
// writers are in SaveContext.h, which the writers include on their own.
//
// A file save never writes into the file it replaces: the bytes go to a temporary file in
// the same folder (TAtomicFile), which is flushed to disk and renamed over the old file only
// when the writer finished. A failed or killed save leaves the old file as it was.

#include "core/HookSlots.h"
#include "engine/writers/SaveContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

// What a save tells the rest of the program. The main window, the dispatcher and the undo
// list install their own; the default does nothing and records what it was told, so tests
// can check it.
class TSaveServices {
public:
    virtual ~TSaveServices() = default;
    // Status-bar progress of a file save.
    virtual void BeginProgress(int32_t maximum, const std::string& text);
    virtual void SetProgress(int32_t position);
    virtual void EndProgress(bool complete);
    // A path shortened for the status bar.
    virtual std::string FormatPathForDisplay(const std::string& path) { return path; }
    virtual void AddRecentDocument(const std::string& fileName);
    // The commands' state changed (when asked) and the interface should be brought up to date.
    virtual void RequestInterfaceUpdate(bool commandsChanged);
    // A file inside the clip library was written.
    virtual void ClipLibraryChanged();
    // The document reached its saved state: the undo list sets its saved-state marker to its
    // current index and, unless undo after saving is on, drops its history.
    virtual void DocumentSaved(TDoc& doc, bool keepUndoHistory);

    // What the default records (the last 64 texts of each kind).
    std::vector<std::string> RecentDocuments;
    std::vector<std::string> ProgressTexts;
    int32_t ProgressPosition = 0;
    int32_t InterfaceUpdates = 0;
    int32_t ClipLibraryChanges = 0;
    int32_t SavedStates = 0;
};
// What the program's services override.
VEL_HOOK_SERVICES(TSaveServices, BeginProgress, SetProgress, EndProgress, FormatPathForDisplay,
                  AddRecentDocument, RequestInterfaceUpdate, ClipLibraryChanged, DocumentSaved)
TSaveServices& SaveServices();
void SetSaveServices(TSaveServices* services); // nullptr restores the default

// The folder of the clip library (with its trailing separator), and whether a path lies
// inside it: compared without regard to case, and on a folder boundary ("Clip Library2" is
// not inside "Clip Library").
std::string GetClipLibraryFolder();
bool IsPathInFolder(std::string_view path, std::string_view folder);

// The format-loss check's names of formats and its refusal of formats that are not written.
const char* DocumentFormatName(int32_t format);
// The format has a writer in this version (RTF and its kin, DOCX, the encrypted format,
// plain text).
bool IsFormatSaveable(int32_t format);

} // namespace vel
