/*
 * Shows formatted text with links, check boxes, glyphs and colour swatches in a box that scrolls
 * by whole lines, and passes clicks, cursors, hints and menu commands on to its owner through
 * callbacks. LayoutText turns Text into the lines, pieces and links of layout_; painting, hit
 * tests and hints read that result, so a change of text or width shows only after a new layout.
 * The cell behind scrollCell_ holds the first line shown and is shared by the scroll bar, the
 * painting and the hit tests. The hot, pressed and reported links are kept as indexes into the
 * current layout's links, so each layout has to find them again.
 */
#include "panels/gui/HyperBox.h"

#include "ui/Resources.h"
#include "ui/gui/SclBar95.h"
#include "ui/gui/SharedGlyph.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <tuple>

namespace vel {

namespace {

// The lowest byte is red and the third is blue: 0xFFC0C0 gives red 192, green 192, blue 255. The
// top byte is ignored.
QColor ColorOf(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

// Measuring and painting both take their font from here. A change made in only one of them would
// put the drawn text out of step with the places where links are hit.
QFont BoxFont(bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setBold(bold);
    // Runs are drawn in one call but measured a character at a time: no pair may move.
    font.setKerning(false);
    return font;
}

// A one-pixel frame just inside the rectangle.
void FrameRect(QPainter& painter, const QRect& rect, const QColor& color) {
    painter.fillRect(rect.left(), rect.top(), rect.width(), 1, color);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, color);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height(), color);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), color);
}

// The box font measured one character at a time, each character once per layout.
class TFontMeasure final : public THyperMeasure {
public:
    explicit TFontMeasure(const QWidget* widget)
        : regular_(BoxFont(false), widget), bold_(BoxFont(true), widget) {}
    int32_t CharWidth(std::string_view character, bool bold) override {
        auto& known = bold ? boldWidths_ : regularWidths_;
        // try_emplace adds a zero only for a character not seen before, and that zero is replaced
        // by the measured width at once. Regular and bold have a map each because the same
        // character differs in width between them.
        const auto [at, added] = known.try_emplace(std::string(character), 0);
        if (added)
            at->second = (bold ? bold_ : regular_)
                             .horizontalAdvance(QString::fromUtf8(
                                 character.data(), static_cast<int>(character.size())));
        return at->second;
    }

private:
    QFontMetrics regular_, bold_;
    std::map<std::string, int32_t, std::less<>> regularWidths_, boldWidths_;
};

// The QPointer turns null when the box is destroyed, so a menu command that comes later finds no
// owner instead of a dangling pointer.
QPointer<THyperBox>& LastPopupOwner() {
    static QPointer<THyperBox> owner;
    return owner;
}

// A channel moved towards white by 4 tenths, as hovered glyphs are washed out.
QImage WashedOut(QImage image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A channel of 100 becomes 100 + 155 * 4 / 10 = 162, and 255 stays 255. The image came
            // in by value, so the caller's copy keeps its colours.
            const auto lighten = [](int value) { return value + (255 - value) * 4 / 10; };
            image.setPixel(
                x, y, qRgb(lighten(qRed(pixel)), lighten(qGreen(pixel)), lighten(qBlue(pixel))));
        }
    return image;
}

} // namespace

THyperBox::THyperBox(QWidget* parent) : QWidget(parent) {
    setFont(BoxFont(false));
    // Every pixel is painted by the box.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    scrollBar_ = new TScrollBar95(Qt::Vertical, this);
    scrollBar_->setFixedWidth(ScrollBarWidth());
    scrollBar_->hide();
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { OnScroll(value); });
}

THyperBox::~THyperBox() = default;

int32_t THyperBox::ScrollBarWidth() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int32_t THyperBox::LineHeight() const {
    // Measured once per font and screen scale: boxes on another screen keep their own.
    static std::map<std::tuple<QString, int, qreal>, int32_t> known;
    const auto key = std::make_tuple(font().key(), logicalDpiY(), devicePixelRatioF());
    const auto [at, added] = known.try_emplace(key, 0);
    // At least 1, because the hint code divides by the line height.
    if (added) at->second = std::max(1, QFontMetrics(font(), this).height());
    return at->second;
}

void THyperBox::BuildLines(int32_t width) {
    TFontMeasure measure(this);
    layout_.Build(Text, width, Color, metrics_, measure);
}

