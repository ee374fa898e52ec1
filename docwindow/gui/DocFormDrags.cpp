// Table and picture drags of the document window: moving and sizing a table by its handles,
// dragging a cell border, resizing a picture by its handles. What a drag may do and what its
// release changes is worked out in docwindow/TableDrags; the window follows the pointer and
// draws the feedback over the pages.

#include "docwindow/DocFormServices.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"

#include <QPainter>

namespace vel {

namespace {

// Every pixel at offsets 0, 2 and 4 of each 8 along the line is inverted.
bool OnDottedStep(int32_t i) {
    const int32_t m = ((i % 8) + 8) % 8;
    return m == 0 || m == 2 || m == 4;
}

} // namespace

bool TDocForm::BeginTableDrag(const TDocHitInfo& hit, gdi::TPoint client,
                              Qt::KeyboardModifiers keys) {
    if (!IsViewReady()) return false;
    EndFeedback();
    HideCaret();
    if (!StartTableDrag(*FDoc, hit, ClientToDoc(client), keys & Qt::ShiftModifier,
                        keys & Qt::ControlModifier, FBorderDrag))
        return false;
    // The press that starts a drag holds Qt's implicit grab of the mouse until the release.
    FState |= dfBorderDrag;
    TrackBorderDrag(client, keys);
    return true;
}

bool TDocForm::BeginPictureResize(const TDocHitInfo& hit, gdi::TPoint client) {
    if (!IsViewReady()) return false;
    EndFeedback();
    if (!StartPictureResize(*FDoc, hit, ClientToDoc(client), FResize)) return false;
    HideCaret();
    FState |= dfResizing;
    return true;
}

void TDocForm::TrackBorderDrag(gdi::TPoint client, Qt::KeyboardModifiers keys) {
    if (!(FState & dfBorderDrag) || !IsViewReady()) return;
    const gdi::TPoint before = FBorderDrag.Current;
    const bool shown = FBorderDrag.FeedbackShown;
    const bool moved =
        TrackTableDrag(*FDoc, FBorderDrag, ClientToDoc(client), keys & Qt::AltModifier);
    // Auto-scrolling takes the feedback away before it replays the pointer: it comes back
    // even where the point stays.
    if (!moved && shown) return;
    if (moved && shown) View()->update(BorderFeedbackRect(before));
    FBorderDrag.FeedbackShown = false;
    InvertBorderLine();
}

void TDocForm::TrackPictureResize(gdi::TPoint client, Qt::KeyboardModifiers) {
    if (!(FState & dfResizing) || !IsViewReady()) return;
    if (FResize.OutlineShown) InvertResizeFrame();
    TrackResizeOutline(FResize, ClientToDoc(client));
    InvertResizeFrame();
    DocFormServices().ShowStatusMessage(PictureSizeStatus(*FDoc, FResize));
}

void TDocForm::EndTableDrag(gdi::TPoint, Qt::KeyboardModifiers keys) {
    if (!(FState & dfBorderDrag)) return;
    if (FBorderDrag.FeedbackShown) InvertBorderLine();
    FState &= ~dfBorderDrag;
    if (QWidget::mouseGrabber() == View()) View()->releaseMouse();
    const TBorderDragState drag = std::move(FBorderDrag);
    FBorderDrag = TBorderDragState{};
    if (IsViewReady()) {
        FinishTableDrag(*FDoc, drag, keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
        UpdateCaret();
    }
}

void TDocForm::EndPictureResize(gdi::TPoint) {
    if (!(FState & dfResizing)) return;
    if (FResize.OutlineShown) InvertResizeFrame();
    FState &= ~dfResizing;
    if (QWidget::mouseGrabber() == View()) View()->releaseMouse();
    const TPictureResizeState resize = FResize;
    FResize = TPictureResizeState{};
    DocFormServices().ClearStatusMessage();
    if (!IsViewReady()) return;
    // A press on a handle that never moved changes nothing, whatever the rounding of pixels.
    if (resize.Outline != resize.Gesture.Start) FinishPictureResize(*FDoc, resize);
    UpdateCaret();
}

void TDocForm::FindCellsAtBorder(const TTableRow& row, int32_t& left, int32_t& right) const {
    vel::FindCellsAtBorder(row, FBorderDrag.BorderPos, left, right);
}

void TDocForm::InvertBorderLine() {
    FBorderDrag.FeedbackShown = !FBorderDrag.FeedbackShown;
    View()->update(BorderFeedbackRect(FBorderDrag.Current));
}

void TDocForm::InvertResizeFrame() {
    FResize.OutlineShown = !FResize.OutlineShown;
    View()->update(ResizeFeedbackRect());
}

QRect TDocForm::BorderFeedbackRect(gdi::TPoint at) const {
    if (at.X == kDragNone || !FDoc) return {};
    const gdi::TPoint p{at.X - FDoc->ScrollPos[0], at.Y - FDoc->ScrollPos[1]};
    const TBorderDragState& d = FBorderDrag;
    if (d.Kind == tdBorder) {
        if (d.BorderKind == 7) return QRect(0, p.Y, FViewWidth, 1);
        return QRect(p.X, 0, 1, FViewHeight);
    }
    // The table's outline moved by the pointer's travel, 2 pixels larger all round.
    const int32_t dx = at.X - d.Start.X, dy = at.Y - d.Start.Y;
    gdi::TRect r = d.TableRect;
    r.Right += dx;
    if (d.Kind == tdMove)
        r.Left += dx;
    else
        r.Bottom += dy;
    return QRect(r.Left - FDoc->ScrollPos[0] - 2, r.Top - FDoc->ScrollPos[1] - 2,
                 std::max(0, r.Width()) + 4, std::max(0, r.Height()) + 4);
}

QRect TDocForm::ResizeFeedbackRect() const {
    if (!FDoc) return {};
    const gdi::TRect& r = FResize.Outline;
    return QRect(r.Left - FDoc->ScrollPos[0], r.Top - FDoc->ScrollPos[1], std::max(1, r.Width()),
                 std::max(1, r.Height()));
}

void TDocForm::PaintDragFeedback(QPainter& painter) {
    const bool border = FBorderDrag.FeedbackShown && FBorderDrag.Current.X != kDragNone;
    if (!border && !FResize.OutlineShown) return;
    painter.save();
    // Inverting the pixels keeps the line visible on any page colour and picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    auto dottedFrame = [&](const QRect& r) {
        for (int32_t x = r.left(); x <= r.right(); ++x)
            if (OnDottedStep(x - r.left())) {
                painter.fillRect(x, r.top(), 1, 1, Qt::white);
                if (r.height() > 1) painter.fillRect(x, r.bottom(), 1, 1, Qt::white);
            }
        for (int32_t y = r.top() + 1; y < r.bottom(); ++y)
            if (OnDottedStep(y - r.top())) {
                painter.fillRect(r.left(), y, 1, 1, Qt::white);
                if (r.width() > 1) painter.fillRect(r.right(), y, 1, 1, Qt::white);
            }
    };
    if (border) {
        const QRect r = BorderFeedbackRect(FBorderDrag.Current);
        if (FBorderDrag.Kind == tdBorder) {
            const bool horizontal = FBorderDrag.BorderKind == 7;
            const int32_t length = horizontal ? r.width() : r.height();
            for (int32_t i = 0; i < length; ++i)
                if (OnDottedStep(i))
                    painter.fillRect(horizontal ? r.left() + i : r.left(),
                                     horizontal ? r.top() : r.top() + i, 1, 1, Qt::white);
        } else {
            dottedFrame(r);
        }
    }
    if (FResize.OutlineShown) dottedFrame(ResizeFeedbackRect());
    painter.restore();
}

} // namespace vel
