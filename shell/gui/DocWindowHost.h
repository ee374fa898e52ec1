#pragma once
// The document windows of the main window's document area: the dispatcher's window host
// (it makes, shows, activates and frees a TDocForm per visible document) and the services
// the windows ask of the program (commands, sounds, saving, closing through the
// dispatcher). Start-up installs one for the main window; it also serves the zoom-step
// command that the magnifier runs.

#include "docwindow/DocFormLayout.h"
#include "docwindow/DocFormServices.h"
#include "shell/DocDisp.h"

#include <QMetaObject>

#include <any>
#include <memory>

class QMdiArea;
class QMdiSubWindow;

namespace vel {

class TDocForm;
class TDocDispatcher;

class TDocAreaHost : public TDocWindowHost, public TDocFormServices {
public:
    explicit TDocAreaHost(QMdiArea& area);
    ~TDocAreaHost() override;

    // The window of a document; nullptr for a hidden one.
    static TDocForm* FormOf(const TDoc& doc);
    QMdiSubWindow* SubWindowOf(const TDoc& doc) const;

    // TDocWindowHost
    void ActivateWindow(TDoc& doc) override;
    void ShowWindow(TDoc& doc, bool maximise) override;
    bool IsWindowMaximised(const TDoc& doc) const override;
    bool IsActiveWindow(const TDoc& doc) const override;
    void DocumentsChanged() override;
    void LastDocumentClosed() override;
    void ClearStatusMessage() override;
    bool ApplicationTerminating() const override;
    void CloseWindow(TDoc& doc, bool atOnce) override;

    // ---- side by side (SideBySideWindows.cpp) ----
    TWindowPlacement GetPlacement(const TDoc& doc) const override;
    void SetPlacement(TDoc& doc, const TWindowPlacement& placement) override;
    TWindowRect DocumentAreaSize() const override;
    void BringToFront(TDoc& doc) override;
    void ScrollVertically(TDoc& doc, int32_t y) override;
    // The window's vertical scrolling moves the other document of the pair when
    // synchronised scrolling is on.
    void FollowScrolling(TDoc& doc);
    // The side-by-side check runs once the area's events are handled; a window of the pair
    // that is minimised or closed asks for it.
    void InstallSideBySideCheck();

    // TDocFormServices
    bool ExecuteCommand(int32_t id) override;
    bool ExecuteCommandWithParam(int32_t id, const std::any& param) override;
    std::string CommandHint(int32_t id) override;
    std::string CommandStatusText(int32_t id) override;
    void PlaySoundEvent(int32_t event) override;
    void RequestUIUpdate() override;
    void NoteUserActivity() override;
    void SetActiveDocument(TDoc* document) override;
    bool SaveDocument(TDoc& document) override;
    void CloseDocument(TDoc& document) override;
    bool Terminating() const override;
    // The main window's Full Screen and what the options keep shown there; the Customize
    // Toolbars dialog is open.
    bool FullScreen() const override;
    bool RulersInFullScreen() const override;
    bool ScrollBarsInFullScreen() const override;
    bool Customizing() const override;

    // ---- keys and typing (DocWindowKeys.cpp) ----
    bool ProcessHotKey(uint8_t virtualKey, uint8_t modifiers) override;
    bool HotKeyUp(uint8_t virtualKey) override;
    bool TakeAltNumPadKey() override;
    bool LongOperationRunning() const override;
    bool OvertypeMode() const override;
    bool InPrintPreview(const TDoc& document) const override;
    bool HasEventSound(int32_t event) override;
    bool TypingSoundEnabled() override;
    bool PlayKeystrokeSound(int32_t event, bool noRestart) override;
    void PlayWarningSound(int32_t event) override;
    bool SoundsAsynchronous() const override;
    void SuspendSounds(bool suspend) override;
    void OfferToDisableKeystrokeSounds() override;
    // Lets the sounds see whether the active window's key repeats.
    static void InstallKeyServices();

    // ---- the left button (DocWindowMouse.cpp) ----
    uint8_t PointerMode() const override;
    bool OpenLink(TDoc& document, const std::string& target) override;
    bool SoundEventDisabled(int32_t event) const override;
    // The Quick Personalization wizard's blinking frames (the rulers read bit 8).
    uint32_t PersonalizeHighlight() const override;

    // ---- drag and drop (DocWindowDrops.cpp) ----
    void ShowStatusMessage(const std::string& text) override;
    bool PasteDroppedData(TDoc& document) override;
    bool InsertDroppedClip(TDoc& document) override;
    bool HandleDroppedFiles(TDoc& document, const std::vector<std::string>& files,
                            int32_t mode) override;
    bool DeleteDraggedText(TDoc& document) override;

    // ---- buttons, wheel, context menus, hints (DocWindowButtons.cpp) ----
    bool IsCommandEnabled(int32_t id) override;
    void RunPendingUIUpdate() override;
    bool PreparePopupMenus(const std::vector<std::string>& names) override;

    // Ctrl+F6 and Ctrl+Tab: the next window becomes active (the previous one with Shift).
    bool CycleWindows(uint8_t virtualKey, uint8_t modifiers);

private:
    // The active document is the active window's, whatever activated it.
    void SubWindowActivated(QMdiSubWindow* window);
    // Before the active window goes: the window active before it takes over, maximised
    // when the closing one was.
    void ActivateNextBeforeClosing(QMdiSubWindow& closing);

    QMdiArea& area_;
    TCascadePlacement cascade_;
    QMetaObject::Connection activation_;
    bool followingScroll_ = false;
};

// Every document window arranges its parts again: after the main window entered or left
// Full Screen, or the Customize Toolbars dialog opened or closed. While the toolbars are
// customised no window shows its caret.
void RearrangeDocumentWindows();

// Makes the host for the main window's document area, installs it as the dispatcher's window
// host and as the windows' services, and registers the zoom-step command.
void InstallDocWindowHost(TDocDispatcher& dispatcher, QMdiArea& area);

// After a view option, the colours or the full-screen state changed: every document window
// that is not minimised arranges its parts again, re-applies its zoom, repaints its rulers
// and places its caret (TDocForm::UpdateLayout), so that the change shows at once.
void RelayoutAllDocuments(const TDocDispatcher& dispatcher);

} // namespace vel
