/*
 * Paints the status bar and turns mouse input on it into commands. UpdateFromDocument gathers the
 * document's state, gives the model its texts and section widths, and lays the sections out;
 * painting, hit testing and hints then all work from the same widths, shown_ mask and layout_. The
 * mouse handlers first bring the hovered section up to date and then hand the event to the model,
 * which acts through the callbacks in Actions. A message or progress display takes the place of
 * the sections until it is cleared.
 */
#include "shell/gui/StatusBarWidget.h"

#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/gui/ContextPanel.h"
#include "shell/gui/LanguageCommands.h"
#include "shell/gui/SettingsDialogCommands.h"
#include "shell/gui/SpellDialogCommands.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/QtGeometry.h"
#include "ui/gui/SharedGlyph.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolTip>

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

const QColor TopLine(128, 128, 128);
const QColor BlockFrame(105, 105, 105);
const QColor BlockFill(123, 104, 238);
const QColor SliderColour(0, 0, 128);
const QColor SliderHot(100, 149, 237);
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QColor PlainFrame(128, 128, 192);

// A steady clock, since the model is given these times for presses and releases and a change of
// the system time must not disturb their distance.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Hint(const std::string& text) {
    QString out = QString::fromStdString(text);
    // Carriage returns separate lines in the hint texts; the tooltip needs line feeds.
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace

TStatusBarWidget::TStatusBarWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("StatusBar");
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // At least 1, because the painting loops step by twice this unit and would never end with a
    // step of 0.
    unit_ = std::max(1, ScaleByUIFont(1));
    margin_ = ScaleByUIFont(6);
    verticalMargin_ = ScaleByUIFont(3);
    for (size_t i = 0; i < model_.Widths.size(); ++i)
        model_.Widths[i] = ScaleByUIFont(StatusSections[i].DefaultWidth);
    // The height comes from sizeHint, which uses verticalMargin_, so the margins have to be set
    // before this.
    setFixedHeight(sizeHint().height());
    Actions.IsEnabled = [](int32_t id) { return GetCommandManager().IsEnabled(id); };
    Actions.Execute = [](int32_t id) { GetCommandManager().Execute(id); };
    // Each command takes its own record: the bar's number becomes the zoom or the Go To mode.
    Actions.ExecuteWithParam = [](int32_t id, int32_t param) {
        TCommandManager& manager = GetCommandManager();
        // The zoom is held between 10 and 500 before it is narrowed to 16 bits: 5 becomes 10 and
        // 900 becomes 500. An id other than these two is ignored.
        if (id == cmZoom)
            manager.ExecuteWithParam(
                id, TZoomParam{static_cast<uint16_t>(std::clamp(param, 10, 500)), 0});
        else if (id == cmGoToFromStatusBar)
            manager.ExecuteWithParam(id, TGoToParam{static_cast<uint8_t>(param)});
    };
    Actions.Repaint = [this] { update(); };
    Actions.WritingTargetClicked = [] { WritingTargetSectionClicked(GetActiveDocument()); };
    // The spelling section does what "Show next misspelling" does; Esc no longer cancels.
    Actions.ShowNextSpellingProblem = [] {
        if (THotKeyManager* keys = GetHotKeyManager()) keys->UnregisterEscHotKey();
        GetCommandManager().Execute(ShowNextMisspellingCommand);
    };
}

QSize TStatusBarWidget::sizeHint() const {
    // The extra pixel is the line along the top: a font height of 16 with a margin of 3 gives 16 +
    // 6 + 1 = 23.
    return QSize(400, fontMetrics().height() + 2 * verticalMargin_ + 1);
}

