#pragma once
// TDocForm: the window of one visible document, a child window of the main window's
// document area. It shows the document's pages in its view, carries the places of the two
// rulers, the two scroll bars and the three browse buttons, draws and blinks the caret, and
// is the document's view (TDocView): the document paints through it, scrolls it and sets
// its scroll bars. Window and document never part: the window keeps the document in FDoc
// and the document keeps the window in its Window field; the dispatcher frees both.
//
// The view is measured in the window's device-independent pixels, which are the layout's
// 96-dpi pixels; Qt multiplies them by the screen's device-pixel ratio when it draws.
//
// Keys, the mouse, the wheel and context menus arrive at the virtual handlers below; the
// window itself only keeps the focus on the view and scrolls, and the input handlers are
// filled by the classes built on it.

#include "docwindow/CaretKeys.h"
#include "docwindow/ContextMenus.h"
#include "docwindow/DocFormLayout.h"
#include "docwindow/DocHitTest.h"
#include "docwindow/DocScroll.h"
#include "docwindow/SelectionGestures.h"
#include "docwindow/TableDrags.h"
#include "docwindow/Typing.h"
#include "docwindow/WheelInput.h"
#include "engine/layout/DocView.h"
#include "ui/gui/Forms.h"

#include <QBasicTimer>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QHelpEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPainter;
class QScrollBar;
class QTimer;
class QToolButton;

namespace vel {

class TDoc;
class TDocForm;
class TRulerControl;

// The state bits of TDocForm::FState.
enum TDocFormState : uint32_t {
    dfDetached = 0x00000001,
    dfAutoScrollTimer = 0x00000002,
    dfTextDrag = 0x00000004,
    dfDragCopies = 0x00000008,
    dfOleDrag = 0x00000010,
    dfDragSource = 0x00000020,
    dfDragSoundPlayed = 0x00000040,
    dfSelecting = 0x00000080,
    dfBlockSelecting = 0x00000200,
    dfDragMoves = 0x00000400,
    dfResizing = 0x00000800,
    dfBorderDrag = 0x00001000,
    dfCaretPending = 0x00002000,
    dfCaretShown = 0x00004000,
    dfDropCaret = 0x00008000,
    dfSettingScrollBars = 0x00010000,
    dfPageTip = 0x00020000,
    dfPanning = 0x00040000,
    dfWheelPanning = 0x00100000,
    dfLinkClick = 0x00200000,
    dfCapsLock = 0x00400000,
    dfNumLock = 0x00800000,
    dfKeyboardMenu = 0x01000000,
    dfEscapeHandled = 0x02000000,
};
// The document is in a gesture while any of these is set (or a ruler is dragged); the wider
// set also counts selection drags and wheel panning.
inline constexpr uint32_t kGestureBits = 0x41A04;
inline constexpr uint32_t kMouseOperationBits = 0x141A84;

// The pages' part of the window: it paints the view and hands its input to the window.
class TDocViewArea : public QWidget {
public:
    explicit TDocViewArea(TDocForm& form);
    // The window is going: focus changes while Qt takes it down reach it no more.
    void Detach() { detached_ = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // drags of other windows and programs (DocFormDragDrop.cpp)
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override; // the shortcut override of keys the window types
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; } // Tab is the document's

private:
    TDocForm& form_;
    bool detached_ = false;
};

class TDocForm : public TCommandForm, public TDocView {
public:
    // Attaches the window to the document: the document stops being hidden and paints here.
    explicit TDocForm(TDoc& doc, QWidget* parent = nullptr);
    ~TDocForm() override;

    TDoc* FDoc = nullptr;
    uint32_t FState = 0;
    gdi::TRect FViewRect;
    int32_t FViewWidth = 0, FViewHeight = 0;
    int32_t FGoalX[3] = {static_cast<int32_t>(0x80000000), 0, -1};
    // The selection gesture: its unit, the double-clicked word, the last extension point.
    TSelectionGesture FGesture;
    TDocPosition FDownPos;
    gdi::TPoint FPanScrollOrigin, FPanStartPoint;
    // The gesture's last pointer point (client pixels) and keys, replayed by auto-scroll.
    gdi::TPoint FGesturePoint;
    Qt::KeyboardModifiers FGestureKeys;
    int64_t FGestureTime = 0;

