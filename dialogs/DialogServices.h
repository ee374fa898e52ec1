#pragma once
// What the dialogs ask of the application shell: the command document, its default language,
// the recent languages, the default template, the candidates and operations of "Apply
// Document Template", and the refreshes that follow a dialog (status bar, clip library,
// favourites menu). The shell installs its implementation, which answers every question:
// the functions that have no answer of their own below the shell have no default, so the
// compiler finds one the shell leaves out. Until the shell installs its own, and in a
// program without windows, TWindowlessDialogServices answers: no command document, no open
// documents, nothing changed.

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
    virtual TDoc* CommandDocument() = 0;

    // The document's default language for new text (0 none); changing it is an undoable
    // operation of the document. False when nothing was changed.
    virtual bool GetDocumentLanguage(TDoc& document, int32_t& language);
    virtual bool SetDocumentLanguage(TDoc& document, int32_t language);
    // The recent languages, most recent first, at most 8 (the language manager's).
    virtual std::vector<int32_t> RecentLanguages();
    virtual void AddRecentLanguage(int32_t language);
    virtual void ClearRecentLanguages();

    // Asks the question, then lets the change run on the default template of the current
    // new-document format and saves it. False when nothing was changed.
    virtual bool
    ChangeDefaultTemplate(const std::string& question,
                          const std::function<void(TDoc& templateDocument)>& change) = 0;

    // Writes the table of the document, with the edited row records, as the default table
    // document that new tables take their formats from. False when nothing was written (the
    // previous default is kept).
    virtual bool SaveDefaultTable(TDoc& document, const TTableCopies& table) = 0;

    // The templates of the templates folder and the files of the open documents.
    virtual std::vector<std::string> TemplatesAndOpenDocuments();
    virtual TTemplateApplier& TemplateApplier() = 0;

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
    virtual std::vector<TOpenDocument> OpenDocuments() = 0;
    // Lets the user pick a template file, starting from the name (relative to the templates
    // folder); true with the chosen file's full path.
    virtual bool ChooseDocumentTemplate(const std::string& title, std::string& path) = 0;
    // The open-document dialog forgets the file its preview last showed (a template that
    // was changed is previewed anew).
    virtual void ForgetDocumentPreview() = 0;
    // Runs a command through the command manager (a dialog's sort buttons, say); false when
    // it did not run.
    virtual bool ExecuteCommand(int32_t id) = 0;

    // The hot-key keepers, as the style dialog asks them: a key the program reserves, the
    // key's text, and who else holds it (commands, parameterised commands, palette items and
    // symbols, in that order).
    virtual bool IsReservedHotKey(int32_t key) = 0;
    virtual std::string HotKeyText(int32_t key);
    virtual THotKeyHolder HotKeyHolder(int32_t key) = 0;
    // Takes the key from its holder, and shows the change in the menus. Called once the
    // style change that takes the key has been made.
    virtual void TakeHotKey(const THotKeyTakeover& takeover) = 0;

    // Opens a document to import styles from: an open document of that file is used as it
    // is, any other file is loaded as a hidden document that the source owns. False with
    // the reason when it cannot be opened.
    virtual bool OpenStyleSource(const std::string& path, TStyleImportSource& source,
                                 std::string& reason);

    // Refreshes after a dialog changed something.
    virtual void StatusBarItemsChanged() = 0;
    virtual void ClipLibraryChanged() = 0;
    virtual void FavoritesChanged() = 0;
};

// The answers of a program without the shell: no command document and no open documents, no
// command runs, no key is reserved or held, no template can be chosen or applied, and there
// is nothing to refresh.
class TWindowlessDialogServices : public TDialogServices {
public:
    TDoc* CommandDocument() override { return nullptr; }
    bool ChangeDefaultTemplate(const std::string&, const std::function<void(TDoc&)>&) override {
        return false;
    }
    bool SaveDefaultTable(TDoc&, const TTableCopies&) override { return false; }
    TTemplateApplier& TemplateApplier() override;
    std::vector<TOpenDocument> OpenDocuments() override { return {}; }
    bool ChooseDocumentTemplate(const std::string&, std::string&) override { return false; }
    void ForgetDocumentPreview() override {}
    bool ExecuteCommand(int32_t) override { return false; }
    bool IsReservedHotKey(int32_t) override { return false; }
    THotKeyHolder HotKeyHolder(int32_t) override { return {}; }
    void TakeHotKey(const THotKeyTakeover&) override {}
    void StatusBarItemsChanged() override {}
    void ClipLibraryChanged() override {}
    void FavoritesChanged() override {}

private:
    std::unique_ptr<TTemplateApplier> applier_;
};

// Runs the style-sheet change (operation FormatStyleList over the selection when `range` is
// nullptr) and, only when the document took it, takes the hot keys the style dialog was
// allowed to take from their holders. A change that is not made leaves every holder its key.
TPerformResult PerformStyleListChange(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> request,
                                      const std::vector<THotKeyTakeover>& takeovers);

// The installed services; the defaults when none is installed.
TDialogServices& DialogServices();
void SetDialogServices(TDialogServices* services); // nullptr restores the defaults

} // namespace vel
