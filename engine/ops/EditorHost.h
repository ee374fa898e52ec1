#pragma once
// What the editing engine asks of the program around it: the main window's state updates
// and progress display, activating another document, the overtype mode and the keyboard
// layout's language. The shell installs its host when the main window exists
// (SetEditorHost); until then, and in a program without windows, TWindowlessEditorHost
// answers: no progress is shown, nothing is activated, typing inserts, and the keyboard's
// language is the user's default language. The program's host implements every function:
// none has a default that could stand in for it unnoticed.
//
// TRecordingEditorHost answers like the windowless host and records every request, so that
// tests can assert on what the engine asked.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;

class TEditorHost {
public:
    virtual ~TEditorHost() = default;

    // The main window brings its menus, toolbars and status bar up to date: when idle, or
    // at once.
    virtual void RequestUIUpdate() = 0;
    virtual void UpdateUI() = 0;
    // The main window refreshes the mouse cursor's shape over the document window when idle.
    virtual void RequestCursorRefresh() = 0;
    // The main window re-arranges and repaints every document window when idle.
    virtual void RelayoutAllDocuments() = 0;
    // The status bar's progress display: started with a maximum and a text, advanced,
    // ended. ProgressRunning tells whether one is on (nested displays are not started).
    virtual bool ProgressRunning() const = 0;
    virtual void BeginProgress(int32_t maximum, const std::string& text) = 0;
    virtual void SetProgress(int32_t position) = 0;
    virtual void EndProgress() = 0;
    // Activates that document's window at the next update (when it is still open).
    virtual void ActivateDocument(TDoc* document) = 0;
    // The main window's section display, and its three style displays, show the active
    // document's state again.
    virtual void RefreshSectionDisplay() = 0;
    virtual void RefreshStyleDisplays() = 0;
    // The main window's overtype mode (the Insert key).
    virtual bool OvertypeMode() const = 0;
    // The language id of the active keyboard layout (the input method's locale).
    virtual uint32_t KeyboardLanguage() const = 0;
    // A short message in the status bar (a paste that inserted nothing says so).
    virtual void ShowStatusMessage(const std::string& text) = 0;
    // A hyperlink's address (and location) outside the document, from the document; false
    // when nothing was opened (the host said why).
    virtual bool OpenLinkTarget(TDoc& document, const std::string& address,
                                const std::u16string& location) = 0;
};

// The answers of a program without windows.
class TWindowlessEditorHost : public TEditorHost {
public:
    void RequestUIUpdate() override {}
    void UpdateUI() override {}
    void RequestCursorRefresh() override {}
    void RelayoutAllDocuments() override {}
    bool ProgressRunning() const override { return false; }
    void BeginProgress(int32_t, const std::string&) override {}
    void SetProgress(int32_t) override {}
    void EndProgress() override {}
    void ActivateDocument(TDoc*) override {}
    void RefreshSectionDisplay() override {}
    void RefreshStyleDisplays() override {}
    bool OvertypeMode() const override { return false; }
    uint32_t KeyboardLanguage() const override;
    void ShowStatusMessage(const std::string&) override {}
    bool OpenLinkTarget(TDoc&, const std::string&, const std::u16string&) override {
        ShowStatusMessage("Links to other documents cannot be opened here.");
        return false;
    }
};

// The installed host, or the default one; never null.
TEditorHost& EditorHost();
// Installs a host (nullptr: the default again). The caller keeps it alive while installed.
void SetEditorHost(TEditorHost* host);

class TRecordingEditorHost : public TWindowlessEditorHost {
public:
    TRecordingEditorHost() { SetEditorHost(this); }
    ~TRecordingEditorHost() override { SetEditorHost(nullptr); }
    TRecordingEditorHost(const TRecordingEditorHost&) = delete;
    TRecordingEditorHost& operator=(const TRecordingEditorHost&) = delete;

    void RequestUIUpdate() override { ++UIUpdateRequests; }
    void UpdateUI() override { ++UIUpdates; }
    void RequestCursorRefresh() override { ++CursorRefreshes; }
    void RelayoutAllDocuments() override { ++RelayoutRequests; }
    bool ProgressRunning() const override { return progress_; }
    void BeginProgress(int32_t maximum, const std::string& text) override;
    void SetProgress(int32_t position) override { ProgressPosition = position; }
    void EndProgress() override { progress_ = false; }
    void ActivateDocument(TDoc* document) override { Activated.push_back(document); }
    void RefreshSectionDisplay() override { ++SectionDisplayRefreshes; }
    void RefreshStyleDisplays() override { ++StyleDisplayRefreshes; }
    bool OvertypeMode() const override { return Overtype; }
    uint32_t KeyboardLanguage() const override { return Keyboard; }
    void ShowStatusMessage(const std::string& text) override { StatusMessages.push_back(text); }
    // Records the address, with "#" and the location when there is one; answers LinksOpen.
    bool OpenLinkTarget(TDoc&, const std::string& address, const std::u16string& location) override;

    int32_t UIUpdateRequests = 0, UIUpdates = 0, CursorRefreshes = 0, RelayoutRequests = 0;
    int32_t SectionDisplayRefreshes = 0, StyleDisplayRefreshes = 0;
    std::vector<std::string> Progress; // "text / maximum", in the order started
    int32_t ProgressPosition = 0;
    std::vector<TDoc*> Activated;
    bool Overtype = false;
    uint32_t Keyboard = 0x0409;
    std::vector<std::string> StatusMessages;
    std::vector<std::string> FollowedLinks;
    bool LinksOpen = true;

private:
    bool progress_ = false;
};

} // namespace vel
