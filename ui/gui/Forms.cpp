#include "ui/gui/Forms.h"

#include "core/Encrypt.h"
#include "core/Units.h"
#include "ui/ColorManager.h"
#include "ui/MessageBox.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Menus.h"
#include "ui/gui/MessageDlg.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWhatsThis>

#include <algorithm>

namespace vel {

namespace {

QScreen* MainScreen() {
    QWidget* main = ShellServices().MainWindow();
    QScreen* screen = main ? main->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

QRect MainMonitorRect() {
    QScreen* screen = MainScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void GetWorkArea(QRect& rect) {
    QScreen* screen = MainScreen();
    rect = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---------------------------------------------------------------------------------------
// TForm

TForm::TForm(QWidget* parent) : QDialog(parent) {}

void TForm::SetModalResult(int32_t result) {
    modalResult_ = result;
    // The result of the handler that runs first waits for it to return; a button clicked
    // from inside it (a nested loop) ends the form at once, as before.
    if (result == 0 || !modal_ || endPending_ || handlersRunning_ == 1) return;
    // Like the class library's modal loop: the form closes once the handler that set the
    // result has returned, so the handler may still take it back.
    endPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            endPending_ = false;
            EndModalIfResult();
        },
        Qt::QueuedConnection);
}

TForm::THandlerScope::THandlerScope(TForm* form) : form_(form) {
    if (form_) ++form_->handlersRunning_;
}

TForm::THandlerScope::~THandlerScope() {
    if (!form_ || --form_->handlersRunning_ > 0) return;
    form_->SetModalResult(form_->modalResult_);
}

void TForm::EndModalIfResult() {
    if (!modal_ || modalResult_ == 0) return;
    if (!CloseQuery()) {
        modalResult_ = 0;
        return;
    }
    done(modalResult_);
}

int32_t TForm::ShowModal() {
    modalResult_ = 0;
    modal_ = true;
    keyboardOwner_ = QApplication::focusWidget();
    exec();
    modal_ = false;
    return modalResult_;
}

void TForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (modal_) HandKeyboardBack();
}

void TForm::HandKeyboardBack() {
    // The window system gives the keyboard to some window once this one has gone, and not
    // always to ours (or only a while later): keys typed on at once would be lost. The
    // window the user came from asks for it back, and takes the keys from now on.
    QWidget* owner = keyboardOwner_;
    keyboardOwner_ = nullptr;
    if (!owner || !owner->isVisible()) return;
    QWidget* window = owner->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    owner->setFocus(Qt::ActiveWindowFocusReason);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

void TForm::reject() {
    ClickCancelButton();
}

bool TForm::ClickCancelButton() {
    for (QObject* child : children()) {
        auto* button = dynamic_cast<TModalButton*>(child);
        if (!button || !button->Cancel || button->isHidden() || !button->isEnabled()) continue;
        escape_ = true;
        button->click();
        escape_ = false;
        return true;
    }
    return false;
}

void TForm::closeEvent(QCloseEvent* event) {
    if (modal_) {
        // The close box answers Cancel; the close query decides once this event is over.
        event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    if (CloseQuery())
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------------------------------
// TFormEx

TFormEx::TFormEx(QWidget* parent) : TForm(parent) {
    OnCloseQuery = [this](bool& canClose) { CheckCloseQuery(canClose); };
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(winId() & 0xFF));
}

void TFormEx::SetHelpTopic(int32_t topic) {
    HelpTopic = topic;
    if (topic != 0) setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

void TFormEx::ShowHelp() {
    if (HelpTopic == 0) return;
    int32_t page = 0;
    if (auto* pages = findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
        page = std::max(0, pages->currentIndex());
    ShellServices().ShowHelpTopic(HelpTopic + page);
}

bool TFormEx::event(QEvent* event) {
    // The title bar's help button puts the desktop into "what's this" mode: it means F1.
    if (event->type() == QEvent::EnterWhatsThisMode || event->type() == QEvent::WhatsThis) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelp();
        return true;
    }
    return TForm::event(event);
}

void TFormEx::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp();
        return;
    }
    TForm::keyPressEvent(event);
}

void TFormEx::CheckCloseQuery(bool& canClose) {
    if (ModalResult() != mrCancel) return;
    const QObjectList& all = children();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* row = dynamic_cast<TDlgButtons*>(*it);
        if (!row || !row->Buttons[bkCancel]) continue;
        if (row->LastClickedKind == bkCancel) return; // the Cancel button itself closed the form
        row->Buttons[bkCancel]->click();
        if (ModalResult() == 0) canClose = false;
        return;
    }
}

// ---------------------------------------------------------------------------------------
// TStdDlgForm

TStdDlgForm::TStdDlgForm(int32_t clientWidth, int32_t clientHeight, QWidget* parent)
    : TFormEx(parent) {
    SetClientSize(ScaleByUIFont(clientWidth), ScaleByUIFont(clientHeight));
    DlgButtons = new TDlgButtons(this);
    DlgButtons->OnClick = [this](QObject* sender) { DlgButtonClick(sender); };
    DlgButtons->ScaleAndLayout();
}

void TStdDlgForm::DlgButtonClick(QObject* sender) {
    if (TDlgButtons::KindOf(sender) == 255) SetModalResult(mrOK);
}

// ---------------------------------------------------------------------------------------
// Floating, shadowed and pop-up forms

TFloatingNonModalForm::TFloatingNonModalForm(QWidget* parent) : TFormEx(parent) {
    setWindowFlag(Qt::Tool, true);
}

void TFloatingNonModalForm::ShowFloating() {
    if (isVisible()) return;
    if (ShowCount == 0) {
        if (SavedLeft == kNoPosition) {
            ShellServices().PlaceFormAtBottom(*this, PlaceAboveStatusBar != 0);
        } else {
            const QRect m = MainMonitorRect();
            const int left =
                std::min(std::max(m.left(), SavedLeft), m.left() + m.width() - width());
            const int top = std::min(std::max(m.top(), SavedTop), m.top() + m.height() - height());
            move(left, top);
        }
    }
    show();
    ++ShowCount;
}

namespace {

// Sends the keys that reach other windows' controls to the target until its window has the
// keyboard. Messages, menus and lists that are open take their own keys.
class TKeyCatcher : public QObject {
public:
    static constexpr int kLongestWaitMs = 1000;

