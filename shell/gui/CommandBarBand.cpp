/*
 * Places, sizes, pages and refreshes the main window's strip of command bars. UpdateCommandBand
 * drives it: it masks the visible bars, docks or overlays the band, rebuilds the bars after a
 * change of docking, fixes the thickness and refreshes the buttons if the band is to be seen.
 * Arrange turns the shared fields Shown, Position and FirstIndex into places for the bars, and
 * runs again after a resize, a scroll or a rebuild. RegisterToolbarCommands feeds option commands
 * into the same path by marking the band stale, and lets hot keys reach a control on a bar.
 */
#include "shell/gui/CommandBarBand.h"

#include "core/Settings.h"
#include "shell/Command.h"
#include "shell/EnablingRules.h"
#include "shell/HotKeys.h"
#include "shell/ShellManagers.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/CommandBarWindows.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/CustomizeToolbars.h"
#include "shell/gui/FloatingToolbar.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/ToolbarDropDownMenus.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace vel {

namespace {

// Both ends are included: RebuildBars sets Accent on bars 10 to 27.
constexpr int32_t ContextFirst = 10, ContextLast = 27;

// Bit n of the set stands for bar n, so 0b101 means bars 0 and 2. An index of 32 or more would
// make the shift undefined; the thirty bars stay below that.
bool IsShown(uint32_t set, int32_t bar) {
    return (set >> bar & 1u) != 0;
}

// Dereferences the manager unchecked, so callers test GetToolbarManager first: Thickness and
// RebuildBars do so themselves, and BarLength relies on the test at the top of Arrange.
TToolbarLayout ActiveLayout() {
    return GetToolbarManager()->ActiveLayout();
}

// RebuildBars runs this ahead of BuildButtons, so that the buttons are made with the active
// spacing and size. Without a manager the metrics stay as they are.
void ApplyMetricsOfSettings() {
    if (TToolbarManager* manager = GetToolbarManager()) {
        const TToolbarSettings& s = manager->GetActiveSettings();
        SetToolbarMetrics(s.CompactSpacing ? 1 : 0, s.ButtonSize);
    }
}

// The band goes to the top of the client or beside the document area; auto-hidden, it is
// taken out of both and laid over the documents at its side (see OverlayBand).
void PlaceBand(TMainForm& form, TCommandBarBand& band, int32_t position, bool overlaid) {
    // Both layouts must be found, otherwise the band stays where it is.
    auto* column = qobject_cast<QBoxLayout*>(form.centralWidget()->layout());
    auto* row = form.centralWidget()->findChild<QBoxLayout*>(QStringLiteral("DocumentRow"));
    if (!column || !row) return;
    // The band may be in either layout or in neither, so it is taken out of both; removing a
    // widget that a layout does not hold changes nothing.
    column->removeWidget(&band);
    row->removeWidget(&band);
    if (!overlaid) {
        // The row's count is read after the removal, so at position 2 the band lands behind the
        // last remaining item.
        if (position == 0)
            column->insertWidget(0, &band);
        else
            row->insertWidget(position == 1 ? 0 : row->count(), &band);
    }
    // Lays the client out now instead of at a later event, so that geometry read further on in the
    // same update is current.
    column->activate();
}

// An auto-hidden band covers the documents' top, left or right edge, in front of them.
void OverlayBand(TMainForm& form, TCommandBarBand& band) {
    const QWidget* client = form.centralWidget();
    const QRect documents = form.DocumentArea ? form.DocumentArea->geometry() : client->rect();
    // With no bar shown the thickness is 0; one pixel keeps the rectangle from being empty.
    const int32_t thickness = std::max(band.Thickness(), 1);
    QRect place;
    if (band.Position == 0)
        place = QRect(0, 0, client->width(), thickness);
    else if (band.Position == 1)
        place = QRect(0, documents.top(), thickness, documents.height());
    else
        place = QRect(client->width() - thickness, documents.top(), thickness, documents.height());
    if (band.geometry() != place) band.setGeometry(place);
    // Repeated even when the place is unchanged, since a sibling raised in the meantime would
    // cover the band.
    band.raise();
}

// Auto-hidden bars show while the pointer is at their side of the window or over them, and
// stay while they hold a menu, an open overflow or the focus.
bool PointerNearBand(TMainForm& form, TCommandBarBand& band) {
    if (band.isVisible() && !band.CanAutoHide()) return true;
    QWidget* client = form.centralWidget();
    const QPoint at = client->mapFromGlobal(QCursor::pos());
    // A pointer more than 10 pixels outside the client counts as away, even when it is level with
    // the band's edge.
    if (!client->rect().adjusted(-10, -10, 10, 10).contains(at)) return false;
    // The reach grows once the band shows, so it does not vanish as the pointer moves onto it.
    // With a thickness of 50 at the left, a hidden band appears at x below 10 and then stays until
    // x reaches 60.
    const int32_t reach = (band.isVisible() ? band.Thickness() : 0) + 10;
    switch (band.Position) {
    case 1:
        return at.x() < reach;
    case 2:
        return at.x() >= client->width() - reach;
    default:
        return at.y() < reach;
    }
}

} // namespace

