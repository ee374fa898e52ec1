/*
 * Builds and runs the side panel and ties it to the main window. UpdateControlBoard decides on an
 * interface update whether the board shows, makes it the first time and docks it, then
 * RefreshCurrentPage brings the page up to date. The choice of page and the extra width live in
 * Options().View rather than in the board, so layout, page switching and refresh read the same
 * stored state. A resize leads to LayoutControls, which stores the new width, rebuilds the page
 * buttons and selects the current page. Commands come in through TBoardHost, which
 * InstallControlBoard registers.
 */
#include "shell/gui/ControlBoard.h"

#include "core/HookSlots.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/ControlBoardCommands.h"
#include "shell/EnablingRules.h"
#include "shell/Main.h"
#include "shell/gui/BoardPages.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/MainForm.h"
#include "ui/Resources.h"
#include "ui/WindowMetrics.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

constexpr int32_t SettingsGlyph = 1000000025, CloseGlyph = 1000000026;
constexpr int32_t EdgeGrip = 4; // pixels at the inner edge that start a drag

// Does nothing when there is no active document or it has no window. The cast relies on a
// document's Window being a TDocForm.
void GiveDocumentTheFocus() {
    TDoc* doc = GetActiveDocument();
    if (doc && doc->Window) static_cast<TDocForm*>(doc->Window)->View()->setFocus();
}

