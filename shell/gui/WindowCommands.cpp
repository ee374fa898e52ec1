/*
 * Carries out the window commands on the MDI area and keeps what is needed to undo them. One
 * handler serves the arranging, activating and state commands by id, while Full Screen has its own
 * and remembers window placements between its two toggles. Minimize All stores each window's
 * earlier state as a property on the window itself, which both its undo and the enabling rules
 * read. A side-by-side pair is laid out anew when the area changes size.
 */
#include "shell/gui/WindowCommands.h"

#include "dialogs/gui/SmallDlgs.h"
#include "shell/Command.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "shell/Events.h"
#include "shell/SideBySideCommands.h"
#include "shell/Sounds.h"
#include "shell/gui/DocWindowHost.h"
#include "shell/gui/MainForm.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace vel {

namespace {

// The window state a window had before Minimize All; the property marks it as minimised by
// that command.
constexpr const char* kStateBeforeMinimizeAll = "velStateBeforeMinimizeAll";

// Window states as the rules count them: 0 normal, 1 minimised, 2 maximised.
int32_t StateOf(const QMdiSubWindow& sub) {
    // These numbers are also the offsets of commands 90160 to 90162, which pass them straight to
    // SetState.
    return sub.isMinimized() ? 1 : sub.isMaximized() ? 2 : 0;
}

void SetState(QMdiSubWindow& sub, int32_t state) {
    if (state == 1)
        sub.showMinimized();
    else if (state == 2)
        sub.showMaximized();
    else
        sub.showNormal();
}

// Horizontal tiles lie one above the other across the whole width; vertical ones side by
// side at full height.
void Tile(QMdiArea& area, bool horizontal) {
    QList<QMdiSubWindow*> windows;
    // Minimised windows stay as they are and leave no gap among the tiles.
    for (QMdiSubWindow* sub : area.subWindowList())
        if (!sub->isMinimized()) windows.push_back(sub);
    if (windows.isEmpty()) return;
    const QRect r = area.viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        // A maximised window has to become normal first, or it would not take its tile's geometry.
        if (sub->isMaximized()) sub->showNormal();
        // Multiplying before dividing keeps the rounding from adding up. With a height of 1000 and
        // three windows, the tops are 0, 333 and 666 and each is 333 high.
        if (horizontal)
            sub->setGeometry(0, r.height() * i / n, r.width(), r.height() / n);
        else
            sub->setGeometry(r.width() * i / n, 0, r.width() / n, r.height());
    }
}

void MinimizeAll(QMdiArea& area) {
    for (QMdiSubWindow* sub : area.subWindowList()) {
        // Windows the user had already minimised get no mark, so the undo leaves them minimised.
        if (sub->isMinimized()) continue;
        // The state must be read before the next step, after which it would be 1 for every window.
        sub->setProperty(kStateBeforeMinimizeAll, StateOf(*sub));
        sub->showMinimized();
    }
}

void UndoMinimizeAll(QMdiArea& area) {
    for (QMdiSubWindow* sub : area.subWindowList()) {
        const QVariant before = sub->property(kStateBeforeMinimizeAll);
        if (!before.isValid()) continue;
        // Setting an invalid QVariant removes a dynamic property, so a second undo skips this
        // window and the rules no longer count it.
        sub->setProperty(kStateBeforeMinimizeAll, QVariant());
        // A window the user has meanwhile brought back to its old state is left alone; one in
        // another state is changed to it.
        if (StateOf(*sub) != before.toInt()) SetState(*sub, before.toInt());
    }
}

void ActivateNumbered(int32_t index) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    // The index counts from 0. A number beyond the open documents does nothing.
    if (!dispatcher || index >= dispatcher->DocumentCount()) return;
    dispatcher->WindowHost().ActivateWindow(*dispatcher->GetDocument(index));
}

// Full Screen: the main window fills the screen without its frame, the active document
// window maximised; leaving gives back the main window's state (maximised or not) and the
// placements of the windows that still exist.
class TFullScreen {
public:
    void Toggle(QMdiArea& area, QWidget& main) {
        PlaySoundEvent(evHideAll);
        if (!main.isFullScreen()) {
            // A side-by-side pair ends here and is shown again in the larger area.
            const bool paired = SetSideBySideAside();
            // Placements and the main window's state are recorded before showFullScreen, which
            // changes the very sizes and states to be remembered.
            placements_.clear();
            for (QMdiSubWindow* sub : area.subWindowList())
                placements_.push_back({sub, sub->geometry(), StateOf(*sub)});
            mainMaximised_ = main.isMaximized();
            main.showFullScreen();
            if (paired)
                RequestSideBySideCheck();
            else if (QMdiSubWindow* active = area.activeSubWindow())
                active->showMaximized();
            // Rulers and scroll bars stay only where the options keep them.
            RearrangeDocumentWindows();
            return;
        }
        const TDocDispatcher* dispatcher = GetDocDispatcher();
        const bool paired = dispatcher && (dispatcher->State & dsSideBySide);
        // The main window gets its old state first, so that the stored geometries are applied to
        // the smaller area they were taken from.
        if (mainMaximised_)
            main.showMaximized();
        else
            main.showNormal();
        for (const TPlacement& p : placements_) {
            if (!p.Window) continue; // closed meanwhile
            SetState(*p.Window, p.State);
            // Only normal windows get their geometry back; the other two states determine the
            // window's size themselves.
            if (p.State == 0) p.Window->setGeometry(p.Geometry);
        }
        placements_.clear();
        if (paired) RequestSideBySideCheck();
        RearrangeDocumentWindows();
    }

private:
    struct TPlacement {
        // Turns null when the window is destroyed, so leaving Full Screen can pass over it.
        QPointer<QMdiSubWindow> Window;
        QRect Geometry;
        int32_t State = 0;
    };
    std::vector<TPlacement> placements_;
    bool mainMaximised_ = false;
};