// The bars are created once, as children of the band, and live as long as it does; only their
// buttons are built anew later. A bar's index is also its Category and its bit in Shown, so the
// three must stay in step.
TCommandBarBand::TCommandBarBand(QWidget* parent) : QWidget(parent) {
    setObjectName("Band");
    setContextMenuPolicy(Qt::CustomContextMenu);
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i) {
        Bars[static_cast<size_t>(i)] = new TCommandBar(this);
        Bars[static_cast<size_t>(i)]->Category = i;
        Bars[static_cast<size_t>(i)]->hide();
    }
    auto scrollButton = [this](int32_t command, bool forward) {
        auto* button = new TCommandBarButton(this);
        button->Command = command;
        button->Framed = false;
        // A negative result from the glyph lookup is raised to 0, so GlyphIndex is never below
        // zero.
        button->GlyphIndex = std::max(0, GetGlyphIndex(command));
        button->OnClick = [this, forward](TCommandBarButton&) { Scroll(forward); };
        button->hide();
        return button;
    };
    BackButton = scrollButton(SCROLL_BACK, false);
    ForwardButton = scrollButton(SCROLL_FORWARD, true);
}

// Along a side the layout gives one width for all bars; at the top the tallest shown bar decides,
// so Shown must be set beforehand. The result is 0 without a manager or, at the top, without a
// shown bar, and callers raise it to 1.
int32_t TCommandBarBand::Thickness() const {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return 0;
    if (side()) return ActiveLayout().GetSideBandWidth();
    int32_t tallest = 0;
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i)
        if (IsShown(Shown, i)) tallest = std::max(tallest, Bars[static_cast<size_t>(i)]->height());
    return tallest;
}

// Builds hidden bars too, so a later change of Shown needs only Arrange. Position must already
// hold the new docking, because rows, widths and borders all depend on side().
void TCommandBarBand::RebuildBars() {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return;
    ApplyMetricsOfSettings();
    const TToolbarSettings& settings = manager->GetActiveSettings();
    const TToolbarLayout layout = ActiveLayout();
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i) {
        TCommandBar& bar = *Bars[static_cast<size_t>(i)];
        bar.HasOverflow = i != TOOLBAR_HELP;
        bar.SideBar = side();
        bar.Accent = i >= ContextFirst && i <= ContextLast;
        bar.Customizable = true;
        bar.AdvancedTooltips = settings.AdvancedTooltips;
        // Bars docked at the right open toward the left, into the window. For the document bar
        // Arrange sets this flag again.
        bar.OpensLeft = Position == 2;
        bar.BorderBits = side() ? 4 | 8 : 1 | 2 | 4 | 8;
        // The Help bar takes the rows of every bar: its width is made for its commands stacked.
        const int32_t rows = side() ? layout.GetSideRows(i) : settings.CommandRows;
        const int32_t width = side() ? layout.GetSideBandWidth() : layout.GetBarWidth(i);
        bar.BuildButtons(settings.BarCommandList(i), 0, 0, i, rows, width);
    }
    Arrange();
}