    // The parts of the window.
    TRulerControl* Ruler = nullptr;
    TRulerControl* VerRuler = nullptr;
    QScrollBar* HorScrlBar95 = nullptr;
    QScrollBar* VerScrlBar95 = nullptr;
    QWidget* NavPanel = nullptr;
    QToolButton* NavPrevBtn = nullptr;
    QToolButton* NavObjBtn = nullptr;
    QToolButton* NavNextBtn = nullptr;
    TDocViewArea* View() const { return view_; }

    // The application runs, the window is not going, no emergency close runs, and the
    // document is attached.
    bool IsViewReady() const;

    // ---- layout ----
    void ArrangeControls(const gdi::TRect& client);
    gdi::TRect ComputeViewRect(const gdi::TRect& client) const;
    void SetViewRect(const gdi::TRect& client);
    gdi::TRect GetViewRect() const { return FViewRect; }
    void UpdateScrollPageSizes();
    // Arranges the parts for the client area, re-applies the zoom and places the caret.
    void UpdateLayout();
    void UpdateNavButtonHints();
    // The window's client rectangle.
    gdi::TRect ClientRect() const;

    // ---- coordinates: document pixels = client - view origin + scroll ----
    gdi::TPoint ClientToDoc(gdi::TPoint client) const;
    gdi::TPoint DocToClient(gdi::TPoint document) const;

    // ---- the caret ----
    // The caret's rectangle in the view area's coordinates (the clip-name popup goes below).
    QRect CaretViewRect() const;
    void UpdateCaret();
    bool CanShowCaret() const;
    bool NoteCaretVisibility();

    // ---- hit testing ----
    // What lies under the client point; the answer is whether the point lies outside the
    // Spotlight.
    bool HitTest(int32_t x, int32_t y, TDocHitInfo& info, uint8_t storyMask = 0);
    THitTestContext HitContext() const;

    // ---- scrolling ----
    // Scrolls the view to the document point (clamped), the bars following.
    void ScrollView(int32_t x, int32_t y);
    // A new window brings its caret into view once it shows at its size: one made while the
    // main window is still hidden has next to no room yet, and scrolling to fit that would
    // leave the view scrolled away from the top of the page. At once when the window is
    // shown already; a scroll by the user before that cancels it.
    void ScrollToCaretWhenShown();
    bool CaretScrollPending() const { return caretScrollPending_; }
    void HorScrlBar95Change(int value);
    void VerScrlBar95Change(int value);
    // The page tip while the vertical thumb is dragged to the track position, and its end.
    void ShowPageTip(int trackPosition);
    void HidePageTip();
    QLabel* PageTipWindow() const { return pageTip_; }
    // A gesture's pointer moved (client point): arms or disarms auto-scrolling.
    void CheckAutoScroll(gdi::TPoint client, Qt::KeyboardModifiers keys);
    // One auto-scroll tick: the steps due since the last one.
    void AutoScrollTick();
    TAutoScrollClock& AutoScrollClock() { return clock_; }
    // The hand tool.
    void BeginPan(int32_t x, int32_t y);
    void TrackPan(int32_t x, int32_t y);
    // The magnifier: x 0x80000000 zooms around the view's centre.
    void ZoomAtPoint(int32_t x, int32_t y, bool enlarge, Qt::KeyboardModifiers keys);
    // Removes every transient drawing over the pages.
    void EndFeedback();
    // A menu, a modal loop or another window took the mouse: every gesture ends.
    void WMCancelMode();

    // ---- the rulers (RulerControl.cpp) ----
    // A ruler is being dragged: a mouse operation of the window as much as a gesture.
    bool RulerDragging() const;
    // The guide lines of a ruler drag over the view (view pixels; kRulerUndefined for none):
    // vertical lines from the horizontal ruler, horizontal ones from the vertical ruler.
    void SetRulerGuides(bool vertical, int32_t main, int32_t thinA, int32_t thinB);
    void PaintRulerGuides(QPainter& painter);
    struct TRulerGuides {
        bool Shown = false;
        bool Vertical = false;
        int32_t At[3] = {0, 0, 0}; // the main line, then the two thin ones
    } FRulerGuides;

    // ---- selection gestures ----
    void MoveCaretTo(const TDocPosition& position);
    void ExtendSelection(const TDocPosition& position, bool control);
    // A character typed by its code ("65", "0233", "00937", "X263A").
    bool InsertCharByCode(std::string_view text);

    // ---- closing ----
    // Whether the window may close (asks about saving a modified document).
    bool FormCloseQuery();

