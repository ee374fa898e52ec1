/*
 * Gives the dialogs their way into the program and ties command ids to the dialogs they open. A
 * single services object, owned here, answers the dialogs' calls by passing them to the main
 * window, the command manager, the document dispatcher or the hot key manager. Registration
 * installs that object before it adds the handlers, because a handler captures nothing and its
 * dialog finds the program through the installed services. Uninstalling takes the pointers back
 * before the object is destroyed.
 */
#include "shell/gui/DialogCommands.h"
#include "shell/gui/CheckUpdateForm.h"

#include "dialogs/DialogServices.h"
#include "dialogs/gui/DocDialogs.h"
#include "dialogs/gui/EditStyleListFrm.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "engine/ops/UndoSteps.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/FileCommandDialogs.h"
#include "shell/HotKeys.h"
#include "shell/PasteCommands.h"
#include "shell/TemplateApplier.h"
#include "shell/Templates.h"
#include "shell/gui/FieldDialogCommands.h"
#include "shell/gui/FormatDialogCommands.h"
#include "shell/gui/Idle.h"
#include "shell/gui/IndexDialogCommands.h"
#include "shell/gui/InstallToForm.h"
#include "shell/gui/LayoutDialogCommands.h"
#include "shell/gui/ListPanelServices.h"
#include "shell/gui/MainForm.h"

#include <QPointer>

#include <filesystem>
#include <memory>

namespace vel {

namespace {

constexpr int32_t StatusBarDialogCommand = 644;
constexpr int32_t DefaultLanguageCommand = 12445;
constexpr int32_t ApplyTemplateCommand = 15500;
constexpr int32_t OrganizeStylesCommand = 9300;

// The dialogs see only the TDialogServices interface. The dispatcher and the hot key manager are
// fetched anew on each call and may be null, so nothing about them is cached here.
class TShellDialogServices : public TDialogServices {
public:
    TShellDialogServices(TMainForm& main, TCommandManager& manager)
        : main_(&main), manager_(manager) {}

    TDoc* CommandDocument() override { return GetCommandDocument(); }

    std::vector<std::string> TemplatesAndOpenDocuments() override {
        std::vector<std::string> files;
        // Without a dispatcher there are no open documents to add, so the list holds the templates
        // alone.
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            ListTemplatesAndOpenDocuments(*dispatcher, files);
        else
            ListTemplates(files);
        return files;
    }
    TTemplateApplier& TemplateApplier() override { return applier_; }

    std::vector<TOpenDocument> OpenDocuments() override {
        std::vector<TOpenDocument> documents;
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                if (TDoc* doc = dispatcher->GetDocument(i))
                    documents.push_back({doc, doc->FileName});
        return documents;
    }
    // path goes in as the current choice and comes out as the new one. It is written only on
    // success, so after a cancel or an empty name the caller still has its old value.
    bool ChooseDocumentTemplate(const std::string& title, std::string& path) override {
        TFileDialogRequest request;
        request.Kind = fdOpenDocument;
        request.Title = title;
        // The path is split to open the dialog on the current file: "/docs/a.dot" gives the folder
        // "/docs/" and the name "a.dot".
        const std::filesystem::path current(path);
        request.InitialDir = current.parent_path().string() + "/";
        request.FileName = current.filename().string();
        if (!FileDialogs().Run(request) || request.FileName.empty()) return false;
        path = request.FileName;
        return true;
    }
    void ForgetDocumentPreview() override {
        if (main_) main_->OpenDocDlg.ForgetPreview();
    }
    bool ChangeDefaultTemplate(const std::string& question,
                               const std::function<void(TDoc&)>& change) override {
        return vel::ChangeDefaultTemplate(GetDocDispatcher(), question, change);
    }
    bool SaveDefaultTable(TDoc& document, const TTableCopies& table) override {
        // The vel:: prefix matters: the bare name would find this member, which takes the same
        // arguments, and call itself without end.
        return vel::SaveDefaultTable(document, table);
    }
    bool ExecuteCommand(int32_t id) override { return manager_.Execute(id); }

    void StatusBarItemsChanged() override {
        if (main_) main_->UpdateUI();
    }
    // The Clip Library page reads its folder again once the idle work gets to it.
    void ClipLibraryChanged() override {
        if (main_) main_->Background().Idle.Requests.ClipLibraryRefresh = true;
    }
    // The Favorites menu is made again before it next shows.
    void FavoritesChanged() override {
        // The flag is set even when the window is gone; only the request for an update needs the
        // window.
        manager_.StateFlags |= sfRebuildFavorites;
        if (main_) main_->RequestUIUpdate();
    }

