/*
 * Turns the Qt events of a ruler widget into calls on its TRuler and carries out what that object
 * asks for through the host methods. Painting runs from a view snapshot through an in-memory
 * canvas into a QImage and then to the screen. A drag past an end of the ruler starts a timer
 * whose ticks scroll the view and replay the last pointer position. Guide lines go from ShowGuides
 * to the document window, which stores them and draws them over its view. The rulers share a list
 * of themselves and one frozen image that replaces normal painting while it is set.
 */
#include "docwindow/gui/RulerControl.h"

#include "docwindow/DocFormServices.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "platform/gdi/Canvas.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace vel {

namespace {

// Every ruler widget, so that a new tab type shows on the horizontal rulers of all windows.
std::vector<TRulerControl*>& AllRulers() {
    // Constructors add to this list and destructors remove from it, so the raw pointers in it stay
    // valid.
    static std::vector<TRulerControl*> rulers;
    return rulers;
}

const QImage* frozenImage = nullptr;
QPoint frozenOrigin;

} // namespace

// Just the pointer is kept, so the caller must hold the image alive until it passes nullptr. That
// clearing call repaints the rulers, which would otherwise go on showing the copied pixels.
void SetFrozenMainWindowImage(const QImage* image, QPoint screenOrigin) {
    frozenImage = image;
    frozenOrigin = screenOrigin;
    SetMainWindowFrozen(image != nullptr);
    if (!image)
        for (TRulerControl* ruler : AllRulers())
            ruler->update();
}

TRulerControl::TRulerControl(TDocForm& form, bool vertical, QWidget* parent)
    : QWidget(parent), form_(form), ruler_(std::make_unique<TRuler>(*form.FDoc, vertical, this)) {
    setObjectName(vertical ? "VerRuler" : "Ruler");
    // Qt no longer clears the widget before a paint, so paintEvent has to supply the pixels
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a pressed button too, for the cursor shape and the hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    AllRulers().push_back(this);
}

TRulerControl::~TRulerControl() {
    auto& all = AllRulers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The window's own end of feedback has taken the guide lines away already; its view
    // may be gone by now.
    ruler_->SetHost(nullptr);
}

bool TRulerControl::Refresh() {
    if (!form_.IsViewReady() || !isVisible()) return false;
    TDoc& doc = *form_.FDoc;
    // An editing operation repaints the rulers when it ends.
    if (!doc.OpenOperations.empty()) return false;
    // False can thus mean an unchanged snapshot as well as one of the refusals above.
    return ruler_->Refresh(form_.GetViewRect());
}

// ---------------------------------------------------------------------------------------
// Painting

void TRulerControl::Repaint() {
    update();
}

void TRulerControl::RepaintHorizontalRulers() {
    for (TRulerControl* ruler : AllRulers())
        if (!ruler->Control().Vertical()) ruler->update();
}

void TRulerControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!form_.IsViewReady()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    if (frozenImage) {
        // The source rectangle is the ruler's place inside the image: a ruler at screen (110, 80)
        // with the image's origin at (100, 50) copies from (10, 30).
        painter.drawImage(QPoint(0, 0), *frozenImage,
                          QRect(mapToGlobal(QPoint(0, 0)) - frozenOrigin, size()));
        return;
    }
    // A first paint can come before any Refresh; the snapshot has to exist before Paint uses it.
    if (!ruler_->Painted) ruler_->Refresh(form_.GetViewRect());
    // The canvas and the image live as long as the ruler keeps its size: a drag paints the
    // ruler on every pointer step.
    const int32_t w = std::max(1, width()), h = std::max(1, height());
    // Canvas and image are replaced together, because the copy below assumes that both measure w
    // by h.
    if (!canvas_ || canvas_->Width() != w || canvas_->Height() != h) {
        canvas_ = gdi::TCanvas::CreateImage(w, h);
        image_ = QImage(w, h, QImage::Format_RGB32);
    }
    ruler_->Paint(*canvas_);
    ++paints_;
    canvas_->BeginDirectAccess();
    const uint32_t* bits = canvas_->Bits();
    const size_t stride = static_cast<size_t>(canvas_->StrideWords());
    // Rows are copied one at a time since the canvas stride, counted in 32-bit words, need not
    // equal the width.
    for (int32_t y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
        const uint32_t* from = bits + static_cast<size_t>(y) * stride;
        // Format_RGB32 expects 0xFF in the top byte, so 0x00C0C0C0 is stored as 0xFFC0C0C0.
        for (int32_t x = 0; x < w; ++x)
            line[x] = 0xFF000000u | from[x];
    }
    canvas_->EndDirectAccess();
    painter.drawImage(0, 0, image_);
}