    // The view as painted last (device-independent pixels).
    const QImage& ViewImage() const { return image_; }
    // Scaling of the layout's 96-dpi pixel constants to this window's pixels.
    int32_t ScalePixels(int32_t pixels96) const;

    // ---- TDocView ----
    gdi::TPoint ArrangeControls() override;
    void Invalidate(const gdi::TRect* rect) override;
    void ScrollContents(int32_t dx, int32_t dy) override;
    void MoveBand(const gdi::TRect& band, int32_t dy) override;
    void Update() override;
    void SetScrollPosition(int32_t x, int32_t y) override;
    void SetScrollBars(const TScrollBarSetting& horizontal,
                       const TScrollBarSetting& vertical) override;
    bool RulersShown() const override;
    void UpdateRulers(bool horizontalOnly) override;
    bool HasFocus() const override;
    void PlaceCaret(gdi::TPoint point) override;
    void HideCaret() override;
    void RequestUIUpdate() override;
    void SelectionChanged() override;
    int32_t ScreenHeight() const override;
    void Present(gdi::TCanvas& source, const gdi::TRect& rect) override;
    void CreateCaret(int32_t width, int32_t height, const gdi::TCanvas* bitmap) override;
    void DestroyCaret() override;
    void ShowCaret() override;
    bool IsMouseSelecting() const override { return (FState & dfSelecting) != 0; }
    bool IsMouseDragActive() const override {
        return (FState & kGestureBits) != 0 || RulerDragging();
    }

    // ---- input: filled by the keyboard and mouse handling built on the window ----
    virtual void ViewMousePress(QMouseEvent* event);
    virtual void ViewMouseMove(QMouseEvent* event);
    virtual void ViewMouseRelease(QMouseEvent* event);
    virtual void ViewMouseDoubleClick(QMouseEvent* event);
    virtual void ViewWheel(QWheelEvent* event);
    virtual void ViewKeyPress(QKeyEvent* event);
    virtual void ViewKeyRelease(QKeyEvent* event);
    virtual void ViewInputMethod(QInputMethodEvent* event);
    virtual void ViewContextMenu(QContextMenuEvent* event);
    virtual void ViewFocusIn();
    virtual void ViewFocusOut();
    // The right and middle buttons (the left one is the mouse handler's own).
    void OtherButtonPress(QMouseEvent* event);
    void OtherButtonRelease(QMouseEvent* event);

    // Painting of the view area (called by it).
    void PaintViewArea(QPaintEvent* event);

    // ---- keys and typing (DocFormKeys.cpp) ----
    // A key is offered to the window before any shortcut: true when the window takes it
    // itself (a typed character, a caret key, Enter, Tab, Backspace, Esc).
    bool ViewShortcutOverride(const QKeyEvent* event) const;
    // Esc that nothing else took: closes what is open, in order (a mouse gesture, a pointer
    // mode, full screen, Print Preview), and ends typing into every range.
    void EscapeChain();
    // Ctrl went down or up: during a text drag the drag copies while it is held.
    void DragControlKey(bool down);
    // What an input method asks of the view: where the caret is, so that its candidate
    // window follows it.
    QVariant ViewInputMethodQuery(Qt::InputMethodQuery query) const;
    TKeyboardState& KeyboardState() { return keyboard_; }
    TCaretKeyState& CaretKeyState() { return caretKeys_; }

    // ---- the left button: clicks, selection gestures, text drags (DocFormMouse.cpp) ----
    // The four handlers of the left button; client points, screen point of the pointer.
    void WMLButtonDown(gdi::TPoint client, Qt::KeyboardModifiers keys, QPoint screen);
    void WMMouseMove(gdi::TPoint client, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons,
                     QPoint screen);
    void WMLButtonUp(gdi::TPoint client, Qt::KeyboardModifiers keys);
    void WMLButtonDblClk(gdi::TPoint client, Qt::KeyboardModifiers keys);
    // A point of the view area in the window's client pixels.
    gdi::TPoint ViewToClient(QPointF point) const;
    void ExtendBlockSelection(const TBlockSelection& next);
    bool IsSameCellAsBlockAnchor(int32_t paragraph) const;
    void SelectListParagraphs(const TDocPosition& clicked, int32_t mode, int32_t toggle);
    // The pointer shape by number (TPointerShape); 0 before the first is set.
    int32_t PointerShape() const { return pointer_; }
    void SetPointerShape(int32_t shape);
    TBlockSelection FBlockSel;
    QPoint FDragStartPoint;    // screen
    gdi::TPoint FClickPoint;   // client: a link press is followed on release here
    int64_t FDblClickTime = 0; // milliseconds of a steady clock; 0 none
    int32_t FDblClickMoves = 0;

