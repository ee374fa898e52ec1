#pragma once
// What a document window asks of the program around it: running commands, sounds, the main
// window's interface refresh and active document, saving and closing through the
// dispatcher. The shell installs its implementation when it makes the main window; until
// then (and in tests that install none) the base answers as a program without those parts
// would: commands do not run, nothing is saved, closing a window only forgets it.

#include <any>
#include <cstdint>
#include <string>

namespace vel {

class TDoc;

class TDocFormServices {
public:
    virtual ~TDocFormServices() = default;
    // True when the command ran.
    virtual bool ExecuteCommand(int32_t /*id*/) { return false; }
    virtual bool ExecuteCommandWithParam(int32_t /*id*/, const std::any& /*param*/) {
        return false;
    }
    // The command's short name (the browse buttons' hints).
    virtual std::string CommandHint(int32_t /*id*/) { return {}; }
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
    virtual bool FullScreen() const { return false; }
    virtual bool RulersInFullScreen() const { return false; }
    virtual bool ScrollBarsInFullScreen() const { return false; }
    // The toolbar customisation dialog is open.
    virtual bool Customizing() const { return false; }
    // The program is ending or an emergency close is under way: windows only let go.
    virtual bool Terminating() const { return false; }

    // ---- keys and typing ----

    // ---- the left button ----
    // The main window's mouse tool (TPointerMode); 0 the normal pointer.
    virtual uint8_t PointerMode() const { return 0; }
    // Opens a web or mail address (http, https or mailto, checked by the window) with the
    // desktop's opener; false when nothing was opened.
    virtual bool OpenLinkAddress(const std::string& /*address*/) { return false; }
    // A plain message on the status bar.
    virtual void ShowStatusText(const std::string& /*text*/) {}
    // The user switched the sound of the event off.
    virtual bool SoundEventDisabled(int32_t /*event*/) const { return false; }

    // ---- drag and drop ----

    // ---- buttons, wheel, context menus, hints ----

};

// The installed services; the base when none is installed.
TDocFormServices& DocFormServices();
// nullptr goes back to the base. The caller keeps ownership.
void SetDocFormServices(TDocFormServices* services);

// Sound events of the document window.
enum TDocFormSound : int32_t {
    seDocumentClosed = 2040,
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
