/*
 * Builds and runs the toolbars: the buttons and combo boxes, the bars that hold them, the window
 * for what a bar has no room for, and the dragging that edits them. BuildButtons turns a command
 * list into child widgets and passes the rest to the overflow bar. GatherBarFacts takes one
 * snapshot of the document, and UpdateButtons spreads it over the controls. A 50 ms timer per bar
 * drives hovering, overflow and the long tooltip. Edits by drag go through DropOnBar and
 * EndButtonDrag, which change the settings and have the manager rebuild the bars.
 */
#include "shell/gui/CommandBar.h"

#include "core/Settings.h"
#include "core/SettingsCatalogue.h"
#include "docwindow/MouseDecisions.h"
#include "docwindow/gui/Cursors.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/CommandParams.h"
#include "shell/HotKeys.h"
#include "shell/Main.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/ToolbarManager.h"
#include "shell/gui/ComboPreview.h"
#include "shell/gui/CommandBarWindows.h"
#include "shell/gui/CustomizeToolbars.h"
#include "shell/gui/ToolbarDropDownMenus.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/KeyNames.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/gui/CommandPictures.h"
#include "ui/gui/ToolbarStrip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <vector>

namespace vel {

namespace {

QColor ToColor(TRgb c) {
    return QColor(c.R, c.G, c.B);
}

// The red part sits in the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
TRgb FromSettingsColor(uint32_t color) {
    // The settings keep colours as 0x00BBGGRR.
    return {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>(color >> 8 & 0xFF),
            static_cast<int32_t>(color >> 16 & 0xFF)};
}

// DecodeDrag refuses data without this format, so text or files dragged over a bar are not
// mistaken for a control.
const char* const DragMimeType = "application/x-velmoran-toolbar-control";

// The edit option "Format without selection": it also makes the word at the caret the font
// preview's sample.
constexpr uint32_t kFormatWordAtCaretOption = 0x0080;
constexpr int32_t kSymbolCharset = 2;
// The font preview's sample is one line: longer selections are cut before they are measured.
constexpr size_t kMaxFontPreviewText = 100;

// Null both when nothing has the focus and when some other kind of widget has it.
TCommandBarComboBox* FocusedCombo() {
    return dynamic_cast<TCommandBarComboBox*>(QApplication::focusWidget());
}

// The cast is unchecked: it relies on the Window of a document being a TDocForm.
void FocusActiveDocument() {
    TDoc* doc = GetActiveDocument();
    if (doc && doc->Window) static_cast<TDocForm*>(doc->Window)->View()->setFocus();
}

uint32_t SteadyTicks() {
    using namespace std::chrono;
    // The steady clock does not move when the system time is set, so the hover and hint delays
    // cannot jump with it.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() & 0x7FFFFFFF);
}

// The menu of a drop-down, filled for its command each time it opens.
QMenu* EmptyMenu(QWidget* owner, int32_t command) {
    // The menu is a child of its owner and goes with it. It is also the context of the connection,
    // so the filling ends together with the menu. The disabled entry is what it holds until the
    // first opening.
    auto* menu = new QMenu(owner);
    menu->addAction(QStringLiteral("(Empty)"))->setEnabled(false);
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [menu, command] { FillToolbarDropDown(*menu, command); });
    return menu;
}

bool Customizing() {
    return GetCommandManager().Customizing;
}

// Controls are dragged while the toolbars are customised on the bar being edited, and
// always in the customise window's list of commands.
bool Draggable(const TCommandBar* bar) {
    if (!bar) return false;
    if (bar->CommandListMode) return true;
    // The question goes to the main bar, so the controls in an overflow window can be dragged
    // under the same conditions as those on the bar itself. The cast is needed because MainBar is
    // not const.
    const TCommandBar& main = const_cast<TCommandBar*>(bar)->MainBar();
    TToolbarManager* manager = GetToolbarManager();
    return Customizing() && main.Customizable && manager &&
           manager->CustomizingCategory == main.Category;
}

// Writes four numbers separated by blanks: category 3, index 5, command 704, taken from a bar,
// becomes "3 5 704 0". DecodeDrag reads them back in the same order, so the two have to change
// together.
QByteArray EncodeDrag(const TToolbarDrag& drag) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(drag.Category)
        .arg(drag.ListIndex)
        .arg(drag.Command)
        .arg(drag.FromCommandList ? 1 : 0)
        .toUtf8();
}

// Returns false and leaves drag as it was when the format is absent or the text does not split
// into four parts.
bool DecodeDrag(const QMimeData* data, TToolbarDrag& drag) {
    if (!data || !data->hasFormat(DragMimeType)) return false;
    const QStringList parts = QString::fromUtf8(data->data(DragMimeType)).split(' ');
    if (parts.size() != 4) return false;
    drag = {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3] == "1"};
    return true;
}

// The control drag that runs now, whose pointer the bars under it choose.
QPointer<QDrag> runningDrag;
// Keeps the values of the last drag after it has ended, so it means something only while
// runningDrag is set.
TToolbarDrag runningDragInfo;

// The pointer of the running drag where no bar takes it.
void SetRefusedDragPointer(bool overSourceBar) {
    // runningDrag is set only while RunControlDrag is inside exec. A drag that did not start there
    // keeps its own pointer.
    if (!runningDrag) return;
    runningDrag->setDragCursor(
        PointerCursor(ToolbarDragPointer(runningDragInfo, false, overSourceBar)).pixmap(),
        Qt::IgnoreAction);
}

// Runs a drag of a control of the bar: the drop goes through the bar under the pointer,
// and a control dropped off its bar leaves its list.
void RunControlDrag(QWidget& control, TCommandBar& bar, int32_t command, int32_t listIndex) {
    // The source is named by category and list index instead of by pointer, because a drop can
    // rebuild the bar and replace the control that was dragged.
    TToolbarDrag drag{bar.MainBar().Category, listIndex, command, bar.CommandListMode};
    auto* data = new QMimeData;
    data->setData(DragMimeType, EncodeDrag(drag));
    auto* qdrag = new QDrag(&control);
    qdrag->setMimeData(data);
    qdrag->setPixmap(control.grab());
    qdrag->setDragCursor(PointerCursor(ToolbarDragPointer(drag, true, false)).pixmap(),
                         Qt::MoveAction);
    // Both are set before exec, since the drag events of the bars run inside it and choose the
    // pointer from them.
    runningDrag = qdrag;
    runningDragInfo = drag;
    // The drag starts over its own bar.
    SetRefusedDragPointer(true);
    // exec runs an event loop in which the bar may be deleted, so from here on it is reached
    // through the guarded pointer.
    QPointer<TCommandBar> source = &bar;
    const Qt::DropAction action = qdrag->exec(Qt::MoveAction);
    runningDrag = nullptr;
    bool overSource = false;
    if (source) {
        TCommandBar& main = source->MainBar();
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        // The widget under the pointer is often a button and not the bar, so its parents are
        // followed upward. The overflow bar counts as the source too.
        for (QWidget* w = under; w && !overSource; w = w->parentWidget())
            overSource = w == &main || w == main.OverflowBar();
    }
    EndButtonDrag(drag, action != Qt::IgnoreAction, overSource);
}

// Gives the colour for the bar under a glyph as 0x00BBGGRR. An undefined value means no single
// colour and gives NO_COLOR_BAR; the automatic colour becomes the text colour of the current
// scheme, or black while there is no colour manager. Bits above the lower 24 are dropped.
uint32_t ResolvedColor(int32_t color) {
    if (color == UNDEFINED_VALUE) return NO_COLOR_BAR;
    if (static_cast<uint32_t>(color) == kAutomaticColor)
        return ColorManager() ? static_cast<uint32_t>(ColorManager()->Current()[crAutoText]) : 0u;
    return static_cast<uint32_t>(color) & 0xFFFFFF;
}

} // namespace

// Holds the menu that OpenDropDown is running and is null otherwise. PollHover reads it to tell a
// menu of its own bar from some other popup.
QMenu*& OpenDropDownMenu() {
    static QMenu* menu = nullptr;
    return menu;
}

// ---- the look ----

TToolbarLook& ToolbarLook() {
    // One look is shared by the bars. SetToolbarMetrics fills the sizes and the glyph strip,
    // UpdateToolbarColors the colours; painting reads it afresh, so a change shows with the next
    // repaint.
    static TToolbarLook look;
    return look;
}

