#pragma once
// What a document window asks of the program around it: running commands, sounds, the main
// window's interface refresh and active document, saving and closing through the
// dispatcher. The shell installs its implementation when it makes the main window; until
// then (and in tests that install none) DocFormServices() answers as a program without those
// parts would: commands do not run, nothing is saved, closing a window only forgets it. What
// the main window's modes decide (full screen, customising the toolbars) has no answer here:
// every implementation gives its own.

#include "core/HookSlots.h"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

class TDocFormServices {
public:
    virtual ~TDocFormServices() = default;
    // True when the command ran.
    virtual bool ExecuteCommand(int32_t /*id*/) { return false; }
    virtual bool IsCommandEnabled(int32_t /*id*/) { return false; }
    virtual bool ExecuteCommandWithParam(int32_t /*id*/, const std::any& /*param*/) {
        return false;
    }
    // The command's short name (the browse buttons' hints).
    virtual std::string CommandHint(int32_t /*id*/) { return {}; }
    // What the status bar says of the command: why it cannot run now, when it cannot.
    virtual std::string CommandStatusText(int32_t /*id*/) { return {}; }
    virtual void PlaySoundEvent(int32_t /*event*/) {}
    virtual void RequestUIUpdate() {}
    virtual void ClearStatusMessage() {}
    // Records the time of the user's last action.
    virtual void NoteUserActivity() {}
    // The document whose window is active now (nullptr: none).
    virtual void SetActiveDocument(TDoc* /*document*/) {}
    // The close query's Yes: true when the document was saved.
    virtual bool SaveDocument(TDoc& /*document*/) { return false; }
    // The window was closed: the dispatcher closes the document, which frees the window.
    virtual void CloseDocument(TDoc& /*document*/) {}
    // The main window's full-screen mode and what it keeps shown there.
    virtual bool FullScreen() const = 0;
    virtual bool RulersInFullScreen() const = 0;
    virtual bool ScrollBarsInFullScreen() const = 0;
    // The toolbar customisation dialog is open: the windows show no rulers, scroll bars or
    // caret and take no keys or clicks.
    virtual bool Customizing() const = 0;
    // The program is ending or an emergency close is under way: windows only let go.
    virtual bool Terminating() const { return false; }

    // ---- keys and typing ----
    // A key-down offered to the hot-key manager (modifiers 1 Shift, 2 Alt, 4 Ctrl; a key with
    // Alt goes the system-key way, Alt codes included): true when a hot key took it.
    virtual bool ProcessHotKey(uint8_t /*virtualKey*/, uint8_t /*modifiers*/) { return false; }
    // A key-up: true when the hot-key manager swallowed it (an Alt code being typed).
    virtual bool HotKeyUp(uint8_t /*virtualKey*/) { return false; }
    // Whether the last Alt key-down was a numeric-keypad key (its character is not typed);
    // asking clears it.
    virtual bool TakeAltNumPadKey() { return false; }
    // A long operation that Esc cancels is running: the window drops its keys.
    virtual bool LongOperationRunning() const { return false; }
    // The main window types over the text (the Insert key).
    virtual bool OvertypeMode() const { return false; }
    virtual bool InPrintPreview(const TDoc& /*document*/) const { return false; }
    // The Quick Personalization wizard's highlight bits (8: the rulers); 0 outside it.
    virtual uint32_t PersonalizeHighlight() const { return 0; }
    // Keystroke sounds.
    virtual bool HasEventSound(int32_t /*event*/) { return false; }
    virtual bool TypingSoundEnabled() { return false; }
    // noRestart: while a sound of the same event plays, nothing new starts (a held key).
    // True when the play was slow: the sound device blocks the keystroke.
    virtual bool PlayKeystrokeSound(int32_t /*event*/, bool /*noRestart*/) { return false; }
    // A warning sound that cuts in over the sound that plays.
    virtual void PlayWarningSound(int32_t /*event*/) {}
    // The sound device plays without blocking; when it does not, the keystroke sound of a
    // character that sounded a warning is swallowed.
    virtual bool SoundsAsynchronous() const { return true; }
    virtual void SuspendSounds(bool /*suspend*/) {}
    // Five keystroke sounds were slow: offers to switch keystroke sounds off.
    virtual void OfferToDisableKeystrokeSounds() {}

