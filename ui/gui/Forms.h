#pragma once
// The base classes of the program's windows on Qt Widgets.
//
// The modal protocol every dialog follows: an entry function creates the dialog, fills its
// controls, sets its help topic and calls ShowModal. Buttons carry modal results; a click
// sets the form's ModalResult and then runs the button's handler, which may set it back to
// 0 to keep the dialog open (after a warning, say). Once the handler has returned, a
// non-zero ModalResult closes the form, unless its close query refuses. Esc clicks the
// form's cancel button; the close box sets ModalResult to Cancel (2), and the close query of
// a TFormEx turns that into a click on Cancel, which the dialog may refuse. After ShowModal
// the entry function reads the controls back only when the result is 1 (OK).

#include "ui/gui/DlgButtons.h"

#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

namespace vel {

// The rectangle of the monitor that holds the main window (the primary screen before it
// exists), and that monitor's work area (without panels and docks).
QRect MainMonitorRect();
void GetWorkArea(QRect& rect);

// A window with the class library's modal protocol.
class TForm : public QDialog {
public:
    explicit TForm(QWidget* parent = nullptr);

    int32_t ModalResult() const { return modalResult_; }
    // A non-zero result closes a modal form once the current event has been handled.
    void SetModalResult(int32_t result);
    // While a button's handler runs, a result it set closes the form only once the handler
    // has returned, even when the handler runs an event loop of its own (a message box
    // telling why a value is refused): the handler may still take the result back.
    class THandlerScope {
    public:
        explicit THandlerScope(TForm* form);
        ~THandlerScope();
        THandlerScope(const THandlerScope&) = delete;
        THandlerScope& operator=(const THandlerScope&) = delete;

    private:
        QPointer<TForm> form_;
    };
    int32_t ShowModal();
    bool InModalLoop() const { return modal_; }
    // The client area's size; the window frame is the desktop's business.
    void SetClientSize(int32_t width, int32_t height) { resize(width, height); }
    // True while Esc is pressing the cancel button.
    bool CancelledByEscape() const { return escape_; }

    // The close query: CanClose starts true; a handler may set it false.
    std::function<void(bool& canClose)> OnCloseQuery;

protected:
    void reject() override; // Esc
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc clicks the cancel button; false when the form has none to click.
    bool ClickCancelButton();

private:
    bool CloseQuery();
    void EndModalIfResult();
    // Gives the keyboard back to the control that had it before the form was shown modally.
    void HandKeyboardBack();

    int32_t modalResult_ = 0;
    int32_t handlersRunning_ = 0;
    bool modal_ = false;
    bool endPending_ = false;
    bool escape_ = false;
    QPointer<QWidget> keyboardOwner_;
};

// The base of the program's dialogs and tool windows: help topics and the close box as a
// Cancel click.
class TFormEx : public TForm {
public:
    explicit TFormEx(QWidget* parent = nullptr);

    int32_t HelpTopic = 0; // 0 none
    // A topic other than 0 also shows the title bar's help button.
    void SetHelpTopic(int32_t topic);
    // F1: help topic HelpTopic + the index of the active page of the first page control
    // among the form's direct children.
    void ShowHelp();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CheckCloseQuery(bool& canClose);
};

// Creates the form, shows it modally and frees it; true when the result was OK.
template <class TFormClass> bool ExecuteModalForm() {
    TFormClass form;
    return form.ShowModal() == 1;
}

// A modal dialog with the OK and Cancel row along its bottom edge. The client size is the
// dialog's design size, scaled to the interface font like every hand-placed size.
class TStdDlgForm : public TFormEx {
public:
    explicit TStdDlgForm(int32_t clientWidth, int32_t clientHeight, QWidget* parent = nullptr);

    TDlgButtons* DlgButtons = nullptr;
    // The row's clicks, and double clicks that a dialog routes here from a list: a sender
    // that is not a row button closes the dialog with OK. Dialogs validate in an override.
    virtual void DlgButtonClick(QObject* sender);
};

// A non-modal tool window that opens where it was last left (clamped to the main window's
// monitor), or where the main window places it the first time.
class TFloatingNonModalForm : public TFormEx {
public:
    explicit TFloatingNonModalForm(QWidget* parent = nullptr);

    static constexpr int32_t kNoPosition = INT32_MIN;
    uint8_t PlaceAboveStatusBar = 0;
    int32_t ShowCount = 0;
    int32_t SavedLeft = kNoPosition, SavedTop = kNoPosition;

    void ShowFloating();
    // Keys typed while the window system has yet to give this window the keyboard (it is
    // coming up, or coming to the front) go to the target, not to the window they reach
    // meanwhile. Ends when the window is active or hidden, at a click, or after a moment.
    void CatchKeysUntilActive(QWidget* target);

protected:
    // Esc closes the window when no cancel button takes it, and a window that closes while
    // it has the keyboard hands it back to the main window, so that the next keys go to the
    // document and not nowhere.
    void reject() override;
    void hideEvent(QHideEvent* event) override;
};

// A frameless window with the desktop's drop shadow.
class TShadowedForm : public QWidget {
public:
    explicit TShadowedForm(QWidget* parent = nullptr);
};

// A shadowed pop-up that stays on top and hides itself when it loses the activation or its
// mouse mode is cancelled.
class TPopupStayOnTopForm : public TShadowedForm {
public:
    explicit TPopupStayOnTopForm(QWidget* parent = nullptr);
    void CancelMode() { hide(); }

protected:
    void changeEvent(QEvent* event) override;
};

// The main window and the document windows: every event goes to the command manager first
// (ShellServices().HookFormMessage), then to the usual handling.
class TCommandForm : public QMainWindow {
public:
    explicit TCommandForm(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};

// A list box that fills the area below its items in its own colour.
class TNonFlickListBox : public QListWidget {
public:
    explicit TNonFlickListBox(QWidget* parent = nullptr);
    // 0x80000000 the system window colour; 0xFF000000 the page colour of the active colour
    // scheme; else 0x00BBGGRR.
    uint32_t BackgroundColor = 0x80000000;
    // The part of the viewport that no item covers.
    QRect EmptyArea() const;
    QColor EmptyAreaColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A control with one object reference and one flag for its only descendant, the document
// bar.
class TCVControl : public QWidget {
public:
    explicit TCVControl(QWidget* parent = nullptr) : QWidget(parent) {}
    void* Reference = nullptr;
    uint8_t Flag = 0;
};

// Sets the GUI up once the QApplication exists: measures the interface font
// (UIFontHeight) and keeps the measure to later changes of the program's font, installs the message
// box dialog as the program's message box and starts watching the keyboard (IsKeyDown).
void SetUpWindowFoundation();

} // namespace vel