// Works out the sizes first, then draws the command glyphs side by side into one strip, with glyph
// i in the square that starts at i * GlyphSize. GlyphAt relies on that arrangement. The colours
// are refreshed last.
void SetToolbarMetrics(int32_t spacing, int32_t buttonSize) {
    TToolbarLook& look = ToolbarLook();
    look.Metrics = ComputeToolbarMetrics(spacing, buttonSize, ScreenPixelsPerInch);
    if (ScreenPixelsPerInch != ToolbarMetricsPixelsPerInch())
        ScaleToolbarMetrics(ScreenPixelsPerInch);
    // Command glyphs are drawn at the glyph size (the theme's icons and our vector pictures);
    // the glyphs used outside the toolbars come from the strip at their design size.
    const QImage& designed = ToolbarImageStrip();
    const std::span<const int32_t> ids = GlyphCommands();
    const int32_t g = look.Metrics.GlyphSize;
    const int32_t count = static_cast<int32_t>(ids.size());
    // With 5 glyphs of 24 pixels the strip is 120 wide. The count is raised to 1 so that an empty
    // list still gives a valid image.
    QImage strip(std::max(count, 1) * g, std::max(GLYPH_DESIGN_SIZE, g), QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    // The design size belongs to 96 pixels per inch. At 144 a glyph grows by half, but it is held
    // to the g pixels of its cell so that it cannot run into its neighbour.
    const int32_t pseudoSize = std::min(GLYPH_DESIGN_SIZE * ScreenPixelsPerInch / 96, g);
    // Slot 0 stays white, because an index of 0 stands for no glyph and GlyphAt gives nothing for
    // it.
    for (int32_t i = 1; i < count; ++i) {
        const int32_t id = ids[static_cast<size_t>(i)];
        if (id < FIRST_PSEUDO_GLYPH_ID) {
            painter.drawImage(i * g, 0, CommandPicture(id, g));
        } else if (!designed.isNull() && (i + 1) * GLYPH_DESIGN_SIZE <= designed.width()) {
            // This is reached only if the designed strip extends to the right edge of slot i; a
            // slot beyond it stays white.
            painter.drawImage(
                i * g, 0,
                designed.copy(i * GLYPH_DESIGN_SIZE, 0, GLYPH_DESIGN_SIZE, GLYPH_DESIGN_SIZE)
                    .scaled(pseudoSize, pseudoSize, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation));
        }
    }
    // A QImage copied while a painter is active on it is duplicated in full. Ending the painter
    // first lets the look share the pixels.
    painter.end();
    look.Strip = strip;
    UpdateToolbarColors();
}

// Without a manager the look keeps the colours it has. The tint is computed from the background,
// so the two have to be set together.
void UpdateToolbarColors() {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return;
    TToolbarLook& look = ToolbarLook();
    const TToolbarSettings& settings = manager->GetActiveSettings();
    look.Background = FromSettingsColor(settings.BackgroundColor);
    look.Tint = ToolbarTint(look.Background);
    look.Brightness = settings.IconBrightness;
}

// Gives a null image for an index of 0 or less, while no strip has been drawn, and past the
// strip's end. With glyphs of 24 pixels, index 3 is cut from columns 72 to 95.
QImage GlyphAt(int32_t index) {
    const TToolbarLook& look = ToolbarLook();
    const int32_t g = look.Metrics.GlyphSize;
    if (index <= 0 || look.Strip.isNull() || (index + 1) * g > look.Strip.width()) return {};
    return look.Strip.copy(index * g, 0, g, g);
}

QImage DrawCommandGlyph(int32_t command) {
    return GlyphAt(GetGlyphIndex(command));
}

// ---- the facts of an update ----

TBarFacts GatherBarFacts(TDoc* doc) {
    // Collects in one go what the controls show, so that one update works with values that agree
    // with each other. Without a document only the modes and the two colours are filled in, and
    // the other facts keep their defaults.
    TBarFacts facts;
    facts.Document = doc;
    TCommandManager& commands = GetCommandManager();
    facts.Customizing = commands.Customizing;
    facts.FormatBrush = commands.MainFormMode == mmFormatBrush;
    const TFormatBrushState& brush = FormatBrushState();
    // An automatic highlight is caught before ResolvedColor, since it means that no colour bar is
    // shown. An automatic font colour is passed through instead and shows as the text colour.
    const int32_t highlight =
        facts.FormatBrush ? brush.CharFormat[cfHighlight] : Options().Internal.HiliteCol;
    facts.HighlightColor = highlight == AUTOMATIC_COLOR ? NO_COLOR_BAR : ResolvedColor(highlight);
    facts.FontColor =
        ResolvedColor(facts.FormatBrush ? brush.CharFormat[cfColor] : Options().Internal.FontCol);
    if (!doc) return facts;
    facts.Zoom = doc->Zoom;
    facts.ViewMode = doc->ViewMode;
    const bool rowEnd = doc->IsAtTableRowEnd();
    const TCharFormat& character = doc->SelectionCharFormat;
    const TParFormat& paragraph = doc->SelectionParFormat;
    // In Format Brush mode the boxes show what the brush carries.
    const TCharFormat& shown = facts.FormatBrush ? brush.CharFormat : character;
    // At the end of a table row the font, size and style facts stay empty. What the brush carries
    // does not depend on the caret, so in that mode font and size are filled in all the same.
    const bool fromSelection = facts.FormatBrush || !rowEnd;
    if (fromSelection && shown[cfFont] != UNDEFINED_VALUE && FontManager())
        if (const TRegFont* font = FontManager()->GetRegFont(shown[cfFont]))
            facts.FontName = font->GetName();
    if (fromSelection && shown[cfSize] != UNDEFINED_VALUE) facts.SizeHalfPoints = shown[cfSize];
    if (doc->Styles) {
        doc->Styles->GetDisplayNames(facts.StyleNames);
        const int32_t style = paragraph[paStyle];
        // The brush knows its style by name and the selection by index, so each is matched in its
        // own way. A brush style that this document does not list leaves the name empty.
        if (facts.FormatBrush) {
            for (const auto& entry : facts.StyleNames)
                if (entry.first == brush.StyleName) facts.StyleName = brush.StyleName;
        } else if (!rowEnd && style != UNDEFINED_VALUE) {
            for (const auto& [name, index] : facts.StyleNames)
                if (index == style) facts.StyleName = name;
        }
    }
    facts.OutlineLevel = paragraph[paOutlineLevel];
    // UndoIndex is the entry to undo next and the one after it the entry to redo. Either may lie
    // outside the list, which gives an empty name: with 3 entries and UndoIndex 2, undo is named
    // after entry 2 and redo has no name.
    auto undoName = [doc](int32_t index) -> std::string {
        if (index < 0 || index >= static_cast<int32_t>(doc->UndoList.size())) return {};
        return UndoName(doc->UndoList[static_cast<size_t>(index)]->NameCode);
    };
    facts.UndoName = undoName(doc->UndoIndex);
    facts.RedoName = undoName(doc->UndoIndex + 1);
    return facts;
}

// True while a popup is open, a toolbar list is dropped down or a menu bar has the focus. Buttons
// ignore entering and leaving in that state, and the long hint and new overflow windows hold back.
bool IsMenuModeActive() {
    if (QApplication::activePopupWidget()) return true;
    if (TCommandBarComboBox* combo = FocusedCombo(); combo && combo->DroppedDown()) return true;
    return qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

// ---- buttons ----

TCommandBarButton::TCommandBarButton(QWidget* owner) : QWidget(owner) {
    // With this attribute Qt repaints the widget when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

// One counter for all buttons. SetLook and UpdateButtons raise it when a changed fact asks for a
// repaint; the repaints for hovering and pressing are not counted.
int32_t& TCommandBarButton::RepaintCount() {
    static int32_t count = 0;
    return count;
}

TCommandBar* TCommandBarButton::Bar() const {
    return dynamic_cast<TCommandBar*>(parentWidget());
}

void TCommandBarButton::SetDown(bool down) {
    SetLook(isEnabled(), down ? 1 : 0);
}

// Returns false, without asking for a repaint, when neither value differs. UpdateButtons can
// therefore call it for a button at each update without making it flicker.
bool TCommandBarButton::SetLook(bool enabled, uint8_t state) {
    if (enabled == isEnabled() && state == State) return false;
    State = state;
    setEnabled(enabled);
    ++RepaintCount();
    update();
    return true;
}

// Draws the glyph on a white face, then sends the face pixel by pixel through TintButtonPixel,
// which works in the bar's colours and the button's state. The colour bar, the brush frame and the
// border are painted after that step and so keep their exact colours.
void TCommandBarButton::paintEvent(QPaintEvent*) {
    const TToolbarLook& look = ToolbarLook();
    QPainter painter(this);
    painter.fillRect(rect(), ToColor(look.Tint));
    QImage face(width(), height(), QImage::Format_RGB32);
    face.fill(Qt::white);
    if (IsArrowPart || Command == TOOLBAR_SEPARATOR || GlyphIndex > 0) {
        // The glyph index rules: the band's scroll buttons show up and down arrows in a side
        // band under the commands of left and right.
        const QImage glyph = IsArrowPart || GlyphIndex <= 0
                                 ? DrawCommandGlyph(IsArrowPart ? ARROW_PART_GLYPH : Command)
                                 : GlyphAt(GlyphIndex);
        QPainter facePainter(&face);
        facePainter.drawImage((width() - glyph.width()) / 2, (height() - glyph.height()) / 2,
                              glyph);
    }
    TButtonLook buttonLook;
    // While StartupFlag is set, a disabled button is drawn like an enabled one.
    buttonLook.Enabled = isEnabled() || StartupFlag;
    buttonLook.State = State;
    // leaveEvent returns early while a menu is open and leaves Hot set, so the flag alone could be
    // out of date. Asking for the pointer as well corrects that.
    buttonLook.Hot = Hot && underMouse();
    buttonLook.Pressed = Pressed;
    buttonLook.Framed = Framed;
    buttonLook.Brightness = look.Brightness;
    buttonLook.Background = look.Background;
    for (int32_t y = 0; y < face.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int32_t x = 0; x < face.width(); ++x) {
            const TRgb c =
                TintButtonPixel({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}, y, x, buttonLook);
            line[x] = qRgb(c.R, c.G, c.B);
        }
    }
    painter.drawImage(0, 0, face);
    const bool customizing = GetCommandManager().Customizing;
    if ((Command == 704 || Command == 705) && !IsArrowPart && isEnabled() && !customizing) {
        // The colour the button applies, in a bar under the glyph.
        const int32_t g = look.Metrics.GlyphSize;
        // The bar is placed on a grid of 24 units per glyph, from 2 to 22 across and from 18 to 22
        // down; the 12 added before each division rounds to the nearest pixel. A glyph of 36
        // pixels gets a bar 30 wide and 6 high, 3 from its left and 27 from its top.
        const int32_t left = (width() - g) / 2, top = (height() - g) / 2;
        const QRect bar(left + (2 * g + 12) / 24, top + (18 * g + 12) / 24,
                        (22 * g + 12) / 24 - (2 * g + 12) / 24,
                        (22 * g + 12) / 24 - (18 * g + 12) / 24);
        if (BarColor == NO_COLOR_BAR) {
            // Without a colour the bar is a checkerboard of squares of 2 pixels. The squares are
            // cut to the bar, since an odd width or height would let the last ones stick out.
            for (int32_t y = bar.top(); y <= bar.bottom(); y += 2)
                for (int32_t x = bar.left(); x <= bar.right(); x += 2)
                    painter.fillRect(QRect(x, y, 2, 2).intersected(bar),
                                     ((x - bar.left()) / 2 + (y - bar.top()) / 2) % 2
                                         ? QColor(200, 223, 247)
                                         : QColor(Qt::white));
        } else {
            painter.fillRect(bar,
                             QColor(BarColor & 0xFF, BarColor >> 8 & 0xFF, BarColor >> 16 & 0xFF));
        }
        painter.setPen(QColor(226, 226, 226));
        // drawRect covers one pixel more than the width and height it is given, so this frame lies
        // one pixel outside the bar on all four sides.
        painter.drawRect(bar.adjusted(-1, -1, 0, 0));
    }
    const bool brushFrames = BrushFrame && !IsArrowPart && !customizing;
    if (brushFrames) {
        painter.setPen(Qt::red);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    if (!Framed) return;
    QWidget* grabber = QWidget::mouseGrabber();
    const bool holdsCapture = grabber == this;
    // Dragging one half of a split button marks the other half as well.
    const bool dragged = Dragged || (SplitPartner && SplitPartner->Dragged);
    // The first case that applies wins: dark blue while the button holds the mouse or is dragged,
    // light blue under the pointer when nobody holds the mouse, and no border where it would cover
    // the red brush frame. What remains gets a grey line or one in the tint, which does not show.
    QColor border;
    if (holdsCapture || dragged)
        border = QColor(0, 0, 139);
    else if (buttonLook.Enabled && buttonLook.Hot && !grabber)
        border = QColor(128, 128, 255);
    else if (brushFrames)
        return;
    else
        border = GreyFrame ? QColor(176, 176, 176) : ToColor(look.Tint);
    painter.setPen(border);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (Pressed && buttonLook.Hot) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

// While a menu or list is open, entering changes nothing, so the buttons behind it do not light
// up. The arrow half of a split button lights up but starts no long hint.
void TCommandBarButton::enterEvent(QEnterEvent*) {
    if (IsMenuModeActive()) return;
    Hot = true;
    if (TCommandBar* bar = Bar(); bar && !IsArrowPart) bar->StartHintTimer(this);
    update();
}

// Mirrors enterEvent: an open menu freezes the state. OpenDropDown clears Hot itself when its menu
// closes.
void TCommandBarButton::leaveEvent(QEvent*) {
    if (IsMenuModeActive()) return;
    Hot = false;
    HideRichHint(Bar());
    update();
}

void TCommandBarButton::mousePressEvent(QMouseEvent* event) {
    // QWidget's own double-click handler calls mousePressEvent, so the type is tested too. The
    // second press of a double click therefore does not arm the button, its release does nothing,
    // and the command runs once.
    if (event->button() != Qt::LeftButton || event->type() == QEvent::MouseButtonDblClick)
        return QWidget::mousePressEvent(event);
    Pressed = true;
    pressAt_ = event->pos();
    HideRichHint(Bar());
    update();
}

void TCommandBarButton::mouseMoveEvent(QMouseEvent* event) {
    TCommandBar* bar = Bar();
    if (!Pressed || !(event->buttons() & Qt::LeftButton) || !Draggable(bar) ||
        (event->pos() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return QWidget::mouseMoveEvent(event);
    // Dragged while customising: shown down (with its partner) until the drag ends.
    Pressed = false;
    // RunControlDrag comes back only when the drag is over, and by then the toolbars may have been
    // rebuilt. Both halves are therefore held by guarded pointers and checked before they are
    // reset.
    QPointer<TCommandBarButton> self = this;
    QPointer<TCommandBarButton> partner = SplitPartner;
    Dragged = true;
    SetDown(true);
    if (partner) partner->Dragged = true, partner->SetDown(true);
    RunControlDrag(*this, *bar, Command, ListIndex);
    for (TCommandBarButton* b : {self.data(), partner.data()})
        if (b) b->Dragged = false, b->SetDown(false);
}

void TCommandBarButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = Pressed;
    Pressed = false;
    update();
    // A click counts if press and release both fall on the button. Moving off before letting go
    // takes it back.
    if (event->button() != Qt::LeftButton || !wasPressed || !rect().contains(event->pos())) return;
    TCommandBar* bar = Bar();
    if (GetCommandManager().Customizing) {
        // A click while customising only selects the bar for editing.
        if (bar && bar->MainBar().OnBarClick) bar->MainBar().OnBarClick(bar->MainBar());
        return;
    }
    // A button with a menu opens it and does not run OnClick.
    if (DropDownMenu) return OpenDropDown();
    // The command may rebuild the bars and delete this button, so self is tested before a member
    // is touched again. The hint wait starts anew only if the pointer is still here and the
    // program still active.
    QPointer<TCommandBarButton> self = this;
    if (OnClick) OnClick(*this);
    if (self && bar && underMouse() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        bar->StartHintTimer(this);
}

bool TCommandBarButton::event(QEvent* event) {
    // While the long hint serves the bar the short one stays away.
    if (event->type() == QEvent::ToolTip)
        if (const TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
            tip && tip->isVisible() && Bar() && tip->Bar == Bar())
            return true;
    return QWidget::event(event);
}

void TCommandBarButton::OpenDropDown() {
    if (GetCommandManager().Customizing) return;
    if (TCommandBar* bar = Bar()) HideRichHint(bar);
    if (IsColorDropDownCommand(Command)) return OpenColorDropDown(*this, Command);
    // Set before exec, which blocks until the menu closes: the bar's timer keeps polling in the
    // meantime and has to recognise the menu as its own. The colour commands have left by the
    // branch above and do not set it.
    OpenDropDownMenu() = DropDownMenu;
    Hot = true;
    DropDownMenu->exec(mapToGlobal(QPoint(0, height())));
    OpenDropDownMenu() = nullptr;
    Hot = false;
    update();
}

// ---- combo boxes ----

TCommandBarComboBox::TCommandBarComboBox(QWidget* parent, int32_t command)
    : TAdvComboBox(parent), Command(command) {
    // The outline box is confined to its entries. The others also take typed text, which Apply
    // parses or hands on as it is.
    setEditable(command != OUTLINE_COMBO);
    setMaxVisibleItems(25);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::ClickFocus);
    if (command == OUTLINE_COMBO) {
        // The item data is the level as the paragraph format stores it: body text is 9 and stands
        // first, while "Level 1" to "Level 9" are 0 to 8. Refresh finds the entry by this number.
        addItem(QStringLiteral("Body text"), 9);
        for (int32_t level = 1; level <= 9; ++level)
            addItem(QStringLiteral("Level %1").arg(level), level - 1);
    } else if (command == FONT_COMBO && FontManager()) {
        // The data of an entry is the index of its font family, by which PreviewText looks up the
        // character set.
        for (const auto& [name, index] : FontManager()->GetFontNames(false))
            addItem(QString::fromStdString(name), index);
    } else if (command == SIZE_COMBO) {
        FillSizes();
    }
    // activated is sent for a choice by the user and not for setCurrentIndex, so Refresh can move
    // the selection without running the command. textEdited below differs from setText in the same
    // way.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Apply(); });
    if (QLineEdit* edit = lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this] { UserChanged = true; });
}

// Sizes are counted in half points, so 21 appears as 10.5. The list is filled again only if it
// differs from the options, because clear also wipes the text; the text is put back afterwards.
void TCommandBarComboBox::FillSizes() {
    std::vector<int32_t> sizes = Options().General.FontSizes;
    if (sizes.empty()) sizes.assign(BuiltInFontSizes().begin(), BuiltInFontSizes().end());
    bool same = count() == static_cast<int>(sizes.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemData(i).toInt() == sizes[static_cast<size_t>(i)];
    if (same) return;
    const QString shown = currentText();
    clear();
    for (const int32_t half : sizes)
        addItem(QString::number(half / 2.0), half);
    if (isEditable()) setEditText(shown);
}

// Makes the preview window once, and only for the style, font and size boxes. Another call changes
// nothing.
void TCommandBarComboBox::AddPreview() {
    if (Preview || (Command != STYLE_COMBO && Command != FONT_COMBO && Command != SIZE_COMBO))
        return;
    const TCommandBarWindowMetrics& m = CommandBarWindowMetrics();
    int32_t width = m.FontPreviewWidth, height = m.FontPreviewHeight;
    if (Command == STYLE_COMBO) {
        width = m.StylePreviewWidth;
        height = m.StylePreviewHeight;
    } else if (Command == SIZE_COMBO) {
        width = m.SizePreviewWidth;
        // As tall as the open list: at most 25 rows, the limit the constructor sets with
        // setMaxVisibleItems, plus 2 pixels. The entries are counted now, so the sizes have to be
        // in the list already.
        height = std::min(25, std::max(count(), 1)) * view()->sizeHintForRow(0) + 2;
    }
    // This is the lower limit for PaintPreview, which enlarges the window for long texts and
    // returns to this size for short ones.
    previewSize_ = QSize(width, height);
    Preview = new TComboBoxHint(
        *this,
        [this](QPainter& painter, const QRect& rect, int32_t index) {
            PaintPreview(painter, rect, index);
        },
        height, width);
}

// Chooses the line shown for an entry. A font previews the user's own text if there is some and
// otherwise its name; sizes and styles show their name with the hot key. An index outside the list
// gives an empty text.
QString TCommandBarComboBox::PreviewText(int32_t index) const {
    if (index < 0 || index >= count()) return {};
    const QString name = itemText(index);
    // A name with its hot key, "Arial (Ctrl+Alt+A)".
    auto withKey = [&name](int32_t key) {
        const std::string keyText = key ? HotKeyCodeToText(key) : std::string();
        return keyText.empty()
                   ? name
                   : QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(keyText));
    };
    TDoc* doc = GetActiveDocument();
    const THotKeyManager* keys = GetHotKeyManager();
    if (Command == FONT_COMBO) {
        // The selected text (up to its first paragraph end) or, when formatting without a
        // selection takes the word at the caret, that word.
        std::u16string sample;
        if (doc && doc->HasSelection() && doc->Selection && doc->Selection->GetCount() > 0) {
            TDocRange first = doc->Selection->GetItem(0);
            // A selection made backwards ends before it starts and is turned round first. The next
            // line relies on that when it moves an end in a later paragraph to the first one, with
            // INT32_MAX as an offset beyond its text.
            if (ComparePositions(first.End, first.Start) < 0) std::swap(first.Start, first.End);
            if (first.End.Par != first.Start.Par) first.End = {first.Start.Par, INT32_MAX, 0, 0};
            sample = doc->GetRangeTextW(first, 0);
        } else if (doc && (Options().Edit.EditFlags & kFormatWordAtCaretOption)) {
            // A length of 0 means there is no word at the caret; the sample stays empty and the
            // font's name is used.
            const TSpan word = doc->GetWordAt(doc->Caret);
            if (word.Length > 0) sample = doc->GetSpanTextW(word, 0);
        }
        sample.erase(std::find_if(sample.begin(), sample.end(),
                                  [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                     sample.end());
        if (sample.size() > kMaxFontPreviewText) sample.resize(kMaxFontPreviewText);
        // A selection of nothing but blanks is empty once trimmed, and falls through to the font's
        // name as well.
        const QString text = QString::fromStdU16String(sample).trimmed();
        if (!text.isEmpty()) return text;
        // A symbol font's name is shown without its key.
        const TFontManager* fonts = FontManager();
        const int32_t family = itemData(index).toInt();
        const bool symbol = fonts && family >= 0 && family < fonts->FamilyCount() &&
                            fonts->Family(family).CharacterSet == kSymbolCharset;
        return symbol || !keys ? name : withKey(keys->FindComplexHotKey(0, name.toStdString(), 0));
    }
    // The first argument tells what a key is looked up by: 0 above with a font name, 1 here with a
    // size in half points.
    if (Command == SIZE_COMBO)
        return keys ? withKey(keys->FindComplexHotKey(1, {}, itemData(index).toInt())) : name;
    if (Command == STYLE_COMBO && doc && doc->Styles)
        if (const TStyle* style = doc->Styles->Get(itemData(index).toInt()))
            return withKey(style->HotKey);
    return name;
}

// Picks text, font and ink for the entry, fits the window to them and then draws. A style is drawn
// from the engine's picture; if that picture is null, the text is drawn plainly instead.
void TCommandBarComboBox::PaintPreview(QPainter& painter, const QRect& rect, int32_t index) {
    painter.fillRect(rect, palette().base());
    if (index < 0 || index >= count()) return;
    const TBarFacts facts = GatherBarFacts(GetActiveDocument());
    QFont font = this->font();
    QString text = PreviewText(index);
    QImage styled;
    QColor ink = palette().text().color();
    if (Command == FONT_COMBO) {
        // The highlighted font at the current size; small or mixed sizes preview at 16 pt.
        font = QFont(itemText(index));
        // 21 half points are 10.5 pt and preview at 16, while 48 are 24 pt and keep their size.
        const double points = facts.SizeHalfPoints / 2.0;
        font.setPointSizeF(facts.SizeHalfPoints == 0 || points < 17 ? 16 : points);
        // Bold, italic, underline and colour of the current format: the Format Brush's, else
        // the first selected character's (the typing format without a selection).
        TCharFormat current = FormatBrushState().CharFormat;
        if (!facts.FormatBrush && facts.Document) {
            TDoc& doc = *facts.Document;
            current = doc.SelectionCharFormat;
            if (doc.HasSelection() && doc.Selection && doc.Selection->GetCount() > 0) {
                const TDocRange first = doc.Selection->GetItem(0);
                // The format query reads the character before a position.
                TDocPosition at =
                    ComparePositions(first.End, first.Start) < 0 ? first.End : first.Start;
                // For a selection that starts at offset 3 the query goes to 4, which reports the
                // format of the first selected character.
                ++at.Offset;
                doc.GetCharFormatAt(at, current);
            }
        }
        font.setBold(current[cfBold] == 1);
        font.setItalic(current[cfItalic] == 1);
        font.setUnderline(current[cfUnderline] > 0);
        const auto color = static_cast<uint32_t>(current[cfColor]);
        if (current[cfColor] != UNDEFINED_VALUE && color != kAutomaticColor)
            ink = QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    } else if (Command == SIZE_COMBO) {
        if (!facts.FontName.empty()) font = QFont(QString::fromStdString(facts.FontName));
        // An entry of 192 half points would be 96 pt and is drawn at 72.
        font.setPointSizeF(std::min(72.0, itemData(index).toInt() / 2.0));
    } else if (Command == STYLE_COMBO && facts.Document) {
        // The name set by the engine in the style itself. Nothing while the list waits to be
        // filled again: its entries may name styles that are gone.
        const int32_t style = itemData(index).toInt();
        const TStyle* entry = facts.Document->Styles ? facts.Document->Styles->Get(style) : nullptr;
        if (!entry || QString::fromStdString(entry->DisplayName) != itemText(index)) return;
        // The picture is reused while document, style and text stay the same, which spares laying
        // out a scratch document at each repaint. An edit to the style itself does not alter this
        // key, which is why showPopup drops the picture. A null picture is not reused but rendered
        // again.
        if (!stylePreview_.isNull() && stylePreviewKey_ == std::tuple(facts.Document, style, text))
            styled = stylePreview_;
        else
            styled = RenderStylePreview(*facts.Document, style, text.toStdU16String(),
                                        palette().base().color());
        stylePreview_ = styled;
        stylePreviewKey_ = {facts.Document, style, text};
    }
    // The window grows to its content plus 20 pixels each way, never below its first size
    // and never past the screen; the text is shortened to what then fits.
    if (Preview) {
        const QSize content =
            styled.isNull() ? QFontMetrics(font).size(Qt::TextSingleLine, text) : styled.size();
        const int32_t screenWidth = screen() ? screen()->availableGeometry().width() : 1920;
        // A content 300 pixels wide asks for 340. The upper limit is raised to the lower one where
        // the screen is narrower, because std::clamp requires its limits in order.
        const int32_t w = std::clamp(content.width() + 40, previewSize_.width(),
                                     std::max(previewSize_.width(), screenWidth));
        const int32_t h = std::max(content.height() + 40, previewSize_.height());
        if (w != Preview->HintWidth || h != Preview->HintHeight) {
            Preview->HintWidth = w;
            Preview->HintHeight = h;
            // The resize waits until this paint has finished. The hint is the timer's context, so
            // the call lapses if it is deleted first. The repaint that follows computes the same
            // size and does not come here again.
            QTimer::singleShot(0, Preview, [hint = Preview] {
                if (hint->isVisible()) hint->ShowHint();
            });
        }
    }
    painter.setClipRect(rect);
    if (!styled.isNull()) {
        painter.drawImage(rect.left() + (rect.width() - styled.width()) / 2,
                          rect.top() + (rect.height() - styled.height()) / 2, styled);
        return;
    }
    painter.setFont(font);
    painter.setPen(ink);
    text = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width() - 4);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void TCommandBarComboBox::showPopup() {
    stylePreview_ = QImage(); // the styles may have changed since the list was last open
    auto* bar = dynamic_cast<TCommandBar*>(parentWidget());
    HideRichHint(bar);
    if (bar && bar->IsOverflowBar) {
        // In an overflow window: the window comes to the top with its banner, and is nudged
        // so that the list is placed anew.
        QWidget* overflow = window();
        overflow->raise();
        if (auto* banner = TCommandBarCatHintWindow::Instance(false);
            banner && banner->Bar == bar->OwnerBar && banner->isVisible())
            banner->raise();
        if (lineEdit()) lineEdit()->setFocus();
        overflow->resize(overflow->width() + 1, overflow->height());
        overflow->resize(overflow->width() - 1, overflow->height());
    }
    if (Command == FONT_COMBO || Command == STYLE_COMBO) {
        // The list is as wide as its longest name, which shows whole.
        view()->setTextElideMode(Qt::ElideNone);
        // The scroll bar's width is added because it would otherwise take its room from the
        // longest name.
        view()->setMinimumWidth(
            std::max(width(), view()->sizeHintForColumn(0) +
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8));
    }
    TAdvComboBox::showPopup();
}

void TCommandBarComboBox::enterEvent(QEnterEvent* event) {
    if (!IsMenuModeActive() && !DroppedDown())
        if (auto* bar = dynamic_cast<TCommandBar*>(parentWidget())) bar->StartHintTimer(this);
    TAdvComboBox::enterEvent(event);
}

void TCommandBarComboBox::leaveEvent(QEvent* event) {
    if (!IsMenuModeActive()) HideRichHint(dynamic_cast<TCommandBar*>(parentWidget()));
    TAdvComboBox::leaveEvent(event);
}

// The last 4 pixels at the right edge resize the box: at a width of 120 those are x 116 to 119.
// Boxes in the customise window's command list are left out; they can be dragged, but their width
// follows their name.
bool TCommandBarComboBox::InWidthHandle(const TCommandBar* bar, QPoint at) const {
    return bar && !bar->CommandListMode && Draggable(bar) && at.x() >= width() - 4 &&
           rect().contains(at);
}

// The box has followed the pointer during the drag, and its final width is reported here. Only an
// open customise form is told of it.
void TCommandBarComboBox::mouseReleaseEvent(QMouseEvent* event) {
    if (!widthDrag_) return TAdvComboBox::mouseReleaseEvent(event);
    widthDrag_ = false;
    releaseMouse();
    QToolTip::hideText();
    auto* bar = dynamic_cast<TCommandBar*>(parentWidget());
    if (TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance(); form && bar)
        form->ComboResized(bar->MainBar().Category, Command, width());
}

void TCommandBarComboBox::mouseDoubleClickEvent(QMouseEvent* event) {
    auto* bar = dynamic_cast<TCommandBar*>(parentWidget());
    if (!InWidthHandle(bar, event->pos())) return TAdvComboBox::mouseDoubleClickEvent(event);
    // The first click of the pair has already gone through a width drag of no distance, whose
    // release reported the width to the form. The reset comes after that and replaces it.
    if (TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance())
        form->ComboWidthReset(bar->MainBar().Category, Command);
}

void TCommandBarComboBox::mousePressEvent(QMouseEvent* event) {
    auto* bar = dynamic_cast<TCommandBar*>(parentWidget());
    // The width handle lies inside the area from which the whole box can be dragged, so it is
    // tested first.
    if (event->button() == Qt::LeftButton && InWidthHandle(bar, event->pos())) {
        widthDrag_ = true;
        widthFromX_ = static_cast<int32_t>(event->globalPosition().x());
        widthStart_ = width();
        grabMouse();
        return;
    }
    // The press is not passed on to the combo box, so its list stays closed while the toolbars are
    // customised.
    if (bar && Draggable(bar) && event->button() == Qt::LeftButton) {
        dragFrom_ = event->pos();
        if (bar->MainBar().OnBarClick) bar->MainBar().OnBarClick(bar->MainBar());
        return;
    }
    if (bar && bar->IsOverflowBar) {
        // A box in an overflow window: the window comes to the top with its banner.
        window()->raise();
        if (auto* banner = TCommandBarCatHintWindow::Instance(false);
            banner && banner->Bar == bar->OwnerBar && banner->isVisible())
            banner->raise();
    }
    TAdvComboBox::mousePressEvent(event);
}

void TCommandBarComboBox::mouseMoveEvent(QMouseEvent* event) {
    auto* bar = dynamic_cast<TCommandBar*>(parentWidget());
    if (widthDrag_) {
        // Between twice the scroll bar's width and a quarter of the screen.
        TToolbarManager* manager = GetToolbarManager();
        const TToolbarScreen screen = manager ? manager->ActiveLayout().Screen : TToolbarScreen();
        const int32_t low = 2 * screen.ScrollBarWidth;
        // The width is computed from where the drag began, not added up step by step, so the edge
        // stays with the pointer after it has hit a limit. With a scroll bar of 17 pixels and a
        // screen of 1920 the limits are 34 and 480; a box of 100 pulled 25 to the right becomes
        // 125.
        const int32_t w = std::clamp(
            widthStart_ + static_cast<int32_t>(event->globalPosition().x()) - widthFromX_, low,
            std::max(low, screen.Width / 4));
        resize(w, height());
        QToolTip::showText(mapToGlobal(QPoint(w, height())),
                           QString::fromStdString(FormatPixelsHint(w)), this);
        return;
    }
    if (bar && !(event->buttons() & Qt::LeftButton))
        setCursor(InWidthHandle(bar, event->pos()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (!bar || !Draggable(bar) || !(event->buttons() & Qt::LeftButton) ||
        (event->pos() - dragFrom_).manhattanLength() < QApplication::startDragDistance())
        return TAdvComboBox::mouseMoveEvent(event);
    // The dragged box takes the highlight colours until the drag ends.
    QPointer<TCommandBarComboBox> self = this;
    const QPalette normal = palette();
    QPalette dragged = normal;
    dragged.setColor(QPalette::Base, normal.color(QPalette::Highlight));
    dragged.setColor(QPalette::Text, normal.color(QPalette::HighlightedText));
    setPalette(dragged);
    RunControlDrag(*this, *bar, Command, ListIndex);
    // The drag may have led to a rebuild that deleted this box, in which case there is no palette
    // to restore.
    if (self) setPalette(normal);
}

// Enter runs the command. Escape only hands the focus back to the document; the typed text is
// replaced at the next update, because UpdateButtons spares a box only while it has the focus or
// its list is open.
void TCommandBarComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Apply();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        FocusActiveDocument();
        return;
    }
    TAdvComboBox::keyPressEvent(event);
}

void TCommandBarComboBox::SetShownText(const std::string& text) {
    UserChanged = false;
    const QString shown = QString::fromStdString(text);
    if (isEditable()) {
        // The open list highlights the item shown, not the first one.
        const int found = findText(shown);
        if (found != currentIndex()) setCurrentIndex(found);
        QLineEdit* edit = lineEdit();
        // setCurrentIndex writes the entry's own text, or empties the field when found is -1, as
        // for a zoom of 137% that is not in the list. The text therefore has to be set after it.
        if (edit->text() != shown) edit->setText(shown);
        // setText leaves the cursor at the end, which scrolls a name wider than the box so
        // that only its end shows; a box the user is not typing into shows the start.
        if (!edit->hasFocus()) edit->setCursorPosition(0);
    } else {
        setCurrentIndex(findText(shown));
    }
}

// Runs the box's command with its value. A refused value, an empty size or an outline box without
// a choice returns early, which leaves the focus in the box for another try. Otherwise the
// document gets the focus back and the format shown is read again.
void TCommandBarComboBox::Apply() {
    TCommandManager& commands = GetCommandManager();
    const std::string text = currentText().toStdString();
    // The current index can stay on the last chosen entry while the user types something else, so
    // the entry counts as picked only if the text still matches it.
    const bool picked = currentIndex() >= 0 && itemText(currentIndex()) == currentText();
    auto warn = [](const TComboValue& value) {
        if (!value.Ok) ShowWarningMessage(value.Warning);
        return value.Ok;
    };
    switch (Command) {
    case ZOOM_COMBO: {
        if (picked && itemData(currentIndex()).isValid()) {
            // The lower 16 bits are the percentage and the byte above them the kind of fit. "150%"
            // gives 150 with kind 0, and "Page Width", stored as 1 << 16, gives 0 with kind 1.
            const uint32_t value = itemData(currentIndex()).toUInt();
            commands.ExecuteWithParam(ZOOM_COMBO, TZoomParam{static_cast<uint16_t>(value & 0xFFFF),
                                                             static_cast<uint8_t>(value >> 16)});
            break;
        }
        const TComboValue v = ParseZoomText(text);
        if (!warn(v)) return;
        commands.ExecuteWithParam(ZOOM_COMBO, TZoomParam{static_cast<uint16_t>(v.Value), 0});
        break;
    }
    case STYLE_COMBO:
        commands.ExecuteWithParam(STYLE_COMBO, TStyleNameParam{text});
        break;
    case OUTLINE_COMBO:
        if (currentIndex() < 0) return;
        commands.ExecuteWithParam(OUTLINE_COMBO,
                                  TOutlineLevelParam{itemData(currentIndex()).toInt()});
        break;
    case FONT_COMBO:
        commands.ExecuteWithParam(FONT_COMBO, TFontNameParam{text});
        break;
    case SIZE_COMBO: {
        // The box is empty when the selection has no single size. Enter then changes nothing and
        // brings no warning.
        if (text.empty()) return;
        const TComboValue v = ParseFontSizeText(text);
        if (!warn(v)) return;
        commands.ExecuteWithParam(SIZE_COMBO, TFontSizeParam{v.Value});
        break;
    }
    default:
        return;
    }
    UserChanged = false;
    // UpdateButtons passes over a box that has the focus, so the focus goes back to the document
    // before the controls are refreshed.
    FocusActiveDocument();
    if (TDoc* doc = GetActiveDocument()) doc->UpdateSelectionFormat();
    if (const auto& update = GetCommandManager().Environment.RepaintFormatControls) update();
}

void TCommandBarComboBox::RefreshZoom(const TBarFacts& facts) {
    if (!facts.Document) {
        clear();
        SetShownText("");
        return;
    }
    // The number of entries tells which list is loaded: nine percentages and four kinds of fit in
    // mode 0, the percentages and "Text Width" in mode 1, the percentages alone otherwise. Whoever
    // adds an entry below has to adapt these numbers, or the list is filled again at each update.
    const int32_t wanted = facts.ViewMode == 0 ? 13 : facts.ViewMode == 1 ? 10 : 9;
    if (count() != wanted) {
        clear();
        for (const int32_t percent : {500, 250, 200, 150, 100, 75, 50, 25, 10})
            addItem(QStringLiteral("%1%").arg(percent), static_cast<uint32_t>(percent));
        const char* kinds[] = {"Page Width", "Text Width", "Whole Pages", "Two Pages"};
        for (uint32_t kind = 1; kind <= 4; ++kind)
            if (facts.ViewMode == 0 || (facts.ViewMode == 1 && kind == 2))
                addItem(QString::fromUtf8(kinds[kind - 1]), kind << 16);
    }
    SetShownText(std::to_string(facts.Zoom) + "%");
}

// Names and indexes are both compared, since a style can keep its name and move to another index,
// and the preview looks styles up by the index in the item data. An unchanged list is not filled
// again.
void TCommandBarComboBox::RefreshStyles(const TBarFacts& facts) {
    bool same = count() == static_cast<int>(facts.StyleNames.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i).toStdString() == facts.StyleNames[static_cast<size_t>(i)].first &&
               itemData(i).toInt() == facts.StyleNames[static_cast<size_t>(i)].second;
    if (!same) {
        clear();
        for (const auto& [name, index] : facts.StyleNames)
            addItem(QString::fromStdString(name), index);
    }
    SetShownText(facts.StyleName);
}

void TCommandBarComboBox::Refresh(const TBarFacts& facts) {
    switch (Command) {
    case ZOOM_COMBO:
        return RefreshZoom(facts);
    case STYLE_COMBO:
        return RefreshStyles(facts);
    case OUTLINE_COMBO: {
        // An undefined level is looked up as -1. No entry has that value, so the box shows no
        // level.
        const int found = findData(facts.OutlineLevel == UNDEFINED_VALUE ? -1 : facts.OutlineLevel);
        if (currentIndex() != found) setCurrentIndex(found);
        return;
    }
    case FONT_COMBO:
        // The list of fonts was loaded by the constructor; an update changes just the name shown.
        return SetShownText(facts.FontName);
    case SIZE_COMBO:
        // The list follows the options' font sizes ("Font Sizes" may have changed them);
        // a box shown as a picture while customising keeps its one entry.
        if (isEditable()) FillSizes();
        return SetShownText(facts.SizeHalfPoints > 0
                                ? QString::number(facts.SizeHalfPoints / 2.0).toStdString()
                                : std::string());
    default:
        return;
    }
}

// ---- bars ----

std::function<uint32_t()>& TCommandBar::Ticks() {
    // Handed out by reference, so the clock can be exchanged for all bars at once. The polling
    // methods take the tick as an argument and compare differences in milliseconds.
    static std::function<uint32_t()> ticks = SteadyTicks;
    return ticks;
}

TCommandBar::TCommandBar(QWidget* parent, bool isOverflowBar)
    : QWidget(parent), IsOverflowBar(isOverflowBar) {
    setAttribute(Qt::WA_Hover);
}

TCommandBar::~TCommandBar() = default;

void TCommandBar::ClearControls() {
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->parent() == this)
            widget->deleteLater(), widget->hide(), widget->setParent(nullptr);
}

// Makes the widget for one entry of the command list as a child of this bar. index is the entry's
// place in the whole list, by which drags and drops refer to it later.
QWidget* TCommandBar::AddControl(int32_t command, int32_t index, int32_t x, int32_t top,
                                 uint32_t flags) {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    if (IsToolbarCombo(command)) {
        auto* combo = new TCommandBarComboBox(this, command);
        combo->ListIndex = index;
        combo->DesignedLeft = x;
        int32_t width = 0;
        if (TToolbarManager* manager = GetToolbarManager())
            width = manager->ActiveLayout().GetComboWidth(Category, command);
        const std::string hint =
            GetCommandManager().GetHint(command, !AdvancedTooltips, true, false);
        if ((Customizing() && MainBar().Customizable) || (flags & cbCommandList)) {
            // While customising a box is only a picture of itself: its name, selected.
            combo->setEditable(false);
            combo->clear();
            combo->addItem(
                QString::fromStdString(GetCommandManager().GetHint(command, false, true, false)));
            combo->setCurrentIndex(0);
            // In the command list the box is as wide as its name and a drop-down arrow need,
            // whatever width it has on its bar.
            if (flags & cbCommandList)
                width = combo->fontMetrics().horizontalAdvance(combo->itemText(0)) +
                        combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10;
        } else {
            combo->AddPreview();
        }
        // The box is centred on the height of a button. BuildButtons reserves a slot with the same
        // minimum of two button widths; the two have to agree, or the next control would overlap
        // this one.
        combo->setGeometry(x, top + (m.ButtonStep - combo->sizeHint().height()) / 2,
                           std::max(width, 2 * m.ButtonStep), combo->sizeHint().height());
        combo->setToolTip(QString::fromStdString(hint));
        combo->show();
        return combo;
    }
    auto* button = new TCommandBarButton(this);
    button->Command = command;
    button->ListIndex = index;
    button->DesignedLeft = x;
    const bool separator = command == TOOLBAR_SEPARATOR;
    button->setGeometry(x, top, separator ? m.SeparatorWidth : m.ButtonStep, m.ButtonStep);
    // A negative index is raised to 0, which paintEvent treats as having no glyph of its own.
    button->GlyphIndex = std::max(0, GetGlyphIndex(command));
    if (!separator) {
        button->setToolTip(QString::fromStdString(
            GetCommandManager().GetHint(command, !AdvancedTooltips, true, false)));
        // The command is read from the button when it is clicked instead of being captured now, so
        // a later change of Command takes effect.
        button->OnClick = [](TCommandBarButton& b) { GetCommandManager().Execute(b.Command); };
    }
    if (HasGeneralDropDown(command)) button->DropDownMenu = EmptyMenu(button, command);
    // No arrow is made in the command list, and BuildButtons leaves the arrow's width out of the
    // slot in the same case.
    if (IsSplitButtonCommand(command) && !(flags & cbCommandList))
        AddSplitArrow(*button, x + m.ButtonStep, top);
    button->show();
    return button;
}

// The arrow is a second button with the same command and list index, linked with the main half in
// both directions. Dragging, drop marks and the making of room for the chevron use the link to
// treat the halves as one; FindControl and the searches by index skip the arrow.
void TCommandBar::AddSplitArrow(TCommandBarButton& main, int32_t x, int32_t top) {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    auto* arrow = new TCommandBarButton(this);
    arrow->Command = main.Command;
    arrow->ListIndex = main.ListIndex;
    arrow->IsArrowPart = true;
    arrow->DesignedLeft = x;
    arrow->GlyphIndex = std::max(0, GetGlyphIndex(ARROW_PART_GLYPH));
    arrow->setGeometry(x, top, m.SeparatorWidth, m.ButtonStep);
    arrow->DropDownMenu = EmptyMenu(arrow, main.Command);
    arrow->SplitPartner = &main;
    main.SplitPartner = arrow;
    main.IsSplit = true;
    arrow->show();
}

// Lays out the entries from first on, row by row within widthLimit, until a 0 or the end of the
// list. What is left goes to the overflow bar through a second call with the same list and a later
// start, so ListIndex counts from the start of the whole list in both bars.
void TCommandBar::BuildButtons(const std::vector<int32_t>& commands, size_t first, uint32_t flags,
                               int32_t category, int32_t rows, int32_t widthLimit) {
    // The hint refers to a control that is about to be replaced, so it goes first.
    HideRichHint(this);
    ClearControls();
    Category = category;
    CommandListMode = (flags & cbCommandList) != 0;
    setAcceptDrops(Customizable || CommandListMode || IsOverflowBar);
    // The row handle of a side bar being edited shows its sizing cursor as the pointer moves.
    setMouseTracking(SideBar && !IsOverflowBar && AcceptsDrops());
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const bool topOverflowBar = IsOverflowBar && !SideBar;
    // An overflow window below a top bar has no space above its first row. FindDropPosition starts
    // from the same offset, and the two have to stay alike.
    const int32_t top0 = topOverflowBar ? 0 : m.Gap + 1;
    int32_t x = 1, row = 0;
    bool firstInRow = true;
    size_t i = first;
    chevron_ = QRect();
    // What the last row holds, so that items give way to the chevron when some do not fit.
    struct TPlaced {
        size_t Index;
        int32_t X;
        QWidget* Control;
    };
    std::vector<TPlaced> lastRow;
    for (; i < commands.size(); ++i) {
        const int32_t command = commands[i];
        if (command == 0) break;
        if (command == -2 || (command == TOOLBAR_ROW_BREAK && !Customizable)) {
            // A break in the last permitted row is ignored, and the items after it carry on in
            // that row.
            if (row + 1 >= rows) continue;
            x = 1, ++row, firstInRow = true;
            lastRow.clear();
            continue;
        }
        // The slot counts a gap on both sides, but x later advances by one gap less, since
        // neighbours share the gap between them. With a gap of 2 and buttons of 26 a button needs
        // 30 pixels and moves x on by 28.
        int32_t slot = 2 * m.Gap;
        if (command == TOOLBAR_SEPARATOR)
            slot += m.SeparatorWidth;
        else if (IsToolbarCombo(command)) {
            TToolbarManager* manager = GetToolbarManager();
            slot += std::max(manager ? manager->ActiveLayout().GetComboWidth(category, command) : 0,
                             2 * m.ButtonStep);
        } else
            slot +=
                m.ButtonStep +
                (IsSplitButtonCommand(command) && !(flags & cbCommandList) ? m.SeparatorWidth : 0);
        const bool oneRowBar = !HasOverflow && !IsOverflowBar && rows == 1;
        // The first item of a row is placed however wide it is; otherwise an item wider than the
        // bar would wander from row to row. A bar of one row without overflow keeps its items even
        // past the right edge.
        const bool fits = firstInRow || x + slot < widthLimit || oneRowBar ||
                          (command == TOOLBAR_ROW_BREAK && Customizable);
        if (!fits) {
            if (row + 1 < rows) {
                x = 1, ++row, firstInRow = true;
                lastRow.clear();
                // Cancels the increment of the loop, so the same item is tried again in the new
                // row. There it comes first and is certain to be placed.
                --i;
                continue;
            }
            break;
        }
        const int32_t top = top0 + row * (m.ButtonStep + m.Gap);
        if (command == TOOLBAR_ROW_BREAK) {
            // A mark that only customising shows, as wide as the rest of its row allows;
            // the next item starts a new row.
            QWidget* mark = AddControl(command, static_cast<int32_t>(i), x + m.Gap, top, flags);
            mark->resize(std::clamp(widthLimit - x - 2 * m.Gap, 1, m.ButtonStep), mark->height());
            mark->setVisible(Customizing());
            // In the last row x is moved to the limit instead. The items after the mark then no
            // longer fit and are left for the overflow, unless the bar keeps its items in one row
            // regardless.
            if (row + 1 < rows)
                x = 1, ++row, firstInRow = true, lastRow.clear();
            else
                x = widthLimit, firstInRow = false;
            continue;
        }
        lastRow.push_back(
            {i, x, AddControl(command, static_cast<int32_t>(i), x + m.Gap, top, flags)});
        x += slot - m.Gap;
        firstInRow = false;
    }
    RowsUsed = row + 1;
    // Something is left if the loop stopped at an entry that is not the 0 that ends the list.
    bool rest = i < commands.size() && commands[i] != 0;
    if (rest && HasOverflow && !IsOverflowBar) {
        // The chevron ends the last row; the items it needs the room of go to the overflow.
        const int32_t chevronWidth = m.SeparatorWidth + m.Gap;
        // Items are taken off the end of the row until the chevron fits. i and x go back to the
        // item removed, so the overflow starts with it. With a limit of 200 and a chevron of 10, x
        // has to come down to 189.
        while (!lastRow.empty() && x + chevronWidth > widthLimit - 1) {
            const TPlaced last = lastRow.back();
            lastRow.pop_back();
            // lastRow holds main halves only, so an arrow has to be found through its partner and
            // removed along with it.
            auto* button = dynamic_cast<TCommandBarButton*>(last.Control);
            for (QWidget* w :
                 {last.Control, button ? static_cast<QWidget*>(button->SplitPartner) : nullptr})
                if (w) w->deleteLater(), w->hide(), w->setParent(nullptr);
            i = last.Index;
            x = last.X;
        }
        chevron_ = QRect(widthLimit - 1 - chevronWidth, top0 + row * (m.ButtonStep + m.Gap),
                         m.SeparatorWidth, m.ButtonStep);
    }
    if (HasOverflow) {
        // The window is made at the first build of a bar with overflow and then kept, so later
        // builds reuse it. The bar inside belongs to the window; overflowBar_ merely points to it.
        if (!overflowWindow_) {
            overflowWindow_ = std::make_unique<TExtCommandBarForm>(*this);
            overflowBar_ = overflowWindow_->Bar;
        }
        TToolbarManager* manager = GetToolbarManager();
        const bool banners = manager && manager->GetActiveSettings().Banners;
        overflowBar_->SideBar = SideBar;
        overflowBar_->Customizable = Customizable;
        overflowBar_->AdvancedTooltips = AdvancedTooltips;
        overflowBar_->OnBarClick = OnBarClick;
        // The banner closes the window below, except on the classic toolbar, which has none.
        const bool bannerBelow = banners && Options().View.ToolbarStyle != 1;
        // The bits are those paintEvent reads: 1 left, 2 right, 4 top, 8 bottom. A side bar's
        // window gets 7, and one below a top bar gets 3, because its upper edge joins the bar. The
        // bottom line is added where no banner follows.
        overflowBar_->BorderBits = static_cast<uint8_t>((SideBar ? 7 : 3) | (bannerBelow ? 0 : 8));
        if (rest) {
            // The number of rows is unlimited, so the overflow bar takes whatever is left and
            // needs no overflow of its own.
            int32_t overflowWidth = widthLimit, overflowRows = INT32_MAX;
            if (SideBar && manager) {
                const TToolbarLayout layout = manager->ActiveLayout();
                overflowWidth = layout.GetBarDefaultWidth(category);
            }
            overflowBar_->BuildButtons(commands, i, 0, category, overflowRows, overflowWidth);
            if (SideBar) {
                // Only as wide as its widest row, or its banner.
                int32_t widest = 0;
                for (QObject* child : overflowBar_->children())
                    if (auto* w = qobject_cast<QWidget*>(child))
                        widest = std::max(widest, w->geometry().right() + 1);
                widest += m.Gap + 1;
                if (banners) {
                    const QFontMetrics metrics(overflowBar_->font());
                    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(
                                                  CommandCategoryName(category, true))) +
                                                  30);
                }
                overflowBar_->resize(std::min(widest, overflowBar_->width()),
                                     overflowBar_->height());
            }
        } else if (category != 29 || !overflowBar_->children().isEmpty()) {
            // Nothing is left over, so the overflow bar is built from an empty list to remove what
            // it held before.
            overflowBar_->BuildButtons({}, 0, 0, category, INT32_MAX, widthLimit);
        }
        overflowWindow_->resize(overflowBar_->size());
    }
    if (!(flags & cbKeepSize)) {
        // A bar with a set number of rows keeps that height even if it fills fewer. An overflow
        // bar, or one without a limit, is as high as the rows it used.
        const int32_t shownRows = IsOverflowBar || rows == INT32_MAX ? RowsUsed : rows;
        // With a gap of 2 and buttons of 26, two rows come to 3 + 2 * 28 + 1 = 60 pixels. An
        // overflow bar that holds nothing counts no rows.
        const int32_t height = top0 +
                               (IsOverflowBar && !rest && x == 1 && row == 0 ? 0 : shownRows) *
                                   (m.ButtonStep + m.Gap) +
                               (shownRows > 0 ? 1 : 0);
        resize(widthLimit, height);
    }
}

// Gives the first control of that command, or null. The arrow half carries the same command and is
// passed over, so the caller gets the main half.
QWidget* TCommandBar::FindControl(int32_t command) const {
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<TCommandBarButton*>(child);
            button && button->Command == command && !button->IsArrowPart)
            return button;
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(child);
            combo && combo->Command == command)
            return combo;
    }
    return nullptr;
}

