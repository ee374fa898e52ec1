/*
 * Lays a paginated document's pages out in one column and paints the part in view into a modal
 * window. The page places are computed once, in the constructor, so the document needs its pages
 * beforehand and must keep them unchanged while the window is open. A resize positions the scroll
 * bars first and then derives their ranges from the column's size. Scrolling keys and the wheel
 * just move a bar; its value change schedules a repaint, which subtracts the two scroll values
 * from the page places.
 */
#include "docwindow/gui/DocPreviewForm.h"

#include "engine/layout/Box.h"
#include "engine/layout/Painter.h"
#include "engine/model/Document.h"
#include "engine/model/Section.h"
#include "platform/gdi/Canvas.h"
#include "ui/ColorManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace vel {

namespace doc_preview_form {
namespace {

constexpr int32_t kPageGap = 10; // pixels between pages and around them

// The colour value holds red in its low byte, then green, then blue: 0x00800000 becomes blue 128,
// with red and green 0.
QColor ToQColor(gdi::TColorRef color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

} // namespace
} // namespace doc_preview_form

using namespace doc_preview_form;

TDocPreviewForm::TDocPreviewForm(TDoc& document, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), document_(document) {
    setModal(true);
    VertScrollBar = new QScrollBar(Qt::Vertical, this);
    HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
    Corner = new QFrame(this);
    Corner->setFrameShape(QFrame::NoFrame);
    // Scrolling moves no child widgets: a new bar value just schedules a repaint, and paintEvent
    // reads the values there.
    for (QScrollBar* bar : {VertScrollBar, HorzScrollBar})
        connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ToQColor(PaletteColor(crPageBackground)));
    setPalette(colors);
    setAutoFillBackground(true);
    ArrangePages();
}

// Stacks the pages downwards with one gap before, between and after them. Two pages 1000 pixels
// high get Y 10 and 1020, and the total height is 2030. With no pages the total height is just the
// one gap.
void TDocPreviewForm::ArrangePages() {
    places_.clear();
    totalWidth_ = 0;
    int32_t y = kPageGap;
    for (size_t i = 0; i < document_.Pages.size(); ++i) {
        const TSection* section = document_.FindSectionOfPage(static_cast<int32_t>(i));
        // A page without a section of its own takes its size from the first section group; if that
        // is missing too, its place keeps width and height 0.
        if (!section) section = document_.GetSectionGroupStart(0);
        TPagePlace place;
        if (section) {
            place.Width = TDoc::TwipsToScreenPixels(section->PageSetup[psWidth]);
            place.Height = TDoc::TwipsToScreenPixels(section->PageSetup[psHeight]);
        }
        place.X = kPageGap;
        place.Y = y;
        y += place.Height + kPageGap;
        totalWidth_ = std::max(totalWidth_, place.Width + 2 * kPageGap);
        places_.push_back(place);
    }
    totalHeight_ = y;
}

// The bars' own positions serve as the size of the view: the vertical bar's x is the width left of
// it, the horizontal bar's y the height above it. With 900 pixels of height and a total of 2030,
// the range is 0 to 1130, a page step 810 and a small step 45.
void TDocPreviewForm::UpdateScrollBars() {
    const int32_t vw = std::max(0, VertScrollBar->x());
    const int32_t vh = std::max(0, HorzScrollBar->y());
    VertScrollBar->setRange(0, std::max(0, totalHeight_ - vh));
    VertScrollBar->setPageStep(std::max(1, vh * 9 / 10));
    VertScrollBar->setSingleStep(std::max(1, vh / 20));
    HorzScrollBar->setRange(0, std::max(0, totalWidth_ - vw));
    HorzScrollBar->setPageStep(std::max(1, vw * 9 / 10));
    HorzScrollBar->setSingleStep(std::max(1, vw / 20));
}

void TDocPreviewForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int32_t bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    VertScrollBar->setGeometry(width() - bar, 0, bar, height() - bar);
    HorzScrollBar->setGeometry(0, height() - bar, width() - bar, bar);
    Corner->setGeometry(width() - bar, height() - bar, bar, bar);
    // Must come after the setGeometry calls, because the ranges are computed from the bars' new
    // positions.
    UpdateScrollBars();
}

void TDocPreviewForm::paintEvent(QPaintEvent*) {
    painted_.clear();
    const int32_t w = std::max(1, VertScrollBar->x());
    const int32_t h = std::max(1, HorzScrollBar->y());
    std::unique_ptr<gdi::TCanvas> canvas = gdi::TCanvas::CreateImage(w, h);
    if (!canvas) return;
    canvas->FillRect({0, 0, w, h}, PaletteColor(crInterpageSpace));
    const int32_t dx = HorzScrollBar->value(), dy = VertScrollBar->value();
    // The document's two paint flags are saved here and put back after the loop, so that its other
    // painting keeps the settings it had.
    const bool direct = document_.Paint.DirectPaint, preview = document_.Paint.PreviewPainting;
    document_.Paint.DirectPaint = true;
    document_.Paint.PreviewPainting = true;
    for (size_t i = 0; i < places_.size() && i < document_.Pages.size(); ++i) {
        const TPagePlace& place = places_[i];
        // From column to window coordinates: a page at Y 1020 with the bar at 500 is painted at y
        // 520.
        const int32_t x = place.X - dx, y = place.Y - dy;
        // Y grows from page to page, so the loop can stop here, whereas a page above the view is
        // merely skipped.
        if (y > h + kPageGap) break; // wholly below the visible band
        if (y + place.Height < -kPageGap) continue;
        canvas->FillRect({x, y, x + place.Width, y + place.Height}, PaletteColor(crPageBackground));
        document_.Pages[i]->Paint(*canvas, x, y, nullptr);
        canvas->FrameRect({x - 1, y - 1, x + place.Width + 1, y + place.Height + 1},
                          PaletteColor(crPageBorder));
        painted_.push_back(static_cast<int32_t>(i));
    }
    document_.Paint.DirectPaint = direct;
    document_.Paint.PreviewPainting = preview;
    canvas->BeginDirectAccess();
    // The image borrows the canvas's pixels without copying them, so the canvas has to live until
    // drawImage has run. The stride is counted in 32-bit words, hence the factor 4 for bytes.
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), w, h,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void TDocPreviewForm::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = VertScrollBar;
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_PageUp:
        // No range check is needed here or below: setValue clamps to the bar's minimum and
        // maximum.
        v->setValue(v->value() - v->pageStep());
        return;
    case Qt::Key_PageDown:
        v->setValue(v->value() + v->pageStep());
        return;
    case Qt::Key_Home:
        v->setValue(0);
        return;
    case Qt::Key_End:
        v->setValue(v->maximum());
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Left:
        HorzScrollBar->setValue(HorzScrollBar->value() - HorzScrollBar->singleStep());
        return;
    case Qt::Key_Right:
        HorzScrollBar->setValue(HorzScrollBar->value() + HorzScrollBar->singleStep());
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TDocPreviewForm::mousePressEvent(QMouseEvent*) {
    reject();
}

void TDocPreviewForm::wheelEvent(QWheelEvent* event) {
    QApplication::sendEvent(VertScrollBar, event);
}

void ShowDocumentPreview(TDoc& document) {
    QWidget* owner = QApplication::activeWindow();
    // The form lives on the stack and exec blocks until it closes, so the document has to stay
    // alive just for this call.
    TDocPreviewForm form(document, owner);
    // The whole work area also where no window manager maximizes the window.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        form.setGeometry(screen->availableGeometry());
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

} // namespace vel
