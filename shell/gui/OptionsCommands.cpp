/*
 * Connects three commands to the options and file-association dialogs, and hands the options
 * dialog the callbacks through which it reaches the main window, the open documents and the
 * spellcheckers. Registration stores the window and the command manager in two file-level
 * variables, which handlers and hooks read later, when a command runs or the dialog calls back.
 * The window pointer turns null when the widget is destroyed; the manager pointer is plain, so the
 * manager must outlive these callbacks.
 */
#include "shell/gui/OptionsCommands.h"

#include "dialogs/OptionsEditor.h"
#include "core/PortableMode.h"
#include "dialogs/gui/AssociateFrm.h"
#include "dialogs/gui/OptionsFrm.h"
#include "dialogs/gui/SpellcheckEditForm.h"
#include "language/SpellcheckManager.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "core/Settings.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace vel {

namespace {

QPointer<QWidget> optionsMainWindow;
TCommandManager* optionsCommands = nullptr;

// A false result from the dialog ends in an interface refresh; true leads on to closing the
// program.
void RunOptionsDialog(int32_t page) {
    if (!ShowOptionsDialog(page)) {
        RequestInterfaceUpdate();
        return;
    }
    // Exit; a main window still open means the user kept a document open.
    if (optionsCommands) optionsCommands->Execute(360);
    // The test relies on command 360 having closed the window by the time Execute returns: one
    // still visible counts as a refusal.
    if (optionsMainWindow && optionsMainWindow->isVisible()) ClearRestartRequest();
}

void RunFileAssociations() {
    if (PortableMode()) {
        std::string text = "The \"%s\" operation is not possible when Velmoran is used on a "
                           "removable drive.";
        const std::string name =
            optionsCommands ? optionsCommands->GetHint(FileAssociationsCommand, false, true, false)
                            : std::string();
        // Replaces the two characters of the placeholder by position, so a percent sign in the
        // name does no harm. The text must keep its "%s": without it find gives npos and replace
        // throws.
        text.replace(text.find("%s"), 2, name);
        ShowInfoMessage(text);
        return;
    }
    ShowAssociateDialog();
}

void InstallOptionsHooks() {
    TOptionsDialogHooks& hooks = OptionsDialogHooks();
    hooks.RepaintForColors = [] {
        if (!optionsMainWindow) return;
        optionsMainWindow->update();
        // The search is recursive, so nested widgets are reached too. update() only queues the
        // painting, which happens back in the event loop.
        for (QWidget* child : optionsMainWindow->findChildren<QWidget*>()) child->update();
    };
    hooks.ClearInstanceHighlighting = [] {
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                dispatcher->GetDocument(i)->ClearInstanceHighlighting();
    };
    hooks.RebuildFontBoxes = [] { RequestInterfaceUpdate(); };
    hooks.InFullScreen = [] {
        return optionsMainWindow && optionsMainWindow->isFullScreen();
    };
    hooks.ToggleFullScreen = [] {
        if (optionsCommands) optionsCommands->Execute(7000);
    };
    hooks.InPrintPreview = [] {
        const TDoc* active = GetActiveDocument();
        return active && active->PrintPreview;
    };
    hooks.ShowSpellcheckers = [] {
        TSpellcheckManager& checkers = GetSpellcheckManager();
        // Only the first opening makes a backup. Opening the spellcheckers again keeps it, so a
        // rollback also undoes the changes of the earlier openings.
        if (!SpellcheckerBackup().Active) BackupSpellcheckerFiles(checkers);
        RunSpellcheckersDialog(checkers, QApplication::activeModalWidget());
    };
    hooks.RollBackSpellcheckers = [] {
        if (SpellcheckerBackup().Active) RestoreSpellcheckerFiles(GetSpellcheckManager());
    };
    // Does nothing when the spellcheckers were never opened, as no backup is active then; the
    // rollback has the same test.
    hooks.EndSpellcheckerBackup = [] {
        if (SpellcheckerBackup().Active) DiscardSpellcheckerBackup(GetSpellcheckManager());
    };
    hooks.AcceptDrops = [](bool on) {
        if (optionsMainWindow) optionsMainWindow->setAcceptDrops(on);
    };
    // My Favorite Fonts: the stored list, and the font manager's that the font boxes list
    // first.
    hooks.FavoriteFonts = [] { return Options().FontHistory; };
    hooks.SetFavoriteFonts = [](const std::vector<std::string>& fonts) {
        SetFavoriteFonts(fonts);
    };
}

} // namespace

void RegisterOptionsCommands(TCommandManager& manager, QWidget& mainWindow) {
    optionsMainWindow = &mainWindow;
    optionsCommands = &manager;
    InstallOptionsHooks();
    // LastOptionsPage is read when the command runs, not at registration.
    manager.RegisterHandler({ChangeSettingsCommand, ChangeSettingsCommand,
                             [](int32_t) { RunOptionsDialog(LastOptionsPage); }, {}});
    manager.RegisterHandler(
        {MoreOptionsCommand, MoreOptionsCommand, [](int32_t) { RunOptionsDialog(opSpellcheck); }, {}});
    manager.RegisterHandler({FileAssociationsCommand, FileAssociationsCommand,
                             [](int32_t) { RunFileAssociations(); }, {}});
}

} // namespace vel