// Lays the text out for the given width, where 0 stands for the box's present width, then carries
// the scroll position and the link states over to the new lines. The links are compared by
// content, as their numbers may have shifted.
void THyperBox::LayoutText(int32_t width, int32_t* scrollCell) {
    if (width == 0) width = this->width();
    // The pointer itself is kept, and later scrolling, painting and hit tests go through it. A
    // caller's cell must therefore stay alive until another layout replaces it.
    scrollCell_ = scrollCell ? scrollCell : &ownScrollCell_;
    metrics_ = HyperMetricsFor(ScreenPixelsPerInch);
    // The pressed link survives a layout only when the same link is still there.
    const auto copyOf = [this](int32_t index) {
        const THyperLink* link = LinkOf(index);
        return link ? std::optional<THyperLink>(*link) : std::nullopt;
    };
    // Copies are taken because building the lines replaces the list these links live in.
    const std::optional<THyperLink> pressed = copyOf(pressed_), hotBefore = copyOf(hot_),
                                    reported = copyOf(clickReported_);

    BuildLines(width - 2 * metrics_.Margin);
    // The first pass assumes no scroll bar. Only when the lines don't fit are they built again,
    // narrower by the bar: a width of 200 with a margin of 4 and a bar of 17 gives 192 first, then
    // 175.
    if (LineCount() > VisibleLines) {
        // Setting the range and the value makes the bar signal changes. With scrollLive_ off
        // OnScroll ignores them; otherwise a half-configured bar could overwrite the scroll cell.
        scrollLive_ = false;
        BuildLines(width - 2 * metrics_.Margin - ScrollBarWidth());
        // The last line that may stand at the top: 30 lines with 10 visible give 20, so an old
        // position of 25 is pulled back to 20.
        const int32_t last = std::max(0, LineCount() - VisibleLines);
        *scrollCell_ = std::clamp(*scrollCell_, 0, last);
        if (!PaintLocked) {
            scrollBar_->setRange(0, last);
            scrollBar_->setSingleStep(1);
            scrollBar_->SetPageSize(std::max(1, VisibleLines));
            scrollBar_->setValue(*scrollCell_);
            scrollBar_->setGeometry(width - ScrollBarWidth() - 2, 2, ScrollBarWidth(),
                                    height() - 4);
            scrollBar_->show();
        }
        scrollLive_ = true;
    } else {
        *scrollCell_ = 0;
        if (!PaintLocked) scrollBar_->hide();
    }

    // The old indexes mean nothing in the new list: the links are found again by what they
    // are, and a hot link that is still the same one is no change.
    pressed_ = -1;
    // Without a match the index stays -1 and the press is dropped. Of several equal links the last
    // one is taken.
    for (size_t i = 0; pressed && i < layout_.Links().size(); ++i)
        if (layout_.Links()[i] == *pressed) pressed_ = static_cast<int32_t>(i);
    // A click's action may build the text again before the double click arrives: the same
    // link stays the one already reported, so that the double click does not count again.
    clickReported_ = -1;
    for (size_t i = 0; reported && i < layout_.Links().size(); ++i)
        if (layout_.Links()[i] == *reported) clickReported_ = static_cast<int32_t>(i);
    // The text may have moved under a resting pointer without a mouse event, so the hot link is
    // looked up again from the last known position. There is none once the pointer has left the
    // box.
    hot_ = mouse_
               ? layout_.LinkAt(mouse_->x(), mouse_->y(), *scrollCell_, VisibleLines, LineHeight())
               : -1;
    const THyperLink* hot = LinkOf(hot_);
    if (hot ? !hotBefore || *hot != *hotBefore : hotBefore.has_value()) {
        if (OnHotLinkChange) OnHotLinkChange();
    }
    if (!PaintLocked) update();
}

const THyperLink* THyperBox::LinkOf(int32_t index) const {
    // Accepts any index, including the -1 that means no link, and gives null for those outside the
    // list. The pointer leads into the layout's own list, so it must not be kept across a new
    // layout.
    if (index < 0 || index >= std::ssize(layout_.Links())) return nullptr;
    return &layout_.Links()[static_cast<size_t>(index)];
}

// An inert link can still be found under the pointer and become hot, but it gets no hint, no link
// colours and no report on a single click.
bool THyperBox::IsActive(int32_t index) const {
    const THyperLink* link = LinkOf(index);
    return link && !link->Inert;
}

const THyperLink* THyperBox::LinkAt(int32_t x, int32_t y) const {
    return LinkOf(layout_.LinkAt(x, y, *scrollCell_, VisibleLines, LineHeight()));
}

// Compares plain indexes, which is enough while the layout stays the same; LayoutText compares the
// links themselves.
void THyperBox::UpdateHotLink() {
    const int32_t hot =
        mouse_ ? layout_.LinkAt(mouse_->x(), mouse_->y(), *scrollCell_, VisibleLines, LineHeight())
               : -1;
    if (hot == hot_) return;
    hot_ = hot;
    if (OnHotLinkChange) OnHotLinkChange();
    update();
}

