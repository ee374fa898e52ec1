/*
 * Shows a pop-up list from which one string is picked, and paints it entirely by itself. The form
 * passes mouse, keyboard and repeat-timer input to its TBrowseListModel, which holds the current
 * row, the scroll position and the typed text; the layout computed from the measured items
 * supplies the rectangles for both painting and hit tests. A pick closes the form before it calls
 * the handler. The repeat callback, the open flag and the remembered position are shared at file
 * level: the constructor sets or reads them, and the destructor resets or saves them.
 */
#include "ui/gui/BrowseStrList.h"

#include "platform/text/Locale.h"
#include "ui/Resources.h"
#include "ui/gui/QtGeometry.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace vel {

std::function<void()> PopupRepeatCallback;
bool PopupListOpen = false;

namespace {

// Where the last picker was left.
TBrowseListMemory pickerMemory;

std::vector<std::u16string> WideItems(const std::vector<std::string>& items) {
    std::vector<std::u16string> wide;
    wide.reserve(items.size());
    for (const std::string& item : items)
        wide.push_back(QString::fromStdString(item).toStdU16String());
    return wide;
}

QString Q(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The glyph strip with its transparent colour (the bottom-left pixel's) made the face.
QImage LoadGlyphs(const QColor& face) {
    const std::span<const uint8_t> data = GetResourceData("BROWSESTRLST", "BITMAP");
    QImage image = QImage::fromData(data.data(), static_cast<int>(data.size()), "BMP")
                       .convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return image;
    // Read before the loop, because the loop overwrites this very pixel with the face colour.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == transparent) image.setPixel(x, y, face.rgb());
    return image;
}

TBrowseListLayout MeasureItems(const std::vector<std::u16string>& items, const QFontMetrics& fm) {
    int32_t widest = 0;
    for (const std::u16string& item : items)
        widest = std::max(widest, static_cast<int32_t>(fm.horizontalAdvance(Q(item))));
    const QRect monitor = MainMonitorRect();
    return LayoutBrowseList(static_cast<int32_t>(items.size()), widest, fm.height(),
                            monitor.width(), monitor.height());
}

} // namespace

TBrowseStrListForm::TBrowseStrListForm(const std::vector<std::string>& items, TBrowsePick onPick,
                                       int32_t x, int32_t y)
    : Model(WideItems(items), 1, UserDefaultLangId()), OnPick(std::move(onPick)) {
    PopupListOpen = true;
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent); // the background is never erased separately
    glyphs_ = LoadGlyphs(palette().color(QPalette::Button));
    Geometry = MeasureItems(Model.Items(), fontMetrics());
    // The visible count is known only after the items are measured, so the first model, built with
    // a count of 1, merely supplies the converted items for the layout. The remembered position
    // must be restored into this second model, since the first is replaced.
    Model = TBrowseListModel(Model.Items(), Geometry.VisibleCount, UserDefaultLangId());
    Model.Restore(pickerMemory);
    PopupRepeatCallback = [this] { AutoRepeat(); };

    resize(Geometry.Width, Geometry.Height);
    const QRect monitor = MainMonitorRect();
    // The marker is looked for in x alone; y is then ignored.
    if (x == kCentreOverMainForm) {
        QWidget* main = ShellServices().MainWindow();
        const QRect over = main ? main->frameGeometry() : monitor;
        x = over.left() + (over.width() - width()) / 2;
        y = over.top() + (over.height() - height()) / 2;
    } else {
        // Computed from left and width because QRect::right() and bottom() lie one pixel short of
        // the edge.
        const int32_t right = monitor.left() + monitor.width();
        const int32_t bottom = monitor.top() + monitor.height();
        if (x + width() > right)
            x = right - width();
        else if (x < 0)
            x = 0;
        // A list that would pass the bottom opens upwards from the anchor if it fits there: with a
        // bottom of 1080, y 1000 and height 300 give 700. Otherwise it is pushed up to the edge: y
        // 200 and height 1000 give 80.
        if (y + height() > bottom)
            y = height() < y ? y - height() : bottom - height();
        else if (y < 0)
            y = 0;
    }
    move(x, y);
}

TBrowseStrListForm::~TBrowseStrListForm() {
    Model.Remember(pickerMemory);
    PopupListOpen = false;
    PopupRepeatCallback = nullptr;
}

// Hidden by losing the activation: a picker shown by ShowBrowseList goes as on Esc.
void TBrowseStrListForm::hideEvent(QHideEvent* event) {
    TPopupStayOnTopForm::hideEvent(event);
    // Deferred, because the form is still handling its own event, and after close() its callers
    // are still on the stack.
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

void TBrowseStrListForm::SetCurrent(int32_t index) {
    if (!Model.SetCurrent(index)) return;
    Model.CheckTypedText();
    update();
}

int32_t TBrowseStrListForm::RowAt(QPoint at) const {
    const QRect list = ToQRect(Geometry.ListRect);
    if (!list.contains(at)) return -1;
    // With rows 20 high and TopIndex 5, a point 45 pixels below the list's top is in row 7.
    const int32_t row = Model.TopIndex + (at.y() - list.top()) / Geometry.ItemHeight;
    // Space below the last item counts as the last item; an empty list gives -1, the same as a
    // point outside.
    return std::min(row, Model.Count() - 1);
}

int32_t TBrowseStrListForm::ButtonAt(QPoint at) const {
    if (!Geometry.Scrollable) return bbNone;
    // The index is at once the TBrowseButton value, the place in ButtonRects and the glyph's
    // column in the strip, so the three orders must agree.
    for (int32_t i = 0; i < 6; ++i)
        if (ToQRect(Geometry.ButtonRects[i]).contains(at)) return i;
    return bbNone;
}

void TBrowseStrListForm::RunButton(uint8_t button) {
    if (Model.Press(static_cast<TBrowseButton>(button))) update();
}

void TBrowseStrListForm::Pick() {
    // The index and the handler are copied to locals before close(), so the call below no longer
    // depends on the form's members.
    const int32_t index = Model.CurrentIndex;
    TBrowsePick pick = OnPick; // the handler may free the picker's owner
    close();
    if (pick) pick(index);
}

void TBrowseStrListForm::AutoRepeat() {
    // A tick with the mouse off the pressed button is not counted; repeating goes on when the
    // mouse comes back.
    if (PressedButton == bbNone || ButtonAt(mouse_) != PressedButton) return;
    // The first tick only counts, which makes a short delay; from the second on, each tick runs
    // the button.
    if (++RepeatCount >= 2) RunButton(PressedButton);
}

void TBrowseStrListForm::mousePressEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    MouseDown = true;
    // Pressing only makes the row current. The pick waits for the release, so the user can still
    // drag to another row or leave the list.
    if (const int32_t row = RowAt(mouse_); row >= 0) SetCurrent(row);
    const int32_t button = ButtonAt(mouse_);
    if (button != bbNone) { // Qt keeps the mouse with the pressed widget
        PressedButton = static_cast<uint8_t>(button);
        RepeatCount = 0;
    }
}

void TBrowseStrListForm::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    // While a button is held, only the position is updated, which AutoRepeat needs; rows passed
    // over do not become current.
    if (PressedButton != bbNone) return;
    if (const int32_t row = RowAt(mouse_); row >= 0) SetCurrent(row);
}