    // ---- the hot keys a style may take ----
    bool IsReservedHotKey(int32_t key) override { return vel::IsReservedHotKey(key); }
    THotKeyHolder HotKeyHolder(int32_t key) override {
        const THotKeyManager* keys = GetHotKeyManager();
        // With no hot key manager the answer is a default-constructed holder.
        return keys ? keys->HolderOfKey(key) : THotKeyHolder{};
    }
    void TakeHotKey(const THotKeyTakeover& takeover) override {
        THotKeyManager* keys = GetHotKeyManager();
        // When the key could not be taken from its holder, the menus are left as they are.
        if (!keys || !keys->TakeKeyFromHolder(takeover)) return;
        // The menus show the command's keys.
        if (main_ && takeover.Holder.Kind == hhCommand) {
            main_->UpdateUI();
            main_->RebindMenus();
        }
    }

private:
    // A QPointer turns null when the window is destroyed, which is why each use tests it first.
    // The manager below is a plain reference and must outlive this object.
    QPointer<TMainForm> main_;
    TCommandManager& manager_;
    TDocumentTemplateApplier applier_;
};

// Owns the object whose raw pointer SetDialogServices receives, so it must be reset only after
// that pointer is withdrawn.
std::unique_ptr<TShellDialogServices> services;

// "Style": the organiser on the active document, the selection's paragraph style marked as
// the one Apply gives it.
void RunOrganizeStyles() {
    TDoc* doc = GetCommandDocument();
    if (!doc || !doc->Styles) return;
    doc->EndOvertypeMulSelection();
    auto request = std::make_unique<TFormatStyleListInfo>();
    const int32_t style = doc->SelectionParFormat[paStyle];
    // The style is marked only if the selection has one set and the style sheet still finds it;
    // otherwise UpdateStyle keeps its initial value.
    if (IsSet(style) && doc->Styles->Get(style)) request->UpdateStyle = style;
    std::vector<THotKeyTakeover> takeovers;
    // The organiser writes its results into the request and the takeovers. A false return drops
    // both, and the document's styles are not changed from here.
    if (!OrganizeStyles(*request, *doc->Styles, &takeovers)) return;
    // OK after no change: nothing to do, nothing to undo.
    if (!request->NewStyles && request->UpdateStyle < 0 && request->ChangedLists.empty()) return;
    // The request is handed over for good, while the hot keys taken from other holders go along so
    // that they are dealt with in the same change.
    PerformStyleListChange(*doc, std::move(request), takeovers);
}

} // namespace

void RegisterDialogCommands(TCommandManager& manager, TMainForm& main) {
    // Lets registration run again: the old services are withdrawn and destroyed before new ones
    // are built for this window and manager.
    UninstallDialogServices();
    services = std::make_unique<TShellDialogServices>(main, manager);
    SetDialogServices(services.get());
    SetPasteSpecialChooser(ShowPasteSpecialDialog);
    manager.RegisterHandler({StatusBarDialogCommand,
                             StatusBarDialogCommand,
                             [](int32_t) { ExecuteModalForm<TCustomizeStatusBar>(); },
                             {}});
    manager.RegisterHandler({DefaultLanguageCommand,
                             DefaultLanguageCommand,
                             [](int32_t) { ExecuteModalForm<TDefLangForm>(); },
                             {}});
    manager.RegisterHandler({ApplyTemplateCommand,
                             ApplyTemplateCommand,
                             [](int32_t) { ExecuteModalForm<TApplyTemplateForm>(); },
                             {}});
    manager.RegisterHandler(
        {OrganizeStylesCommand, OrganizeStylesCommand, [](int32_t) { RunOrganizeStyles(); }, {}});
    RegisterFormatDialogCommands(manager);
    RegisterLayoutDialogCommands(manager);
    RegisterFieldDialogCommands(manager);
    RegisterIndexDialogCommands(manager);
    InstallListDialogs(manager);
    // the update check
    RegisterUpdateCheckCommands(manager);
    // installing a copy
    RegisterInstallCommands(manager);
}

void UninstallDialogServices() {
    // Both pointers are cleared first, so no dialog can reach the services object once reset
    // destroys it. Calling this with nothing installed does no harm to the owner, since resetting
    // an empty unique_ptr does nothing.
    SetDialogServices(nullptr);
    SetPasteSpecialChooser(nullptr);
    services.reset();
}

} // namespace vel