void THyperBox::UpdateCursor() {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (OnGetCursor) {
        // A pressed link decides the cursor even after the pointer was dragged off it, so the
        // shape doesn't flicker during the drag.
        if (pressed_ >= 0)
            shape = OnGetCursor(LinkOf(pressed_)->Id);
        else if (IsActive(hot_))
            shape = OnGetCursor(LinkOf(hot_)->Id);
    }
    if (cursor().shape() != shape) setCursor(shape);
}

void THyperBox::ReportClick(int32_t link, QPoint point) {
    if (!OnLinkClick || !LinkOf(link)) return;
    // The owner may replace the text and the links from its handler, so it runs once this
    // mouse event is over, with a copy of the link.
    QMetaObject::invokeMethod(
        this,
        [this, copy = *LinkOf(link), point] {
            // Checked again because the owner may have removed the handler while the call was
            // queued. If the box itself is destroyed first, Qt drops the call.
            if (OnLinkClick) OnLinkClick(copy, point);
        },
        Qt::QueuedConnection);
}

void THyperBox::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    UpdateHotLink();
    UpdateCursor();
}

void THyperBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    mouse_ = event->position().toPoint();
    // A press can arrive without a move before it, so the hot link is brought up to date before it
    // becomes the pressed one.
    UpdateHotLink();
    pressed_ = hot_;
    clickReported_ = -1;
    update();
}

void THyperBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    if (rect().contains(point)) mouse_ = point;
    UpdateHotLink();
    // A click counts only when press and release hit the same active link: pressing link 2 and
    // releasing over link 3 reports nothing.
    if (hot_ >= 0 && hot_ == pressed_ && IsActive(hot_)) {
        ReportClick(hot_, point);
        clickReported_ = hot_;
    }
    pressed_ = -1;
    UpdateCursor();
    update();
}

void THyperBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    const QPoint point = event->position().toPoint();
    mouse_ = point;
    UpdateHotLink();
    // The first click of the pair has already reported an active link.
    if (hot_ >= 0 && hot_ != clickReported_) ReportClick(hot_, point);
    clickReported_ = -1;
    // Qt sends one more release after a double click. With no pressed link that release reports
    // nothing.
    pressed_ = -1;
    UpdateCursor();
    update();
}

// Drops the press without a click. It runs when the window is deactivated or the box is hidden,
// since the matching release may not arrive then.
void THyperBox::CancelMode() {
    pressed_ = -1;
    update();
}

// The board sends the wheel turned over its page here; the box's scroll bar turns with it.
void THyperBox::wheelEvent(QWheelEvent* event) {
    if (scrollBar_ && !scrollBar_->isHidden())
        QApplication::sendEvent(scrollBar_, event);
    else
        event->ignore();
}

void THyperBox::leaveEvent(QEvent* event) {
    // Without this a later layout or scroll would find a hot link at a place the pointer has left.
    mouse_.reset();
    if (hot_ >= 0) {
        hot_ = -1;
        if (OnHotLinkChange) OnHotLinkChange();
        update();
    }
    QWidget::leaveEvent(event);
}

void THyperBox::contextMenuEvent(QContextMenuEvent* event) {
    if (!PopupMenu) return QWidget::contextMenuEvent(event);
    // popup() returns at once and the command is chosen later, so the box is remembered here for
    // RunPopupCommand.
    LastPopupOwner() = this;
    PopupMenu->popup(event->globalPos());
}

THyperBox* THyperBox::PopupOwner() {
    return LastPopupOwner().data();
}

// Passes a menu command to the box that last opened its menu. The result is false when no box did,
// when that box is gone or when it has no handler.
bool THyperBox::RunPopupCommand(int32_t command) {
    THyperBox* box = PopupOwner();
    if (!box || !box->OnPopupCommand) return false;
    box->OnPopupCommand(command);
    return true;
}

