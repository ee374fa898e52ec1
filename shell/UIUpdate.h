#pragma once
// The interface update's decisions that need no window system: which command bars show, the
// captions of the main and document windows, whether auto-hidden bars hide now, what room
// the documents get, which of the status bar and the document bar show, and the guard that
// keeps the update from nesting. TMainForm::UpdateUI (shell/gui/MainForm.h) applies them.

#include <cstdint>
#include <functional>
#include <string>

namespace vel {

inline constexpr int32_t COMMAND_BAR_COUNT = 30;

// Command bars by their category number.
enum TCommandBarIndex : int32_t {
    barFile = 0,
    barCustom1 = 7,
    barHyperlinkHistory = 10,
    barHyperlink = 11,
    barTableOfContents = 12,
    barIndex = 13,
    barDocumentProject = 14,
    barHeaderFooter = 15,
    barBulletedList = 16,
    barNumberedList = 17,
    barSideBySide = 18,
    barTable = 19,
    barPicture = 20,
    barHorizontalLine = 21,
    barFootnote = 22,
    barEndnote = 23,
    barFootnoteEndnote = 24,
    barSectionBreak = 25,
    barSpotlight = 26,
    barPrintPreview = 27,
    barHelp = 28,
    barDocumentBar = 29,
};

// What the visible-bars mask depends on.
struct TBarsMaskInput {
    int32_t ToolbarStyle = 0; // 0 Tool Bands, 1 Classic Toolbars
    bool Customizing = false; // the Customize Toolbars dialog is open
    bool ShowAllContextBars =
        false; // the toolbar settings show every context bar while customising
    bool ProjectOpen = false;
    int32_t DocBarPosition = 0; // 0 inside the band
    bool DocBarOption = true;   // the document bar is switched on
    bool DocBarHiddenForSingle = false;
    int32_t DocumentCount = 0;
    uint32_t HiddenBars = 0; // the bars the user hid
    // The command document's state; all false without one.
    bool HasCommandDocument = false;
    bool HeaderFooterMode = false;
    bool InBulletedList = false, InNumberedList = false;
    bool SideBySide = false;
    bool SelectionInOneTable = false;
    bool PicturesSelected = false;
    bool HorizontalLinesSelected = false;
    bool TableOfContentsSelected = false, IndexSelected = false;
    bool HyperlinksSelected = false;
    bool FootnotesSelected = false, EndnotesSelected = false;
    bool SectionBreakCommandEnabled = false; // 15640
    bool SpotlightOn = false;
    bool PrintPreview = false;
    bool BackOrForwardEnabled = false; // 4546 or 4547
};
uint32_t ComputeVisibleBarsMask(const TBarsMaskInput& in);
// A bar from 10 to 29 turned visible that was not before: the band re-arranges its bars.
bool ContextBarAppeared(uint32_t before, uint32_t after);

// "%s - [Project \"%s\"]" with the project file's name without folder and extension.
std::string MainCaption(const std::string& baseCaption, const std::string& projectFile);
// The document window's caption: the path, with "(copy)", "(read-only)" or "(restored)" in
// that order of precedence.
std::string DocumentCaption(const std::string& path, bool copy, bool readOnly, bool restored);

// ---- auto-hidden command bars ----
bool IsCommandBarAutoHideActive(bool customizing, int32_t displayMode, bool fullScreen,
                                bool fullScreenHidesToolbars);
enum TBandPosition : int32_t { bpTop = 0, bpLeft = 1, bpRight = 2 };
struct TAutoHideInput {
    bool Customizing = false;
    bool StayVisible = false; // the band asked to stay until the next update
    bool Starting = false;
    bool ApplicationInactive = false;
    bool MainWindowDisabled = false;
    bool MouseOperation = false;
    bool BandInvisible = false;
    bool BandCannotHide = false;
    int32_t Position = bpTop;
    // The mouse, in client coordinates, and the band's rectangle and the client's size.
    int32_t MouseX = 0, MouseY = 0;
    int32_t BandLeft = 0, BandTop = 0, BandRight = 0, BandBottom = 0;
    int32_t ClientWidth = 0;
    int32_t FrameWidth = 4;
};
bool ShouldHideCommandBars(const TAutoHideInput& in);

// ---- the room for documents ----
struct TDocumentAreaInput {
    int32_t ClientWidth = 0, ClientHeight = 0;
    int32_t BandMode = 0; // 1 shown (the band takes room); other modes take none
    bool BandVisible = false;
    int32_t BandPosition = bpTop;
    int32_t BandHeight = 0, BandWidth = 0;
    bool DocBarVisible = false;
    int32_t DocBarPosition = 0; // 1 top, 2 bottom, 3 left, 4 right (0: inside the band)
    int32_t DocBarRows = 1, DocBarRowHeight = 0, DocBarSpacing = 0, DocBarWidth = 0;
    bool StatusBarVisible = false;
    int32_t StatusBarHeight = 0;
    bool ControlBoardVisible = false;
    int32_t ControlBoardWidth = 0;
};
struct TAreaSize {
    int32_t Width = 0, Height = 0;
};
TAreaSize ComputeDocumentArea(const TDocumentAreaInput& in);

// The status bar shows with its option, not while customising, and in full screen only when
// kept there.
bool StatusBarShown(bool option, bool customizing, bool fullScreen, bool keptInFullScreen);

// ---- the update itself ----
// Why UpdateUI may not run now.
struct TUpdateGates {
    bool Terminating = false;
    bool FailureBeingHandled = false;
    bool Locked = false;             // the main window locked updates
    bool DocumentPerforming = false; // the active document is inside an editing operation
};

// The update does not nest: a call from a handler that runs inside it returns at once,
// and the request stays, so the idle work runs it again.
class TUIUpdater {
public:
    bool Requested = false;
    bool InProgress() const { return running_; }
    // Runs the body unless gated or already running; true when it ran. The request is
    // cleared before the body runs.
    bool Run(const TUpdateGates& gates, const std::function<void()>& body);

private:
    bool running_ = false;
};

} // namespace vel
