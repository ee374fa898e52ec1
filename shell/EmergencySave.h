#pragma once
// What happens when an exception reaches the main loop. Outside a sensitive operation the
// user is shown the exception. Inside one (an operation that leaves a document's engine
// state half changed when it fails), that document is closed, after an offer to save it
// under a new name: the emergency copy.
//
// The emergency copy never costs the user a file or the text: its name is beside the
// document (the documents folder for a document that was never saved) and is one that does
// not exist yet, reserved before anything is written, so a copy never replaces a file. When
// the copy cannot be written, the user is told, a safe copy is written instead (offered
// again at the next start), and when not even that can be written, the document stays open
// so that its text can still be copied.

#include <string>

namespace vel {

class TDoc;

// Set while a failure inside a sensitive operation is being handled; the main window then
// refuses single-instance requests and leaves the clipboard alone.
inline bool FailureBeingHandled = false;

// The name the emergency copy of a document is written under: the document's path without
// its extension + "_Emergency saving" + its extension; for a document without a file name
// the documents folder + "Untitled_Emergency saving" + the extension of its format. A name
// that exists gets " (2)", " (3)" ... before the extension; empty when none is free.
std::string EmergencyCopyName(const TDoc& document, const std::string& documentsFolder);

// TDoc.SaveAs with a name: the document is written under it in its own format and takes
// it as its name; false (the name unchanged) when it could not be written.
bool SaveDocumentAs(TDoc& document, const std::string& fileName);

// Reserves EmergencyCopyName (creating it empty, so that nobody else can take it) and saves
// the document under it (SaveDocumentAs); true with the name in fileName when it was
// written. A failed save removes the empty reservation again.
bool WriteEmergencyCopy(TDoc& document, const std::string& documentsFolder, std::string& fileName);

// The main window's part in handling a failure.
class TFailureWindow {
public:
    virtual ~TFailureWindow() = default;
    // Remembers the window's state and minimises it, so that the boxes stand alone.
    virtual void MinimiseForFailure() = 0;
    // Restores the state, and forgets any saved status-bar message.
    virtual void RestoreAfterFailure() = 0;
};

// TMainForm.HandleException: message is the exception's text.
void HandleApplicationException(const std::string& message, TFailureWindow& window);

} // namespace vel