// Falls back from the widget's own screen to the primary one and then to 1024, so the width limits
// are not worked out from a missing screen.
int32_t ScreenWidthOf(const QWidget& widget) {
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

bool BoardOnTheRight() {
    return Options().View.ControlBoardAlign == BOARD_RIGHT;
}

// The header's buttons: a toolbar glyph drawn small, framed while the pointer is over it.
class THeaderButton : public TCommandBarButton {
public:
    THeaderButton(QWidget* owner, int32_t glyph) : TCommandBarButton(owner), glyph_(glyph) {
        const int32_t side = ScaleByUIFont(16);
        resize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The glyph is inset by one pixel so that the frame does not cover it. drawRect's outline
        // reaches one pixel past the given width, hence the -1: a 16 pixel button gets a frame
        // over pixels 0 to 15.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage glyph = DrawCommandGlyph(glyph_);
        if (!glyph.isNull()) painter.drawImage(rect().adjusted(1, 1, -1, -1), glyph);
        if (!underMouse() && !Pressed) return;
        painter.setPen(Pressed ? QColor(0, 0, 139) : QColor(128, 128, 255));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    int32_t glyph_;
};

// The main window's end of the board commands.
class TBoardHost : public TControlBoardHost {
public:
    // SelectPage, LayoutControls and RefreshCurrentPage use the form's board without a check, so a
    // caller asks BoardExists first: the board is not made until it is first to show.
    explicit TBoardHost(TMainForm& form) : form_(form) {}
    bool BoardExists() override { return form_.ControlBoard != nullptr; }
    void SelectPage(int32_t page) override { form_.ControlBoard->SelectPage(page); }
    void LayoutControls() override { form_.ControlBoard->LayoutControls(); }
    void RefreshCurrentPage() override { form_.ControlBoard->RefreshCurrentPage(); }
    void FocusDocument() override { GiveDocumentTheFocus(); }

private:
    TMainForm& form_;
};

// Each page's code fills its factory when the program installs the page.
std::array<THookSlot<TBoardPageFactory>, CONTROL_BOARD_PAGES> factories{
    THookSlot<TBoardPageFactory>("BoardPageFactory(0)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(1)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(2)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(3)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(4)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(5)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(6)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(7)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(8)"),
    THookSlot<TBoardPageFactory>("BoardPageFactory(9)")};

QFrame* MakeBevel(QWidget* parent) {
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

// The board sits beside the document area, at its side.
void Dock(TMainForm& form, TControlBoard& board) {
    auto* row = form.centralWidget()->findChild<QBoxLayout*>(QStringLiteral("DocumentRow"));
    if (!row) return;
    // The board leaves the row before the document area's index is taken, because it would count
    // in that index. From [board, area] the area drops to 0, and the board goes in at 1 for the
    // right side or at 0 for the left.
    row->removeWidget(&board);
    const int area = row->indexOf(form.DocumentArea);
    row->insertWidget(BoardOnTheRight() ? area + 1 : area, &board);
}

} // namespace

TBoardPageFactory& BoardPageFactory(int32_t page) {
    // A page number out of range gets the nearest slot, so 12 gives page 9's. The reference leads
    // into the static array, which is how a page's code fills its factory in.
    return factories[static_cast<size_t>(std::clamp(page, 0, CONTROL_BOARD_PAGES - 1))].Get();
}

int32_t GetControlBoardMinWidth() {
    return ControlBoardMinWidth(ToolbarLook().Metrics);
}

// ---------------------------------------------------------------------------------------

TControlBoard::TControlBoard(TMainForm& owner) : QWidget(owner.centralWidget()), form_(owner) {
    setObjectName("ControlBoard");
    setProperty("tag", cmControlBoard);
    setAutoFillBackground(true);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change when the pointer rests on the inner edge.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    menu_ = owner.GetPopupMenu("CBOARD");

    Header = new QLabel(QStringLiteral("Control Board"), this);
    QFont font = Header->font();
    font.setPointSize(10);
    font.setBold(true);
    Header->setFont(font);
    QPalette navy = Header->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Header->setPalette(navy);
    Header->move(ScaleByUIFont(5), ScaleByUIFont(4));
    Header->adjustSize();

    SettingsButton = new THeaderButton(this, SettingsGlyph);
    SettingsButton->setToolTip(QStringLiteral("Control Board settings"));
    CloseButton = new THeaderButton(this, CloseGlyph);
    CloseButton->setToolTip(QStringLiteral("Close Control Board"));
    CloseButton->Command = cmControlBoard;
    CloseButton->OnClick = [](TCommandBarButton& b) { GetCommandManager().Execute(b.Command); };
    // The settings button shares the page buttons' handler, which knows it by its address because
    // it carries no page command.
    SettingsButton->OnClick = [this](TCommandBarButton& b) { PageButtonClick(b); };

    for (QFrame*& bevel : Bevels)
        bevel = MakeBevel(this);
    PageBar = new TCommandBar(this);
    PageBar->setObjectName("ControlBoardPages");
    BottomBar = new TCommandBar(this);
    BottomBar->setObjectName("ControlBoardCommands");
    // The containers start out explicitly hidden: SelectPage takes a container that is not hidden
    // for the page already showing. The event filter lets the board pass on their wheel turns.
    for (int32_t page = 0; page < CONTROL_BOARD_PAGES; ++page) {
        auto* container = new QWidget(this);
        container->setObjectName(QStringLiteral("ControlBoardPage%1").arg(page));
        container->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        container->installEventFilter(this);
        container->hide();
        Pages[static_cast<size_t>(page)] = container;
    }
    // These widgets open the same menu, but the requested position is in the coordinates of the
    // widget that was clicked, so that one does the mapping.
    for (QWidget* carrier : {static_cast<QWidget*>(this), static_cast<QWidget*>(Header),
                             static_cast<QWidget*>(SettingsButton),
                             static_cast<QWidget*>(CloseButton), static_cast<QWidget*>(PageBar)}) {
        carrier->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(carrier, &QWidget::customContextMenuRequested, this,
                [this, carrier](const QPoint& at) { menu_->popup(carrier->mapToGlobal(at)); });
    }

    // The stored option is what the board has beyond its minimum width, not the whole width.
    // Fixing the width keeps the row's layout from stretching or squeezing the board.
    const int32_t width = ControlBoardWidth(
        GetControlBoardMinWidth(), Options().View.ControlBoardWidthEx, ScreenWidthOf(owner));
    setFixedWidth(width);
    BuildPageButtons();
}

TControlBoard::~TControlBoard() = default;

int32_t TControlBoard::CurrentPage() const {
    // The stored page may lie out of range, so it is clamped before it serves as an index into
    // Pages and content_.
    return std::clamp<int32_t>(Options().View.ControlBoardTab, 0, CONTROL_BOARD_PAGES - 1);
}

const TBoardPageContent& TControlBoard::PageContent(int32_t page) const {
    return content_[static_cast<size_t>(std::clamp(page, 0, CONTROL_BOARD_PAGES - 1))];
}

int32_t TControlBoard::MinimumBoardWidth() const {
    return GetControlBoardMinWidth();
}

int32_t TControlBoard::MaximumBoardWidth() const {
    // The maximum is raised to the minimum where half the screen is less, because std::clamp in
    // mouseMoveEvent needs its bounds in order. With a minimum of 230 on a screen 400 wide, half
    // is 200 and the maximum becomes 230.
    return std::max(MinimumBoardWidth(), ScreenWidthOf(*this) / 2);
}

bool TControlBoard::MetricsChanged() const {
    const TToolbarMetrics& now = ToolbarLook().Metrics;
    return now.ButtonStep != builtWith_.ButtonStep || now.Gap != builtWith_.Gap ||
           now.GlyphSize != builtWith_.GlyphSize;
}

void TControlBoard::LayoutControls() {
    // A board without a size must not be laid out: at width 0 the user's stored extra width would
    // be overwritten with 0.
    if (Terminated || width() <= 0 || height() <= 0) return;
    const int32_t minWidth = GetControlBoardMinWidth();
    // A width the user chose is kept for the next run.
    Options().View.ControlBoardWidthEx = std::max(0, width() - minWidth);
    // This follows the storing of the width, since BuildPageButtons works out its room from that
    // option and not from width().
    BuildPageButtons();
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const int32_t w = width(), h = height();
    // The bevels start at -1 and are two pixels wider than the board, so their ends fall outside
    // it and they read as plain lines.
    Bevels[0]->setGeometry(-1, 0, w + 2, 2);
    // Four pixels at 96 per inch, scaled with the screen: at 144 per inch the gap is 4 * 144 / 96
    // = 6.
    const int32_t g = 4 * ScreenPixelsPerInch / 96;
    CloseButton->move(w - CloseButton->width() - g, g);
    SettingsButton->move(CloseButton->x() - SettingsButton->width() - g, g);
    // The page bar's height depends on the rows just built, so this bevel and the page area below
    // it are placed from the bar's bottom. QRect::bottom() is the last row inside, hence the + 1.
    Bevels[1]->setGeometry(-1, PageBar->geometry().bottom() + 1 + 2, w + 2, 2);
    const int32_t bottomBarTop = h - m.ButtonStep - 2 * m.Gap - 2;
    // A QRect made from two points includes both, hence the last - 1 in each coordinate. With a
    // height of 600, a ButtonStep of 24 and a Gap of 2, the bottom bar starts at 570 and the page
    // ends at row 565, which leaves room for the bevel at 568.
    const QRect page(QPoint(5, Bevels[1]->geometry().bottom() + 1 + 2),
                     QPoint(w - 3 - 1, h - (m.ButtonStep + 2 * m.Gap + 2) - 4 - 1));
    for (QWidget* container : Pages)
        container->setGeometry(page);
    BottomBar->move(0, bottomBarTop);
    Bevels[2]->setGeometry(-1, bottomBarTop - 2, w + 2, 2);
    // On the first layout no container shows yet, so this opens the stored page; on later ones
    // SelectPage returns at once.
    SelectPage(CurrentPage());
    update();
}

void TControlBoard::BuildPageButtons() {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const int32_t minWidth = GetControlBoardMinWidth();
    const int32_t available =
        ControlBoardWidth(minWidth, Options().View.ControlBoardWidthEx, ScreenWidthOf(*this));
    const std::vector<int32_t> commands = BoardPageButtons(Options().View.DisabledControlBoardTabs);
    const TButtonRows rows = PageButtonRows(static_cast<int32_t>(commands.size()), available, m);
    PageBar->move(0, ScaleByUIFont(22) + m.Gap);
    // At least one row is asked for even when no page is left enabled.
    PageBar->BuildButtons(commands, 0, 0, -1, std::max(1, rows.Rows),
                          PageButtonRowWidth(rows.PerRow, m));
    const int32_t barWidth = available - 2;
    PageBar->resize(barWidth, PageBar->height());
    // Each row stands in the middle of the bar.
    std::vector<TCommandBarButton*> buttons;
    // The bar is asked for its buttons after they are built, and those with the same y are taken
    // as one row. The centring changes x alone, so the grouping stays valid while buttons move.
    for (QObject* child : PageBar->children())
        if (auto* button = dynamic_cast<TCommandBarButton*>(child)) buttons.push_back(button);
    std::vector<int32_t> tops;
    for (TCommandBarButton* button : buttons)
        if (std::find(tops.begin(), tops.end(), button->y()) == tops.end())
            tops.push_back(button->y());
    std::sort(tops.begin(), tops.end());
    for (int32_t top : tops) {
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (TCommandBarButton* button : buttons)
            if (button->y() == top) {
                left = std::min(left, button->x());
                right = std::max(right, button->x() + button->width());
            }
        // The shift comes from the row's outer edges and is the same for its buttons, which keeps
        // the spacing between them.
        const int32_t shift = CentringShift(barWidth, left, right);
        for (TCommandBarButton* button : buttons)
            if (button->y() == top) {
                button->move(button->x() + shift, top);
                // The newly built buttons get their handler here; without it a click would not
                // reach SelectPage.
                button->OnClick = [this](TCommandBarButton& b) { PageButtonClick(b); };
                button->SetLook(true, button->Command == cmFirstBoardPageButton + CurrentPage());
            }
    }
    // From here MetricsChanged is false. That ends the circle in which RefreshCurrentPage calls
    // LayoutControls, whose SelectPage may refresh again.
    builtWith_ = m;
    // The texts that depend on the width are built again at the next refresh.
    for (const TBoardPageContent& content : content_)
        if (content.ForgetText) content.ForgetText();
}

void TControlBoard::BuildPageToolbar() {
    // Remembers which page the bottom bar was built for, so that RefreshCurrentPage builds it
    // again when the page has changed.
    bottomBarPage_ = CurrentPage();
    BottomBar->BuildButtons(BoardBarCommands(bottomBarPage_), 0, 0, -1, 1,
                            GetControlBoardMinWidth());
    BottomBar->resize(BottomBar->width() - 2, BottomBar->height());
    BottomBar->show();
}

void TControlBoard::SelectPage(int32_t page) {
    page = std::clamp(page, 0, CONTROL_BOARD_PAGES - 1);
    if (BoardPageOff(Options().View.DisabledControlBoardTabs, page)) return;
    QWidget* container = Pages[static_cast<size_t>(page)];
    // isHidden() tells of the container's own state, so a page counts as showing even while the
    // whole board is hidden.
    if (!container->isHidden()) return;
    // Stored before the steps below, because BuildPageToolbar and RefreshCurrentPage both ask
    // CurrentPage() for the page.
    Options().View.ControlBoardTab = static_cast<uint8_t>(page);
    TCommandManager& commands = GetCommandManager();
    if (page != BOARD_FORMAT_PALETTE && commands.MainFormMode == mmPickFormat)
        commands.Execute(700);
    BuildPageToolbar();
    // The other pages go first: the containers share one geometry and would lie over each other.
    for (QWidget* other : Pages)
        if (other != container) other->hide();
    container->show();
    RefreshCurrentPage();
    if (TDoc* doc = GetActiveDocument()) doc->EndTemporaryHighlight();
}

void TControlBoard::CreatePagePanel() {
    const int32_t page = CurrentPage();
    TBoardPageContent& content = content_[static_cast<size_t>(page)];
    // Once made, the content is kept. While the factory is empty or gives no widget, the page
    // stays blank and is tried again at the next refresh.
    if (content.Widget) return;
    const TBoardPageFactory& factory = BoardPageFactory(page);
    if (!factory) return;
    content = factory(*this);
    if (!content.Widget) return;
    QWidget* container = Pages[static_cast<size_t>(page)];
    container->layout()->addWidget(content.Widget);
    if (!content.WheelTarget) content.WheelTarget = content.Widget;
    // Keys the page does not take go up to the board (which keeps Enter and Delete) and on to
    // the main window, which offers them to the hot keys.
    content.Widget->show();
}

void TControlBoard::RefreshCurrentPage() {
    const int32_t page = CurrentPage();
    // The new width is set before the layout, which stores width() minus the new minimum. A board
    // 250 wide over a minimum of 200 has 50 extra; laid out at 250 after the minimum grew to 240,
    // it would keep only 10.
    if (MetricsChanged()) {
        // The toolbar settings changed: the bars take their new buttons.
        setFixedWidth(ControlBoardWidth(GetControlBoardMinWidth(),
                                        Options().View.ControlBoardWidthEx, ScreenWidthOf(*this)));
        LayoutControls();
        // Needed besides the test below: the page is the same, so that test would leave the bottom
        // bar with its old metrics.
        BuildPageToolbar();
    }
    if (bottomBarPage_ != page) BuildPageToolbar();
    for (QObject* child : PageBar->children())
        if (auto* button = dynamic_cast<TCommandBarButton*>(child))
            button->SetLook(true, button->Command == cmFirstBoardPageButton + page ? 1 : 0);
    // The content must be made before its Refresh is looked up, as a page seen for the first time
    // has none yet.
    CreatePagePanel();
    const TBoardPageContent& content = content_[static_cast<size_t>(page)];
    if (content.Refresh) content.Refresh();
    // The bottom bar holds no boxes: of the facts the bars show, only the modes matter.
    TBarFacts facts;
    facts.Document = GetActiveDocument();
    facts.Customizing = GetCommandManager().Customizing;
    facts.FormatBrush = GetCommandManager().MainFormMode == mmFormatBrush;
    BottomBar->UpdateButtons(facts);
}

// Handles the settings button and the page buttons. For the latter the low byte gives the page: a
// command ending in 0xD9 means 0xD9 - 0xD6 = page 3.
void TControlBoard::PageButtonClick(TCommandBarButton& button) {
    if (&button == SettingsButton) {
        menu_->popup(SettingsButton->mapToGlobal(QPoint(0, SettingsButton->height())));
        return;
    }
    // The page buttons' commands end in the bytes 0xD6 + page.
    SelectPage((button.Command & 0xFF) - 0xD6);
    GiveDocumentTheFocus();
}

void TControlBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void TControlBoard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Delete here only moves the focus to the document; the key press is used up and removes
    // nothing there.
    if (key == Qt::Key_Delete && GetActiveDocument()) {
        GiveDocumentTheFocus();
        event->accept();
        return;
    }
    // A page's Enter is its own: the hot keys do not get it (every other key goes on to the
    // main window, which offers it to the hot keys).
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // QWidget's handler ignores the key, and that is what sends it on to the parent.
    QWidget::keyPressEvent(event);
}

bool TControlBoard::OnInnerEdge(int32_t x) const {
    // With a board 250 wide, the grip is x 0 to 3 when docked on the right and 246 to 249 when
    // docked on the left.
    return BoardOnTheRight() ? x < EdgeGrip : x >= width() - EdgeGrip;
}

void TControlBoard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnInnerEdge(event->position().toPoint().x())) {
        dragging_ = true;
        // The drag is measured in global coordinates: on the right side widening moves the board's
        // own left edge, and local positions would shift with it.
        dragFromX_ = event->globalPosition().toPoint().x();
        dragFromWidth_ = width();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TControlBoard::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        setCursor(OnInnerEdge(event->position().toPoint().x()) ? Qt::SizeHorCursor
                                                               : Qt::ArrowCursor);
        return;
    }
    const int32_t moved = event->globalPosition().toPoint().x() - dragFromX_;
    // On the right, moving left widens the board. Starting at 250, a drag from x 1000 to 970 gives
    // moved = -30 and a wanted width of 280, which is then clamped.
    const int32_t wanted = dragFromWidth_ + (BoardOnTheRight() ? -moved : moved);
    const int32_t width = std::clamp(wanted, MinimumBoardWidth(), MaximumBoardWidth());
    if (width != this->width()) setFixedWidth(width);
}

