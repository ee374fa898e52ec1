/*
 * Carries out the file commands' dialog requests with the main window's own dialogs.
 * InstallFileCommandDialogs registers one service object; Run picks a dialog by the request's
 * kind, loads the request into it, executes it and copies the answer back. The other methods pass
 * on to single dialogs or to the main window. The service keeps a reference to that window, so it
 * has to be uninstalled before the window goes.
 */
#include "shell/gui/FileCommandDialogsGui.h"

#include "core/Settings.h"
#include "dialogs/gui/BackupDlgs.h"
#include "dialogs/gui/DocDialogs.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/PageFrmt.h"
#include "dialogs/gui/PasswordDlgs.h"
#include "shell/FileCommandDialogs.h"
#include "shell/gui/MainForm.h"

#include <QApplication>

#include <memory>

namespace vel {

namespace {

class TMainFormFileDialogs : public TFileDialogService {
public:
    explicit TMainFormFileDialogs(TMainForm& main) : main_(main) {}

    bool Run(TFileDialogRequest& request) override {
        // The dialogs belong to the main window and are reused, so settings persist between calls.
        // An empty title, filter or folder in the request keeps the previous one, while the file
        // name and filter index are always replaced.
        TOpenDialog& dialog = DialogOf(request.Kind);
        if (!request.Title.empty()) dialog.Title = request.Title;
        if (!request.Filter.empty()) dialog.Filter = request.Filter;
        dialog.FilterIndex = request.FilterIndex;
        dialog.FileName = request.FileName;
        if (!request.InitialDir.empty()) dialog.SetInitialDir(request.InitialDir);
        uint32_t& options = dialog.Options;
        // Each option bit is set or cleared explicitly, because the last request's bits are still
        // there. ofReadOnly starts cleared, so that reading it afterwards tells what the user
        // chose this time.
        options =
            request.MultiSelect ? options | ofAllowMultiSelect : options & ~ofAllowMultiSelect;
        options = request.OfferReadOnly ? options & ~ofHideReadOnly : options | ofHideReadOnly;
        options &= ~ofReadOnly;
        if (auto* extended = dynamic_cast<TExOpenDialog*>(&dialog))
            extended->SkipName = request.SkipName;
        if (!dialog.Execute()) return false;
        request.FileName = dialog.FileName;
        request.Files = dialog.Files;
        // After a confirmed choice with a file name, callers can rely on Files having at least one
        // entry.
        if (request.Files.empty() && !request.FileName.empty()) request.Files = {request.FileName};
        request.FilterIndex = dialog.FilterIndex;
        request.ReadOnly = (dialog.Options & ofReadOnly) != 0;
        return true;
    }
    bool EditDocumentProperties(TDocProps& properties) override {
        return vel::EditDocumentProperties(properties);
    }
    bool EditPageSettings(TDoc& document, TPageSetup& setup, int32_t& applyTo,
                          TDocRange& range) override {
        // The dialog takes a one-byte code, so a copy is edited and written back only when the
        // user confirms.
        uint8_t code = static_cast<uint8_t>(applyTo);
        if (!ShowPageSettingsDialog(&document, setup, code, range)) return false;
        applyTo = code;
        return true;
    }
    bool AskPasswordForSaving(std::string& password) override {
        return vel::AskPasswordForSaving(password);
    }
    void RefreshInterface() override { main_.RequestUIUpdate(); }
    bool EditBackupOptions() override { return vel::EditBackupOptions(Options().LoadSave); }
    void CloseMainWindow() override { main_.close(); }
    bool ControlKeyHeld() override {
        return (QApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    }
    bool ChooseFavoritesFolder(const std::vector<std::string>& folders,
                               std::string& chosen) override {
        if (!vel::ChooseFavoritesFolder(folders)) return false;
        // The dialog returns only yes or no; the folder itself is read from the settings.
        chosen = Options().Internal.LastFavSubfolder;
        return true;
    }
    void OrganizeFavorites() override { ShowOrganizeFavorites(); }

private:
    TOpenDialog& DialogOf(uint8_t kind) {
        switch (kind) {
        case fdOpenDocument:
            return main_.OpenDocDlg;
        case fdSavePicture:
            return main_.SavePictDlg;
        case fdSaveZip:
            return main_.SaveAsZipDlg;
        case fdOpenProject:
            return main_.OpenDocProjectDlg;
        case fdSaveProject:
            return main_.SaveDocProjectDlg;
        case fdOpenPicture:
            return main_.OpenPicDlg;
        // Any kind not listed above gets the Save As dialog, so a new kind needs its own case.
        default:
            return main_.SaveAsDlg;
        }
    }
    TMainForm& main_;
};

std::unique_ptr<TMainFormFileDialogs> installed;

} // namespace

void InstallFileCommandDialogs(TMainForm* main) {
    // The service is known elsewhere by a plain pointer. It is withdrawn before the object is
    // destroyed, so nobody is left holding a dangling one.
    SetFileDialogService(nullptr);
    installed.reset();
    if (!main) return;
    installed = std::make_unique<TMainFormFileDialogs>(*main);
    SetFileDialogService(installed.get());
}

} // namespace vel