// Compares each control with the snapshot and changes what differs, then gives the same facts to
// the overflow bar, so both parts show the same state.
void TCommandBar::UpdateButtons(const TBarFacts& facts) {
    TCommandManager& commands = GetCommandManager();
    if (facts.FormatBrush != brushFrames_) {
        // The red frames around the brush's boxes are the bar's to paint.
        brushFrames_ = facts.FormatBrush;
        update();
    }
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<TCommandBarButton*>(child)) {
            if (button->Command == TOOLBAR_SEPARATOR) continue;
            if (button->Command == TOOLBAR_ROW_BREAK) {
                // Seen only while customising, as wide as the rest of its row allows.
                button->setVisible(facts.Customizing);
                continue;
            }
            const uint32_t barColor = button->Command == 704   ? facts.HighlightColor
                                      : button->Command == 705 ? facts.FontColor
                                                               : NO_COLOR_BAR;
            const bool brushFrame = facts.FormatBrush && IsFormatBrushCommand(button->Command);
            if (brushFrame != button->BrushFrame || barColor != button->BarColor) {
                button->BrushFrame = brushFrame;
                button->BarColor = barColor;
                ++TCommandBarButton::RepaintCount();
                button->update();
            }
            // Customising enables the controls so that they can be dragged. The arrow of command
            // 1260 stays enabled when the command is not, so its menu can still be opened.
            const bool enabled = facts.Customizing ||
                                 (button->Command == 1260 && button->IsArrowPart) ||
                                 commands.IsEnabled(button->Command);
            // An arrow half keeps the state it has unless the bars are customised, when it is set
            // to 0 like the others.
            uint8_t state = button->State;
            if (facts.Customizing)
                state = 0;
            else if (!button->IsArrowPart) {
                const TCheckState check = commands.GetCheckState(button->Command);
                // The two scales differ: check state 0 becomes look 1, which is drawn down, 2
                // stays 2, and other values become 0.
                state = check == 0 ? 1 : check == 2 ? 2 : 0;
            }
            button->SetLook(enabled, state);
            if ((button->Command == 3840 || button->Command == 3860) && !button->IsArrowPart) {
                // The hint is fetched anew at each update, since the name of the operation is
                // appended to it. Adding to the old text would pile the names up.
                std::string hint =
                    commands.GetHint(button->Command, !AdvancedTooltips, true, false);
                const std::string& name = button->Command == 3840 ? facts.UndoName : facts.RedoName;
                if (enabled && !facts.Customizing && !name.empty()) hint += " " + name;
                button->setToolTip(QString::fromStdString(hint));
            }
        } else if (auto* combo = dynamic_cast<TCommandBarComboBox*>(child)) {
            // A box in use is left alone. Refreshing it would overwrite what the user is typing or
            // move the choice in the open list.
            if (combo->hasFocus() || combo->DroppedDown()) continue;
            const bool enabled = facts.Customizing || commands.IsEnabled(combo->Command);
            if (combo->isEnabled() != enabled) combo->setEnabled(enabled);
            // While customising, a box holds just its own name as its one entry, and a refresh
            // would replace that with document values.
            if (!facts.Customizing) combo->Refresh(facts);
        }
    }
    if (overflowBar_) overflowBar_->UpdateButtons(facts);
}