void TControlBoard::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    // The resizing made the pages forget their width-dependent texts; the requested update gives
    // them the chance to build these again.
    form_.RequestUIUpdate();
}

bool TControlBoard::eventFilter(QObject* watched, QEvent* event) {
    // Nothing is passed on until the page's content exists, as its WheelTarget is null before.
    // Returning true keeps the container from handling the turn as well.
    if (event->type() == QEvent::Wheel)
        for (size_t page = 0; page < Pages.size(); ++page)
            if (watched == Pages[page] && content_[page].WheelTarget &&
                content_[page].WheelTarget != watched) {
                QApplication::sendEvent(content_[page].WheelTarget, event);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

void RefreshControlBoardPages() {
    TMainForm* form = GetMainForm();
    // Only the current page paints again, and nothing happens while the board is missing or
    // hidden.
    if (!form || !form->ControlBoard || form->ControlBoard->isHidden()) return;
    const TBoardPageContent& content =
        form->ControlBoard->PageContent(form->ControlBoard->CurrentPage());
    if (content.Repaint) content.Repaint();
}

void InstallControlBoard(TMainForm& form) {
    // SetControlBoardHost gets a bare pointer, so the host is kept in a static to outlive this
    // call.
    static std::unique_ptr<TBoardHost> host;
    host = std::make_unique<TBoardHost>(form);
    SetControlBoardHost(host.get());
    InstallBoardPages(GiveDocumentTheFocus);
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.ControlBoardShown = [] {
            // The main window is looked up at each question instead of being captured, so the rule
            // holds no reference to a form that may be gone.
            const TMainForm* main = GetMainForm();
            return main && main->ControlBoard && !main->ControlBoard->isHidden();
        };
}

void UninstallControlBoard() {
    SetControlBoardHost(nullptr);
}

void UpdateControlBoard(TMainForm& form) {
    const TViewOptions& view = Options().View;
    const TDoc* doc = GetActiveDocument();
    // The low ten bits of DisabledControlBoardTabs stand for the ten pages; 0x3FF means that they
    // are all off and the board would have nothing to show.
    const bool shown = view.ControlBoard && doc && !doc->PrintPreview &&
                       (!form.Flags.FullScreen || KeptInFullScreen(fsControlBoard)) &&
                       (view.DisabledControlBoardTabs & 0x3FF) != 0x3FF;
    TControlBoard* board = form.ControlBoard;
    if (!shown) {
        if (!board || board->isHidden()) return;
        // A grab left in place would keep sending mouse events to a hidden board.
        if (QWidget::mouseGrabber() == board) board->releaseMouse();
        board->hide();
        return;
    }
    if (!board) board = form.ControlBoard = new TControlBoard(form);
    // The property remembers the side the board was docked at, so the row is rearranged when the
    // side changes and not at each update.
    if (board->property("docked").toInt() != (BoardOnTheRight() ? BOARD_RIGHT : BOARD_LEFT)) {
        Dock(form, *board);
        board->setProperty("docked", BoardOnTheRight() ? BOARD_RIGHT : BOARD_LEFT);
    }
    if (board->isHidden()) board->show();
    board->RefreshCurrentPage();
}

bool ActivateBoardCommandControl(int32_t command) {
    TMainForm* form = GetMainForm();
    TControlBoard* board = form ? form->ControlBoard : nullptr;
    // isVisible() also needs the parents to be showing, unlike the isHidden() tests elsewhere
    // here.
    if (!board || !board->isVisible() || !GetCommandManager().IsEnabled(command)) return false;
    // The cast gives null both when the bar lacks the command and when its control is of another
    // kind.
    auto* button = dynamic_cast<TCommandBarButton*>(board->BottomBar->FindControl(command));
    if (!button || !button->isVisible() || !button->DropDownMenu) return false;
    button->DropDownMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
    return true;
}

} // namespace vel
