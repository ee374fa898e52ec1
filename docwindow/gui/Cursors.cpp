/*
 * Maps a shape number to a cursor, first through the desktop's shapes and otherwise by painting a
 * 32 by 32 pixmap. PointerCursor is the way in: it asks SystemShape, rejects numbers outside 1 to
 * 57 and keeps what Drawn paints in a map. Drawn reduces a tool variant to a base shape plus a
 * tool mark, paints the base with the small helpers and sets the hot spot. Each helper uses fixed
 * pixmap coordinates, so moving a shape means changing its hot spot in Drawn as well.
 */
#include "docwindow/gui/Cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace vel {

namespace {

constexpr int kSide = 32;

// The desktop's cursors for the numbers Qt knows.
bool SystemShape(int32_t n, Qt::CursorShape& out) {
    // On false the output is left as it was, and the number is either one to be painted or
    // unknown; callers have to tell these apart by the range.
    switch (n) {
    case 1:
        out = Qt::ArrowCursor;
        return true;
    case 2:
        out = Qt::SizeBDiagCursor;
        return true;
    case 3:
        out = Qt::SizeVerCursor;
        return true;
    case 4:
        out = Qt::SizeFDiagCursor;
        return true;
    case 5:
    case 41:
        out = Qt::SizeHorCursor;
        return true;
    case 6:
        out = Qt::WaitCursor;
        return true;
    case 7:
        out = Qt::ForbiddenCursor;
        return true;
    case 9:
        out = Qt::IBeamCursor;
        return true;
    case 17:
        out = Qt::OpenHandCursor;
        return true;
    case 18:
        out = Qt::ClosedHandCursor;
        return true;
    case 20:
        out = Qt::PointingHandCursor;
        return true;
    case 54:
        out = Qt::SplitVCursor;
        return true;
    case 55:
        out = Qt::SplitHCursor;
        return true;
    case 56:
        out = Qt::SizeAllCursor;
        return true;
    default:
        return false;
    }
}

// Black shapes with a white rim, readable on paper and on the grey around pages.
void Ink(QPainter& p, const QPainterPath& path) {
    // The rim goes first. The 3 pixel pen is centred on the outline, and the black fill then
    // covers its inner half, leaving about 1.5 pixels of white outside.
    p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, Qt::black);
}

// Mirroring replaces x by 16 - x, which takes the tip from (1, 1) to (15, 1). Drawn uses exactly
// these two points as hot spots.
QPainterPath ArrowPath(bool mirrored) {
    QPolygonF arrow;
    arrow << QPointF(1, 1) << QPointF(1, 17) << QPointF(5, 13) << QPointF(8, 20) << QPointF(10, 19)
          << QPointF(7, 12) << QPointF(12, 12);
    if (mirrored)
        for (QPointF& point : arrow)
            point.setX(kSide / 2 - point.x());
    QPainterPath path;
    path.addPolygon(arrow);
    path.closeSubpath();
    return path;
}

// The slant moves the top to the right and the foot to the left by the same amount. With cx 8 and
// slant 2 the stem runs from (10, 2) to (6, 18) and still passes through (8, 10), so both I-beams
// share that hot spot.
void IBeam(QPainter& p, qreal slant, int32_t cx) {
    QPainterPath path;
    path.moveTo(cx - 3 + slant, 2);
    path.lineTo(cx + 3 + slant, 2);
    path.moveTo(cx + slant, 2);
    path.lineTo(cx - slant, 18);
    path.moveTo(cx - 3 - slant, 18);
    path.lineTo(cx + 3 - slant, 18);
    p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.strokePath(path, QPen(Qt::black, 1));
}

// The small mark of a tool mode at the bottom right: brush, highlighter or coloured "A".
void ToolMark(QPainter& p, int32_t tool) {
    // The mark stays within 18 to 30 on both axes, clear of the hot spots of the shapes it is
    // combined with.
    const QRectF box(18, 18, 12, 12);
    switch (tool) {
    case 1: // the Format Brush
        p.fillRect(QRectF(20, 19, 8, 5), Qt::black);
        p.fillRect(QRectF(23, 24, 2, 6), QColor(120, 80, 40));
        break;
    case 2: // the Highlight
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 230, 0));
        p.drawRect(box.adjusted(1, 3, -1, -3));
        break;
    case 3: { // the Font color
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(box.adjusted(0, -2, 0, -2), Qt::AlignCenter, QStringLiteral("A"));
        p.fillRect(QRectF(19, 28, 10, 2), QColor(220, 0, 0));
        break;
    }
    default:
        break;
    }
}