void TRulerControl::resizeEvent(QResizeEvent*) {
    ruler_->ComputeGeometry(width(), height());
}

// ---------------------------------------------------------------------------------------
// The pointer

gdi::TPoint TRulerControl::Point(const QMouseEvent* event) const {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

bool TRulerControl::AltHeld(const QMouseEvent* event) {
    return (event->modifiers() & Qt::AltModifier) != 0;
}

void TRulerControl::mousePressEvent(QMouseEvent* event) {
    if (!form_.IsViewReady()) return;
    if (event->button() == Qt::RightButton) {
        form_.WMCancelMode();
        return; // the context menu follows
    }
    if (event->button() != Qt::LeftButton) return;
    QToolTip::hideText();
    form_.HideCaret();
    ruler_->LButtonDown(Point(event), AltHeld(event));
}

void TRulerControl::mouseMoveEvent(QMouseEvent* event) {
    if (!form_.IsViewReady()) return;
    const gdi::TPoint p = Point(event);
    // Outside a drag the ruler is asked for a cursor: 1 gives the arrow along the ruler's own
    // axis, 2 the vertical arrow on either ruler. During a drag the cursor stays as it was and the
    // move goes to the ruler.
    if (!ruler_->IsMouseOperationActive()) {
        const int32_t cursor = ruler_->CursorAt(p);
        if (cursor == 1)
            setCursor(ruler_->Vertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else if (cursor == 2)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        if (!(event->buttons() & Qt::LeftButton)) ruler_->Hover(p);
        return;
    }
    ruler_->MouseMove(p, AltHeld(event));
}

void TRulerControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!form_.IsViewReady() || event->button() != Qt::LeftButton) return;
    // The timer stops before the drag ends, so no further tick replays the pointer.
    autoScroll_.stop();
    ruler_->LButtonUp();
}

// ---------------------------------------------------------------------------------------
// Auto-scrolling while a drag presses against an end of the ruler

void TRulerControl::CheckAutoScroll(gdi::TPoint p, bool alt) {
    // The point and the Alt state are stored even during a replay, since the next tick starts from
    // them.
    scrollPoint_ = p;
    scrollAlt_ = alt;
    if (replaying_) return; // the tick that replays the pointer keeps its pace
    autoScroll_.stop();
    const bool vertical = ruler_->Vertical();
    const int32_t along = vertical ? p.Y : p.X;
    // On a ruler 800 pixels wide, 0 to 799 is inside; -1 or 800 starts the timer. Each real move
    // outside restarts the clock as well.
    if (along < 0 || along >= (vertical ? height() : width())) {
        clock_.Start();
        autoScroll_.start(static_cast<int>(TAutoScrollClock::kAutoScrollTickMs), Qt::PreciseTimer,
                          this);
    }
}

void TRulerControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId())
        AutoScrollTick();
    else
        QWidget::timerEvent(event);
}

