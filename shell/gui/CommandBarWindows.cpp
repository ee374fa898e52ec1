/*
 * Implements the three windows that float around the command bars, and the sizes they share. An
 * overflow window carries a second bar linked to its owner, the banner hangs below that window,
 * and the advanced tooltip finds a place clear of both. Banner and tooltip are single instances
 * that move from bar to bar; their Bar field says whom they serve, and the hiding functions check
 * it so that one bar cannot close another's window. ScaleToolbarMetrics is the writer of the
 * shared metrics, which the tooltip and the band read afresh at each use.
 */
#include "shell/gui/CommandBarWindows.h"

#include "core/Settings.h"
#include "docwindow/DocBar.h"
#include "docwindow/Ruler.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandBarBand.h"
#include "ui/gui/RichViewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace vel {

namespace {

// These windows must not take the focus, or typing would stop reaching the document when one of
// them opens.
constexpr Qt::WindowFlags PopupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// The screen without the space taken by task bars and docks; the tooltip stays inside it. The
// fixed rectangle serves only when no screen is known at all.
QRect WorkArea(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// The whole screen, task bar included, which is what limits the banner.
QRect ScreenRect(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

// Carriage returns become the line feeds that Qt breaks lines at. Measuring and painting both use
// this, so the two agree.
QString BannerDisplayText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QFont BannerFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// The windows around the bars offer the band's menu.
void ShowBandMenu(QPoint global) {
    // Raises the band's own signal, so whatever handles a right click on the band also serves
    // these windows. The signal carries widget coordinates, hence the mapping.
    if (TCommandBarBand* band = GetCommandBand())
        emit band->customContextMenuRequested(band->mapFromGlobal(global));
}

// The one changeable copy; others get it as const through CommandBarWindowMetrics.
TCommandBarWindowMetrics& WindowMetrics() {
    static TCommandBarWindowMetrics metrics;
    return metrics;
}

} // namespace

// ---- overflow window ----

TExtCommandBarForm::TExtCommandBarForm(TCommandBar& owner)
    : QWidget(nullptr, PopupFlags), Owner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    Bar = new TCommandBar(this, true);
    // This link lets HideRichHint see that a tooltip over the overflow belongs to the main bar.
    // The window has no Qt parent and keeps a reference to its owner, so it must not outlive it.
    Bar->OwnerBar = &owner;
}

bool TExtCommandBarForm::event(QEvent* event) {
    // Activated anyway (a click on a box): the window the bar lives in keeps the focus.
    if (event->type() == QEvent::WindowActivate && Owner.window() != this &&
        !isAncestorOf(QApplication::focusWidget()))
        Owner.window()->activateWindow();
    return QWidget::event(event);
}

void TExtCommandBarForm::contextMenuEvent(QContextMenuEvent* event) {
    ShowBandMenu(event->globalPos());
}

// ---- banner ----

TCommandBarCatHintWindow::TCommandBarCatHintWindow() : QWidget(nullptr, PopupFlags) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // ShowFor measures with this font and the painter draws with it, so the text fits the measured
    // size.
    setFont(BannerFont());
}

// The QPointer turns null when the window is destroyed, so a later call with create makes a new
// one. Without create the result may be nullptr.
TCommandBarCatHintWindow* TCommandBarCatHintWindow::Instance(bool create) {
    static QPointer<TCommandBarCatHintWindow> instance;
    if (!instance && create) instance = new TCommandBarCatHintWindow;
    return instance;
}

// Works the text out afresh and stores nothing, which lets the band compare it with the text on
// display. Without a document the queries are null.
std::string TCommandBarCatHintWindow::GetBannerText(TCommandBar& bar) {
    const bool customizing = GetCommandManager().Customizing;
    TDoc* doc = GetActiveDocument();
    const std::unique_ptr<TCommandDocQueries> queries = doc ? MakeDocQueries(*doc) : nullptr;
    return CommandBarBannerText(bar.Category, customizing, queries.get());
}

void TCommandBarCatHintWindow::ShowFor(TCommandBar& bar, const QRect& overflow) {
    Bar = &bar;
    Text = GetBannerText(bar);
    const QRect screen = ScreenRect(bar);
    const QFontMetrics metrics(font());
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, std::max(1, screen.right() - overflow.left()), 10000),
                             Qt::TextWordWrap, BannerDisplayText(Text));
    // bottom() is the last row inside a QRect, so 1 more puts the banner directly below the
    // overflow. A text of 188 by 16 under an overflow 150 wide gives a banner of 200 by 24; under
    // one 300 wide it is 300 by 24.
    QRect r(overflow.left(), overflow.bottom() + 1,
            std::max(measured.width() + 12, overflow.width()), measured.height() + 8);
    // The left edge is corrected last, so a banner wider than the screen keeps the start of its
    // lines in view.
    if (r.right() > screen.right()) r.moveRight(screen.right());
    if (r.left() < screen.left()) r.moveLeft(screen.left());
    topLine_ = bar.SideBar && bar.OverflowBar() && bar.OverflowBar()->children().isEmpty();
    setGeometry(r);
    show();
    raise();
    update();
}

