#pragma once
// The dialogs the file commands open, as code below the GUI line sees them: the main
// window's open and save dialogs (documents, pictures, archives, projects), the document
// properties, the page settings and the password for an encrypted save. The main window installs
// its own service; without one every dialog answers Cancel and records what was asked, and tests
// script the answers.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
struct TDocProps;
struct TDocRange;
struct TPageSetup;

enum TFileDialogKind : uint8_t {
    fdOpenDocument = 0,
    fdSaveDocument,
    fdSavePicture,
    fdSaveZip,
    fdOpenProject,
    fdSaveProject,
    fdOpenPicture,
};

struct TFileDialogRequest {
    uint8_t Kind = fdSaveDocument;
    std::string Title;
    // Descriptions and masks, "Text|*.txt|All|*.*".
    std::string Filter;
    int32_t FilterIndex = 1; // 1-based; the chosen one on OK
    std::string InitialDir;  // with "/"; empty: the dialog's own
    std::string FileName;    // proposed; the chosen file on OK (the first of several)
    // A save dialog does not preview this file (the untitled name it starts with).
    std::string SkipName;
    bool MultiSelect = false;
    bool OfferReadOnly = false; // the "Open as read-only" box
    // Answers on OK.
    std::vector<std::string> Files;
    bool ReadOnly = false;
};

class TFileDialogService {
public:
    virtual ~TFileDialogService() = default;
    // True on OK with the request's answers filled in.
    virtual bool Run(TFileDialogRequest& request);
    // Edits the document properties; false when cancelled.
    virtual bool EditDocumentProperties(TDocProps& properties);
    // The "Page Settings" dialog on the page setup: true on OK with the edited setup, the
    // Apply-to code and the range of a whole run of sections joined by continuous breaks
    // when the user chose to apply to all of it (otherwise its first word is unset).
    virtual bool EditPageSettings(TDoc& document, TPageSetup& setup, int32_t& applyTo,
                                  TDocRange& range);
    // Asks the password of an encrypted save; false when cancelled.
    virtual bool AskPasswordForSaving(std::string& password);
    // The main window's menus, caption and document icons after a save or close.
    virtual void RefreshInterface() { ++Refreshes; }
    // The Backup Files options (command 123); false when cancelled or there is no window.
    virtual bool EditBackupOptions() { return false; }
    // Closes the main window, which ends the program through its close query (command 360).
    virtual void CloseMainWindow() { ++MainWindowCloses; }
    // The Ctrl key is held down for a command that did not come through a hot key (Close
    // All then keeps the active document).
    virtual bool ControlKeyHeld() { return ControlHeld; }
    // The favourites folder to add to, of the sub-folders listed ("" the root); false when
    // cancelled.
    virtual bool ChooseFavoritesFolder(const std::vector<std::string>& folders,
                                       std::string& chosen);
    // The Organize Favorites window, modal (command 1270).
    virtual void OrganizeFavorites() { ++FavoritesOrganised; }

    // What the default service does: each dialog takes the next scripted answer (a function
    // that fills the request and returns OK or Cancel) and Cancel when none is left; each
    // request is recorded as it was asked.
    std::deque<std::function<bool(TFileDialogRequest&)>> Answers;
    std::vector<TFileDialogRequest> Asked;
    std::deque<bool> PropertiesAnswers;             // default: OK
    std::function<void(TDocProps&)> PropertiesEdit; // what the user changes, when set
    std::deque<std::string> Passwords;              // default: Cancel
    // Page settings: each answer edits the setup and may change the Apply-to code and the
    // range; default: Cancel.
    std::deque<std::function<bool(TPageSetup&, int32_t&, TDocRange&)>> PageSettingsAnswers;
    int32_t PageSettingsAsked = 0;
    int32_t PropertiesAsked = 0;
    int32_t Refreshes = 0;
    int32_t MainWindowCloses = 0;
    bool ControlHeld = false;
    std::deque<std::string> FavoritesFolders; // default: Cancel
    int32_t FavoritesOrganised = 0;
};

// A scripted answer that picks a file (and, when given, a filter index).
std::function<bool(TFileDialogRequest&)> ChooseFile(const std::string& file,
                                                    int32_t filterIndex = 0);

// The installed service; the recording default when none is installed.
TFileDialogService& FileDialogs();
void SetFileDialogService(TFileDialogService* service); // nullptr restores the default
TFileDialogService& DefaultFileDialogs();

} // namespace vel