    // ---- the left button ----
    // The main window's mouse tool (TPointerMode, set by the commands 700 to 706 as
    // id - 700): 0 normal, 1 Easy Hand, 3 Magnifying Glass, 6 picking a format.
    virtual uint8_t PointerMode() const { return 0; }
    // Opens a link's target (command 202500): a web or mail address, a document or picture,
    // another file once the user agreed; a relative path is taken from the document's folder.
    // False when nothing was opened (the program said why).
    virtual bool OpenLink(TDoc& /*document*/, const std::string& /*target*/) { return false; }
    // The user switched the sound of the event off.
    virtual bool SoundEventDisabled(int32_t /*event*/) const { return false; }

    // ---- drag and drop ----
    // A plain message in the status bar.
    virtual void ShowStatusMessage(const std::string& /*text*/) {}
    // Runs the paste command (3360) on the document with the command manager's drag-paste
    // flag set; the clipboard manager already reads the dropped data. True when it ran.
    virtual bool PasteDroppedData(TDoc& /*document*/) { return false; }
    // Runs the clip library's insert command (5200) on the document; true when it ran.
    virtual bool InsertDroppedClip(TDoc& /*document*/) { return false; }
    // The dispatcher's dropped files: mode 1 inserts each file at the caret, mode 2 a
    // hyperlink to each. True when the dispatcher took them.
    virtual bool HandleDroppedFiles(TDoc& /*document*/, const std::vector<std::string>& /*files*/,
                                    int32_t /*mode*/) {
        return false;
    }
    // The Delete command (3200) on the document under the undo name of a drag and drop: the
    // text a drag moved into another window or program. True when it ran.
    virtual bool DeleteDraggedText(TDoc& /*document*/) { return false; }

    // ---- buttons, wheel, context menus, hints ----
    // A requested interface update runs now (before a menu shows its states).
    virtual void RunPendingUIUpdate() {}
    // The main window's shared pop-up menus of these names exist (made from their "_MENU"
    // resources, bound to the command manager, named as the resource); false when there is
    // no main window to own them.
    virtual bool PreparePopupMenus(const std::vector<std::string>& /*names*/) { return false; }
};

// What the program's services override (the pure virtuals need no listing: the compiler
// asks every implementation for them).
VEL_HOOK_SERVICES(TDocFormServices, ExecuteCommand, IsCommandEnabled, ExecuteCommandWithParam,
                  CommandHint, CommandStatusText, PlaySoundEvent, RequestUIUpdate,
                  ClearStatusMessage, NoteUserActivity, SetActiveDocument, SaveDocument,
                  CloseDocument, Terminating, ProcessHotKey, HotKeyUp, TakeAltNumPadKey,
                  LongOperationRunning, OvertypeMode, InPrintPreview, PersonalizeHighlight,
                  HasEventSound, TypingSoundEnabled, PlayKeystrokeSound, PlayWarningSound,
                  SoundsAsynchronous, SuspendSounds, OfferToDisableKeystrokeSounds, PointerMode,
                  OpenLink, SoundEventDisabled, ShowStatusMessage, PasteDroppedData,
                  InsertDroppedClip, HandleDroppedFiles, DeleteDraggedText, RunPendingUIUpdate,
                  PreparePopupMenus)

// The installed services; those of a program without a main window when none is installed.
TDocFormServices& DocFormServices();
// nullptr goes back to those. The caller keeps ownership.
void SetDocFormServices(TDocFormServices* services);

// Sound events of the document window.
enum TDocFormSound : int32_t {
    seDocumentClosed = 2040,
    seDragStart = 10000,
    seDragDrop = 10020,
    seEasyHandCapture = 10040,
    seEasyHandRelease = 10060,
    seMagnifierShrink = 10100,
    seMagnifierEnlarge = 10120,
};

// The zoom-step command the magnifier runs with a TZoomStepParam.
inline constexpr int32_t ZoomStepCommand = 206200;
// The browse buttons: previous, select browse object, next.
inline constexpr int32_t BrowsePreviousCommand = 4225;
inline constexpr int32_t BrowseNextCommand = 4226;
inline constexpr int32_t BrowseObjectCommand = 4227;

} // namespace vel