// At the top the layout's width is used and not the widget's, because Arrange may have clipped the
// bar or widened it; measuring the widget would carry that into the next pass.
int32_t TCommandBarBand::BarLength(int32_t index) const {
    if (side()) return Bars[static_cast<size_t>(index)]->height();
    return ActiveLayout().GetBarWidth(index);
}

void TCommandBarBand::Arrange(bool quick) {
    if (arranging_ || !GetToolbarManager()) return;
    // Moving bars and closing overflows can lead back here, and a nested call returns at once. A
    // return added further down has to clear the flag, or the band would never be arranged again.
    arranging_ = true;
    HideAllRichHints();
    const int32_t available0 = side() ? height() : width();
    // Neighbouring bars share a one-pixel border, so each adds its length less 1 to a start of 1.
    // Bars of 200, 180 and 160 need 538 pixels, not 540.
    int32_t total = 1, shownCount = 0, firstShown = -1;
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i)
        if (IsShown(Shown, i)) {
            total += std::min(BarLength(i), available0) - 1;
            ++shownCount;
            if (firstShown < 0) firstShown = i;
        }
    // Moves the first index up to a shown bar when the bars before it have been hidden. The
    // backward walk below relies on this to end at a shown bar.
    if (firstShown >= 0 && FirstIndex < firstShown) FirstIndex = firstShown;
    const int32_t button = CommandBarWindowMetrics().ScrollButtonSize;
    int32_t start = 0, available = available0;
    // A single bar never scrolls, since there is nothing to page to; it is clipped to the band's
    // length instead.
    Scrolling = shownCount > 1 && available < total;
    if (Scrolling) {
        const int32_t step = button + (side() ? 1 : 0);
        // Room for a button is kept at both ends. With 16-pixel buttons a top band of 500 leaves
        // 468 for bars, starting at 16.
        start = step;
        available -= 2 * step;
        // Scrolling back lowers the index by one, which may hit a hidden bar; this goes on to the
        // shown bar before it.
        while (FirstIndex > 0 && !IsShown(Shown, FirstIndex))
            --FirstIndex;
        // Earlier bars are taken in front while everything from the first still fits.
        int32_t sum = 1;
        for (int32_t i = FirstIndex; i < TOOLBAR_COUNT; ++i)
            if (IsShown(Shown, i)) sum += std::min(BarLength(i), available) - 1;
        for (int32_t i = FirstIndex - 1; i >= 0; --i) {
            if (!IsShown(Shown, i)) continue;
            const int32_t length = std::min(BarLength(i), available) - 1;
            // Stops at the first earlier bar that does not fit instead of trying ones before it,
            // so the page stays an unbroken run of shown bars.
            if (sum + length > available) break;
            sum += length;
            FirstIndex = i;
        }
        if (side()) {
            BackButton->setGeometry((width() - button) / 2, 1, button, button);
            ForwardButton->setGeometry((width() - button) / 2, height() - button - 1, button,
                                       button);
        } else {
            BackButton->setGeometry(0, (height() - button) / 2, button, button);
            ForwardButton->setGeometry(width() - button, (height() - button) / 2, button, button);
        }
        // The glyphs follow the docking, up and down at a side, back and forward at the top; the
        // buttons' commands stay the same.
        BackButton->GlyphIndex = std::max(0, GetGlyphIndex(side() ? SCROLL_UP : SCROLL_BACK));
        ForwardButton->GlyphIndex =
            std::max(0, GetGlyphIndex(side() ? SCROLL_DOWN : SCROLL_FORWARD));
    } else {
        FirstIndex = 0;
    }
    BackButton->setVisible(Scrolling);
    ForwardButton->setVisible(Scrolling);

    // The Help bar of a top band that needs no scrolling takes the free length, so that its
    // buttons sit at the band's right end.
    const int32_t helpExtra =
        !side() && !Scrolling && IsShown(Shown, TOOLBAR_HELP) ? std::max(0, available - total) : 0;
    int32_t at = start;
    bool overflowed = false;
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i) {
        TCommandBar& bar = *Bars[static_cast<size_t>(i)];
        // Clipping to the available length lets the first bar of a page always be placed, however
        // long it is, so paging cannot end on an empty band.
        int32_t length = std::min(BarLength(i), std::max(available, 1));
        const bool place = IsShown(Shown, i) && i >= FirstIndex && !overflowed &&
                           at + length <= start + std::max(available, length);
        // Once one bar does not fit, the later ones are left out as well, even short ones, which
        // keeps their order. In a 500-pixel band with 16-pixel buttons, bars of 200 and 180 start
        // at 16 and 215; a third of 160 would run from 394 to 554, past the limit of 484, and is
        // hidden.
        if (IsShown(Shown, i) && i >= FirstIndex && !place) overflowed = true;
        if (!place) {
            if (bar.OverflowOpen) bar.CloseOverflow();
            bar.hide();
            continue;
        }
        if (i == TOOLBAR_HELP) {
            // The controls move from DesignedLeft and not from their present place, so repeated
            // passes do not add up. With 500 available and 440 needed, the bar grows by 60 and its
            // controls shift by 60.
            length += helpExtra;
            for (QObject* child : bar.children())
                if (auto* b = dynamic_cast<TCommandBarButton*>(child))
                    b->move(b->DesignedLeft + helpExtra, b->y());
                else if (auto* c = dynamic_cast<TCommandBarComboBox*>(child))
                    c->move(c->DesignedLeft + helpExtra, c->y());
        }
        if (side())
            bar.setGeometry(0, at, width(), bar.height());
        else
            bar.setGeometry(at, 0, quick && i != TOOLBAR_HELP ? bar.width() : length, bar.height());
        bar.show();
        if (!quick && bar.OverflowOpen) {
            // An open overflow follows its bar to the new place.
            bar.CloseOverflow();
            bar.OpenOverflow();
        }
        at += length - 1;
    }
    if (Scrolling) {
        // The back button is live if a shown bar lies before the page, the forward button if one
        // was left out after it.
        bool before = false;
        for (int32_t i = 0; i < FirstIndex; ++i)
            before = before || IsShown(Shown, i);
        BackButton->SetLook(before, 0);
        ForwardButton->SetLook(overflowed, 0);
    }
    Bars[TOOLBAR_DOCUMENT_BAR]->OpensLeft =
        side() ? Position == 2 : !Scrolling && IsShown(Shown, TOOLBAR_HELP);
    arranging_ = false;
    update();
}