    TKeyCatcher(QWidget& window, QWidget& target)
        : QObject(&window), window_(window), target_(&target) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { Stop(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::Hide:
            if (watched == &window_) Stop();
            return false;
        case QEvent::MouseButtonPress:
            Stop();
            return false;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Redirect(watched, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    bool Redirect(QObject* watched, QKeyEvent* key) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !target_ || widget->window() == &window_ ||
            QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // No hot key of the other window runs: the key is text for the target.
        if (key->type() == QEvent::ShortcutOverride) {
            key->accept();
            return true;
        }
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                       static_cast<quint16>(key->count()));
        QApplication::sendEvent(target_, &copy);
        return true;
    }
    void Stop() {
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    QPointer<QWidget> target_;
};

} // namespace

void TFloatingNonModalForm::CatchKeysUntilActive(QWidget* target) {
    if (target && isVisible() && !isActiveWindow()) new TKeyCatcher(*this, *target);
}

void TFloatingNonModalForm::reject() {
    if (!ClickCancelButton()) close();
}

void TFloatingNonModalForm::hideEvent(QHideEvent* event) {
    TFormEx::hideEvent(event);
    // Once the window system has taken the keyboard from this window: when no other window
    // has it then, the main window gets it back.
    QWidget* main = ShellServices().MainWindow();
    if (!main) return;
    QTimer::singleShot(0, main, [main] {
        if (QApplication::activeWindow() || !main->isVisible()) return;
        main->activateWindow();
        if (QWidget* focus = main->focusWidget()) focus->setFocus(Qt::ActiveWindowFocusReason);
    });
}

TShadowedForm::TShadowedForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {}

TPopupStayOnTopForm::TPopupStayOnTopForm(QWidget* parent) : TShadowedForm(parent) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void TPopupStayOnTopForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hide();
    TShadowedForm::changeEvent(event);
}

TCommandForm::TCommandForm(QWidget* parent) : QMainWindow(parent) {}

bool TCommandForm::event(QEvent* event) {
    if (ShellServices().HookFormMessage(*this, *event)) return true;
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------------------
// TNonFlickListBox

TNonFlickListBox::TNonFlickListBox(QWidget* parent) : QListWidget(parent) {}

QRect TNonFlickListBox::EmptyArea() const {
    QRect area = viewport()->rect();
    if (count() > 0) {
        const QRect last = visualItemRect(item(count() - 1));
        area.setTop(std::max(area.top(), last.bottom() + 1));
    }
    return area.isValid() ? area : QRect();
}

QColor TNonFlickListBox::EmptyAreaColor() const {
    uint32_t color = BackgroundColor;
    if (color == 0x80000000u) return palette().color(QPalette::Base);
    if (color == kAutomaticColor) {
        if (!ColorManager()) return palette().color(QPalette::Base);
        color = ColorManager()->Current()[crPageBackground];
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void TNonFlickListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    const QRect empty = EmptyArea();
    if (empty.isEmpty()) return;
    QPainter painter(viewport());
    painter.fillRect(empty, EmptyAreaColor());
}

namespace {

int32_t ApplicationFontHeight() {
    return QFontMetrics(QApplication::font()).height();
}

// Keeps UIFontHeight to the program's font: when the font changes after start-up (the
// desktop's interface font grows, say), the windows made from then on are laid out for the
// new font. The height grows and shrinks in proportion to the font's, so it comes back to
// the start-up value with the start-up font.
void FollowTheApplicationFont() {
    const int32_t startHeight = UIFontHeight;
    const int32_t startFontHeight = std::max(1, ApplicationFontHeight());
    QObject::connect(qApp, &QGuiApplication::fontChanged, qApp, [=] {
        UIFontHeight = MulDiv(startHeight, ApplicationFontHeight(), startFontHeight);
    });
}

} // namespace

void SetUpWindowFoundation() {
    if (UIFontHeight == 0) UIFontHeight = ApplicationFontHeight();
    // once for each application object (the tests make several in turn)
    static QPointer<QCoreApplication> following;
    if (qApp && following != qApp) {
        following = qApp;
        FollowTheApplicationFont();
    }
    InstallGuiMessageBox();
    WatchKeyboardState();
}

} // namespace vel