// A document area of another size puts the side-by-side pair in its new halves, once the
// resizing rests.
class TSideBySideResizeWatch : public QObject {
public:
    // The viewport is the parent and deletes this object, so its creator keeps no pointer to it.
    explicit TSideBySideResizeWatch(QWidget& viewport) : QObject(&viewport) {
        viewport.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Dragging a border sends many resize events. The first one queues a single call and the
        // rest are ignored until it has run.
        if (event->type() == QEvent::Resize && !pending_) {
            const TDocDispatcher* dispatcher = GetDocDispatcher();
            if (dispatcher && (dispatcher->State & dsSideBySide)) {
                pending_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the command runs, so that a resize arriving during it can
                        // queue another call.
                        pending_ = false;
                        RunSideBySideCommand(cmRestoreSideBySide, {});
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool pending_ = false;
};

void FillRuleAnswers(QMdiArea& area) {
    TEnablingRules* rules = EnablingRules();
    if (!rules) return;
    TEnablingEnvironment& e = rules->Environment;
    // The answers outlive this call and may be asked for after the area is gone; they then report
    // false, or 0 for the state.
    QPointer<QMdiArea> watched(&area);
    e.SomeWindowNotMinimised = [watched] {
        if (!watched) return false;
        for (QMdiSubWindow* sub : watched->subWindowList())
            if (!sub->isMinimized()) return true;
        return false;
    };
    e.SomeWindowMinimisedByAll = [watched] {
        if (!watched) return false;
        for (QMdiSubWindow* sub : watched->subWindowList())
            if (sub->property(kStateBeforeMinimizeAll).isValid()) return true;
        return false;
    };
    e.ActiveWindowState = [watched] {
        QMdiSubWindow* active = watched ? watched->activeSubWindow() : nullptr;
        return active ? StateOf(*active) : 0;
    };
}

} // namespace

void RegisterWindowCommands(TCommandManager& manager, QMdiArea& area, QWidget& mainWindow) {
    // Static because the handler runs long after this function returns, and because what entering
    // records must still be there on leaving.
    static TFullScreen fullScreen;
    QPointer<QMdiArea> watchedArea(&area);
    QPointer<QWidget> watchedMain(&mainWindow);
    // Serves all the id ranges registered below; each id matches one branch.
    auto run = [watchedArea](int32_t id) {
        if (!watchedArea) return;
        QMdiArea& a = *watchedArea;
        if (id == 90000) a.cascadeSubWindows();
        if (id == 90020 || id == 90040) Tile(a, id == 90020);
        if (id == 90060) MinimizeAll(a);
        if (id == 90080) UndoMinimizeAll(a);
        // 90105 is the first document, so 90107 gives index 2, the third one.
        if (id >= 90105 && id <= 90113) ActivateNumbered(id - 90105);
        if (id >= 90160 && id <= 90162 && a.activeSubWindow())
            SetState(*a.activeSubWindow(), id - 90160);
    };
    for (auto [first, last] : {std::pair{90000, 90000},
                               {90020, 90020},
                               {90040, 90040},
                               {90060, 90060},
                               {90080, 90080},
                               {90105, 90113},
                               {90160, 90162}})
        manager.RegisterHandler({first, last, run, {}});
    manager.RegisterHandler({7000,
                             7000,
                             [watchedArea, watchedMain](int32_t) {
                                 if (!watchedArea || !watchedMain) return;
                                 fullScreen.Toggle(*watchedArea, *watchedMain);
                                 // The bars the full-screen options do not keep go, and
                                 // come back on leaving.
                                 if (auto* form = dynamic_cast<TMainForm*>(watchedMain.data())) {
                                     form->Flags.FullScreen = form->isFullScreen();
                                     form->UpdateDocBar();
                                     form->UpdateUI();
                                 }
                             },
                             {}});
    new TSideBySideResizeWatch(*area.viewport());
    RegisterSideBySideCommands(manager, [](TDoc* excluded) {
        return ChooseDocumentWindow("View Side by Side With ...", excluded, cmViewSideBySide);
    });
    manager.Environment.FullScreen = [watchedMain] {
        return watchedMain && watchedMain->isFullScreen();
    };
    FillRuleAnswers(area);
}

} // namespace vel