// ---- overflow ----

namespace {

// While overflow windows are open, a click anywhere but on the bars, their windows or a menu
// they opened closes them (the document window takes the mouse).
class TOverflowClickWatch : public QObject {
public:
    // The pointers are guarded because a bar can be deleted while its window is open. Remove
    // sweeps out such entries along with its own.
    std::vector<QPointer<TCommandBar>> Open;

    // The filter is installed with the first open window and removed with the last, so the
    // program's events do not pass through it in between. OpenOverflow refuses a bar that is
    // already open, which keeps a bar from being entered twice.
    void Add(TCommandBar& bar) {
        if (Open.empty()) qApp->installEventFilter(this);
        Open.emplace_back(&bar);
    }
    void Remove(TCommandBar& bar) {
        std::erase_if(Open, [&](const QPointer<TCommandBar>& p) { return !p || p == &bar; });
        if (Open.empty()) qApp->removeEventFilter(this);
    }

protected:
    // Returns false in each case, so the press still reaches its target: the click that closes the
    // windows also does its usual work.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || OnTheBars(*widget)) return false;
        // CloseOverflow calls Remove, which alters Open, so the loop has to run over a copy.
        const std::vector<QPointer<TCommandBar>> open = Open;
        for (const QPointer<TCommandBar>& bar : open)
            if (bar) bar->CloseOverflow();
        return false;
    }

private:
    static bool OnTheBars(QWidget& widget) {
        if (qobject_cast<QMenu*>(widget.window())) return true;
        // Parents are followed upward because the press usually lands on a button or box.
        // parentWidget also leads from a popup window to its owner, so the open list of a box on a
        // bar counts as part of that bar.
        for (QWidget* w = &widget; w; w = w->parentWidget())
            if (dynamic_cast<TCommandBar*>(w) || dynamic_cast<TExtCommandBarForm*>(w) ||
                dynamic_cast<TCommandBarCatHintWindow*>(w) ||
                dynamic_cast<TCommandBarExtHintWindow*>(w))
                return true;
        return false;
    }
};

