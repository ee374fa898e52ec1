// TMainForm's interface update, captions, cursor and status-bar services.

#include "shell/UIUpdate.h"
#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EmergencySave.h"
#include "shell/EnablingRules.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/ShellManagers.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/Idle.h"
#include "shell/gui/MainForm.h"
#include "shell/gui/StatusBarWidget.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace vel {

namespace {

// The caret drawn while another window has the focus: the caret's rectangle, inverted by a
// difference blend over the document window.
class TCaretOverlay : public QWidget {
public:
    // The overlay lies over the text as a child widget, so clicks and moves have to pass through
    // it to the document window.
    explicit TCaretOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With no background filled in, the parent's pixels stay underneath for the difference
        // blend in paintEvent to work on.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Difference against white gives 255 minus each colour channel, so black turns white and a
        // channel of 200 becomes 55. The caret thus shows on dark and light text alike.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(rect(), Qt::white);
    }
};

// The visible-sections option; 0 (never stored) shows them all.
uint32_t ShownSections() {
    // Zero is tested before masking, and bits outside ALL_STATUS_SECTIONS are dropped from any
    // other stored value.
    const auto panels = static_cast<uint32_t>(Options().View.SBarPanels3);
    return panels == 0 ? ALL_STATUS_SECTIONS : panels & ALL_STATUS_SECTIONS;
}

// An unset hook counts as not customizing.
bool Customizing() {
    const auto& open = ShellManagers().CustomizeToolbarsOpen;
    return open && open();
}

// Gathers the facts that ComputeVisibleBarsMask decides on. Options and window counts are filled
// in even without a document; the selection, mode and command fields are set only when `doc` is
// given.
TBarsMaskInput BarsMaskInput(TDoc* doc) {
    TBarsMaskInput in;
    const TViewOptions& view = Options().View;
    in.ToolbarStyle = view.ToolbarStyle;
    in.Customizing = Customizing();
    in.DocBarOption = view.DocBar;
    in.DocBarPosition = view.DocBarAlign;
    TDocDispatcher* dispatcher = GetDocDispatcher();
    in.DocumentCount = dispatcher ? dispatcher->DocumentCount() : 0;
    in.SideBySide = dispatcher && dispatcher->SideBySideLeft();
    if (!doc) return in;
    TCommandManager& commands = GetCommandManager();
    in.HasCommandDocument = true;
    in.HeaderFooterMode = doc->EditedHeaderFooter != nullptr;
    in.SelectionInOneTable = doc->IsSelectionInOneTable();
    in.PicturesSelected = doc->CollectSelectedObjects(nullptr, nullptr, 1) > 0;
    in.HorizontalLinesSelected = doc->CollectSelectedObjects(nullptr, nullptr, 2) > 0;
    in.SpotlightOn = doc->IsSpotlightActive();
    in.PrintPreview = doc->PrintPreview != 0;
    // UpdateUI calls this inside its TCommandDocumentScope for the same document, so that scope is
    // already in place when the commands are asked for their state.
    in.SectionBreakCommandEnabled = commands.IsEnabled(15640);
    in.BackOrForwardEnabled = commands.IsEnabled(4546) || commands.IsEnabled(4547);
    return in;
}

} // namespace

TStatusBarWidget* TMainForm::StatusBarWidget() const {
    // The cast is unchecked: StatusBar must have been created as a TStatusBarWidget.
    return static_cast<TStatusBarWidget*>(StatusBar);
}