// Forward looks for the next shown bar and changes nothing if there is none; back takes one step
// and lets Arrange find the shown bar. With bars 0, 2 and 5 shown, back from 5 gives 4, which
// Arrange lowers to 2.
void TCommandBarBand::Scroll(bool forward) {
    if (forward) {
        for (int32_t i = FirstIndex + 1; i < TOOLBAR_COUNT; ++i)
            if (IsShown(Shown, i)) {
                FirstIndex = i;
                break;
            }
    } else if (FirstIndex > 0) {
        --FirstIndex;
    }
    Arrange();
}

void TCommandBarBand::UpdateAllBars() {
    TCommandBarButton::RepaintCount() = 0;
    // Gathered once and handed to every shown bar, so all of them reflect the same state of the
    // document. Bars that are paged out are updated too.
    const TBarFacts facts = GatherBarFacts(GetActiveDocument());
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i)
        if (IsShown(Shown, i)) Bars[static_cast<size_t>(i)]->UpdateButtons(facts);
    // Read before the banner is refreshed, so repaints caused by reopening an overflow are not
    // counted.
    LastRepaints = TCommandBarButton::RepaintCount();
    RefreshBanner();
}

void TCommandBarBand::RefreshBanner() {
    TToolbarManager* manager = GetToolbarManager();
    // Asks for the existing banner without creating one; if none is on screen there is nothing to
    // refresh.
    TCommandBarCatHintWindow* banner = TCommandBarCatHintWindow::Instance(false);
    if (!manager || !manager->GetActiveSettings().Banners || !banner || !banner->isVisible() ||
        !banner->Bar)
        return;
    // This runs with each update of the bars, so an unchanged text leaves here and the overflow
    // does not flicker.
    if (TCommandBarCatHintWindow::GetBannerText(*banner->Bar) == banner->Text) return;
    for (TCommandBar* bar : Bars)
        if (bar->OverflowOpen) {
            bar->CloseOverflow();
            bar->OpenOverflow();
        }
    banner->update();
}

