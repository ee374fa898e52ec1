/*
 * Runs one document's window: it lays out the view, rulers, scroll bars and browse buttons, and
 * turns Qt events into work on the TDoc. Drawn pages are copied into image_ by Present, scrolling
 * shifts those pixels in place, and PaintViewArea puts the image on screen with the caret inverted
 * over it. fresh_ and stale_ keep track of the pixels that are up to date and those still waiting.
 * ArrangeControls must come before SetViewRect, which reads shown_, and the document's zoom and
 * page arrangement follow with the resulting size. Entry points ask IsViewReady first where events
 * may come too early or too late.
 */
#include "docwindow/gui/DocForm.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "docwindow/CharByCode.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/PageTip.h"
#include "docwindow/gui/ClipNamePopup.h"
#include "docwindow/gui/RulerControl.h"
#include "docwindow/gui/VozezAdidPopup.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "engine/ops/Operation.h"
#include "platform/gdi/Canvas.h"
#include "ui/MessageBox.h"
#include "ui/gui/QtGeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace vel {

namespace {

// Taken from the clock's own tick, so that the Qt timer and the clock that counts the due steps
// agree.
constexpr int32_t kAutoScrollTimerMs = static_cast<int32_t>(TAutoScrollClock::kAutoScrollTickMs);

// The parts' client area: the window lays them out itself, as the layout rules say.
class TDocClient : public QWidget {
public:
    TDocClient(TDocForm& form, QWidget* parent) : QWidget(parent), form_(form) {}

protected:
    // Layout hangs on the client area's resize, so it runs once the central widget has its new
    // size. A resize that comes before the constructor has set doc.Window is dropped by
    // UpdateLayout's readiness test.
    void resizeEvent(QResizeEvent*) override { form_.UpdateLayout(); }

private:
    TDocForm& form_;
};

// The browse buttons' glyphs: two triangles up or down, or a circle.
QIcon BrowseGlyph(int32_t command, int32_t side) {
    side = std::max(6, side);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = QApplication::palette().color(QPalette::ButtonText);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (command == BrowseObjectCommand) {
        // A side of 18 gives an inset of 4 and a circle 10 pixels across.
        const int32_t inset = std::max(2, side / 4);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QApplication::palette().color(QPalette::WindowText));
        p.drawEllipse(QRect(inset, inset, side - 2 * inset, side - 2 * inset));
        return QIcon(pixmap);
    }
    // A side of 18 gives triangles 6 rows high and a top of 3: they cover rows 3 to 8 and 9 to 14,
    // with the tip at x 9 and the corners 5 pixels to either side.
    const int32_t rows = std::max(4, side / 3);
    const bool up = command == BrowsePreviousCommand;
    const int32_t top = (side - 2 * rows) / 2;
    for (int32_t t = 0; t < 2; ++t) {
        const int32_t y0 = top + t * rows;
        QPolygon triangle;
        const int32_t cx = side / 2;
        if (up)
            triangle << QPoint(cx, y0) << QPoint(cx - rows + 1, y0 + rows - 1)
                     << QPoint(cx + rows - 1, y0 + rows - 1);
        else
            triangle << QPoint(cx - rows + 1, y0) << QPoint(cx + rows - 1, y0)
                     << QPoint(cx, y0 + rows - 1);
        p.drawPolygon(triangle);
    }
    return QIcon(pixmap);
}

// True when the undo list holds a single step and that step's name in UndoNames is "Header and
// Footer". A second step makes it false, and FormCloseQuery then asks as usual.
bool IsHeaderFooterEntry(const TDoc& doc) {
    // Entering header and footer editing alone does not make the document worth saving.
    if (doc.UndoList.size() != 1 || !doc.UndoList.front()) return false;
    const uint8_t code = doc.UndoList.front()->NameCode;
    // The code is checked against the table's size before it is used as an index.
    return code < std::size(UndoNames) && std::strcmp(UndoNames[code], "Header and Footer") == 0;
}

// True when exactly one step lies between the saved position and the current one, and it is the
// lock step. With SavedIndex 4, UndoIndex must be 5 and UndoList[5] must carry that name; two lock
// steps in a row give 6 and do not qualify.
bool OnlyLockedSinceSave(const TDoc& doc) {
    if (doc.UndoIndex != doc.SavedIndex + 1 || doc.UndoIndex < 0 ||
        doc.UndoIndex >= static_cast<int32_t>(doc.UndoList.size()))
        return false;
    const TOperation* op = doc.UndoList[static_cast<size_t>(doc.UndoIndex)].get();
    return op && op->NameCode < std::size(UndoNames) &&
           std::strcmp(UndoNames[op->NameCode], "lock/unlock selection") == 0;
}

} // namespace

// FormCloseQuery replaces the %s itself, without a printf call, so a percent sign in a file name
// stays plain text.
const char* const SaveChangesQuestion = "Document \"%s\" has been modified. Save changes?";

// ---------------------------------------------------------------------------------------
// The view area

TDocViewArea::TDocViewArea(TDocForm& form) : QWidget(nullptr), form_(form) {
    setObjectName("View");
    // Qt does not erase the background of such a widget, so PaintViewArea has to cover the exposed
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive with no button held too, not just during a drag.
    setMouseTracking(true);
    setAcceptDrops(true);
}

// The handlers below pass their events straight to the form, which holds the state of the
// gestures, the caret and the image.
void TDocViewArea::paintEvent(QPaintEvent* event) {
    form_.PaintViewArea(event);
}
void TDocViewArea::mousePressEvent(QMouseEvent* e) {
    form_.ViewMousePress(e);
}
void TDocViewArea::mouseMoveEvent(QMouseEvent* e) {
    form_.ViewMouseMove(e);
}
void TDocViewArea::mouseReleaseEvent(QMouseEvent* e) {
    form_.ViewMouseRelease(e);
}
void TDocViewArea::mouseDoubleClickEvent(QMouseEvent* e) {
    form_.ViewMouseDoubleClick(e);
}
void TDocViewArea::wheelEvent(QWheelEvent* e) {
    form_.ViewWheel(e);
}
void TDocViewArea::keyPressEvent(QKeyEvent* e) {
    form_.ViewKeyPress(e);
}
void TDocViewArea::keyReleaseEvent(QKeyEvent* e) {
    form_.ViewKeyRelease(e);
}
void TDocViewArea::inputMethodEvent(QInputMethodEvent* e) {
    form_.ViewInputMethod(e);
}
void TDocViewArea::contextMenuEvent(QContextMenuEvent* e) {
    form_.ViewContextMenu(e);
}
void TDocViewArea::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (!detached_) form_.ViewFocusIn();
}
void TDocViewArea::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // The form's destructor calls Detach, and the focus change Qt sends while hiding the view must
    // not reach the form after that.
    if (!detached_) form_.ViewFocusOut();
}

// ---------------------------------------------------------------------------------------
// Construction