void TRulerControl::AutoScrollTick() {
    // The drag may have ended by another way than a button release, so each tick checks for itself
    // and stops the timer.
    if (!form_.IsViewReady() || !ruler_->IsMouseOperationActive()) {
        autoScroll_.stop();
        return;
    }
    TDoc& doc = *form_.FDoc;
    const bool vertical = ruler_->Vertical();
    const int32_t length = vertical ? height() : width();
    // A vertical ruler scrolls only while the item it drags lies near the end pressed.
    constexpr int32_t kNearEnd = 20;
    // The clock says how many steps are due, so a late tick can make up several. The item, the
    // scroll position and the pointer are read anew each time because the step before changed
    // them.
    for (int32_t steps = clock_.StepsDue(); steps > 0; --steps) {
        const int32_t item = ruler_->Mode.GuidePosition;
        const gdi::TPoint scroll{doc.ScrollPos[0], doc.ScrollPos[1]};
        gdi::TPoint point = scrollPoint_;
        // The two flags say whether the item lies near the start or near the end. With a length of
        // 500, an item at 10 sets the first, one at 485 the second, and one at 480 neither.
        gdi::TPoint next = StepRulerAutoScroll(
            vertical, length, item<kNearEnd, item> length - kNearEnd, scroll, point);
        doc.ClampScrollPosition(next.X, next.Y);
        // Clamping left nothing to scroll, so the remaining steps are dropped. The timer runs on,
        // and a later tick tries again.
        if (next == scroll) return;
        form_.EndFeedback();
        form_.ScrollView(next.X, next.Y);
        ruler_->Refresh(form_.GetViewRect()); // the scale moves with the view
        // Without this flag, a CheckAutoScroll call during the replay would restart the timer and
        // the clock in the middle of the loop.
        replaying_ = true;
        ruler_->MouseMove(point, scrollAlt_);
        replaying_ = false;
        scrollPoint_ = point;
    }
}

bool TRulerControl::PersonalizeHighlighted() const {
    return (DocFormServices().PersonalizeHighlight() & 8) != 0;
}

void TRulerControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!form_.IsViewReady() || event->button() != Qt::LeftButton) return;
    ruler_->DoubleClick(Point(event));
}

void TRulerControl::leaveEvent(QEvent* event) {
    ruler_->MouseLeave();
    QWidget::leaveEvent(event);
}

void TRulerControl::changeEvent(QEvent* event) {
    // Another window took the activation: the drag ends as a cancel would end it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() &&
        ruler_->IsMouseOperationActive())
        form_.WMCancelMode();
    QWidget::changeEvent(event);
}

bool TRulerControl::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // No hint is looked up while some widget holds the mouse, so a drag shows no help text.
    const std::string text =
        QWidget::mouseGrabber() ? std::string() : ruler_->HintText({help->x(), help->y()});
    if (text.empty()) {
        QToolTip::hideText();
        // Ignoring the event lets Qt offer it to the parent widget, although true is returned.
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos() + QPoint(0, 5), QString::fromStdString(text), this, {},
                       500);
    return true;
}

// ---------------------------------------------------------------------------------------
// The host

void TRulerControl::PlaySound(int32_t event) {
    DocFormServices().PlaySoundEvent(event);
}

void TRulerControl::SetCapture(bool) {
    // The pressed button keeps the pointer with this widget until its release.
}

void TRulerControl::CancelDocumentModes() {
    form_.WMCancelMode();
}

void TRulerControl::ShowTip(const std::string& text, int32_t position, bool centred) {
    if (text.empty()) {
        if (tip_) tip_->hide();
        return;
    }
    if (!tip_) {
        // The label belongs to this widget but is a window of its own, so it can reach beyond the
        // ruler and is moved in screen coordinates.
        tip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        tip_->setObjectName("RulerTip");
        tip_->setForegroundRole(QPalette::ToolTipText);
        tip_->setBackgroundRole(QPalette::ToolTipBase);
        tip_->setAutoFillBackground(true);
        tip_->setTextFormat(Qt::PlainText);
        tip_->setMargin(4);
    }
    tip_->setText(QString::fromStdString(text));
    // The size must be settled before centring uses the width: a 40 pixel tip for position 100
    // starts at 101 - 20 = 81 on the ruler.
    tip_->adjustSize();
    QPoint at;
    if (ruler_->Vertical()) {
        at = mapToGlobal(QPoint(width() + 20, position + 1));
    } else {
        at = mapToGlobal(QPoint(position + 1, height() + 20));
        if (centred) at.rx() -= tip_->width() / 2;
    }
    tip_->move(at);
    tip_->show();
}

