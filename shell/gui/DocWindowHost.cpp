#include "shell/gui/DocWindowHost.h"

#include "core/Settings.h"
#include "docwindow/DocScroll.h"
#include "docwindow/gui/DocBar.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "shell/Command.h"
#include "shell/EmergencySave.h"
#include "shell/EnablingRules.h"
#include "shell/FileCommands.h"
#include "shell/Main.h"
#include "shell/Personalize.h"
#include "shell/Projects.h"
#include "shell/Sounds.h"
#include "shell/UIUpdate.h"
#include "shell/gui/MainForm.h"
#include "ui/ColorManager.h"
#include "ui/KeyNames.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>

namespace vel {

namespace {

// The save command of the file commands: a window saves its document through it.
constexpr int32_t SaveCommand = 180;

// The document's whole path, and how it was opened when that limits saving it.
QString WindowCaption(const TDoc& doc) {
    if (doc.FileName.empty()) return QStringLiteral("Untitled");
    return QString::fromStdString(DocumentCaption(doc.FileName, doc.Flag(flOpenedFromCopy),
                                                  doc.Flag(flReadOnly), doc.Flag(flSafeCopy)));
}

} // namespace

namespace {

// The active document, also marked on the document bar (whose own update on the window
// area's signal may come before the document changes).
void MakeActiveOnDocBar(TDoc* document) {
    const bool changed = vel::GetActiveDocument() != document;
    vel::SetActiveDocument(document);
    if (TMainForm* main = GetMainForm(); main && changed && document) {
        // A bar hidden while no document was active (one was closing) shows again.
        if (TDocBar* bar = main->DocumentBar(); bar && bar->isHidden() && Options().View.DocBar)
            main->UpdateDocBar();
        else if (bar)
            bar->SetActiveDocument(document, true);
    }
}

} // namespace

TDocAreaHost::TDocAreaHost(QMdiArea& area) : area_(area) {
    activation_ = QObject::connect(&area_, &QMdiArea::subWindowActivated, &area_,
                                   [this](QMdiSubWindow* window) { SubWindowActivated(window); });
}

TDocAreaHost::~TDocAreaHost() {
    QObject::disconnect(activation_);
    if (&DocFormServices() == this) SetDocFormServices(nullptr);
}

void TDocAreaHost::SubWindowActivated(QMdiSubWindow* window) {
    // Qt reports no window while the program itself is inactive: the document stays active.
    if (!window) return;
    auto* form = dynamic_cast<TDocForm*>(window->widget());
    if (!form || !form->FDoc || form->FDoc == GetActiveDocument()) return;
    MakeActiveOnDocBar(form->FDoc);
    GetCommandManager().StateFlags |= sfRebuildWindowList;
    RequestUIUpdate();
}

bool TDocAreaHost::CycleWindows(uint8_t virtualKey, uint8_t modifiers) {
    if ((virtualKey != VK_TAB && virtualKey != VK_F1 + 5) || (modifiers & ~hkShift) != hkCtrl)
        return false;
    if (area_.subWindowList().size() < 2) return true;
    // In the order of the dispatcher's list, which is the document bar's and the Window
    // menu's.
    TDocDispatcher* dispatcher = GetDocDispatcher();
    const int32_t count = dispatcher ? dispatcher->DocumentCount() : 0;
    int32_t current = 0;
    for (int32_t i = 0; i < count; ++i)
        if (IsActiveWindow(*dispatcher->GetDocument(i))) current = i;
    const int32_t step = (modifiers & hkShift) ? count - 1 : 1;
    for (int32_t k = 1; k < count; ++k) {
        TDoc* next = dispatcher->GetDocument((current + k * step) % count);
        if (SubWindowOf(*next)) {
            ActivateWindow(*next);
            break;
        }
    }
    if (QMdiSubWindow* active = area_.activeSubWindow())
        if (auto* form = dynamic_cast<TDocForm*>(active->widget()))
            form->View()->setFocus(Qt::TabFocusReason);
    return true;
}

void TDocAreaHost::ActivateNextBeforeClosing(QMdiSubWindow& closing) {
    if (area_.activeSubWindow() != &closing) return;
    const QList<QMdiSubWindow*> history = area_.subWindowList(QMdiArea::ActivationHistoryOrder);
    QMdiSubWindow* next = nullptr;
    for (auto it = history.rbegin(); it != history.rend() && !next; ++it)
        if (*it != &closing && (*it)->isVisible()) next = *it;
    if (!next) return;
    const bool maximised = closing.isMaximized();
    area_.setActiveSubWindow(next);
    if (maximised && !next->isMaximized()) next->showMaximized();
}

TDocForm* TDocAreaHost::FormOf(const TDoc& doc) {
    return static_cast<TDocForm*>(doc.Window);
}

QMdiSubWindow* TDocAreaHost::SubWindowOf(const TDoc& doc) const {
    TDocForm* form = FormOf(doc);
    if (!form) return nullptr;
    for (QMdiSubWindow* sub : area_.subWindowList())
        if (sub->widget() == form) return sub;
    return nullptr;
}

void TDocAreaHost::ActivateWindow(TDoc& doc) {
    if (QMdiSubWindow* sub = SubWindowOf(doc)) {
        if (sub->isMinimized()) sub->showNormal();
        area_.setActiveSubWindow(sub);
        MakeActiveOnDocBar(&doc);
    }
}

void TDocAreaHost::ShowWindow(TDoc& doc, bool maximise) {
    if (FormOf(doc)) {
        ActivateWindow(doc);
        return;
    }
    if (area_.subWindowList().isEmpty()) cascade_.Reset();
    auto* form = new TDocForm(doc);
    form->setWindowTitle(WindowCaption(doc));
    QObject::connect(form->VerScrlBar95, &QScrollBar::valueChanged, form, [form] {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        auto* host = dispatcher ? dynamic_cast<TDocAreaHost*>(&dispatcher->WindowHost()) : nullptr;
        if (host && form->FDoc) host->FollowScrolling(*form->FDoc);
    });
    QMdiSubWindow* sub = area_.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setMinimumSize(kDocFormMinimumSize, kDocFormMinimumSize);
    const QStyle* style = sub->style();
    const int32_t step = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) +
                         style->pixelMetric(QStyle::PM_TitleBarHeight);
    const gdi::TRect r = cascade_.Next(area_.viewport()->width(), area_.viewport()->height(), step);
    sub->setGeometry(r.Left, r.Top, std::max(kDocFormMinimumSize, r.Width()),
                     std::max(kDocFormMinimumSize, r.Height()));
    if (maximise)
        sub->showMaximized();
    else
        sub->show();
    area_.setActiveSubWindow(sub);
    MakeActiveOnDocBar(&doc);
    form->UpdateLayout();
    // The caret's place on the laid-out pages, without scrolling away from the start: the
    // window may not have its size yet.
    doc.PushFlagOn(flStoreScrollOnly);
    doc.PushFlagOn(flKeepView);
    doc.LocatePosition(doc.Caret, false);
    doc.SetCaretPosition(doc.Caret, 0);
    doc.PopFlags(2);
    form->ScrollToCaretWhenShown();
    form->View()->setFocus(Qt::OtherFocusReason);
    form->UpdateCaret();
}