TOverflowClickWatch& OverflowClickWatch() {
    static TOverflowClickWatch* watch = new TOverflowClickWatch; // lives with the program
    return *watch;
}

} // namespace

std::function<bool()>& TCommandBar::ApplicationActive() {
    // A modal dialog leaves the main window disabled: the bars stay quiet under it.
    static std::function<bool()> active = [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive &&
               !QApplication::activeModalWidget();
    };
    return active;
}

void TCommandBar::OpenOverflow() {
    // The window exists only after BuildButtons has run for a bar with overflow. Without it, or
    // with the window open already, nothing happens.
    if (!overflowWindow_ || OverflowOpen) return;
    TToolbarManager* manager = GetToolbarManager();
    const bool banners = manager && manager->GetActiveSettings().Banners;
    const bool classic = Options().View.ToolbarStyle == 1;
    const bool empty = overflowBar_->children().isEmpty();
    OverflowOpen = true;
    OverflowClickWatch().Add(*this);
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    QRect r;
    if (SideBar) {
        int32_t w = overflowBar_->width();
        if (empty && banners)
            w = QFontMetrics(TCommandBarCatHintWindow::Instance(true)->font())
                    .horizontalAdvance(
                        QString::fromStdString(CommandCategoryName(Category, true))) +
                50;
        const int32_t h = overflowBar_->height();
        const QPoint barTop = mapToGlobal(QPoint(0, 0));
        // The window shares one column with the bar, so that their borders fall together. A bar at
        // x 1000, 60 wide, opens to the right at 1059; to the left, a window of 80 starts at 921
        // and ends at 1000.
        const int32_t x = OpensLeft ? barTop.x() + 1 - w : barTop.x() + width() - 1;
        // Near the lower edge of the screen the window moves up instead of being cut off. 30
        // pixels stay free below it, and 30 more where the banner goes.
        const int32_t lowest = work.bottom() - h - 30 - (banners ? 30 : 0);
        r = QRect(x, std::min(barTop.y(), lowest), w, h);
    } else {
        // Directly below the bar, as wide as it; the Document Bar's a pixel higher.
        const int32_t up = Category == TOOLBAR_DOCUMENT_BAR && !empty ? 1 : 0;
        r = QRect(mapToGlobal(QPoint(0, height() - up)), QSize(width(), overflowBar_->height()));
    }
    overflowWindow_->setGeometry(r);
    overflowBar_->resize(r.size());
    overflowWindow_->show();
    // paintEvent leaves out the bottom line of a top bar that is joined to its open window, so
    // that strip has to be painted again. CloseOverflow does the same to bring the line back.
    if (!SideBar) update(rect().adjusted(0, height() - 1, 0, 0));
    if (banners && !classic) TCommandBarCatHintWindow::Instance(true)->ShowFor(*this, r);
    // The timer has to run while the window is open, because it is what notices that the pointer
    // has left. After a click on the chevron it may not be running yet.
    EnsureTimer();
}