bool THyperBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        // Runs before the hit test, so that a layout made by the handler already counts when the
        // link is looked up.
        if (OnBeforeHint) OnBeforeHint();
        const auto* help = static_cast<QHelpEvent*>(event);
        const int32_t lineHeight = LineHeight();
        const int32_t link = layout_.LinkAt(help->pos().x(), help->pos().y(), *scrollCell_,
                                            VisibleLines, lineHeight);
        THyperHint hint;
        if (IsActive(link) && OnGetHint) OnGetHint(hint, LinkOf(link)->Id, LinkOf(link)->Id2);
        if (hint.Text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            // True even without a hint: the event ends here and QWidget doesn't show a tool tip of
            // its own.
            return true;
        }
        if (hint.MaxWidth > 0)
            hint.Text = FitHintToWidth(hint.Text, QFontMetrics(QToolTip::font()), hint.MaxWidth);
        // The hint goes when the pointer leaves the link's part of this line, so that it
        // follows the pointer from link to link.
        const int32_t row = (help->pos().y() - metrics_.TopMargin) / lineHeight;
        const auto [left, right] = layout_.LinkSpanOnLine(row + *scrollCell_, link);
        QToolTip::showText(
            help->globalPos(), hint.Text, this,
            QRect(left, metrics_.TopMargin + row * lineHeight, right - left + 1, lineHeight));
        return true;
    }
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        CancelMode();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void THyperBox::OnScroll(int value) {
    if (!scrollLive_) return;
    // The setValue below signals again when the clamped position differs from the bar's value; the
    // flag keeps that signal from entering here a second time.
    scrollLive_ = false;
    const int32_t position = std::clamp(value, 0, std::max(0, LineCount() - VisibleLines));
    scrollBar_->setValue(position);
    if (position != *scrollCell_) {
        *scrollCell_ = position;
        // Other text now lies under the pointer, though the mouse didn't move.
        UpdateHotLink();
        repaint();
    }
    scrollLive_ = true;
}

void THyperBox::paintEvent(QPaintEvent*) {
    if (PaintLocked) return;
    QPainter painter(this);
    const int32_t b = Border ? 1 : 0;
    const int32_t bar = scrollBar_->isVisible() ? scrollBar_->width() : 0;
    // The clip leaves out the two-pixel border and the bar. A bordered box 200 wide with a bar of
    // 17 draws from x = 2 for 179 pixels and so stops at 181, where LayoutText placed the bar.
    painter.setClipRect(2 * b, 2 * b, width() - 4 * b - bar, height() - 4 * b);
    painter.fillRect(rect(), ColorOf(Color));
    const int32_t lineHeight = LineHeight();
    const int32_t first = std::max(0, *scrollCell_);
    const int32_t end = std::min(LineCount(), first + VisibleLines);
    for (int32_t i = first; i < end; ++i) {
        const int32_t y = lineHeight * (i - first) + metrics_.TopMargin;
        // The background in force at the line's start fills the whole row, including the margin
        // and the space after the last piece.
        painter.fillRect(0, y, width(), lineHeight,
                         ColorOf(layout_.Lines()[static_cast<size_t>(i)].StartState.Background));
        PaintLine(painter, i, y);
    }
    // The frame lies in the very pixels the clip kept out.
    painter.setClipping(false);
    if (!Border) return;
    const int32_t w = width(), h = height();
    const auto frame = [&](int32_t inset, const QColor& topLeft, const QColor& bottomRight) {
        painter.fillRect(inset, inset, w - 2 * inset, 1, topLeft);
        painter.fillRect(inset, inset, 1, h - 2 * inset, topLeft);
        // Drawn after the top and left sides, so the two shared corners take the bottom and right
        // colour.
        painter.fillRect(inset, h - 1 - inset, w - 2 * inset, 1, bottomRight);
        painter.fillRect(w - 1 - inset, inset, 1, h - 2 * inset, bottomRight);
    };
    frame(0, QColor(128, 128, 128), ColorOf(Color));
    frame(1, QColor(64, 64, 64), QColor(192, 192, 192));
}