bool TDocAreaHost::IsWindowMaximised(const TDoc& doc) const {
    QMdiSubWindow* sub = SubWindowOf(doc);
    return sub && sub->isMaximized();
}

bool TDocAreaHost::IsActiveWindow(const TDoc& doc) const {
    QMdiSubWindow* sub = SubWindowOf(doc);
    return sub && area_.activeSubWindow() == sub;
}

void TDocAreaHost::DocumentsChanged() {
    for (QMdiSubWindow* sub : area_.subWindowList())
        if (auto* form = dynamic_cast<TDocForm*>(sub->widget()); form && form->FDoc)
            form->setWindowTitle(WindowCaption(*form->FDoc));
    // The recent documents and the Window menu list the documents too, and a document saved
    // under another name is named so on its document bar button.
    GetCommandManager().StateFlags |= sfRebuildRecent | sfRebuildWindowList;
    RequestUIUpdate();
    if (TMainForm* main = GetMainForm())
        if (TDocBar* bar = main->DocumentBar()) bar->Rebuild();
}

void TDocAreaHost::LastDocumentClosed() {
    cascade_.Reset();
    RequestUIUpdate();
}

bool TDocAreaHost::ApplicationTerminating() const {
    return Terminated;
}

void TDocAreaHost::CloseWindow(TDoc& doc, bool atOnce) {
    TDocForm* form = FormOf(doc);
    if (!form) return;
    QMdiSubWindow* sub = SubWindowOf(doc);
    // The document goes now: the window lets go of it before anything can paint.
    form->WMCancelMode();
    doc.View = nullptr;
    doc.Window = nullptr;
    form->FDoc = nullptr;
    QWidget* window = sub ? static_cast<QWidget*>(sub) : form;
    if (sub) ActivateNextBeforeClosing(*sub);
    window->hide();
    // Out of the area at once: a window waiting to be freed is never the active one.
    if (sub) area_.removeSubWindow(sub);
    if (atOnce)
        delete window;
    else
        window->deleteLater();
}

