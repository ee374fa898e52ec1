// What the document windows' keys and typing ask of the program: the hot-key manager, the
// command manager's state, the main window's modes, and the keystroke sounds.

#include "shell/gui/DocWindowHost.h"

#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/EditCommands.h"
#include "shell/Events.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/Sounds.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t DeleteSoundEvent = 2300;

const char* const SlowKeystrokeSoundsMessage =
    "It seems that your sound card driver does not allow playing sounds in the so called "
    "asynchronous mode. Since you have sounds enabled for keystrokes in Velmoran, typed "
    "characters might appear on the screen with a delay.\r\rYou will have to disable part or "
    "all of the Velmoran background sounds.\r\rClick \"Yes\" to disable some of the keystroke "
    "sounds of Velmoran.\r\rClick \"Yes to All\" to disable all of the Velmoran background "
    "sounds.\r\rClick \"No\" if you do not want to disable any sounds in Velmoran.\r\rNote that "
    "you can always re-enable any sound in Velmoran through the \"Tools | Sounds...\" menu "
    "command of Velmoran.";
constexpr uint8_t SlowKeystrokeSoundsIndex = 46;

// Adding an event that is already in the list changes nothing, so answering Yes on two occasions
// still leaves one entry per event.
void AddDisabled(std::vector<int32_t>& list, int32_t event) {
    if (std::find(list.begin(), list.end(), event) == list.end()) list.push_back(event);
}

} // namespace

void TDocAreaHost::InstallKeyServices() {
    // The callback captures nothing and looks up the active document on each call, so it follows
    // window switches. It gives 0 when no document is active or the active one has no window.
    ActiveDocumentKeyDownCount = [] {
        const TDoc* doc = GetActiveDocument();
        TDocForm* form = doc ? FormOf(*doc) : nullptr;
        return form ? form->KeyboardState().KeyDowns : 0;
    };
}

bool TDocAreaHost::ProcessHotKey(uint8_t virtualKey, uint8_t modifiers) {
    THotKeyManager* manager = GetHotKeyManager();
    if (!manager) return CycleWindows(virtualKey, modifiers);
    // Alt combinations return here without trying CycleWindows, which would refuse them anyway: it
    // accepts only Ctrl, with or without Shift.
    if (modifiers & hkAlt) {
        // Qt does not tell the Num Lock state: the keypad is taken to type digits.
        return manager->WMSysKeyDown(virtualKey, modifiers, true) != 0;
    }
    // The order matters: a key the manager handles never reaches CycleWindows, so an assigned hot
    // key wins over switching windows.
    return manager->ProcessKey(modifiers, virtualKey) != 0 || CycleWindows(virtualKey, modifiers);
}

bool TDocAreaHost::HotKeyUp(uint8_t virtualKey) {
    THotKeyManager* manager = GetHotKeyManager();
    // A release goes to the manager only while an Alt code is being entered or when the released
    // key is Alt itself. Other releases return false without calling HandleKeyUp.
    return manager && (manager->AltCodeActive || virtualKey == VK_MENU) &&
           manager->HandleKeyUp(virtualKey) != 0;
}

bool TDocAreaHost::TakeAltNumPadKey() {
    THotKeyManager* manager = GetHotKeyManager();
    if (!manager) return false;
    // Reading the flag also clears it, so one keypad key is reported once; a second call gives
    // false until the flag is set again.
    const bool was = manager->AltNumPadKey;
    manager->AltNumPadKey = false;
    return was;
}

bool TDocAreaHost::LongOperationRunning() const {
    return (GetCommandManager().StateFlags & sfCancellable) != 0;
}

bool TDocAreaHost::OvertypeMode() const {
    return OvertypeModeOn();
}

bool TDocAreaHost::InPrintPreview(const TDoc& document) const {
    return document.PrintPreview != 0;
}

bool TDocAreaHost::HasEventSound(int32_t event) {
    return SoundManager && SoundManager->HasEventSound(event);
}

bool TDocAreaHost::TypingSoundEnabled() {
    return SoundManager && SoundManager->IsTypingSoundEnabled();
}

bool TDocAreaHost::PlayKeystrokeSound(int32_t event, bool noRestart) {
    if (!SoundManager) return false;
    // Cleared before playing, so that the value returned below speaks of this sound and not of an
    // earlier slow one.
    SoundManager->LastPlayWasSlow = false;
    if (noRestart) SoundManager->NoRestartEvent = event;
    vel::PlaySoundEvent(event);
    return SoundManager->LastPlayWasSlow;
}

void TDocAreaHost::PlayWarningSound(int32_t event) {
    if (!SoundManager) return;
    // The protection is lifted just for this call, and it is on afterwards even if it was off
    // before.
    SoundManager->ProtectCurrentSound = false;
    vel::PlaySoundEvent(event);
    SoundManager->ProtectCurrentSound = true;
}

bool TDocAreaHost::SoundsAsynchronous() const {
    // Without a sound manager the answer is true, so missing sound support is not taken for a slow
    // driver.
    return !SoundManager || SoundManager->Asynchronous;
}

void TDocAreaHost::SuspendSounds(bool suspend) {
    if (!SoundManager) return;
    if (suspend)
        SoundManager->DisableSounds();
    else
        SoundManager->EnableSounds();
}

void TDocAreaHost::OfferToDisableKeystrokeSounds() {
    if (!SoundManager) return;
    const uint16_t answer =
        ShowOptionalMessage(SlowKeystrokeSoundsMessage, mtConfirmation, SlowKeystrokeSoundsIndex);
    // This is a reference to the manager's own settings, so the changes below apply to the live
    // list. Answers other than the ones tested leave it as it was.
    std::vector<int32_t>& disabled = SoundManager->Settings.DisabledEvents;
    if (answer == mrYes) {
        AddDisabled(disabled, evTypeDefaultKey);
        AddDisabled(disabled, DeleteSoundEvent);
    } else if (answer == mrYesToAll || answer == mrAll) {
        // Emptying the list first avoids duplicates: afterwards it holds exactly the ids in
        // EventNames, whereas Yes keeps the earlier entries and adds two.
        disabled.clear();
        for (const TEventName& name : EventNames)
            disabled.push_back(name.Id);
    }
}

} // namespace vel
