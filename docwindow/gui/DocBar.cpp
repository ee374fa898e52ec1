/*
 * Shows one button per open document and turns clicks, button drags and foreign drags into calls
 * on the Host hooks. The order of the open list is the order of the buttons: Rebuild reads the
 * list and makes the buttons, SetActiveDocument marks one, and Arrange asks ArrangeDocBar for the
 * geometry and applies it. Inside the tool band a second TDocBar in a small window takes the
 * buttons that do not fit; the two point at each other through partner_, and overflow_ tells which
 * is which. Because buttons can outlive their documents for a while, document pointers are checked
 * against the open list before use in painting, saving and activation.
 */
#include "docwindow/gui/DocBar.h"

#include "core/Settings.h"
#include "engine/model/Document.h"
#include "ui/MessageBox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace vel {

namespace {

constexpr uint16_t kDocBarFileExts = 0x80;
constexpr uint16_t kDocBarSorted = 0x400;
constexpr int32_t kDragStart = 5;
constexpr uint32_t kDragAndDropOption = 0x1;
constexpr int32_t kDragOverDelayMs = 1000;
constexpr int32_t kOverflowDelayMs = 500;
constexpr int32_t kOverflowCloseMs = 200;
constexpr int32_t kActivateDocumentCommand = 90100; // "More..."

Qt::DropAction DocBarDropAction(const QDropEvent& event) {
    // Only Ctrl alone asks for a copy; with Shift added the comparison fails. A source that offers
    // just a copy gets one without Ctrl, while Ctrl on a source that offers just a move yields
    // IgnoreAction.
    const bool copy = event.modifiers() == Qt::ControlModifier;
    if (!copy && (event.possibleActions() & Qt::MoveAction)) return Qt::MoveAction;
    if (event.possibleActions() & Qt::CopyAction) return Qt::CopyAction;
    return Qt::IgnoreAction;
}

QString DocBarDisplayName(const TDoc& doc) {
    QString name = QFileInfo(QString::fromStdString(doc.FileName)).fileName();
    if (name.isEmpty()) name = QStringLiteral("Untitled");
    if ((Options().View.ViewFlags & kDocBarFileExts) == 0) {
        // Only the last extension goes, so "plan.v2.rtf" becomes "plan.v2". A dot in first place
        // is kept, or ".rtf" would leave an empty caption.
        const qsizetype dot = name.lastIndexOf('.');
        if (dot > 0) name.truncate(dot);
    }
    return name;
}

// The icon the desktop's theme gives the file's type; none when the theme has none.
QIcon DocBarIconFor(const QString& path) {
    static QMimeDatabase database;
    const QMimeType type =
        path.isEmpty() ? database.mimeTypeForName("text/rtf") : database.mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

} // namespace

// ---- the buttons ----

TDocBarButton::TDocBarButton(TDocBar& bar, TDoc* document, QString name, QString path)
    : QAbstractButton(&bar), bar_(bar), document_(document), name_(std::move(name)),
      path_(std::move(path)) {
    setText(name_);
    setToolTip(path_.isEmpty() ? name_ : path_);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::NoContextMenu); // the bar's menu
    // The keyboard stays with the document: a focused button that the bar rebuilds away
    // would hand the focus, and with it the activation, to another document window.
    setFocusPolicy(Qt::NoFocus);
    RefreshIcon();
    hide();
}

void TDocBarButton::RefreshIcon() {
    icon_ = DocBarIconFor(path_);
    update();
}

// Fitting starts from the full name_ and not from the text now shown, so a caption shortened
// earlier grows back when the button becomes wider. Arrange calls this whenever it places the
// button.
void TDocBarButton::FitCaption(int32_t width) {
    const QFontMetrics metrics(font());
    const std::u16string name = name_.toStdU16String();
    const std::u16string caption = FitDocBarCaption(
        name, width,
        [&metrics](std::u16string_view text) {
            return static_cast<int32_t>(metrics.horizontalAdvance(
                QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))));
        },
        DocBarMetrics());
    setText(QString::fromStdU16String(caption));
}

void TDocBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    const bool active = isChecked();
    option.state |= active ? QStyle::State_Sunken : QStyle::State_Raised;
    if (active || underMouse())
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    // The icon is 16 pixels at 96 dpi and 24 at 144, but never taller than the button. In a button
    // 24 high a 16 pixel icon gets a margin of 4 and the text starts at 4 + 16 + 8 = 28, also when
    // there is no icon, so captions line up.
    const int32_t iconSize = std::min(16 * logicalDpiX() / 96, height());
    const int32_t m = std::max(0, (height() - iconSize) / 2);
    int32_t x = m;
    if (!icon_.isNull()) icon_.paint(&painter, QRect(m, m, iconSize, iconSize));
    x += iconSize + 2 * m;
    // IsOpen compares addresses only and has to stand before the read of Modified: a repaint can
    // come after the document was closed and before the bar is rebuilt.
    const bool modified = document_ && bar_.IsOpen(document_) && document_->Modified;
    painter.setPen(modified ? QColor(255, 0, 0) : palette().color(QPalette::ButtonText));
    if (document_)
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    else
        painter.drawText(rect(), Qt::AlignCenter, text());
}

void TDocBarButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        if (dragging_) {
            dragging_ = pressed_ = false;
            bar_.DragEnded(*this, QPoint(-100000, -100000));
        }
        return;
    }
    // A press only records where it began; activation waits for the release, since the same press
    // may become a drag. The base class is not called, so a click never toggles the checked state,
    // which Arrange sets from the active index.
    pressPoint_ = event->position().toPoint();
    pressed_ = true;
    dragging_ = false;
}

void TDocBarButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
        bar_.ButtonHovered(*this);
        return;
    }
    // Five pixels on either axis start the drag. From then on dragging_ stays set, even if the
    // pointer returns to where it was pressed, and positions go to the bar in the bar's own
    // coordinates.
    if (!dragging_ && (std::abs(at.x() - pressPoint_.x()) >= kDragStart ||
                       std::abs(at.y() - pressPoint_.y()) >= kDragStart))
        dragging_ = true;
    if (dragging_) bar_.DragMoved(*this, mapTo(&bar_, at));
}

void TDocBarButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release that follows a double click finds pressed_ false, because the double click
    // handler does not set it, and so does not activate a second time.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        dragging_ = false;
        bar_.DragEnded(*this, mapTo(&bar_, at));
        return;
    }
    if (rect().contains(at) && document_) bar_.ActivateDocument(*document_);
}

void TDocBarButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && document_ && bar_.Host.Save && bar_.IsOpen(document_))
        bar_.Host.Save(*document_);
}

void TDocBarButton::enterEvent(QEnterEvent*) {
    bar_.ButtonHovered(*this);
}

// ---- the bar ----

TDocBar::TDocBar(QWidget* parent) : QWidget(parent) {
    setObjectName("DocBar");
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMouseTracking(true);
    auto makeArrow = [this](Qt::ArrowType arrow, int32_t tag, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, tag] { ScrollClick(tag); });
        return button;
    };
    back_ = makeArrow(Qt::LeftArrow, -1, "DocBarBack");
    forward_ = makeArrow(Qt::RightArrow, +1, "DocBarForward");
    closeGlyph_ = new QToolButton(this);
    closeGlyph_->setObjectName("DocBarClose");
    closeGlyph_->setToolTip("Close");
    closeGlyph_->setAutoRaise(true);
    closeGlyph_->setText(QStringLiteral("\u00D7"));
    closeGlyph_->hide();
    connect(closeGlyph_, &QToolButton::clicked, this, [this] { CloseHotDocument(); });
    setAcceptDrops(true);
    dragOverTimer_ = new QTimer(this);
    dragOverTimer_->setSingleShot(true);
    dragOverTimer_->setInterval(kDragOverDelayMs);
    // ActivateDocument first looks for the address in the open list, so a document closed while
    // the timer was running is not activated.
    connect(dragOverTimer_, &QTimer::timeout, this, [this] {
        if (dragOver_) ActivateDocument(*dragOver_);
    });
}

// The slot forgets the bar's event filter by itself.
TDocBar::~TDocBar() = default;

int32_t TDocBar::Position() const {
    // The overflow bar counts as embedded whatever the option says, since it has no slot of its
    // own and would otherwise be laid out as a bar at the top.
    if (overflow_) return dbpEmbedded;
    const int32_t position = Options().View.DocBarAlign;
    // Until the main window puts it inside the tool band the bar stands at the top.
    if (position == dbpEmbedded) return slot_ ? dbpEmbedded : dbpTop;
    return position >= dbpTop && position <= dbpRight ? position : dbpTop;
}

int32_t TDocBar::Rows() const {
    return std::clamp<int32_t>(Options().View.DocBarRows, 1, 5);
}

bool TDocBar::Sorted() const {
    return (Options().View.ViewFlags & kDocBarSorted) != 0;
}

void TDocBar::ActivateDocument(TDoc& document) {
    if (!Host.Activate || !IsOpen(&document)) return;
    Host.Activate(document);
    // The host is asked again rather than the requested document being marked, so the pressed
    // button shows what is really active.
    SetActiveDocument(Host.Active ? Host.Active() : nullptr, false);
}