void TCommandBar::CloseOverflow() {
    if (!OverflowOpen) return;
    OverflowOpen = false;
    OverflowClickWatch().Remove(*this);
    if (auto* banner = TCommandBarCatHintWindow::Instance(false)) banner->HideFor(*this);
    if (overflowWindow_) overflowWindow_->hide();
    HideRichHint(this);
    // Both waits are cleared so that the next opening or closing takes its full time again.
    enterTick_ = leaveTick_ = 0;
    if (!SideBar) update(rect().adjusted(0, height() - 1, 0, 0));
    // Comes last, since StopTimerWhenIdle looks at OverflowOpen and at the waits reset above.
    StopTimerWhenIdle();
}

// One step of the hover logic, run at each tick of the timer with the pointer's place passed in.
// Resting on the chevron for more than 500 ms opens the window; staying off the bar, its window
// and its banner for more than 200 ms closes it.
void TCommandBar::PollHover(uint32_t tick, bool overBar, bool overOverflow, bool overChevron) {
    TToolbarManager* manager = GetToolbarManager();
    const bool banners = manager && manager->GetActiveSettings().Banners;
    const bool nothingToShow = !overflowBar_ || (overflowBar_->children().isEmpty() && !banners);
    // An overflow window has no place on a hidden bar, in an inactive program or without content,
    // so one that is open is closed at once, without the usual wait.
    if (!HasOverflow || !isVisible() || nothingToShow || !ApplicationActive()()) {
        CloseOverflow();
        return StopTimerWhenIdle();
    }
    if (GetCommandManager().Customizing) {
        // The bar being edited keeps its overflow open; the others stay as they are.
        if (manager && manager->CustomizingCategory == Category) OpenOverflow();
        return;
    }
    // A menu opened from this bar or from its overflow window is not counted as menu mode, so the
    // window stays open beneath it while the user chooses.
    const bool ownMenu =
        OpenDropDownMenu() && (isAncestorOf(OpenDropDownMenu()->parentWidget()) ||
                               overflowBar_->isAncestorOf(OpenDropDownMenu()->parentWidget()));
    const bool menuMode = IsMenuModeActive() && !ownMenu;
    if (!overBar && !overOverflow) {
        enterTick_ = 0;
        if (!OverflowOpen) return StopTimerWhenIdle();
        // The window stays while the mouse is held down by a widget, and while the focus is inside
        // it, as when the user types into one of its boxes.
        if (QWidget::mouseGrabber()) return;
        if (overflowWindow_->isAncestorOf(QApplication::focusWidget())) return;
        if (menuMode) return CloseOverflow();
        // 0 means that no wait is running, so the first poll off the bar just notes the time. If
        // that was at tick 1000, the window is still there at 1200 and goes at the next poll,
        // around 1250.
        if (leaveTick_ == 0)
            leaveTick_ = tick;
        else if (tick - leaveTick_ > 200)
            CloseOverflow();
        return;
    }
    leaveTick_ = 0;
    if (OverflowOpen) return;
    if (!overChevron) {
        enterTick_ = 0;
        return;
    }
    // The wait begins when the pointer reaches the chevron. Moving elsewhere on the bar sets it
    // back to 0 above, so merely crossing the chevron opens nothing.
    if (enterTick_ == 0) enterTick_ = tick;
    TDoc* doc = GetActiveDocument();
    const bool mouseOperation =
        doc && doc->Window &&
        (static_cast<TDocForm*>(doc->Window)->FState & kMouseOperationBits) != 0;
    // A drop-down menu open from this bar keeps an open overflow window, but a new one would
    // cover the menu the user is choosing from.
    if (tick - enterTick_ > 500 && !menuMode && !OpenDropDownMenu() && !QWidget::mouseGrabber() &&
        !mouseOperation)
        OpenOverflow();
}

// ---- the advanced tooltip ----

void TCommandBar::StartHintTimer(QWidget* control) {
    TCommandBar& main = MainBar();
    if (!main.AdvancedTooltips || QWidget::mouseGrabber() || !control) return;
    int32_t command = 0;
    if (auto* button = dynamic_cast<TCommandBarButton*>(control)) {
        // A separator has a hint only while the toolbars are customised.
        if (button->Command == TOOLBAR_SEPARATOR && !GetCommandManager().Customizing) return;
        command = button->Command;
    } else if (auto* combo = dynamic_cast<TCommandBarComboBox*>(control)) {
        command = combo->Command;
    }
    if (command == 0) return;
    hintControl_ = control;
    hintCommand_ = command;
    // A tick of 0 stands for no pending hint, so a clock that happens to read 0 is raised to 1.
    // Entering another control overwrites the three values and starts the wait anew.
    hintTick_ = std::max<uint32_t>(Ticks()(), 1);
    EnsureTimer();
}

// Shows the long hint when the pointer has been on a control for more than 3000 ms, and takes it
// away as soon as the pointer leaves that control or the control is gone.
void TCommandBar::PollHint(uint32_t tick, bool overControl) {
    TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
    if (tip && tip->isVisible() && tip->Bar == this) {
        if (!hintControl_ || !overControl) HideRichHint(this);
        return;
    }
    if (hintTick_ == 0 || tick - hintTick_ <= 3000) return;
    // The tick is kept here, so a hint whose time comes while the program is inactive or the mouse
    // is held can still appear later, provided the pointer is on the control then.
    if (!ApplicationActive()() || QWidget::mouseGrabber()) return;
    if (IsMenuModeActive()) return HideRichHint(this);
    if (!hintControl_ || !overControl) {
        hintTick_ = 0;
        return;
    }
    // Cleared before showing, so one entry into the control brings the hint once.
    hintTick_ = 0;
    TCommandBarExtHintWindow::Instance(true)->ShowFor(*this, hintCommand_, QCursor::pos());
}

// ---- the bar's timer ----

bool TCommandBar::TimerRunning() const {
    return timerId_ != 0;
}