void TRulerControl::ShowGuides(int32_t main, int32_t thinA, int32_t thinB) {
    QWidget* view = form_.View();
    // Ruler pixels become view pixels through the common parent: with the ruler at x = 0 and the
    // view at x = 20, position 100 becomes 80. The undefined value passes unchanged, as it marks
    // an absent line.
    auto toView = [&](int32_t at) {
        if (at == kRulerUndefined) return at;
        const QPoint p = ruler_->Vertical() ? QPoint(0, at) : QPoint(at, 0);
        const QPoint v = view->mapFromParent(mapToParent(p)); // siblings in the client area
        return ruler_->Vertical() ? v.y() : v.x();
    };
    form_.SetRulerGuides(ruler_->Vertical(), toView(main), toView(thinA), toView(thinB));
}

void TRulerControl::HideGuides() {
    form_.SetRulerGuides(ruler_->Vertical(), kRulerUndefined, kRulerUndefined, kRulerUndefined);
}

namespace {

// A command that did not run (it is unavailable now) says why rather than leaving the double
// click without an answer.
bool Ran(bool ran, int32_t id) {
    if (!ran) DocFormServices().ShowStatusMessage(DocFormServices().CommandStatusText(id));
    return ran;
}

} // namespace

bool TRulerControl::ExecuteCommand(int32_t id) {
    return Ran(DocFormServices().ExecuteCommand(id), id);
}

bool TRulerControl::ExecuteCommandWithParam(int32_t id, const std::any& param) {
    return Ran(DocFormServices().ExecuteCommandWithParam(id, param), id);
}

void TRulerControl::ShowWarning(const std::string& text) {
    ShowWarningMessage(text);
}

void TRulerControl::NoteCaretVisibility() {
    if (form_.NoteCaretVisibility()) form_.UpdateCaret();
}

// ---------------------------------------------------------------------------------------
// The document window's side: the rulers and their guide lines

void TDocForm::UpdateRulers(bool horizontalOnly) {
    if (Ruler) Ruler->Refresh();
    if (VerRuler && !horizontalOnly) VerRuler->Refresh();
}

bool TDocForm::RulerDragging() const {
    return (Ruler && Ruler->Control().IsMouseOperationActive()) ||
           (VerRuler && VerRuler->Control().IsMouseOperationActive());
}

// The main line decides for all three: when it is undefined, the guides count as hidden. Hiding
// hidden guides returns early without a repaint.
void TDocForm::SetRulerGuides(bool vertical, int32_t main, int32_t thinA, int32_t thinB) {
    const bool shown = main != kRulerUndefined;
    if (!shown && !FRulerGuides.Shown) return;
    // Only the lines' own pixels are painted again: where they stood and where they go.
    auto lines = [this](const TRulerGuides& g) {
        QRegion region;
        for (int32_t at : g.At)
            if (g.Shown && at != kRulerUndefined)
                region += g.Vertical ? QRect(0, at, FViewWidth, 1) : QRect(at, 0, 1, FViewHeight);
        return region;
    };
    // The old region has to be taken before the assignment below overwrites the positions;
    // otherwise the earlier lines would stay on the screen.
    const QRegion old = lines(FRulerGuides);
    FRulerGuides = {shown, vertical, {main, thinA, thinB}};
    view_->update(old + lines(FRulerGuides));
}

void TDocForm::PaintRulerGuides(QPainter& painter) {
    if (!FRulerGuides.Shown) return;
    painter.save();
    // Inverted pixels show on any page colour; the image under them is left as it was.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const bool vertical = FRulerGuides.Vertical;
    const int32_t length = vertical ? FViewWidth : FViewHeight;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t at = FRulerGuides.At[k];
        if (at == kRulerUndefined) continue;
        for (int32_t s = 0; s < length; s += 8)
            for (int32_t offset : {0, 2, 4}) {
                if (k > 0 && offset != 0) continue; // the thin lines: one pixel of eight
                if (vertical)
                    painter.fillRect(s + offset, at, 1, 1, Qt::white);
                else
                    painter.fillRect(at, s + offset, 1, 1, Qt::white);
            }
    }
    // Puts back the caller's composition mode; later drawing with this painter would otherwise be
    // inverted too.
    painter.restore();
}

} // namespace vel