// Looks for the address without dereferencing it, so it may be asked about a document that is
// already gone. Without the Documents hook nothing counts as open.
bool TDocBar::IsOpen(const TDoc* document) const {
    if (!Host.Documents) return false;
    const std::vector<TDoc*> open = Host.Documents();
    return std::find(open.begin(), open.end(), document) != open.end();
}

int32_t TDocBar::IndexOfDocument(const TDoc* document) const {
    for (int32_t i = ButtonCount() - 1; i >= 0; --i)
        if (Button(i)->Document() == document) return i;
    return -1;
}

void TDocBar::Rebuild() {
    if (overflow_) return; // its main bar makes its buttons
    std::vector<TDoc*> open = Host.Documents ? Host.Documents() : std::vector<TDoc*>{};
    // Sorted buttons sort the open list itself: the Window menu shows the same order.
    if (Sorted() && Host.Move) {
        std::vector<TDoc*> sorted = open;
        // The sort is stable so that documents with equal names keep their order and do not change
        // places at each rebuild.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TDoc* a, const TDoc* b) {
            return DocBarDisplayName(*a).compare(DocBarDisplayName(*b), Qt::CaseInsensitive) < 0;
        });
        if (sorted != open) {
            // Filling the places from the front leaves the earlier ones settled: C, A, B becomes
            // A, C, B after the first move and A, B, C after the second. The list is read again
            // afterwards, as the copy in open still has the former order.
            for (size_t i = 0; i < sorted.size(); ++i)
                Host.Move(*sorted[i], static_cast<int32_t>(i));
            open = Host.Documents();
        }
    }
    hot_ = nullptr;
    closeGlyph_->hide();
    if (Position() == dbpEmbedded) {
        RebuildEmbedded(open);
    } else {
        MakeButtons(open, 0);
        // Outside the tool band every document has its button on this bar, so a partner left from
        // an embedded layout is closed and emptied.
        if (partner_) {
            CloseOverflow();
            partner_->MakeButtons({}, 0);
        }
    }
    SetActiveDocument(Host.Active ? Host.Active() : nullptr, true);
    updateGeometry();
    update();
}

void TDocBar::MakeButtons(const std::vector<TDoc*>& documents, int32_t first) {
    // The place in the open list of this bar's button 0. It is 0 on the main bar and the number of
    // buttons shown there on the overflow bar, and it converts between button indexes and places
    // in the open list during drags.
    firstIndex_ = first;
    hot_ = nullptr;
    closeGlyph_->hide();
    // A rebuild may be reached from one of these buttons' own handlers, so they are deleted later,
    // from the event loop, and hidden at once to leave the bar meanwhile. hot_ was cleared above
    // because it would point to one of them.
    for (TDocBarButton* button : buttons_)
        button->deleteLater(), button->hide();
    buttons_.clear();
    for (TDoc* doc : documents) {
        auto* button = new TDocBarButton(*this, doc, DocBarDisplayName(*doc),
                                         QString::fromStdString(doc->FileName));
        button->setCheckable(true);
        buttons_.push_back(button);
    }
}

void TDocBar::RebuildEmbedded(const std::vector<TDoc*>& open) {
    TEmbeddedDocBarInput in;
    in.Count = static_cast<int32_t>(open.size());
    in.Width = width();
    in.Rows = place_.Rows;
    in.ToolbarsOnTop = place_.ToolbarsOnTop;
    if (const QScreen* display = screen()) {
        in.ScreenWidth = display->geometry().width();
        in.ScreenHeight = display->geometry().height();
    }
    in.ToolButtonHeight = place_.ToolButtonHeight;
    in.Spacing = place_.Spacing;
    const TEmbeddedDocBarSplit split = SplitEmbeddedDocBar(in, DocBarMetrics());
    perRow_ = split.PerRow;
    beyond_ = 0;
    const auto begin = open.begin();
    // The open list is cut into consecutive runs. With Shown 8 and Overflow 12, this bar gets
    // documents 0 to 7 and the partner 8 to 19, with 8 as its first index; the count beyond those
    // is only passed on to the partner's layout.
    MakeButtons({begin, begin + split.Shown}, 0);
    if (split.Overflow == 0) {
        if (partner_) {
            CloseOverflow();
            partner_->MakeButtons({}, 0);
        }
        return;
    }
    TDocBar& partner = Partner();
    partner.place_ = place_;
    partner.perRow_ = split.OverflowPerRow;
    partner.beyond_ = split.Beyond;
    partner.MakeButtons({begin + split.Shown, begin + split.Shown + split.Overflow}, split.Shown);
    // This has to follow MakeButtons, as the count comes from the partner's buttons. The partner
    // still has its former width here, so the new one is put in by hand to compute the height the
    // window needs.
    TDocBarLayoutInput size = partner.LayoutInput();
    size.Width = split.OverflowWidth;
    const int32_t height = std::max(1, ArrangeDocBar(size, DocBarMetrics()).Height);
    partner.setGeometry(0, 0, split.OverflowWidth, height);
    overflowWindow_->resize(split.OverflowWidth, height);
    if (OverflowOpen()) PlaceOverflowWindow();
}