void TBrowseStrListForm::mouseReleaseEvent(QMouseEvent* event) {
    // Drops a release whose press this form did not get, such as the end of a click that opened
    // the list.
    if (!MouseDown) return;
    MouseDown = false;
    mouse_ = event->position().toPoint();
    const uint8_t pressed = PressedButton;
    // Cleared before the button runs, so the repaint that follows no longer shows it pressed.
    PressedButton = bbNone;
    if (pressed == bbNone) {
        if (RowAt(mouse_) >= 0) Pick();
        return;
    }
    // A line button that the timer has already run does not step once more on release. After a
    // quick click the count is 0 or 1, so the release does the single step. The other buttons run
    // on release however long they were held.
    const bool held = RepeatCount >= 2 && (pressed == bbLineUp || pressed == bbLineDown);
    if (ButtonAt(mouse_) == pressed && !held) RunButton(pressed);
    RepeatCount = 0;
}

void TBrowseStrListForm::keyPressEvent(QKeyEvent* event) {
    using M = TBrowseListModel;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Pick();
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_PageUp:
        return SetCurrent(Model.MoveTarget(M::mvPageUp));
    case Qt::Key_PageDown:
        return SetCurrent(Model.MoveTarget(M::mvPageDown));
    case Qt::Key_Home:
        return SetCurrent(Model.MoveTarget(M::mvHome));
    case Qt::Key_End:
        return SetCurrent(Model.MoveTarget(M::mvEnd));
    case Qt::Key_Up:
        return SetCurrent(Model.MoveTarget(M::mvUp));
    case Qt::Key_Down:
        return SetCurrent(Model.MoveTarget(M::mvDown));
    default:
        break;
    }
    const std::u16string typed = event->text().toStdU16String();
    // Control characters and Ctrl combinations are no type-ahead and go to the base class.
    if (typed.empty() || typed[0] < 32 || (event->modifiers() & Qt::ControlModifier)) {
        TPopupStayOnTopForm::keyPressEvent(event);
        return;
    }
    // One key event can carry several UTF-16 units. The first one refused ends the loop with a
    // single beep, and those accepted before it stay typed.
    for (const char16_t c : typed)
        if (!Model.TypeChar(c)) {
            if (Beep) Beep();
            break;
        }
    update();
}

