#pragma once
// What the dialogs ask of the application shell and of document operations that are built
// later: the command document, its default language, the recent languages, the default
// template, the candidates and operations of "Apply Document Template", and the refreshes
// that follow a dialog (status bar, clip library, favourites menu). The shell installs its
// implementation; until then the defaults answer as a program without those parts: no
// command document, nothing changed, and a message where the user asked for a change that
// cannot be made.

#include "dialogs/DocumentDialogs.h"
#include "engine/model/OpParams.h"
#include "engine/ops/StyleEditRules.h"
#include "engine/ops/StyleImport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TFormatStyleListInfo;
struct TTableCopies;

class TDialogServices {
public:
    virtual ~TDialogServices() = default;

    // The document the command works on; nullptr when none is open.
    virtual TDoc* CommandDocument() { return nullptr; }

    // The document's default language for new text (0 none). Changing it is an undoable
    // operation of the editing engine: false (and a message) while that is not there.
    virtual bool GetDocumentLanguage(TDoc& document, int32_t& language);
    virtual bool SetDocumentLanguage(TDoc& document, int32_t language);
    // The recent languages, most recent first, at most 8 (the language manager's).
    virtual std::vector<int32_t> RecentLanguages();
    virtual void AddRecentLanguage(int32_t language);
    virtual void ClearRecentLanguages();

    // Asks the question, then lets the change run on the default template of the current
    // new-document format and saves it. False when nothing was changed.
    virtual bool ChangeDefaultTemplate(const std::string& question,
                                       const std::function<void(TDoc& templateDocument)>& change);

    // Writes the table of the document, with the edited row records, as the default table
    // document that new tables take their formats from. False when nothing was written (the
    // previous default is kept).
    virtual bool SaveDefaultTable(TDoc& document, const TTableCopies& table);

    // The templates of the templates folder and the files of the open documents.
    virtual std::vector<std::string> TemplatesAndOpenDocuments();
    virtual TTemplateApplier& TemplateApplier() { return unavailable_; }

    // Opens a folder in the desktop's file manager (no shell is involved). When nothing on the
    // desktop shows folders the user is told where the folder is (at once, or when the opener
    // has ended).
    virtual bool OpenFolder(const std::string& folder);
    // Adds a document to the favourites sub-folder (relative to the favourites root).
    virtual bool AddToFavorites(const std::string& file, const std::string& subfolder);

    // The open documents in the dispatcher's order, each with its window caption.
    struct TOpenDocument {
        TDoc* Document = nullptr;
        std::string Caption;
    };
    virtual std::vector<TOpenDocument> OpenDocuments() { return {}; }
    // Lets the user pick a template file, starting from the name (relative to the templates
    // folder); true with the chosen file's full path. Without the shell: a message, false.
    virtual bool ChooseDocumentTemplate(const std::string& title, std::string& path);
    // The open-document dialog forgets the file its preview last showed (a template that
    // was changed is previewed anew).
    virtual void ForgetDocumentPreview() {}
    // Runs a command through the command manager (a dialog's sort buttons, say); false when
    // it did not run.
    virtual bool ExecuteCommand(int32_t) { return false; }

    // The hot-key keepers, as the style dialog asks them: a key the program reserves, the
    // key's text, and who else holds it (commands, parameterised commands, palette items and
    // symbols, in that order). Without the shell no key is reserved or held.
    virtual bool IsReservedHotKey(int32_t) { return false; }
    virtual std::string HotKeyText(int32_t key);
    virtual THotKeyHolder HotKeyHolder(int32_t) { return {}; }
    // Takes the key from its holder, and shows the change in the menus. Called once the
    // style change that takes the key has been made.
    virtual void TakeHotKey(const THotKeyTakeover&) {}

    // Opens a document to import styles from: an open document of that file is used as it
    // is, any other file is loaded as a hidden document that the source owns. False with
    // the reason when it cannot be opened.
    virtual bool OpenStyleSource(const std::string& path, TStyleImportSource& source,
                                 std::string& reason);

    // Refreshes after a dialog changed something.
    virtual void StatusBarItemsChanged() {}
    virtual void ClipLibraryChanged() {}
    virtual void FavoritesChanged() {}

private:
    TUnavailableTemplateApplier unavailable_;
};

// Runs the style-sheet change (operation FormatStyleList over the selection when `range` is
// nullptr) and, only when the document took it, takes the hot keys the style dialog was
// allowed to take from their holders. A change that is not made leaves every holder its key.
TPerformResult PerformStyleListChange(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request,
                                      const std::vector<THotKeyTakeover>& takeovers);

// The installed services; the defaults when none is installed.
TDialogServices& DialogServices();
void SetDialogServices(TDialogServices* services); // nullptr restores the defaults

// The message given when a change needs a part of the program that is not there yet.
std::string NotAvailableMessage(const std::string& what);

} // namespace vel