void TDocBar::SetActiveDocument(TDoc* document, bool scrollToActive) {
    // The index is local to each bar, so the bar without the document gets -1 and shows no pressed
    // button. The overflow_ test keeps the partner from reaching back to the main bar, since its
    // partner_ points there.
    activeIndex_ = IndexOfDocument(document);
    Arrange(scrollToActive);
    if (partner_ && !overflow_) {
        partner_->activeIndex_ = partner_->IndexOfDocument(document);
        partner_->Arrange(false);
    }
}

// ---- inside the tool band ----

void TDocBar::Embed(QWidget& slot, const TEmbeddedDocBarPlace& place, bool shown) {
    place_ = place;
    embeddedShown_ = shown;
    if (slot_ != &slot) {
        if (slot_) slot_->removeEventFilter(this);
        slot_ = &slot;
        // Beside the slot rather than in it: the slot's own controls come and go with its
        // settings, and so would the bar.
        setParent(slot.parentWidget());
        slot.installEventFilter(this);
    }
    // Lifts size limits set earlier, such as the fixed height from dragging the row edge, which
    // would otherwise override the geometry taken from the slot.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FollowSlot();
}

void TDocBar::FollowSlot() {
    if (!slot_) return;
    const QRect r = slot_->geometry();
    // The slot and the bar share a parent, so the slot's geometry can be used directly, with 3
    // pixels left free on each side: a slot of 200 by 30 at (10, 5) gives a bar of 194 by 24 at
    // (13, 8).
    setGeometry(r.x() + 3, r.y() + 3, std::max(1, r.width() - 6), std::max(1, r.height() - 6));
    // isHidden is true only when the slot itself was hidden. isVisible would also be false while a
    // parent is not shown yet, and would hide the bar for that reason.
    setVisible(embeddedShown_ && !slot_->isHidden());
    raise();
}

void TDocBar::Unembed() {
    if (!slot_) return;
    slot_->removeEventFilter(this);
    // With the slot gone Position answers top for the embedded setting, until Embed supplies
    // another one.
    slot_ = nullptr;
    CloseOverflow();
}

// Makes the overflow window and its bar at the first need and then keeps them. Qt's parent chain
// owns them: the window belongs to this bar and the partner to the window.
TDocBar& TDocBar::Partner() {
    if (partner_) return *partner_;
    overflowWindow_ = new QFrame(this, Qt::Tool | Qt::FramelessWindowHint |
                                           Qt::WindowDoesNotAcceptFocus);
    overflowWindow_->setObjectName("DocBarOverflow");
    overflowWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
    overflowWindow_->installEventFilter(this);
    partner_ = new TDocBar(overflowWindow_);
    partner_->setObjectName("DocBarOverflowBar");
    partner_->overflow_ = true;
    partner_->partner_ = this;
    // The hooks are copied once, here, so they have to be set on the main bar before its first
    // overflow; later changes to Host do not reach the partner.
    partner_->Host = Host;
    auto* more = new QToolButton(partner_);
    more->setObjectName("DocBarMore");
    more->setText(QStringLiteral("More..."));
    more->setAutoRaise(true);
    more->hide();
    connect(more, &QToolButton::clicked, this, [this] {
        CloseOverflow();
        if (Host.Execute) Host.Execute(kActivateDocumentCommand);
    });
    partner_->more_ = more;
    return *partner_;
}

bool TDocBar::OverflowOpen() const {
    return overflowWindow_ && overflowWindow_->isVisible();
}

void TDocBar::PlaceOverflowWindow() {
    // Below the bar on a band at the top, else beside it.
    const QPoint at = place_.ToolbarsOnTop ? mapToGlobal(QPoint(0, height() + 3))
                                           : mapToGlobal(QPoint(width() + 3, 0));
    overflowWindow_->move(at);
}

void TDocBar::OpenOverflow() {
    if (overflow_ || !partner_ || partner_->ButtonCount() == 0 || !isVisible()) return;
    PlaceOverflowWindow();
    overflowWindow_->show();
    overflowWindow_->raise();
    partner_->show();
    partner_->Arrange(false);
}

void TDocBar::CloseOverflow() {
    if (overflowTimer_) overflowTimer_->stop();
    if (overflowWindow_) overflowWindow_->hide();
}