// Has to be called again whenever the document, its state or the set of shown sections changes, as
// the bar keeps what it gathered here. Bit i of `shown` stands for section i.
void TStatusBarWidget::UpdateFromDocument(TDoc* document, uint32_t shown) {
    shown_ = shown;
    // Compares with the values of the previous call, so it must stay ahead of the assignments to
    // document_ and viewMode_.
    if (document != document_ || (document && document->ViewMode != viewMode_))
        model_.ResetCaretSectionWidths();
    document_ = document;
    if (!document) {
        // -1 equals none of the view modes that IsCurrentViewButton tests for.
        viewMode_ = -1;
        model_.ClearTexts();
        info_ = {};
        Relayout();
        RefreshContextPanel(nullptr);
        update();
        return;
    }
    viewMode_ = document->ViewMode;
    info_ = GatherStatusInfo(*document, pages_);
    // The hook runs before the texts are formatted, so what it fills in appears in them.
    if (CompleteInfo) CompleteInfo(*document, info_);
    const QFontMetrics metrics = fontMetrics();
    model_.SetTexts(
        FormatSectionTexts(info_, shown_),
        [&metrics](const std::string& text) {
            // Measured with the widget's own font, which is also the one the sections are painted
            // with.
            return metrics.horizontalAdvance(QString::fromStdString(text));
        },
        margin_);
    // The layout depends on the new widths, and the panel's place depends on the layout; hence
    // this order.
    Relayout();
    RefreshContextPanel(document);
    update();
}

void TStatusBarWidget::RefreshContextPanel(TDoc* document) {
    if (!panel_) {
        // The panel is made only once a document has something to show in it. After that it is
        // kept and refreshed, also with a null document.
        if (!document || ContextPanelText(ContextPanelStateOf(*document)).empty()) return;
        panel_ = new TContextPanel(this);
        // Menu is looked up when the panel asks, not when the panel is made, so it may be set or
        // replaced later.
        panel_->Menu = [this](const std::string& name) { return Menu ? Menu(name) : nullptr; };
        panel_->BeforeHint = [this] {
            if (BeforeHint) BeforeHint();
        };
    }
    panel_->Refresh(document);
    PlaceContextPanel();
}

void TStatusBarWidget::PlaceContextPanel() {
    if (!panel_ || panel_->WantedWidth() == 0) return;
    // The qualified name is needed: inside the class the plain one would find this member
    // function.
    const TPanelPlace place =
        vel::PlaceContextPanel(layout_, model_.Widths, shown_, width(), panel_->WantedWidth());
    panel_->Place(place.Left, place.Width, height());
}

void TStatusBarWidget::Relayout() {
    const TStatusLayout layout = LayoutStatusSections(model_.Widths, shown_, width());
    // Compared before layout_ is replaced. Only a change in which sections are hidden asks for a
    // repaint here; UpdateFromDocument requests its own for new texts.
    const bool changed = layout.Hidden != layout_.Hidden;
    layout_ = layout;
    // The model gets its own copy of the hidden mask, which must agree with layout_.
    model_.Hidden = layout.Hidden;
    if (changed) update();
    PlaceContextPanel();
}

void TStatusBarWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

QRect TStatusBarWidget::SectionRect(int32_t section) const {
    const size_t i = static_cast<size_t>(section);
    // Starts at y 1 to leave the top line free. The section number is used as an index without a
    // check, so it must be a real section and not NO_SECTION.
    return QRect(layout_.Left[i], 1, model_.Widths[i], height() - 1);
}

uint8_t TStatusBarWidget::SectionAt(const QPoint& at) const {
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i) {
        // A section counts if its bit is set in shown_ and clear in Hidden: with shown 101 and
        // hidden 100 in binary, only section 0 can be hit.
        if ((shown_ >> i & 1u) == 0 || (layout_.Hidden >> i & 1u) != 0) continue;
        if (SectionRect(i).contains(at)) return static_cast<uint8_t>(i);
    }
    return NO_SECTION;
}