void HideAllRichHints() {
    if (TCommandBarBand* band = GetCommandBand())
        for (TCommandBar* bar : band->Bars) {
            HideRichHint(bar);
            // The overflow bar is handled apart from its owner because it has a hint tick of its
            // own to clear.
            if (bar->OverflowBar()) HideRichHint(bar->OverflowBar());
        }
}

void TCommandBarBand::CloseOverflowWindows() {
    for (TCommandBar* bar : Bars)
        bar->CloseOverflow();
    OpenDropDownMenu() = nullptr;
}

// Searches the shown bars in order and acts on the first that has the command, on the bar itself
// or in its overflow. False means that the command is disabled or no shown bar has it, so a caller
// can fall back on something else.
bool TCommandBarBand::ActivateCommandControl(int32_t command) {
    if (!GetCommandManager().IsEnabled(command)) return false;
    for (int32_t i = 0; i < TOOLBAR_COUNT; ++i) {
        if (!IsShown(Shown, i)) continue;
        TCommandBar& bar = *Bars[static_cast<size_t>(i)];
        QWidget* control = bar.FindControl(command);
        const bool inOverflow = !control && bar.OverflowBar() &&
                                (control = bar.OverflowBar()->FindControl(command)) != nullptr;
        if (!control) continue;
        // isHidden is true for a bar that was itself hidden by paging, but not for one that is
        // unseen merely because the band is hidden. Making it the first index guarantees it a
        // place.
        if (bar.isHidden()) {
            FirstIndex = i;
            Arrange();
        }
        // The overflow opens before the control is used, since focus and the position of a popup
        // depend on its window.
        if (inOverflow) bar.OpenOverflow();
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(control)) {
            combo->setFocus();
            combo->showPopup();
        } else if (auto* button = dynamic_cast<TCommandBarButton*>(control)) {
            // The order matters: a colour command opens its picker even if the button also has a
            // menu or a click handler.
            if (IsColorDropDownCommand(command))
                OpenColorDropDown(*button, command);
            else if (button->DropDownMenu)
                button->DropDownMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
            else if (button->OnClick)
                button->OnClick(*button);
        }
        return true;
    }
    return false;
}

bool TCommandBarBand::CanAutoHide() const {
    if (IsMenuModeActive()) return false;
    // An overflow is a window of its own, so the focus test on the bar does not cover it and
    // OverflowOpen is checked as well.
    for (const TCommandBar* bar : Bars)
        if (bar->OverflowOpen || bar->isAncestorOf(QApplication::focusWidget())) return false;
    return true;
}

// Called at each update, so it must not start a second timer or kill one that is not running; an
// id of 0 means none. The pointer is checked ten times a second.
void TCommandBarBand::WatchPointer(bool watch) {
    if (watch && pointerTimer_ == 0) pointerTimer_ = startTimer(100);
    if (!watch && pointerTimer_ != 0) {
        killTimer(pointerTimer_);
        pointerTimer_ = 0;
    }
}

void TCommandBarBand::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pointerTimer_) return QWidget::timerEvent(event);
    TMainForm* form = GetMainForm();
    // An interface update is requested only when the band's visibility should change, not at every
    // tick.
    if (form && PointerNearBand(*form, *this) != isVisible()) form->UpdateUI();
}

void TCommandBarBand::resizeEvent(QResizeEvent*) {
    Arrange();
}

void TCommandBarBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TToolbarLook& look = ToolbarLook();
    painter.fillRect(rect(), QColor(look.Tint.R, look.Tint.G, look.Tint.B));
    painter.setPen(QColor(160, 160, 160));
    painter.drawLine(rect().topLeft(), rect().topRight());
    // The line toward the documents is drawn at the top docking only when the band lies over them;
    // at the sides it is always drawn.
    if (Position == 0 && Overlaid) painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    if (Position == 1) painter.drawLine(rect().topRight(), rect().bottomRight());
    if (Position == 2) painter.drawLine(rect().topLeft(), rect().bottomLeft());
    for (TCommandBar* bar : Bars)
        if (bar->OverflowOpen && bar->OverflowBar()) bar->OverflowBar()->update();
}

// ---- the main window's part ----

TCommandBarBand* GetCommandBand() {
    TMainForm* form = GetMainForm();
    // The cast gives nullptr if the form has no band or holds a widget of another type there.
    return form ? dynamic_cast<TCommandBarBand*>(form->Band) : nullptr;
}

// The order of steps counts: Position is set before bars are built, Shown before the thickness is
// taken, and an overlaid band gets its place before it is made visible.
void UpdateCommandBand(uint32_t visibleBars) {
    TMainForm* form = GetMainForm();
    TCommandBarBand* band = GetCommandBand();
    TToolbarManager* manager = GetToolbarManager();
    if (!form || !band || !manager) return;
    const TOptions& options = Options();
    const int32_t position = GetToolbarPosition(options);
    uint32_t shown = visibleBars;
    for (const int32_t hidden : manager->GetActiveSettings().HiddenBars)
        shown &= ~(1u << hidden);
    // Full Screen hides shown toolbars unless its options keep them: they then come when the
    // pointer reaches the band's edge, as auto-hidden ones do. An auto-hidden band lies over
    // the documents.
    const bool autoHide =
        options.View.Toolbars == 2 ||
        (options.View.Toolbars == 1 && form->Flags.FullScreen && !KeptInFullScreen(fsToolbars));
    // Decided before Position is overwritten below. A first bar without children means that the
    // bars have never been built.
    const bool rebuild = band->Position != position || band->Bars[0]->children().isEmpty();
    if (band->Position != position || band->Overlaid != autoHide) {
        band->Position = position;
        band->Overlaid = autoHide;
        PlaceBand(*form, *band, position, autoHide);
    }
    if (rebuild) band->RebuildBars();
    if (band->Shown != shown || rebuild) {
        // Arrange runs here even after RebuildBars has called it, because that call still used the
        // old Shown and size.
        band->Shown = shown;
        const int32_t thickness = band->Thickness();
        // Only the size across the docking side is fixed. The other direction is released, or a
        // band moved from the top to a side would keep its old fixed height.
        if (position == 0)
            band->setFixedHeight(std::max(thickness, 1)), band->setMaximumWidth(QWIDGETSIZE_MAX),
                band->setMinimumWidth(0);
        else
            band->setFixedWidth(std::max(thickness, 1)), band->setMaximumHeight(QWIDGETSIZE_MAX),
                band->setMinimumHeight(0);
        band->Arrange();
    }
    // Hidden (0) takes no room; auto-hide (2) shows the band while the pointer is near it.
    const bool visible = autoHide ? PointerNearBand(*form, *band) : options.View.Toolbars == 1;
    band->WatchPointer(autoHide);
    if (visible && autoHide) OverlayBand(*form, *band);
    if (band->isVisible() != visible) band->setVisible(visible);
    // A hidden band is not refreshed; its buttons are brought up to date in the update that shows
    // it.
    if (visible) band->UpdateAllBars();
}