void TDocBar::enterEvent(QEnterEvent*) {
    // The pointer resting on the bar half a second opens the overflow window.
    if (overflow_ || !partner_ || partner_->ButtonCount() == 0 || OverflowOpen()) return;
    if (!overflowTimer_) {
        overflowTimer_ = new QTimer(this);
        overflowTimer_->setSingleShot(true);
        overflowTimer_->setInterval(kOverflowDelayMs);
        connect(overflowTimer_, &QTimer::timeout, this, [this] {
            // The pointer is checked again when the time is up, as it may no longer be on the bar.
            if (underMouse()) OpenOverflow();
        });
    }
    overflowTimer_->start();
}

void TDocBar::CloseOverflowWhenLeft() {
    if (overflow_ || !OverflowOpen()) return;
    // The pause lets the pointer cross the 3 pixel gap between bar and window. A held mouse grab,
    // as during a button drag, keeps the window open too. The timer is bound to this bar and does
    // not fire after the bar is destroyed.
    QTimer::singleShot(kOverflowCloseMs, this, [this] {
        if (!underMouse() && !overflowWindow_->underMouse() && !QWidget::mouseGrabber())
            CloseOverflow();
    });
}

bool TDocBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == slot_ && slot_ &&
        (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show ||
         type == QEvent::Hide)) {
        // The slot's events are only observed, never consumed: the function goes on to the base
        // class in every case.
        FollowSlot();
    } else if (watched == overflowWindow_ && event->type() == QEvent::Leave) {
        CloseOverflowWhenLeft();
    }
    return QWidget::eventFilter(watched, event);
}

TDocBarLayoutInput TDocBar::LayoutInput() const {
    TDocBarLayoutInput input;
    input.Position = Position();
    input.Width = width();
    input.Height = height();
    input.Count = ButtonCount();
    input.Active = activeIndex_;
    // The scroll position goes round in a circle: Arrange passes the stored value in, the layout
    // may correct it, and the corrected value is stored for the next pass.
    input.FirstVisible = firstVisible_;
    input.Rows = Rows();
    if (input.Position == dbpEmbedded) {
        input.PerRow = perRow_;
        input.ToolButtonHeight = place_.ToolButtonHeight;
        input.Spacing = place_.Spacing;
        input.Overflow = overflow_;
        input.ToolbarsOnTop = place_.ToolbarsOnTop;
        input.DocumentsBeyond = beyond_;
    }
    return input;
}

void TDocBar::Arrange(bool scrollToActive) {
    // Applies the computed layout to the existing widgets without creating or deleting any.
    // activeIndex_ has to be up to date before the call, since it steers both the scrolling and
    // the checked state. The layout is kept in layout_, where the scroll arrows, the drop search
    // and the insertion mark read it later.
    TDocBarLayoutInput input = LayoutInput();
    input.ScrollToActive = scrollToActive;
    layout_ = ArrangeDocBar(input, DocBarMetrics());
    firstVisible_ = layout_.FirstVisible;
    const bool side = input.Position == dbpLeft || input.Position == dbpRight;
    back_->setArrowType(side ? Qt::UpArrow : Qt::LeftArrow);
    forward_->setArrowType(side ? Qt::DownArrow : Qt::RightArrow);
    auto place = [](QToolButton* arrow, const TDocBarRect& r, bool shown, bool enabled) {
        arrow->setVisible(shown);
        if (!shown) return;
        arrow->setGeometry(r.X, r.Y, r.Width, r.Height);
        arrow->setEnabled(enabled);
    };
    place(back_, layout_.Back, layout_.Arrows, layout_.BackEnabled);
    place(forward_, layout_.Forward, layout_.Arrows, layout_.ForwardEnabled);
    for (int32_t i = 0; i < ButtonCount(); ++i) {
        TDocBarButton* button = Button(i);
        button->setChecked(i == activeIndex_);
        // A button without a rectangle in the layout, or scrolled out of view, is hidden; its
        // index stays valid, so drags and activation are not affected.
        if (i >= static_cast<int32_t>(layout_.Buttons.size()) || !layout_.Shown(i)) {
            button->hide();
            continue;
        }
        const TDocBarRect& r = layout_.Buttons[static_cast<size_t>(i)];
        button->setGeometry(r.X, r.Y, r.Width, r.Height);
        button->FitCaption(r.Width);
        button->show();
    }
    if (more_) {
        more_->setVisible(layout_.More);
        const TDocBarRect& r = layout_.MoreRect;
        if (layout_.More) more_->setGeometry(r.X, r.Y, std::max(1, width() - 2 * r.X), r.Height);
    }
    // When scrolling hides the hovered button, the close glyph must go as well, or it would float
    // over another document's button and close the hidden one.
    if (hot_ && !hot_->isVisible()) hot_ = nullptr, closeGlyph_->hide();
}

