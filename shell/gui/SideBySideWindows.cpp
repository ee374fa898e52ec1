// The document windows' part of View Side by Side: window states and rectangles in the
// document area, and synchronised scrolling.

#include "core/Settings.h"
#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "shell/gui/DocWindowHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace vel {

namespace {

constexpr uint32_t kFollowSyncScroll = 0x1000; // "SideBySide_SyncScroll"

int32_t SideWindowState(const QMdiSubWindow& sub) {
    return sub.isMinimized() ? wsMinimised : sub.isMaximized() ? wsMaximised : wsNormal;
}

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

void TDocAreaHost::SetPlacement(TDoc& doc, const TWindowPlacement& placement) {
    QMdiSubWindow* sub = SubWindowOf(doc);
    if (!sub) return;
    if (sub->isMaximized() || sub->isMinimized()) sub->showNormal();
    const TWindowRect& r = placement.Normal;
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
    if (TDocForm* form = FormOf(doc))
        form->ScrollView(doc.ScrollPos[0], y);
    else
        TDocWindowHost::ScrollVertically(doc, y);
}

void TDocAreaHost::FollowScrolling(TDoc& doc) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    if (followingScroll_ || !dispatcher || !(dispatcher->State & dsSideBySide) ||
        !(Options().Internal.InternalFlags & kFollowSyncScroll))
        return;
    TDoc* left = dispatcher->SideBySideLeft();
    TDoc* right = dispatcher->SideBySideRight();
    TDoc* other = &doc == left ? right : &doc == right ? left : nullptr;
    if (!other || !FormOf(*other)) return;
    followingScroll_ = true;
    ScrollVertically(*other, doc.ScrollPos[1] + doc.ScrollPos[2]);
    followingScroll_ = false;
}

} // namespace vel