    // ---- table and picture drags (DocFormDrags.cpp) ----
    // A press on a table handle or cell border: records the drag's range and starts it. The
    // answer is whether a drag started.
    bool BeginTableDrag(const TDocHitInfo& hit, gdi::TPoint client, Qt::KeyboardModifiers keys);
    // A press on one of a picture's eight handles.
    bool BeginPictureResize(const TDocHitInfo& hit, gdi::TPoint client);
    // The pointer moved (client point) during a table drag or a picture resize.
    void TrackBorderDrag(gdi::TPoint client, Qt::KeyboardModifiers keys);
    void TrackPictureResize(gdi::TPoint client, Qt::KeyboardModifiers keys);
    // The release: the drag becomes one undoable operation.
    void EndTableDrag(gdi::TPoint client, Qt::KeyboardModifiers keys);
    void EndPictureResize(gdi::TPoint client);
    // The cells left (right) of the dragged border in a row; -1 when there is none.
    void FindCellsAtBorder(const TTableRow& row, int32_t& left, int32_t& right) const;
    // Shows the drag's feedback when it is hidden and hides it when it is shown: the dotted
    // line of a cell border or the outline of a moved or sized table, and the outline of a
    // resized picture. They are painted over the pages, never into them.
    void InvertBorderLine();
    void InvertResizeFrame();
    TBorderDragState FBorderDrag;
    TPictureResizeState FResize;

    // ---- drag and drop with other programs (DocFormDragDrop.cpp) ----
    // A text drag of the window's own left the window: the system's drag takes it over. The
    // answer is whether the system drag ran.
    bool StartSystemDrag(gdi::TPoint client);
    // The status-bar text of a text drag; the drag's start sound the first time in a drag.
    void ShowDragStatus();
    // The window as a drop target: a drag of another window or program over the view.
    void ViewDragEnter(QDragEnterEvent* event);
    void ViewDragMove(QDragMoveEvent* event);
    void ViewDragLeave();
    void ViewDrop(QDropEvent* event);
    // What a drag out of the window carries: the selection in the drag formats, rendered by
    // the clipboard manager when a receiver asks for one. The caller owns it.
    QMimeData* MakeDragData();

    // ---- the right and middle buttons, the wheel, context menus, hints (DocFormButtons.cpp) ----
    // Where the last right press was (the menu's position), and where wheel panning began
    // (client point).
    TDocPosition FRightClickPos{kNoPosition, 0, -1, 0};
    gdi::TPoint FPanOrigin;
    // The caret line a menu opened from the keyboard must not cover (screen pixels); only
    // while dfKeyboardMenu is set.
    gdi::TRect FMenuParams;
    void WMRButtonDown(gdi::TPoint client, Qt::KeyboardModifiers keys);
    void WMRButtonUp();
    void WMRButtonDblClk(gdi::TPoint client, Qt::KeyboardModifiers keys);
    void WMMButtonDown(gdi::TPoint client);
    void WMMButtonUp();
    // The context-menu key: the menu of the caret's place, as a right click there gives.
    void WMContextMenu();
    // A second press of the right button (the left button's handler passes it on).
    void OtherButtonDoubleClick(QMouseEvent* event);
    // The composed menu of the sections (TContextMenuSection bits) at a screen point.
    void ShowContextMenuSections(QPoint screen, uint32_t mask);
    bool IsCaretInMisspelling();
    // The spelling menu for the word at the caret; the caret then goes back to the position.
    void ShowSpellingMenu(const TDocPosition& back, const TCheckedWord& word);
    // The main window's named pop-up menu, or the window's own from the resource when the
    // program has no main window.
    QMenu* SectionMenu(std::string_view name);
    // The tooltip event of the view: true when the window answered it.
    bool CMHintShow(QHelpEvent* event);
    // One step of wheel panning for the pointer's client point.
    void WheelPanTick(gdi::TPoint client);
    TWheelPan& WheelPan() { return wheelPan_; }
    // The zoom-step command's record for a client point.
    TZoomStepParam MakeZoomStepParam(int32_t x, int32_t y, bool enlarge);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool rulerRefreshQueued_ = false; // a refresh of the rulers is posted
    void BuildParts();
    void SetupNavButton(QToolButton* button, int32_t command);
    void Activated(bool active);
    void BlinkCaret();
    gdi::TRect CaretRect() const;
    // The caret's pixels as the screen shows them: none while it is hidden or blinked off.
    QRect LitCaretRect() const;
    void RepaintCaretArea();
    TDocFormMetrics Metrics() const;
    int32_t ContentWidth() const;

