#include "shell/gui/SettingsDialogCommands.h"

#include "dialogs/WritingTarget.h"
#include "dialogs/gui/AboutForm.h"
#include "dialogs/gui/FactSettingsForm.h"
#include "dialogs/gui/TargetForm.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/Events.h"
#include "shell/FactorySettings.h"
#include "shell/Sounds.h"
#include "shell/HotKeys.h"
#include "shell/gui/HotKeysFrm.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/SoundSettingsForm.h"
#include "ui/MessageBox.h"
#include "ui/gui/ShellServices.h"

#include <QWidget>

#include <cstdint>

namespace vel {

void RegisterSettingsDialogCommands(TCommandManager& manager) {
    manager.RegisterHandler({cmAbout,
                             cmAbout,
                             [](int32_t) {
                                 PlaySoundEvent(evAbout);
                                 ShowAboutBox();
                             },
                             {}});
    TCommandManager* commands = &manager;
    manager.RegisterHandler({cmHotKeys,
                             cmHotKeys,
                             [commands](int32_t) {
                                 THotKeyManager* keys = GetHotKeyManager();
                                 if (!keys) {
                                     ShowInfoMessage("Hot keys are not available in this run.");
                                     return;
                                 }
                                 ShowHotKeysDialog(*keys, *commands, [] {
                                     // Menus show the keys they run with.
                                     if (auto* main = dynamic_cast<TMainForm*>(
                                             ShellServices().MainWindow()))
                                         main->RebindMenus();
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
                                 if (form.ShowModal() != FactorySettingsResult) return;
                                 SwitchToFactorySettings([] {
                                     QWidget* main = ShellServices().MainWindow();
                                     return main && main->close();
                                 });
                             },
                             {}});
}

void WritingTargetSectionClicked(TDoc* doc) {
    if (!doc) return;
    ClearReachedWritingTarget(*doc);
    ShowWritingTargetDialog(*doc);
    RequestInterfaceUpdate();
}

} // namespace vel