void THyperBox::PaintLine(QPainter& painter, int32_t line, int32_t y) const {
    const int32_t lineHeight = LineHeight();
    const auto lit = [this](int32_t link) {
        // Pieces without a link and an absent hot or pressed link are all -1; without the first
        // test every plain piece would light up.
        return link >= 0 && (link == hot_ || link == pressed_);
    };
    for (const THyperPiece& piece : layout_.Pieces(line)) {
        const int32_t x = metrics_.Margin + piece.X;
        switch (piece.Kind) {
        case THyperPiece::TKind::Text: {
            QFont font = BoxFont(piece.State.Bold);
            QColor color = ColorOf(piece.State.TextColor);
            if (IsActive(piece.Link)) {
                // While one link is pressed no other looks hot. With link 2 pressed and the
                // pointer over link 5, link 2 is red without an underline and link 5 stays blue.
                const bool otherPressed = pressed_ >= 0 && pressed_ != piece.Link;
                const bool hot = piece.Link == hot_ && !otherPressed;
                font.setUnderline(hot);
                color = piece.Link == pressed_ || hot ? QColor(Qt::red) : QColor(Qt::blue);
            }
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QPoint(x, y + QFontMetrics(font, this).ascent()),
                             QString::fromStdString(piece.Text));
            break;
        }
        case THyperPiece::TKind::MinusBox:
        case THyperPiece::TKind::PlusBox: {
            const int32_t g = metrics_.GroupBox;
            const int32_t top = y + (lineHeight - g) / 2;
            const QRect square(x, top, g, g);
            FrameRect(painter, square, Qt::black);
            if (lit(piece.Link)) FrameRect(painter, square.adjusted(-1, -1, 1, 1), Qt::black);
            // With a GroupBox of 9 the stroke runs over pixels 2 to 6 in row 4, the exact middle.
            // An even size has no middle pixel, so the sign would sit off centre.
            painter.fillRect(x + 2, top + g / 2, g - 4, 1, Qt::black);
            if (piece.Kind == THyperPiece::TKind::PlusBox)
                painter.fillRect(x + g / 2, top + 2, 1, g - 4, Qt::black);
            break;
        }
        case THyperPiece::TKind::Unchecked:
        case THyperPiece::TKind::Checked: {
            QStyleOptionButton option;
            option.initFrom(this);
            const int32_t side = metrics_.CheckBox;
            option.rect = QRect(x, y + (lineHeight - side) / 2, side, side);
            // Replaces the state taken from the widget as a whole. Otherwise the pointer anywhere
            // over the box would make every check box look hovered.
            option.state =
                QStyle::State_Enabled |
                (piece.Kind == THyperPiece::TKind::Checked ? QStyle::State_On : QStyle::State_Off);
            // The hovered look for the box its link is under the pointer or pressed.
            if (lit(piece.Link)) option.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
            break;
        }
        case THyperPiece::TKind::Separator:
            painter.fillRect(x, y + lineHeight / 2, layout_.Width(), 2, QColor(192, 192, 255));
            painter.fillRect(x + 1, y + lineHeight / 2 + 1, layout_.Width(), 1,
                             QColor(224, 224, 224));
            // A separator ends its line; pieces after it are not drawn.
            return;
        case THyperPiece::TKind::Glyph: {
            QImage glyph =
                SharedGlyphImage(static_cast<int>(piece.Number), ColorOf(piece.State.Background));
            if (glyph.isNull()) break;
            if (lit(piece.Link)) glyph = WashedOut(std::move(glyph));
            QPixmap pixmap = QPixmap::fromImage(glyph);
            // The colour of the top left pixel becomes transparent. It is read after the washing
            // out, so it still matches the rest of the glyph's background.
            pixmap.setMask(pixmap.createMaskFromColor(glyph.pixelColor(0, 0)));
            painter.drawPixmap(x, y + (lineHeight - pixmap.height()) / 2, pixmap);
            break;
        }
        case THyperPiece::TKind::Swatch: {
            const int32_t side = metrics_.SwatchSize;
            const QRect square(x, y + (lineHeight - side) / 2, side, side);
            // For a swatch the piece's number is the colour itself, while a glyph uses it as the
            // glyph's id.
            painter.fillRect(square, ColorOf(piece.Number));
            FrameRect(painter, square, Qt::black);
            break;
        }
        }
    }
}

// Breaks the text at spaces so that each line fits, keeping the line breaks it already has. With
// room for eight equally wide characters, "open the file" becomes "open the" and "file", and the
// single word "abcdefghijk" is cut into "abcdefgh" and "ijk".
QString FitHintToWidth(const QString& text, const QFontMetrics& metrics, int32_t maxWidth) {
    const auto fits = [&](const QString& line) {
        return metrics.horizontalAdvance(line) <= maxWidth;
    };
    // The end of the longest head of `word` that fits, at least one whole character.
    const auto fittingHead = [&](const QString& word) {
        // The first character is taken without measuring, so the caller's loop always moves on.
        // Surrogate pairs count as one character and are never split.
        qsizetype end = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        while (end < word.size()) {
            const qsizetype next =
                end + (word.at(end).isHighSurrogate() && end + 1 < word.size() ? 2 : 1);
            if (!fits(word.left(next))) break;
            end = next;
        }
        return end;
    };
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '))) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.isEmpty()) out.append(line);
            line.clear();
            while (!fits(word)) {
                const qsizetype end = fittingHead(word);
                if (end >= word.size()) break; // one character wider than the limit
                out.append(word.left(end));
                word.remove(0, end);
            }
            // What is left of a cut word starts the next line, and the following words may still
            // join it.
            line = word;
        }
        out.append(line);
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace vel