    TDocViewArea* view_ = nullptr;
    QWidget* client_ = nullptr;
    QImage image_;
    QRegion fresh_;    // presented outside a paint: not to be painted again
    QRegion stale_;    // asked to be painted again and not painted yet
    QRect caretDrawn_; // where the last paint drew the caret over the pages
    bool painting_ = false;
    bool destroying_ = false;
    int32_t largeChange_[2] = {0, 0};
    bool caretScrollPending_ = false;
    // The view's width that Draft (Wrap to Window) last wrapped the lines at; -1 for none.
    int32_t wrappedWidth_ = -1;
    void RewrapToWindow();
    // The caret as the document shapes and places it (view pixels).
    gdi::TPoint caretAt_;
    int32_t caretWidth_ = 1, caretHeight_ = 1;
    QImage caretShape_; // a slanted caret's pixels: white inverts; none for a plain bar
    bool caretCreated_ = false;
    bool caretBlinkOn_ = true;
    QBasicTimer blink_, autoScroll_;
    TAutoScrollClock clock_;
    TDocFormParts shown_;
    QLabel* pageTip_ = nullptr;
    std::u16string pageTipText_;
    int32_t pageTipWidth_ = 0; // the tip never narrows during one drag

    // ---- keys and typing: private ----
    // The key-down routing; true when something took the key.
    bool RouteKeyDown(QKeyEvent* event, uint8_t virtualKey, uint8_t modifiers);
    TKeyboardState keyboard_;
    TCaretKeyState caretKeys_;

    // ---- the left button: private ----
    void LeftPress(gdi::TPoint client, Qt::KeyboardModifiers keys, QPoint screen, bool triple);
    void ExtendByUnit(const TDocHitInfo& hit, bool control);
    void TrackTextDrag(gdi::TPoint client, const TDocHitInfo& hit, QPoint screen);
    void FinishTextDrag(const TDocPosition& drop, bool copying, bool dropped,
                        const TDocHitInfo& hit);
    void OpenLink(const std::string& text);
    void FollowLinkField(const TDocHitInfo& hit);
    void GoToNoteOf(const TField* reference);
    int32_t downCellPar_ = 0; // a paragraph of the cell a table-zone gesture began in
    TDocPosition dropPoint_{};
    TDocRange lastRange_{};
    int32_t pointer_ = 0;
    bool dragAddsRange_ = false;     // a Ctrl press keeps the selection; its drag adds a range
    bool systemDragRefused_ = false; // said once that text cannot leave the window

    // ---- table and picture drags: private ----
    // View pixels the border feedback covers with the drag's point at `at`.
    QRect BorderFeedbackRect(gdi::TPoint at) const;
    QRect ResizeFeedbackRect() const;
    void PaintDragFeedback(QPainter& painter);

    // ---- drag and drop: private ----
    // The drop caret follows the pointer (client point) without touching the selection.
    void MoveDropCaret(gdi::TPoint client);
    // DragEnter's and DragOver's effect, reported to the drag.
    void ReportDropEffect(QDropEvent* event);
    bool dropAccepted_ = false;
    bool dropFromClipLibrary_ = false;
    uint8_t dropAllowed_ = 0;
    uint8_t dropEffect_ = 0;     // a TDropEffect
    TDocPosition dropCaretHome_; // the caret before a drag came over the window

    // ---- buttons, wheel, context menus, hints: private ----
    void BuildButtonParts();
    void ShowPanMark(bool shown);
    TWheelAccumulator wheelSteps_, zoomSteps_;
    TWheelPan wheelPan_;
    QTimer* wheelPanTimer_ = nullptr;
    QWidget* panMark_ = nullptr;
    std::map<std::string, QMenu*, std::less<>> ownMenus_;
    QMenu* spellingMenu_ = nullptr;
};

} // namespace vel