void Page(QPainter& p, bool plus, bool cross) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 20.5, 10, 8));
    if (plus) {
        p.fillRect(QRectF(22, 23, 7, 1), Qt::black);
        p.fillRect(QRectF(25, 20, 1, 7), Qt::black);
    }
    if (cross) {
        p.drawLine(QPointF(22, 20), QPointF(28, 26));
        p.drawLine(QPointF(28, 20), QPointF(22, 26));
    }
}

void Magnifier(QPainter& p) {
    // The wide white pass has to come before the narrower black one, which leaves a light rim. The
    // ring's centre is (10, 10), the hot spot given in Drawn.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(3, 3, 14, 14));
    p.drawLine(QPointF(15, 15), QPointF(26, 26));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 14, 14));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(15, 15), QPointF(26, 26));
}

void FormatPicker(QPainter& p) {
    QPainterPath path;
    // The path starts at the tip, (2, 29), which is also the hot spot.
    path.moveTo(2, 29);
    path.lineTo(16, 15);
    path.lineTo(19, 18);
    path.lineTo(5, 30);
    path.closeSubpath();
    path.addRect(15, 8, 9, 9);
    Ink(p, path);
}

// Wheel panning: a circle with a dot, arrows for the directions the view moves.
void WheelPan(QPainter& p, int32_t row, int32_t column) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(9, 9, 14, 14));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(14, 14, 4, 4));
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.addPolygon(QPolygonF({a, b, c}));
        path.closeSubpath();
        Ink(p, path);
    };
    // Row and column 0 mean up and left, 2 down and right, 1 no movement on that axis. The centre
    // of the grid, 1 and 1, gets all four arrows, as nothing moves yet.
    const bool still = row == 1 && column == 1;
    if (row == 0 || still) triangle({16, 1}, {11, 7}, {21, 7});
    if (row == 2 || still) triangle({16, 31}, {11, 25}, {21, 25});
    if (column == 0 || still) triangle({1, 16}, {7, 11}, {7, 21});
    if (column == 2 || still) triangle({31, 16}, {25, 11}, {25, 21});
}

// Hide or show the white space between pages: two page edges with arrows between them.
void WhiteSpace(QPainter& p, bool show) {
    // The lines stay put and only the arrow tips change: with show they lie at 4 and 28 and point
    // away from the lines, without it at 12 and 20 and point toward them.
    p.fillRect(QRectF(4, 14, 24, 1), Qt::black);
    p.fillRect(QRectF(4, 18, 24, 1), Qt::black);
    QPainterPath path;
    const qreal out = show ? 1 : 0;
    path.addPolygon(
        QPolygonF({QPointF(16, show ? 4 : 12), QPointF(12, 8 + out * 0), QPointF(20, 8)}));
    path.closeSubpath();
    path.addPolygon(QPolygonF({QPointF(16, show ? 28 : 20), QPointF(12, 24), QPointF(20, 24)}));
    path.closeSubpath();
    Ink(p, path);
}

// The small solid arrows of table selection: up-right into a cell, down onto a column.
void TableArrow(QPainter& p, bool column) {
    // Each outline starts at its tip, (16, 22) or (24, 4), and Drawn repeats that point as the hot
    // spot.
    QPainterPath path;
    if (column)
        path.addPolygon(
            QPolygonF({QPointF(16, 22), QPointF(10, 12), QPointF(14, 12), QPointF(14, 3),
                       QPointF(18, 3), QPointF(18, 12), QPointF(22, 12)}));
    else
        path.addPolygon(QPolygonF({QPointF(24, 4), QPointF(13, 8), QPointF(16, 11), QPointF(6, 21),
                                   QPointF(9, 24), QPointF(19, 14), QPointF(22, 17)}));
    path.closeSubpath();
    Ink(p, path);
}