TZoomSlider TStatusBarWidget::Slider() const {
    const QRect r = SectionRect(ssZoomSlider);
    // QRect's right and bottom are the last pixels inside, while the slider gets the edges just
    // past them: left 100 and width 50 give right 149, passed on as 150.
    return ComputeZoomSlider({r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                             fontMetrics().height(), unit_, margin_);
}

// ---- messages and progress ----

void TStatusBarWidget::SetMessage(uint8_t kind, const std::string& text) {
    // Repaints at once, but only if the model reports a change.
    if (model_.SetMessage(kind, text)) repaint();
}

void TStatusBarWidget::BeginProgress(int32_t maximum, const std::string& text) {
    // The range is set before the message switches the bar to progress, so the first paint already
    // uses the new maximum.
    model_.SetProgressRange(0, maximum);
    model_.SetMessage(smProgress, text);
    repaint();
}

void TStatusBarWidget::SetProgress(int32_t position) {
    // Long operations run without returning to the event loop: paint at once.
    if (model_.SetProgress(position)) repaint();
}

void TStatusBarWidget::EndProgress(bool complete) {
    if (complete) model_.SetProgress(model_.ProgressHigh);
    model_.SetMessage(smNone, {});
    repaint();
}

// ---- painting ----

bool TStatusBarWidget::IsCurrentViewButton(int32_t section) const {
    // View mode 1 belongs to the draft button, 2 to draft with wrapping and 0 to print layout.
    // Without a document no button is current.
    return document_ && ((section == ssDraftView && viewMode_ == 1) ||
                         (section == ssDraftWrapView && viewMode_ == 2) ||
                         (section == ssPrintLayoutView && viewMode_ == 0));
}

// Background and top line come first, then exactly one of three contents: progress, a message, or
// the document's sections.
void TStatusBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(TopLine);
    painter.drawLine(0, 0, width() - 1, 0);
    const QFontMetrics metrics = fontMetrics();
    const int32_t textY = verticalMargin_ + 1 + metrics.ascent();
    if (model_.MessageKind == smProgress) {
        const int32_t h = height();
        // The block is about three tenths of the height, one pixel more when the height is even:
        // 23 gives 66 / 10 = 6, and 24 gives 69 / 10 + 1 = 7.
        const int32_t block = (h * 3 - 3) / 10 + (h % 2 == 0 ? 1 : 0);
        const int32_t top = (h - block) / 2;
        const int32_t filled =
            FilledProgressBlocks(model_.ProgressLow, model_.ProgressHigh, model_.ProgressPosition);
        int32_t x = margin_;
        for (int32_t i = 0; i < PROGRESS_BLOCKS; ++i, x += block + 1) {
            if (i < filled) painter.fillRect(x, top, block, block, BlockFill);
            painter.setPen(BlockFrame);
            // An outline drawn with a thin pen covers one pixel more than the size given, so block
            // - 1 makes it fit the filled square.
            painter.drawRect(x, top, block - 1, block - 1);
        }
        painter.setPen(palette().windowText().color());
        // After the loop x is already past the last block, so the text follows the row of blocks.
        painter.drawText(x + margin_, textY, QString::fromStdString(model_.Message));
        return;
    }
    if (model_.MessageKind == smMessage) {
        painter.setPen(palette().windowText().color());
        painter.drawText(margin_, textY, QString::fromStdString(model_.Message));
        return;
    }
    if (StartupFlag || !document_) return;
    for (int32_t i = 0; i < STATUS_SECTION_COUNT; ++i) {
        if ((shown_ >> i & 1u) == 0 || (layout_.Hidden >> i & 1u) != 0) continue;
        const QRect r = SectionRect(i);
        PaintSection(painter, i, r);
        // Sections up to the writing target get a separator, drawn in the column just right of the
        // section; those after it get none.
        if (i <= ssWritingTarget) {
            painter.setPen(TopLine);
            painter.drawLine(r.right() + 1, r.top() + 2, r.right() + 1, r.bottom() - 2);
        }
    }
}