// ---- the windows' services ----

bool TDocAreaHost::ExecuteCommand(int32_t id) {
    return GetCommandManager().Execute(id);
}

bool TDocAreaHost::ExecuteCommandWithParam(int32_t id, const std::any& param) {
    return GetCommandManager().ExecuteWithParam(id, param);
}

std::string TDocAreaHost::CommandHint(int32_t id) {
    return GetCommandManager().GetHint(id, true, true, false);
}

std::string TDocAreaHost::CommandStatusText(int32_t id) {
    return GetCommandManager().MenuItemStatusText(id);
}

void TDocAreaHost::PlaySoundEvent(int32_t event) {
    vel::PlaySoundEvent(event);
}

void TDocAreaHost::RequestUIUpdate() {
    ShellServices().RequestUIUpdate();
}

void TDocAreaHost::NoteUserActivity() {
    TCommandManager& manager = GetCommandManager();
    if (manager.Ticks) manager.LastActivityTick = manager.Ticks();
}

void TDocAreaHost::SetActiveDocument(TDoc* document) {
    MakeActiveOnDocBar(document);
}

bool TDocAreaHost::SaveDocument(TDoc& document) {
    TCommandDocumentScope scope(&document);
    GetCommandManager().Execute(SaveCommand);
    return !document.Modified;
}

void TDocAreaHost::CloseDocument(TDoc& document) {
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        dispatcher->CloseDocument(&document, false);
}

bool TDocAreaHost::Terminating() const {
    return Terminated || FailureBeingHandled;
}

bool TDocAreaHost::FullScreen() const {
    const QWidget* main = area_.window();
    return main && main->isFullScreen();
}

bool TDocAreaHost::RulersInFullScreen() const {
    return KeptInFullScreen(fsRulers);
}

bool TDocAreaHost::ScrollBarsInFullScreen() const {
    return KeptInFullScreen(fsScrollBars);
}

bool TDocAreaHost::Customizing() const {
    return GetCommandManager().Customizing;
}

void RearrangeDocumentWindows() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (!dispatcher) return;
    const bool customizing = DocFormServices().Customizing();
    for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i) {
        TDocForm* form = TDocAreaHost::FormOf(*dispatcher->GetDocument(i));
        if (!form) continue;
        form->UpdateLayout();
        if (customizing) form->HideCaret();
    }
}

void InstallDocWindowHost(TDocDispatcher& dispatcher, QMdiArea& area) {
    if (TColorManager* colors = ColorManager()) {
        TColorScheme scheme;
        scheme.LoadFromHexText(Options().Colors2);
        colors->ApplyScheme(scheme);
        colors->UseSchemePalette();
    }
    auto host = std::make_unique<TDocAreaHost>(area);
    host->InstallSideBySideCheck();
    SetDocFormServices(host.get());
    dispatcher.SetWindowHost(std::move(host));
    TDocAreaHost::InstallKeyServices();
    // Whatever closes documents on the user's behalf (opening a project, replacing the
    // default table) asks each one as its window's close does: save, don't save or cancel.
    SetDocumentCloseQuery([](TDoc& doc) {
        TDocForm* form = TDocAreaHost::FormOf(doc);
        return form ? form->FormCloseQuery() : DocumentCloseQuery(doc);
    });
}

void RelayoutAllDocuments(const TDocDispatcher& dispatcher) {
    for (int32_t i = 0; i < dispatcher.DocumentCount(); ++i) {
        const TDoc* doc = dispatcher.GetDocument(i);
        TDocForm* form = doc ? TDocAreaHost::FormOf(*doc) : nullptr;
        if (!form) continue;
        // A minimised window is laid out when it is shown again.
        if (const QWidget* frame = form->parentWidget(); frame && frame->isMinimized()) continue;
        form->UpdateLayout();
    }
}

uint32_t TDocAreaHost::PersonalizeHighlight() const {
    return vel::PersonalizeHighlight;
}

} // namespace vel