void TDocBar::ScrollClick(int32_t tag) {
    // The tag is -1 for back and +1 for forward. The new first button is computed from the last
    // layout, and Arrange must not scroll to the active button here, as that could undo the click.
    firstVisible_ = ScrollDocBar(LayoutInput(), layout_, tag);
    Arrange(false);
}

QSize TDocBar::sizeHint() const {
    const TDocBarMetrics& m = DocBarMetrics();
    const int32_t position = Position();
    if (position == dbpEmbedded) return size();
    if (position == dbpLeft || position == dbpRight) {
        // A width setting of zero or less means 170 pixels. The other dimension is 0 because it is
        // left to the parent's layout.
        const int32_t width = Options().View.DocBarWidth;
        return QSize(width > 0 ? width : 170, 0);
    }
    // With a RowHeight of 22 and an Inset of 2, two rows give 2 * 22 + 4 + 1 = 49. mouseMoveEvent
    // uses the same formula for the fixed height, and the two have to stay equal.
    return QSize(0, Rows() * m.RowHeight + 2 * m.Inset + 1);
}

void TDocBar::resizeEvent(QResizeEvent*) {
    // Inside the tool band another width may give another count of buttons a row.
    if (Position() == dbpEmbedded && !overflow_ &&
        std::max(1, width() / std::max(1, DocBarMetrics().EmbeddedColumn)) != perRow_)
        QMetaObject::invokeMethod(this, [this] { Rebuild(); }, Qt::QueuedConnection);
    Arrange(false);
}

void TDocBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (Position() != dbpEmbedded)
        painter.fillRect(QRect(0, 0, width(), 1), palette().color(QPalette::Mid));
    // A negative x stands for no mark; (-1, -1) is the value that clears it.
    if (mark_.x() < 0) return;
    // The insertion mark of a button drag, with short caps at both ends.
    const int32_t h = DocBarMetrics().RowHeight, w = layout_.ButtonWidth;
    const QColor ink = palette().color(QPalette::WindowText);
    // markVertical_ describes the bar, not the line: on a bar at the left or right the buttons are
    // stacked, so the mark is a flat line as wide as a button, while otherwise it is an upright
    // one as high as a row.
    if (!markVertical_) {
        painter.fillRect(QRect(mark_.x() - 1, mark_.y(), 2, h), ink);
        painter.fillRect(QRect(mark_.x() - 3, mark_.y(), 6, 2), ink);
        painter.fillRect(QRect(mark_.x() - 3, mark_.y() + h - 2, 6, 2), ink);
    } else {
        painter.fillRect(QRect(mark_.x(), mark_.y() - 1, w, 2), ink);
        painter.fillRect(QRect(mark_.x(), mark_.y() - 3, 2, 6), ink);
        painter.fillRect(QRect(mark_.x() + w - 2, mark_.y() - 3, 2, 6), ink);
    }
}

TDocBar* TDocBar::PartnerAt(const QPoint& at, QPoint& there) const {
    // A point on this bar is never looked up on the partner, so this bar wins where the two
    // overlap. The output is meaningful only when a bar is returned.
    if (!partner_ || !partner_->isVisible() || rect().contains(at)) return nullptr;
    there = partner_->mapFromGlobal(mapToGlobal(at));
    return partner_->rect().contains(there) ? partner_ : nullptr;
}

void TDocBar::ClearDropMark() {
    if (mark_ == QPoint(-1, -1)) return;
    mark_ = QPoint(-1, -1);
    update();
}

// Runs on the bar under the pointer, not on the one the button came from. The source place is
// already an index in the open list, and this bar adds its own first index to the slot: slot 3 of
// an overflow bar that begins at 8 is 11. With drop false only the mark changes; the answer tells
// whether the document may go there.
bool TDocBar::PartnerDrag(TDoc& document, int32_t from, const QPoint& at, bool drop) {
    const TDocBarSlot slot = FindDropSlot(LayoutInput(), layout_, at.x(), at.y(), DocBarMetrics());
    // The places of both bars are places in the open list: this bar's first is firstIndex_.
    const int32_t to = slot.Found ? DocBarDropIndex(from, firstIndex_ + slot.Index, Sorted()) : -1;
    if (drop) {
        ClearDropMark();
        if (to < 0 || !Host.Move) return false;
        Host.Move(document, to);
        // Both bars are made again once the mouse handling is done with the button.
        TDocBar* main = overflow_ && partner_ ? partner_ : this;
        QMetaObject::invokeMethod(main, [main] { main->Rebuild(); }, Qt::QueuedConnection);
        return true;
    }
    const QPoint mark = to < 0 ? QPoint(-1, -1) : QPoint(slot.MarkX, slot.MarkY);
    markVertical_ = Position() == dbpLeft || Position() == dbpRight;
    if (mark != mark_) {
        mark_ = mark;
        update();
    }
    return to >= 0;
}