// Refreshes menus, bars, status bar and caption in one pass. The work is handed to the updater as
// a callback together with the gates, which describe the states that bear on whether it may run
// now.
void TMainForm::UpdateUI() {
    TDoc* active = GetActiveDocument();
    TUpdateGates gates;
    gates.Terminating = Terminated;
    gates.FailureBeingHandled = FailureBeingHandled;
    gates.Locked = UpdatesLocked;
    gates.DocumentPerforming = active && active->Flag(flPerforming);
    TUIUpdater& updater = background_->Updater;
    updater.Run(gates, [&] {
        // Cleared before the work starts, so a request raised during the refresh survives it and
        // is not wiped at the end.
        Flags.UIUpdateRequested = false;
        TCommandDocumentScope commandDocument(active);
        RefreshMenus();
        ShellServices().UpdateMenu(*menuBar());

        const uint32_t bars = ComputeVisibleBarsMask(BarsMaskInput(active));
        if (bars != VisibleBars) {
            // Compares the old mask with the new one, so it has to come before VisibleBars is
            // overwritten.
            if (!Customizing() && ContextBarAppeared(VisibleBars, bars)) BandRearrangeMarker = 29;
            VisibleBars = bars;
        }
        UpdateCommandBand(VisibleBars);
        UpdateControlBoard(*this);

        const bool showStatus = StatusBarShown(Options().NormalView.StatusBar, Customizing(),
                                               Flags.FullScreen, KeptInFullScreen(fsStatusBar));
        // The two values are equal exactly when the bar is in the wrong state: hidden but wanted
        // (true, true) or shown but unwanted (false, false). Only then is setVisible called.
        if (StatusBar->isHidden() == showStatus) StatusBar->setVisible(showStatus);
        if (showStatus)
            StatusBarWidget()->UpdateFromDocument(StartupFlag ? nullptr : active, ShownSections());
        UpdateMainCaption();
    });
}

void TMainForm::UpdateMainCaption() {
    const TDocProject* project = CurrentProject();
    const std::string caption =
        MainCaption(MainWindowBaseCaption.empty() ? ApplicationTitle : MainWindowBaseCaption,
                    project ? project->Path : std::string());
    // The title is set only when it differs, since this runs on every interface update.
    if (windowTitle().toStdString() != caption) setWindowTitle(QString::fromStdString(caption));
}

// Sets no caption itself: it notifies the window host, marks the recent and window lists for
// rebuilding, and leaves the rest to the requested update.
void TMainForm::UpdateDocumentCaptions() {
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->WindowHost().DocumentsChanged();
    GetCommandManager().StateFlags |= sfRebuildRecent | sfRebuildWindowList;
    RequestUIUpdate();
}

// Shortens a path by cutting out its middle, so both its start and the file name tend to stay
// readable. The limit is in pixels of this window's font.
std::string TMainForm::FormatPathForDisplay(const std::string& path) {
    const QScreen* screen = this->screen();
    const int32_t half = (screen ? screen->geometry().width() : 1024) / 2;
    // Half the screen width, held to 300..800, plus 50: a 1024 pixel screen gives 512 + 50 = 562,
    // a 1920 pixel one 800 + 50 = 850.
    const int32_t width = std::clamp(half, 300, 800) + 50;
    const QString text = QString::fromStdString(path);
    return fontMetrics().elidedText(text, Qt::ElideMiddle, width).toStdString();
}

void TMainForm::ShowWaitCursor() {
    // Qt keeps override cursors on a stack, and each call pushes one more; RefreshCursor pops them
    // all.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Taken back at the next idle step, which chooses the cursor again.
    background_->Idle.Requests.CursorRefresh = true;
}

void TMainForm::RefreshCursor() {
    // Empties the whole stack, including override cursors set elsewhere.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // The view inside the document window chooses the pointer (the window around it does not).
    QMdiSubWindow* window = DocumentArea->activeSubWindow();
    auto* form = window ? dynamic_cast<TDocForm*>(window->widget()) : nullptr;
    QWidget* view = form ? form->View() : nullptr;
    if (!view) return;
    const QPoint at = view->mapFromGlobal(QCursor::pos());
    if (!view->rect().contains(at)) return;
    // Too soon after the last activity: the request is raised again so that a later idle step
    // retries. The override cursors are already gone by then.
    if (background_->IdleTime() < 50) {
        background_->Idle.Requests.CursorRefresh = true;
        return;
    }
    // A synthetic move makes the window choose its cursor again.
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton,
                     QApplication::mouseButtons(), QApplication::keyboardModifiers());
    // sendEvent delivers before returning, which is why the event can live on the stack.
    QApplication::sendEvent(view, &move);
}

void TMainForm::DrawInactiveCaret() {
    TDoc* doc = GetActiveDocument();
    QMdiSubWindow* window = DocumentArea->activeSubWindow();
    QWidget* view = window ? window->widget() : nullptr;
    if (!doc || !view) return;
    // The overlay belongs to one document window; when another becomes active it is recreated
    // there, as its coordinates are relative to its parent.
    if (!caretOverlay_ || caretOverlay_->parent() != view) {
        delete caretOverlay_;
        caretOverlay_ = new TCaretOverlay(view);
    }
    const TCaretState& caret = doc->CaretState;
    // A caret of zero width or height would paint nothing, so each side is at least one pixel.
    caretOverlay_->setGeometry(caret.X, caret.Y, std::max(1, caret.Width),
                               std::max(1, caret.Height));
    caretOverlay_->show();
    caretOverlay_->raise();
}

