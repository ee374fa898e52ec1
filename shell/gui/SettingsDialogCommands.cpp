/*
 * Connects the settings commands to their dialogs and carries each accepted change to what is
 * already on the screen. Registration stores small handlers in the command manager; they look up
 * the options, the documents and the main window when they run, so they work with whatever exists
 * at that moment. After a change, the open documents are laid out again, menus and button hints
 * are renewed, or an interface update is requested, depending on what the setting affects. The
 * click on the writing target section comes in directly, not through a command.
 */
#include "shell/gui/SettingsDialogCommands.h"

#include "core/Settings.h"
#include "dialogs/settings/SpotlightSettings.h"
#include "dialogs/settings/WritingTarget.h"
#include "dialogs/gui/AboutForm.h"
#include "dialogs/gui/FactSettingsForm.h"
#include "dialogs/gui/SpotlightForm.h"
#include "dialogs/gui/TargetForm.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/SpotlightPreview.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/Events.h"
#include "shell/FactorySettings.h"
#include "shell/HotKeys.h"
#include "shell/Sounds.h"
#include "shell/ViewCommands.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/HotKeysFrm.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/SoundSettingsForm.h"
#include "ui/MessageBox.h"
#include "ui/gui/ShellServices.h"

#include <QWidget>

#include <cstdint>

namespace vel {

namespace {

void RunSpotlightSettings() {
    TViewOptions& view = Options().View;
    // The dialog works on the fields of the shared options themselves. When it is not accepted, no
    // document is laid out again.
    if (!ShowSpotlightSettings(view.Spotlight, view.SpotlightH, SpotlightPreviewPainter()))
        return;
    // Documents in the Spotlight show the new settings at once.
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
            if (TDoc* doc = dispatcher->GetDocument(i); doc && doc->IsSpotlightActive())
                RearrangeDocumentView(*doc);
}

// "Spotlight" and "Close spotlight": the command document's Spotlight on or off; the first
// time the settings are chosen first, and Cancel there leaves it off.
void ToggleSpotlight() {
    TDoc* doc = GetCommandDocument();
    if (!doc) return;
    TViewOptions& view = Options().View;
    // The settings are asked for only while the spNotConfigured bit is set. Since this comes
    // before the document is touched, leaving the dialog needs nothing undone.
    if ((view.Spotlight & spNotConfigured) &&
        !ShowSpotlightSettings(view.Spotlight, view.SpotlightH, SpotlightPreviewPainter()))
        return;
    // Any non-zero value counts as on, so 1 becomes 0 and 0 becomes 1.
    doc->SpotlightView = doc->SpotlightView != 0 ? 0 : 1;
    // Recentring is asked for only when the Spotlight goes on, and before the view is rearranged
    // below.
    if (doc->SpotlightView) doc->RequestSpotlightRecentre();
    RearrangeDocumentView(*doc);
    RequestInterfaceUpdate();
}

// The browse buttons' hints name their keys: every document window, the last first.
void RefreshBrowseButtonHints() {
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    // Without a dispatcher the index starts at -1 and the loop does not run; with three documents
    // it goes 2, 1, 0. A document that has no window is passed over.
    for (int32_t i = dispatcher ? dispatcher->DocumentCount() - 1 : -1; i >= 0; --i)
        if (const TDoc* doc = dispatcher->GetDocument(i))
            if (TDocForm* form = TDocAreaHost::FormOf(*doc)) form->UpdateNavButtonHints();
}

} // namespace

// Returns a reference to the one stored painter, so assigning to the result replaces the painter
// for every later Spotlight dialog.
TSpotlightPreviewPainter& SpotlightPreviewPainter() {
    static TSpotlightPreviewPainter painter = RenderSpotlightPreview;
    return painter;
}

void RegisterSettingsDialogCommands(TCommandManager& manager) {
    manager.RegisterHandler({cmAbout,
                             cmAbout,
                             [](int32_t) {
                                 PlaySoundEvent(evAbout);
                                 ShowAboutBox();
                             },
                             {}});
    manager.RegisterHandler({cmSpotlight, cmSpotlight, [](int32_t) { ToggleSpotlight(); }, {}});
    manager.RegisterHandler({cmCloseSpotlight, cmCloseSpotlight,
                             [](int32_t) { ToggleSpotlight(); }, {}});
    manager.RegisterHandler({cmSpotlightSettings, cmSpotlightSettings,
                             [](int32_t) { RunSpotlightSettings(); }, {}});
    // The hot-key handler runs after this function has returned, so it captures the manager's
    // address by value. The manager must still exist when the handler runs.
    TCommandManager* commands = &manager;
    manager.RegisterHandler({cmHotKeys,
                             cmHotKeys,
                             [commands](int32_t) {
                                 // Looked up on each run and not at registration, so a manager
                                 // created later is found and a run without one ends in a message.
                                 THotKeyManager* keys = GetHotKeyManager();
                                 if (!keys) {
                                     ShowInfoMessage("Hot keys are not available in this run.");
                                     return;
                                 }
                                 // The dialog gets the refreshing steps as a callback. The cast
                                 // gives null when there is no main window or it is of another
                                 // type, and then only the menus are left out.
                                 ShowHotKeysDialog(*keys, *commands, [] {
                                     // Menus show the keys they run with.
                                     if (auto* main = dynamic_cast<TMainForm*>(
                                             ShellServices().MainWindow()))
                                         main->RebindMenus();
                                     RefreshBrowseButtonHints();
                                     RequestInterfaceUpdate();
                                 });
                             },
                             {}});
    manager.RegisterHandler(
        {cmSoundSettings, cmSoundSettings, [](int32_t) { ShowSoundSettings(); }, {}});
    manager.RegisterHandler({cmFactorySettings,
                             cmFactorySettings,
                             [](int32_t) {
                                 TFactSettingsForm form(LaunchFactoryTestCopy,
                                                        OtherInstancesRunning);
                                 // Any other result, closing the form included, leaves before
                                 // anything is switched.
                                 if (form.ShowModal() != FactorySettingsResult) return;
                                 SwitchToFactorySettings([] {
                                     // close() returns false when the window refuses to close, so
                                     // the callback reports true only if a main window existed and
                                     // accepted.
                                     QWidget* main = ShellServices().MainWindow();
                                     return main && main->close();
                                 });
                             },
                             {}});
}

void WritingTargetSectionClicked(TDoc* doc) {
    if (!doc) return;
    // The reached state is cleared before the dialog opens, so it is gone even if the user then
    // changes nothing.
    ClearReachedWritingTarget(*doc);
    ShowWritingTargetDialog(*doc);
    RequestInterfaceUpdate();
}

} // namespace vel