void TStatusBarWidget::PaintSection(QPainter& painter, int32_t section, const QRect& r) {
    const QFontMetrics metrics = fontMetrics();
    const int32_t textY = r.top() + verticalMargin_ + metrics.ascent();
    const std::string& text = model_.Texts[static_cast<size_t>(section)];
    const int32_t u2 = 2 * unit_;
    switch (section) {
    case ssIcons: {
        // Safe copy restored, encrypted: small marked cells centred in the section.
        std::vector<QString> icons;
        if (document_->Flag(flSafeCopy)) icons.push_back("R");
        if (document_->FormatCode == 4) icons.push_back("E");
        const int32_t cell = ScaleByUIFont(15);
        // Centres the row of cells: two icons in cells of 15 start 15 pixels left of the centre.
        int32_t x = r.center().x() - cell * static_cast<int32_t>(icons.size()) / 2;
        for (const QString& icon : icons) {
            const QRect box(x + 1, r.center().y() - 6, 13, 13);
            painter.setPen(SliderColour);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.drawText(box, Qt::AlignCenter, icon);
            x += cell;
        }
        break;
    }
    case ssSpelling: {
        if (info_.PrintPreview) break;
        // Glyphs 25..30 show the states; while the check runs, 30..35 are its frames.
        const int32_t state = std::min<int32_t>(info_.SpellingState, bsInProgress);
        // Only a running check adds a frame, and its phase is held to 0 to 5, so the glyph stays
        // within the strip's frames: phase 3 gives 30 + 3 = 33, and phase 9 is taken as 5 and
        // gives 35.
        const int32_t frame = state == bsInProgress ? std::clamp(info_.SpellingPhase, 0, 5) : 0;
        const QImage glyph =
            SharedGlyphImage(25 + state + frame, palette().color(QPalette::Window));
        painter.drawImage(r.center().x() - glyph.width() / 2, r.center().y() - glyph.height() / 2,
                          glyph);
        break;
    }
    case ssDraftView:
    case ssDraftWrapView: {
        // The lines are 40 percent of the section wide for draft and 55 percent with wrapping: 8
        // and 11 pixels in a section of 20.
        const int32_t w = std::max(2, r.width() * (section == ssDraftView ? 40 : 55) / 100);
        painter.setPen(Qt::black);
        for (int32_t y = r.top() + 4; y < r.bottom() - 3; y += u2)
            painter.drawLine(r.center().x() - w / 2, y, r.center().x() - w / 2 + w - 1, y);
        break;
    }
    case ssPrintLayoutView: {
        const int32_t w = std::max(6, r.width() * 55 / 100);
        const QRect page(r.center().x() - w / 2, r.top() + 2, w, r.height() - 4);
        painter.fillRect(page, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(page.adjusted(0, 0, -1, -1));
        const int32_t indent = 3 * unit_;
        for (int32_t y = page.top() + indent; y < page.bottom() - indent + 1; y += u2)
            painter.drawLine(page.left() + indent, y, page.right() - indent, y);
        break;
    }
    case ssZoomSlider: {
        const TZoomSlider s = Slider();
        auto colour = [this](uint8_t part) {
            // The track also stays highlighted while TrackPressed is set, even with the pointer
            // elsewhere.
            const bool hot = model_.HoveredPart == part || model_.PressedPart == part ||
                             (part == zpTrack && model_.TrackPressed);
            return hot ? SliderHot : SliderColour;
        };
        const QRect out = ToQRect(s.ZoomOut), in = ToQRect(s.ZoomIn), track = ToQRect(s.Track);
        painter.setPen(colour(zpZoomOut));
        painter.drawLine(out.left() + u2, out.center().y(), out.right() - u2, out.center().y());
        painter.setPen(colour(zpZoomIn));
        painter.drawLine(in.left() + u2, in.center().y(), in.right() - u2, in.center().y());
        painter.drawLine(in.center().x(), in.top() + u2, in.center().x(), in.bottom() - u2);
        painter.setPen(colour(zpTrack));
        painter.drawLine(track.left(), track.center().y(), track.right(), track.center().y());
        painter.drawLine(track.center().x(), track.top(), track.center().x(), track.bottom());
        // Filled last, so that the thumb lies over the track's line and its centre mark.
        painter.fillRect(ToQRect(s.Thumb(info_.Zoom)), colour(zpThumb));
        break;
    }
    case ssWritingTarget: {
        // No target, nothing to draw. This also keeps the division further down from dividing by
        // zero.
        if (info_.Target <= 0) break;
        const QRect inner = r.adjusted(2, 2, -2, -2);
        // A reached target fills the section in one of two greens that follow BlinkState; negative
        // progress shows as an empty red double frame; otherwise a bar grows with the progress.
        if (info_.TargetReached) {
            painter.fillRect(inner, model_.BlinkState ? QColor(0, 240, 0) : QColor(0, 208, 0));
        } else if (info_.TargetProgress < 0) {
            painter.setPen(Red);
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
            painter.drawRect(inner.adjusted(1, 1, -2, -2));
        } else {
            // Multiplied in 64 bits so that large counts can't overflow, and capped at the target
            // so the bar stays inside: 250 of 1000 in a width of 96 fills 24 pixels.
            const int64_t fill = int64_t{inner.width()} *
                                 std::min(info_.TargetProgress, info_.Target) / info_.Target;
            painter.fillRect(
                QRect(inner.left(), inner.top(), static_cast<int>(fill), inner.height()),
                QColor(0, 224, 0));
            painter.setPen(QColor(0, 160, 0));
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().windowText().color());
        painter.drawText(r, Qt::AlignCenter, QString::fromStdString(text));
        break;
    }
    default: {
        QColor colour = palette().windowText().color();
        // The modified mark is red whenever it has text, the insert mode only while overtyping.
        if ((section == ssModified || section == ssInsertMode) && !text.empty() &&
            (section == ssModified || info_.Overtype))
            colour = Red;
        // Blue tells the user that there is a selection while these counts are shown.
        if (section >= ssCharsWithoutSpaces && section <= ssWords && info_.HasSelection)
            colour = Blue;
        painter.setPen(colour);
        painter.drawText(r.left() + margin_, textY, QString::fromStdString(text));
        break;
    }
    }

    // The highlight of the pressed or hovered section and of the current view's button.
    if (section == ssIcons || section == ssZoomSlider) return;
    const bool pressed = model_.Pressed == section;
    // Hovering counts only while nothing is pressed, so dragging away from a pressed section does
    // not light up the others.
    const bool hovered = model_.Pressed == NO_SECTION && model_.Hovered == section;
    const bool current = IsCurrentViewButton(section);
    if (!pressed && !hovered && !current) return;
    bool clickable = IsClickableSection(section);
    // The modified section can be clicked only while command 180 is enabled, the same test that
    // mousePressEvent makes. Sections that can't be clicked get a plain frame without the tint.
    if (section == ssModified && Actions.IsEnabled) clickable = Actions.IsEnabled(180);
    if (!clickable) {
        painter.setPen(PlainFrame);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    // A smaller k gives a stronger blue tint. Plain hovering keeps 10, so red and green stay at
    // 255 and only the frame shows; the current view's button has 9, hence 229; a section pressed
    // under the pointer has 8, hence 204; both together make 7, hence 178.
    int32_t k = 10;
    if (pressed && model_.Hovered == section) k -= 2;
    if (current) k -= 1;
    if (current && hovered) k += 1;
    const int32_t rg = 255 * k / 10;
    // Multiplying tints the section but leaves the text painted before it readable. The normal
    // mode must be set again, as the same painter goes on to the next sections.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(r, QColor(rg, rg, 255));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Blue);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

// ---- mouse and hints ----

void TStatusBarWidget::UpdateHover(const QPoint& at) {
    const uint8_t section = document_ ? SectionAt(at) : NO_SECTION;
    // Only the zoom slider has parts; everywhere else the part is zpNone.
    const uint8_t part =
        section == ssZoomSlider ? Slider().PartAt(at.x(), at.y(), info_.Zoom) : zpNone;
    // Repaints only when the section or the part changes, not for every mouse move.
    if (section != model_.Hovered || part != model_.HoveredPart) {
        model_.Hovered = section;
        model_.HoveredPart = part;
        update();
    }
}

void TStatusBarWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!document_) return;
    const QPoint at = event->position().toPoint();
    UpdateHover(at);
    // Only a drag that began on the thumb changes the zoom while the mouse moves.
    if (model_.PressedPart == zpThumb)
        model_.MouseMove(ZoomAtTrackX(at.x(), Slider().Track, unit_), info_.Zoom, Actions);
}

void TStatusBarWidget::mousePressEvent(QMouseEvent* event) {
    // No press starts while a message covers the sections. The release handler has no such test,
    // so a press made before the message appeared can still be completed.
    if (event->button() != Qt::LeftButton || !document_ || model_.MessageKind != smNone) return;
    const QPoint at = event->position().toPoint();
    // The model is given the hovered section and part, so they must match this very position even
    // if no move came before the press.
    UpdateHover(at);
    // Without an IsEnabled callback saving counts as possible.
    const bool canSave = !Actions.IsEnabled || Actions.IsEnabled(180);
    model_.MouseDown(model_.Hovered, model_.HoveredPart, canSave, NowMs());
    update();
}

void TStatusBarWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !document_) return;
    const QPoint at = event->position().toPoint();
    UpdateHover(at);
    // The model is told which half of the page section was hit: with left 10 and width 80 the
    // centre is 49, so x from 49 on counts as the right half. It also gets the time and the
    // system's double-click interval.
    const QRect page = SectionRect(ssPage);
    model_.MouseUp(model_.Hovered, model_.HoveredPart, ZoomAtTrackX(at.x(), Slider().Track, unit_),
                   info_.Zoom, NowMs(), QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                   info_, at.x() >= page.center().x(), Actions);
}

void TStatusBarWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (!PopupMenu) return;
    // Without a document the bar shows nothing but still offers its own menu.
    const uint8_t section = document_ ? SectionAt(event->pos()) : NO_SECTION;
    std::string menu = "STATBAR";
    // Sections not named here, and places outside any section, keep the bar's general menu.
    switch (section) {
    case ssPage:
    case ssLine:
        // The bookmarks list comes with its own manager.
        return;
    case ssLanguage:
        PopupLanguageMenu(*this, event->globalPos());
        return;
    case ssSpelling:
        // The spelling section is painted empty in print preview, so it offers no menu there
        // either.
        if (info_.PrintPreview) return;
        menu = "STATBAR_SPLCHCK";
        break;
    case ssWritingTime:
    case ssWritingSpeed:
        menu = "STATBAR_WRITINGDATA";
        break;
    default:
        break;
    }
    PopupMenu(menu, event->globalPos());
}

void TStatusBarWidget::enterEvent(QEnterEvent* event) {
    model_.MouseInside = true;
    QWidget::enterEvent(event);
}

void TStatusBarWidget::leaveEvent(QEvent* event) {
    model_.MouseInside = false;
    // The hover must be cleared here, because no further move arrives to do it once the pointer is
    // outside.
    if (model_.Hovered != NO_SECTION) {
        model_.Hovered = NO_SECTION;
        model_.HoveredPart = zpNone;
        update();
    }
    QWidget::leaveEvent(event);
}

