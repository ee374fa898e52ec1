// The document windows' part of View Side by Side: window states and rectangles in the
// document area, and synchronised scrolling.

#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/SideBySideCommands.h"
#include "shell/gui/DocWindowHost.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>

namespace vel {

namespace {

constexpr uint32_t kFollowSyncScroll = 0x1000; // "SideBySide_SyncScroll"

// Minimised is tested before maximised, so a window that carries both states counts as minimised.
int32_t SideWindowState(const QMdiSubWindow& sub) {
    return sub.isMinimized() ? wsMinimised : sub.isMaximized() ? wsMaximised : wsNormal;
}

// The side-by-side check, run once the events waiting now are handled; requests meanwhile
// make one check.
class TSideBySideCheckQueue : public QObject {
public:
    using QObject::QObject;
    void Request() {
        // The flag stays set until the queued call starts, so three requests made while one event
        // is handled lead to one check.
        if (pending_) return;
        pending_ = true;
        // The queue object is the call's context: if it is deleted first, Qt drops the call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the check runs, so a request that arises during CheckSideBySide
                // queues another check and is not swallowed.
                pending_ = false;
                TDocDispatcher* dispatcher = GetDocDispatcher();
                if (dispatcher && !dispatcher->WindowHost().ApplicationTerminating())
                    CheckSideBySide();
            },
            Qt::QueuedConnection);
    }

private:
    bool pending_ = false;
};

// A window of the pair that is minimised or closed asks for the side-by-side check.
class TPairWindowWatch : public QObject {
public:
    // The sub-window is the parent, so the watch goes away with it. The object name is what
    // SetPlacement looks for before it makes another watch.
    TPairWindowWatch(QMdiSubWindow& sub, const TDoc& doc) : QObject(&sub), doc_(doc) {
        setObjectName(QStringLiteral("SideBySideWatch"));
        sub.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::WindowStateChange || type == QEvent::Close) {
            const TDocDispatcher* dispatcher = GetDocDispatcher();
            const auto* sub = static_cast<QMdiSubWindow*>(watched);
            // A state change counts only if it left the window minimised; a close counts by
            // itself. Windows outside the current pair are passed over.
            if (dispatcher && (dispatcher->State & dsSideBySide) &&
                (dispatcher->SideBySideLeft() == &doc_ ||
                 dispatcher->SideBySideRight() == &doc_) &&
                (type == QEvent::Close || sub->isMinimized()))
                RequestSideBySideCheck();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const TDoc& doc_;
};

} // namespace

TWindowPlacement TDocAreaHost::GetPlacement(const TDoc& doc) const {
    QMdiSubWindow* sub = SubWindowOf(doc);
    if (!sub) return {};
    TWindowPlacement placement;
    placement.State = SideWindowState(*sub);
    QRect normal = sub->geometry();
    if (placement.State != wsNormal) {
        // The area keeps a maximised or minimised window's normal rectangle to itself: it
        // shows while the window is normal for a moment.
        const bool updates = area_.updatesEnabled();
        // Painting is held off while the window passes through its normal state. The earlier
        // setting is put back, not simply true, in case the caller had already switched updates
        // off.
        area_.setUpdatesEnabled(false);
        sub->showNormal();
        normal = sub->geometry();
        if (placement.State == wsMaximised)
            sub->showMaximized();
        else
            sub->showMinimized();
        area_.setUpdatesEnabled(updates);
    }
    placement.Normal = {normal.x(), normal.y(), normal.width(), normal.height()};
    return placement;
}

void TDocAreaHost::InstallSideBySideCheck() {
    auto* queue = new TSideBySideCheckQueue(&area_);
    // The requester may be called after the area has deleted its queue; the guarded pointer is
    // then null and the request does nothing.
    QPointer<TSideBySideCheckQueue> watched(queue);
    SetSideBySideCheckRequester([watched] {
        if (watched) watched->Request();
    });
}

void TDocAreaHost::SetPlacement(TDoc& doc, const TWindowPlacement& placement) {
    QMdiSubWindow* sub = SubWindowOf(doc);
    if (!sub) return;
    if (!sub->findChild<TPairWindowWatch*>(QStringLiteral("SideBySideWatch"),
                                           Qt::FindDirectChildrenOnly))
        new TPairWindowWatch(*sub, doc);
    // The window must be normal before the rectangle is set, so that the rectangle becomes its
    // normal one. The wanted state follows last, and a later restore comes back to that rectangle.
    if (sub->isMaximized() || sub->isMinimized()) sub->showNormal();
    const TWindowRect& r = placement.Normal;
    // An empty rectangle leaves the window where it is; only the state is applied.
    if (!r.Empty()) sub->setGeometry(r.X, r.Y, r.Width, r.Height);
    if (placement.State == wsMaximised)
        sub->showMaximized();
    else if (placement.State == wsMinimised)
        sub->showMinimized();
    if (TDocForm* form = FormOf(doc)) form->UpdateLayout();
}

TWindowRect TDocAreaHost::DocumentAreaSize() const {
    const QSize size = area_.viewport()->size();
    return {0, 0, size.width(), size.height()};
}

void TDocAreaHost::BringToFront(TDoc& doc) {
    if (QMdiSubWindow* sub = SubWindowOf(doc)) sub->raise();
}

void TDocAreaHost::ScrollVertically(TDoc& doc, int32_t y) {
    // The horizontal position is passed back unchanged. A document without a form falls back to
    // the base host.
    if (TDocForm* form = FormOf(doc))
        form->ScrollView(doc.ScrollPos[0], y);
    else
        TDocWindowHost::ScrollVertically(doc, y);
}

void TDocAreaHost::FollowScrolling(TDoc& doc) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    // Scrolling the other window can lead back here for that window; followingScroll_ stops the
    // two from driving each other in turn.
    if (followingScroll_ || !dispatcher || !(dispatcher->State & dsSideBySide) ||
        !(Options().Internal.InternalFlags & kFollowSyncScroll))
        return;
    TDoc* left = dispatcher->SideBySideLeft();
    TDoc* right = dispatcher->SideBySideRight();
    // A document outside the pair gives nullptr, and nothing follows it.
    TDoc* other = &doc == left ? right : &doc == right ? left : nullptr;
    if (!other || !FormOf(*other)) return;
    followingScroll_ = true;
    // The target is the sum of both entries: with 300 and 20 the other window goes to 320.
    ScrollVertically(*other, doc.ScrollPos[1] + doc.ScrollPos[2]);
    followingScroll_ = false;
}

} // namespace vel