QCursor Drawn(int32_t n) {
    QPixmap pixmap(kSide, kSide);
    // A new pixmap's content is undefined, so it has to be cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QPoint hot(1, 1);
    // The tool variants: 13..16 Format Brush, 21..24 Highlight, 25..28 Font color, each as
    // upright I-beam, slanted I-beam, arrow, line-selection arrow; 47..53 the table ones.
    int32_t tool = 0, base = n;
    // The offsets bring the first two variants of each group onto bases 9 and 10: 13 - 4, 21 - 12
    // and 25 - 16 are all 9. The third and fourth land on 11 and 12 and are corrected below, where
    // 15 becomes base 1 and 16 becomes base 11; without that, 16 would get the arrow with a page
    // and a plus.
    if (n >= 13 && n <= 16) tool = 1, base = n - 4;
    if (n >= 21 && n <= 24) tool = 2, base = n - 12;
    if (n >= 25 && n <= 28) tool = 3, base = n - 16;
    if (n >= 47 && n <= 49) tool = n - 46, base = 46;
    if (n >= 51 && n <= 53) tool = n - 50, base = 50;
    // Base 11 in the tool groups' third slot is an arrow: 15, 23 and 27.
    if (tool != 0 && (n == 15 || n == 23 || n == 27)) base = 1;
    if (tool != 0 && (n == 16 || n == 24 || n == 28)) base = 11;
    switch (base) {
    case 1:
        Ink(p, ArrowPath(false));
        break;
    case 8:
        Ink(p, ArrowPath(false));
        Page(p, false, false);
        break;
    case 9:
        // Plain 9 is the desktop's own I-beam, so PointerCursor gets here only for the variants
        // 13, 21 and 25.
        IBeam(p, 0, 8);
        hot = {8, 10};
        break;
    case 10:
        IBeam(p, 2, 8);
        hot = {8, 10};
        break;
    case 11:
        Ink(p, ArrowPath(true));
        hot = {15, 1};
        break;
    case 12:
        Ink(p, ArrowPath(false));
        Page(p, true, false);
        break;
    case 19:
        Magnifier(p);
        hot = {10, 10};
        break;
    case 29:
        FormatPicker(p);
        hot = {2, 29};
        break;
    case 40:
        Ink(p, ArrowPath(false));
        Page(p, false, true);
        break;
    case 42: {
        Ink(p, ArrowPath(true));
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(20, 20, 6, 6));
        hot = {15, 1};
        break;
    }
    case 43: {
        Ink(p, ArrowPath(false));
        QFont font = p.font();
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(14, 14, 14, 14), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    case 44:
        WhiteSpace(p, false);
        hot = {16, 16};
        break;
    case 45:
        WhiteSpace(p, true);
        hot = {16, 16};
        break;
    case 46:
        TableArrow(p, false);
        hot = {24, 4};
        break;
    case 50:
        TableArrow(p, true);
        hot = {16, 22};
        break;
    case 57: {
        IBeam(p, 0, 8);
        p.setBrush(QColor(255, 200, 0));
        p.setPen(Qt::black);
        p.drawEllipse(QRectF(12, 20, 7, 7));
        hot = {8, 10};
        break;
    }
    default:
        // The nine numbers form a three by three grid read row by row: 30 gives row 0, column 0
        // (up and left), 34 the resting centre, 35 row 1, column 2 (right only). Number 39 has no
        // case and gets the plain arrow.
        if (n >= 30 && n <= 38) {
            WheelPan(p, (n - 30) / 3, (n - 30) % 3);
            hot = {16, 16};
        } else {
            Ink(p, ArrowPath(false));
        }
        break;
    }
    // The mark goes over the finished shape; tool 0 adds nothing.
    ToolMark(p, tool);
    // Painting has to end before the pixmap is handed to the cursor.
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}

} // namespace

bool IsDrawnPointer(int32_t number) {
    Qt::CursorShape shape{};
    // The range has to be tested too, because SystemShape also answers false for numbers such as 0
    // or 60, which are not drawn but shown as the arrow.
    return number >= 1 && number <= 57 && !SystemShape(number, shape);
}

QCursor PointerCursor(int32_t number) {
    Qt::CursorShape shape{};
    if (SystemShape(number, shape)) return QCursor(shape);
    if (number < 1 || number > 57) return QCursor(Qt::ArrowCursor);
    // Drawn on first use and kept while the program runs.
    static std::map<int32_t, QCursor> drawn;
    auto it = drawn.find(number);
    if (it == drawn.end()) it = drawn.emplace(number, Drawn(number)).first;
    return it->second;
}

} // namespace vel