QRect TBrowseStrListForm::CaretRect() const {
    const QRect list = ToQRect(Geometry.ListRect);
    // The same 17-pixel indent as the row text in paintEvent; the two must change together.
    int32_t x = list.left() + 17;
    if (Model.CurrentIndex < Model.Count()) {
        const std::u16string& item = Model.Items()[Model.CurrentIndex];
        // Measures the item's own first characters, as many as were typed, so the caret meets the
        // text as it is drawn.
        x += fontMetrics().horizontalAdvance(
            Q(item.substr(0, std::min(item.size(), Model.TypedText.size()))));
    }
    // With rows 20 high, the caret of the third visible row starts 43 pixels below the list's top
    // and is 14 high.
    const int32_t y = list.top() + 3 + (Model.CurrentIndex - Model.TopIndex) * Geometry.ItemHeight;
    return QRect(x, y, 1, Geometry.ItemHeight - 6);
}

void TBrowseStrListForm::PaintButtons(QPainter& p) {
    const QRect top(3, 3, width() - 6, Geometry.ItemHeight);
    const QRect bottom(3, height() - Geometry.ItemHeight - 3, width() - 6, Geometry.ItemHeight);
    p.fillRect(top, palette().color(QPalette::Button));
    p.fillRect(bottom, palette().color(QPalette::Button));
    // Without the bitmap the two bars are still filled, only without arrows.
    if (glyphs_.isNull()) return;
    // Glyphs are never shrunk below their 9 by 10 cell; at 144 dpi the factor 1.5 gives 13 by 15.
    const qreal scale = std::max<qreal>(1.0, logicalDpiX() / 96.0);
    for (int32_t i = 0; i < 6; ++i) {
        const bool enabled = Model.CanScroll(static_cast<TBrowseButton>(i));
        // Enabled glyphs form the upper row of the strip and disabled ones the lower: button 2,
        // when disabled, is cut at (18, 10).
        const QImage glyph = glyphs_.copy(i * 9, enabled ? 0 : 10, 9, 10)
                                 .scaled(int(9 * scale), int(10 * scale), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
        const QRect r = ToQRect(Geometry.ButtonRects[i]);
        if (PressedButton == i) p.fillRect(r, palette().color(QPalette::Midlight));
        p.drawImage(r.left() + (r.width() - glyph.width()) / 2,
                    r.top() + (r.height() - glyph.height()) / 2, glyph);
    }
}

void TBrowseStrListForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& colors = palette();
    // Must cover the whole widget, since WA_OpaquePaintEvent keeps Qt from clearing it first.
    p.fillRect(rect(), colors.color(QPalette::Button));
    // a sunken frame: dark shadow, shadow and window lines
    p.setPen(colors.color(QPalette::Shadow));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, hence
    // the -1.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(colors.color(QPalette::Dark));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    const QRect list = ToQRect(Geometry.ListRect);
    const int32_t ih = Geometry.ItemHeight;
    const QFontMetrics fm = fontMetrics();
    for (int32_t i = Model.TopIndex;
         i < std::min(Model.Count(), Model.TopIndex + Model.VisibleCount()); ++i) {
        const QRect row(list.left(), list.top() + (i - Model.TopIndex) * ih, list.width(), ih);
        const bool current = i == Model.CurrentIndex;
        p.fillRect(row, colors.color(current ? QPalette::Highlight : QPalette::Button));
        p.setPen(colors.color(current ? QPalette::HighlightedText : QPalette::ButtonText));
        // shortened character by character, with "...", until it fits
        QString text = Q(Model.Items()[i]);
        // The 17-pixel indent is kept free on both sides.
        const int32_t room = row.width() - 34;
        if (fm.horizontalAdvance(text) > room) {
            // The empty test ends the loop in a row too narrow even for the dots, which are then
            // drawn alone.
            while (!text.isEmpty() && fm.horizontalAdvance(text + "...") > room)
                text.chop(1);
            text += "...";
        }
        p.drawText(row.left() + 17, row.top() + 3 + fm.ascent(), text);
    }
    if (Geometry.Scrollable) PaintButtons(p);
    // Painted last, so that the row's highlight does not cover it.
    if (hasFocus()) p.fillRect(CaretRect(), colors.color(QPalette::Text));
}

TBrowseStrListForm* ShowBrowseList(const std::vector<std::string>& items, const QRect& anchor,
                                   TBrowsePick onPick) {
    // Callers must expect a null result. A returned pointer is valid only until the form closes,
    // since the form deletes itself.
    if (items.empty()) return nullptr;
    auto* form = new TBrowseStrListForm(items, std::move(onPick), anchor.left(), anchor.top());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->activateWindow();
    form->setFocus();
    return form;
}

} // namespace vel