void TCommandBar::EnsureTimer() {
    // Polling every 50 ms means that the delays end up to about that much late. A call while the
    // timer runs changes nothing.
    if (timerId_ == 0) timerId_ = startTimer(50);
}

void TCommandBar::StopTimerWhenIdle() {
    // The timer goes on as long as something depends on it: an open overflow window, a running
    // wait, this bar's visible hint, or the pointer resting on a bar with overflow. Whatever ends
    // one of these calls this method or leaves it to the next tick.
    if (timerId_ == 0 || OverflowOpen || enterTick_ != 0 || hintTick_ != 0) return;
    const TCommandBarExtHintWindow* tip = TCommandBarExtHintWindow::Instance(false);
    if (tip && tip->isVisible() && tip->Bar == this) return;
    if (underMouse() && HasOverflow) return;
    killTimer(timerId_);
    timerId_ = 0;
}

void TCommandBar::enterEvent(QEnterEvent*) {
    // A bar without overflow needs no polling just because the pointer is on it. Its timer starts
    // when a control asks for a hint.
    if (HasOverflow) EnsureTimer();
}

void TCommandBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) return QWidget::timerEvent(event);
    // The pointer's place is read here and not taken from enter and leave events, because the bar,
    // its overflow window and the banner are separate widgets that have to count as one area.
    const QPoint cursor = QCursor::pos();
    const uint32_t tick = Ticks()();
    const bool overBar = rect().contains(mapFromGlobal(cursor));
    const TCommandBarCatHintWindow* banner = TCommandBarCatHintWindow::Instance(false);
    const bool overOverflow = (overflowWindow_ && overflowWindow_->isVisible() &&
                               overflowWindow_->geometry().contains(cursor)) ||
                              (banner && banner->isVisible() && banner->Bar == this &&
                               banner->geometry().contains(cursor));
    const bool overChevron = chevron_.contains(mapFromGlobal(cursor));
    if (overChevron != chevronHot_) {
        chevronHot_ = overChevron;
        update(chevron_);
    }
    if (HasOverflow) PollHover(tick, overBar, overOverflow, overChevron);
    const bool overControl =
        hintControl_ && hintControl_->rect().contains(hintControl_->mapFromGlobal(cursor));
    PollHint(tick, overControl);
    // Runs after both polls, which may have ended the last wait that kept the timer alive.
    StopTimerWhenIdle();
}

// ---- painting ----

void TCommandBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const bool customizing = GetCommandManager().Customizing;
    painter.fillRect(r, ToColor(ToolbarLook().Tint));
    // Tells where the outer edge lies: 0 at the top for a top bar, 1 at the left for a side bar, 2
    // at the right for a side bar that opens to the left.
    const int32_t band = SideBar ? (OpensLeft ? 2 : 1) : 0;
    const bool accent = Accent && !customizing && !IsOverflowBar;
    if (accent) {
        // Four lines at the outer edge, fading from red toward pink.
        for (int32_t k = 0; k < 4; ++k) {
            // The steps run from (255, 128, 144) in the outermost line to (255, 247, 248) in the
            // fourth.
            painter.setPen(QColor(255, 128 + 127 * 5 * k / 16, 144 + 111 * 5 * k / 16));
            if (band == 0)
                painter.drawLine(r.left(), r.top() + k, r.right(), r.top() + k);
            else if (band == 1)
                painter.drawLine(r.left() + k, r.top(), r.left() + k, r.bottom());
            else
                painter.drawLine(r.right() - k, r.top(), r.right() - k, r.bottom());
        }
    }
    painter.setPen(QColor(128, 128, 128));
    if (BorderBits & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (BorderBits & 2) painter.drawLine(r.topRight(), r.bottomRight());
    if ((BorderBits & 4) && !(accent && band == 0)) painter.drawLine(r.topLeft(), r.topRight());
    TToolbarManager* manager = GetToolbarManager();
    const bool banners = manager && manager->GetActiveSettings().Banners;
    // A top bar with its overflow window open forms one shape with it, so the line between the two
    // is left out. A window that would show nothing does not count.
    const bool joined = !SideBar && OverflowOpen && overflowBar_ &&
                        (!overflowBar_->children().isEmpty() || banners);
    if ((BorderBits & 8) && !joined) painter.drawLine(r.bottomLeft(), r.bottomRight());

    TCommandBar& main = MainBar();
    if (customizing && main.Customizable && manager &&
        manager->CustomizingCategory == main.Category) {
        // The frame of the bar being edited: blue edges, red handles.
        const QColor blue(0, 0, 255), red(255, 0, 0);
        auto strip = [&](QRect area, const QColor& color) { painter.fillRect(area, color); };
        const QRect in = r.adjusted(1, 1, -1, -1);
        if (IsOverflowBar && SideBar) {
            painter.setPen(blue);
            painter.drawRect(r.adjusted(1, 1, -2, -2));
            painter.drawRect(r.adjusted(2, 2, -3, -3));
        } else if (SideBar) {
            strip(QRect(in.left(), in.top(), in.width(), 2), blue);
            strip(QRect(in.left(), in.bottom() - 1, in.width(), 2), red);
            strip(QRect(in.left(), in.top(), 2, in.height()), OpensLeft ? red : blue);
            strip(QRect(in.right() - 1, in.top(), 2, in.height()), OpensLeft ? blue : red);
        } else if (!IsOverflowBar) {
            // The right edge is blue where it cannot be pulled: on a bar that opens to the left
            // and on the help bar. InWidthHandle makes the same distinction, and the colours have
            // to follow it.
            const bool rightFixed = OpensLeft || Category == TOOLBAR_HELP;
            strip(QRect(in.left(), in.top(), 2, in.height()), OpensLeft ? red : blue);
            strip(QRect(in.right() - 1, in.top(), 2, in.height()), rightFixed ? blue : red);
            strip(QRect(in.left(), in.top(), in.width(), 2), blue);
            if (!(OverflowOpen && overflowBar_ && !overflowBar_->children().isEmpty()))
                strip(QRect(in.left(), in.bottom() - 1, in.width(), 2), blue);
        }
    }
    if (GetCommandManager().MainFormMode == mmFormatBrush && !customizing) {
        painter.setPen(Qt::red);
        for (QObject* child : children())
            if (auto* combo = dynamic_cast<TCommandBarComboBox*>(child);
                combo && combo->isVisible() && IsFormatBrushCommand(combo->Command)) {
                // Two rings lie one and two pixels outside the box, on the ground of the bar.
                painter.drawRect(combo->geometry().adjusted(-1, -1, 0, 0));
                painter.drawRect(combo->geometry().adjusted(-2, -2, 1, 1));
            }
    }
    if (!chevron_.isEmpty()) {
        // Two small arrow heads pointing down, toward where the overflow window opens.
        const QRect c = chevron_;
        const bool hot = chevronHot_ || OverflowOpen;
        if (hot) painter.fillRect(c.adjusted(0, 2, 0, -2), QColor(200, 223, 247));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(46, 52, 54), std::max(1.5, c.width() / 7.0)));
        // For a chevron 10 pixels wide, half is 3: the two heads begin 2.7 above and 0.3 below the
        // centre, and each is 2.4 deep.
        const qreal half = c.width() * 0.3, cx = c.center().x() + 0.5, cy = c.center().y();
        for (const qreal y : {cy - half * 0.9, cy + half * 0.1})
            painter.drawPolyline(QPolygonF{} << QPointF(cx - half, y) << QPointF(cx, y + half * 0.8)
                                             << QPointF(cx + half, y));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // A negative mark means that there is none. The line is 2 pixels wide around the mark and one
    // button high.
    if (dropMark_ >= 0) {
        const TToolbarMetrics& m = ToolbarLook().Metrics;
        painter.fillRect(QRect(dropMark_ - 1, dropMarkY_, 2, m.ButtonStep), Qt::black);
    }
}

// ---- customising on the bars ----

bool TCommandBar::AcceptsDrops() const {
    // The main bar is asked, so an overflow window takes drops exactly when the bar it belongs to
    // is being edited.
    TCommandBar& main = const_cast<TCommandBar*>(this)->MainBar();
    TToolbarManager* manager = GetToolbarManager();
    return GetCommandManager().Customizing && main.Customizable && manager &&
           manager->CustomizingCategory == main.Category;
}

namespace {

// The list index of a bar's first control, -1 when it has none.
int32_t FirstListIndex(const TCommandBar* bar) {
    // Takes the smallest index instead of trusting the order of the children. INT32_MAX stands for
    // nothing found. An arrow half has its partner's index, so leaving it out loses nothing.
    int32_t first = INT32_MAX;
    if (bar)
        for (QObject* child : bar->children()) {
            if (auto* b = dynamic_cast<TCommandBarButton*>(child); b && !b->IsArrowPart)
                first = std::min(first, b->ListIndex);
            if (auto* c = dynamic_cast<TCommandBarComboBox*>(child))
                first = std::min(first, c->ListIndex);
        }
    return first == INT32_MAX ? -1 : first;
}

} // namespace

// Turns a point on the bar into the list index before which a dropped control goes, and into the
// place of the mark that shows it. A point outside the bar gives the untouched defaults.
TCommandBar::TDropPosition TCommandBar::FindDropPosition(QPoint at) const {
    TDropPosition drop;
    if (!rect().contains(at)) return drop;
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const int32_t step = m.ButtonStep + m.Gap;
    const int32_t rows = std::max(RowsUsed, 1);
    // With a gap of 2 and buttons of 26, y 40 falls into row (40 - 2) / 28 = 1, the second one.
    // Points above the first row or below the last count as that row.
    const int32_t row = std::clamp((at.y() - m.Gap) / step, 0, rows - 1);
    const int32_t top0 = IsOverflowBar && !SideBar ? 0 : m.Gap + 1;
    drop.MarkY = top0 + row * step;
    // The nearest control of the row decides; ties go to the later one.
    QWidget* nearest = nullptr;
    int32_t nearestIndex = -1, best = INT32_MAX;
    // Holds the controls of the other rows too, because the item after the last one of a row
    // stands in the next row.
    std::vector<std::pair<QWidget*, int32_t>> controls; // in list order
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        int32_t index = -1;
        if (auto* b = dynamic_cast<TCommandBarButton*>(child);
            b && !b->IsArrowPart && !b->isHidden())
            index = b->ListIndex;
        else if (auto* c = dynamic_cast<TCommandBarComboBox*>(child))
            index = c->ListIndex;
        if (!w || index < 0) continue;
        controls.emplace_back(w, index);
        // Boxes and buttons differ in height, so a control belongs to the row that contains its
        // vertical centre.
        const int32_t centre = w->geometry().center().y();
        if (centre < top0 + row * step || centre >= top0 + (row + 1) * step) continue;
        const QRect g = w->geometry();
        // 0 while the pointer is within the control's own columns, otherwise the pixels to its
        // nearer edge.
        const int32_t distance = at.x() < g.left()    ? g.left() - at.x()
                                 : at.x() > g.right() ? at.x() - g.right()
                                                      : 0;
        if (distance <= best) best = distance, nearest = w, nearestIndex = index;
    }
    if (!nearest) {
        drop.Target = DROP_AT_END;
        drop.MarkX = 1;
        // With nothing in this row the drop would go to the end of the list. The items in the
        // overflow window come after those here, though, so it goes before the first of them.
        if (const int32_t first = FirstListIndex(overflowBar_); first >= 0) drop.Target = first;
        return drop;
    }
    QRect g = nearest->geometry();
    // The nearer edge decides between before and after. On a button from 100 to 125, x 110 is 10
    // from the left and 15 from the right and drops before it; x 115 drops after it.
    if (at.x() - g.left() < g.right() - at.x()) {
        drop.Target = nearestIndex;
        drop.MarkX = g.left() - m.Gap / 2;
        return drop;
    }
    // For a drop after a split button the mark goes behind its arrow half, not between the two.
    if (auto* b = dynamic_cast<TCommandBarButton*>(nearest); b && b->SplitPartner)
        g = g.united(b->SplitPartner->geometry());
    drop.MarkX = g.right() + 1 + m.Gap / 2;
    drop.Target = DROP_AT_END;
    // The next index in use is searched for instead of adding 1, because the list may hold entries
    // without a control here, such as the breaks. With controls 4 and 6, a drop after 4 goes
    // before 6.
    int32_t next = INT32_MAX;
    for (const auto& [w, index] : controls)
        if (index > nearestIndex) next = std::min(next, index);
    if (next != INT32_MAX)
        drop.Target = next;
    else if (const int32_t first = FirstListIndex(overflowBar_); first >= 0)
        drop.Target = first;
    return drop;
}

