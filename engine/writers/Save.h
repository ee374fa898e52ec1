#pragma once
// Saving a document: the door every save, copy, backup, safe copy and clipboard rendering
// passes through (TDoc::Save), with the services of the main window, the dispatcher and the
// undo list that a save calls. The argument record and the state one save shares with its
// writers are in SaveContext.h, which the writers include on their own.
//
// A file save never writes into the file it replaces: the bytes go to a temporary file in
// the same folder (TAtomicFile), which is flushed to disk and renamed over the old file only
// when the writer finished. A failed or killed save leaves the old file as it was.

#include "engine/writers/SaveContext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TDoc;

// What a save tells the rest of the program: the main window installs its own, which must
// answer every one of these (a save that forgot to mark the undo list or the recent documents
// loses the user's edits or their file). TRecordingSaveServices answers where no window is.
class TSaveServices {
public:
    virtual ~TSaveServices() = default;
    // Status-bar progress of a file save.
    virtual void BeginProgress(int32_t maximum, const std::string& text) = 0;
    virtual void SetProgress(int32_t position) = 0;
    virtual void EndProgress(bool complete) = 0;
    // A path shortened for the status bar.
    virtual std::string FormatPathForDisplay(const std::string& path) = 0;
    // The file goes to the top of the recent documents, its folder to the recent folders.
    virtual void AddRecentDocument(const std::string& fileName) = 0;
    // The commands' state changed (when asked) and the interface should be brought up to date.
    virtual void RequestInterfaceUpdate(bool commandsChanged) = 0;
    // A file inside the clip library was written.
    virtual void ClipLibraryChanged() = 0;
    // The document reached its saved state: the undo list sets its saved-state marker to its
    // current index and, unless undo after saving is on, drops its history.
    virtual void DocumentSaved(TDoc& doc, bool keepUndoHistory) = 0;
};

// The services of a process without a window (tests, tools): they record what they were
// told (the last 64 texts of each kind).
class TRecordingSaveServices : public TSaveServices {
public:
    void BeginProgress(int32_t maximum, const std::string& text) override;
    void SetProgress(int32_t position) override { ProgressPosition = position; }
    void EndProgress(bool) override {}
    std::string FormatPathForDisplay(const std::string& path) override { return path; }
    void AddRecentDocument(const std::string& fileName) override;
    void RequestInterfaceUpdate(bool) override { ++InterfaceUpdates; }
    void ClipLibraryChanged() override { ++ClipLibraryChanges; }
    void DocumentSaved(TDoc&, bool) override { ++SavedStates; }

    std::vector<std::string> RecentDocuments;
    std::vector<std::string> ProgressTexts;
    int32_t ProgressPosition = 0;
    int32_t InterfaceUpdates = 0;
    int32_t ClipLibraryChanges = 0;
    int32_t SavedStates = 0;
};
TSaveServices& SaveServices();
void SetSaveServices(TSaveServices* services); // nullptr: a TRecordingSaveServices again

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