// Does nothing if the banner has already passed to another bar.
void TCommandBarCatHintWindow::HideFor(const TCommandBar& bar) {
    if (Bar == &bar) {
        hide();
        Bar = nullptr;
    }
}

void TCommandBarCatHintWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TToolbarLook& look = ToolbarLook();
    const bool silver = look.Background == TRgb{192, 192, 192};
    painter.fillRect(rect(), silver ? QColor(224, 224, 224) : QColor(240, 240, 240));
    painter.setPen(QColor(128, 128, 128));
    // Shrunk by one so that the right and bottom lines fall inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (topLine_) painter.drawLine(r.topLeft(), r.topRight());
    painter.setPen(QColor(0, 0, 128)); // navy
    // Starts 4 pixels down, half of the 8 that ShowFor adds to the height.
    painter.drawText(rect().adjusted(0, 4, 0, 0),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, BannerDisplayText(Text));
}

void TCommandBarCatHintWindow::mousePressEvent(QMouseEvent* event) {
    // A click on the banner counts as a click on its bar; Bar is null once the banner has been
    // hidden.
    if (event->button() == Qt::LeftButton && Bar && Bar->OnBarClick) Bar->OnBarClick(*Bar);
}

void TCommandBarCatHintWindow::contextMenuEvent(QContextMenuEvent* event) {
    ShowBandMenu(event->globalPos());
}

// ---- advanced tooltip ----

TCommandBarExtHintWindow::TCommandBarExtHintWindow()
    : QWidget(nullptr, PopupFlags | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    Viewer = new TRichViewer(this);
    Viewer->Margin = 7;
    Viewer->TextColor = 0x80000017;       // the system's tooltip text
    Viewer->BackgroundColor = 0x80000018; // and background
    // Together with the 2 pixels ShowFor adds to the window's size, this leaves a one-pixel edge
    // around the viewer.
    Viewer->move(1, 1);
}

TCommandBarExtHintWindow* TCommandBarExtHintWindow::Instance(bool create) {
    static QPointer<TCommandBarExtHintWindow> instance;
    if (!instance && create) instance = new TCommandBarExtHintWindow;
    return instance;
}

