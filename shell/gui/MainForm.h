#pragma once
// TMainForm: the program's frame window. It holds the menus, the places of the command-bar
// band, the document bar and the status bar, and the document area where the document
// windows live (a QMdiArea). The process-level events arrive here: activation, keys,
// clipboard changes, dropped files, font and colour changes, the end of the desktop session,
// the single-instance requests, the removal of the program's drive and the first-run work
// that start-up posts. One exists while the program runs, reached through GetMainForm.

#include "core/Instance.h"
#include "platform/system/Drives.h"
#include "shell/EmergencySave.h"
#include "shell/MainWindow.h"
#include "ui/gui/ExtDialogs.h"
#include "ui/gui/FileDialogs.h"
#include "ui/gui/Forms.h"
#include "ui/gui/PictureDialogs.h"

#include <QBasicTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QHBoxLayout;
class QMdiArea;
class QMenu;
class QSessionManager;
class QSocketNotifier;

namespace vel {

class TBackgroundWork;
class TControlBoard;
class TDocBar;
class TDriveWatch;
class TMainFormServices;
class TStatusBarWidget;

class TMainForm : public TCommandForm, public TInstanceHost, public TFailureWindow {
public:
    // Made hidden; start-up shows it once the options are loaded.
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // The places later parts fill, top to bottom: the command-bar band, the document bar,
    // the document area and the status bar.
    QWidget* Band = nullptr;
    QWidget* DocBar = nullptr; // the TDocBar
    QMdiArea* DocumentArea = nullptr;
    QWidget* StatusBar = nullptr;
    // The side panel beside the document area; made the first time it shows.
    TControlBoard* ControlBoard = nullptr;

    // The form's file dialogs; the dispatcher fills their filters and histories.
    TExOpenDialog OpenDocDlg, OpenDocProjectDlg;
    TOpenPictureDialog OpenPicDlg;
    TExSaveDialog SaveAsDlg, SaveAsZipDlg, SaveAsWebDlg, SaveAsEbookDlg, SaveDocProjectDlg;
    TSavePictureDialog SavePictDlg;

    TMainFormFlags Flags;
    // Start-up asked to close as soon as the window is shown (a measurement of start-up):
    // the first-run work then asks nothing.
    bool ExitWhenShown = false;

    // The main menu from the "MAIN" resource, bound to the command manager; the band, the
    // document bar and the status bar get their pop-up menus.
    void BuildMenus();
    // Binds the main menu and every pop-up made so far again (after hot keys changed).
    void RebindMenus();
    // The named pop-up menu ("TBAR", "DOCBAR", "STATBAR", "RULER", "FIELD", ...), made from
    // its resource on first use and bound to the command manager.
    QMenu* GetPopupMenu(std::string_view name);
    // Rebuilds the favourites, recent documents and window list of the main menu where the
    // command manager's flags ask for it.
    void RefreshMenus();

    // Centres the form horizontally over the main window with its bottom edge on the main
    // window's, raised by the status bar's height when asked.
    void PlaceFormAtBottom(QWidget& form, bool aboveStatusBar);

    // Hides the find window and the other tool windows that exist.
    void HideToolWindows();

    // The document bar: placed for its position, shown by its options and rebuilt from the
    // open documents.
    TDocBar* DocumentBar() const;
    void UpdateDocBar();

    void RequestUIUpdate() {
        Flags.UIUpdateRequested = true;
        WakeTimers();
    }
    // Starts again the timers that rested for want of work: something new may give them some.
    void WakeTimers() {
        if (!restingTimers_.empty()) StartTimers(restingTimers_);
    }
    // One resting timer only (a running one is left as it runs).
    void WakeTimer(int32_t number) {
        if (std::find(restingTimers_.begin(), restingTimers_.end(), number) != restingTimers_.end())
            StartTimers({number});
    }
    // The timers that run: Qt's timer id to the timer's number.
    const std::map<int, int32_t>& RunningTimers() const { return timers_; }
    // Menus, bars, the status bar and captions brought in line with the active document and
    // the options (shell/gui/UIUpdate.cpp). Does not nest; returns at once while the active
    // document is inside an editing operation (the request stays for the idle work).
    void UpdateUI();
    // The interface update and the visible command bars it decided.
    bool UpdatesLocked = false;
    // Typing overwrites (the Insert key's mode); the editing engine asks through its host.
    bool OvertypeMode = false;
    uint32_t VisibleBars = 0;
    int32_t BandRearrangeMarker = 0; // 29 when a context bar appeared
    void UpdateMainCaption();
    // Every document window's caption from its path and state; the list menus are rebuilt.
    void UpdateDocumentCaptions();
    // A path shortened for messages to half the screen's width (300..800) + 50 pixels.
    std::string FormatPathForDisplay(const std::string& path);
    // The hourglass at once; the cursor is chosen again at the next idle step.
    void ShowWaitCursor();
    void RefreshCursor();
    // The active document's caret while another window has the focus: an overlay, since Qt
    // cannot invert pixels of a window.
    void DrawInactiveCaret();
    void EraseInactiveCaret();
    // The room the documents get: the client less the bars and panels that take room.
    QSize GetDocumentArea() const;