TDocForm::TDocForm(TDoc& doc, QWidget* parent) : TCommandForm(parent), FDoc(&doc) {
    setObjectName("DocForm");
    // closeEvent hands the document to the dispatcher, which frees the window; a delete by Qt as
    // well would free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildParts();
    BuildButtonParts();
    // IsViewReady compares doc.Window with this form, so from here on the entry points that ask it
    // start to work.
    doc.Window = this;
    doc.View = this;
    // The document leaves its hidden state: it records undo steps and follows the window.
    doc.SetFlag(flHidden, false);
    doc.SetFlag(flNoWindowYet, false);
    // Just the parts are placed here, in the order SetViewRect needs; zoom, wrapping and page
    // arrangement belong to UpdateLayout.
    ArrangeControls(ClientRect());
    SetViewRect(ClientRect());
    // A flash time of zero or less is the desktop's wish for a caret that does not blink.
    if (const int flash = QApplication::cursorFlashTime(); flash > 0)
        blink_.start(std::max(100, flash / 2), this);
}

TDocForm::~TDocForm() {
    // From here on IsViewReady answers false, so events that still arrive turn back at the methods
    // that ask it.
    destroying_ = true;
    // Qt hides the window after this body, moving the focus out of the view: by then the
    // window's own handlers are gone.
    if (view_) view_->Detach();
    HidePageTip();
    EndFeedback();
    autoScroll_.stop();
    blink_.stop();
    // The document's pointers are cleared only while they still name this form, so a view that has
    // taken over keeps its place. FDoc must be null or still alive here.
    if (FDoc && FDoc->View == this) {
        FDoc->View = nullptr;
        FDoc->Window = nullptr;
    }
}

// Makes the parts with Qt parents as owners: view, rulers, bars and panel belong to client_, and
// client_ to the window. Rulers, bars and the panel start hidden until ArrangeControls decides
// which of them show.
void TDocForm::BuildParts() {
    client_ = new TDocClient(*this, this);
    setCentralWidget(client_);
    view_ = new TDocViewArea(*this);
    view_->setParent(client_);
    Ruler = new TRulerControl(*this, false, client_);
    VerRuler = new TRulerControl(*this, true, client_);
    for (QWidget* ruler : {static_cast<QWidget*>(Ruler), static_cast<QWidget*>(VerRuler)})
        ruler->hide();
    HorScrlBar95 = new QScrollBar(Qt::Horizontal, client_);
    HorScrlBar95->setObjectName("HorScrlBar95");
    VerScrlBar95 = new QScrollBar(Qt::Vertical, client_);
    VerScrlBar95->setObjectName("VerScrlBar95");
    for (QScrollBar* bar : {HorScrlBar95, VerScrlBar95}) {
        bar->setSingleStep(kSmallChange);
        // The keyboard stays with the view: a click on a bar never keeps the focus.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        // Qt emits this signal after moving the slider position but before the value follows, so a
        // position set here replaces Qt's own. With value 100, page step 600 and large change 500,
        // a click beyond the thumb leads to 600 instead of 700.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
            // A click beside the thumb moves by the large change, not by the page size that
            // sizes the thumb.
            const int32_t large = largeChange_[bar == VerScrlBar95 ? 1 : 0];
            // Without a positive large change Qt's own page step stands.
            if (large <= 0) return;
            if (action == QAbstractSlider::SliderPageStepAdd)
                bar->setSliderPosition(std::min(bar->maximum(), bar->value() + large));
            else if (action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(std::max(bar->minimum(), bar->value() - large));
        });
    }
    // The thumb moves the view when it is released; meanwhile the tip tells where to.
    HorScrlBar95->setTracking(false);
    VerScrlBar95->setTracking(false);
    connect(VerScrlBar95, &QScrollBar::sliderMoved, this,
            [this](int position) { ShowPageTip(position); });
    connect(VerScrlBar95, &QScrollBar::sliderReleased, this, [this] { HidePageTip(); });
    // valueChanged also comes when the program moves a bar; the handlers tell that case by
    // dfSettingScrollBars and ignore it.
    connect(HorScrlBar95, &QScrollBar::valueChanged, this,
            [this](int value) { HorScrlBar95Change(value); });
    connect(VerScrlBar95, &QScrollBar::valueChanged, this,
            [this](int value) { VerScrlBar95Change(value); });
    NavPanel = new QWidget(client_);
    NavPanel->setObjectName("NavPanel");
    NavPanel->hide();
    NavPrevBtn = new QToolButton(NavPanel);
    NavObjBtn = new QToolButton(NavPanel);
    NavNextBtn = new QToolButton(NavPanel);
    SetupNavButton(NavPrevBtn, BrowsePreviousCommand);
    SetupNavButton(NavObjBtn, BrowseObjectCommand);
    SetupNavButton(NavNextBtn, BrowseNextCommand);
}

void TDocForm::SetupNavButton(QToolButton* button, int32_t command) {
    // The command is kept on the button so that UpdateNavButtonHints can look up its hint again
    // later.
    button->setProperty("command", command);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    // The glyph is 6 pixels smaller than the button: a scroll bar 16 wide gives a glyph of 10.
    const int32_t side = Metrics().ScrollBarWidth - 6;
    button->setIcon(BrowseGlyph(command, side));
    button->setIconSize(QSize(side, side));
    button->setToolTip(QString::fromStdString(DocFormServices().CommandHint(command)));
    connect(button, &QToolButton::clicked, this,
            [command] { DocFormServices().ExecuteCommand(command); });
}

// Fetches the hints of the previous and next buttons again, from the command stored on each. The
// middle button keeps the hint it got in SetupNavButton.
void TDocForm::UpdateNavButtonHints() {
    for (QToolButton* button : {NavPrevBtn, NavNextBtn})
        button->setToolTip(QString::fromStdString(
            DocFormServices().CommandHint(button->property("command").toInt())));
}

// Holds from the moment the constructor sets doc.Window until the destructor starts or the program
// terminates. It also fails for a form whose document has meanwhile been given to another window.
bool TDocForm::IsViewReady() const {
    return !destroying_ && FDoc && FDoc->Window == this && !DocFormServices().Terminating();
}

int32_t TDocForm::ScalePixels(int32_t pixels96) const {
    // The view's pixels are device-independent: the layout's 96-dpi pixels already.
    return pixels96;
}

// ---------------------------------------------------------------------------------------
// Layout