namespace {

// Compares categories, so a bar and its overflow window count as the same bar. A control from the
// command list belongs to none.
bool SameBar(const TCommandBar& bar, const TToolbarDrag& drag) {
    return !drag.FromCommandList &&
           const_cast<TCommandBar&>(bar).MainBar().Category == drag.Category;
}

// A move within the bar only counts when it changes the order.
bool DropChangesOrder(const TCommandBar& bar, const TToolbarDrag& drag, int32_t target) {
    if (target < 0) return false;
    if (!SameBar(bar, drag)) return true;
    // Dropping item 5 before item 5 or before item 6 leaves it where it is.
    return target != drag.ListIndex && target != drag.ListIndex + 1;
}

void RebuildToolbars() {
    // The change is noted even if no rebuild callback is set.
    if (TToolbarManager* manager = GetToolbarManager()) manager->CustomizeChanged = true;
    if (TToolbarManager* manager = GetToolbarManager(); manager && manager->RebuildToolbars)
        manager->RebuildToolbars();
}

} // namespace

// Enters a drop into the settings and reports whether they changed. Within one bar the command is
// moved. Otherwise it is inserted, and its source keeps it, since EndButtonDrag removes nothing
// after an accepted drop.
bool DropOnBar(TCommandBar& bar, const TToolbarDrag& drag, int32_t target) {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager || !DropChangesOrder(bar, drag, target)) return false;
    TToolbarSettings& settings = manager->GetActiveSettings();
    const int32_t category = bar.MainBar().Category;
    bool changed = false;
    if (SameBar(bar, drag)) {
        changed = MoveToolbarCommand(settings, category, drag.ListIndex, target);
    } else {
        changed = InsertToolbarCommand(settings, category, drag.Command, target);
        if (changed && !bar.SideBar) {
            // A top bar grows to hold what it was given.
            TToolbarLayout layout = manager->ActiveLayout();
            const int32_t needed = layout.GetWidthForRows(category, settings.CommandRows);
            // The width is only ever raised here: a bar with room to spare keeps the one it has.
            if (layout.GetBarWidth(category) < needed) settings.BarWidths[category] = needed;
        }
    }
    if (changed) RebuildToolbars();
    return changed;
}

// Runs when a drag is over. A control let go where no bar took it, and away from its own bar, is
// removed from its list. A drag from the command list or a refused drop on the source bar changes
// nothing.
bool EndButtonDrag(const TToolbarDrag& drag, bool accepted, bool overSourceBar) {
    if (accepted || drag.FromCommandList || overSourceBar) return false;
    TToolbarManager* manager = GetToolbarManager();
    if (!manager || !GetCommandManager().Customizing) return false;
    if (!RemoveToolbarCommand(manager->GetActiveSettings(), drag.Category, drag.ListIndex))
        return false;
    RebuildToolbars();
    return true;
}

void TCommandBar::dragEnterEvent(QDragEnterEvent* event) {
    TToolbarDrag drag;
    if (!DecodeDrag(event->mimeData(), drag)) return event->ignore();
    event->acceptProposedAction();
    // dragMoveEvent looks at the position and may take back the acceptance just given.
    dragMoveEvent(event); // an enter is a move too
}

void TCommandBar::dragMoveEvent(QDragMoveEvent* event) {
    TToolbarDrag drag;
    const bool known = DecodeDrag(event->mimeData(), drag);
    const TDropPosition drop = FindDropPosition(event->position().toPoint());
    const bool accepted = known && AcceptsDrops() && DropChangesOrder(*this, drag, drop.Target);
    const int32_t mark = accepted ? drop.MarkX : -1;
    // Move events come in quick succession, so the bar is repainted only when the mark changes
    // place.
    if (mark != dropMark_ || drop.MarkY != dropMarkY_) {
        dropMark_ = mark;
        dropMarkY_ = drop.MarkY;
        update();
    }
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
    if (known && !accepted)
        SetRefusedDragPointer(!drag.FromCommandList && MainBar().Category == drag.Category);
}

void TCommandBar::dragLeaveEvent(QDragLeaveEvent*) {
    dropMark_ = -1;
    update();
    SetRefusedDragPointer(false);
}

void TCommandBar::dropEvent(QDropEvent* event) {
    dropMark_ = -1;
    update();
    TToolbarDrag drag;
    if (!DecodeDrag(event->mimeData(), drag) || !AcceptsDrops()) return event->ignore();
    const TDropPosition drop = FindDropPosition(event->position().toPoint());
    // The bar may be rebuilt by the drop: finish with the event first.
    event->acceptProposedAction();
    // The target is worked out now and carried by value, because it depends on where the pointer
    // is at the drop. If the bar is deleted before the call runs, the drop lapses.
    QTimer::singleShot(0, this, [self = QPointer<TCommandBar>(this), drag, target = drop.Target] {
        if (self) DropOnBar(*self, drag, target);
    });
}

// The pointer for removal appears just where EndButtonDrag would remove the control: off the
// source bar, and not for a drag from the command list.
int32_t ToolbarDragPointer(const TToolbarDrag& drag, bool accepted, bool overSourceBar) {
    if (accepted) return psDragText;
    return overSourceBar || drag.FromCommandList ? psNo : psDragRemove;
}

bool TCommandBar::InRowHandle(QPoint at) const {
    if (!SideBar || IsOverflowBar || !AcceptsDrops()) return false;
    // The strip is 3 pixels high and leaves 3 free at either end, where the handle for the width
    // may lie.
    return QRect(3, height() - 3, width() - 6, 3).contains(at);
}

// The reverse of the line that mouseMoveEvent computes. With a gap of 2 and a step of 28, three
// rows put the line at 2 + 84 - 2 = 84, and (84 + 2 - 2) / 28 gives 3 again. At least one row is
// returned.
int32_t TCommandBar::RowsOfLine(int32_t line) const {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const double step = m.ButtonStep + m.Gap;
    return std::max(1, static_cast<int32_t>(std::lround((line + 2 - m.Gap) / step)));
}

// A bar that opens to the left is pulled at its left edge, the others at their right one; a top
// help bar that does not open to the left has no handle. At a width of 200 the right handle covers
// x 197 to 199.
bool TCommandBar::InWidthHandle(QPoint at) const {
    if (IsOverflowBar || !AcceptsDrops() || !rect().contains(at)) return false;
    if (SideBar || OpensLeft) return OpensLeft ? at.x() < 3 : at.x() >= width() - 3;
    return Category != TOOLBAR_HELP && at.x() >= width() - 3;
}

// During the drag only a guide line moves. The bar keeps its size until the button is released,
// which is when mouseReleaseEvent passes widthNow_ on.
void TCommandBar::MoveWidthGuide(int32_t globalX) {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return;
    const TToolbarLayout layout = manager->ActiveLayout();
    const int32_t dx = globalX - widthFromX_;
    int32_t minimum = layout.GetBarMinWidth(Category), maximum = layout.Screen.Width;
    if (SideBar) maximum = std::max(minimum, window()->width() / 3);
    // A bar that opens to the left grows as the pointer goes left: from 200, a move of -30 gives
    // 230. The upper limit is held at or above the minimum, as std::clamp needs.
    widthNow_ =
        std::clamp(widthStart_ + (OpensLeft ? -dx : dx), minimum, std::max(minimum, maximum));
    const int32_t x = OpensLeft ? width() - widthNow_ : widthNow_ - 2;
    PlaceGuide(QRect(x, 0, 2, height()));
    QToolTip::showText(mapToGlobal(QPoint(x, height())),
                       QString::fromStdString(FormatPixelsHint(widthNow_)), this);
}

void TCommandBar::PlaceGuide(const QRect& rect) {
    // A child of the main window above everything: where it moves from is painted again,
    // so nothing of it stays behind.
    if (!guide_) {
        guide_ = new QWidget(window());
        guide_->setAttribute(Qt::WA_TransparentForMouseEvents);
        guide_->setAutoFillBackground(true);
        QPalette palette = guide_->palette();
        palette.setColor(QPalette::Window, Qt::black);
        guide_->setPalette(palette);
    }
    // The guide is a child of the window, so the bar's coordinates have to be converted. That also
    // lets the line stand outside the bar while it is being made larger.
    guide_->setGeometry(QRect(mapTo(window(), rect.topLeft()), rect.size()));
    guide_->show();
    guide_->raise();
}

void TCommandBar::RemoveGuide() {
    if (guide_) guide_->deleteLater();
    // Cleared at once, although the widget is deleted later, so that the next PlaceGuide makes a
    // new one.
    guide_ = nullptr;
}

// Clears up after a width drag without applying it. A caller that wants the new width reads
// widthNow_, as mouseReleaseEvent does.
void TCommandBar::EndWidthDrag() {
    widthDrag_ = false;
    RemoveGuide();
    QToolTip::hideText();
    releaseMouse();
}

void TCommandBar::mousePressEvent(QMouseEvent* event) {
    // The handles are tested before the rest of the bar, and the handle for the width before the
    // one for the rows. MoveWidthGuide is called at once so that the line shows before the pointer
    // moves.
    if (event->button() == Qt::LeftButton && InWidthHandle(event->pos())) {
        widthDrag_ = true;
        widthFromX_ = static_cast<int32_t>(event->globalPosition().x());
        widthStart_ = widthNow_ = width();
        grabMouse();
        MoveWidthGuide(widthFromX_);
        return;
    }
    if (event->button() == Qt::LeftButton && InRowHandle(event->pos())) {
        // Keeps the distance between pointer and line, so the line does not jump when the drag
        // starts. On a bar 60 high, a press at y 58 gives an offset of -1 and a line at 57.
        resizeOffset_ = height() - event->pos().y() - 3;
        resizeLine_ = height() - 3;
        grabMouse();
        PlaceGuide(QRect(0, resizeLine_, width(), 2));
        return;
    }
    if (event->button() == Qt::LeftButton && chevron_.contains(event->pos()) &&
        !GetCommandManager().Customizing) {
        if (OverflowOpen)
            CloseOverflow();
        else
            OpenOverflow();
        return;
    }
    if (event->button() == Qt::LeftButton && MainBar().OnBarClick) MainBar().OnBarClick(MainBar());
    QWidget::mousePressEvent(event);
}

void TCommandBar::mouseMoveEvent(QMouseEvent* event) {
    if (widthDrag_) return MoveWidthGuide(static_cast<int32_t>(event->globalPosition().x()));
    // A negative resizeLine_ means that no row drag is under way, and the move just chooses the
    // pointer shape.
    if (resizeLine_ < 0) {
        setCursor(InRowHandle(event->pos())     ? Qt::SizeVerCursor
                  : InWidthHandle(event->pos()) ? Qt::SizeHorCursor
                                                : Qt::ArrowCursor);
        return QWidget::mouseMoveEvent(event);
    }
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const double step = m.ButtonStep + m.Gap;
    // The line snaps to whole rows. With a gap of 2, a step of 28 and an offset of -1, the pointer
    // at y 70 gives 67 / 28, which rounds to 2 rows, and the line below goes to 56.
    const int32_t rows = std::max(
        1, static_cast<int32_t>(std::lround((event->pos().y() + resizeOffset_ - m.Gap) / step)));
    const int32_t line = m.Gap + rows * static_cast<int32_t>(step) - 2;
    if (RowsOfLine(resizeLine_) != rows || line != resizeLine_) {
        resizeLine_ = line;
        PlaceGuide(QRect(0, resizeLine_, width(), 2));
    }
}

void TCommandBar::mouseReleaseEvent(QMouseEvent* event) {
    // The bars are built again in place by the callbacks: this bar stays.
    TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
    if (widthDrag_) {
        const int32_t width = widthNow_;
        EndWidthDrag();
        if (form) form->BarResized(Category, width);
        return;
    }
    if (resizeLine_ < 0) return QWidget::mouseReleaseEvent(event);
    // Read before the line is reset, because the number of rows is kept nowhere but in its
    // position.
    const int32_t rows = RowsOfLine(resizeLine_);
    resizeLine_ = -1;
    releaseMouse();
    RemoveGuide();
    if (form) {
        form->SideRowsChanged(Category, rows);
    } else if (TToolbarManager* manager = GetToolbarManager()) {
        // Without the customise form the number of rows goes straight into the settings, and the
        // bars are rebuilt from here.
        TToolbarSettings& settings = manager->GetActiveSettings();
        settings.SideRows[static_cast<size_t>(Category)] = rows;
        settings.Customized = true;
        RebuildToolbars();
    }
}

void TCommandBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives here and not in mousePressEvent, so it starts no
    // new drag. The first click has already run through a drag of no distance, and the reset
    // replaces what that reported. Without the form just the rows can be reset.
    const bool rows = InRowHandle(event->pos());
    if (!rows && !InWidthHandle(event->pos())) return QWidget::mouseDoubleClickEvent(event);
    if (widthDrag_) EndWidthDrag();
    TCustomizeToolbarsForm* form = TCustomizeToolbarsForm::Instance();
    if (form && rows) {
        form->SideRowsReset(Category);
    } else if (form) {
        form->BarWidthReset(Category);
    } else if (TToolbarManager* manager = GetToolbarManager(); manager && rows) {
        manager->GetActiveSettings().SideRows[static_cast<size_t>(Category)] = 0; // the default
        RebuildToolbars();
    }
}

} // namespace vel