    // ---- the status bar (shell/gui/UIUpdate.cpp) ----
    TStatusBarWidget* StatusBarWidget() const;
    void BeginProgress(int32_t maximum, const std::string& text);
    void SetProgress(int32_t position);
    void EndProgress(bool complete);
    void SaveProgress();
    void RestoreProgress();
    void SaveStatusMessage();
    void RestoreStatusMessage();
    // A plain message instead of the sections; empty shows the sections again.
    void SetStatusMessage(const std::string& text);
    // The idle work and the timers (shell/gui/Idle.h).
    TBackgroundWork& Background() { return *background_; }
    // Shows the window as the options place it (first time) and accepts dropped files
    // when the options say so.
    void ShowMainWindow();
    // A window asked to be maximised that still covers little of the screen (nothing
    // maximised it) takes the screen's available area.
    void CoverScreenIfNotMaximised();

    // The first-run message: start-up posts it after the window is shown.
    void PostFirstRunMessage();
    // Exceptions that reach the main loop.
    void HandleException(const std::string& message);
    // A system-wide hot key: its id is a command, except 50, the Esc hot key.
    void HotKey(int32_t id);

    // This instance's end of the single-instance channel; requests are answered on the
    // event loop from now on.
    void SetInstanceServer(std::unique_ptr<TInstanceServer> server);
    TInstanceServer* InstanceServer() const { return server_.get(); }
    // Portable mode: closes the window, writing nothing, when the program's drive goes. The
    // probe names the mount table (tests give their own).
    void WatchProgramDrive(const TDriveProbe& probe = {});
    void ProgramDriveChanged();

    // The end of the desktop session: the close query may cancel it (false, nothing
    // changed); otherwise the options are saved and every document is closed, the last
    // first. CommitData answers the session manager with it.
    bool EndSession();
    void CommitData(QSessionManager& manager);
    // Whether the window may close: the document windows first, then FormCloseQuery.
    bool QueryClose();

    // TInstanceHost
    bool RefusesRequests() override;
    bool MainWindowEnabled() override;
    int OpenDocumentCount() override;
    bool ActiveDocumentAllowsOpening() override;
    void ComeForward(const std::string& activationToken) override;
    bool OpenFile(const std::string& path) override;
    void ExecuteCommand(int32_t command) override;
    bool IsMinimised() override;
    void Minimise() override;

    // TFailureWindow
    void MinimiseForFailure() override;
    void RestoreAfterFailure() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TDocBar* MakeDocumentBar(QWidget* parent);
    QHBoxLayout* DocumentRow = nullptr;
    void SetUpDialogs();
    void StartTimers(std::vector<int32_t> numbers);
    void FirstRun();
    void ApplicationStateChanged(bool active);
    void ClipboardDataChanged();
    void SaveWindowPlacement();
    void SaveAsDlgTypeChange(TOpenDialog* dialog);
    void SavePictDlgTypeChange(TOpenDialog* dialog);

    std::map<std::string, QMenu*, std::less<>> popupMenus_;
    std::unique_ptr<TBackgroundWork> background_;
    QWidget* caretOverlay_ = nullptr;
    std::unique_ptr<TMainFormServices> services_;
    std::unique_ptr<TInstanceServer> server_;
    QSocketNotifier* serverNotifier_ = nullptr;
    std::unique_ptr<TDriveWatch> driveWatch_;
    QSocketNotifier* driveNotifier_ = nullptr;
    std::map<int, int32_t> timers_; // Qt's timer id to the timer's number
    std::vector<int32_t> restingTimers_;
    bool placed_ = false;
    Qt::WindowStates stateBeforeFailure_;
};

// The main window, or nullptr before it is made and once its destruction has begun.
TMainForm* GetMainForm();

} // namespace vel