bool TStatusBarWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const uint8_t section = document_ ? SectionAt(help->pos()) : NO_SECTION;
        // A disabled window, for instance one behind a modal dialog, shows no hints.
        const bool enabled = window() && window()->isEnabled();
        if (section == NO_SECTION || !enabled || model_.MessageKind != smNone) {
            QToolTip::hideText();
            // Ignored but reported as handled: any open hint is hidden and the base class does not
            // see the event.
            event->ignore();
            return true;
        }
        std::string text;
        if (section >= ssDraftView && section <= ssPrintLayoutView) {
            // Indexed by the distance from ssDraftView, so the commands must stand in the order of
            // the three view sections.
            static const int32_t commands[3] = {8100, 8102, 8101};
            text = GetCommandManager().GetHint(commands[section - ssDraftView], true, true, false);
        } else {
            const TZoomSlider s = Slider();
            const QPoint at = help->pos();
            text = SectionHint(section, info_, s.PartAt(at.x(), at.y(), info_.Zoom),
                               ZoomAtTrackX(at.x(), s.Track, unit_));
        }
        // An empty hint hides the one still showing. Otherwise the section's rectangle goes along,
        // so that Qt takes the hint away when the pointer leaves that section.
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Hint(text), this, SectionRect(section));
        return true;
    }
    return QWidget::event(event);
}

} // namespace vel