TDocFormMetrics TDocForm::Metrics() const {
    TDocFormMetrics m;
    // A style may report a very thin scroll bar. At 12 the browse glyph is still 12 - 6 = 6
    // pixels, the smallest side BrowseGlyph draws.
    const int32_t extent = std::max(12, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m.ScrollBarWidth = m.ScrollBarHeight = extent;
    m.ButtonHeight = extent;
    m.RulerHeight = m.VerRulerWidth = ScalePixels(24);
    return m;
}

int32_t TDocForm::ContentWidth() const {
    TDoc& doc = *FDoc;
    if (doc.ViewMode == 0) {
        TLargestPage largest;
        doc.GetMaxPageSize(largest);
        // The zoomed page gets 20 pixels more, so a page 800 wide counts as 820.
        return largest.ZoomedWidth + 20;
    }
    int32_t margin = 0, width = 0;
    doc.GetDraftTextWidth(margin, width);
    // The margin counts 1.8 times: 1440 twips of margin and 9000 of text make 2592 + 9000 = 11592.
    // Multiplying before dividing matters in whole numbers, as 18 / 10 alone would be 1.
    return doc.TwipsToPixelsX(margin * 18 / 10 + width);
}

gdi::TRect TDocForm::ClientRect() const {
    // Before BuildParts has made client_ the rectangle is empty.
    const QSize size = client_ ? client_->size() : QSize();
    return {0, 0, size.width(), size.height()};
}

// Gathers the options, the full screen state and the document's modes into a plain input, lets
// ArrangeDocForm decide the places and applies them. The needed parts must exist already.
void TDocForm::ArrangeControls(const gdi::TRect& client) {
    if (!FDoc) return;
    const TViewRecord& options = Options().NormalView;
    TDocFormLayoutInput input;
    TDocFormServices& services = DocFormServices();
    input.RulerOption = options.Ruler;
    input.VerRulerOption = options.VerRuler;
    input.ScrollBars = options.ScrollBars;
    input.ViewMode = FDoc->ViewMode;
    input.ZoomMode = FDoc->ZoomMode;
    input.FullScreen = services.FullScreen();
    input.RulersInFullScreen = services.RulersInFullScreen();
    input.ScrollBarsInFullScreen = services.ScrollBarsInFullScreen();
    input.Customizing = services.Customizing();
    input.Detached = (FState & dfDetached) != 0;
    input.ContentWidth = ContentWidth();
    const TDocFormMetrics metrics = Metrics();
    const TDocFormBounds b = ArrangeDocForm(client, input, metrics);
    // ComputeViewRect and RulersShown read this later, so it has to match the parts as they are
    // placed below.
    shown_ = b.Shown;
    // The geometry is set before the part is shown, so it does not appear at its old place first.
    // A hidden part keeps its last geometry.
    auto place = [](QWidget* w, bool shown, const gdi::TRect& r) {
        if (shown) w->setGeometry(ToQRect(r));
        w->setVisible(shown);
    };
    place(Ruler, b.Shown.Ruler, b.Ruler);
    place(VerRuler, b.Shown.VerRuler, b.VerRuler);
    place(HorScrlBar95, b.Shown.HorBar, b.HorBar);
    place(VerScrlBar95, b.Shown.VerBar, b.VerBar);
    place(NavPanel, b.Shown.NavPanel, b.NavPanel);
    const int32_t h = metrics.ButtonHeight;
    // The three buttons stack downwards in the panel: with a height of 16 they stand at y 0, 16
    // and 32.
    for (int32_t i = 0; QToolButton * button : {NavPrevBtn, NavObjBtn, NavNextBtn})
        button->setGeometry(0, h * i++, metrics.ScrollBarWidth, h);
    view_->setGeometry(ToQRect(b.View));
    UpdateScrollPageSizes();
}

gdi::TRect TDocForm::ComputeViewRect(const gdi::TRect& client) const {
    return vel::ComputeViewRect(client, shown_, Metrics(), (FState & dfDetached) != 0);
}

// Works out what the shown parts leave for the pages, from shown_ as the last ArrangeControls set
// it. The size kept here is also the size Present gives to image_.
void TDocForm::SetViewRect(const gdi::TRect& client) {
    FViewRect = ComputeViewRect(client);
    FViewWidth = FViewRect.Width();
    FViewHeight = FViewRect.Height();
    view_->setGeometry(ToQRect(FViewRect));
}

void TDocForm::UpdateScrollPageSizes() {
    // A view with no size yet still gets a page step of 1.
    HorScrlBar95->setPageStep(std::max(1, FViewWidth));
    VerScrlBar95->setPageStep(std::max(1, FViewHeight));
}

void TDocForm::UpdateLayout() {
    if (!IsViewReady()) return;
    const gdi::TRect client = ClientRect();
    ArrangeControls(client);
    SetViewRect(client);
    TDoc& doc = *FDoc;
    // The new size is stored before the zoom, the wrapping and the page arrangement below, which
    // are all done for it.
    doc.ClientSize[0] = FViewWidth;
    doc.ClientSize[1] = FViewHeight;
    // The flag is off just around SetZoom. The rulers are brought up to date once, at the end,
    // when the pages have their final places.
    doc.PushFlagOff(flRulersFollow);
    doc.SetZoom(doc.Zoom); // zooms that follow the window size are computed again
    doc.PopFlag();
    // Wrapping follows the zoom and precedes the arrangement: the lines break at the new width
    // first, and the pages are then placed as the new layout leaves them.
    RewrapToWindow();
    doc.ArrangePages();
    UpdateCaret();
    // The zoom and the pages' places may have changed: no pixel painted before stays.
    Invalidate(nullptr);
    // The pages moved with the window's new size: every window's rulers follow them, not
    // only the active one's, which the interface update refreshes.
    if (RulersShown()) UpdateRulers(false);
}

// Draft (Wrap to Window) breaks the lines at the view's width: another width lays the text out
// again. The width the document had before (none at all while the window was being made)
// would leave the lines as wide as they were, or cut each one to a strip of the margin.
void TDocForm::RewrapToWindow() {
    TDoc& doc = *FDoc;
    if (doc.ViewMode != 2) {
        // No real width equals -1, so a return to this view mode lays the text out again even if
        // the window kept its size.
        wrappedWidth_ = -1;
        return;
    }
    if (FViewWidth == wrappedWidth_) return;
    // Noted before the work starts, so a nested call at the same width returns at the test above.
    wrappedWidth_ = FViewWidth;
    doc.ResetPageLayout(); // the draft text width is taken from the window again
    // While the flag is on, PaintViewArea puts off drawing the document and UpdateCaret returns,
    // so neither reads a half-made layout. The pop must match this push.
    doc.PushFlagOn(flNoRepaint);
    doc.RelayoutAll();
    doc.PopFlag();
}

// Returns the current view size even when the document's flag, or the lack of a document, keeps
// the parts from being placed again.
gdi::TPoint TDocForm::ArrangeControls() {
    if (FDoc && !FDoc->Flag(flNoArrangeControls)) {
        ArrangeControls(ClientRect());
        SetViewRect(ClientRect());
    }
    return {FViewWidth, FViewHeight};
}

// ---------------------------------------------------------------------------------------
// Coordinates

gdi::TPoint TDocForm::ClientToDoc(gdi::TPoint p) const {
    // With the view's left edge at 24 and a scroll of 300, client x 100 is document x 100 - 24 +
    // 300 = 376.
    return {p.X - FViewRect.Left + FDoc->ScrollPos[0], p.Y - FViewRect.Top + FDoc->ScrollPos[1]};
}

// The exact inverse of ClientToDoc for the same scroll position: 376 + 24 - 300 gives 100 again.
// Both need a document.
gdi::TPoint TDocForm::DocToClient(gdi::TPoint p) const {
    return {p.X + FViewRect.Left - FDoc->ScrollPos[0], p.Y + FViewRect.Top - FDoc->ScrollPos[1]};
}

// ---------------------------------------------------------------------------------------
// Painting

void TDocForm::Invalidate(const gdi::TRect* rect) {
    // A null rectangle stands for the whole view. The update below merely queues a paint; the
    // drawing waits for PaintViewArea.
    const QRect r = rect ? ToQRect(*rect) : view_->rect();
    stale_ += r;
    fresh_ -= r; // a scroll since the last paint may have called it fresh
    view_->update(r);
}

// Shifts the image by dx and dy, positive values moving the pages right and down.
void TDocForm::ScrollContents(int32_t dx, int32_t dy) {
    if (dx != 0 || dy != 0) HideVozezAdidPopup(); // completion belongs where the caret was
    // What stays in view moves with the pages, and what was waiting to be painted moves with
    // it; only the strip the move uncovers is painted anew.
    const QRect all(0, 0, image_.width(), image_.height());
    // A move as long as the image is wide or high leaves no pixel to reuse, so the whole view goes
    // stale.
    if (image_.isNull() || (dx == 0 && dy == 0) || std::abs(dx) >= all.width() ||
        std::abs(dy) >= all.height()) {
        fresh_ = QRegion();
        stale_ = view_->rect();
        view_->update();
        return;
    }
    // The target area of the copy. In an image of 600 rows, dy -50 keeps rows 0 to 549, row 0
    // being read from row 50, and uncovers rows 550 to 599.
    const QRect kept = all.intersected(all.translated(dx, dy));
    const int32_t bytesPerLine = static_cast<int32_t>(image_.bytesPerLine());
    // Format_RGB32 takes four bytes for a pixel.
    const int32_t rowBytes = kept.width() * 4;
    uchar* bits = image_.bits();
    const auto row = [&](int32_t y) { return bits + static_cast<ptrdiff_t>(y) * bytesPerLine; };
    // Rows are copied in the order that never overwrites a row still to be read.
    for (int32_t i = 0; i < kept.height(); ++i) {
        const int32_t y = dy > 0 ? kept.bottom() - i : kept.top() + i;
        // With dy 0 source and target lie in the same row and overlap, which memmove allows and
        // memcpy does not.
        std::memmove(row(y) + kept.left() * 4, row(y - dy) + (kept.left() - dx) * 4,
                     static_cast<size_t>(rowBytes));
    }
    // Old stale places travel with the pixels and are cut to the kept area; the uncovered strip
    // joins them.
    stale_ = stale_.translated(dx, dy).intersected(kept) + (QRegion(all) - kept);
    // The rest of the image already holds the right pixels. The full update below then copies them
    // to the screen without asking the document to draw them again.
    fresh_ = QRegion(all) - stale_;
    view_->update();
}

// Shifts one horizontal band of the view by dy rows and leaves the rest alone, where
// ScrollContents moves the whole image.
void TDocForm::MoveBand(const gdi::TRect& band, int32_t dy) {
    const QRect all(0, 0, image_.width(), image_.height());
    const QRect area = ToQRect(band).intersected(all);
    if (area.isEmpty()) return;
    // What the window draws over the pages by inverting them would move with them.
    const bool overlays = FRulerGuides.Shown || FBorderDrag.FeedbackShown || FResize.OutlineShown ||
                          (FState & dfDropCaret);
    // During a paint the image is still being filled, so the band is queued for drawing instead.
    // The same goes for a move that leaves no row of the band to reuse.
    if (painting_ || overlays || std::abs(dy) >= area.height()) {
        Invalidate(&band);
        return;
    }
    // For a band of rows 100 to 299 and dy 30, rows 130 to 299 are kept. The copy starts at row
    // 299, read from 269, and rows 100 to 129 are left to be drawn.
    const QRect kept = area.intersected(area.translated(0, dy));
    const int32_t bytesPerLine = static_cast<int32_t>(image_.bytesPerLine());
    uchar* bits = image_.bits();
    const auto row = [&](int32_t y) {
        return bits + static_cast<ptrdiff_t>(y) * bytesPerLine + kept.left() * 4;
    };
    for (int32_t i = 0; i < kept.height(); ++i) {
        const int32_t y = dy > 0 ? kept.bottom() - i : kept.top() + i;
        std::memmove(row(y), row(y - dy), static_cast<size_t>(kept.width()) * 4);
    }
    // What waited to be painted moves with the pixels, and the rows uncovered wait too.
    const auto moved = [&](const QRegion& r) {
        // Outside the band the region stays as it is; inside, it shifts by dy and is cut to the
        // kept rows.
        return (r - area) + r.intersected(area).translated(0, dy).intersected(kept);
    };
    stale_ = moved(stale_) + (QRegion(area) - kept);
    // Must follow the line above, since it takes away the stale region already moved, keeping the
    // two regions apart.
    fresh_ = moved(fresh_) - stale_;
    // The window's own pixels move alike, so that only the uncovered rows are painted; the
    // caret drawn over them must not travel along.
    view_->scroll(0, dy, area);
    // Both the caret's old place and the place its pixels were carried to are painted: a caret at
    // row 150 moved by 30 marks row 180 as well.
    if (caretDrawn_.intersects(area))
        view_->update(QRegion(caretDrawn_) + caretDrawn_.translated(0, dy).intersected(area));
}

// Paints at once instead of queueing. Within a paint this would re-enter the painting, so it does
// nothing then.
void TDocForm::Update() {
    if (!painting_ && view_->isVisible()) view_->repaint();
}

// Copies a drawn rectangle from the canvas into image_, first fitting the image to the view.
// Canvas, image and view share the same origin.
void TDocForm::Present(gdi::TCanvas& source, const gdi::TRect& rect) {
    const QSize size(std::max(1, FViewWidth), std::max(1, FViewHeight));
    if (image_.size() != size) {
        // The old pixels stay at the top left, and any added area is white until it is painted.
        QImage resized(size, QImage::Format_RGB32);
        resized.fill(Qt::white);
        if (!image_.isNull()) {
            QPainter p(&resized);
            p.drawImage(0, 0, image_);
        }
        image_ = std::move(resized);
    }
    // A canvas without pixels of its own has done its part once the image has the right size.
    if (!source.IsImage()) return;
    source.BeginDirectAccess();
    const uint32_t* bits = source.Bits();
    const int32_t stride = source.StrideWords();
    // The rectangle is cut to the canvas and to the image, so neither is read or written past its
    // edge.
    const int32_t left = std::max(0, rect.Left), top = std::max(0, rect.Top);
    const int32_t right = std::min({rect.Right, source.Width(), size.width()});
    const int32_t bottom = std::min({rect.Bottom, source.Height(), size.height()});
    for (int32_t y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
        const uint32_t* from = bits + static_cast<size_t>(y) * static_cast<size_t>(stride);
        // The top byte is set to 0xFF, as Format_RGB32 expects: 0x00336699 is stored as
        // 0xFF336699.
        for (int32_t x = left; x < right; ++x)
            line[x] = 0xFF000000u | (from[x] & 0x00FFFFFFu);
    }
    source.EndDirectAccess();
    // Outside a paint the new pixels are marked fresh, and the queued paint just copies them.
    // Within one, PaintViewArea draws the image itself afterwards, and another update would start
    // a needless second paint.
    if (!painting_ && right > left && bottom > top) {
        const QRect r(left, top, right - left, bottom - top);
        fresh_ += r;
        stale_ -= r;
        view_->update(r);
    }
}

void TDocForm::PaintViewArea(QPaintEvent* event) {
    QPainter painter(view_);
    if (!IsViewReady()) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    TDoc& doc = *FDoc;
    // The document draws just what the event exposes and image_ does not already hold.
    const QRegion stale = event->region().subtracted(fresh_);
    // Freshness lasts for one paint. Later exposures are drawn by the document again unless
    // Present or a scroll marks them anew.
    fresh_ = QRegion();
    stale_ -= event->region();
    // Measured before the document paints, because that may move, show or hide the caret.
    const QRect caretBefore = LitCaretRect();
    if (!stale.isEmpty() || image_.isNull()) {
        if (doc.Flag(flNoRepaint)) {
            view_->update(); // painting is suspended: it comes again when it resumes
        } else {
            gdi::TRegion region;
            // A QRect's right and bottom lie inside it, while TRect ends one past: ten columns
            // from 0 have right() 9 and become 0 to 10.
            for (const QRect& r : stale)
                region.AddRect({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
            if (image_.isNull()) region.AddRect({0, 0, FViewWidth, FViewHeight});
            doc.Paint.PaintRegion = region;
            // Present, Update, MoveBand and RepaintCaretArea all check this, so that drawing does
            // not ask for more drawing.
            painting_ = true;
            try {
                doc.PaintView(nullptr, nullptr);
            } catch (...) {
                // Left set after an exception, the flag would keep Update and the caret's repaints
                // switched off from then on.
                painting_ = false;
                doc.Paint.PaintRegion.reset();
                throw;
            }
            painting_ = false;
            doc.Paint.PaintRegion.reset();
        }
    }
    painter.drawImage(event->rect(), image_, event->rect());
    // The drop caret of a text drag stands at the caret's place while the selection shows.
    const QRect caret = LitCaretRect();
    // MoveBand needs to know where the caret's pixels really are on the screen.
    caretDrawn_ = caret;
    if (!caret.isNull()) {
        // Exclusive or with white inverts a pixel: 0x336699 becomes 0xCC9966. The caret goes onto
        // the view and not into image_, so the image stays free of it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // A slanted caret inverts only its white steps; black leaves the pixels as they are.
        if (caretShape_.isNull())
            painter.fillRect(caret, Qt::white);
        else
            painter.drawImage(caret.topLeft(), caretShape_);
        // The feedback and guides below use the same painter and expect normal drawing.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The paint moved, lit or put out the caret: its pixels outside this paint follow.
    if (caret != caretBefore) {
        const QRegion missed = (QRegion(caret) + caretBefore).subtracted(event->region());
        if (!missed.isEmpty()) view_->update(missed);
    }
    PaintDragFeedback(painter);
    PaintRulerGuides(painter);
}

// ---------------------------------------------------------------------------------------
// Scroll bars and scrolling

void TDocForm::SetScrollBars(const TScrollBarSetting& horizontal,
                             const TScrollBarSetting& vertical) {
    // Setting range and value makes the bars emit valueChanged; with this bit on the handlers do
    // not scroll the view in answer.
    FState |= dfSettingScrollBars;
    const TScrollBarSetting* settings[2] = {&horizontal, &vertical};
    QScrollBar* bars[2] = {HorScrlBar95, VerScrlBar95};
    for (int i = 0; i < 2; ++i) {
        const TScrollBarSetting& s = *settings[i];
        QScrollBar* bar = bars[i];
        // Qt's maximum is the last position of the thumb, not the end of the content: a Maximum of
        // 3000 with a page of 600 gives 0 to 2400. The range precedes setValue, which cuts the
        // value to it.
        bar->setRange(0, std::max(0, s.Maximum - s.PageSize));
        bar->setPageStep(std::max(1, s.PageSize));
        bar->setSingleStep(kSmallChange);
        largeChange_[i] = s.LargeChange;
        bar->setValue(s.Position);
    }
    FState &= ~dfSettingScrollBars;
}

// Moves just the thumbs. The document's own scroll position is left as it is.
void TDocForm::SetScrollPosition(int32_t x, int32_t y) {
    FState |= dfSettingScrollBars;
    HorScrlBar95->setValue(x);
    VerScrlBar95->setValue(y);
    FState &= ~dfSettingScrollBars;
}

// The common way to scroll: it cuts the wish to the allowed range, moves the document, then brings
// bars and caret into line.
void TDocForm::ScrollView(int32_t x, int32_t y) {
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    doc.ClampScrollPosition(x, y);
    if (x != doc.ScrollPos[0]) doc.ScrollHorzTo(x);
    if (y != doc.ScrollPos[1]) doc.ScrollVertTo(y);
    FState |= dfSettingScrollBars;
    // The bars take the position the document really reached, which may differ from the one asked
    // for.
    HorScrlBar95->setValue(doc.ScrollPos[0]);
    VerScrlBar95->setValue(doc.ScrollPos[1]);
    FState &= ~dfSettingScrollBars;
    doc.UpdateCaretCoordinates();
    // Another window may own the caret, so it is placed only when this view has the focus.
    if (HasFocus()) doc.PlaceSystemCaret();
}

void TDocForm::ScrollToCaretWhenShown() {
    // Set before the test, so that a window still hidden keeps the request and event() repeats it
    // on Show.
    caretScrollPending_ = true;
    if (!isVisible() || !IsViewReady()) return;
    caretScrollPending_ = false;
    TDoc& doc = *FDoc;
    const int32_t x = doc.ScrollPos[0], y = doc.ScrollPos[1];
    doc.UpdateCaretCoordinates(); // the layout may have changed since the caret was placed
    doc.PushFlagOn(flStoreScrollOnly);
    doc.ScrollToCaret(0); // only stores the position the caret needs
    doc.PopFlag();
    if (doc.ScrollPos[0] == x && doc.ScrollPos[1] == y) return;
    const int32_t toX = doc.ScrollPos[0], toY = doc.ScrollPos[1];
    // The old position is put back so that ScrollView sees a difference and really moves the
    // pages. If the caret needs y 900 and the view stands at 0, the stored 900 would otherwise
    // look already reached.
    doc.ScrollPos[0] = x;
    doc.ScrollPos[1] = y;
    ScrollView(toX, toY);
}

void TDocForm::HorScrlBar95Change(int value) {
    if ((FState & dfSettingScrollBars) || !IsViewReady()) return;
    // The user has chosen a place, so a caret scroll still waiting must not pull the view away
    // again.
    caretScrollPending_ = false;
    ScrollView(value, FDoc->ScrollPos[1]);
    DocFormServices().NoteUserActivity();
}

void TDocForm::VerScrlBar95Change(int value) {
    if ((FState & dfSettingScrollBars) || !IsViewReady()) return;
    caretScrollPending_ = false;
    TDoc& doc = *FDoc;
    const int32_t pages = static_cast<int32_t>(doc.Pages.size());
    // Undoes the subtraction made in SetScrollBars: 2400 + 600 gives the full 3000.
    const int32_t maximum = VerScrlBar95->maximum() + VerScrlBar95->pageStep();
    // The thumb may point past the pages laid out so far. A target other than zero is paginated
    // and arranged first, so that the scroll below finds those pages in place.
    if (const int32_t target =
            PaginationTargetForScroll(value, maximum, pages, doc.Pagination.Complete)) {
        doc.Paginate(pages, target);
        doc.ArrangePages();
    }
    ScrollView(doc.ScrollPos[0], value);
    DocFormServices().NoteUserActivity();
}

// ---------------------------------------------------------------------------------------
// The page tip

void TDocForm::ShowPageTip(int trackPosition) {
    // A document of one page has no place to tell.
    if (!IsViewReady() || FDoc->Pages.size() <= 1) return;
    const TPageTip tip = BuildPageTip(*FDoc, trackPosition, FViewHeight);
    // The slider reports many positions on one page; the same text leaves the tip alone.
    if (tip.Text == pageTipText_ && pageTip_) return;
    pageTipText_ = tip.Text;
    if (tip.Text.empty()) {
        if (pageTip_) pageTip_->hide();
        return;
    }
    if (!pageTip_) {
        pageTip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        pageTip_->setObjectName("PageTip");
        pageTip_->setForegroundRole(QPalette::ToolTipText);
        pageTip_->setBackgroundRole(QPalette::ToolTipBase);
        pageTip_->setAutoFillBackground(true);
        pageTip_->setFrameStyle(QFrame::Box | QFrame::Plain);
        pageTip_->setMargin(2);
        QFont bold = pageTip_->font();
        bold.setBold(true);
        pageTip_->setFont(bold);
        pageTip_->setTextFormat(Qt::PlainText);
        FState |= dfPageTip;
    }
    // Each line fits in two fifths of the screen, cut with "…" where it does not.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without a known screen a size of 1920 by 1080 is assumed.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QFontMetrics metrics(pageTip_->font());
    QStringList lines = QString::fromStdU16String(tip.Text).split(u'\r');
    // On a screen 1920 wide a line may take 1920 * 2 / 5 - 6 = 762 pixels.
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, screenRect.width() * 2 / 5 - 6);
    pageTip_->setText(lines.join(u'\n'));
    pageTip_->adjustSize();
    // During one drag the tip grows but does not shrink, so it keeps still while the text changes.
    // HidePageTip sets the width back to 0.
    pageTipWidth_ = std::max(pageTipWidth_, pageTip_->width());
    pageTip_->resize(pageTipWidth_, pageTip_->height());
    // The tip's right edge meets the view's: a view 800 wide and a tip of 150 put it at x 650.
    QPoint at = view_->mapToGlobal(QPoint(view_->width() - pageTipWidth_, 0));
    at.setX(std::max(at.x(), screenRect.left()));
    pageTip_->move(at);
    pageTip_->show();
}

void TDocForm::HidePageTip() {
    if (pageTip_) {
        delete pageTip_;
        pageTip_ = nullptr;
    }
    FState &= ~dfPageTip;
    pageTipWidth_ = 0;
    pageTipText_.clear();
}

// ---------------------------------------------------------------------------------------
// Auto-scrolling, panning, the magnifier

void TDocForm::CheckAutoScroll(gdi::TPoint client, Qt::KeyboardModifiers keys) {
    // The timer is stopped on entry, so a pointer back inside the inner area ends the scrolling,
    // and one still in the edge band starts the clock afresh.
    if (FState & dfAutoScrollTimer) {
        autoScroll_.stop();
        FState &= ~dfAutoScrollTimer;
    }
    const int32_t band = ScalePixels(kAutoScrollBand);
    // The area without scrolling is the view less a band on each side; the band and all that lies
    // beyond it scroll.
    const gdi::TRect inner{FViewRect.Left + band, FViewRect.Top + band, FViewRect.Right - band,
                           FViewRect.Bottom - band};
    if (!inner.Contains(client.X, client.Y)) {
        autoScroll_.start(kAutoScrollTimerMs, Qt::PreciseTimer, this);
        clock_.Start();
        FState |= dfAutoScrollTimer;
    }
    FGesturePoint = client;
    FGestureKeys = keys;
    FGestureTime = clock_.Now();
}

void TDocForm::AutoScrollTick() {
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    const int32_t band = ScalePixels(kAutoScrollBand);
    // A late timer event may owe several steps, and they are run here one after another.
    for (int32_t steps = clock_.StepsDue(); steps > 0; --steps) {
        const gdi::TPoint saved = FGesturePoint;
        TAutoScrollFrame frame;
        frame.Inner = {FViewRect.Left + band, FViewRect.Top + band, FViewRect.Right - band,
                       FViewRect.Bottom - band};
        frame.Scroll = {doc.ScrollPos[0], doc.ScrollPos[1]};
        frame.ViewSize = {FViewWidth, FViewHeight};
        frame.TextDrag = (FState & dfTextDrag) != 0;
        frame.SinceLastMove = clock_.Now() - FGestureTime;
        gdi::TPoint point = FGesturePoint;
        gdi::TPoint next = StepAutoScroll(frame, point);
        // Cut before the comparison, so that a step against the document's edge counts as no
        // movement.
        doc.ClampScrollPosition(next.X, next.Y);
        if (next == frame.Scroll) {
            // Nothing moved (an edge of the document): the acceleration does not build up.
            FGesturePoint = saved;
            return;
        }
        FGesturePoint = point;
        // Inverted lines and outlines are taken off first, or they would no longer match the pages
        // after the scroll.
        EndFeedback();
        ScrollView(next.X, next.Y);
        // The gesture goes on over the text at the window's edge: the stored point runs on
        // outward to speed the scroll up, and beyond the view it would find no text. The
        // replay is not a real move.
        const int64_t time = FGestureTime;
        const gdi::TPoint stored = FGesturePoint;
        // With the view's left edge at 24 and a width of 800, a stored x of 900 is 876 in the view
        // and becomes 799. The inner max keeps the bounds valid for an empty view.
        const QPointF local(std::clamp(stored.X - FViewRect.Left, 0, std::max(0, FViewWidth - 1)),
                            std::clamp(stored.Y - FViewRect.Top, 0, std::max(0, FViewHeight - 1)));
        QMouseEvent replay(QEvent::MouseMove, local, view_->mapToGlobal(local), Qt::NoButton,
                           Qt::LeftButton, FGestureKeys);
        ViewMouseMove(&replay);
        // The replayed move can pass through CheckAutoScroll, which stores its own point and time;
        // the outward point and the time of the real move are put back.
        FGesturePoint = stored;
        FGestureTime = time;
    }
}

// Notes the scroll position and the pointer at the start. TrackPan works from these two and not
// from the last move, so small errors do not add up.
void TDocForm::BeginPan(int32_t x, int32_t y) {
    FState |= dfPanning;
    FPanScrollOrigin = {FDoc->ScrollPos[0], FDoc->ScrollPos[1]};
    FPanStartPoint = {x, y};
    view_->setCursor(Qt::ClosedHandCursor);
    // Moves outside the view keep coming until the grab is released, as WMCancelMode and
    // ViewFocusOut do.
    view_->grabMouse();
    DocFormServices().PlaySoundEvent(seEasyHandCapture);
}

void TDocForm::TrackPan(int32_t x, int32_t y) {
    if (!(FState & dfPanning) || !IsViewReady()) return;
    if (gdi::TPoint{x, y} == FPanStartPoint) return;
    // The pointer cannot be confined on every desktop: the scroll stays inside instead.
    const gdi::TPoint to =
        PanScrollPosition(FPanScrollOrigin, FPanStartPoint, {x, y}, {FViewWidth, FViewHeight},
                          {FDoc->ViewSize[0], FDoc->ViewSize[1]});
    ScrollView(to.X, to.Y);
    DocFormServices().NoteUserActivity();
}

void TDocForm::ZoomAtPoint(int32_t x, int32_t y, bool enlarge, Qt::KeyboardModifiers keys) {
    if (!IsViewReady()) return;
    // The smallest 32-bit number means that no point was given, and the view's centre is used:
    // left 24 and width 800 give x 424.
    if (x == static_cast<int32_t>(0x80000000)) {
        x = FViewRect.Left + FViewWidth / 2;
        y = FViewRect.Top + FViewHeight / 2;
    }
    TZoomStepParam param = MakeZoomStepParam(x, y, enlarge);
    // Ctrl and Shift choose the size of the step, replacing the one the parameter was made with.
    param.Step = MagnifierStep(keys & Qt::ControlModifier, keys & Qt::ShiftModifier);
    DocFormServices().ExecuteCommandWithParam(ZoomStepCommand, param);
    DocFormServices().PlaySoundEvent(enlarge ? seMagnifierEnlarge : seMagnifierShrink);
}

// Takes off whatever feedback is showing and leaves the gesture itself running; WMCancelMode is
// the one that ends it.
void TDocForm::EndFeedback() {
    if (FState & dfDropCaret) {
        FState &= ~dfDropCaret;
        view_->update();
    }
    // Inverting twice restores the pixels, so this may run only while the line shows; otherwise it
    // would draw one.
    if (FBorderDrag.FeedbackShown) InvertBorderLine();
    if (FResize.OutlineShown) {
        InvertResizeFrame();
        DocFormServices().ClearStatusMessage();
    }
    for (TRulerControl* ruler : {Ruler, VerRuler})
        if (ruler) ruler->Control().EndFeedback();
}

void TDocForm::WMCancelMode() {
    // Asked before the bits are cleared, as the caret's return at the end depends on it.
    const bool mouseOperation = (FState & kMouseOperationBits) != 0 || RulerDragging();
    HidePageTip();
    EndFeedback();
    if (FState & dfAutoScrollTimer) autoScroll_.stop();
    DocFormServices().ClearStatusMessage();
    if (FState & dfPanning) DocFormServices().PlaySoundEvent(seEasyHandRelease);
    // The anchor is settled while dfSelecting is still known; the next statement clears the
    // gesture bits.
    if ((FState & dfSelecting) && FDoc) FDoc->FixSelectionAnchor();
    FState &= ~uint32_t{0x2 | 0x4 | 0x8 | 0x10 | 0x80 | 0x200 | 0x800 | 0x1000 | 0x40000 |
                        0x100000 | 0x200000};
    if (FDoc && FDoc->SelectionBase) FDoc->SelectionBase->Clear();
    if (QWidget::mouseGrabber() == view_) view_->releaseMouse();
    view_->unsetCursor();
    for (TRulerControl* ruler : {Ruler, VerRuler})
        if (ruler) ruler->Control().CancelMode();
    // CanShowCaret refuses the caret during a mouse operation, so it is worked out again now that
    // the operation is over.
    if (mouseOperation) UpdateCaret();
}

void TDocForm::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) {
        AutoScrollTick();
        return;
    }
    if (event->timerId() == blink_.timerId()) {
        BlinkCaret();
        return;
    }
    TCommandForm::timerEvent(event);
}

// ---------------------------------------------------------------------------------------
// Hit testing

THitTestContext TDocForm::HitContext() const {
    THitTestContext c;
    c.CaretMode = (FState & dfKeyboardMenu) != 0;
    c.SelectionDrag = (FState & dfSelecting) != 0;
    c.HandleSize = ScalePixels(6);
    c.MarkerSize = ScalePixels(20);
    return c;
}

bool TDocForm::HitTest(int32_t x, int32_t y, TDocHitInfo& info, uint8_t storyMask) {
    // Cleared first, so a false answer does not leave the hit of an earlier call behind. The point
    // comes in client coordinates and is converted with the current scroll.
    info = TDocHitInfo{};
    if (!IsViewReady()) return false;
    return HitTestDocument(*FDoc, ClientToDoc({x, y}), storyMask, HitContext(), info);
}

// ---------------------------------------------------------------------------------------
// Selection gestures

void TDocForm::MoveCaretTo(const TDocPosition& position) {
    // The vel:: prefix is needed: inside the class the bare name finds this method and not the
    // free function.
    if (IsViewReady()) vel::MoveCaretTo(*FDoc, position);
}

void TDocForm::ExtendSelection(const TDocPosition& position, bool control) {
    if (IsViewReady()) vel::ExtendSelection(*FDoc, FGesture, position, control);
}

bool TDocForm::InsertCharByCode(std::string_view text) {
    return IsViewReady() && vel::InsertCharByCode(*FDoc, text);
}

// ---------------------------------------------------------------------------------------
// The caret: drawn by the window itself over the pages, blinking

gdi::TRect TDocForm::CaretRect() const {
    return {caretAt_.X, caretAt_.Y, caretAt_.X + caretWidth_, caretAt_.Y + caretHeight_};
}

QRect TDocForm::CaretViewRect() const {
    return ToQRect(CaretRect());
}

QRect TDocForm::LitCaretRect() const {
    // The print preview shows pages as printed: no caret over them.
    if (FDoc && FDoc->PrintPreview) return {};
    // The drop caret counts as lit whatever the blink says, so it stays steady during a text drag.
    const bool lit = ((FState & dfCaretShown) && caretBlinkOn_) || (FState & dfDropCaret);
    return lit && caretCreated_ ? ToQRect(CaretRect()) : QRect();
}

void TDocForm::RepaintCaretArea() {
    // A paint draws the caret as it stands once the pages are drawn, and it hides and shows
    // the caret around them: asking for a paint from there would paint again and again.
    if (!painting_) view_->update(ToQRect(CaretRect()));
}

void TDocForm::CreateCaret(int32_t width, int32_t height, const gdi::TCanvas* bitmap) {
    // The old area is queued before size and shape change; afterwards its extent would be lost.
    RepaintCaretArea();
    caretWidth_ = std::max(1, width);
    caretHeight_ = std::max(1, height);
    caretShape_ = QImage();
    if (bitmap && bitmap->IsImage() && bitmap->Width() > 0 && bitmap->Height() > 0) {
        // The layout's shape is read once here: the caret blinks without it.
        auto& source = const_cast<gdi::TCanvas&>(*bitmap);
        caretShape_ = QImage(source.Width(), source.Height(), QImage::Format_RGB32);
        source.BeginDirectAccess();
        const uint32_t* bits = source.Bits();
        const auto stride = static_cast<size_t>(source.StrideWords());
        for (int32_t y = 0; y < source.Height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(caretShape_.scanLine(y));
            for (int32_t x = 0; x < source.Width(); ++x)
                line[x] = 0xFF000000u | (bits[static_cast<size_t>(y) * stride + x] & 0xFFFFFFu);
        }
        source.EndDirectAccess();
        // A shape from the layout overrides the width and height passed in.
        caretWidth_ = source.Width();
        caretHeight_ = source.Height();
    }
    caretCreated_ = true;
}

void TDocForm::DestroyCaret() {
    // Hiding comes first, while the caret's rectangle still tells which pixels to restore.
    HideCaret();
    caretCreated_ = false;
}

// Both the old and the new place are queued, one before and one after the move.
void TDocForm::PlaceCaret(gdi::TPoint point) {
    if (point == caretAt_) return;
    RepaintCaretArea();
    caretAt_ = point;
    // A caret that moves starts lit, so it stays visible while the user types or holds an arrow
    // key.
    caretBlinkOn_ = true;
    RepaintCaretArea();
}

void TDocForm::ShowCaret() {
    if (DocFormServices().Customizing() || !FDoc) return;
    // The wish to show is met here, even if the caret is already on.
    FState &= ~dfCaretPending;
    if (FState & dfCaretShown) return;
    FState |= dfCaretShown;
    caretBlinkOn_ = true;
    RepaintCaretArea();
}

void TDocForm::HideCaret() {
    if (!(FState & dfCaretShown)) return;
    FState &= ~dfCaretShown;
    RepaintCaretArea();
}

void TDocForm::BlinkCaret() {
    if (!(FState & dfCaretShown) || (FDoc && FDoc->PrintPreview)) return;
    caretBlinkOn_ = !caretBlinkOn_;
    view_->update(ToQRect(CaretRect()));
}

bool TDocForm::CanShowCaret() const {
    return FDoc && HasFocus() && !FDoc->HasSelection() && !FDoc->PrintPreview &&
           !(FState & kMouseOperationBits) && !RulerDragging();
}

// Records in dfCaretPending whether the caret may show, without showing it; ShowCaret clears the
// bit when it acts on it.
bool TDocForm::NoteCaretVisibility() {
    const bool can = CanShowCaret();
    if (can)
        FState |= dfCaretPending;
    else
        FState &= ~dfCaretPending;
    return can;
}

void TDocForm::UpdateCaret() {
    if (!IsViewReady() || FDoc->Flag(flNoRepaint)) return;
    TDoc& doc = *FDoc;
    const bool focused = HasFocus();
    // The shape may differ at the new place, so the old caret goes first. Then the order is shape,
    // creation, coordinates, placing and showing, each using the one before. Without the focus
    // just the document's shape and coordinates are renewed.
    if (focused) DestroyCaret();
    doc.UpdateCaretShape();
    if (focused) doc.CreateSystemCaret();
    doc.UpdateCaretCoordinates();
    if (focused) {
        doc.PlaceSystemCaret();
        if (NoteCaretVisibility()) ShowCaret();
    }
}

bool TDocForm::HasFocus() const {
    return view_ && view_->hasFocus();
}

// ---------------------------------------------------------------------------------------
// The rest of the view interface

bool TDocForm::RulersShown() const {
    return shown_.Ruler || shown_.VerRuler;
}

void TDocForm::SelectionChanged() {
    // Both completion lists belong to the place the caret has just left.
    HideClipNameCompletion();
    HideVozezAdidPopup();
    EditorHost().RequestCursorRefresh();
}

void TDocForm::RequestUIUpdate() {
    // The caret or the selection moved: the rulers show the new place once the change is
    // complete (an undo asks in the middle of its work), and paint nothing when what they
    // show is the same.
    if (RulersShown() && !rulerRefreshQueued_) {
        // Several requests before the event loop runs again lead to a single ruler update.
        rulerRefreshQueued_ = true;
        // The timer is tied to this window, so nothing runs if the window is gone by then. The
        // state is tested again because it may have changed while waiting.
        QTimer::singleShot(0, this, [this] {
            rulerRefreshQueued_ = false;
            if (IsViewReady() && RulersShown()) UpdateRulers(false);
        });
    }
    DocFormServices().RequestUIUpdate();
}

int32_t TDocForm::ScreenHeight() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 1080;
}