void RegisterToolbarCommands() {
    TCommandManager& manager = GetCommandManager();
    // The main window refuses to close while the toolbars are being customised.
    ShellManagers().CustomizeToolbarsOpen = [] {
        return TCustomizeToolbarsForm::Instance() != nullptr;
    };
    auto rebuild = [] {
        if (TCommandBarBand* band = GetCommandBand()) {
            // No docking has this value, so the next update places the band and rebuilds its bars
            // even if the options give the same position as before.
            band->Position = -1; // placed and built again at the next update
            band->Shown = 0;
        }
        if (TMainForm* form = GetMainForm()) form->UpdateUI();
    };
    manager.RegisterHandler({6070, 6079, [rebuild](int32_t id) {
                                 TViewOptions& view = Options().View;
                                 // The offset from the first id of each group is the option's
                                 // value: 6072 sets Toolbars to 2, which is auto-hide, and 6076
                                 // sets ToolbarAlign to 1. The last branch needs no upper limit
                                 // because the handler's range ends at 6079.
                                 if (id <= 6072)
                                     view.Toolbars = static_cast<uint8_t>(id - 6070);
                                 else if (id >= 6075 && id <= 6077)
                                     view.ToolbarAlign = static_cast<uint8_t>(id - 6075);
                                 else if (id >= 6078)
                                     view.ToolbarStyle = static_cast<uint8_t>(id - 6078);
                                 rebuild();
                             }});
    auto activate = [](int32_t combo) {
        TCommandBarBand* band = GetCommandBand();
        // Yields false when there is no band, the toolbars are switched off, or no control could
        // be activated.
        return band && Options().View.Toolbars != 0 && band->ActivateCommandControl(combo);
    };
    manager.RegisterHandler({6160, 6160, [activate](int32_t) {
                                 // The one hot key here with a fallback command: if the box cannot
                                 // be reached, 6200 is executed.
                                 if (!activate(ZOOM_COMBO)) GetCommandManager().Execute(6200);
                             }});
    manager.RegisterHandler({9060, 9060, [activate](int32_t) { activate(STYLE_COMBO); }});
    manager.RegisterHandler({9235, 9235, [activate](int32_t) { activate(9235); }});
    manager.RegisterHandler({4227, 4227, [](int32_t) { ShowBrowseObjectToolbar(); }});
    manager.RegisterHandler({645, 646, [](int32_t) { TCustomizeToolbarsForm::Open(); }});
    // The commands whose toolbar button only drops a menu or a colour picker down.
    for (int32_t id : {4040, 12150, 15049, 15640, 15940, 15950, 16170, 16180})
        manager.RegisterHandler({id, id, [activate](int32_t command) { activate(command); }});
    // Inserting a section break drops its menu at the board's button first: the Sections
    // page carries it on its bottom bar.
    manager.RegisterHandler({15670, 15670, [activate](int32_t command) {
                                 if (!ActivateBoardCommandControl(command)) activate(command);
                             }});
    manager.RegisterHandler({12060, 12060, [activate](int32_t) { activate(FONT_COMBO); }});
    manager.RegisterHandler({12080, 12080, [activate](int32_t) { activate(SIZE_COMBO); }});
    if (TEnablingRules* rules = EnablingRules()) {
        // The rules call these functions whenever they need the value, so a changed option counts
        // at once.
        rules->Environment.ToolbarsHidden = [] { return Options().View.Toolbars == 0; };
        rules->Environment.ToolBandsStyle = [] { return Options().View.ToolbarStyle == 0; };
    }
    if (TToolbarManager* toolbars = GetToolbarManager())
        toolbars->RebuildToolbars = [] {
            // The band is looked up at each call and not captured, so the hook does nothing if
            // there is none.
            if (TCommandBarBand* band = GetCommandBand()) band->RebuildBars();
        };
    // A hook that has already been installed is kept.
    if (!ShellManagers().SetToolbarMetrics)
        ShellManagers().SetToolbarMetrics = ApplyMetricsOfSettings;
    // A key that ran something (or F1 that opened the tooltip's help) ends the extended
    // tooltip of the bars.
    if (THotKeyManager* keys = GetHotKeyManager())
        keys->Environment.CloseToolbarHintWindow = HideAllRichHints;
}

} // namespace vel