void TMainForm::EraseInactiveCaret() {
    if (caretOverlay_) caretOverlay_->hide();
}

// Measures the current bars and leaves the arithmetic to ComputeDocumentArea. Without a central
// widget the size of the whole window is used.
QSize TMainForm::GetDocumentArea() const {
    TDocumentAreaInput in;
    const QWidget* client = centralWidget();
    in.ClientWidth = client ? client->width() : width();
    in.ClientHeight = client ? client->height() : height();
    in.BandMode = Options().View.Toolbars;
    in.BandVisible = !Band->isHidden();
    in.BandPosition = Options().View.ToolbarAlign;
    in.BandHeight = Band->height();
    in.BandWidth = Band->width();
    in.DocBarVisible = !DocBar->isHidden();
    in.DocBarPosition = Options().View.DocBarAlign;
    // The document bar is passed as a single row as high as the entire widget.
    in.DocBarRows = 1;
    in.DocBarRowHeight = DocBar->height();
    in.DocBarWidth = DocBar->width();
    in.StatusBarVisible = !StatusBar->isHidden();
    in.StatusBarHeight = StatusBar->height();
    in.ControlBoardVisible = ControlBoard && !ControlBoard->isHidden();
    in.ControlBoardWidth = ControlBoard ? ControlBoard->width() : 0;
    const TAreaSize area = ComputeDocumentArea(in);
    return QSize(area.Width, area.Height);
}

// ---- progress and messages ----

void TMainForm::BeginProgress(int32_t maximum, const std::string& text) {
    // With the status bar hidden no progress starts and ProgressActive stays as it was.
    if (!!StatusBar->isHidden()) return;
    StatusBarWidget()->BeginProgress(maximum, text);
    background_->Idle.Requests.ProgressActive = true;
}

void TMainForm::SetProgress(int32_t position) {
    if (!StatusBar->isHidden()) StatusBarWidget()->SetProgress(position);
}

void TMainForm::EndProgress(bool complete) {
    if (!!StatusBar->isHidden()) return;
    StatusBarWidget()->EndProgress(complete);
    background_->Idle.Requests.ProgressActive = false;
}

// Copies the running progress out of the status bar's model. There is one slot, so a second save
// replaces the first; with no progress active, RestoreProgress then does nothing.
void TMainForm::SaveProgress() {
    TBackgroundWork::TSavedProgress& saved = background_->SavedProgress;
    saved.Active = background_->Idle.Requests.ProgressActive;
    if (!saved.Active) return;
    const TStatusBarModel& model = StatusBarWidget()->Model();
    saved.Position = model.ProgressPosition;
    saved.Maximum = model.ProgressHigh;
    saved.Text = model.Message;
}

void TMainForm::RestoreProgress() {
    TBackgroundWork::TSavedProgress& saved = background_->SavedProgress;
    if (!saved.Active) return;
    // Cleared first, so one save is restored at most once.
    saved.Active = false;
    // Progress is begun before its position is set: 40 of 100 comes back as BeginProgress(100,
    // text), then SetProgress(40).
    BeginProgress(saved.Maximum, saved.Text);
    SetProgress(saved.Position);
}

// Pairs with RestoreStatusMessage; both hand the same depth field to the message stack.
void TMainForm::SaveStatusMessage() {
    background_->MessageStack.Save(StatusBarWidget()->Model(), Flags.StatusMessageSaveDepth);
}

void TMainForm::RestoreStatusMessage() {
    TStatusBarState state;
    // The message on display is left alone when the stack has nothing to give back.
    if (background_->MessageStack.Restore(Flags.StatusMessageSaveDepth, state))
        StatusBarWidget()->SetMessage(state.Kind, state.Text);
}

void TMainForm::SetStatusMessage(const std::string& text) {
    // Empty text selects the kind smNone instead of showing a blank message.
    StatusBarWidget()->SetMessage(text.empty() ? smNone : smMessage, text);
}

} // namespace vel