// ---------------------------------------------------------------------------------------
// Focus, activation, closing

void TDocForm::ViewFocusIn() {
    if (!IsViewReady()) return;
    if (CanShowCaret()) UpdateCaret();
    DocFormServices().RequestUIUpdate();
}

void TDocForm::ViewFocusOut() {
    HideCaret();
    DestroyCaret();
    // Starting a drag from this view can take the focus away, and the gesture bits must outlive
    // that.
    if (!(FState & dfDragSource))
        FState &= ~uint32_t{0x4 | 0x8 | 0x10 | 0x80 | 0x800 | 0x1000 | 0x100000 | 0x200000};
    if (QWidget::mouseGrabber() == view_) view_->releaseMouse();
    EndFeedback();
}

void TDocForm::Activated(bool active) {
    // One activation can arrive both through event() and through changeEvent(), so what follows
    // must bear being run twice.
    if (!active) return;
    if (IsViewReady()) {
        DocFormServices().SetActiveDocument(FDoc);
        DocFormServices().ClearStatusMessage();
        if (!view_->hasFocus()) view_->setFocus(Qt::ActiveWindowFocusReason);
        DocFormServices().RequestUIUpdate();
    }
}

bool TDocForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Activated(true);
    const bool handled = TCommandForm::event(event);
    // The parts have their sizes by the time the window is shown.
    if (event->type() == QEvent::Show && caretScrollPending_) ScrollToCaretWhenShown();
    return handled;
}