// First finds the size from the text, then a place from the main bar, its overflow and its banner.
// The bar passed in may be the overflow bar, while the position is worked out from the main one.
void TCommandBarExtHintWindow::ShowFor(TCommandBar& bar, int32_t command, QPoint cursor) {
    Bar = &bar;
    const TRichHint hint = GetCommandManager().GetCommandRichHint(command);
    if (THotKeyManager* keys = GetHotKeyManager()) keys->HintHelpContext = hint.HelpContext;
    const TCommandBarWindowMetrics& m = CommandBarWindowMetrics();
    // The widest start, then narrower in steps of 5 while that adds no line.
    int32_t width = m.TooltipWidth;
    Viewer->resize(width, 100);
    Viewer->SetText(hint.Text);
    const size_t lines = Viewer->Lines().size();
    // If a text takes 4 lines at 320 and still does at 250, but 5 at 245, the width stays 250. The
    // result is at least 5 above TooltipMinWidth unless it started lower.
    while (width - 5 >= m.TooltipMinWidth + 5) {
        Viewer->resize(width - 5, 100);
        Viewer->SetText(hint.Text);
        if (Viewer->Lines().size() > lines) break;
        width -= 5;
    }
    // The last trial may have left the viewer at a rejected width, so the text is laid out again
    // before its lines are counted. Four lines of 16 with a margin of 7 make a height of 78.
    Viewer->resize(width, 100);
    Viewer->SetText(hint.Text);
    const int32_t height =
        2 * Viewer->Margin + static_cast<int32_t>(Viewer->Lines().size()) * Viewer->LineHeight();
    Viewer->resize(width, height);
    resize(width + 2, height + 2);

    const QRect work = WorkArea(bar);
    TCommandBar& owner = bar.MainBar();
    const QRect barRect(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    const TExtCommandBarForm* overflow = owner.OverflowWindow();
    const bool overflowOpen = owner.OverflowOpen && overflow && overflow->isVisible();
    const TCommandBarCatHintWindow* banner = TCommandBarCatHintWindow::Instance(false);
    // A banner that serves another bar does not affect the place.
    const bool bannerShown = banner && banner->isVisible() && banner->Bar == &owner;
    QPoint at;
    if (owner.SideBar && !bar.IsOverflowBar) {
        at.setX(owner.OpensLeft ? barRect.left() - 3 - this->width() : barRect.right() + 3);
        if (overflowOpen) {
            const int32_t below =
                (bannerShown ? banner->geometry().bottom() : overflow->geometry().bottom()) + 3;
            at.setY(below + this->height() > work.bottom() - 30
                        ? overflow->geometry().top() - 3 - this->height()
                        : below);
        } else {
            // Level with the pointer, but moved up to stay 30 pixels clear of the bottom: with the
            // work area ending at 1050, a tooltip 100 high starts at 920 at the lowest.
            at.setY(std::min(cursor.y(), work.bottom() - this->height() - 30));
        }
    } else {
        const bool classic = owner.Category == 7 && Options().View.ToolbarStyle == 1;
        if (classic || !overflowOpen) {
            at.setX(cursor.x());
        } else {
            int32_t right = barRect.right();
            if (bannerShown) right = std::max(right, banner->geometry().right());
            at.setX(right + 2);
        }
        // Past the right edge it goes to the bar's left; the next line then keeps it from leaving
        // the work area at the left.
        if (at.x() + this->width() > work.right()) at.setX(barRect.left() - this->width() - 2);
        at.setX(std::max(at.x(), work.left()));
        int32_t below = barRect.bottom() + 3;
        if (classic && overflowOpen) below = overflow->geometry().bottom() + 3;
        // With the bar ending at 1000 and the work area at 1050, a tooltip 80 high would reach
        // 1083, beyond 1020, so it goes above the bar.
        at.setY(below + this->height() > work.bottom() - 30 ? barRect.top() - 3 - this->height()
                                                            : below);
    }
    move(at);
    QToolTip::hideText();
    show();
    raise();
}

void HideRichHint(TCommandBar* bar) {
    if (!bar) return;
    // Comes before the checks below, so the tick is cleared even when no tooltip is showing.
    bar->ClearHintTick();
    TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
    if (!tip || !tip->isVisible()) return;
    // Goes on only if the tooltip belongs to this bar or to its overflow bar.
    if (tip->Bar != bar && !(tip->Bar && tip->Bar->OwnerBar == bar)) return;
    tip->hide();
    tip->Bar = nullptr;
    if (THotKeyManager* keys = GetHotKeyManager()) keys->HintHelpContext = 0;
}

// ---- metrics ----

const TCommandBarWindowMetrics& CommandBarWindowMetrics() {
    return WindowMetrics();
}

namespace {
// The design sizes hold at 96 pixels per inch, so nothing is scaled until ScaleToolbarMetrics is
// called.
int32_t scaledFor = 96;
}

int32_t ToolbarMetricsPixelsPerInch() {
    return scaledFor;
}

// Ignores zero and negative values and keeps the last scale. It moves no bars itself: the band
// picks up the new button size at its next Arrange.
void ScaleToolbarMetrics(int32_t pixelsPerInch) {
    if (pixelsPerInch <= 0) return;
    scaledFor = pixelsPerInch;
    // Scales from fresh design values and not from the current ones, so repeated calls do not
    // compound. Fractions are cut off: 25 at 120 pixels per inch gives 31. A metric added later
    // needs its own line here, or it keeps its design size.
    const TCommandBarWindowMetrics design;
    auto scale = [pixelsPerInch](int32_t value) { return value * pixelsPerInch / 96; };
    TCommandBarWindowMetrics& m = WindowMetrics();
    m.TooltipWidth = scale(design.TooltipWidth);
    m.TooltipMinWidth = scale(design.TooltipMinWidth);
    m.StylePreviewWidth = scale(design.StylePreviewWidth);
    m.StylePreviewHeight = scale(design.StylePreviewHeight);
    m.FontPreviewWidth = scale(design.FontPreviewWidth);
    m.FontPreviewHeight = scale(design.FontPreviewHeight);
    m.SizePreviewWidth = scale(design.SizePreviewWidth);
    m.ComboItemHeight = scale(design.ComboItemHeight);
    m.ScrollButtonSize = scale(design.ScrollButtonSize);
    // The rulers and the document bar sit among the bars and follow the same screen.
    ScaleRulerMetrics(pixelsPerInch);
    ScaleDocBarMetrics(pixelsPerInch);
}

} // namespace vel