void TDocBar::DragMoved(TDocBarButton& button, const QPoint& at) {
    const int32_t from = IndexOfDocument(button.Document());
    QPoint there;
    if (TDocBar* other = PartnerAt(at, there); other && button.Document() && from >= 0) {
        // Over the partner bar: the mark is there.
        ClearDropMark();
        const bool fits = other->PartnerDrag(*button.Document(), firstIndex_ + from, there, false);
        setCursor(fits ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return;
    }
    // The pointer is back on this bar or outside both, so the partner's mark is removed; at most
    // one of the two bars shows a mark.
    if (partner_) partner_->ClearDropMark();
    const TDocBarSlot slot = FindDropSlot(LayoutInput(), layout_, at.x(), at.y(), DocBarMetrics());
    QPoint mark(-1, -1);
    if (!slot.Found) {
        // Off the bar the move cursor is shown, because a release there has an effect too:
        // DragEnded closes the document. A point that is neither a slot nor off the bar is
        // refused.
        setCursor(slot.OffBar ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    } else if (DocBarDropIndex(from, slot.Index, Sorted()) < 0) {
        setCursor(Qt::ForbiddenCursor);
    } else {
        setCursor(Qt::DragMoveCursor);
        mark = QPoint(slot.MarkX, slot.MarkY);
        markVertical_ = Position() == dbpLeft || Position() == dbpRight;
    }
    if (mark != mark_) {
        mark_ = mark;
        update();
    }
}

void TDocBar::DragEnded(TDocBarButton& button, const QPoint& at) {
    // The cursor and the mark are reset before any return, so that a drag that ends without a move
    // leaves no trace.
    unsetCursor();
    mark_ = QPoint(-1, -1);
    update();
    TDoc* doc = button.Document();
    if (!doc) return;
    QPoint there;
    if (TDocBar* other = PartnerAt(at, there)) {
        // Dropped on the partner bar: the document takes that place in the open list.
        const int32_t from = IndexOfDocument(doc);
        if (from >= 0) other->PartnerDrag(*doc, firstIndex_ + from, there, true);
        return;
    }
    if (partner_) partner_->ClearDropMark();
    const TDocBarSlot slot = FindDropSlot(LayoutInput(), layout_, at.x(), at.y(), DocBarMetrics());
    if (slot.Found) {
        const int32_t from = IndexOfDocument(doc);
        const int32_t to = DocBarDropIndex(from, slot.Index, Sorted());
        if (from < 0 || to < 0) return;
        // The document moves in the open list; the buttons follow it.
        if (Host.Move) Host.Move(*doc, firstIndex_ + to);
        // The button goes on being used by the mouse handling: the bar is made again later.
        TDocBar* main = overflow_ && partner_ ? partner_ : this;
        QMetaObject::invokeMethod(main, [main] { main->Rebuild(); }, Qt::QueuedConnection);
        // The present buttons are reordered at once so the drop shows without waiting for the
        // rebuild. The target counts places after the removal, so erasing comes first: moving A,
        // B, C, D from 0 to 2 gives B, C, A, D. The active index has to be looked up again, as the
        // move may have shifted it.
        auto* moved = buttons_[static_cast<size_t>(from)];
        buttons_.erase(buttons_.begin() + from);
        buttons_.insert(buttons_.begin() + to, moved);
        activeIndex_ = IndexOfDocument(Host.Active ? Host.Active() : nullptr);
        Arrange(false);
    } else if (slot.OffBar && Host.Close) {
        Host.Close(*doc);
    }
}

void TDocBar::ButtonHovered(TDocBarButton& button) {
    if (!button.Document()) return;
    if (hot_ != &button) {
        if (hot_) hot_->update();
        hot_ = &button;
    }
    // The single close glyph is shared by the buttons and moved to whichever is hovered. At 96 dpi
    // it is 12 + 4 = 16 pixels wide; on a button whose right edge is 99 it starts at 81, 2 pixels
    // below the top.
    const int32_t size = 12 * logicalDpiX() / 96 + 4;
    const QRect r = button.geometry();
    closeGlyph_->setGeometry(r.right() - size - 2, r.top() + 2, size, size);
    closeGlyph_->show();
    closeGlyph_->raise();
}

void TDocBar::CloseHotDocument() {
    closeGlyph_->hide();
    TDocBarButton* hot = hot_;
    // Cleared before the call, since closing may rebuild the bar and delete the button.
    hot_ = nullptr;
    if (!hot || !hot->Document() || !Host.Close) return;
    Host.Close(*hot->Document());
}

void TDocBar::leaveEvent(QEvent*) {
    if (overflowTimer_) overflowTimer_->stop();
    // The overflow bar has no window of its own to close; the main bar owns it, so the check is
    // passed there.
    if (overflow_ && partner_)
        partner_->CloseOverflowWhenLeft();
    else
        CloseOverflowWhenLeft();
    // The glyph lies over the hovered button, so the pointer being on it does not end the hover;
    // otherwise it would vanish before it could be clicked.
    if (hot_ && !closeGlyph_->underMouse()) {
        hot_->update();
        hot_ = nullptr;
        closeGlyph_->hide();
    }
}

bool TDocBar::NearInnerEdge(int32_t y) const {
    const int32_t position = Position();
    // The edge facing the document takes a tolerance of 2 pixels: on a top bar 49 high that is y
    // from 46 on. Bars at the sides or in the tool band answer false, so their rows cannot be
    // dragged.
    if (position == dbpTop) return std::abs(y - (height() - 1)) <= 2;
    if (position == dbpBottom) return y <= 2;
    return false;
}

void TDocBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && NearInnerEdge(event->position().toPoint().y()))
        resizingRows_ = true;
}

void TDocBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!resizingRows_) {
        if (NearInnerEdge(at.y()))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // Measured from the outer edge, which stays fixed while the inner one is dragged. On a bottom
    // bar 49 high, a pointer 22 pixels above it has y -22 and gives 71, hence more rows.
    const int32_t distance = Position() == dbpTop ? at.y() : height() - at.y();
    const int32_t rows = DocBarRowsForDistance(distance, DocBarMetrics());
    if (rows != Rows()) {
        // The option itself holds the row count, so it has to be written before Arrange, which
        // reads it through Rows().
        Options().View.DocBarRows = rows;
        updateGeometry();
        const TDocBarMetrics& m = DocBarMetrics();
        setFixedHeight(rows * m.RowHeight + 2 * m.Inset + 1);
        Arrange(false);
    }
}

void TDocBar::mouseReleaseEvent(QMouseEvent*) {
    resizingRows_ = false;
}

// ---- content dragged from elsewhere ----

TDoc* TDocBar::DocumentAt(const QPoint& at) const {
    // Hidden buttons keep their last geometry, so a scrolled-out button could match the point
    // without the visibility test.
    for (TDocBarButton* button : buttons_)
        if (button->isVisible() && button->geometry().contains(at)) return button->Document();
    return nullptr;
}

void TDocBar::dragEnterEvent(QDragEnterEvent* event) {
    if ((Options().Edit.EditFlags & kDragAndDropOption) == 0) return event->ignore();
    dragOver_ = nullptr;
    const Qt::DropAction action = DocBarDropAction(*event);
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void TDocBar::dragMoveEvent(QDragMoveEvent* event) {
    TDoc* doc = DocumentAt(event->position().toPoint());
    // The timer restarts only when the document under the pointer changes, not at each move, so
    // small movements on one button do not delay the activation. The active document needs no
    // timer. This comes before the action is checked, so hovering activates a window even when the
    // drop is refused.
    if (doc != dragOver_) {
        dragOverTimer_->stop();
        dragOver_ = doc;
        if (doc && (!Host.Active || Host.Active() != doc)) dragOverTimer_->start();
    }
    const Qt::DropAction action = doc ? DocBarDropAction(*event) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) return event->ignore();
    event->setDropAction(action);
    event->accept();
}

void TDocBar::dragLeaveEvent(QDragLeaveEvent*) {
    dragOverTimer_->stop();
    dragOver_ = nullptr;
}

void TDocBar::dropEvent(QDropEvent* event) {
    dragOverTimer_->stop();
    dragOver_ = nullptr;
    // Nothing is ever inserted through a button; files open, anything else gets the advice.
    std::vector<std::string> files;
    if (event->mimeData()->hasUrls())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // The drop is reported as ignored even when files are opened, so that a source offering a move
    // does not delete its data.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    if (!files.empty()) {
        // Opening waits for the event loop so that the drop can finish first, and the source is
        // not held up by loading or by a message box. The list is captured by value, because the
        // event is gone by then.
        if (Host.OpenFiles) QTimer::singleShot(0, this, [this, files] { Host.OpenFiles(files); });
        return;
    }
    QTimer::singleShot(0, this, [] {
        ShowInfoMessage("Sorry, but you cannot drop an item onto a document button.\n\n"
                        "But if you drag the item over a document button without releasing the "
                        "mouse button for about a second, the corresponding document window "
                        "will be activated and you can then drag the item into the document "
                        "window.");
    });
}

} // namespace vel