void TDocForm::changeEvent(QEvent* event) {
    TCommandForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activated(true);
}

bool TDocForm::FormCloseQuery() {
    TDocFormServices& services = DocFormServices();
    // While the program is being customized the window refuses to close.
    if (services.Customizing()) return false;
    // With no document, or once the program is terminating, there is nothing left to ask.
    if (!FDoc || services.Terminating()) return true;
    TDoc& doc = *FDoc;
    if (!doc.Modified || doc.Settings.DavevuVode || IsHeaderFooterEntry(doc) ||
        OnlyLockedSinceSave(doc))
        return true;
    raise();
    const std::string name = doc.FileName.empty()
                                 ? std::string("Untitled")
                                 : std::filesystem::path(doc.FileName).filename().string();
    std::string question = SaveChangesQuestion;
    // The two characters of %s give way to the name, so Report.doc reads: Document "Report.doc"
    // has been modified. Save changes?
    if (const size_t at = question.find("%s"); at != std::string::npos)
        question = question.substr(0, at) + name + question.substr(at + 2);
    const uint16_t answer = ShowOptionalMessage(question, mtConfirmation, 6);
    if (answer == mrCancel) return false;
    // A save that returns false keeps the window open. Answers other than yes and cancel close it
    // without saving.
    if (answer == mrYes) return services.SaveDocument(doc);
    return true;
}

void TDocForm::closeEvent(QCloseEvent* event) {
    // The answer is the close query's (the main window asks its windows this way); the
    // dispatcher then closes the document, which frees the window.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Fetched before the document is closed: that frees the window, so no member may be used after
    // it.
    TDocFormServices& services = DocFormServices();
    if (FDoc) services.CloseDocument(*FDoc);
    services.PlaySoundEvent(seDocumentClosed);
}

} // namespace vel
